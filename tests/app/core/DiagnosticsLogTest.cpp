// The diagnostics trail on real files: created on the first line, appended
// afterwards, and never a disturbance to the caller when the folder is unusable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/core/DiagnosticsLog.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

class DiagnosticsLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavlo-log-test-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root); }

    DiagnosticsLog makeLog(const fs::path& file) {
        return DiagnosticsLog(file, [] { return Date{std::chrono::seconds(1773480413)}; },
                              [this](std::string_view line) { systemLines.emplace_back(line); });
    }

    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    std::vector<std::string> systemLines;
};

TEST_F(DiagnosticsLogTest, FirstLineCreatesFolderAndFileThenLinesAppend) {
    const fs::path file = root / "state" / "tavlo" / "Tavlo.log";
    const auto log = makeLog(file);
    log.logDiagnostic("record complete chars=12 autoPaste=true target=Editor");
    log.logDiagnostic("present error=two\nlines");

    EXPECT_EQ(read(file),
              "[2026-03-14T09:26:53Z] record complete chars=12 autoPaste=true target=Editor\n"
              "[2026-03-14T09:26:53Z] present error=two\\nlines\n");
    ASSERT_EQ(systemLines.size(), 2u);
    EXPECT_EQ(systemLines[0], "Tavlo [2026-03-14T09:26:53Z] record complete chars=12 autoPaste=true target=Editor\n");
}

// Messages carry text from servers and files: whatever is in them, every entry
// stays one line (no forged entries) and no control character reaches the
// file or the terminal raw.
TEST_F(DiagnosticsLogTest, ControlCharactersInMessagesAreEscaped) {
    const fs::path file = root / "Tavlo.log";
    const auto log = makeLog(file);
    const std::pair<std::string, std::string> cases[] = {
        {"error=bad\r\n[2026-01-01T00:00:00Z] launch forged", "error=bad\\r\\n[2026-01-01T00:00:00Z] launch forged"},
        {"tab\there", "tab\\there"},
        {"bell\a escape\x1b[2J del\x7f", "bell\\u0007 escape\\u001b[2J del\\u007f"},
        {"next line\u0085 c1\u009b", "next line\\u0085 c1\\u009b"},
        {std::string("nul\0byte", 8), "nul\\u0000byte"},
        {"plain ü → text \\ kept", "plain ü → text \\ kept"},
    };
    std::string expected;
    for (const auto& [message, written] : cases) {
        log.logDiagnostic(message);
        expected += "[2026-03-14T09:26:53Z] " + written + "\n";
    }
    EXPECT_EQ(read(file), expected);
    ASSERT_EQ(systemLines.size(), std::size(cases));
    EXPECT_EQ(systemLines[0], "Tavlo [2026-03-14T09:26:53Z] " + cases[0].second + "\n");
}

TEST_F(DiagnosticsLogTest, ExistingContentIsKept) {
    const fs::path file = root / "Tavlo.log";
    std::ofstream(file) << "earlier line\n";
    makeLog(file).logDiagnostic("launch");
    EXPECT_EQ(read(file), "earlier line\n[2026-03-14T09:26:53Z] launch\n");
}

TEST_F(DiagnosticsLogTest, UnusableFolderOnlyReachesTheSystemLog) {
    // A regular file where the folder should be: creating the folder fails even for root.
    std::ofstream(root / "blocked") << "x";
    const auto log = makeLog(root / "blocked" / "tavlo" / "Tavlo.log");
    EXPECT_NO_THROW(log.logDiagnostic("present error=boom"));
    ASSERT_EQ(systemLines.size(), 2u);
    EXPECT_EQ(systemLines[0], "Tavlo [2026-03-14T09:26:53Z] present error=boom\n");
    EXPECT_EQ(systemLines[1].rfind("Tavlo could not write diagnostics: ", 0), 0u) << systemLines[1];
}

TEST_F(DiagnosticsLogTest, LogPathThatIsAFolderIsReportedNotReplaced) {
    const fs::path file = root / "Tavlo.log";
    fs::create_directories(file / "keep");
    makeLog(file).logDiagnostic("launch");
    EXPECT_TRUE(fs::exists(file / "keep"));
    ASSERT_EQ(systemLines.size(), 2u);
    EXPECT_NE(systemLines[1].find("could not write diagnostics"), std::string::npos);
}

// Whatever produced the message, no entry carries the stored key or token, or
// a Bearer credential, in the file or on the system log.
TEST_F(DiagnosticsLogTest, StoredSecretsAndBearerCredentialsAreRedacted) {
    const fs::path file = root / "Tavlo.log";
    auto log = makeLog(file);
    log.setSecrets([] { return std::vector<std::string>{"sk-live-0123456789", "svc-token-77"}; });
    const std::pair<std::string, std::string> cases[] = {
        {"present error=Incorrect API key provided: sk-live-0123456789.",
         "present error=Incorrect API key provided: [redacted]."},
        {"proxy said Authorization: Bearer eyJ0eXAi.eyJzdWIi.c2ln== and BEARER\tsvc-token-77",
         "proxy said Authorization: Bearer [redacted] and BEARER\\t[redacted]"},
        {"key=sk-live-0123456789sk-live-0123456789 token\nsvc-token-77", "key=[redacted][redacted] token\\n[redacted]"},
        {"bearer-less text, a Bearer, an unbearable wait", "bearer-less text, a Bearer, an unbearable wait"},
    };
    std::string expected;
    for (const auto& [message, written] : cases) {
        log.logDiagnostic(message);
        expected += "[2026-03-14T09:26:53Z] " + written + "\n";
    }
    EXPECT_EQ(read(file), expected);
    ASSERT_EQ(systemLines.size(), std::size(cases));
    EXPECT_EQ(systemLines[0], "Tavlo [2026-03-14T09:26:53Z] " + cases[0].second + "\n");
    EXPECT_EQ(systemLines[1], "Tavlo [2026-03-14T09:26:53Z] " + cases[1].second + "\n");
}

// The log tells what was dictated where: whatever the umask, the folders made
// for it and the file are the user's alone.
TEST_F(DiagnosticsLogTest, FoldersAndFileArePrivateWhateverTheUmask) {
    const fs::path file = root / "state" / "tavlo" / "Tavlo.log";
    const mode_t previous = ::umask(0);
    makeLog(file).logDiagnostic("launch");
    ::umask(previous);
    auto mode = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(root / "state"), 0700u);
    EXPECT_EQ(mode(root / "state" / "tavlo"), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(read(file), "[2026-03-14T09:26:53Z] launch\n");
}

// Someone who can put a name in the log's place chooses nothing: a link (to a
// file or to nowhere yet), a second name of another file, or a file of
// another user is refused, said so, and left as it was.
TEST_F(DiagnosticsLogTest, ALogPathThatIsALinkOrNotTheUsersOwnIsRefused) {
    const fs::path file = root / "Tavlo.log";
    const fs::path victim = root / "victim";
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"LinkToAFile", [&] { fs::create_symlink(victim, file); }, "is a symbolic link"},
        {"LinkToNothingYet", [&] { fs::remove(victim); fs::create_symlink(victim, file); }, "is a symbolic link"},
        {"HardLink", [&] { fs::create_hard_link(victim, file); }, "has other names"},
        {"AnotherUsersFile",
         [&] {
             std::ofstream(file) << "theirs\n";
             if (::chown(file.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "files cannot be given away here";
         },
         "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        std::ofstream(victim) << "precious\n";
        systemLines.clear();
        const mode_t previous = ::umask(0);
        c.plant();
        ::umask(previous);
        if (::testing::Test::IsSkipped()) continue;
        makeLog(file).logDiagnostic("present error=boom");
        ASSERT_EQ(systemLines.size(), 2u);
        EXPECT_EQ(systemLines[0], "Tavlo [2026-03-14T09:26:53Z] present error=boom\n");
        EXPECT_EQ(systemLines[1].rfind("Tavlo could not write diagnostics: " + file.string() + ": ", 0), 0u)
            << systemLines[1];
        EXPECT_NE(systemLines[1].find(c.reason), std::string::npos) << systemLines[1];
        // The dangling link's target must not have been created either.
        if (std::string_view(c.name) == "LinkToNothingYet") EXPECT_FALSE(fs::exists(victim));
        else EXPECT_EQ(read(victim), "precious\n");
        EXPECT_EQ(read(file).find("boom"), std::string::npos);
    }
}

TEST(Iso8601Timestamp, WholeSecondsInUtc) {
    EXPECT_EQ(iso8601Timestamp(Date{}), "1970-01-01T00:00:00Z");
    EXPECT_EQ(iso8601Timestamp(Date{std::chrono::milliseconds(1773480413999)}), "2026-03-14T09:26:53Z");
}

}  // namespace
}  // namespace tavlo
