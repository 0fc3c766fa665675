// The files of the mail account as they come: FIFOs, devices, links, files far
// beyond their bound. Each is refused at once with a reason naming it and never
// read whole; the mail log stays within its bound whatever is written to it; a
// reason is one line of about a thousand bytes at most; an untrusted certificate
// is found again in the reason that tells of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <BoundedFile.h>
#include <CertificateProblem.h>
#include <MailReason.h>
#include <MailFailureReport.h>

#include "MailTestSupport.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

std::size_t size_of(const std::string& path)
{
	struct stat info{};
	return stat(path.c_str(), &info) == 0 ? std::size_t(info.st_size) : 0;
}

// The largest resident size this process has had so far, in KiB.
long peak_kib()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss;
}

class MailFilesTest : public testing::Test {
protected:
	void SetUp() override { use_private_home(fEnv, fHome.Path()); }

	std::string Path(const std::string& name) const { return fHome.Path() + "/" + name; }

	TempDir fHome;
	ScopedEnv fEnv;
};

}	// namespace

TEST_F(MailFilesTest, OnlyAPlainFileWithinItsBoundIsRead)
{
	const std::size_t bound = 1024;
	write_file(Path("fits"), std::string(bound, 'x'));
	write_file(Path("one-more"), std::string(bound + 1, 'x'));
	ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
	std::filesystem::create_symlink(Path("fifo"), Path("link-to-fifo"));
	std::filesystem::create_symlink("/dev/zero", Path("zero"));
	std::filesystem::create_symlink(Path("fits"), Path("link-to-fits"));
	std::filesystem::create_directory(Path("folder"));
	// A gigabyte that takes no room on the disk, and none in memory either.
	{
		const int fd = open(Path("sparse").c_str(), O_WRONLY | O_CREAT, 0600);
		ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
		close(fd);
	}
	const struct {
		const char* name;
		bool followLink;
		FileRead read;
		const char* said;
	} cases[] = {
		{"fits", true, FileRead::Read, ""},
		{"link-to-fits", true, FileRead::Read, ""},
		{"link-to-fits", false, FileRead::Refused, "is a symbolic link, not a plain file"},
		{"one-more", true, FileRead::Refused, "is larger than 1 KiB, the most it may be"},
		{"sparse", true, FileRead::Refused, "is larger than 1 KiB, the most it may be"},
		{"fifo", true, FileRead::Refused, "is a FIFO, not a plain file"},
		{"link-to-fifo", true, FileRead::Refused, "is a FIFO, not a plain file"},
		{"zero", true, FileRead::Refused, "is a device, not a plain file"},
		{"folder", true, FileRead::Refused, "is a folder, not a plain file"},
		{"missing", true, FileRead::Missing, ""},
	};
	const long before = peak_kib();
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.name) + (c.followLink ? "" : ", links not followed"));
		std::string text = "old";
		std::string reason;
		EXPECT_EQ(ReadBoundedFile(Path(c.name), {"THE-FILE", bound, c.followLink}, &text,
			&reason), c.read);
		EXPECT_EQ(reason.empty() ? "" : reason.substr(std::string("THE-FILE ").size()), c.said);
		EXPECT_TRUE(reason.empty() || reason.rfind("THE-FILE ", 0) == 0) << reason;
		EXPECT_EQ(text, c.read == FileRead::Read ? std::string(bound, 'x') : "");
	}
	EXPECT_LT(peak_kib() - before, 16 * 1024) << "a refused file was read whole";
}

TEST_F(MailFilesTest, AReasonIsOneLineOfAboutAThousandBytes)
{
	const struct {
		const char* name;
		std::vector<std::string> problems;
		const char* ends;
	} cases[] = {
		{"a few", {"first", "second"}, "first; second"},
		{"many short ones", std::vector<std::string>(5000, "a bad key"), "more"},
		{"one huge one", {std::string(100000, 'y')}, "..."},
		{"a huge one among others", {"short", std::string(100000, 'z'), "short"}, "and 2 more"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string text = JoinedReasons(c.problems);
		EXPECT_LE(text.size(), kMaxReasonBytes);
		EXPECT_EQ(text.find('\n'), std::string::npos);
		EXPECT_EQ(text.substr(text.size() - std::string(c.ends).size()), c.ends) << text;
	}
	const std::string joined = JoinedReasons(std::vector<std::string>(5000, "a bad key"));
	EXPECT_EQ(joined.rfind("a bad key; a bad key", 0), 0u) << "the first problems come first";
	const std::size_t shown = std::size_t(std::count(joined.begin(), joined.end(), ';'));
	EXPECT_TRUE(contains(joined, "and " + std::to_string(5000 - shown) + " more")) << joined;

	// A character is never cut in two, and line breaks become blanks.
	const std::string line = OneLineReason("line\nbreak " + std::string(2000, 'x') + "\xC3\xA9");
	EXPECT_LE(line.size(), kMaxReasonBytes);
	EXPECT_EQ(line.rfind("line break ", 0), 0u);
	EXPECT_EQ(line.substr(line.size() - 3), "...");
}

TEST_F(MailFilesTest, AReasonIsCleanWhoeverWroteItsBytes)
{
	using namespace std::string_literals;
	const std::string fffd = "\xEF\xBF\xBD";
	const struct {
		const char* name;
		std::string text;
		std::string line;
	} cases[] = {
		{"clean text stays", "caf\xC3\xA9 \xE2\x82\xAC <b>&amp;</b>", "caf\xC3\xA9 \xE2\x82\xAC <b>&amp;</b>"},
		{"breaks and tabs", "a\r\nb\tc", "a  b c"},
		{"C0, DEL and C1", "\x1B[2J\x07\0\x7F\xC2\x9B" "1m"s,
			fffd + "[2J" + fffd + fffd + fffd + fffd + "1m"},
		{"stray and cut-short bytes", "\xE9t\xC3", fffd + "t" + fffd},
		{"overlong forms and surrogates", "\xC0\xAF\xED\xA0\x80", std::string() + fffd + fffd
			+ fffd + fffd + fffd},
		{"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(OneLineReason(c.text), c.line);
		EXPECT_EQ(OneLineReason(c.line), c.line) << "cleaned a second time, it changed";
	}
	// Replacements count against the bound: a thousand bad bytes make no 3000-byte line.
	const std::string bad = OneLineReason(std::string(1000, '\xFF'));
	EXPECT_LE(bad.size(), kMaxReasonBytes);
	EXPECT_EQ(bad.substr(bad.size() - 3), "...");
	EXPECT_EQ(OneLineReason(bad), bad);
	EXPECT_LE(JoinedReasons({std::string(400, '\x01'), "next"}).size(), kMaxReasonBytes);
}

TEST_F(MailFilesTest, TheMailLogAndItsRotationStayWithinTheirBound)
{
	const std::string log = MailLogPath();
	const std::string longReason(50000, 'r');
	testing::internal::CaptureStderr();
	for (int i = 0; i < 3000; i++)
		ReportMailFailure(i % 2 == 0 ? longReason : "a short reason " + std::to_string(i));
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3000);
	EXPECT_LE(said.size(), 3000 * (kMaxReasonBytes + 32));
	for (const std::string& path : {log, log + ".old"}) {
		SCOPED_TRACE(path);
		EXPECT_GT(size_of(path), 0u);
		EXPECT_LE(size_of(path), std::size_t(1) << 20);
		const std::string text = read_file(path);
		EXPECT_EQ(text.back(), '\n');
	}
	EXPECT_TRUE(contains(read_file(log), "a short reason 2999\n"));

	// A log grown past the bound by someone else is started anew, not kept as .old.
	write_file(log, std::string(3 << 20, 'o') + "\n", 0600);
	testing::internal::CaptureStderr();
	ReportMailFailure("after a huge log");
	testing::internal::GetCapturedStderr();
	EXPECT_LE(size_of(log), 1024u);
	EXPECT_LE(size_of(log + ".old"), std::size_t(1) << 20);
}

TEST_F(MailFilesTest, AMailLogThatIsAFifoCostsOnlyTheLogLine)
{
	const std::string log = MailLogPath();
	std::filesystem::create_directories(std::filesystem::path(log).parent_path());
	ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
	// Without a reader an open would wait for one; with one it is still no file.
	const int result = run_in_child([] {
		ReportMailFailure("to a FIFO nobody reads");
		const int reader = open(MailLogPath().c_str(), O_RDONLY | O_NONBLOCK);
		ReportMailFailure("to a FIFO somebody reads");
		char byte = 0;
		return read(reader, &byte, 1) == 0 ? 0 : 1;
	}, 10);
	EXPECT_EQ(result, 0) << "1: a line went into the FIFO, -1: hung";
}

TEST_F(MailFilesTest, AnUntrustedCertificateIsFoundInItsReason)
{
	const std::string fingerprint = "2B:13:6C:DE:F0:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:"
		"FF:00:01:02:03:04:05:06:07:08:09:0A:8B";
	const std::string pin = "sha256//LTAUdZVkRxgl/XX8x8LpX/QQR7Zrap41lltX/zrtHCk=";
	const std::string line = "2026-12-25T10:00:00+0000 vexomat: mail: sending to "
		"smtp://127.0.0.1:2525 failed: SSL certificate problem: self-signed certificate; the "
		"server's certificate has the SHA-256 fingerprint " + fingerprint + ": if that is your "
		"server's, trust it with PinnedKey=" + pin + ", or set CAFile to the CA that signed it";
	CertificateProblem problem;
	ASSERT_TRUE(ParseCertificateProblem(line, &problem));
	EXPECT_EQ(problem, (CertificateProblem{"smtp://127.0.0.1:2525", fingerprint, pin}));
	EXPECT_EQ(GroupedFingerprint(fingerprint), "2B:13:6C:DE F0:11:22:33 44:55:66:77 88:99:AA:BB "
		"CC:DD:EE:FF 00:01:02:03 04:05:06:07 08:09:0A:8B");
	EXPECT_EQ(FingerprintLines(fingerprint), "2B:13:6C:DE F0:11:22:33 44:55:66:77 88:99:AA:BB\n"
		"CC:DD:EE:FF 00:01:02:03 04:05:06:07 08:09:0A:8B");
	const std::string sentence = CertificateProblemSentence(problem);
	EXPECT_TRUE(contains(sentence, "smtp://127.0.0.1:2525")) << sentence;
	EXPECT_FALSE(contains(sentence, "PinnedKey")) << sentence;
	EXPECT_FALSE(contains(sentence, "CAFile")) << sentence;

	for (const std::string& other : {std::string("sending to smtp://127.0.0.1:25 failed: "
			"Couldn't connect to server"), line.substr(0, line.find("PinnedKey")),
			std::string("the SHA-256 fingerprint 2B:13 and PinnedKey=") + pin}) {
		SCOPED_TRACE(other);
		EXPECT_FALSE(ParseCertificateProblem(other, &problem));
		EXPECT_TRUE(problem.Empty());
	}
	EXPECT_EQ(GroupedFingerprint("not a fingerprint"), "not a fingerprint");
}
