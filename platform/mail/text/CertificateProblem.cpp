/*
 * Pulls a server name, fingerprint and key pin out of the free text of a reason, and lays a
 * fingerprint out for reading. Parsing looks for fixed marker phrases and takes the run of allowed
 * characters after each, so the reason's wording matters: a changed marker makes the parse fail or
 * lose the server. Parsing and layout both rest on PairsOf to decide what is a fingerprint.
 */
#include "CertificateProblem.h"

#include <cctype>
#include <vector>

namespace {

constexpr int kPairsPerGroup = 4;

// The hex pairs of "AB:CD:...", or nothing when it is not that form.
std::vector<std::string> PairsOf(const std::string& fingerprint)
{
	std::vector<std::string> pairs;
	// Each step covers two digits and the colon after them. The length test comes first, so a lone
	// last digit ends the check before anything past it is read; one trailing colon passes.
	for (std::size_t at = 0; at < fingerprint.size(); at += 3) {
		if (at + 2 > fingerprint.size() || !std::isxdigit((unsigned char)fingerprint[at])
			|| !std::isxdigit((unsigned char)fingerprint[at + 1])
			|| (at + 2 < fingerprint.size() && fingerprint[at + 2] != ':'))
			return {};
		pairs.push_back(fingerprint.substr(at, 2));
	}
	return pairs;
}

std::vector<std::string> GroupsOf(const std::string& fingerprint)
{
	const std::vector<std::string> pairs = PairsOf(fingerprint);
	std::vector<std::string> groups;
	for (std::size_t i = 0; i < pairs.size(); i++) {
		if (i % kPairsPerGroup == 0)
			groups.emplace_back();
		else
			groups.back() += ':';
		groups.back() += pairs[i];
	}
	return groups;
}

// The run of characters from at that belong to the set.
std::string RunOf(const std::string& text, std::size_t at, bool (*belongs)(char))
{
	std::size_t end = at;
	while (end < text.size() && belongs(text[end]))
		end++;
	return text.substr(at, end - at);
}

bool InFingerprint(char c)
{
	return std::isxdigit((unsigned char)c) || c == ':';
}

bool InPin(char c)
{
	return std::isalnum((unsigned char)c) || c == '+' || c == '/' || c == '=';
}

bool InServer(char c)
{
	return c != ' ' && c != ';' && c != ',';
}

// What follows the first marker in text, as far as the set goes; empty without it.
std::string After(const std::string& text, const std::string& marker, bool (*belongs)(char))
{
	const std::size_t at = text.find(marker);
	return at == std::string::npos ? std::string() : RunOf(text, at + marker.size(), belongs);
}

}	// namespace

std::string GroupedFingerprint(const std::string& fingerprint)
{
	// Far more groups than a fingerprint has, so no line break is put in: a SHA-256 makes 8.
	return FingerprintLines(fingerprint, 1 << 20);
}

std::string FingerprintLines(const std::string& fingerprint, int groupsPerLine)
{
	const std::vector<std::string> groups = GroupsOf(fingerprint);
	if (groups.empty())
		return fingerprint;
	std::string text;
	for (std::size_t i = 0; i < groups.size(); i++) {
		// With 8 groups and 4 per line, only group 4 gets a line break before it. A count of zero
		// or less is taken as 1, which keeps the remainder from dividing by zero.
		if (i > 0)
			text += i % std::size_t(std::max(groupsPerLine, 1)) == 0 ? '\n' : ' ';
		text += groups[i];
	}
	return text;
}

std::string CertificateProblemSentence(const CertificateProblem& problem)
{
	const std::string server = problem.server.empty() ? "The server" : "The server "
		+ problem.server;
	return server + " showed a certificate that nothing on this computer vouches for. "
		"If it is really your server, its fingerprint is the one your mail provider or "
		"administrator gives you: compare the two before you trust this key. Once trusted, "
		"only this key is accepted from that server.";
}

bool ParseCertificateProblem(const std::string& reason, CertificateProblem* problem)
{
	*problem = CertificateProblem();
	CertificateProblem found;
	found.fingerprint = After(reason, "SHA-256 fingerprint ", InFingerprint);
	// A colon that follows the fingerprint in the sentence belongs to the set too, so the run may
	// have swallowed it.
	while (!found.fingerprint.empty() && found.fingerprint.back() == ':')
		found.fingerprint.pop_back();
	const std::string pin = After(reason, "PinnedKey=sha256//", InPin);
	// 32 pairs are the 32 bytes of a SHA-256. The server is not required: without it the sentence
	// says just "The server".
	if (PairsOf(found.fingerprint).size() != 32 || pin.empty())
		return false;
	found.pinnedKey = "sha256//" + pin;
	found.server = After(reason, "sending to ", InServer);
	*problem = found;
	return true;
}
