/*
 * Splits the settings text into lines, sorts them by kind once in the constructor, and answers
 * from that list without changing it. Duplicates walks the lines to report repeats in [Mail] by
 * line number. WithMailKeys walks them again to build a new text in which [Mail] is set and the
 * rest is copied. Both follow the group they are in as they go, so the order of the lines carries
 * meaning.
 */
#include "MailSettingsText.h"

#include <algorithm>
#include <map>

namespace {

constexpr const char* kMailGroup = "Mail";

std::string TrimmedEnd(std::string text)
{
	while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
		text.pop_back();
	return text;
}

}	// namespace

MailSettingsText::MailSettingsText(const std::string& text)
{
	// A final line break adds no empty line: "a\n" has size 2, start becomes 2 and the loop ends
	// with one line.
	std::size_t start = 0;
	while (start < text.size()) {
		std::size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		fLines.push_back(Parse(text.substr(start, end - start)));
		start = end + 1;
	}
}

// As GLib's key file reads a line: blanks in front do not count, "#" starts a
// comment, "[" a group, and a key ends at its "=" (blanks before it trimmed).
MailSettingsText::Line MailSettingsText::Parse(const std::string& text)
{
	const std::size_t first = text.find_first_not_of(" \t\r");
	if (first == std::string::npos || text[first] == '#')
		return {text, Kind::Blank, {}};
	// A header without ']' gets an empty name, so it does not count as [Mail] but still ends the
	// group before it.
	if (text[first] == '[') {
		const std::size_t close = text.find(']', first);
		const std::string name = close == std::string::npos ? std::string()
			: text.substr(first + 1, close - first - 1);
		return {text, Kind::Group, name};
	}
	const std::size_t equals = text.find('=', first);
	if (equals == std::string::npos)
		return {text, Kind::Other, {}};
	// For "  From = x", first is 2 and equals is 7; the five characters between are "From ",
	// trimmed to "From".
	return {text, Kind::Key, TrimmedEnd(text.substr(first, equals - first))};
}

std::vector<std::pair<std::string, std::string>> MailSettingsText::Duplicates(
	const std::string& path) const
{
	std::vector<std::pair<std::string, std::string>> found;
	std::size_t groupLine = 0;	// of the first [Mail], from 1
	// Not emptied at a second [Mail], so a key set once in both groups is reported as well.
	std::map<std::string, std::size_t> keyLines;
	bool inMail = false;
	for (std::size_t i = 0; i < fLines.size(); i++) {
		const Line& line = fLines[i];
		const std::string where = path + " line " + std::to_string(i + 1) + ": ";
		if (line.kind == Kind::Group) {
			inMail = line.name == kMailGroup;
			if (inMail && groupLine != 0) {
				found.emplace_back("", where + "a second [Mail] group (the first starts on line "
					+ std::to_string(groupLine) + "); keep one");
			} else if (inMail) {
				groupLine = i + 1;
			}
		} else if (line.kind == Kind::Key && inMail) {
			// emplace leaves an existing entry alone, so a third setting also refers to the first
			// line and not the second.
			const auto [first, inserted] = keyLines.emplace(line.name, i + 1);
			if (!inserted) {
				found.emplace_back(line.name, where + line.name + " is set a second time in [Mail] "
					"(first on line " + std::to_string(first->second) + "); keep one");
			}
		}
	}
	return found;
}

std::string MailSettingsText::WithMailKeys(
	const std::vector<std::pair<std::string, std::string>>& keys) const
{
	std::vector<std::string> out;
	std::vector<bool> written(keys.size(), false);
	// Also tells whether a [Mail] has been seen: npos means none yet, which makes the next one
	// FirstMail.
	std::size_t insertAt = std::string::npos;	// in out: after the first [Mail]'s last key
	enum class Place { Other, FirstMail, LaterMail } place = Place::Other;
	for (const Line& line : fLines) {
		if (line.kind == Kind::Group) {
			const bool mail = line.name == kMailGroup;
			place = !mail ? Place::Other : insertAt == std::string::npos ? Place::FirstMail
				: Place::LaterMail;
			// Drops the header of a later [Mail]; its keys go below, while its comments and blank
			// lines are kept.
			if (place == Place::LaterMail)
				continue;
			out.push_back(line.text);
			if (place == Place::FirstMail)
				insertAt = out.size();
			continue;
		}
		if (place == Place::Other || line.kind == Kind::Blank) {
			out.push_back(line.text);
			continue;
		}
		// In the first [Mail] a line that is no key, comment or blank goes too, so stray text does
		// not survive a save.
		if (place == Place::LaterMail || line.kind != Kind::Key)
			continue;
		const auto key = std::find_if(keys.begin(), keys.end(),
			[&](const auto& k) { return k.first == line.name; });
		const std::size_t index = std::size_t(key - keys.begin());
		// Drops a key the account does not set, and the second line of one already written.
		if (key == keys.end() || written[index])
			continue;
		written[index] = true;
		out.push_back(key->first + "=" + key->second);
		insertAt = out.size();
	}
	if (insertAt == std::string::npos) {
		// Puts an empty line before the new group, unless the text is empty or already ends in a
		// blank one.
		if (!out.empty() && !TrimmedEnd(out.back()).empty())
			out.emplace_back();
		out.emplace_back("[Mail]");
		insertAt = out.size();
	}
	std::vector<std::string> added;
	for (std::size_t i = 0; i < keys.size(); i++) {
		if (!written[i])
			added.push_back(keys[i].first + "=" + keys[i].second);
	}
	// Done after the walk, since inserting earlier would shift the positions. With [Mail], Server
	// and a comment in out, insertAt is 2, so a new User lands between Server and the comment.
	out.insert(out.begin() + std::ptrdiff_t(insertAt), added.begin(), added.end());
	std::string text;
	for (const std::string& line : out)
		text += line + "\n";
	return text;
}
