/*
 * Splits a From text into name and address and handles the quoting of the name. SplitFrom trims
 * first, then takes the name's quotes off, so blanks outside the quotes go and those inside stay.
 */
#include "MailAddressText.h"

std::string Trimmed(const std::string& text)
{
	const auto first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return {};
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string QuotedName(const std::string& name)
{
	if (name.find_first_of("()<>[]:;@\\,.\"") == std::string::npos)
		return name;
	std::string quoted = "\"";
	for (char c : name) {
		if (c == '"' || c == '\\')
			quoted += '\\';
		quoted += c;
	}
	return quoted + "\"";
}

std::string UnquotedName(const std::string& name)
{
	if (name.size() < 2 || name.front() != '"' || name.back() != '"')
		return name;
	std::string plain;
	for (std::size_t i = 1; i + 1 < name.size(); i++) {
		// A backslash right before the closing quote has nothing to escape and is kept as text.
		if (name[i] == '\\' && i + 2 < name.size())
			i++;
		plain += name[i];
	}
	return plain;
}

void SplitFrom(const std::string& from, std::string* name, std::string* address)
{
	const std::string text = Trimmed(from);
	const auto open = text.rfind('<');
	// For "Ann <a@b>", 9 characters with the bracket at 4, the address is the 3 from 5.
	if (!text.empty() && text.back() == '>' && open != std::string::npos) {
		*name = UnquotedName(Trimmed(text.substr(0, open)));
		*address = Trimmed(text.substr(open + 1, text.size() - open - 2));
	} else {
		name->clear();
		*address = text;
	}
}
