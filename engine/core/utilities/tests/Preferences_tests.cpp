/*
 * Tests a store of named string and integer settings that is kept in a text file, one typed entry
 * per line such as "count=i:42". A fixture points the application root at a scratch directory, so
 * paths, cached values and the file itself belong to a single test. Tests either set values
 * through the API and read the file, or write the file by hand and read through the API. Reloading
 * between the two steps makes the next read come from disk rather than from memory.
 */
#include "engine/core/utilities/Preferences.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// Each test gets its own application root, so its store starts empty.
class PreferencesTest : public testing::Test
{
protected:
    // Relies on m_Scratch being declared before m_Root: members are initialised in declaration
    // order, and the path must exist before it is put in the environment. Swapping the two
    // declarations would read an unconstructed object.
    PreferencesTest() : m_Root("TORVO_APP_ROOT", m_Scratch.Path().c_str()) {}
    void SetUp() override { Reload(); }
    void TearDown() override { Reload(); }

    // Both resets go together, because the store's path is derived from the application root.
    // Resetting the preferences alone could leave them at the previous test's folder.
    static void Reload()
    {
        ResetApplicationFoldersForTests();
        ReloadPreferencesForTests();
    }

    std::string StorePath() const { return m_Scratch.Path() + "/Library/Preferences/torvo.defaults"; }

    // Returns an empty string when the file can't be opened, so a search in the result then simply
    // fails.
    std::string ReadStoreFile() const
    {
        std::ifstream in(StorePath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Replaces the whole file. The stream is closed on return, so the text can be read at once. A
    // failed assertion leaves this helper but not the calling test.
    void WriteStoreFile(const std::string& text) const
    {
        ASSERT_TRUE(CreateDirectoryRecursive(m_Scratch.Path() + "/Library/Preferences"));
        std::ofstream out(StorePath());
        out << text;
    }

    ScratchDirectory m_Scratch;
    ScopedEnvironment m_Root;
};
} // namespace

TEST_F(PreferencesTest, DefaultWhenAbsent)
{
    EXPECT_EQ(GetStringPreference("missing", "fallback"), "fallback");
    // A null default is turned into an empty string, and a null key reads as absent.
    EXPECT_EQ(GetStringPreference("missing", nullptr), "");
    EXPECT_EQ(GetStringPreference(nullptr, "x"), "x");
    EXPECT_EQ(GetPreferencesFilePath(), StorePath());
}

TEST_F(PreferencesTest, RoundTripAcrossReload)
{
    // These texts contain the characters the file format itself uses: line breaks, the equals
    // sign, the backslash and the comment sign.
    const std::pair<const char*, const char*> values[] = {
        {"player.name", "Ada"},
        {"empty", ""},
        {"multi\nline=key", "value with = and \\ and\nnew line\r\n"},
        {"unicode", "gr\xC3\xBC\xC3\x9F"},
        {"#not-a-comment", "x"},
    };
    for (const auto& [key, value] : values)
        SetStringPreference(key, value);
    SetStringPreference("player.name", "Grace"); // overwrite

    Reload(); // the next read comes from the file
    EXPECT_EQ(GetStringPreference("player.name", "-"), "Grace");
    // Starts at 1 because the first entry was overwritten above and has been checked already.
    for (size_t i = 1; i < std::size(values); ++i)
        EXPECT_EQ(GetStringPreference(values[i].first, "-"), values[i].second) << values[i].first;

    // One entry per line: escaped texts never break a line.
    const std::string text = ReadStoreFile();
    EXPECT_NE(text.find("player.name=s:Grace\n"), std::string::npos) << text;
    // Newlines, carriage returns, backslashes and equals signs are escaped in keys and values
    // alike. The first equals sign without a backslash is therefore the separator, and the type
    // letter follows it.
    EXPECT_NE(text.find("multi\\nline\\=key=s:value with \\= and \\\\ and\\nnew line\\r\\n\n"),
              std::string::npos)
        << text;
}

TEST_F(PreferencesTest, NullValueRemovesTheKey)
{
    SetStringPreference("k", "v");
    SetStringPreference("k", nullptr);
    // Without the reload this would show only that the key left memory, not that it left the file.
    Reload();
    EXPECT_EQ(GetStringPreference("k", "default"), "default");
}

TEST_F(PreferencesTest, ValuesThatAreNotStringsReadAsTheDefault)
{
    // Comments and malformed lines must not stop the good entries around them from being read. The
    // type letter is case-sensitive, so the entry with a capital S does not count as a string.
    WriteStoreFile("# written by another tool\n"
                   "count=i:42\n"
                   "ratio=r:0.5\n"
                   "name=s:text\n"
                   "broken line without separator\n"
                   "=s:empty key\n"
                   "BAD=S:upper-case type\n");
    EXPECT_EQ(GetStringPreference("count", "none"), "none");
    EXPECT_EQ(GetStringPreference("ratio", "none"), "none");
    EXPECT_EQ(GetStringPreference("name", "none"), "text");
    EXPECT_EQ(GetStringPreference("BAD", "none"), "none");

    // Writing another key keeps the typed entries as they were.
    SetStringPreference("other", "1");
    const std::string text = ReadStoreFile();
    EXPECT_NE(text.find("count=i:42\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ratio=r:0.5\n"), std::string::npos) << text;

    // A string written over a typed entry replaces it.
    SetStringPreference("count", "seven");
    Reload();
    EXPECT_EQ(GetStringPreference("count", "none"), "seven");
}

TEST_F(PreferencesTest, IntegersAreTypedAndOutOfRangeReadsAsDefault)
{
    // 99999999999 is above the 32-bit maximum of 2147483647 and reads as the default instead of
    // being cut down. Trailing letters reject the whole number, so "12abc" is not read as 12, and
    // a string holding digits is not converted.
    WriteStoreFile("count=i:42\n"
                   "negative=i:-7\n"
                   "huge=i:99999999999\n"
                   "junk=i:12abc\n"
                   "text=s:5\n");
    EXPECT_EQ(42, GetIntPreference("count", 0));
    EXPECT_EQ(-7, GetIntPreference("negative", 0));
    EXPECT_EQ(3, GetIntPreference("huge", 3));
    EXPECT_EQ(3, GetIntPreference("junk", 3));
    EXPECT_EQ(3, GetIntPreference("text", 3));
    EXPECT_EQ(3, GetIntPreference("missing", 3));
    EXPECT_EQ(GetStringPreference("count", "none"), "none");

    // The smallest value has no positive counterpart in 32 bits, which makes it the edge case for
    // writing and parsing the sign.
    SetIntPreference("level", INT32_MIN);
    DeletePreference("text");
    Reload();
    EXPECT_EQ(INT32_MIN, GetIntPreference("level", 0));
    EXPECT_EQ(GetStringPreference("text", "gone"), "gone");
    EXPECT_NE(ReadStoreFile().find("level=i:-2147483648\n"), std::string::npos);
}

TEST_F(PreferencesTest, ChangesByAnotherWriterOfTheFileAreSeen)
{
    SetStringPreference("mine", "1");
    // Another writer (the platform's user defaults) replaces the file with its own copy.
    WriteStoreFile("mine=s:1\ntheirs=i:9\n");
    // No reload here: the store has to notice by itself that the file has changed.
    EXPECT_EQ(9, GetIntPreference("theirs", 0));
    // Saving must start from the file's present content. Writing back an older copy from memory
    // would lose the other writer's entry.
    SetStringPreference("mine", "2");
    const std::string text = ReadStoreFile();
    EXPECT_NE(text.find("theirs=i:9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mine=s:2\n"), std::string::npos) << text;
}

TEST_F(PreferencesTest, FileIsPrivateAndNoTemporaryFilesRemain)
{
    SetStringPreference("token", "secret");
    SetStringPreference("token", "secret2");
    struct stat st;
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    // The mask 077 selects the permission bits of group and others, and none of them may be set.
    EXPECT_EQ(st.st_mode & 077, 0u) << "readable by others";
    // Only the store and the lock file its saves take remain.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_Scratch.Path() + "/Library/Preferences"))
        files.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"torvo.defaults", "torvo.defaults.lock"}));
}

TEST_F(PreferencesTest, ConcurrentWritersAllLand)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Keys contain the thread number, so the four threads write 100 different keys. A save
        // based on stale content would drop another thread's entry, and the check after the reload
        // would find it missing.
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 25; ++i)
                {
                    const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                    SetStringPreference(key.c_str(), key.c_str());
                    EXPECT_EQ(GetStringPreference(key.c_str(), ""), key);
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    Reload();
    for (int t = 0; t < 4; ++t)
    {
        for (int i = 0; i < 25; ++i)
        {
            const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(GetStringPreference(key.c_str(), "missing"), key);
        }
    }
}

TEST_F(PreferencesTest, UnwritableFolderKeepsValuesInMemoryAndWarns)
{
    {
        // With a plain file at this path the folder below it can't be created, so the save fails.
        // The value then stays readable until the next reload.
        std::ofstream blocker(m_Scratch.Path() + "/Library"); // a file where the folder belongs
    }
    const std::string console = CaptureConsole([] { SetStringPreference("k", "v"); });
    EXPECT_NE(console.find("Could not save user defaults"), std::string::npos) << console;
    EXPECT_EQ(GetStringPreference("k", ""), "v");
}
