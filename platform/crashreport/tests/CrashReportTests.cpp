// The crash-report client writes one file per report once started with an application id, never the
// secret; the usage-analytics client keeps its first session and appends its events as lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crashreport/CrashReporter.h"
#include "platform/crashreport/UsageAnalytics.h"

namespace
{
// Removes what an earlier run left but does not create the folder, so the report test also covers
// Start making it.
std::string FreshFolder(const std::string& name)
{
    const auto folder = std::filesystem::path(testing::TempDir()) /
                        ("crashreport-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    return folder.string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both clients are single objects shared by the whole process, so they are reset before and after
// each test; otherwise an application id or events would carry over.
class CrashReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        crashreport::CrashReporter::Shared().ResetForTests();
        crashreport::UsageAnalytics::Shared().ResetForTests();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(CrashReportTest, ReportsGoIntoTheFolderOnlyOnceStartedWithAnAppId)
{
    auto& client = crashreport::CrashReporter::Shared();
    const std::string folder = FreshFolder("reports");
    EXPECT_FALSE(client.Start(folder)) << "no application id";
    // Start was refused, so the client is not started and Report returns an empty path.
    EXPECT_EQ(client.Report("exception", "lost", "at A"), "");

    client.SetAppId("app-7");
    client.SetSecret("s3cr3t-value");
    ASSERT_TRUE(client.Start(folder));
    const std::string first = client.Report("exception", "NullReferenceException", "at Level.Start");
    const std::string second = client.Report("error", "out of memory", "");
    ASSERT_NE(first, "");
    ASSERT_NE(second, "");
    EXPECT_EQ(client.ReportFiles().size(), 2u);
    const std::string text = ReadAll(first);
    EXPECT_NE(text.find("app app-7\nkind exception\nmessage NullReferenceException\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << "the secret never reaches a report";
    // The fingerprint is a 64-bit hash in hex, 16 digits whatever the length of the secret.
    EXPECT_EQ(client.SecretFingerprint().size(), 16u);

    // A later run keeps the queued reports and numbers on after them.
    client.ResetForTests();
    client.SetAppId("app-7");
    ASSERT_TRUE(client.Start(folder));
    // The reset put the counter back to 0. Start finds report-0.txt and report-1.txt and moves on
    // to 2, so the first report is not overwritten and the folder holds three files.
    EXPECT_NE(client.Report("exception", "again", ""), first);
    EXPECT_EQ(client.ReportFiles().size(), 3u);
}

TEST_F(CrashReportTest, UsageEventsAreKeptInOrderAndAppendedToTheLogFile)
{
    auto& client = crashreport::UsageAnalytics::Shared();
    const std::string folder = FreshFolder("usage");
    // The log is opened for appending, which creates a file but not its folder.
    std::filesystem::create_directories(folder);
    client.SetLogFile(folder + "/usage.log");
    client.LogEvent("early");
    client.StartSession("key-1");
    // Ignored, as a session is already running: the key stays key-1 and the log gets no second
    // session line.
    client.StartSession("key-2");
    client.LogEvent("level_end", {{"level", "3"}, {"mode", "cake"}});
    EXPECT_EQ(client.Key(), "key-1");
    EXPECT_EQ(client.Sessions(), 1);
    ASSERT_EQ(client.Events().size(), 2u);
    EXPECT_EQ(client.Events()[1].parameters.at("mode"), "cake");
    // The early event comes before the session line because lines are appended as calls are made,
    // and level comes before mode because parameters are sorted by key.
    EXPECT_EQ(ReadAll(folder + "/usage.log"), "event early\nsession 1\nevent level_end\n level=3\n mode=cake\n");
}
} // namespace
