/*
 * Checks how the user folders follow from environment variables, which of them are created on
 * request, and how the data folders hang off the contents path. Each test puts its variables in
 * place before the first query, because a computed folder is kept until the reset function is
 * called. Scratch directories stand in for the application root wherever the disk is touched.
 */
#include "engine/core/utilities/ApplicationFolders.h"

#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace
{
// A missing path makes stat fail and so counts as no directory, which lets the tests check for
// absence as well.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders are remembered between calls, so the reset runs on both sides of a test: before it
// to drop earlier results, after it so that paths into a scratch directory do not reach later
// tests.
class ApplicationFoldersTest : public testing::Test
{
protected:
    void SetUp() override { ResetApplicationFoldersForTests(); }
    void TearDown() override { ResetApplicationFoldersForTests(); }
};
} // namespace

TEST_F(ApplicationFoldersTest, AppRootGivesDocumentsCachesAndPreferences)
{
    ScratchDirectory scratch;
    // The root carries a trailing slash, yet the expected paths hold a single one at the joint.
    ScopedEnvironment root("TORVO_APP_ROOT", (scratch.Path() + "/").c_str());
    EXPECT_EQ(GetDocumentsDirectory(), scratch.Path() + "/Documents");
    EXPECT_EQ(GetCachesDirectory(), scratch.Path() + "/Library/Caches");
    EXPECT_EQ(GetPreferencesDirectory(), scratch.Path() + "/Library/Preferences");
    EXPECT_FALSE(IsDirectory(GetDocumentsDirectory())) << "the platform folders are not created on their own";
}

TEST_F(ApplicationFoldersTest, FoldersAreComputedOnceUntilReset)
{
    ScratchDirectory first, second;
    std::string before;
    {
        ScopedEnvironment root("TORVO_APP_ROOT", first.Path().c_str());
        before = GetDocumentsDirectory();
    }
    {
        ScopedEnvironment root("TORVO_APP_ROOT", second.Path().c_str());
        // The second root is already in force here, so equality with the old path proves that the
        // variable is not read again.
        EXPECT_EQ(GetDocumentsDirectory(), before);
        ResetApplicationFoldersForTests();
        EXPECT_EQ(GetDocumentsDirectory(), second.Path() + "/Documents");
    }
}

// With no application root, the XDG variables decide and the product folder is appended. The
// relative XDG_CONFIG_HOME must be passed over in favour of .config under HOME.
TEST_F(ApplicationFoldersTest, XdgFoldersWhenNoAppRoot)
{
    ScopedEnvironment root("TORVO_APP_ROOT", nullptr);
    ScopedEnvironment data("XDG_DATA_HOME", "/xdg/data/");
    ScopedEnvironment cache("XDG_CACHE_HOME", "/xdg/cache");
    ScopedEnvironment config("XDG_CONFIG_HOME", "relative/is/ignored");
    ScopedEnvironment home("HOME", "/home/player");
    EXPECT_EQ(GetDocumentsDirectory(), "/xdg/data/torvo3d");
    EXPECT_EQ(GetCachesDirectory(), "/xdg/cache/torvo3d");
    EXPECT_EQ(GetPreferencesDirectory(), "/home/player/.config/torvo3d");
}

TEST_F(ApplicationFoldersTest, HomeFallbacks)
{
    // An empty root must count as none; otherwise the HOME paths below would not be chosen.
    ScopedEnvironment root("TORVO_APP_ROOT", "");
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    ScopedEnvironment home("HOME", "/home/player/");
    EXPECT_EQ(GetDocumentsDirectory(), "/home/player/.local/share/torvo3d");
    EXPECT_EQ(GetCachesDirectory(), "/home/player/.cache/torvo3d");
}

// Unlike the plain directory getters, these two calls must leave the folder on disk, including the
// Library level above Caches.
TEST_F(ApplicationFoldersTest, PersistentAndCacheFoldersAreCreated)
{
    ScratchDirectory scratch;
    ScopedEnvironment root("TORVO_APP_ROOT", scratch.Path().c_str());
    EXPECT_EQ(GetPersistentDataPath(), scratch.Path() + "/Documents");
    EXPECT_TRUE(IsDirectory(scratch.Path() + "/Documents"));
    EXPECT_EQ(GetTemporaryCachePath(), scratch.Path() + "/Library/Caches");
    EXPECT_TRUE(IsDirectory(scratch.Path() + "/Library/Caches"));
}

TEST_F(ApplicationFoldersTest, UncreatableFolderGivesEmpty)
{
    // The inner block closes the stream, so the blocking file exists on disk before the folder is
    // requested.
    ScratchDirectory scratch;
    {
        std::ofstream blocker(scratch.Path() + "/Documents"); // a file where the folder belongs
    }
    ScopedEnvironment root("TORVO_APP_ROOT", scratch.Path().c_str());
    EXPECT_EQ(GetPersistentDataPath(), "");
    // The failure stays confined to the documents path; the cache folder under the same root is
    // still delivered.
    EXPECT_NE(GetTemporaryCachePath(), "");
}

TEST_F(ApplicationFoldersTest, DataFolders)
{
    SetApplicationContentsPath("/opt/torvo/App/");
    EXPECT_EQ(GetDataFolder(), "/opt/torvo/App/Data");
    EXPECT_EQ(GetStreamingAssetsFolder(), "/opt/torvo/App/Data/Raw");
    EXPECT_EQ(GetSharedFolderName(), "Shared");
    // Also forgets the contents path set above, so the next query has to find the folder by
    // itself.
    ResetApplicationFoldersForTests();
    // Without a given path the folder of the running executable holds the contents.
    const std::string contents = GetApplicationContentsPath();
    EXPECT_TRUE(IsDirectory(contents)) << contents;
    EXPECT_EQ(GetDataFolder(), contents + "/Data");
}
