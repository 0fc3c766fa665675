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

	TempDir fConfig;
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
		EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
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
	TempDir dir;
	const std::string marker = dir.Path() + "/ran";
	const std::string sendmail = dir.Path() + "/sendmail";
	write_file(sendmail, "#!/bin/sh\ntouch '" + marker + "'\ncat > /dev/null\n", 0755);
	fEnv.Set("VEXOMAT_SENDMAIL", sendmail);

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

	for (const char* from : {"two@example.invalid, three@example.invalid", "nobody",
			"sender@example.invalid\nBcc: x@example.invalid"}) {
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
