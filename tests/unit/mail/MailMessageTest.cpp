// The message BMailMessage builds: its header fields, envelope, body encoding and
// refusals, without a server. Bodies are decoded again with GMime's parser.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <MailMessage.h>
#include <MailSettings.h>
#include <MailTransport.h>

#include "MailTestSupport.h"

namespace {

// rand's first draws as main found them, before any test ran.
std::vector<int> sFirstDraws;

std::vector<int> draws(int count)
{
	std::vector<int> values;
	for (int i = 0; i < count; i++)
		values.push_back(rand());
	return values;
}

std::string repeat(const std::string& text, int times)
{
	std::string result;
	for (int i = 0; i < times; i++)
		result += text;
	return result;
}

struct Decoded {
	std::string charset;
	std::string text;	// UTF-8, LF line ends
	std::size_t rawLength = 0;	// decoded bytes before the charset conversion
};

Decoded decode_body(const std::string& message)
{
	Decoded decoded;
	GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
	GMimeParser* parser = g_mime_parser_new_with_stream(stream);
	GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
	if (parsed != nullptr) {
		GMimeObject* part = g_mime_message_get_mime_part(parsed);
		const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
		decoded.charset = charset != nullptr ? charset : "";
		GMimeStream* out = g_mime_stream_mem_new();
		g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
		GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
		decoded.rawLength = bytes->len;
		gsize length = 0;
		gchar* utf8 = bytes->len == 0 ? nullptr : g_convert(reinterpret_cast<const gchar*>(bytes->data), bytes->len,
			"UTF-8", decoded.charset.c_str(), nullptr, &length, nullptr);
		if (utf8 != nullptr) {
			decoded.text.assign(utf8, length);
			g_free(utf8);
		}
		std::string::size_type at;
		while ((at = decoded.text.find("\r\n")) != std::string::npos)
			decoded.text.erase(at, 1);
		g_object_unref(out);
		g_object_unref(parsed);
	}
	g_object_unref(parser);
	g_object_unref(stream);
	return decoded;
}

class MailMessageTest : public testing::Test {
protected:
	void SetUp() override
	{
		fEnv.Set("VEXOMAT_MAIL_FROM", "Flame Sender <sender@example.invalid>");
		fEnv.Set("VEXOMAT_SMTP_URL", std::nullopt);
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::nullopt);
		fEnv.Set("VEXOMAT_SENDMAIL", std::nullopt);
		fEnv.Set("VEXOMAT_MAILNAME_FILE", std::nullopt);
		// No settings file of the machine's user is read, no log of theirs written.
		fEnv.Set("XDG_CONFIG_HOME", fConfig.Path());
		fEnv.Set("XDG_STATE_HOME", fConfig.Path() + "/state");
	}

	static void Fill(BMailMessage& message, const std::string& to, const std::string& subject,
		const std::string& cc, const std::string& bcc, const std::string& body)
	{
		fill_as_the_composer(message, to, subject, cc, bcc, body);
	}

	// Makes the sendmail program a script that takes the message and only notes that
	// it ran; returns the note's path, which exists once it has run.
	std::string UseNotingSendmail()
	{
		const std::string marker = fSendmailDir.Path() + "/ran";
		const std::string sendmail = fSendmailDir.Path() + "/sendmail";
		write_file(sendmail, "#!/bin/sh\ntouch '" + marker + "'\ncat > /dev/null\n", 0755);
		fEnv.Set("VEXOMAT_SENDMAIL", sendmail);
		return marker;
	}

	TempDir fConfig;
	TempDir fSendmailDir;
	ScopedEnv fEnv;
};

}	// namespace

TEST(ValidUtf8, KeepsValidTextAndTakesInvalidBytesAsLatin1)
{
	const struct {
		std::string in;
		std::string out;
	} cases[] = {
		{"", ""},
		{"plain ASCII\n", "plain ASCII\n"},
		{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\xA5"},
		{"caf\xE9", "caf\xC3\xA9"},	// a Latin-1 é
		{"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
		{"\xC0\x80", "\xC3\x80\xC2\x80"},	// overlong NUL
		{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},	// surrogate
		{"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},	// above U+10FFFF
		{"end \xE2\x82", "end \xC3\xA2\xC2\x82"},	// cut short
		{"\x80 lone continuation", "\xC2\x80 lone continuation"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(to_valid_utf8_string(c.in.data(), c.in.size()), c.out) << c.in;
		EXPECT_STREQ(to_valid_utf8(c.in.data(), c.in.size()).String(), c.out.c_str()) << c.in;
	}
}

TEST(MailSettingsTest, TimeoutIsWholeSecondsFromOneToADay)
{
	const struct {
		const char* text;
		int seconds;	// 0: refused
	} cases[] = {
		{"", 0}, {"0", 0}, {"5", 5}, {"120", 120}, {"abc", 0}, {"-3", 0}, {"+3", 0},
		{"2.5", 0}, {" 5", 0}, {"5s", 0}, {"99999999999999999999", 0}, {"86400", 86400},
		{"86401", 0},
	};
	for (const auto& c : cases) {
		int seconds = -1;
		EXPECT_EQ(MailSettings::ParseTimeout(c.text, &seconds), c.seconds != 0) << c.text;
		if (c.seconds != 0) {
			EXPECT_EQ(seconds, c.seconds) << c.text;
		}
	}
}

TEST(MailTransportTest, OnlyLoopbackHostsMayGoWithoutTls)
{
	const struct {
		const char* host;
		bool loopback;
	} cases[] = {
		{"localhost", true}, {"LocalHost", true}, {"127.0.0.1", true}, {"127.200.3.4", true},
		{"[::1]", true}, {"::1", true}, {"128.0.0.1", false}, {"10.0.0.1", false},
		{"localhost.example.com", false}, {"mail.example.com", false}, {"[::2]", false},
		{"127.0.0.1.example.com", false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST_F(MailMessageTest, CarriesOnlyTheHeaderFieldsGiven)
{
	const struct {
		std::string subject, cc, bcc;
	} cases[] = {
		{"", "", ""},
		{"Re: Your mail", "", ""},
		{"", "copy@example.invalid", ""},
		{"Re: Your mail", "copy@example.invalid", "hidden@example.invalid"},
	};
	for (const auto& c : cases) {
		BMailMessage message;
		Fill(message, "someone@example.invalid", c.subject, c.cc, c.bcc, "Body\n");
		OutgoingMail mail;
		ASSERT_EQ(message.Compose(&mail), B_OK);
		SCOPED_TRACE(mail.text);
		EXPECT_EQ(header_value(mail.text, "To"), "someone@example.invalid");
		EXPECT_EQ(header_value(mail.text, "Subject"),
			c.subject.empty() ? std::nullopt : std::optional(c.subject));
		EXPECT_EQ(header_value(mail.text, "Cc"), c.cc.empty() ? std::nullopt : std::optional(c.cc));
		EXPECT_FALSE(header_value(mail.text, "Bcc"));
	}

	// A field given as the empty text adds nothing either.
	BMailMessage message;
	message.AddHeaderField("To: ", "someone@example.invalid");
	message.AddHeaderField("Subject: ", "");
	message.AddHeaderField("Cc: ", "");
	message.AddHeaderField("Bcc: ", "");
	OutgoingMail mail;
	ASSERT_EQ(message.Compose(&mail), B_OK);
	EXPECT_FALSE(header_value(mail.text, "Subject"));
	EXPECT_FALSE(header_value(mail.text, "Cc"));
	EXPECT_EQ(mail.recipients, std::vector<std::string>{"someone@example.invalid"});
}

TEST_F(MailMessageTest, HasDateSenderIdAndMimeHeaders)
{
	BMailMessage message;
	Fill(message, "someone@example.invalid", "Re: Your mail", "", "", "Body\n");
	OutgoingMail first;
	OutgoingMail second;
	ASSERT_EQ(message.Compose(&first), B_OK);
	ASSERT_EQ(message.Compose(&second), B_OK);

	EXPECT_TRUE(header_value(first.text, "Date"));
	EXPECT_EQ(header_value(first.text, "From"), "Flame Sender <sender@example.invalid>");
	EXPECT_EQ(first.sender, "sender@example.invalid");
	EXPECT_EQ(header_value(first.text, "MIME-Version"), "1.0");
	EXPECT_EQ(header_value(first.text, "Content-Type"), "text/plain; charset=iso-8859-1");
	EXPECT_EQ(header_value(first.text, "Content-Transfer-Encoding"), "quoted-printable");
	const std::optional<std::string> id = header_value(first.text, "Message-Id");
	ASSERT_TRUE(id);
	ASSERT_EQ(id->size(), 1 + 32 + std::strlen("@example.invalid>")) << *id;
	EXPECT_EQ(id->front(), '<');
	EXPECT_EQ(id->find_first_not_of("0123456789abcdef", 1), 33u) << *id;
	EXPECT_EQ(id->substr(33), "@example.invalid>");
	EXPECT_NE(id, header_value(second.text, "Message-Id"));
	EXPECT_EQ(first.text.find('\n'), first.text.find("\r\n") + 1) << "lines end in CRLF";
}

TEST_F(MailMessageTest, SenderDefaultsToLoginAtTheMailDomain)
{
	fEnv.Set("VEXOMAT_MAIL_FROM", "");	// empty counts as unset
	const std::string login = getpwuid(geteuid())->pw_name;
	const std::string mailname = fConfig.Path() + "/mailname";
	fEnv.Set("VEXOMAT_MAILNAME_FILE", mailname);

	write_file(mailname, "mail.example.org\n");
	BMailMessage message;
	Fill(message, "someone@example.invalid", "", "", "", "Body\n");
	OutgoingMail mail;
	ASSERT_EQ(message.Compose(&mail), B_OK);
	EXPECT_EQ(mail.sender, login + "@mail.example.org");
	EXPECT_EQ(header_value(mail.text, "From"), login + "@mail.example.org");

	// Without a mail domain the host's name is used only when it is fully
	// qualified; a bare one fails, asking for From.
	std::remove(mailname.c_str());
	char host[256] = {};
	gethostname(host, sizeof host - 1);
	// A way of sending, so that the send gets as far as its sender.
	fEnv.Set("VEXOMAT_SENDMAIL", "/bin/false");
	testing::internal::CaptureStderr();
	const status_t sent = message.Send();
	const std::string said = testing::internal::GetCapturedStderr();
	const status_t composed = message.Compose(&mail);
	if (std::strchr(host, '.') != nullptr) {
		ASSERT_EQ(composed, B_OK);
		EXPECT_EQ(mail.sender, login + "@" + host);
	} else if (composed != B_OK) {
		EXPECT_NE(sent, B_OK);
		EXPECT_NE(said.find("set From in " + fConfig.Path() + "/vexomat/mail.conf"),
			std::string::npos) << said;
		EXPECT_NE(said.find(std::string("(") + host + ")"), std::string::npos) << said;
	} else {
		// The resolver knows a fully qualified name for this host.
		EXPECT_NE(mail.sender.find('.', mail.sender.find('@')), std::string::npos) << mail.sender;
	}
}

TEST_F(MailMessageTest, AddressListsFillTheEnvelopeAndBccStaysOutOfTheText)
{
	BMailMessage message;
	Fill(message, "Some One <someone@example.invalid>, \"Doe, Jane\" <jane@example.invalid>",
		"Re: Your mail", "friends: f1@example.invalid, f2@example.invalid;",
		"Hidden Person <hidden@example.invalid>, -dash@example.invalid", "Body\n");
	OutgoingMail mail;
	ASSERT_EQ(message.Compose(&mail), B_OK);
	EXPECT_EQ(mail.recipients, (std::vector<std::string>{"someone@example.invalid",
		"jane@example.invalid", "f1@example.invalid", "f2@example.invalid",
		"hidden@example.invalid", "-dash@example.invalid"}));
	EXPECT_EQ(mail.text.find("hidden@"), std::string::npos);
	EXPECT_EQ(mail.text.find("Hidden Person"), std::string::npos);
	EXPECT_EQ(mail.text.find("-dash@"), std::string::npos);
	EXPECT_FALSE(header_value(mail.text, "Bcc"));

	// clobber replaces a list; without it the list grows.
	BMailMessage replaced;
	replaced.AddHeaderField("To: ", "first@example.invalid");
	replaced.AddHeaderField("To: ", "second@example.invalid", false);
	replaced.AddHeaderField("Cc: ", "old@example.invalid");
	replaced.AddHeaderField("Cc: ", "new@example.invalid", true);
	ASSERT_EQ(replaced.Compose(&mail), B_OK);
	EXPECT_EQ(mail.recipients, (std::vector<std::string>{"first@example.invalid",
		"second@example.invalid", "new@example.invalid"}));
}

TEST_F(MailMessageTest, NonAsciiNamesAndDomainsAreEncoded)
{
	BMailMessage message;
	Fill(message, "J\xC3\xB6rg M\xC3\xBCller <joerg@b\xC3\xBC\x63her.example>",
		"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC", "", "", "Body\n");
	OutgoingMail mail;
	ASSERT_EQ(message.Compose(&mail), B_OK);
	EXPECT_EQ(mail.recipients, std::vector<std::string>{"joerg@xn--bcher-kva.example"});
	for (const char c : mail.text.substr(0, mail.text.find("\r\n\r\n")))
		ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "header bytes must be ASCII";
	EXPECT_NE(header_value(mail.text, "Subject")->find("=?"), std::string::npos);
}

TEST_F(MailMessageTest, RefusesLineBreaksAndAddressesThatDoNotParse)
{
	// Every refused field is a To, Cc, Bcc or Subject that would otherwise be sent.
	const struct {
		const char* field;
		const char* value;
	} cases[] = {
		{"To: ", "someone@example.invalid\r\nBcc: victim@example.invalid"},
		{"To: ", "someone@example.invalid\n"},
		{"Subject: ", "Re: Your mail\nX-Injected: yes"},
		{"Subject: ", "Re: Your mail\r"},
		{"Cc: ", "copy@example.invalid\r\n"},
		{"Bcc: ", "\nhidden@example.invalid"},
		{"To: ", " "},
		{"To: ", "hello world"},
		{"To: ", "nobody"},
		{"To: ", "someone@example.invalid junk"},
		{"To: ", "<someone@example.invalid"},
		{"To: ", "someone@"},
		{"Cc: ", "@example.invalid"},
		{"Bcc: ", "a b@example.invalid"},
		{"X-Mailer: ", "anything"},
	};
	const std::string marker = UseNotingSendmail();

	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.field) + c.value);
		BMailMessage message;
		if (std::string(c.field) != "To: ")
			message.AddHeaderField("To: ", "someone@example.invalid");
		const status_t added = message.AddHeaderField(c.field, c.value, false);
		message.AddContent("Body", 4, B_ISO1_CONVERSION, false);
		if (std::strpbrk(c.value, "\r\n") != nullptr || std::string(c.field) == "X-Mailer: ") {
			EXPECT_NE(added, B_OK);
		}
		OutgoingMail mail;
		EXPECT_NE(message.Compose(&mail), B_OK);
		testing::internal::CaptureStderr();
		EXPECT_NE(message.Send(false, false), B_OK);
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
		EXPECT_FALSE(std::filesystem::exists(marker)) << "sendmail must not run";
	}

	// The last: its domain makes the Message-Id longer than a header line.
	for (const std::string& from : {std::string("two@example.invalid, three@example.invalid"),
			std::string("nobody"), std::string("sender@example.invalid\nBcc: x@example.invalid"),
			std::string(989, 's') + "@example.invalid", "s@" + std::string(960, 'd') + ".example"}) {
		fEnv.Set("VEXOMAT_MAIL_FROM", from);
		BMailMessage message;
		Fill(message, "someone@example.invalid", "", "", "", "Body");
		OutgoingMail mail;
		EXPECT_NE(message.Compose(&mail), B_OK) << from;
	}
}

TEST_F(MailMessageTest, BodyGoesOutIntactAsLatin1WhenItFitsElseUtf8)
{
	const std::string longLine(3000, 'w');
	const struct {
		const char* name;
		std::string body;
		const char* charset;
		std::string decoded;
	} cases[] = {
		{"empty", "", "iso-8859-1", ""},
		{"plain flame", "Dear putz,\n\n.\nFrom the desk of me \n\tindented\n", "iso-8859-1",
			"Dear putz,\n\n.\nFrom the desk of me \n\tindented\n"},
		{"3000-byte line", longLine, "iso-8859-1", longLine},
		{"3000-byte line with breaks around", "x\n" + longLine + "\ny", "iso-8859-1",
			"x\n" + longLine + "\ny"},
		{"Latin-1", "Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln, caf\xC3\xA9 \xC2\xBD \xC3\xBF",
			"iso-8859-1", "Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln, caf\xC3\xA9 \xC2\xBD \xC3\xBF"},
		{"beyond Latin-1", "\xC3\x84rger \xE2\x82\xAC 100 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\xA5",
			"utf-8", "\xC3\x84rger \xE2\x82\xAC 100 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\xA5"},
		{"invalid bytes", "caf\xE9 \xFF", "iso-8859-1", "caf\xC3\xA9 \xC3\xBF"},
		{"invalid bytes beside a euro sign", "\xE2\x82\xAC \xE9", "utf-8", "\xE2\x82\xAC \xC3\xA9"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BMailMessage message;
		Fill(message, "someone@example.invalid", "Re: Your mail", "", "", c.body);
		OutgoingMail mail;
		ASSERT_EQ(message.Compose(&mail), B_OK);
		EXPECT_LE(longest_line(mail.text), 998u);
		const Decoded decoded = decode_body(mail.text);
		EXPECT_EQ(decoded.charset, c.charset);
		EXPECT_EQ(decoded.text, c.decoded);
		if (c.body.empty()) {
			EXPECT_EQ(decoded.rawLength, 0u);
			EXPECT_EQ(mail.text.substr(mail.text.size() - 4), "\r\n\r\n");
		}
	}
}

TEST_F(MailMessageTest, EveryLineEndOfTheBodyGoesOutAsCrlfAsTheViewShowsIt)
{
	// A CR LF pair is one line end, and so is every other CR and every LF: the text
	// view breaks its lines the same way.
	const struct {
		const char* name;
		std::string body;
		std::string shown;
	} cases[] = {
		{"LF", "a\nb\n", "a\nb\n"},
		{"CRLF", "a\r\nb\r\n", "a\nb\n"},
		{"lone CR", "a\rb\r", "a\nb\n"},
		{"LF CR is two", "a\n\rb", "a\n\nb"},
		{"CR CR LF is two", "a\r\r\nb", "a\n\nb"},
		{"400 CRs", "x" + std::string(400, '\r') + "y", "x" + std::string(400, '\n') + "y"},
		{"5000 CRs", std::string(5000, '\r'), std::string(5000, '\n')},
		{"1000 CRLFs", "x" + repeat("\r\n", 1000), "x" + std::string(1000, '\n')},
		{"1000 CR CR LFs", repeat("\r\r\n", 1000), std::string(2000, '\n')},
		{"5000 LFs", std::string(5000, '\n') + "z", std::string(5000, '\n') + "z"},
		{"mixed run", "a\r\n\r\r\n\n\rb", "a\n\n\n\n\nb"},
		{"CR at the very end", "end\r", "end\n"},
		{"long line then CRs", std::string(3000, 'w') + "\r\r", std::string(3000, 'w') + "\n\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BMailMessage message;
		Fill(message, "someone@example.invalid", "Re: Your mail", "", "", c.body);
		OutgoingMail mail;
		ASSERT_EQ(message.Compose(&mail), B_OK);
		const std::string body = mail.text.substr(mail.text.find("\r\n\r\n") + 4);
		EXPECT_LE(longest_line(body), 76u) << "quoted-printable lines";
		EXPECT_EQ(body.find("=0D"), std::string::npos);
		for (std::size_t i = 0; i < mail.text.size(); i++) {
			if (mail.text[i] == '\r') {
				ASSERT_EQ(mail.text[i + 1], '\n') << "a bare CR at " << i;
			}
			if (mail.text[i] == '\n') {
				ASSERT_EQ(mail.text[i - 1], '\r') << "a bare LF at " << i;
			}
		}
		EXPECT_EQ(decode_body(mail.text).text, c.shown);
	}
}

TEST_F(MailMessageTest, HostileFieldsAreRefusedNamingTheFieldOrGoOutWithinTheLineLimit)
{
	const std::string nested = repeat("g:", 50000) + "a@b.example";
	std::string deepest;	// as deep as allowed
	for (int i = 0; i < 16; i++)
		deepest += "g" + std::to_string(i) + ": ";
	deepest += "a@b.example" + std::string(16, ';');
	const std::string hugeLocal = std::string(100 * 1024, 'l') + "@b.example";
	const std::string lineLocal = std::string(1000, 'l') + "@b.example";
	std::string many;
	for (int i = 0; i < 1000; i++)
		many += (i > 0 ? ", " : "") + std::string("Recipient Number ") + std::to_string(i)
			+ " <r" + std::to_string(i) + "@example.invalid>";
	std::string longSubject;
	for (int i = 0; i < 1500; i++)
		longSubject += "word" + std::to_string(i) + " ";
	const struct {
		const char* name;
		const char* field;	// "To", "Cc", "Bcc", "Subject" or "body"
		std::string value;
		const char* refusal;	// what the one line on standard error says; null: sent
	} cases[] = {
		{"50 000 nested groups", "To", nested, "the To field nests address groups"},
		{"50 000 nested groups", "Cc", nested, "the Cc field nests address groups"},
		{"50 000 nested groups", "Bcc", nested, "the Bcc field nests address groups"},
		{"30 000 nested groups", "To", repeat("g:", 30000) + "a@b.example",
			"the To field nests address groups more than 16 deep"},
		{"17 nested groups", "To", "g: " + deepest + ";", "the To field nests address groups"},
		{"16 nested groups", "To", deepest, nullptr},
		{"colons in quotes and comments", "To",
			"\"a:b:c:d:e:f:g:h:i:j:k:l:m:n:o:p:q\" <a@b.example> (x:y:z:1:2:3:4:5:6:7:8:9:0:1:2:3:4)",
			nullptr},
		{"100 KB local part", "To", hugeLocal, "the To field is 102410 bytes long"},
		{"100 KB local part", "Bcc", hugeLocal, "the Bcc field is 102410 bytes long"},
		{"1000-byte local part", "To", lineLocal,
			"the To field holds an address longer than 988 bytes"},
		{"1000-byte local part", "Cc", lineLocal,
			"the Cc field holds an address longer than 988 bytes"},
		{"a quoted name of 2000 bytes, which can be encoded in pieces", "To",
			"\"" + std::string(2000, 'n') + "\" <a@b.example>", nullptr},
		{"a name word of 2000 bytes, likewise", "Cc", std::string(2000, 'n') + " <a@b.example>",
			nullptr},
		{"1000-byte local part", "Bcc", lineLocal,
			"the Bcc field holds an address longer than 988 bytes"},
		{"a thousand recipients", "To", many, nullptr},
		{"a thousand recipients", "Cc", many, nullptr},
		{"a Subject of 1500 words", "Subject", longSubject, nullptr},
		{"a Subject of 20 000 bytes", "Subject", std::string(20000, 's'),
			"the Subject field is 20000 bytes long"},
		{"a Subject word longer than a line", "Subject", std::string(2000, 's'), nullptr},
		{"an encoded line break in a name", "To", "=?utf-8?q?a=0D=0Ab?= <a@b.example>", nullptr},
		{"an encoded line break in a comment", "Cc", "a@b.example (=?utf-8?q?a=0D=0Ab?=)", nullptr},
		{"a refused address holding an encoded line break", "To", "=?utf-8?q?a=0D=0Ab?= junk",
			"the To field is not a list of valid addresses"},
		{"an address run into an angle address", "To", "a@b.example <c@d.example>",
			"the To field is not a list of valid addresses"},
		{"an address and a comment run into an angle address", "Cc",
			"a@b.example (c) <c@d.example>", "the Cc field is not a list of valid addresses"},
		{"an address run into a stray '>'", "Bcc", "ok@b.example, a@[192.0.2.1] >",
			"the Bcc field is not a list of valid addresses"},
		{"a name run into a stray '>'", "Cc", "x <a@b.example>e.i>",
			"the Cc field is not a list of valid addresses"},
		{"an address run into an angle address in a group", "To",
			"g: a@b.example <c@d.example>;", "the To field is not a list of valid addresses"},
		{"a domain literal", "To", "Literal <a@[192.0.2.1]>, b@[IPv6:2001:db8::1]", nullptr},
		{"a domain literal holding an escape and angle brackets", "To",
			"a@[\\?1e:p:0R< 0@e>, x]", "the To field is not a list of valid addresses"},
		{"a body over 64 MiB", "body", std::string((std::size_t(64) << 20) + 1, 'b'),
			"the body is 67108865 bytes long"},
	};
	const std::string marker = UseNotingSendmail();

	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " in " + c.field);
		const std::string field = c.field;
		BMailMessage message;
		Fill(message, field == "To" ? c.value : "someone@example.invalid",
			field == "Subject" ? c.value : "Re: Your mail", field == "Cc" ? c.value : "",
			field == "Bcc" ? c.value : "", field == "body" ? c.value : "Body\n");
		OutgoingMail mail;
		const status_t composed = message.Compose(&mail);
		testing::internal::CaptureStderr();
		const status_t sent = message.Send(false, false);
		const std::string said = testing::internal::GetCapturedStderr();
		if (c.refusal == nullptr) {
			EXPECT_EQ(composed, B_OK);
			EXPECT_EQ(sent, B_OK) << said;
			EXPECT_LE(longest_line(mail.text), 998u);
			EXPECT_TRUE(std::filesystem::exists(marker));
		} else {
			EXPECT_NE(composed, B_OK);
			EXPECT_NE(sent, B_OK);
			EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
			EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
			EXPECT_FALSE(std::filesystem::exists(marker)) << "sendmail must not run";
		}
		std::filesystem::remove(marker);
	}
}

TEST_F(MailMessageTest, BuildingAndSendingLeaveRandAlone)
{
	// Nothing before main (GMime's set-up included) reseeded rand.
	srand(1);
	EXPECT_EQ(sFirstDraws, draws(8));

	TempDir dir;
	const std::string sendmail = dir.Path() + "/sendmail";
	write_file(sendmail, "#!/bin/sh\ncat > /dev/null\n", 0755);
	fEnv.Set("VEXOMAT_SENDMAIL", sendmail);
	srand(4242);
	const std::vector<int> expected = draws(8);
	srand(4242);
	const std::vector<int> head = draws(3);
	BMailMessage message;
	Fill(message, "someone@example.invalid", "Re: Your mail", "", "b@example.invalid", "Body");
	OutgoingMail mail;
	ASSERT_EQ(message.Compose(&mail), B_OK);
	ASSERT_EQ(message.Send(false, false), B_OK);
	std::vector<int> after = head;
	const std::vector<int> tail = draws(5);
	after.insert(after.end(), tail.begin(), tail.end());
	EXPECT_EQ(after, expected);
}

int main(int argc, char** argv)
{
	sFirstDraws = draws(8);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
