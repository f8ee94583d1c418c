// Bundle downloads in the cached and the plain form of the engine's download creation, over the shell's
// web connections against the local test server on 127.0.0.1, completed by the player loop's web-request
// step: where the bundle's data lands (a download-cache entry named from the URL and the hash, or memory),
// what the bundle holds, and how a mismatching CRC and an entry of an earlier build's naming end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Classes/Torvo/WWWConnection.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileOperations.h"
#include "engine/interfaces/WWW.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/iPhoneWWW.h"
#include "platform/net/UrlConnection.h"
#include "tools/testserver/TestServer.h"

namespace bundletest
{
void RegisterBundleTestClasses();
}

using namespace bundletest;

namespace
{
testserver::TestServer* s_Server = nullptr;

bool AfterStart()
{
    InitPersistentManager();
    // The player's start-up reads engine files through the asynchronous read manager.
    CreateAsyncReadManager();
    s_Server = new testserver::TestServer();
    s_Server->start();
    InstallShellWebServices();
    return true;
}

void BeforeStop()
{
    delete s_Server;
    s_Server = nullptr;
    CleanupPersistentManager();
}
} // namespace

namespace webtest
{
testserver::TestServer& Server()
{
    return *s_Server;
}
} // namespace webtest

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterAssetBundleClassCallbacks();
        RegisterBundleTestClasses();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}

namespace
{
Hash128 HashOf(uint8_t first)
{
    Hash128 hash;
    hash.bytes[0] = first;
    return hash;
}

class CachedDownload : public FreshCacheBundleTest
{
protected:
    void SetUp() override
    {
        FreshCacheBundleTest::SetUp();
        net::SetTrustedCertificateFile(s_Server->caFile());
    }

    // Serves a bundle whose "player" asset holds value at path; answers the CRC of its data.
    uint32_t Serve(const std::string& path, int32_t value)
    {
        BundleDescription description = DefaultBundle();
        description.assets[0].value = value;
        Bytes data;
        const Bytes archive =
            BuildWebLzmaArchive({{description.fileName, WriteBundleSerializedFile(description)}}, &data);
        const std::string body(archive.begin(), archive.end());
        s_Server->route("GET", path,
                        [body](const testserver::Request&, testserver::Response& response)
                        {
                            response.body = body;
                            response.contentType = "application/octet-stream";
                            response.chunked = true;
                            response.chunkSize = 4096;
                        });
        return Crc(data);
    }

    // Frames of the player loop's web-request step until the download is done.
    static bool RunFramesUntilDone(WWW& www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!www.IsDone() && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().completeWebRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return www.IsDone();
    }

    static DownloadCache& Cache() { return *GetCachingManager().GetCurrentCache(); }
    static std::string EntryOf(const std::string& url, const Hash128& hash)
    {
        return Cache().GetPath(Cache().GetEntryName(url, hash.bytes), false);
    }
};

TEST_F(CachedDownload, BundlesLandInTheEntryOfTheirUrlAndHashOrInMemory)
{
    const uint32_t crc = Serve("/bundles/level.bundle", 7);
    const std::string url = s_Server->httpUrl("/bundles/level.bundle?v=3");
    struct Case
    {
        const char* name;
        bool cached;
        uint8_t hash;
    };
    const Case cases[] = {
        {"cached", true, 1},
        {"cached again, the same entry", true, 1},
        {"cached under another hash", true, 2},
        {"plain", false, 1},
    };
    for (const Case& c : cases)
    {
        WWW* www = CreateWWW(url, nullptr, -1, WWWHeaderMap(), c.cached, HashOf(c.hash), crc);
        ASSERT_TRUE(RunFramesUntilDone(*www)) << c.name;
        EXPECT_EQ("", www->GetErrorText()) << c.name;
        EXPECT_EQ(c.cached ? 2 : 1, www->GetType()) << c.name;
        AssetBundle* bundle = WWWGetAssetBundle(*www);
        ASSERT_NE(nullptr, bundle) << c.name;
        EXPECT_EQ(c.cached, bundle->m_DataFolderInCache) << c.name;
        if (c.cached)
        {
            const std::string entry = EntryOf(url, HashOf(c.hash));
            EXPECT_EQ(entry, bundle->m_DataFolder) << c.name;
            EXPECT_TRUE(FileExists((entry + "/__data").c_str())) << c.name;
            EXPECT_TRUE(Cache().IsInUse(entry)) << c.name;
        }
        else
            EXPECT_EQ(0u, bundle->m_DataFolder.rfind("mem:/", 0)) << bundle->m_DataFolder;
        BundleTestAsset* player =
            static_cast<BundleTestAsset*>(bundle->LoadAssetOfClass("player", BundleTestAsset::kClassID));
        ASSERT_NE(nullptr, player) << c.name;
        EXPECT_EQ(7, player->m_Value) << c.name;
        UnloadAssetBundle(bundle, true);
        www->Release();
    }
    // One entry per hash, each indexed once; the plain download stored nothing.
    const std::vector<CacheEntry> entries = Cache().GetEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_NE(entries[0].path, entries[1].path);
    EXPECT_EQ((int64_t)(entries[0].size + entries[1].size), Cache().GetBytesUsed());
    EXPECT_FALSE(Cache().IsInUse(EntryOf(url, HashOf(1))));
}

TEST_F(CachedDownload, AMismatchingCrcLoadsNothingAndStoresNothing)
{
    const uint32_t crc = Serve("/bundles/crc.bundle", 7);
    const std::string url = s_Server->httpUrl("/bundles/crc.bundle");
    WWW* www = CreateWWW(url, nullptr, -1, WWWHeaderMap(), true, HashOf(1), crc ^ 1);
    ASSERT_TRUE(RunFramesUntilDone(*www));
    EXPECT_EQ(0u, www->GetErrorText().rfind("CRC Mismatch.", 0)) << www->GetErrorText();
    EXPECT_EQ(nullptr, WWWGetAssetBundle(*www));
    EXPECT_FALSE(filestest::PathExists(EntryOf(url, HashOf(1))));
    EXPECT_TRUE(Cache().GetEntries().empty());
    www->Release();
}

// Over the real transport: a streamed bundle is done only at the frame pass after its last chunk, while a
// CRC mismatch makes it done at once; a cached one reports that it went into the cache.
TEST_F(CachedDownload, AStreamedBundleIsDoneAtTheFramePassAfterItsLastChunkAFailedOneAtOnce)
{
    const uint32_t crc = Serve("/bundles/pass.bundle", 5);
    const std::string url = s_Server->httpUrl("/bundles/pass.bundle");
    // Waits, without running the player loop's step, until every byte reached the bundle load.
    const auto waitForLastChunk = [](WWW& www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        StreamedBundleLoad* load = nullptr;
        while (std::chrono::steady_clock::now() < end &&
               ((load = www.GetStreamedBundle()) == nullptr || !(load->IsFinished() || load->IsFailed())))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return load;
    };
    for (const bool matching : {true, false})
    {
        const size_t pendingBefore = StreamedBundleLoad::GetPendingCount();
        WWW* www = CreateWWW(url, nullptr, -1, WWWHeaderMap(), true, HashOf(3), matching ? crc : crc ^ 1);
        StreamedBundleLoad* load = waitForLastChunk(*www);
        ASSERT_NE(nullptr, load);
        if (matching)
        {
            EXPECT_FALSE(www->IsDone());
            EXPECT_EQ(pendingBefore + 1, StreamedBundleLoad::GetPendingCount());
            EXPECT_TRUE(www->UsesDownloadCache());
            GetPlayerLoopServices().completeWebRequests();
            EXPECT_TRUE(www->IsDone());
            EXPECT_EQ(pendingBefore, StreamedBundleLoad::GetPendingCount());
            AssetBundle* bundle = WWWGetAssetBundle(*www);
            ASSERT_NE(nullptr, bundle);
            UnloadAssetBundle(bundle, true);
        }
        else
        {
            EXPECT_TRUE(www->IsDone());
            EXPECT_TRUE(load->IsFailed());
            EXPECT_EQ(0u, load->GetErrorMessage().rfind("CRC Mismatch.", 0)) << load->GetErrorMessage();
        }
        ASSERT_TRUE(RunFramesUntilDone(*www));
        www->Release();
    }
}

// A blocking wait ends with the transfer and completes the streamed bundle without the frame's pass.
TEST_F(CachedDownload, WaitingUntilDoneCompletesTheStreamedBundle)
{
    Serve("/bundles/wait.bundle", 6);
    WWW* www = CreateWWW(s_Server->httpUrl("/bundles/wait.bundle"), nullptr, -1, WWWHeaderMap());
    static_cast<iPhoneWWW*>(www)->WaitUntilDone();
    ASSERT_NE(nullptr, www->GetStreamedBundle());
    EXPECT_TRUE(www->GetStreamedBundle()->IsCompleted());
    EXPECT_TRUE(www->IsDone());
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(bundle, true);
    www->Release();
}

TEST_F(CachedDownload, AnEntryOfTheFormerNamingIsTakenOverByTheNextDownload)
{
    Serve("/bundles/renamed.bundle", 8);
    // A '/' in the query: the former naming cut the query off first and gave another name.
    const std::string url = s_Server->httpUrl("/bundles/renamed.bundle?from=/mirror/v2");
    const std::string former = Cache().GetPath(Cache().GetFormerEntryName(url, HashOf(1).bytes), false);
    ASSERT_NE(former, EntryOf(url, HashOf(1)));
    ASSERT_TRUE(MakeDirectoryTree(former.c_str()));
    ASSERT_GT(WriteEntryInfo(former, {"__data"}), 0u);
    ASSERT_TRUE(filestest::WriteText(former + "/__data", "stale"));

    WWW* www = CreateWWW(url, nullptr, -1, WWWHeaderMap(), true, HashOf(1), 0);
    ASSERT_TRUE(RunFramesUntilDone(*www));
    AssetBundle* bundle = WWWGetAssetBundle(*www);
    ASSERT_NE(nullptr, bundle) << www->GetErrorText();
    EXPECT_EQ(EntryOf(url, HashOf(1)), bundle->m_DataFolder);
    EXPECT_FALSE(filestest::PathExists(former));
    BundleTestAsset* player =
        static_cast<BundleTestAsset*>(bundle->LoadAssetOfClass("player", BundleTestAsset::kClassID));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(8, player->m_Value);
    UnloadAssetBundle(bundle, true);
    www->Release();
}
} // namespace
