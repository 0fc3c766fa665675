#include "AddressReader.h"

#include <cctype>
#include <cstring>

namespace {

// A recursive-descent reader of an address list; see CheckAddressList.
class AddressReader {
public:
	explicit AddressReader(const std::string& text) : fText(text) {}

	AddressCheck Read()
	{
		bool any = false;
		if (!List(0, &any) || !AtEnd() || !any)
			return fTooDeep ? AddressCheck::TooDeep : AddressCheck::Invalid;
		return AddressCheck::Valid;
	}

private:
	bool AtEnd() const { return fAt >= fText.size(); }
	char Peek() const { return AtEnd() ? '\0' : fText[fAt]; }

	// Blanks and comments, which may nest.
	bool SkipCfws()
	{
		while (!AtEnd()) {
			const char c = Peek();
			if (c == ' ' || c == '\t') {
				fAt++;
			} else if (c == '(') {
				int depth = 0;
				do {
					const char d = fText[fAt++];
					if (d == '\\')
						fAt++;
					else if (d == '(')
						depth++;
					else if (d == ')')
						depth--;
				} while (depth > 0 && !AtEnd());
				if (depth > 0 || fAt > fText.size())
					return false;
			} else {
				break;
			}
		}
		return true;
	}

	static bool IsAtext(char c)
	{
		const auto byte = static_cast<unsigned char>(c);
		return byte >= 0x80 || std::isalnum(byte) != 0
			|| (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
	}

	bool Atom()
	{
		const std::size_t start = fAt;
		while (!AtEnd() && IsAtext(Peek()))
			fAt++;
		return fAt > start;
	}

	bool DotAtom()
	{
		if (!Atom())
			return false;
		while (Peek() == '.') {
			fAt++;
			if (!Atom())
				return false;
		}
		return true;
	}

	// From an opening quote to its close, backslash pairs included.
	bool QuotedString()
	{
		for (fAt++; !AtEnd(); fAt++) {
			if (fText[fAt] == '\\') {
				fAt++;
			} else if (fText[fAt] == '"') {
				fAt++;
				return true;
			}
		}
		return false;
	}

	bool Word() { return Peek() == '"' ? QuotedString() : Atom(); }

	// "[192.0.2.1]" or "[IPv6:2001:db8::1]": the literals a mail can be sent to.
	bool DomainLiteral()
	{
		fAt++;	// '['
		const std::size_t start = fAt;
		while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) != 0
				|| Peek() == '.' || Peek() == ':' || Peek() == '-'))
			fAt++;
		if (fAt == start || Peek() != ']')
			return false;
		fAt++;
		return true;
	}

	// local-part "@" domain, with the local part already read.
	bool Domain()
	{
		if (Peek() != '@')
			return false;
		fAt++;
		if (!SkipCfws())
			return false;
		if (!(Peek() == '[' ? DomainLiteral() : DotAtom()))
			return false;
		return SkipCfws();
	}

	bool LocalPart() { return Peek() == '"' ? QuotedString() : DotAtom(); }

	bool LocalPartAndDomain() { return LocalPart() && Domain(); }

	bool AngleAddress()
	{
		fAt++;	// '<'
		if (!SkipCfws() || !LocalPartAndDomain() || Peek() != '>')
			return false;
		fAt++;
		return SkipCfws();
	}

	// One mailbox or group.
	bool Address(int depth)
	{
		if (Peek() == '<')
			return AngleAddress();
		// A word first: the local part of an address, or a name's first word.
		const std::size_t start = fAt;
		if (!Word())
			return false;
		if (Peek() == '.' || Peek() == '@') {
			fAt = start;
			if (LocalPart() && Peek() == '@')
				return Domain();
			fAt = start;
			if (!Word())
				return false;
		}
		// The rest of a name: words, dots and blanks.
		for (;;) {
			if (!SkipCfws())
				return false;
			if (Peek() == '.') {
				fAt++;
			} else if (Peek() == '"' || IsAtext(Peek())) {
				if (!Word())
					return false;
			} else {
				break;
			}
		}
		if (Peek() == '<')
			return AngleAddress();
		if (Peek() != ':')
			return false;
		if (depth >= kMaxGroupDepth) {
			fTooDeep = true;
			return false;
		}
		fAt++;
		bool any = false;
		if (!List(depth + 1, &any) || Peek() != ';')
			return false;
		fAt++;
		return SkipCfws();
	}

	// Addresses separated by commas (empty ones allowed), up to the end or a ';'.
	bool List(int depth, bool* any)
	{
		for (;;) {
			if (!SkipCfws())
				return false;
			if (AtEnd() || Peek() == ';')
				return true;
			if (Peek() != ',') {
				if (!Address(depth))
					return false;
				*any = true;
			}
			if (Peek() != ',')
				return AtEnd() || Peek() == ';';
			fAt++;
		}
	}

	const std::string& fText;
	std::size_t fAt = 0;
	bool fTooDeep = false;
};


}	// namespace

AddressCheck CheckAddressList(const std::string& text)
{
	return AddressReader(text).Read();
}
