// The settings file as its lines: which group and which key each one is, so that a
// line GLib's key file cannot read, a duplicate [Mail] group or a duplicate key can
// be named by its line, and a save can set the [Mail] keys while every other line
// (other groups, comments, blank lines) stays where it was. It does not read
// values: that is GLib's key file's job, given Readable().
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class MailSettingsText {
public:
	explicit MailSettingsText(const std::string& text);

	// "PATH line N: ..." for each line the key file cannot read: what is wrong with
	// it and how to write it.
	std::vector<std::string> Unreadable(const std::string& path) const;

	// The text as the key file takes it: the same lines, with each one it cannot
	// read, and each comment that starts with ";", made an empty "#" comment.
	std::string Readable() const;

	// "PATH line N: ..." for each [Mail] group after the first and each key that
	// [Mail] holds twice, naming the line of the first one too. Pairs of the key
	// ("" for a group) and the sentence.
	std::vector<std::pair<std::string, std::string>> Duplicates(const std::string& path) const;

	// Each key that [Mail] holds more than once ("" for the group itself), with the
	// lines it is on, counted from 1.
	std::vector<std::pair<std::string, std::vector<std::size_t>>> Repeats() const;

	// The text with [Mail] holding exactly keys (name and value as the file writes
	// it), in that order where they are new, and nothing else but its comments: an
	// existing key keeps its line (and the comment above it), one not in keys goes,
	// later [Mail] groups lose their keys to the first. Without [Mail] it is added
	// at the end. Every line ends in a line break.
	std::string WithMailKeys(const std::vector<std::pair<std::string, std::string>>& keys) const;

private:
	// Blank: empty or a comment. Unreadable: a line the key file refuses.
	enum class Kind { Blank, Group, Key, Unreadable };
	struct Line {
		std::string text;
		Kind kind;
		std::string name;	// the group's or the key's; for Unreadable, what is wrong
	};

	static Line Parse(const std::string& text);

	std::vector<Line> fLines;
};
