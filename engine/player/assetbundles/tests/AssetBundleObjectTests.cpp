// The asset bundle object: its type tree and stream form, the name rules of the lookups, preload slices
// (with damaged stored slices), and the compatibility checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleCompatibility.h"
#include "engine/player/assetbundles/tests/AssetBundleTestSupport.h"
#include "engine/objects/Object.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace bundletest;

namespace
{
// The values are stored unchecked, so tests can build slices that are negative or run past the
// table.
AssetInfo Info(int32_t index, int32_t size, int32_t instanceID)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset.SetInstanceID(instanceID);
    return info;
}

// Each test gets a fresh bundle, since gtest builds a new fixture object per test. TearDown
// deletes it, so tests only delete the further copies they create.
class AssetBundleObjectTest : public testing::Test
{
protected:
    void SetUp() override { m_Bundle = CreateObjectOfClass<AssetBundle>(); }
    void TearDown() override { Object::DeleteInstance(m_Bundle); }

    // The table's slots 0 to 3 hold -10, -20, -30 and -40, and each Info below picks a slice of
    // them. The lookups are rebuilt once, after the last entry; a test that adds entries and then
    // looks them up must rebuild again.
    void Fill()
    {
        for (int32_t id : {-10, -20, -30, -40})
            m_Bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
        m_Bundle->m_Container.emplace("assets/prefabs/player.prefab", Info(0, 2, -100));
        m_Bundle->m_Container.emplace("assets/other/player.prefab", Info(1, 1, -101));
        // The same key a second time. The container is a multimap, so both entries stay and -102
        // follows -100.
        m_Bundle->m_Container.emplace("assets/prefabs/player.prefab", Info(2, 1, -102));
        m_Bundle->m_Container.emplace("assets/Upper/Thing.asset", Info(0, 0, -103));
        m_Bundle->m_Container.emplace("assets/a/player", Info(3, 1, -104));
        // Asset -100 is listed under a second path with a shorter slice, so a test can tell which
        // entry the asset index has chosen.
        m_Bundle->m_Container.emplace("assets/z/twice.asset", Info(0, 1, -100));
        m_Bundle->RebuildLookups();
    }

    // Collects the asset IDs of a half-open range in its own order. A lookup that found nothing
    // gives an empty vector.
    std::vector<int32_t> Ids(const AssetBundle::Range& range)
    {
        std::vector<int32_t> ids;
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.asset.GetInstanceID());
        return ids;
    }

    AssetBundle* m_Bundle = nullptr;
};
} // namespace

TEST_F(AssetBundleObjectTest, NewObjectDefaults)
{
    EXPECT_EQ(142, m_Bundle->GetClassID());
    EXPECT_STREQ("AssetBundle", Object::ClassIdToName(142));
    EXPECT_TRUE(Object::IsDerivedFrom(142, 130));
    // A new object starts as compatible; 0 is the value that CheckAssetBundleRuntimeCompatibility
    // refuses.
    EXPECT_EQ(1u, m_Bundle->m_RuntimeCompatibility);
    EXPECT_EQ(61u, m_Bundle->GetHideFlags());
    EXPECT_TRUE(m_Bundle->HasClassFlag());
}

TEST_F(AssetBundleObjectTest, NameRules)
{
    Fill();
    struct Case
    {
        const char* name;
        std::vector<int32_t> ids;
    };
    // The bare name "player" matches four entries. In key order they are assets/a/player,
    // assets/other/player.prefab and the two under assets/prefabs/player.prefab, hence -104, -101,
    // -100, -102. With the extension given, only the first matching key counts, which is the one
    // in assets/other.
    const std::vector<Case> cases = {
        {"assets/prefabs/player.prefab", {-100, -102}},   // equal keys keep insertion order
        {"Assets\\Prefabs\\Player.PREFAB", {-100, -102}}, // lower-cased, backslashes turned
        {"player.prefab", {-101}},                        // first key in key order with that last component
        {"player", {-104, -101, -100, -102}},             // bare name: every file name, in index order
        {"sub/player", {}},                               // a slash and no exact key: nothing
        {"assets/upper/thing.asset", {}},                 // stored capitals are never found
        {"missing.asset", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ids, Ids(m_Bundle->FindAssetRange(c.name))) << c.name;

    std::vector<std::string> scenes;
    // Without the streamed scene flag the bundle reports no scenes, whatever its container holds.
    m_Bundle->GetSceneNames(scenes);
    EXPECT_TRUE(scenes.empty());
    m_Bundle->m_IsStreamedSceneAssetBundle = true;
    m_Bundle->GetSceneNames(scenes);
    // Every container entry gives one name, so the path that is stored twice counts twice.
    ASSERT_EQ(6u, scenes.size());
    EXPECT_EQ("Thing", scenes[0]); // "assets/Upper/..." sorts first (byte order)
    EXPECT_EQ("player", scenes[1]);
}

TEST_F(AssetBundleObjectTest, AssetIndexAndPreloadSlices)
{
    Fill();
    dynamic_array<int32_t> out;
    // Listed twice: indexed by the entry whose key sorts first ("assets/prefabs/player.prefab").
    ASSERT_TRUE(m_Bundle->AppendPreloadSliceForAsset(-100, out));
    // The other entry of -100, under assets/z/twice.asset, has size 1 and would have given only
    // -10.
    EXPECT_EQ((std::vector<int32_t>{-10, -20}), std::vector<int32_t>(out.begin(), out.end()));
    out.clear();
    // An unknown ID and 0 both return false and append nothing.
    EXPECT_FALSE(m_Bundle->AppendPreloadSliceForAsset(-999, out));
    EXPECT_FALSE(m_Bundle->AppendPreloadSliceForAsset(0, out));
    EXPECT_TRUE(out.empty());

    // Damaged slices: past the table they are cut at its end; negative values are refused.
    struct Case
    {
        int32_t index, size;
        bool ok;
        size_t first, end;
    };
    // The table has 4 slots. {3, 5} would end at 8 and is cut to 4, while {10, 2} starts past the
    // end, so both limits become 4 and the slice is empty but still valid. Twice 0x7FFFFFFF adds
    // up to 4294967294, which does not fit in int32_t, so the sum must not be formed in that type.
    const std::vector<Case> cases = {{3, 5, true, 3, 4},          {10, 2, true, 4, 4},
                                     {0, 0x7FFFFFFF, true, 0, 4}, {0x7FFFFFFF, 0x7FFFFFFF, true, 4, 4},
                                     {-1, 1, false, 0, 0},        {0, -3, false, 0, 0}};
    for (const Case& c : cases)
    {
        // 99 is a limit that no case expects, so a call that returns true without setting its
        // outputs is noticed.
        size_t first = 99, end = 99;
        EXPECT_EQ(c.ok, m_Bundle->GetPreloadSlice(Info(c.index, c.size, 1), &first, &end)) << c.index;
        if (c.ok)
        {
            EXPECT_EQ(c.first, first) << c.index << " " << c.size;
            EXPECT_EQ(c.end, end) << c.index << " " << c.size;
        }
    }
    // The same rules seen through the asset index: the negative size is refused, and the slice of
    // 100 is cut to slots 2 and 3, which hold -30 and -40.
    m_Bundle->m_Container.emplace("assets/bad.asset", Info(2, -5, -200));
    m_Bundle->m_Container.emplace("assets/long.asset", Info(2, 100, -201));
    m_Bundle->RebuildLookups();
    // A refused slice must leave out empty, or the comparison after the next call would fail.
    EXPECT_FALSE(m_Bundle->AppendPreloadSliceForAsset(-200, out));
    ASSERT_TRUE(m_Bundle->AppendPreloadSliceForAsset(-201, out));
    EXPECT_EQ((std::vector<int32_t>{-30, -40}), std::vector<int32_t>(out.begin(), out.end()));
}

TEST_F(AssetBundleObjectTest, TypeTreeLayout)
{
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*m_Bundle, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("AssetBundle", root.Type());
    // The safe reader uses the stored version of the root to decide how older data is converted,
    // as SafeReadOfStoredVersions shows.
    EXPECT_EQ(3, root->m_Version);
    std::vector<std::string> names;
    // Only direct children are visited, in the order in which the fields lie in the stream, so
    // moving a field breaks this check on purpose.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_PreloadTable", "m_Container", "m_MainAsset",
                                        "m_ClassVersionMap", "m_RuntimeCompatibility", "m_AssetBundleName",
                                        "m_Dependencies", "m_IsStreamedSceneAssetBundle"}),
              names);
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
    };
    // Fields of variable length have size -1. An AssetInfo takes 20 bytes: 4 for the preload
    // index, 4 for the preload size and 12 for the pointer. A dot in the path leads to a nested
    // field.
    const std::vector<Case> cases = {{"m_Container", "map", -1},
                                     {"m_MainAsset", "AssetInfo", 20},
                                     {"m_MainAsset.asset", "PPtr<Object>", 12},
                                     {"m_ClassVersionMap", "map", -1},
                                     {"m_RuntimeCompatibility", "unsigned int", 4},
                                     {"m_IsStreamedSceneAssetBundle", "bool", 1}};
    for (const Case& c : cases)
    {
        TypeTreeIterator node = SerializedFile::FindTypeTreeNode(root, c.path);
        // Ends the test when the field is missing, because the checks below dereference the node.
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(c.type, node.Type()) << c.path;
        EXPECT_EQ(c.size, node->m_ByteSize) << c.path;
    }
}

TEST_F(AssetBundleObjectTest, StreamRoundTripRebuildsLookupsAndClearsCompatibility)
{
    Fill();
    m_Bundle->SetName("bundle");
    m_Bundle->m_AssetBundleName.Assign("named", kMemString);
    m_Bundle->m_Dependencies.resize(2);
    m_Bundle->m_Dependencies[0].Assign("dep-a", kMemString);
    m_Bundle->m_Dependencies[1].Assign("dep-b", kMemString);
    m_Bundle->m_ClassVersionMap = {{48, 1}, {115, 2}};
    // Differs from the 1 of a new object, so finding 0 in the copy shows that the field was really
    // read.
    m_Bundle->m_RuntimeCompatibility = 0;
    m_Bundle->m_IsStreamedSceneAssetBundle = true;

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        m_Bundle->TransferStreamWrite(writer);
        // The bytes are used only after EndWriting, when the cached writer has handed everything
        // over.
        writer.GetCachedWriter().EndWriting();
    }
    // The last field is a one-byte bool, so the stream must be padded after it to reach a multiple
    // of 4.
    EXPECT_EQ(0u, bytes.size() % 4);

    AssetBundle* copy = CreateObjectOfClass<AssetBundle>();
    EXPECT_EQ(1u, copy->m_RuntimeCompatibility);
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader;
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        copy->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
    EXPECT_STREQ("bundle", copy->GetName());
    EXPECT_STREQ("named", copy->m_AssetBundleName.c_str());
    ASSERT_EQ(2u, copy->m_Dependencies.size());
    EXPECT_STREQ("dep-b", copy->m_Dependencies[1].c_str());
    EXPECT_EQ(m_Bundle->m_ClassVersionMap, copy->m_ClassVersionMap);
    EXPECT_EQ(0u, copy->m_RuntimeCompatibility);
    EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(m_Bundle->m_Container.size(), copy->m_Container.size());
    // Nothing here calls RebuildLookups on the copy, so this lookup and the one by asset ID below
    // work only if reading has rebuilt them.
    EXPECT_EQ(Ids(m_Bundle->FindAssetRange("player")), Ids(copy->FindAssetRange("player")));
    dynamic_array<int32_t> out;
    EXPECT_TRUE(copy->AppendPreloadSliceForAsset(-104, out));
    Object::DeleteInstance(copy);
}

TEST_F(AssetBundleObjectTest, RuntimeAndClassVersionChecks)
{
    std::string message;
    m_Bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(CheckAssetBundleRuntimeCompatibility(*m_Bundle, "b.torvo3d", message));
    EXPECT_EQ("The AssetBundle 'b.torvo3d' could not be loaded because it is not compatible with this newer "
              "version of the Torvo runtime. Rebuild the AssetBundle to fix this error.",
              message);
    m_Bundle->m_RuntimeCompatibility = 5;
    EXPECT_TRUE(CheckAssetBundleRuntimeCompatibility(*m_Bundle, "b.torvo3d", message));
    // The text from the refused check above is still in message, so a check that passes has to
    // clear it.
    EXPECT_TRUE(message.empty());

    RegisterRuntimeClassVersion(BundleOtherAsset::kClassID, 1, 2);
    // The third argument goes into the high 16 bits and the second into the low 16 bits: versions
    // 1 and 2 give 131073.
    EXPECT_EQ((2u << 16) | 1u, GetRuntimeClassVersionRegistry()[BundleOtherAsset::kClassID]);
    // One bit per class ID marks the classes a bundle uses. No bit is ever set in unused.
    std::bitset<kSerializedFileClassIDSetSize> unused, used;
    // The shader class registers its oldest readable version at start-up.
    const auto shader = GetRuntimeClassVersionRegistry().find(48);
    ASSERT_NE(GetRuntimeClassVersionRegistry().end(), shader);
    EXPECT_EQ((1u << 16) | 1u, shader->second);
    // Class 48 is registered but absent from the map below, so the bundle is refused as soon as it
    // uses that class and accepted while it does not.
    used.set(48);
    m_Bundle->m_ClassVersionMap = {{20, 5}, {115, 1}};
    EXPECT_TRUE(CheckAssetBundleClassVersions(*m_Bundle, unused, "b", message));
    EXPECT_FALSE(CheckAssetBundleClassVersions(*m_Bundle, used, "b", message));
    EXPECT_NE(std::string::npos,
              message.find("could not be loaded because it contains run-time classes of "
                           "incompatible version. Rebuild the AssetBundle to fix this error. "
                           "Incompatible class: "));
    // With version 1 of class 48 listed, the same set of used classes passes. The entries for 20
    // and 115 play no part, as their bits are not set.
    m_Bundle->m_ClassVersionMap = {{20, 5}, {48, 1}, {115, 1}};
    EXPECT_TRUE(CheckAssetBundleClassVersions(*m_Bundle, used, "b", message));
    EXPECT_TRUE(message.empty());
    // 47 lies between the stored keys 20 and 48. A missing class must give the end, not the next
    // larger key.
    EXPECT_EQ(m_Bundle->m_ClassVersionMap.end(), FindClassVersion(m_Bundle->m_ClassVersionMap, 47));
    // The registry is shared by the whole process, so the entry is taken out again for the tests
    // that follow.
    GetRuntimeClassVersionRegistry().erase(BundleOtherAsset::kClassID);
}

// The fuzz target's starting corpus: stream forms of a filled bundle, an empty one and one whose stored
// slices are damaged; written when TORVO_WRITE_BUNDLE_CORPUS names a folder. Each form reads back.
TEST_F(AssetBundleObjectTest, Corpus)
{
    // Returns the stream form as plain Bytes, so the inputs can be kept and written out after the
    // bundle has changed.
    auto streamOut = [](AssetBundle& bundle)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        bundle.TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
        return Bytes(bytes.begin(), bytes.end());
    };
    std::vector<std::pair<std::string, Bytes>> inputs;
    // All three inputs come from the same bundle as it grows, with 0, 6 and 8 entries, so the
    // order of these steps matters.
    inputs.emplace_back("empty", streamOut(*m_Bundle));
    Fill();
    m_Bundle->m_ClassVersionMap = {{48, 1}};
    inputs.emplace_back("filled", streamOut(*m_Bundle));
    // The lookups are not rebuilt here, because the bundle is only streamed out and the stored
    // slices are meant to stay damaged.
    m_Bundle->m_Container.emplace("assets/bad.asset", Info(-1, 7, -300));
    m_Bundle->m_Container.emplace("assets/long.asset", Info(3, 0x7FFFFFFF, -301));
    inputs.emplace_back("damaged_slices", streamOut(*m_Bundle));

    for (const auto& input : inputs)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(input.second.data(), input.second.data() + input.second.size());
        AssetBundle* copy = CreateObjectOfClass<AssetBundle>();
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader;
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        copy->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        // The bundle holds 8 entries by now. The filled form was taken before the two damaged ones
        // were added, hence 8 - 2 = 6.
        EXPECT_EQ(input.first == "empty" ? 0u
                                         : m_Bundle->m_Container.size() - (input.first == "filled" ? 2 : 0),
                  copy->m_Container.size())
            << input.first;
        Object::DeleteInstance(copy);
        // Without the variable the test only checks that each form reads back.
        if (const char* target = std::getenv("TORVO_WRITE_BUNDLE_CORPUS"))
        {
            EXPECT_TRUE(filestest::WriteText(std::string(target) + "/" + input.first,
                                             std::string(input.second.begin(), input.second.end())));
        }
    }
}

namespace
{
// The first stored layout of the bundle object: a map from path to asset and a plain main asset.
struct BundleLayoutV1
{
    std::string m_Name;
    std::multimap<std::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;

    DECLARE_SERIALIZE(AssetBundle)
};
// The type tree and the bytes of the old layout both come from running this function with
// different writers, so their fields agree in order.
template <class TransferFunction> void BundleLayoutV1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TRANSFER(m_Name);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
}

dynamic_array<uint8_t> StreamBytes(AssetBundle& bundle)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    bundle.TransferStreamWrite(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// The tree must describe the layout the bytes were written in: the reader finds the fields through
// it and converts them to the bundle's present form.
void SafeRead(AssetBundle& bundle, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    bundle.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

TEST_F(AssetBundleObjectTest, SafeReadOfStoredVersions)
{
    Fill();
    m_Bundle->m_RuntimeCompatibility = 5;
    m_Bundle->m_AssetBundleName.Assign("stored", kMemString);
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        m_Bundle->TransferTypeTree(writer);
    }
    const dynamic_array<uint8_t> bytes = StreamBytes(*m_Bundle);
    // Both passes read the same bytes; only the version in the tree changes. Version 2 therefore
    // has to reset the compatibility value to 0 even though the stream holds a 5.
    for (int16_t version : {3, 2})
    {
        // Node 0 is the root, which carries the version of the whole object.
        tree.GetNode(0).m_Version = version;
        AssetBundle* read = CreateObjectOfClass<AssetBundle>();
        SafeRead(*read, tree, bytes);
        EXPECT_EQ(version == 3 ? 5u : 0u, read->m_RuntimeCompatibility) << version;
        EXPECT_STREQ("stored", read->m_AssetBundleName.c_str());
        EXPECT_EQ(Ids(m_Bundle->FindAssetRange("player")), Ids(read->FindAssetRange("player")));
        Object::DeleteInstance(read);
    }

    // Version 1: entries get preload index and size 0; the other fields keep their values.
    BundleLayoutV1 old;
    old.m_Name = "old";
    old.m_Container.emplace("assets/a.asset", PPtr<Object>::FromInstanceID(-500));
    old.m_Container.emplace("assets/b.asset", PPtr<Object>::FromInstanceID(-502));
    // Two assets stored under one path: both entries come back, in stored order.
    old.m_Container.emplace("assets/b.asset", PPtr<Object>::FromInstanceID(-504));
    old.m_MainAsset = PPtr<Object>::FromInstanceID(-502);
    TypeTree oldTree;
    {
        TypeTreeWriter writer(oldTree);
        TransferRootTypeTree(old, "AssetBundle", writer);
    }
    dynamic_array<uint8_t> oldBytes;
    {
        MemoryCacheWriter cache(oldBytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        old.Transfer(writer);
        writer.GetCachedWriter().EndWriting();
    }
    AssetBundle* read = CreateObjectOfClass<AssetBundle>();
    // The old layout has no such field. A value set before the read shows that reading leaves it
    // alone.
    read->m_AssetBundleName.Assign("kept", kMemString);
    SafeRead(*read, oldTree, oldBytes);
    EXPECT_STREQ("old", read->GetName());
    // An exception to the kept fields: a new object has 1 here, and reading version 1 data sets it
    // to 0, so the compatibility check refuses such a bundle.
    EXPECT_EQ(0u, read->m_RuntimeCompatibility);
    EXPECT_STREQ("kept", read->m_AssetBundleName.c_str());
    ASSERT_EQ(3u, read->m_Container.size());
    EXPECT_EQ((std::vector<int32_t>{-502, -504}), Ids(read->FindAssetRange("assets/b.asset")));
    const AssetInfo& b = read->m_Container.find("assets/b.asset")->second;
    EXPECT_EQ(0, b.preloadIndex);
    EXPECT_EQ(0, b.preloadSize);
    EXPECT_EQ(-502, b.asset.GetInstanceID());
    // The old main asset was a plain pointer and has to arrive inside an AssetInfo.
    EXPECT_EQ(-502, read->m_MainAsset.asset.GetInstanceID());
    // Finding the asset by its bare file name shows that the lookups are rebuilt after a
    // conversion too.
    EXPECT_EQ((std::vector<int32_t>{-500}), Ids(read->FindAssetRange("a")));
    Object::DeleteInstance(read);
}
