// The level file reader over writer-made files, recorded by a sink: the records in file order, and for
// damaged files the error, its byte offset and what was handed over before it. Also the level end's
// goal filters and indicator call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/audio/ObjectDataReader.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/level/LevelGoals.h"
#include "game/terrain/LevelFile.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "tools/levelwriter/LevelWriter.h"

namespace
{
namespace lw = levelwriter;

struct Recorder final : levelfile::Sink
{
    std::vector<std::string> events;
    std::vector<levelfile::TerrainRecord> terrains;
    int32_t next = 0;
    int32_t Group(int32_t parent, const levelfile::GroupRecord& g) override
    {
        events.push_back("group " + g.name + " in " + std::to_string(parent));
        return next++;
    }
    int32_t PrefabInstance(int32_t parent, const levelfile::PrefabRecord& p) override
    {
        events.push_back("prefab " + p.name + " #" + std::to_string(p.prefabIndex) + " in " +
                         std::to_string(parent));
        return next++;
    }
    bool Terrain(int32_t, const levelfile::TerrainRecord& t, std::string&) override
    {
        events.push_back("terrain");
        terrains.push_back(t);
        return true;
    }
    bool ComponentData(int32_t, std::span<const uint8_t> text, std::string&) override
    {
        events.push_back("data " + std::string(text.begin(), text.end()));
        return true;
    }
};

levelfile::Result Read(const std::vector<uint8_t>& bytes, Recorder& sink, int32_t prefabs = 2,
                       int32_t refs = 1)
{
    levelfile::Reader reader(bytes, levelfile::Limits{prefabs, refs}, sink);
    return reader.ReadObjects();
}

TEST(LevelFile, TheSampleLevelArrivesInFileOrder)
{
    Recorder sink;
    const levelfile::Result result = Read(lw::Write(lw::SampleLevel()), sink);
    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<std::string> expected = {"group Scenery in -1",
                                               "prefab Sign #1 in 0",
                                               "data object Sign\n. LevelDataObject m_levelName Level 7",
                                               "group Props in 0",
                                               "prefab Crate #1 in 2",
                                               "prefab Ground #0 in -1",
                                               "terrain"};
    EXPECT_EQ(sink.events, expected);
    const levelfile::TerrainRecord& t = sink.terrains.at(0);
    EXPECT_EQ(t.fill.positions.size(), 7u);
    EXPECT_EQ(t.edge.positions.size(), 10u);
    EXPECT_FLOAT_EQ(t.fillColor.r, 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(t.fillColor.a, 1.0f);
    EXPECT_EQ(t.controlMarker, 1);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(levelfile::ProbeImageSize(t.controlImage, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(t.hasCollider);
}

// Each damaged file stops with its reason at the damaged byte and keeps what came before.
TEST(LevelFile, DamagedFilesStopAtTheDamage)
{
    const std::vector<uint8_t> whole = lw::Write(lw::SampleLevel());
    std::vector<lw::Object> badIndex = lw::SampleLevel();
    badIndex[1].prefabIndex = -1;
    std::vector<lw::Object> badReference = lw::SampleLevel();
    badReference[1].terrain.fillTextureIndex = 5;
    std::vector<lw::Object> negativeChildren = {lw::SampleLevel()[0]};
    negativeChildren[0].overrideChildCount = true;
    negativeChildren[0].childCount = -3;
    std::vector<lw::Object> hugeImage = lw::SampleLevel();
    hugeImage[1].terrain.controlImage = lw::EncodePng(1, 1, {0, 0, 0, 0});
    hugeImage[1].terrain.controlImage[16] = 0x01; // width 16777217, decoded never
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* error;
        size_t events;
    } cases[] = {
        {"empty level", lw::Write({}), true, "", 0},
        {"truncated", lw::Write(lw::SampleLevel(), lw::Damage{.truncateAt = whole.size() - 1}), false,
         "unexpected end of file", 6},
        {"huge count", lw::Write(lw::SampleLevel(), lw::Damage{.hugeObjectCount = true}), false,
         "object count is negative or larger than the file", 0},
        {"negative count", lw::Write(lw::SampleLevel(), lw::Damage{.negativeObjectCount = true}), false,
         "object count is negative or larger than the file", 0},
        {"overlong length", lw::Write(lw::SampleLevel(), lw::Damage{.overlongFirstName = true}), false,
         "string length longer than 5 bytes", 0},
        {"deep nesting", lw::Write(lw::SampleLevel(), lw::Damage{.nestGroups = 300}), false,
         "groups nested deeper than 256", 256},
        {"bad prefab index", lw::Write(badIndex), false, "prefab index out of range", 5},
        {"bad reference index", lw::Write(badReference), false, "fill texture index out of range", 6},
        {"negative child count", lw::Write(negativeChildren), true, "", 1},
        {"huge image", lw::Write(hugeImage), false, "control image larger than 16384 on a side", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder sink;
        const levelfile::Result result = Read(c.bytes, sink);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(sink.events.size(), c.events);
        EXPECT_LE(result.errorOffset, c.bytes.size());
    }
    // The offset names the damaged element: the object count of the huge-count file.
    Recorder sink;
    EXPECT_EQ(Read(lw::Write(lw::SampleLevel(), lw::Damage{.hugeObjectCount = true}), sink).errorOffset, 0u);
    Recorder indexSink;
    const std::vector<uint8_t> bad = lw::Write(badIndex);
    const levelfile::Result r = Read(bad, indexSink);
    EXPECT_EQ(bad[r.errorOffset], 0xFF); // the low byte of index -1
}

TEST(LevelFile, ImageSizesComeFromTheHeaders)
{
    int32_t w = 0, h = 0;
    EXPECT_TRUE(levelfile::ProbeImageSize(lw::EncodePng(3, 2, std::vector<uint8_t>(24, 0)), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00,
                                       0x0B, 0x08, 0x00, 0x10, 0x50, 0x00, 0x01, 0x01, 0x11, 0x00};
    EXPECT_TRUE(levelfile::ProbeImageSize(jpeg, w, h));
    EXPECT_EQ(w, 0x5000);
    EXPECT_EQ(h, 16);
    EXPECT_FALSE(levelfile::ProbeImageSize(std::vector<uint8_t>{1, 2, 3}, w, h));
}

// The level end keeps the goals of kind 4 and needs all of them to pass; other kinds are never tested.
TEST(LevelEndGoals, FiltersKeepKindFourGoals)
{
    auto* screen =
        rt::NewObject<TorvoEngine::GameObject>(rt::StringNew("End"))->AddComponent<LevelEndScreen>();
    EXPECT_TRUE(screen->AllKind4GoalsPass()); // no goal of kind 4: nothing to test
    auto* other = rt::NewObject<LevelGoal>(1, 2);
    auto* kept = rt::NewObject<LevelGoal>(2, 4);
    screen->m_goals->Add(other);
    screen->m_goals->Add(kept);
    EXPECT_FALSE(LevelEndScreen::IsKind4Goal(other));
    EXPECT_TRUE(LevelEndScreen::IsKind4Goal(kept));
    EXPECT_FALSE(screen->AllKind4GoalsPass());
    kept->m_satisfied = true;
    EXPECT_TRUE(screen->AllKind4GoalsPass()); // the unsatisfied goal of kind 2 does not count
    EXPECT_THROW(LevelEndScreen::IsKind4Goal(nullptr), rt::ManagedException);
    EXPECT_THROW(LevelEndScreen::GoalTest(nullptr), rt::ManagedException);
}

TEST(LevelEndGoals, TheIndicatorCallHighlightsTheSingleton)
{
    EXPECT_THROW(LevelEndScreen::HighlightIndicator(), rt::ManagedException);
    auto* object = rt::NewObject<TorvoEngine::GameObject>(rt::StringNew("Indicator"));
    auto* player = object->AddComponent<SoundEffectPlayer>();
    ASSERT_EQ(SoundEffectPlayer::get_Instance(), player);
    LevelEndScreen::HighlightIndicator();
    EXPECT_TRUE(player->get_Highlight());
    EXPECT_EQ(player->get_DisplayState(), 2);
    player->SetHighlight(false);
    EXPECT_EQ(player->get_DisplayState(), 3);
    TorvoEngine::Object::DestroyImmediate(object);
    EXPECT_EQ(SoundEffectPlayer::get_Instance(), nullptr);
}

// The component-data text sets the stored fields of the target's hierarchy by name, and nothing else.
TEST(ObjectDataText, RecordsSetStoredFieldsOfTheTargetsHierarchy)
{
    namespace TE = TorvoEngine;
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Island"));
    auto* terrain = target->AddComponent<TerrainMeshBuilder>();
    auto* child = rt::NewObject<TE::GameObject>(rt::StringNew("Flag"));
    child->get_transform()->set_parent(target->get_transform());
    auto* indicator = child->AddComponent<SoundEffectPlayer>();
    auto* texture = rt::NewObject<TE::Texture2D>(2, 2);
    auto* references = rt::NewObject<rt::List<TE::Object*>>();
    references->Add(texture);
    auto apply = [&](const char* text)
    {
        return ObjectDataReader::ApplyTo(target,
                                         rt::NewObject<ObjectDataReader>(rt::StringNew(text), references, 0));
    };

    EXPECT_EQ(apply("object Island\n"
                    ". TerrainMeshBuilder m_closed true\n"
                    ". TerrainMeshBuilder m_fillTiling 2.5 4\n"
                    ". TerrainMeshBuilder m_fillTexture @0\n"
                    "Flag SoundEffectPlayer m_displayState 7\n"
                    ". TerrainMeshBuilder m_fillFaultLogged true\n" // run-time state: skipped
                    ". TerrainMeshBuilder m_fillTexture @4\n"       // no such reference: skipped
                    ". Missing m_closed false\n"                    // no such component: skipped
                    "Nowhere SoundEffectPlayer m_displayState 1\n"  // no such child: skipped
                    ". TerrainMeshBuilder m_closed maybe"),         // not a bool: skipped
              4);
    EXPECT_TRUE(terrain->m_closed);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.x, 2.5f);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.y, 4.0f);
    EXPECT_EQ(terrain->m_fillTexture, texture);
    EXPECT_EQ(indicator->get_DisplayState(), 7);
    EXPECT_FALSE(terrain->m_fillFaultLogged);
    // A first record naming another object, or none, changes nothing.
    EXPECT_EQ(apply("object Other\n. TerrainMeshBuilder m_closed false"), 0);
    EXPECT_EQ(apply(". TerrainMeshBuilder m_closed false"), 0);
    EXPECT_TRUE(terrain->m_closed);
    TE::Object::DestroyImmediate(target);
    TE::Object::DestroyImmediate(texture);
}

// Object data is input: a record whose value does not read is skipped with one warning naming its line,
// and the records after it still apply.
TEST(ObjectDataText, AMalformedValueSkipsItsRecordWithOneWarningAndTheReaderGoesOn)
{
    namespace TE = TorvoEngine;
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Island"));
    auto* terrain = target->AddComponent<TerrainMeshBuilder>();
    auto* child = rt::NewObject<TE::GameObject>(rt::StringNew("Flag"));
    child->get_transform()->set_parent(target->get_transform());
    auto* indicator = child->AddComponent<SoundEffectPlayer>();
    const float tilingBefore = terrain->m_fillTiling.x;
    objects_test::LogCapture logs;
    const int32_t applied = ObjectDataReader::ApplyTo(
        target, rt::NewObject<ObjectDataReader>(rt::StringNew("object Island\n"
                                                              ". TerrainMeshBuilder m_fillTiling 1,5 2\n"
                                                              "\n"
                                                              "Flag SoundEffectPlayer m_displayState 3x\n"
                                                              ". TerrainMeshBuilder m_closed true\n"
                                                              ". TerrainMeshBuilder m_fillTiling 3\n"
                                                              "Flag SoundEffectPlayer m_displayState 5\n"),
                                                nullptr, 0));
    EXPECT_EQ(applied, 2) << "the two good records after the bad ones";
    EXPECT_TRUE(terrain->m_closed);
    EXPECT_EQ(indicator->get_DisplayState(), 5);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.x, tilingBefore) << "a decimal comma is no number: nothing is set";
    EXPECT_EQ(logs.Count("Object data line "), 3u);
    EXPECT_EQ(
        logs.Count("Object data line 2: the value of TerrainMeshBuilder.m_fillTiling does not read (1,5 2)"),
        1u);
    EXPECT_EQ(
        logs.Count("Object data line 4: the value of SoundEffectPlayer.m_displayState does not read (3x)"),
        1u);
    EXPECT_EQ(
        logs.Count("Object data line 6: the value of TerrainMeshBuilder.m_fillTiling does not read (3)"), 1u)
        << "too few parts for a vector";
    TE::Object::DestroyImmediate(target);
}
} // namespace
