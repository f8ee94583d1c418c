// The "res:" file-system handler as the player's start-up mounts it, reading data assets of the bundle's
// asset catalog through the engine's file accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Classes/AssetCatalogFileSystem.h"
#include "Classes/PlayerEntryPoints.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "platform/appkit/DataAsset.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/testing/TemporaryHome.h"

namespace
{
class AssetCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedBundle = ak::Bundle::Main().BundlePath();
        ak::Bundle::SetMainBundlePath(m_Folder.Path());
        mkdir((m_Folder.Path() + "/DataAssets").c_str(), 0755);
        for (int i = 0; i < 120; ++i)
            m_Level.push_back(char('a' + i % 26));
        Write("level1", m_Level);
        Write("empty", "");
        mkdir((m_Folder.Path() + "/DataAssets/folder").c_str(), 0755);
        Write("../outside", "secret");

        // The player's start-up without graphics, its engine steps standing in.
        PlayerEngineHooks hooks;
        hooks.startScriptRuntime = [](const char*) { return true; };
        hooks.initEngineNoGraphics = [](const char*, const char*) { return true; };
        SetPlayerEngineHooks(hooks);
        PlayerInitEngineNoGraphicsIOS(m_Folder.Path().c_str());
        ResetPlayerEngineHooks();
    }
    void TearDown() override { ak::Bundle::SetMainBundlePath(m_SavedBundle); }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* f = fopen((m_Folder.Path() + "/DataAssets/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    ak::testing::ScopedTempFolder m_Folder;
    std::string m_SavedBundle;
    std::string m_Level;
};

TEST_F(AssetCatalogTest, ThreeSpellingsNameOneAssetAndReadsStopAtTheEnd)
{
    ASSERT_NE(GetAssetCatalogFileSystem(), nullptr);
    EXPECT_EQ(GetFileSystem()->FindHandler("res:level1"), GetAssetCatalogFileSystem());
    EXPECT_STREQ(GetAssetCatalogFileSystem()->GetName(), "AssetCatalog");
    for (const char* path : {"res:level1", "res:/level1", "res://level1"})
    {
        FileSystemEntry entry(path);
        EXPECT_TRUE(entry.Exists()) << path;
        EXPECT_EQ(entry.Size(), 120u) << path;
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path, kFileOpenRead)) << path;
        char buffer[100] = {};
        uint64_t count = 99;
        ASSERT_TRUE(file.ReadAt(90, 100, buffer, &count));
        EXPECT_EQ(count, 30u);
        EXPECT_EQ(std::string(buffer, 30), m_Level.substr(90));
        EXPECT_EQ(file.Position(), 120u);
        // Past the end: 0 bytes, and success.
        ASSERT_TRUE(file.Read(10, buffer, &count));
        EXPECT_EQ(count, 0u);
        ASSERT_TRUE(file.Seek(10, kFileOriginEnd));
        EXPECT_EQ(file.Position(), 110u);
        ASSERT_TRUE(file.Seek(-20, kFileOriginCurrent));
        EXPECT_EQ(file.Position(), 90u);
        EXPECT_FALSE(file.Seek(121, kFileOriginBegin)); // beyond the end: refused, position kept
        EXPECT_EQ(file.Position(), 90u);
        ASSERT_TRUE(file.Seek(5, FileOrigin(7))); // an unknown origin goes to the start
        EXPECT_EQ(file.Position(), 0u);
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(GetAssetCatalogFileSystem()->MakeAbsolute("level1"), "res:/level1");
}

// The player's clean-up takes the handler out of the file system first.
TEST_F(AssetCatalogTest, ThePlayersCleanupUnmountsTheHandler)
{
    ASSERT_NE(GetAssetCatalogFileSystem(), nullptr);
    PlayerEngineHooks hooks;
    SetPlayerEngineHooks(hooks);
    PlayerCleanupIOS();
    ResetPlayerEngineHooks();
    ResetPlayerEntryPointsForTests();
    EXPECT_EQ(GetAssetCatalogFileSystem(), nullptr);
    EXPECT_FALSE(FileSystemEntry("res:level1").Exists());
}

TEST_F(AssetCatalogTest, MissingEmptyAndEscapingNamesAreNotFoundAndWritesAreRefused)
{
    for (const char* path : {"res:nothing", "res:empty", "res:folder", "res:../outside",
                             "res:folder/../level1", "res:..", "res:"})
    {
        FileSystemEntry entry(path);
        EXPECT_FALSE(entry.Exists()) << path;
        FileAccessor file;
        EXPECT_FALSE(file.OpenPath(path, kFileOpenRead)) << path;
    }
    EXPECT_EQ(FileSystemEntry("res:nothing").Size(), 0u);
    FileAccessor writer;
    EXPECT_FALSE(writer.OpenPath("res:level1", kFileOpenWrite));
    FileSystemEntry entry("res:level1");
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_EQ(entry.GetLastError(), kFileSystemErrorNotSupported);
    FileSystemEntry folder("res:newfolder");
    EXPECT_FALSE(folder.MakeDirectory());
    EXPECT_EQ(folder.GetLastError(), kFileSystemErrorNotSupported);
    EXPECT_TRUE(FileSystemEntry("res:level1").Exists()); // untouched
}
} // namespace
