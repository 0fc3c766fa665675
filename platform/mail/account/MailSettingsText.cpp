/*
 * Cuts the settings text into lines once, in the constructor, and gives each a kind and a name;
 * the other methods only walk that list, so a line's index plus one is its number in messages.
 * Parse judges a line by itself, and the constructor adds the one judgement that needs what came
 * before: a key ahead of any group. From the same list come the text for the key file, the reports
 * on bad or repeated lines, and the text to save. The list does not change after construction.
 */
#include "MailSettingsText.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "MailReason.h"

namespace {

constexpr const char* kMailGroup = "Mail";

// Takes off spaces and tabs only; a "\r" at the end stays, though IsBlank counts it as a blank.
std::string TrimmedEnd(std::string text)
{
	while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
		text.pop_back();
	return text;
}

}	// namespace

MailSettingsText::MailSettingsText(const std::string& text)
{
	bool inGroup = false;
	std::size_t start = 0;
	// A line break at the very end adds no empty line: "a\nb\n" and "a\nb" both give two lines.
	while (start < text.size()) {
		std::size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		Line line = Parse(text.substr(start, end - start));
		inGroup = inGroup || line.kind == Kind::Group;
		// Only a readable group line sets inGroup, so a key below a broken "[Mail" is refused here
		// as well.
		if (line.kind == Kind::Key && !inGroup) {
			line = {line.text, Kind::Unreadable, "comes before any group; settings go below "
				"the line [Mail]"};
		}
		fLines.push_back(std::move(line));
		start = end + 1;
	}
}

namespace {

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t FirstNonBlank(const std::string& text)
{
	std::size_t first = 0;
	while (first < text.size() && IsBlank(text[first]))
		first++;
	return first;
}

bool IsControl(char c)
{
	// Without the cast, bytes of UTF-8 letters could be negative as char and pass for control
	// characters.
	return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// A key name as the key file takes it: no "=", "[" or "]", except one locale after
// it in brackets ("Name[de_DE]").
bool IsKeyName(const std::string& name)
{
	const std::size_t open = name.find_first_of("[]=");
	if (name.empty() || open == 0)
		return false;
	if (open == std::string::npos)
		return true;
	// Something must stand between the brackets: "Name[]" has open 4 and size 6, so 4 + 2 >= 6
	// refuses it, while "Name[d]" with size 7 goes on.
	if (name[open] != '[' || name.back() != ']' || open + 2 >= name.size())
		return false;
	return std::all_of(name.begin() + std::ptrdiff_t(open) + 1, name.end() - 1, [](char c) {
		return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'
			|| c == '@';
	});
}

}	// namespace

// As GLib's key file reads a line: blanks in front do not count, "#" starts a
// comment (and so does ";" here, which people write), "[" a group, and a key ends
// at its "=" (blanks around it trimmed). What it would refuse is Unreadable, with
// what is wrong and how to write it.
MailSettingsText::Line MailSettingsText::Parse(const std::string& text)
{
	const std::size_t first = FirstNonBlank(text);
	if (first == text.size() || text[first] == '#' || text[first] == ';')
		return {text, Kind::Blank, {}};
	if (text[first] == '[') {
		std::size_t end = text.size();
		while (end > first && IsBlank(text[end - 1]))
			end--;
		// "[Mail]" has first 0 and end 6, so the name is the 4 characters from 1. A lone "[" is
		// kept out of the subtraction, which would wrap below zero.
		const std::string name = end - first >= 2 ? text.substr(first + 1, end - first - 2) : "";
		if (text[end - 1] != ']' || name.empty() || name.find_first_of("[]") != std::string::npos
			|| std::any_of(name.begin(), name.end(), IsControl)) {
			return {text, Kind::Unreadable, "is not a group; write a group's name in brackets, "
				"alone on its line: [Mail]"};
		}
		return {text, Kind::Group, name};
	}
	const std::size_t equals = text.find('=', first);
	if (equals == std::string::npos || equals == first) {
		return {text, Kind::Unreadable, "is not a setting; write Key=value, a group as [Mail], "
			"or a comment that starts with # or ;"};
	}
	const std::string name = TrimmedEnd(text.substr(first, equals - first));
	if (!IsKeyName(name)) {
		return {text, Kind::Unreadable, "has no key name before its \"=\" (a key has no [ or ] "
			"in it); write Key=value"};
	}
	return {text, Kind::Key, name};
}

std::vector<std::string> MailSettingsText::Unreadable(const std::string& path) const
{
	std::vector<std::string> found;
	for (std::size_t i = 0; i < fLines.size(); i++) {
		// For such a line name holds the complaint, not a name, so it can follow the quoted line
		// directly.
		if (fLines[i].kind == Kind::Unreadable) {
			found.push_back(path + " line " + std::to_string(i + 1) + ": "
				+ QuotedValue(TrimmedEnd(fLines[i].text)) + " " + fLines[i].name);
		}
	}
	return found;
}

// Puts out exactly one line for each line held, so a line has the same number in this text as in
// the file.
std::string MailSettingsText::Readable() const
{
	std::string text;
	for (const Line& line : fLines) {
		const std::size_t first = FirstNonBlank(line.text);
		const bool semicolon = first < line.text.size() && line.text[first] == ';';
		text += (line.kind == Kind::Unreadable || semicolon ? std::string("#") : line.text) + "\n";
	}
	return text;
}

std::vector<std::pair<std::string, std::vector<std::size_t>>> MailSettingsText::Repeats() const
{
	std::vector<std::pair<std::string, std::vector<std::size_t>>> lines;
	const auto add = [&](const std::string& name, std::size_t line) {
		auto found = std::find_if(lines.begin(), lines.end(),
			[&](const auto& entry) { return entry.first == name; });
		if (found == lines.end())
			lines.push_back({name, {line}});
		else
			found->second.push_back(line);
	};
	bool inMail = false;
	for (std::size_t i = 0; i < fLines.size(); i++) {
		const Line& line = fLines[i];
		if (line.kind == Kind::Group)
			inMail = line.name == kMailGroup;
		if ((line.kind == Kind::Group && inMail) || (line.kind == Kind::Key && inMail))
			add(line.kind == Kind::Group ? std::string() : line.name, i + 1);
	}
	std::erase_if(lines, [](const auto& entry) { return entry.second.size() < 2; });
	return lines;
}

std::vector<std::pair<std::string, std::string>> MailSettingsText::Duplicates(
	const std::string& path) const
{
	std::vector<std::pair<std::string, std::string>> found;
	std::size_t groupLine = 0;	// of the first [Mail], from 1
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
			const auto [first, inserted] = keyLines.emplace(line.name, i + 1);
			if (!inserted) {
				found.emplace_back(line.name, where + line.name + " is set a second time in [Mail] "
					"(first on line " + std::to_string(first->second) + "); keep one");
			}
		}
	}
	return found;
}

// Copies the lines to out, swapping in the new values on the way, and puts the keys that found no
// line in at insertAt at the end. Values are written as given: one that is empty still gives
// "Name=", so a key that should go must be left out of keys.
std::string MailSettingsText::WithMailKeys(
	const std::vector<std::pair<std::string, std::string>>& keys) const
{
	std::vector<std::string> out;
	std::vector<bool> written(keys.size(), false);
	std::size_t insertAt = std::string::npos;	// in out: after the first [Mail]'s last key
	enum class Place { Other, FirstMail, LaterMail } place = Place::Other;
	for (const Line& line : fLines) {
		if (line.kind == Kind::Group) {
			const bool mail = line.name == kMailGroup;
			// insertAt also tells whether a [Mail] was met: it is npos until the first one's
			// header is in out, and any [Mail] after that is a later one.
			place = !mail ? Place::Other : insertAt == std::string::npos ? Place::FirstMail
				: Place::LaterMail;
			if (place == Place::LaterMail)
				continue;
			out.push_back(line.text);
			if (place == Place::FirstMail)
				insertAt = out.size();
			continue;
		}
		if (place == Place::Other || line.kind == Kind::Blank || line.kind == Kind::Unreadable) {
			out.push_back(line.text);
			continue;
		}
		// A key that stands only in a later [Mail] is dropped here too, but stays unwritten and so
		// is added to the first group below.
		if (place == Place::LaterMail || line.kind != Kind::Key)
			continue;
		const auto key = std::find_if(keys.begin(), keys.end(),
			[&](const auto& k) { return k.first == line.name; });
		const std::size_t index = std::size_t(key - keys.begin());
		// The end test must come first: for a name not in keys, index is keys.size(), past the end
		// of written. A repeat of a written key is dropped, so its first line in the first [Mail]
		// stays.
		if (key == keys.end() || written[index])
			continue;
		written[index] = true;
		out.push_back(key->first + "=" + key->second);
		insertAt = out.size();
	}
	if (insertAt == std::string::npos) {
		// One empty line sets the new group off from what is above it, unless the text is empty or
		// already ends in an empty line.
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
	// Later lines were only appended, so insertAt still points where it did. With "[Mail]",
	// "From=a", "# note" in out it is 2, and a new Timeout lands between From and the note.
	out.insert(out.begin() + std::ptrdiff_t(insertAt), added.begin(), added.end());
	std::string text;
	for (const std::string& line : out)
		text += line + "\n";
	return text;
}
