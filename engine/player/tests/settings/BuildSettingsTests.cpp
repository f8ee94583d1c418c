/*
 * Checks that build settings keep their byte layout, survive a write and a read, and answer
 * lookups by key or scene name. The tests build an object in a holder, fill its public fields,
 * turn it into bytes with WriteObject and load those into a second object, either directly or
 * matched against a type tree. Reading has a duty that writing lacks: it puts the hash maps in key
 * order, which the lookups depend on. The expected offsets follow from field order and padding to
 * four bytes, so a new or moved field shifts the numbers here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interfaces/BuildSettings.h"
#include "engine/player/tests/settings/SettingsTestSupport.h"

using namespace settings_test;

namespace
{
// Sets just the first and last byte, one in each 64-bit half, so a test can choose which half
// decides a comparison. Comparing two results also relies on the fourteen bytes between them
// starting out the same.
Hash128 MakeHash(uint8_t first, uint8_t last = 0)
{
    Hash128 h;
    h.bytes[0] = first;
    h.bytes[15] = last;
    return h;
}

// Owns one settings object and deletes it on scope exit, also when a failed ASSERT returns early
// from the test. It must not be copied, since both holders would delete the same object.
struct BuildSettingsHolder
{
    BuildSettings* settings = CreateObjectOfClass<BuildSettings>();
    ~BuildSettingsHolder() { Object::DeleteInstance(settings); }
};

TEST(BuildSettingsTest, DefaultsAndFlagBytesLayout)
{
    BuildSettingsHolder h;
    BuildSettings& s = *h.settings;
    EXPECT_EQ(s.m_Version, "1.6.0");
    EXPECT_TRUE(s.hasShadows && s.hasSoftShadows && s.hasLocalLightShadows && s.enableDynamicBatching &&
                s.isDebugBuild && s.usesOnMouseEvents);
    EXPECT_FALSE(s.isEmbedded || s.hasClusterRendering);

    // A mix of set and cleared flags, so that two neighbours stored in the wrong order show up in
    // the byte comparison below.
    s.isEmbedded = true;
    s.hasShadows = false;
    s.hasSoftShadows = true;
    s.hasLocalLightShadows = false;
    s.enableDynamicBatching = true;
    s.isDebugBuild = false;
    s.usesOnMouseEvents = true;
    s.hasClusterRendering = true;
    const dynamic_array<uint8_t> bytes = WriteObject(s);
    // Three empty string arrays, then the fourteen flags in their stored order, reserved bytes 0.
    const uint8_t expected[14] = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1};
    // Guards the raw indexing that follows: 12 bytes of counts, 14 flags, 2 of padding and 12 for
    // the version make 40, and the last byte read is 36.
    ASSERT_GE(bytes.size(), 12u + 14u + 2u + 12u);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(bytes[12 + i], expected[i]) << "flag byte " << i;
    EXPECT_EQ(bytes[26], 0);
    EXPECT_EQ(bytes[27], 0);
    // Then the version string at the next multiple of four.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 28), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 32, 5), "1.6.0");
    // Version (4 + 5 -> 12), token (4), two empty maps and an empty array.
    EXPECT_EQ(bytes.size(), 28u + 12u + 4u + 4u + 4u + 4u);

    // Reserved bytes set in stored data are dropped and written back as 0.
    dynamic_array<uint8_t> stored = bytes;
    // These are the flag positions with no field behind them; position 4 is isEmbedded, and 6 to 8
    // are the shadow flags.
    for (int i : {0, 1, 2, 3, 5, 9})
        stored[12 + i] = 1;
    stored[12 + 6] = 1; // hasShadows
    BuildSettingsHolder copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.settings, stored, 0));
    EXPECT_TRUE(copy.settings->hasShadows);
    EXPECT_TRUE(copy.settings->isEmbedded);
    // A new object starts with this flag true, so false proves that it came from the stored byte.
    EXPECT_FALSE(copy.settings->isDebugBuild);
    const dynamic_array<uint8_t> rewritten = WriteObject(*copy.settings);
    for (int i : {0, 1, 2, 3, 5, 9})
        EXPECT_EQ(rewritten[12 + i], 0) << i;
}

TEST(BuildSettingsTest, RoundTripSortsMapsAndAnswersLookups)
{
    BuildSettingsHolder h;
    BuildSettings& s = *h.settings;
    s.scenes = {"Assets/Menu.torvo", "Assets/Game.torvo"};
    s.preloadedPlugins = {"plug"};
    s.enabledVRDevices = {"None", "Other"};
    s.m_AuthToken = "token";
    // Descending on purpose: unlike the maps, this list must come back in the order it was
    // written.
    s.m_GraphicsAPIs = {16, 11, 8};
    // Stored out of order: a read must sort them so the halving lookups work.
    s.runtimeClassHashes = {{141, MakeHash(3)}, {1, MakeHash(1)}, {129, MakeHash(2)}};
    Hash128 lowSecondWord = MakeHash(0, 1);
    // Here the first word is large and the second zero, the reverse of the key above. Comparing
    // the second word first would swap the two entries.
    Hash128 highFirstWord = MakeHash(9, 0);
    s.scriptHashes = {{highFirstWord, MakeHash(7)}, {lowSecondWord, MakeHash(6)}};

    // Writing leaves the order of the maps alone, so these bytes still hold the keys as 141, 1,
    // 129.
    const dynamic_array<uint8_t> bytes = WriteObject(s);
    BuildSettingsHolder copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.settings, bytes, 0));
    BuildSettings& c = *copy.settings;
    EXPECT_EQ(c.scenes, s.scenes);
    EXPECT_EQ(c.preloadedPlugins, s.preloadedPlugins);
    EXPECT_EQ(c.enabledVRDevices, s.enabledVRDevices);
    EXPECT_EQ(c.m_AuthToken, "token");
    EXPECT_EQ(c.m_GraphicsAPIs, s.m_GraphicsAPIs);
    ASSERT_EQ(c.runtimeClassHashes.size(), 3u);
    EXPECT_EQ(c.runtimeClassHashes[0].first, 1);
    EXPECT_EQ(c.runtimeClassHashes[2].first, 141);
    EXPECT_EQ(c.GetRuntimeClassHash(129), MakeHash(2));
    EXPECT_EQ(c.GetRuntimeClassHash(141), MakeHash(3));
    // 130 falls between the stored keys 129 and 141, so a search that stops at the nearest entry
    // without testing for equality would wrongly return the hash of 141.
    EXPECT_TRUE(c.GetRuntimeClassHash(130).IsZero());
    // Compared by the first 64-bit word, then the second.
    EXPECT_EQ(c.scriptHashes[0].first, lowSecondWord);
    EXPECT_EQ(c.GetScriptHash(highFirstWord), MakeHash(7));
    EXPECT_EQ(c.GetScriptHash(lowSecondWord), MakeHash(6));
    EXPECT_TRUE(c.GetScriptHash(MakeHash(5)).IsZero());

    // A second write of the read object gives the bytes of the sorted original.
    std::swap(s.runtimeClassHashes[0], s.runtimeClassHashes[1]);
    // Together the swaps take the keys from 141, 1, 129 to 1, 141, 129 and then to 1, 129, 141.
    std::swap(s.runtimeClassHashes[1], s.runtimeClassHashes[2]);
    std::swap(s.scriptHashes[0], s.scriptHashes[1]);
    const dynamic_array<uint8_t> sortedBytes = WriteObject(s);
    const dynamic_array<uint8_t> again = WriteObject(c);
    // Must stop the test on a mismatch, because std::equal below takes no end for the second range
    // and would read past it.
    ASSERT_EQ(again.size(), sortedBytes.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), sortedBytes.begin()));

    // The type-tree-matching read of the same bytes gives the same object.
    TypeTree tree;
    TypeTreeOf(s, tree);
    BuildSettingsHolder matched;
    SafeRead(*matched.settings, tree, sortedBytes);
    EXPECT_EQ(matched.settings->scenes, s.scenes);
    EXPECT_EQ(matched.settings->GetRuntimeClassHash(141), MakeHash(3));
    EXPECT_EQ(matched.settings->m_GraphicsAPIs, s.m_GraphicsAPIs);
}

TEST(BuildSettingsTest, TypeTreeNamesMapsAndHashBytes)
{
    BuildSettingsHolder h;
    TypeTree tree;
    TypeTreeOf(*h.settings, tree);
    std::vector<std::string> names;
    TypeTreeIterator classHashes, graphicsAPIs;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        names.push_back(it.Name());
        if (names.back() == "runtimeClassHashes")
            classHashes = it;
        if (names.back() == "m_GraphicsAPIs")
            graphicsAPIs = it;
    }
    // Three string arrays, fourteen flag bytes, two strings, then two maps and one list. The
    // reserved flags have nodes too, which is why isEmbedded, flag 4, sits at index 3 + 4 = 7.
    ASSERT_EQ(names.size(), 3u + 14u + 2u + 3u);
    EXPECT_EQ(names[7], "isEmbedded");
    EXPECT_EQ(names[9], "hasShadows");
    EXPECT_EQ(names[16], "hasClusterRendering");
    EXPECT_EQ(names[17], "m_Version");
    EXPECT_EQ(names[18], "m_AuthToken");
    ASSERT_FALSE(classHashes.IsNull());
    EXPECT_STREQ(classHashes.Type(), "map");
    // Goes down to the map's inner node, down again to that node's first child, and across to its
    // sibling, which describes one element.
    TypeTreeIterator pair = classHashes.FirstChild().FirstChild().Next();
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(pair.FirstChild().Name(), "first");
    EXPECT_STREQ(pair.FirstChild().Type(), "int");
    TypeTreeIterator hash = pair.FirstChild().Next();
    EXPECT_STREQ(hash.Name(), "second");
    EXPECT_STREQ(hash.Type(), "Hash128");
    int bytesCount = 0;
    for (TypeTreeIterator b = hash.FirstChild(); !b.IsNull(); b = b.Next(), ++bytesCount)
        EXPECT_EQ(std::string(b.Name()), "bytes[" + std::to_string(bytesCount) + "]");
    EXPECT_EQ(bytesCount, 16);
    EXPECT_STREQ(graphicsAPIs.Type(), "vector");
    EXPECT_STREQ(graphicsAPIs.FirstChild().FirstChild().Next().Type(), "int");
}

TEST(BuildSettingsTest, LevelsAndSceneIndexByName)
{
    BuildSettingsHolder h;
    BuildSettings& s = *h.settings;
    // Two scenes share the file name Menu, and one path lacks the Assets folder, to exercise ties
    // and short paths.
    s.scenes = {"Assets/A/Menu.torvo", "Assets/B/Menu.torvo", "Intro.torvo", "Assets/Scenes/Level1.torvo"};
    s.AfterLoad(0);
    EXPECT_EQ(s.GetLevelPathName(0), "level0");
    EXPECT_EQ(s.GetLevelPathName(3), "level3");
    // Four scenes give the valid indices 0 to 3; outside them the result is an empty string.
    EXPECT_EQ(s.GetLevelPathName(4), "");
    EXPECT_EQ(s.GetLevelPathName(-1), "");

    const std::pair<const char*, int32_t> cases[] = {{"Menu", 0},
                                                     {"B/Menu", 1},
                                                     {"A/Menu", 0},
                                                     {"intro", 2},
                                                     {"Level1", 3},
                                                     {"level1", 3},
                                                     {"Scenes/Level1", 3},
                                                     {"scenes/LEVEL1", 3},
                                                     {"", -1},
                                                     {"Missing", -1},
                                                     {"Assets/Scenes/Level1", -1}};
    // A name matches without extension and in any letter case, either as the bare file name or
    // with its folders below Assets. On a tie the lowest index wins, so Menu gives 0, while B/Menu
    // picks out 1. A name that still starts with Assets finds nothing.
    for (const auto& [name, index] : cases)
        EXPECT_EQ(s.GetSceneIndex(name), index) << name;

    // There is no second AfterLoad here, so the lookup may not answer from scene names left over
    // from the first one.
    s.scenes.clear();
    EXPECT_EQ(s.GetSceneIndex("Menu"), -1);
}
} // namespace
