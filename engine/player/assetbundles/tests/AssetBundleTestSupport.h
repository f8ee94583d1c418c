#pragma once
// Fixtures of the asset-bundle tests: a test asset class, writer-made serialized files holding a bundle
// object and assets, archives around them, and a scripting bridge double that gives every test asset a
// script-side class.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/DownloadCache.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/files/tests/FilesTestSupport.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ScriptingBridgeInterface.h"

namespace bundletest
{
typedef std::vector<uint8_t> Bytes;

class BundleTestAsset : public NamedObject
{
    TORVO_DECLARE_CLASS(BundleTestAsset, NamedObject, 1060)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BundleTestAsset(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

// A second asset type, for lookups by type.
class BundleOtherAsset : public NamedObject
{
    TORVO_DECLARE_CLASS(BundleOtherAsset, NamedObject, 1061)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BundleOtherAsset(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    int32_t m_Value = 0;
};

struct StoredAsset
{
    int64_t pathID;
    int32_t classID; // BundleTestAsset or BundleOtherAsset
    std::string name;
    int32_t value;
    int64_t refPathID; // 0: none
};

struct ContainerEntry
{
    std::string key;
    int32_t preloadIndex;
    int32_t preloadSize;
    int64_t assetPathID;
};

struct BundleDescription
{
    std::string fileName = "CAB-test"; // the serialized file's node name
    bool withBundleObject = true;      // path ID 1 holds the AssetBundle
    std::string bundleName = "testbundle";
    uint32_t runtimeCompatibility = 1;
    std::vector<int64_t> preloadPathIDs; // the preload table
    std::vector<ContainerEntry> container;
    std::vector<StoredAsset> assets;
    std::vector<std::pair<int32_t, int32_t>> classVersions;
};

// The default description: player (2, refers to 4), config (3), shared (4) of the other type.
BundleDescription DefaultBundle();
// The serialized file named "archive:/" + mount prefix + fileName (references converted against it).
Bytes WriteBundleSerializedFile(const BundleDescription& description);
std::string BundleFilePath(const std::string& fileName);

// An archive made by our writer around nodes (LZ4 chunks), written to path; answers the uncompressed data.
Bytes WriteArchiveFile(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& nodes,
                       uint32_t compression);
// A "TorvoWeb" archive with one streamed LZMA block over the nodes; outData gets the uncompressed data.
Bytes BuildWebLzmaArchive(const std::vector<std::pair<std::string, Bytes>>& nodes, Bytes* outData);
uint32_t Crc(const Bytes& data);

// Gives BundleTestAsset objects the class "TestAsset" and BundleOtherAsset objects "OtherAsset"; both
// derive from "AssetBase".
class TestScriptingBridge : public ScriptingBridge
{
public:
    static ScriptingClassPtr AssetBase();
    static ScriptingClassPtr TestAsset();
    static ScriptingClassPtr OtherAsset();

    ScriptingObjectPtr GetOrCreateScriptingObject(Object* object) override;
    ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr object) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
};

// A fresh file system per test (from the files tests) that also drops the bundle handler.
class BundleTest : public filestest::FileSystemTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// A bundle test over a download cache of its own: the caching manager starts anew on an empty cache root
// whose index is read, and goes at the end (another test's manager would keep its folders).
class FreshCacheBundleTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        DestroyCachingManager();
        filestest::RemoveTree(GetCacheRoot());
        GetCachingManager().GetCurrentCache()->WaitForIndex();
    }
    void TearDown() override
    {
        DestroyCachingManager();
        BundleTest::TearDown();
    }
};
} // namespace bundletest
