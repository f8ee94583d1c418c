/*
 * Makes the data the asset-bundle tests load and plays the script side that answers class
 * questions. A BundleDescription goes through WriteBundleSerializedFile, which creates engine
 * objects briefly, streams them to bytes and packs these into a serialized file; WriteArchiveFile
 * or BuildWebLzmaArchive then wraps such bytes as archive nodes. References are written against
 * the path from BundleFilePath, so the node should carry the description's fileName.
 * RegisterBundleTestClasses has to run first, because the test assets are created by class.
 */
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"

#include "engine/core/utilities/Hash.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"

TORVO_IMPLEMENT_CLASS(bundletest::BundleTestAsset, "BundleTestAsset")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(bundletest::BundleTestAsset)
TORVO_IMPLEMENT_CLASS(bundletest::BundleOtherAsset, "BundleOtherAsset")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(bundletest::BundleOtherAsset)

namespace bundletest
{
template <class TransferFunction> void BundleTestAsset::Transfer(TransferFunction& transfer)
{
    // The base fields go first, and the order of these calls is the order in the stream, so moving
    // one changes the layout of the test data.
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
}

template <class TransferFunction> void BundleOtherAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

void RegisterBundleTestClasses()
{
    RegisterClassCallbacks(BundleTestAsset::kClassID, &BundleTestAsset::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(BundleOtherAsset::kClassID, &BundleOtherAsset::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}

namespace
{
// Runs the object's own serialization into memory. References go out as file references, so the
// persistent manager's writing file must be set while this runs.
template <class T> dynamic_array<uint8_t> StreamOut(T& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(TransferFileReferences);
    writer.GetCachedWriter().BeginWriting(&cache);
    object.TransferStreamWrite(writer);
    // Ends the write before the array is handed back, since the cache still refers to this local.
    writer.GetCachedWriter().EndWriting();
    return bytes;
}
} // namespace

BundleDescription DefaultBundle()
{
    BundleDescription d;
    // Path IDs start at 2 because WriteBundleSerializedFile gives 1 to the bundle object.
    d.assets = {{2, BundleTestAsset::kClassID, "player", 7, 4},
                {3, BundleTestAsset::kClassID, "config", 9, 0},
                {4, BundleOtherAsset::kClassID, "shared", 11, 0}};
    // Container entries name slices of this table by index and size: player takes 0 and 1 (itself
    // and 4, which it refers to), config takes index 2 (path ID 3), shared takes index 3 (path ID
    // 4). Path ID 4 therefore appears twice, and inserting an entry shifts the later slices.
    d.preloadPathIDs = {2, 4, 3, 4};
    d.container = {{"assets/prefabs/player.prefab", 0, 2, 2},
                   {"assets/data/config.txt", 2, 1, 3},
                   {"assets/data/shared.asset", 3, 1, 4}};
    return d;
}

std::string BundleFilePath(const std::string& fileName)
{
    return GetArchiveMountPoint(fileName) + fileName;
}

Bytes WriteBundleSerializedFile(const BundleDescription& d)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = BundleFilePath(d.fileName);
    // Turns a path ID of this file into an instance ID, as in-memory references hold instance IDs.
    // Path ID 0 stays 0, the null reference.
    auto id = [&](int64_t pathID)
    { return pathID == 0 ? 0 : manager.PathAndPathIdToInstanceId(path, pathID); };
    // Must precede the first StreamOut: references to objects of this path are then written as
    // local to the file being made.
    manager.SetWritingFile(path);

    SerializedFileWriter writer(17, false);
    std::vector<std::pair<int64_t, dynamic_array<uint8_t>>> objects;
    std::vector<int32_t> classes;
    if (d.withBundleObject)
    {
        // The object exists just long enough to be filled and streamed; its bytes are what goes
        // on.
        AssetBundle* bundle = CreateObjectOfClass<AssetBundle>();
        bundle->SetName(d.bundleName.c_str());
        bundle->m_AssetBundleName.Assign(d.bundleName.c_str(), kMemString);
        bundle->m_RuntimeCompatibility = d.runtimeCompatibility;
        for (int64_t p : d.preloadPathIDs)
            bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id(p)));
        for (const ContainerEntry& e : d.container)
        {
            AssetInfo info;
            info.preloadIndex = e.preloadIndex;
            info.preloadSize = e.preloadSize;
            info.asset.SetInstanceID(id(e.assetPathID));
            bundle->m_Container.emplace(e.key, info);
        }
        // The first container entry doubles as the main asset; with an empty container the main
        // asset keeps its default.
        if (!d.container.empty())
            bundle->m_MainAsset.asset.SetInstanceID(id(d.container[0].assetPathID));
        bundle->m_ClassVersionMap = d.classVersions;
        objects.emplace_back(1, StreamOut(*bundle));
        classes.push_back(AssetBundle::kClassID);
        Object::DeleteInstance(bundle);
    }
    for (const StoredAsset& a : d.assets)
    {
        if (a.classID == BundleTestAsset::kClassID)
        {
            BundleTestAsset* asset = CreateObjectOfClass<BundleTestAsset>();
            asset->SetName(a.name.c_str());
            asset->m_Value = a.value;
            asset->m_Ref.SetInstanceID(id(a.refPathID));
            objects.emplace_back(a.pathID, StreamOut(*asset));
            Object::DeleteInstance(asset);
        }
        else
        {
            BundleOtherAsset* asset = CreateObjectOfClass<BundleOtherAsset>();
            asset->SetName(a.name.c_str());
            asset->m_Value = a.value;
            // refPathID plays no part here, as this class has no reference field.
            objects.emplace_back(a.pathID, StreamOut(*asset));
            Object::DeleteInstance(asset);
        }
        classes.push_back(a.classID);
    }
    manager.ClearWritingFile();

    // One type entry per class, shared by its objects: the default bundle has four objects but
    // adds three types.
    std::map<int32_t, int32_t> typeKeys;
    for (int32_t classID : classes)
        if (!typeKeys.count(classID))
            typeKeys[classID] = writer.AddType(classID, nullptr);
    // objects and classes run in parallel, so whatever is appended to one needs its partner in the
    // other at the same index.
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(objects[i].first, typeKeys[classes[i]], (int16_t)classes[i],
                         objects[i].second.data(), objects[i].second.size());
    const dynamic_array<uint8_t> bytes = writer.Write();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes WriteArchiveFile(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& nodes,
                       uint32_t compression)
{
    Bytes data;
    ArchiveStorageWriter writer;
    EXPECT_TRUE(writer.Initialize(path.c_str(), false));
    EXPECT_TRUE(writer.BeginBlock(false, compression, 5, 0x20000));
    uint64_t offset = 0;
    for (const auto& node : nodes)
    {
        EXPECT_TRUE(writer.AddData(node.second.data(), node.second.size()));
        data.insert(data.end(), node.second.begin(), node.second.end());
    }
    // Offsets are worked out again from the sizes, so this loop must follow the order in which the
    // data was added: nodes of 100 and 40 bytes get offsets 0 and 100.
    for (const auto& node : nodes)
    {
        const uint32_t flags = node.first.find(".resS") == std::string::npos ? 4 : 0;
        EXPECT_TRUE(writer.AddNode(node.first.c_str(), flags, offset, node.second.size()));
        offset += node.second.size();
    }
    EXPECT_TRUE(writer.Finalize(nullptr));
    return data;
}

Bytes BuildWebLzmaArchive(const std::vector<std::pair<std::string, Bytes>>& nodes, Bytes* outData)
{
    Bytes data;
    std::vector<archivetest::BuilderNode> list;
    for (const auto& node : nodes)
    {
        const uint32_t flags = node.first.find(".resS") == std::string::npos ? 4 : 0;
        // data.size() is read before this node's bytes are appended, which makes it the node's
        // offset in the uncompressed block.
        list.push_back({node.first, data.size(), node.second.size(), flags});
        data.insert(data.end(), node.second.begin(), node.second.end());
    }
    if (outData != nullptr)
        *outData = data;
    return archivetest::BuildTorvoFS({{archivetest::LzmaCompress(data, true), (uint32_t)data.size(), 0x41}},
                                     list, 0, true);
}

uint32_t Crc(const Bytes& data)
{
    return CRC32(data.data(), data.size());
}

namespace
{
// The address of a FakeClass serves as the class handle, and parent links it to its base; null
// ends the chain.
struct FakeClass
{
    const FakeClass* parent;
};
FakeClass s_AssetBase{nullptr};
FakeClass s_TestAsset{&s_AssetBase};
FakeClass s_OtherAsset{&s_AssetBase};
} // namespace

ScriptingClassPtr TestScriptingBridge::AssetBase()
{
    return (ScriptingClassPtr)&s_AssetBase;
}
ScriptingClassPtr TestScriptingBridge::TestAsset()
{
    return (ScriptingClassPtr)&s_TestAsset;
}
ScriptingClassPtr TestScriptingBridge::OtherAsset()
{
    return (ScriptingClassPtr)&s_OtherAsset;
}

ScriptingObjectPtr TestScriptingBridge::GetOrCreateScriptingObject(Object* object)
{
    // The object itself stands for its wrapper.
    return (ScriptingObjectPtr)object;
}

// Casts straight back to Object, which works because GetOrCreateScriptingObject hands out the
// object itself. Objects of other classes, such as the bundle, have no script class and give null.
ScriptingClassPtr TestScriptingBridge::ObjectGetClass(ScriptingObjectPtr wrapper)
{
    Object* object = (Object*)wrapper;
    if (object->GetClassID() == BundleTestAsset::kClassID)
        return TestAsset();
    if (object->GetClassID() == BundleOtherAsset::kClassID)
        return OtherAsset();
    return nullptr;
}

// Walks up from klass itself, so a class counts as its own subclass. TestAsset against AssetBase
// matches at the second step; OtherAsset against TestAsset runs off the chain and gives false, as
// does a null klass.
bool TestScriptingBridge::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    for (const FakeClass* c = (const FakeClass*)klass; c != nullptr; c = c->parent)
        if ((ScriptingClassPtr)c == base)
            return true;
    return false;
}

void BundleTest::SetUp()
{
    filestest::FileSystemTest::SetUp();
}

void BundleTest::TearDown()
{
    // Drops the bundle handler while the base fixture's file system is still up, the reverse of
    // the set-up order.
    AssetBundleFileSystem::Shutdown();
    filestest::FileSystemTest::TearDown();
}
} // namespace bundletest
