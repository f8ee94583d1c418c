// Bundle downloads end to end: a "TorvoWeb" LZMA bundle fed byte by byte to the threaded converter lands
// LZ4-recompressed in the download cache, is registered and loads assets by name and type; CRC mismatch,
// a second load of the same files, a full cache, failing checks, and unloading.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Format.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MemoryFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/interfaces/WWW.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleCompatibility.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/assetbundles/AssetBundleManager.h"
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"
#include "engine/scripting/YieldedOperation.h"

using namespace bundletest;

namespace
{
const char kUrl[] = "http://127.0.0.1/bundles/test.bundle";

Hash128 TestHash()
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = (uint8_t)(i + 1);
    return hash;
}

class BundleLoadTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        DestroyCachingManager();
        filestest::RemoveTree(GetCacheRoot());
        m_Folder = filestest::MakeScratchFolder("bundles");
    }
    void TearDown() override
    {
        DestroyCachingManager();
        BundleTest::TearDown();
    }

    // Writes the bundle as a web LZMA archive into a local file; remembers its CRC.
    std::string WriteBundle(const BundleDescription& description, const std::string& name = "test.bundle")
    {
        const Bytes file = WriteBundleSerializedFile(description);
        m_SerializedFile = file;
        Bytes data;
        const Bytes archive =
            BuildWebLzmaArchive({{description.fileName, file},
                                 {description.fileName + ".resS", archivetest::CompressibleData(300000, 5)}},
                                &data);
        m_Crc = Crc(data);
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(archivetest::WriteFile(path, archive));
        return path;
    }

    LocalWWW* Download(const std::string& path, bool cached, uint32_t crc, size_t piece)
    {
        LocalWWW* www = new LocalWWW(kUrl, path, cached, TestHash(), crc);
        while (!www->Pump(piece, 4096))
        {
        }
        UpdatePendingStreamedBundles(); // the player loop's pass completes a streamed bundle
        return www;
    }

    DownloadCache& Cache() { return *GetCachingManager().GetCurrentCache(); }
    std::string EntryPath() { return Cache().GetPath(Cache().GetEntryName(kUrl, TestHash().bytes), false); }

    static void ExpectArchivePathReadable(const std::string& path, const Bytes& expected)
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead)) << path;
        Bytes bytes((size_t)file.Size());
        uint64_t count = 0;
        EXPECT_TRUE(file.Read(bytes.size(), bytes.data(), &count));
        EXPECT_EQ(expected, bytes);
        file.Close();
    }

    std::string m_Folder;
    Bytes m_SerializedFile;
    uint32_t m_Crc = 0;
};
} // namespace

TEST(AssetBundleNaming, MountPrefixesAndResultTexts)
{
    struct Case
    {
        const char* node;
        const char* point;
    };
    const std::vector<Case> cases = {{"CAB-0123", "archive:/CAB-0123/"},
                                     {"CustomAssetBundle-77", "archive:/CustomAssetBundle-77/"},
                                     {"BuildPlayer-Level1.bin", "archive:/BuildPlayer-Level1/"},
                                     {"BuildPlayer/x/Level2.sharedAssets", "archive:/Level2/"},
                                     {"level0", "archive:/"},
                                     {"", "archive:/"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.point, GetArchiveMountPoint(c.node)) << c.node;

    EXPECT_STREQ("AssetBundle '%s' has invalid crc!", GetAssetBundleLoadResultFormat(2));
    EXPECT_STREQ("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
                 "already loaded.",
                 GetAssetBundleLoadResultFormat(7));
    EXPECT_STREQ("The AssetBundle '%s' can't be loaded because of internal error.",
                 GetAssetBundleLoadResultFormat(10));
    EXPECT_STREQ("Failed to initialize cache for the AssetBundle '%s'.", GetAssetBundleLoadResultFormat(3));
    EXPECT_STREQ("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.",
                 GetAssetBundleLoadResultFormat(5));
    EXPECT_STREQ("Failed to read data for the AssetBundle '%s'.", GetAssetBundleLoadResultFormat(8));
    for (int32_t code = 1; code <= 9; ++code)
        EXPECT_NE(nullptr, std::strstr(GetAssetBundleLoadResultFormat(code), "'%s'")) << code;

    // A code set without a message takes the table text filled with the bundle path; the first code
    // and message set stay.
    struct Filled
    {
        int32_t code;
        const char* message;
    };
    const std::vector<Filled> filled = {
        {3, "Failed to initialize cache for the AssetBundle 'b.bundle'."},
        {5, "The AssetBundle 'b.bundle' can't be loaded because it doesn't have serialized data."},
        {8, "Failed to read data for the AssetBundle 'b.bundle'."}};
    for (const Filled& f : filled)
    {
        AssetBundleLoadFromAsyncOperation* op = AssetBundleLoadFromAsyncOperation::Create("b.bundle");
        op->SetResult(f.code);
        op->SetResult(9);
        EXPECT_EQ(f.code, op->GetResultCode());
        EXPECT_EQ(f.message, op->GetErrorMessage());
        EXPECT_TRUE(op->IsDone());
        op->Release();
        op->Release();
    }
}

TEST_F(BundleLoadTest, AnArchiveWithoutSerializedFilesGivesCode5InTheMainThreadStep)
{
    const std::string path = m_Folder + "/plain.torvo3d";
    WriteArchiveFile(path, {{"CAB-none.resS", Bytes(1000, 9)}}, 2);
    filestest::LogCapture log;
    AssetBundleLoadFromAsyncOperation* op = AssetBundleLoadFromAsyncOperation::Create("plain.bundle");
    ASSERT_EQ(0, op->OpenArchive(path));
    EXPECT_EQ(0, op->CompleteNow());
    EXPECT_EQ(kAssetBundleLoadNoSerializedData, op->GetResultCode());
    const std::string text =
        "The AssetBundle 'plain.bundle' can't be loaded because it doesn't have serialized data.";
    EXPECT_EQ(text, op->GetErrorMessage());
    EXPECT_TRUE(log.Contains(text));
    op->Release();
}

TEST_F(BundleLoadTest, CacheWriteFailuresGiveCode3WithTheirMessages)
{
    const std::string path = WriteBundle(DefaultBundle());
    const Bytes archive = archivetest::ReadFile(path);
    const std::string entry = Cache().GetEntryName(kUrl, TestHash().bytes);
    const std::string root = Cache().GetPath(std::string(), false);
    const std::string destination = EntryPath();

    // Each case puts a file where the cache needs a folder before the download starts; the conversion
    // goes into a temporary folder beside the cache, so only writing into the cache fails.
    struct Case
    {
        const char* name;
        std::string blocked;
        std::function<std::string(const std::string& dataFolder)> message;
    };
    const std::vector<Case> cases = {
        {"the cache's folder is a file", root,
         [](const std::string& folder) {
             return Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", folder.c_str(),
                           kUrl);
         }},
        {"existing destination gives code 3", destination,
         [&](const std::string& folder)
         {
             return Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                           folder.c_str(), destination.c_str(), kUrl);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        filestest::RemoveTree(root);
        RemovePath(root.c_str());
        ASSERT_TRUE(MakeDirectoryTree(GetCacheRoot().c_str()));
        if (c.blocked != root)
        {
            ASSERT_TRUE(MakeDirectoryTree(root.c_str()));
        }
        ASSERT_TRUE(archivetest::WriteFile(c.blocked, Bytes(4, 1)));
        filestest::LogCapture log;
        AssetBundleLoadFromStreamAsyncOperation* op = AssetBundleLoadFromStreamAsyncOperation::Create(kUrl);
        op->SetCacheFolder(entry);
        op->SetExpectedCRC(m_Crc);
        ASSERT_TRUE(op->FeedData(archive.data(), archive.size()));
        EXPECT_FALSE(op->FinishData());
        const std::string folder = op->GetDataFolder();
        EXPECT_NE(0u, folder.rfind("mem:/", 0)) << "the download must convert into a cache folder";
        EXPECT_EQ(kAssetBundleLoadCacheFailed, op->GetResultCode());
        EXPECT_EQ(c.message(folder), op->GetErrorMessage());
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(0, op->CompleteNow()); // reports the failure once
        EXPECT_TRUE(log.Contains(c.message(folder)));
        op->Release();
        // The failed download leaves no temporary folder behind.
        EXPECT_FALSE(DirectoryExists(folder.c_str()));
        RemovePath(c.blocked.c_str());
    }
    filestest::RemoveTree(root);
}

TEST_F(BundleLoadTest, PriorityReachesTheConverterAndProgressFollowsTheLoad)
{
    const std::string path = WriteBundle(DefaultBundle());
    const Bytes archive = archivetest::ReadFile(path);
    AssetBundleLoadFromStreamAsyncOperation* op = AssetBundleLoadFromStreamAsyncOperation::Create(kUrl);
    op->SetThreadedConversion(true);
    op->SetPriority(0);
    EXPECT_EQ(0.0f, op->GetProgress());
    ASSERT_TRUE(op->FeedData(archive.data(), archive.size() / 2));
    ASSERT_NE(nullptr, op->GetConverter());
    EXPECT_EQ(0, op->GetConverter()->GetPriority()); // given when the converter is made
    op->SetPriority(4);
    EXPECT_EQ(4, op->GetConverter()->GetPriority()); // and while it converts
    ASSERT_TRUE(op->FeedData(archive.data() + archive.size() / 2, archive.size() - archive.size() / 2));
    ASSERT_TRUE(op->FinishData());
    EXPECT_EQ(nullptr, op->GetConverter());
    // Converted, not yet loaded: the conversion's 90% and none of the load's.
    EXPECT_FLOAT_EQ(0.9f, op->GetProgress());
    const int32_t id = op->CompleteNow(); // releases the reference made for it
    ASSERT_NE(0, id) << op->GetErrorMessage();
    EXPECT_EQ(1.0f, op->GetProgress());
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(id)), true);
    op->Release();
}

TEST_F(BundleLoadTest, AFailedLoadEndsTheProgress)
{
    AssetBundleLoadFromStreamAsyncOperation* op = AssetBundleLoadFromStreamAsyncOperation::Create(kUrl);
    op->SetResult(kAssetBundleLoadDecompressFailed);
    // Nothing converted; the base operation is done.
    EXPECT_FLOAT_EQ(0.1f, op->GetProgress());
    op->Release();
    op->Release();
}

TEST_F(BundleLoadTest, ADownloadInstallsWhatAYieldingCoroutineAsksOfIt)
{
    const std::string path = WriteBundle(DefaultBundle());
    LocalWWW* www = new LocalWWW(kUrl, path, false, TestHash(), 0);
    const YieldedDownloadFunctions* functions = GetYieldedDownloadFunctions();
    ASSERT_NE(nullptr, functions);
    EXPECT_FALSE(functions->isDone(www));
    functions->addRef(www); // a waiting coroutine's reference keeps it past the owner's release
    while (!www->Pump(100000, 1))
    {
    }
    EXPECT_FALSE(functions->isDone(www)); // every byte arrived; the frame's pass has not run yet
    UpdatePendingStreamedBundles();
    EXPECT_TRUE(functions->isDone(www));
    www->Release();
    functions->release(www);
}

// A streamed download sits on the pending list from its first chunk until the pass after its last one;
// one that ends early (cancelled, or destroyed mid-transfer) leaves the list and reports done.
// The shut-down pass's clean-up empties the pending list; a download that still holds its load keeps it
// readable until it lets go.
TEST_F(BundleLoadTest, TheShutDownCleanUpReleasesTheListedLoads)
{
    const std::string path = WriteBundle(DefaultBundle());
    const size_t before = StreamedBundleLoad::GetPendingCount();
    LocalWWW* first = new LocalWWW(kUrl, path, false, TestHash(), 0);
    LocalWWW* second = new LocalWWW(kUrl, path, false, TestHash(), 0);
    first->Pump(4096, 1);
    second->Pump(4096, 1);
    ASSERT_NE(nullptr, first->GetStreamedBundle());
    ASSERT_NE(nullptr, second->GetStreamedBundle());
    EXPECT_EQ(before + 2, StreamedBundleLoad::GetPendingCount());
    ReleasePendingStreamedBundles();
    EXPECT_EQ(0u, StreamedBundleLoad::GetPendingCount());
    EXPECT_EQ(4096u, first->GetStreamedBundle()->GetBytesFed());
    first->Release();
    second->Release();
}

TEST_F(BundleLoadTest, StreamedBundlesWaitOnThePendingListForTheFramePass)
{
    const std::string path = WriteBundle(DefaultBundle());
    const size_t before = StreamedBundleLoad::GetPendingCount();

    LocalWWW* www = new LocalWWW(kUrl, path, false, TestHash(), 0);
    www->Pump(7, 1);
    EXPECT_EQ(nullptr, www->GetStreamedBundle()); // 7 bytes cannot tell "TorvoWeb" yet
    www->Pump(100, 1);
    StreamedBundleLoad* load = www->GetStreamedBundle();
    ASSERT_NE(nullptr, load);
    EXPECT_EQ(before + 1, StreamedBundleLoad::GetPendingCount());
    EXPECT_EQ(107u, load->GetBytesFed()); // each byte once, the judged head included
    UpdatePendingStreamedBundles();
    EXPECT_FALSE(www->IsDone()); // not everything arrived
    while (!www->Pump(65536, 1))
    {
    }
    EXPECT_TRUE(www->IsTransferDone());
    EXPECT_TRUE(load->IsFinished());
    EXPECT_FALSE(www->IsDone());
    EXPECT_EQ(nullptr, WWWGetAssetBundle(*www));
    EXPECT_EQ(before + 1, StreamedBundleLoad::GetPendingCount());
    UpdatePendingStreamedBundles();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(before, StreamedBundleLoad::GetPendingCount());
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle) << load->GetErrorMessage();
    UnloadAssetBundle(bundle, true);
    www->Release();

    // Destroyed before its last chunk: the load leaves the list with its download.
    LocalWWW* dropped = new LocalWWW(kUrl, path, false, TestHash(), 0);
    dropped->Pump(4096, 1);
    ASSERT_NE(nullptr, dropped->GetStreamedBundle());
    EXPECT_EQ(before + 1, StreamedBundleLoad::GetPendingCount());
    dropped->Release();
    EXPECT_EQ(before, StreamedBundleLoad::GetPendingCount());

    // Abandoned (what a cancel does): done at once, never completed, and a later chunk is ignored.
    LocalWWW* cancelled = new LocalWWW(kUrl, path, false, TestHash(), 0);
    cancelled->Pump(4096, 1);
    StreamedBundleLoad* abandoned = cancelled->GetStreamedBundle();
    ASSERT_NE(nullptr, abandoned);
    abandoned->Abandon();
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_TRUE(abandoned->IsFailed());
    EXPECT_EQ(before, StreamedBundleLoad::GetPendingCount());
    cancelled->Pump(4096, 1);
    EXPECT_EQ(4096u, abandoned->GetBytesFed());
    UpdatePendingStreamedBundles();
    EXPECT_FALSE(abandoned->IsCompleted());
    cancelled->Release();
}

TEST_F(BundleLoadTest, WebLzmaBundleFedByteByByteIsCachedRegisteredLoadedAndUnloaded)
{
    const std::string path = WriteBundle(DefaultBundle());
    LocalWWW* www = Download(path, true, m_Crc, 1);
    EXPECT_EQ("", www->GetError());
    ASSERT_NE(nullptr, www->GetStreamedBundle());
    EXPECT_EQ(archivetest::ReadFile(path).size(), www->GetStreamedBundle()->GetBytesFed());
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle) << www->GetStreamedBundle()->GetErrorMessage();
    EXPECT_EQ(bundle, WWWGetAssetBundle(*www));

    // In the cache, re-compressed with LZ4 in 131072-byte blocks, in use, without its lock file.
    const std::string entry = EntryPath();
    EXPECT_TRUE(bundle->m_DataFolderInCache);
    EXPECT_EQ(entry, bundle->m_DataFolder);
    EXPECT_TRUE(FileExists((entry + "/__data").c_str()));
    EXPECT_TRUE(FileExists((entry + "/__info").c_str()));
    EXPECT_FALSE(FileExists((entry + "/__lock").c_str()));
    EXPECT_TRUE(Cache().IsInUse(entry));
    const ArchiveBlockTable& table = bundle->m_ArchiveReader->GetBlockTable();
    ASSERT_GE(table.blocks.size(), 3u);
    for (const ArchiveBlock& block : table.blocks)
    {
        EXPECT_FALSE(block.IsStreamed());
        EXPECT_LE(block.uncompressedSize, 131072u);
    }
    EXPECT_EQ((uint32_t)kCompressionLz4, table.blocks[1].GetCompressionType());

    // Registered; its files open in the persistent manager; served under "archive:/".
    EXPECT_EQ(bundle, AssetBundleManager::Get().FindBundleByName("testbundle"));
    const std::string file = BundleFilePath("CAB-test");
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded(file));
    ExpectArchivePathReadable(file, m_SerializedFile);
    EXPECT_EQ(&AssetBundleFileSystem::Get(), GetFileSystem()->FindHandler(file.c_str()));

    // By name and engine class: the preload slice loads the referenced asset too.
    BundleTestAsset* player =
        static_cast<BundleTestAsset*>(bundle->LoadAssetOfClass("player", BundleTestAsset::kClassID));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(7, player->m_Value);
    EXPECT_STREQ("player", player->GetName());
    EXPECT_NE(nullptr, Object::IDToPointer(player->m_Ref.GetInstanceID()));
    EXPECT_EQ(nullptr, bundle->LoadAssetOfClass("shared", BundleTestAsset::kClassID));
    EXPECT_EQ(nullptr, bundle->LoadAssetOfClass("nothing", BundleTestAsset::kClassID));

    // By name and script type, through the scripting bridge.
    TestScriptingBridge bridge;
    SetScriptingBridge(&bridge);
    Object* config = bundle->LoadAsset("assets/data/config.txt", TestScriptingBridge::TestAsset());
    ASSERT_NE(nullptr, config);
    EXPECT_STREQ("config", config->GetName());
    EXPECT_EQ(nullptr, bundle->LoadAsset("shared", TestScriptingBridge::TestAsset()));
    EXPECT_NE(nullptr, bundle->LoadAsset("shared", TestScriptingBridge::AssetBase()));
    SetScriptingBridge(nullptr);
    const int32_t playerID = player->GetInstanceID();

    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(nullptr, Object::IDToPointer(playerID));
    EXPECT_EQ(nullptr, AssetBundleManager::Get().FindBundleByName("testbundle"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(file));
    EXPECT_FALSE(AssetBundleFileSystem::Get().IsInstalled());
    EXPECT_NE(&AssetBundleFileSystem::Get(), GetFileSystem()->FindHandler(file.c_str()));
    FileAccessor gone;
    EXPECT_FALSE(gone.OpenPath(file.c_str(), kFileOpenRead));
    // The cache keeps the entry, no longer in use.
    EXPECT_TRUE(FileExists((entry + "/__data").c_str()));
    EXPECT_FALSE(Cache().IsInUse(entry));
    www->Release();
}

// As in the player, the bundle's serialized files are read through the asynchronous read manager, which
// keeps files open between reads. A bundle written anew under the same file names after an unload is read
// with its new contents, from memory and from the cache entry it replaces.
TEST_F(BundleLoadTest, ABundleRewrittenAfterItsUnloadLoadsItsNewContents)
{
    CreateAsyncReadManager();
    Cache().WaitForIndex();
    for (const bool cached : {false, true})
    {
        for (const int32_t value : {7, 70})
        {
            BundleDescription description = DefaultBundle();
            description.assets[0].value = value;
            const std::string path = WriteBundle(description);
            LocalWWW* www = Download(path, cached, 0, 4096);
            AssetBundle* bundle = WWWGetAssetBundle(*www);
            ASSERT_NE(nullptr, bundle) << www->GetStreamedBundle()->GetErrorMessage();
            EXPECT_EQ(cached, bundle->m_DataFolderInCache);
            BundleTestAsset* player =
                static_cast<BundleTestAsset*>(bundle->LoadAssetOfClass("player", BundleTestAsset::kClassID));
            ASSERT_NE(nullptr, player);
            EXPECT_EQ(value, player->m_Value) << (cached ? "cached" : "in memory");
            UnloadAssetBundle(bundle, true);
            www->Release();
        }
    }
    // The entry replaced by the second cached download is indexed once, with the bytes of the new one.
    const std::string entry = EntryPath();
    const std::vector<CacheEntry> entries = Cache().GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(entry, entries[0].path);
    EXPECT_EQ((int64_t)entries[0].size, Cache().GetBytesUsed());
    ReleaseAsyncReadManager();
}

TEST_F(BundleLoadTest, WrongCrcGivesCode2WithBothValues)
{
    const std::string path = WriteBundle(DefaultBundle());
    const uint32_t wrong = m_Crc ^ 0x5A5A;
    filestest::LogCapture log;
    LocalWWW* www = Download(path, true, wrong, 4093);
    StreamedBundleLoad* handler = www->GetStreamedBundle();
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(nullptr, WWWGetAssetBundle(*www));
    EXPECT_EQ(kAssetBundleLoadInvalidCRC, handler->GetOperation()->GetResultCode());
    const std::string expected =
        Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", wrong,
               m_Crc, kUrl);
    EXPECT_EQ(expected, handler->GetErrorMessage());
    EXPECT_EQ(expected, www->GetError());
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_FALSE(DirectoryExists(EntryPath().c_str()));
    EXPECT_EQ(0u, AssetBundleManager::Get().GetBundleCount());
    www->Release();
}

TEST_F(BundleLoadTest, SecondLoadOfTheSameFilesGivesCode7AndLeavesTheFirstIntact)
{
    const std::string path = WriteBundle(DefaultBundle());
    LocalWWW* first = Download(path, true, m_Crc, 65536);
    AssetBundle* bundle = WWWGetAssetBundle(*first);
    ASSERT_NE(nullptr, bundle);
    const std::string entry = EntryPath();

    // The same URL again: the entry in use is left alone, the download goes through memory and then
    // meets the loaded files.
    LocalWWW* second = Download(path, true, m_Crc, 65536);
    EXPECT_EQ(nullptr, WWWGetAssetBundle(*second));
    StreamedBundleLoad* handler = second->GetStreamedBundle();
    EXPECT_EQ(kAssetBundleLoadAlreadyLoaded, handler->GetOperation()->GetResultCode());
    EXPECT_EQ(Format(GetAssetBundleLoadResultFormat(7), kUrl), handler->GetErrorMessage());
    second->Release();

    EXPECT_TRUE(FileExists((entry + "/__data").c_str()));
    EXPECT_EQ(entry, bundle->m_DataFolder);
    EXPECT_EQ(bundle, AssetBundleManager::Get().FindBundleByName("testbundle"));
    ExpectArchivePathReadable(BundleFilePath("CAB-test"), m_SerializedFile);
    BundleTestAsset* config =
        static_cast<BundleTestAsset*>(bundle->LoadAssetOfClass("config", BundleTestAsset::kClassID));
    ASSERT_NE(nullptr, config);
    EXPECT_EQ(9, config->m_Value);
    UnloadAssetBundle(bundle, true);
    first->Release();
    EXPECT_FALSE(GetFileSystem()->IsMounted(GetFileSystem()->GetMemoryFileSystemHandler()));
}

TEST_F(BundleLoadTest, WithoutCacheRoomTheBundleLoadsFromMemory)
{
    const std::string path = WriteBundle(DefaultBundle());
    GetCachingManager().GetCurrentCache()->SetMaximumBytes(16);
    filestest::LogCapture log;
    LocalWWW* www = Download(path, true, m_Crc, 1000);
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle) << www->GetError();
    EXPECT_TRUE(log.Contains("Not enough space in cache to write file."));
    EXPECT_EQ(0u, bundle->m_DataFolder.rfind("mem:/CAB-test", 0)) << bundle->m_DataFolder;
    EXPECT_FALSE(bundle->m_DataFolderInCache);
    EXPECT_FALSE(DirectoryExists(EntryPath().c_str()));
    EXPECT_TRUE(FileExists((bundle->m_DataFolder + "/__data").c_str()));
    EXPECT_FALSE(FileExists((bundle->m_DataFolder + "/__lock").c_str()));
    EXPECT_NE(nullptr, bundle->LoadAssetOfClass("player.prefab", BundleTestAsset::kClassID));
    const std::string folder = bundle->m_DataFolder;
    std::set<int32_t> loaded;
    for (const std::string& file : bundle->m_SerializedFilePaths)
        GetPersistentManager().CollectLoadedInstanceIds(file, loaded);
    loaded.erase(bundle->GetInstanceID());
    EXPECT_FALSE(loaded.empty());
    UnloadAssetBundle(bundle, false);
    EXPECT_FALSE(DirectoryExists(folder.c_str()));
    EXPECT_FALSE(GetFileSystem()->IsMounted(GetFileSystem()->GetMemoryFileSystemHandler()));
    // Unloading without destroying keeps what was loaded; the test destroys it as the caller would.
    for (int32_t id : loaded)
    {
        Object* object = Object::IDToPointer(id);
        EXPECT_NE(nullptr, object) << id;
        if (object != nullptr)
            DestroyObject(object);
    }
    www->Release();
}

// A cache without a temporary folder (a file stands where "Temp" would be): both messages are warnings and
// the download loads from memory, caching nothing.
TEST_F(BundleLoadTest, WithoutATemporaryCacheFolderTheBundleLoadsFromMemory)
{
    const std::string path = WriteBundle(DefaultBundle());
    const std::string temp = GetCacheRoot() + "/Temp";
    filestest::RemoveTree(temp);
    ASSERT_TRUE(MakeDirectoryTree(GetCacheRoot().c_str()));
    ASSERT_TRUE(archivetest::WriteFile(temp, Bytes(4, 1)));
    filestest::LogCapture log;
    LocalWWW* www = Download(path, true, m_Crc, 1000);
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle) << www->GetError();
    EXPECT_TRUE(log.Contains("Failed to get Caching Temp directory!"));
    EXPECT_TRUE(log.Contains("Couldn't create temporary cache directory ''!"));
    EXPECT_EQ(0u, bundle->m_DataFolder.rfind("mem:/CAB-test", 0)) << bundle->m_DataFolder;
    EXPECT_FALSE(bundle->m_DataFolderInCache);
    EXPECT_FALSE(DirectoryExists(EntryPath().c_str()));
    EXPECT_NE(nullptr, bundle->LoadAssetOfClass("player.prefab", BundleTestAsset::kClassID));
    UnloadAssetBundle(bundle, true);
    www->Release();
    RemovePath(temp.c_str());
}

namespace
{
class FixedHashSource : public IAssetBundleTypeHashSource
{
public:
    void GetRuntimeClassHash(int32_t classID, uint32_t hash[4]) override
    {
        hash[0] = classID == BundleOtherAsset::kClassID ? 77 : 0;
        hash[1] = hash[2] = hash[3] = 0;
    }
    void GetScriptHash(const uint32_t*, uint32_t hash[4]) override
    {
        hash[0] = hash[1] = hash[2] = hash[3] = 0;
    }
};

// Feeds the archive at once to an uncached, unthreaded operation and completes it.
int32_t LoadDirect(const Bytes& archive, int32_t checks, std::string* message, int32_t* code)
{
    AssetBundleLoadFromStreamAsyncOperation* op =
        AssetBundleLoadFromStreamAsyncOperation::Create("direct.bundle");
    op->SetCompatibilityChecks(checks);
    op->FeedData(archive.data(), archive.size());
    op->FinishData();
    const int32_t id = op->CompleteNow();
    *message = op->GetErrorMessage();
    *code = op->GetResultCode();
    op->Release();
    return id;
}
} // namespace

TEST_F(BundleLoadTest, FailingChecksAndInvalidArchives)
{
    std::string message;
    int32_t code = 0;
    filestest::LogCapture log;

    // No serialized file in the directory: code 4 when the directory is read.
    const Bytes noFiles = BuildWebLzmaArchive({{"CAB-none.resS", Bytes(100, 3)}}, nullptr);
    EXPECT_EQ(0, LoadDirect(noFiles, 3, &message, &code));
    EXPECT_EQ(kAssetBundleLoadNotValid, code);
    EXPECT_EQ("The 'direct.bundle' file is not a valid AssetBundle.", message);

    // Garbage after a valid signature: the conversion fails with code 9.
    Bytes broken = BuildWebLzmaArchive({{"CAB-x", Bytes(100, 3)}}, nullptr);
    broken.resize(60);
    EXPECT_EQ(0, LoadDirect(broken, 3, &message, &code));
    EXPECT_EQ(kAssetBundleLoadDecompressFailed, code);

    // Without a bundle object the fresh one has no runtime compatibility: code 6 while bit 1 is set.
    BundleDescription bare = DefaultBundle();
    bare.fileName = "CAB-bare";
    bare.withBundleObject = false;
    const Bytes bareArchive =
        BuildWebLzmaArchive({{bare.fileName, WriteBundleSerializedFile(bare)}}, nullptr);
    EXPECT_EQ(0, LoadDirect(bareArchive, 3, &message, &code));
    EXPECT_EQ(kAssetBundleLoadIncompatible, code);
    EXPECT_EQ(
        "The AssetBundle 'direct.bundle' could not be loaded because it is not compatible with this newer "
        "version of the Torvo runtime. Rebuild the AssetBundle to fix this error.",
        message);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(BundleFilePath("CAB-bare")));
    EXPECT_FALSE(AssetBundleFileSystem::Get().IsInstalled());
    const int32_t id = LoadDirect(bareArchive, 1, &message, &code);
    ASSERT_NE(0, id) << message;
    AssetBundle* fresh = static_cast<AssetBundle*>(Object::IDToPointer(id));
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(0u, fresh->m_RuntimeCompatibility);
    UnloadAssetBundle(fresh, true);

    // Type hashes: the file stores 0 for every type; a player hash that differs fails with code 6.
    FixedHashSource source;
    SetAssetBundleTypeHashSource(&source);
    BundleDescription hashed = DefaultBundle();
    hashed.fileName = "CAB-hashed";
    const Bytes hashedArchive =
        BuildWebLzmaArchive({{hashed.fileName, WriteBundleSerializedFile(hashed)}}, nullptr);
    EXPECT_EQ(0, LoadDirect(hashedArchive, 3, &message, &code));
    SetAssetBundleTypeHashSource(nullptr);
    EXPECT_EQ(kAssetBundleLoadIncompatible, code);
    EXPECT_EQ("The AssetBundle 'direct.bundle' could not be loaded because it contains run-time classes of "
              "incompatible version. Rebuild the AssetBundle to fix this error.",
              message);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(BundleFilePath("CAB-hashed")));
    EXPECT_TRUE(log.Contains(message));
    EXPECT_FALSE(GetFileSystem()->IsMounted(GetFileSystem()->GetMemoryFileSystemHandler()));
}

TEST_F(BundleLoadTest, BundleFileSystemBeforeAndBetweenBundles)
{
    AssetBundleFileSystem& handler = AssetBundleFileSystem::Get();
    EXPECT_STREQ("ArchiveRedirect", handler.GetName());
    EXPECT_FALSE(handler.IsInstalled());
    EXPECT_TRUE(handler.HandlesPath("archive:/CAB-x/CAB-x"));
    EXPECT_FALSE(handler.HandlesPath("archive:CAB-x"));
    EXPECT_EQ("archive:/CAB-x", handler.MakeAbsolute("archive:/CAB-x"));
    EXPECT_EQ("archive:/CAB-x", handler.MakeAbsolute("CAB-x"));
    FileSystemEntry entry("archive:/x");
    EXPECT_FALSE(handler.Lock(entry, kFileLockExclusive));
    EXPECT_EQ(kFileSystemErrorNotSupported, entry.GetLastError());

    // Publishing mounts the handler; two slashes after the prefix find nothing.
    const std::string path = m_Folder + "/plain.torvo3d";
    const Bytes data = WriteArchiveFile(path, {{"CAB-plain", Bytes(1000, 9)}}, 2);
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(0, reader->Open(path.c_str()));
    reader->SetMountPrefix(GetArchiveMountPrefix("CAB-plain"));
    ASSERT_TRUE(handler.AddArchive(reader));
    EXPECT_TRUE(handler.IsInstalled());
    ExpectArchivePathReadable("archive:/CAB-plain/CAB-plain", data);
    FileAccessor doubled;
    EXPECT_FALSE(doubled.OpenPath("archive://CAB-plain/CAB-plain", kFileOpenRead));
    handler.RemoveArchive(reader);
    EXPECT_FALSE(handler.IsInstalled());
    EXPECT_NE(&handler, GetFileSystem()->FindHandler("archive:/CAB-plain/CAB-plain"));
    reader->Release();
}

namespace
{
// A wrapping download: kind 2, answers the bundle of the download it wraps.
class WrappingWWW : public WWW
{
public:
    explicit WrappingWWW(WWW* inner) : WWW(false, Hash128(), 0), m_Inner(inner) {}
    int32_t GetKind() const override { return 2; }
    WWW* GetWrappedDownload() const override { return m_Inner; }
    const std::string& GetUrl() const override { return m_Inner->GetUrl(); }
    bool IsDone() const override { return m_Inner->IsDone(); }
    bool IsTransferDone() const override { return m_Inner->IsTransferDone(); }

private:
    WWW* m_Inner;
};
} // namespace

TEST_F(BundleLoadTest, DownloadsThatAreNotBundlesAndWrappingDownloads)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {{"text", "hello, this is no archive"},
                                     {"short prefix", "Torvo"},
                                     {"other signature", std::string("TorvoXX\0", 8) + "rest"},
                                     {"empty", ""}};
    for (const Case& c : cases)
    {
        const std::string path = m_Folder + "/plain.bin";
        ASSERT_TRUE(filestest::WriteText(path, c.bytes));
        LocalWWW* www = Download(path, false, 0, 1);
        EXPECT_EQ(2, www->GetThreadPriority());
        EXPECT_EQ(nullptr, www->GetStreamedBundle()) << c.name;
        EXPECT_EQ(nullptr, WWWGetAssetBundle(*www)) << c.name;
        www->Release();
    }

    const std::string path = WriteBundle(DefaultBundle());
    LocalWWW* inner = new LocalWWW(kUrl, path, false, TestHash(), 0);
    WrappingWWW* outer = new WrappingWWW(inner);
    EXPECT_EQ(nullptr, WWWGetAssetBundle(*outer)); // not finished
    inner->Pump(0);
    UpdatePendingStreamedBundles();
    AssetBundle* bundle = WWWGetAssetBundle(*outer);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, WWWGetAssetBundle(*inner));
    EXPECT_EQ(0u, bundle->m_DataFolder.rfind("mem:/", 0)); // uncached
    UnloadAssetBundle(bundle, true);
    {
        filestest::LogCapture log;
        UnloadAssetBundle(nullptr, true);
        EXPECT_TRUE(log.Messages().empty());
    }
    outer->Release();
    inner->Release();
}

namespace
{
// A frame clock for the delayed-call passes of the completion hook.
class FrameClock : public PlayerServices
{
public:
    int32_t GetFrameCount() override { return m_Frame; }
    int32_t m_Frame = 0;
};

struct HookLog
{
    int calls = 0;
    int cleanups = 0;
    Object* object = nullptr;
};
} // namespace

// The completion hook: it calls back once, from the next frame on, at the first frame pass that finds the
// download done; it keeps the download alive after the script let go; its removal (after the callback,
// by a cancel, or with its object) runs the clean-up.
TEST_F(BundleLoadTest, CallWhenDoneCallsBackOnceFromTheNextFrameAndHoldsTheDownload)
{
    FrameClock clock;
    PlayerServices* previousServices = &GetPlayerServices();
    SetPlayerServices(&clock);
    Object* previousManager = GetManagerFromContext(kDelayedCallManager);
    DelayedCallManager* manager = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, manager);
    const auto callback = [](Object* object, void* userData)
    {
        HookLog* log = static_cast<HookLog*>(userData);
        ++log->calls;
        log->object = object;
    };
    const auto cleanup = [](void* userData) { ++static_cast<HookLog*>(userData)->cleanups; };
    const auto frame = [&](int32_t passes)
    {
        ++clock.m_Frame;
        manager->Update(passes);
    };

    const std::string path = m_Folder + "/plain.txt";
    ASSERT_TRUE(filestest::WriteText(path, "not an archive"));

    // Already done: nothing in this frame's pass, one call in the next frame, none after.
    LocalWWW* done = new LocalWWW(kUrl, path, false, TestHash(), 0);
    done->Pump(0);
    HookLog first;
    WWW::CallWhenDone(done, callback, manager, &first, cleanup);
    manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(0, first.calls);
    frame(kRunFixedFrameRate); // not a pass the hook runs in
    EXPECT_EQ(0, first.calls);
    frame(kRunDynamicFrameRate);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(manager, first.object);
    EXPECT_EQ(1, first.cleanups);
    frame(kRunDynamicFrameRate);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0u, manager->GetCallCount());
    done->Release();

    // The script releases while the hook waits: the download lives until the hook's removal.
    LocalWWW* waiting = new LocalWWW(kUrl, path, false, TestHash(), 0);
    HookLog second;
    WWW::CallWhenDone(waiting, callback, manager, &second, cleanup);
    waiting->Release();
    frame(kRunDynamicFrameRate);
    frame(kRunDynamicFrameRate);
    EXPECT_EQ(0, second.calls);
    EXPECT_EQ(kUrl, waiting->GetUrl());
    waiting->Pump(0);
    frame(kRunDynamicFrameRate);
    EXPECT_EQ(1, second.calls);
    EXPECT_EQ(1, second.cleanups); // and the last reference went with it

    // Cancelled by user data: clean-up without the callback; the other hook stays.
    LocalWWW* pending = new LocalWWW(kUrl, path, false, TestHash(), 0);
    HookLog kept, cancelled;
    WWW::CallWhenDone(pending, callback, manager, &kept, cleanup);
    WWW::CallWhenDone(pending, callback, manager, &cancelled, cleanup);
    WWW::CancelCallWhenDone(
        manager->GetInstanceID(), [](void* userData, void* data) { return userData == data; }, &cancelled);
    EXPECT_EQ(1, cancelled.cleanups);
    EXPECT_EQ(0, kept.cleanups);
    pending->Pump(0);
    frame(kRunDynamicFrameRate);
    EXPECT_EQ(0, cancelled.calls);
    EXPECT_EQ(1, kept.calls);
    pending->Release();

    manager->CleanupBeforeDestroy();
    SetManagerPtrInContext(kDelayedCallManager, previousManager);
    Object::DeleteInstance(manager);
    SetPlayerServices(previousServices);
}
