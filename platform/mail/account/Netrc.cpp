/*
 * Reads the user's ~/.netrc if its owner and mode allow, and picks a login for a host out of its
 * text. The two steps are separate: the first hands over the whole text or a reason, the second
 * splits such a text into words and gathers them into one entry at a time. Copies of passwords
 * that are given up on the way are overwritten, not just released.
 */
#include "Netrc.h"

#include <strings.h>
#include <unistd.h>

#include <HomeDirectory.h>

#include "BoundedFile.h"

namespace {

constexpr std::size_t kNetrcBound = kMiB;

// The words of a .netrc: blank-separated, a word in double quotes may hold blanks
// (a backslash escapes the next character), "#" starts a comment to the line's end,
// and "macdef" starts a macro that runs to the next empty line.
class NetrcWords {
public:
	// Keeps a reference, so text must outlive the reader.
	explicit NetrcWords(const std::string& text) : fText(text) {}

	bool Next(std::string* word)
	{
		SkipBlanksAndComments();
		if (fAt >= fText.size())
			return false;
		word->clear();
		if (fText[fAt] == '"')
			return Quoted(word);
		// A "#" inside a word belongs to it: ab#cd is read whole, as a password may need.
		while (fAt < fText.size() && !IsBlank(fText[fAt]))
			*word += fText[fAt++];
		return true;
	}

	void SkipMacro()
	{
		const std::size_t end = fText.find("\n\n", fAt);
		fAt = end == std::string::npos ? fText.size() : end + 2;
	}

private:
	static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

	void SkipBlanksAndComments()
	{
		while (fAt < fText.size()) {
			if (IsBlank(fText[fAt])) {
				fAt++;
			} else if (fText[fAt] == '#') {
				const std::size_t end = fText.find('\n', fAt);
				fAt = end == std::string::npos ? fText.size() : end;
			} else {
				return;
			}
		}
	}

	bool Quoted(std::string* word)
	{
		for (fAt++; fAt < fText.size() && fText[fAt] != '"'; fAt++) {
			if (fText[fAt] == '\\' && fAt + 1 < fText.size())
				fAt++;
			*word += fText[fAt];
		}
		// Steps over the closing quote. If there was none, fAt ends one past the size, which the
		// >= in Next takes as the end.
		fAt++;
		return true;
	}

	const std::string& fText;
	std::size_t fAt = 0;
};

struct Entry {
	bool isDefault = false;
	std::string machine;
	std::string login;
	std::string password;
	void Wipe()
	{
		explicit_bzero(password.data(), password.size());
		password.clear();
	}
};

bool Fits(const Entry& entry, const std::string& host, const std::string& user)
{
	return (user.empty() || entry.login == user) && !entry.password.empty()
		&& (entry.isDefault || strcasecmp(entry.machine.c_str(), host.c_str()) == 0);
}

}	// namespace

bool ReadPrivateNetrc(std::string* text, std::string* why)
{
	why->clear();
	const std::string base = home_directory();
	if (base.empty())
		return false;
	struct stat info{};
	const FileRead read = ReadBoundedFile(base + "/.netrc", {"~/.netrc", kNetrcBound, false},
		text, why, &info);
	if (read == FileRead::Refused) {
		*why = "~/.netrc was not used: " + *why;
		return false;
	}
	if (read == FileRead::Missing)
		return false;
	// The text is already read by now, so a refusal has to wipe it below. Mode 0640 is refused for
	// the group's read bit; 0600 passes.
	if (info.st_uid != geteuid()) {
		*why = "~/.netrc was not used: it belongs to another user";
	} else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
		*why = "~/.netrc was not used: group or others may read or change it "
			"(chmod 600 ~/.netrc)";
	}
	if (why->empty())
		return true;
	explicit_bzero(text->data(), text->size());
	text->clear();
	return false;
}

// An entry is judged only when the next one starts or the text ends, since login and password may
// come in either order. The first that fits, in file order, wins.
bool FindNetrcLogin(const std::string& text, const std::string& host, const std::string& user,
	NetrcLogin* found)
{
	NetrcWords words(text);
	Entry entry;
	std::string word;
	while (words.Next(&word)) {
		if (word == "machine" || word == "default") {
			if (Fits(entry, host, user))
				break;
			// Wiped before the assignment, which need not overwrite the old password's characters.
			entry.Wipe();
			entry = Entry();
			entry.isDefault = word == "default";
			if (!entry.isDefault)
				words.Next(&entry.machine);
		} else if (word == "login") {
			// The value is taken as the next word whatever it is, so a login named "machine" does
			// not start an entry.
			words.Next(&entry.login);
		} else if (word == "password") {
			words.Next(&entry.password);
		} else if (word == "macdef") {
			words.SkipMacro();
		}
	}
	// Also judges the last entry, which no further "machine" follows.
	const bool fits = Fits(entry, host, user);
	if (fits) {
		found->login = entry.login;
		found->password = MailPassword(entry.password);
	}
	entry.Wipe();
	explicit_bzero(word.data(), word.size());
	return fits;
}
