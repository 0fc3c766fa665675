// The settings file as its lines: which group and which key each one is, so that a
// duplicate [Mail] group or key can be named by its line, and a save can set the
// [Mail] keys while every other line (other groups, comments, blank lines) stays
// where it was. It does not read values: that is GLib's key file's job.
#pragma once

#include <string>
#include <utility>
#include <vector>

class MailSettingsText {
public:
	explicit MailSettingsText(const std::string& text);

	// "PATH line N: ..." for each [Mail] group after the first and each key that
	// [Mail] holds twice, naming the line of the first one too. Pairs of the key
	// ("" for a group) and the sentence.
	std::vector<std::pair<std::string, std::string>> Duplicates(const std::string& path) const;

	// The text with [Mail] holding exactly keys (name and value as the file writes
	// it), in that order where they are new, and nothing else but its comments: an
	// existing key keeps its line (and the comment above it), one not in keys goes,
	// later [Mail] groups lose their keys to the first. Without [Mail] it is added
	// at the end. Every line ends in a line break.
	std::string WithMailKeys(const std::vector<std::pair<std::string, std::string>>& keys) const;

private:
	enum class Kind { Blank, Group, Key, Other };
	struct Line {
		std::string text;
		Kind kind;
		std::string name;	// the group's or the key's
	};

	static Line Parse(const std::string& text);

	std::vector<Line> fLines;
};
