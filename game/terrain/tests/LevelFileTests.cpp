// The level file reader over writer-made files, recorded by a sink: the records in file order, and for
// damaged files the error, its byte offset and what was handed over before it. Also the level end's
// goal filters and indicator call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ObjectDataReader.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/flow/SwipeCarousel.h"
#include "game/level/LevelGoals.h"
#include "game/terrain/LevelFile.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/ui/level/LevelTimerDisplay.h"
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
    const std::vector<std::string> expected = {
        "group Scenery in -1",
        "prefab Sign #1 in 0",
        "data object Sign\n\tcomponent LevelDataObject\n\t\tstring m_levelName = \"Level-7\"\n\t\t\t\n",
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

// The highlight shows the display with its texts written; its end resets the display's scale but leaves
// it shown. Switching again in the same direction changes nothing.
TEST(LevelEndGoals, TheIndicatorCallHighlightsTheSingleton)
{
    namespace TE = TorvoEngine;
    EXPECT_THROW(LevelEndScreen::HighlightIndicator(), rt::ManagedException);
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("Indicator"));
    auto* player = object->AddComponent<SoundEffectPlayer>();
    player->Awake();
    auto* display = rt::NewObject<TE::GameObject>(rt::StringNew("Display"));
    display->get_transform()->set_parent(object->get_transform());
    display->SetActive(false);
    auto* label = display->AddComponent<TE::TextMesh>();
    label->set_text(rt::StringNew("-"));
    player->m_display = display;
    player->m_texts->Add(label);
    player->m_texts->Add(nullptr); // a missing text is passed over
    player->m_highlightText = rt::StringNew("All goals");
    ASSERT_EQ(SoundEffectPlayer::get_Instance(), player);

    LevelEndScreen::HighlightIndicator();
    EXPECT_TRUE(player->get_Highlight());
    EXPECT_EQ(player->get_DisplayState(), 2);
    EXPECT_TRUE(display->get_activeSelf());
    EXPECT_EQ(rt::StringToUtf8(label->get_text()), "All goals");
    label->set_text(rt::StringNew("-"));
    player->SetHighlight(true); // already highlighted: the texts are not written again
    EXPECT_EQ(rt::StringToUtf8(label->get_text()), "-");

    display->get_transform()->set_localScale(TE::Vector3{2.0f, 2.0f, 1.0f});
    player->SetHighlight(false);
    EXPECT_EQ(player->get_DisplayState(), 3);
    EXPECT_FALSE(player->get_Highlight());
    EXPECT_FLOAT_EQ(display->get_transform()->get_localScale().x, 1.0f);
    TE::Object::DestroyImmediate(object);
    EXPECT_EQ(SoundEffectPlayer::get_Instance(), nullptr);
}

// The object data sets the stored members of the target's hierarchy by name: components found or added,
// children by name, values of every simple kind, structs member by member, and nothing else.
TEST(ObjectDataText, LinesSetTheStoredMembersOfTheTargetsHierarchy)
{
    namespace TE = TorvoEngine;
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Island"));
    auto* terrain = target->AddComponent<TerrainMeshBuilder>();
    auto* child = rt::NewObject<TE::GameObject>(rt::StringNew("Flag"));
    child->get_transform()->set_parent(target->get_transform());
    auto* texture = rt::NewObject<TE::Texture2D>(2, 2);
    auto* references = rt::NewObject<rt::List<TE::Object*>>();
    references->Add(texture);
    auto apply = [&](const char* text)
    {
        return ObjectDataReader::ApplyTo(target,
                                         rt::NewObject<ObjectDataReader>(rt::StringNew(text), references, 0));
    };

    EXPECT_EQ(apply("object Island\n"
                    "\tcomponent Game.TerrainMeshBuilder\n" // qualified: counted from its first '.'
                    "\t\tbool m_closed = True\n"
                    "\t\tVector2 m_fillTiling\n"
                    "\t\t\tfloat x = 2.5\n"
                    "\t\t\tfloat y = -4e1\n"
                    "\t\tref m_fillTexture = 0\n"
                    "\t\tbool m_fillFaultLogged = True\n" // run-time state: not taken
                    "\t\tunknown m_closed = 7\n"          // no value kind: passed over with its lines
                    "\t\t\tint deeper = 1\n"
                    "\tcomponent Missing\n" // no such type: passed over with its lines
                    "\t\tbool m_closed = False\n"
                    "\tobject Nowhere\n"
                    "\t\tcomponent TerrainMeshBuilder\n"
                    "\t\t\tbool m_closed = False\n"
                    "\tobject Flag\n"
                    "\t\tcomponent SoundEffectPlayer\n" // added to the child
                    "\t\t\tint m_displayState = 7\n"
                    "\t\t\tbool enabled = False\n" // the behaviour's switch, through its property
                    "\t\tcomponent Transform\n"
                    "\t\t\tVector3f localPosition\n" // an engine member by name
                    "\t\t\t\tfloat x = 1\n"
                    "\t\t\t\tfloat z = -2\n"
                    "\t\t\tVector3f localScale\n"
                    "\t\t\t\tfloat y = 3\n"),
              1);
    EXPECT_TRUE(terrain->m_closed);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.x, 2.5f);
    EXPECT_FLOAT_EQ(terrain->m_fillTiling.y, -40.0f);
    EXPECT_EQ(terrain->m_fillTexture, texture);
    EXPECT_FALSE(terrain->m_fillFaultLogged);
    auto* indicator = child->GetComponent<SoundEffectPlayer>();
    ASSERT_TRUE(TE::Object::op_Implicit(indicator));
    EXPECT_EQ(indicator->get_DisplayState(), 7);
    EXPECT_FALSE(indicator->get_enabled());
    const TE::Vector3 position = child->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(position.z, -2.0f);
    EXPECT_FLOAT_EQ(child->get_transform()->get_localScale().y, 3.0f);
    EXPECT_FLOAT_EQ(child->get_transform()->get_localScale().x, 0.0f) << "components not named are 0";
    // A reference past the list stores null; a first line naming another object, or none, changes nothing.
    EXPECT_EQ(apply("object Island\n\tcomponent TerrainMeshBuilder\n\t\tref m_fillTexture = 4\n"), 1);
    EXPECT_EQ(terrain->m_fillTexture, nullptr);
    EXPECT_EQ(apply("object Other\n\tcomponent TerrainMeshBuilder\n\t\tbool m_closed = False\n"), 0);
    EXPECT_EQ(apply("\tcomponent TerrainMeshBuilder\n\t\tbool m_closed = False\n"), 0);
    EXPECT_TRUE(terrain->m_closed);
    TE::Object::DestroyImmediate(target);
    TE::Object::DestroyImmediate(texture);
}

// Lists: the count trims from the end (a missing count empties the list), elements replace or insert by
// index, a value list grows by one default element up to its index, object elements come from the
// reference list, and an index past the end is skipped with one warning.
TEST(ObjectDataText, ListsTakeTheirCountAndElementsByIndex)
{
    namespace TE = TorvoEngine;
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Strip"));
    auto* carousel = target->AddComponent<SwipeCarousel>();
    auto* first = rt::NewObject<TE::GameObject>(rt::StringNew("First"));
    auto* second = rt::NewObject<TE::GameObject>(rt::StringNew("Second"));
    auto* references = rt::NewObject<rt::List<TE::Object*>>();
    references->Add(first);
    references->Add(second);
    auto apply = [&](const char* text)
    {
        return ObjectDataReader::ApplyTo(target,
                                         rt::NewObject<ObjectDataReader>(rt::StringNew(text), references, 0));
    };
    objects_test::LogCapture logs;
    EXPECT_EQ(apply("object Strip\n"
                    "\tcomponent SwipeCarousel\n"
                    "\t\tlist m_items\n"
                    "\t\t\tint size = 3\n"
                    "\t\t\telement 0\n"
                    "\t\t\t\tref item = 1\n"
                    "\t\t\telement 1\n"
                    "\t\t\t\tref item = 0\n"
                    "\t\t\telement 5\n" // past the end
                    "\t\t\t\tref item = 0\n"
                    "\t\tfloat m_spacing = 1.5\n"
                    "\t\tint m_damping = 12x\n" // no integer: skipped, the reader goes on
                    "\t\tint m_screenWidth = 640\n"),
              1);
    ASSERT_NE(carousel->m_items, nullptr);
    ASSERT_EQ(carousel->m_items->get_Count(), 2);
    EXPECT_EQ(carousel->m_items->get_Item(0), second);
    EXPECT_EQ(carousel->m_items->get_Item(1), first);
    EXPECT_FLOAT_EQ(carousel->m_spacing, 1.5f);
    EXPECT_EQ(carousel->m_screenWidth, 640);
    EXPECT_EQ(logs.Count("Object data line "), 2u);
    EXPECT_EQ(logs.Count("Object data line 9: the element 5 of m_items lies past the end (2)"), 1u);
    EXPECT_EQ(logs.Count("Object data line 12: the value of m_damping is no integer"), 1u);

    // A smaller count trims from the end; element 1 replaces in place.
    EXPECT_EQ(apply("object Strip\n\tcomponent SwipeCarousel\n\t\tlist m_items\n\t\t\tint size = 1\n"), 1);
    ASSERT_EQ(carousel->m_items->get_Count(), 1);
    EXPECT_EQ(carousel->m_items->get_Item(0), second);
    // No count line: the list is emptied.
    EXPECT_EQ(apply("object Strip\n\tcomponent SwipeCarousel\n\t\tlist m_items\n\t\tfloat m_spacing = 2\n"),
              1);
    EXPECT_EQ(carousel->m_items->get_Count(), 0);
    EXPECT_FLOAT_EQ(carousel->m_spacing, 2.0f);

    // A value list grows by one default element before an index one past its end.
    auto* timer = target->AddComponent<LevelTimerDisplay>();
    EXPECT_EQ(apply("object Strip\n"
                    "\tcomponent LevelTimerDisplay\n"
                    "\t\tlist m_timeLimits\n"
                    "\t\t\tint size = 3\n"
                    "\t\t\telement 0\n"
                    "\t\t\t\tfloat value = 30\n"
                    "\t\t\telement 2\n"
                    "\t\t\t\tfloat value = 90.5\n"),
              1);
    ASSERT_NE(timer->m_timeLimits, nullptr);
    ASSERT_EQ(timer->m_timeLimits->get_Count(), 3);
    EXPECT_FLOAT_EQ(timer->m_timeLimits->get_Item(0), 30.0f);
    EXPECT_FLOAT_EQ(timer->m_timeLimits->get_Item(1), 0.0f);
    EXPECT_FLOAT_EQ(timer->m_timeLimits->get_Item(2), 90.5f);
    TE::Object::DestroyImmediate(target);
    TE::Object::DestroyImmediate(first);
    TE::Object::DestroyImmediate(second);
}

// Names of several words, the separator word, texts and the lines that give no token.
TEST(ObjectDataText, TokensAsCases)
{
    struct Case
    {
        const char* line;
        bool token;
        const char* kind;
        const char* name;
        const char* value; // null: none
    };
    const Case cases[] = {
        {"int m_count = 3", true, "int", "m_count", "3"},
        {"component Level Sign", false, "", "", nullptr}, // three words: no token
        {"object Sign", true, "object", "Sign", nullptr},
        {"string my long name = \"x\"", true, "string", "my long name", "\"x\""},
        {"int m_count 3 4", false, "", "", nullptr}, // four words without the separator
        {"single", false, "", "", nullptr},
        {"", false, "", "", nullptr},
    };
    for (const Case& c : cases)
    {
        objectdata::ObjectDataReaderContext context(c.line, nullptr);
        EXPECT_EQ(context.GetDepth(), c.line[0] != 0 ? 0 : -1) << "an empty text has no line: " << c.line;
        std::optional<objectdata::ObjectDataToken> token = context.ReadToken();
        ASSERT_EQ(token.has_value(), c.token) << c.line;
        if (!token)
            continue;
        EXPECT_EQ(token->m_kind, c.kind) << c.line;
        EXPECT_EQ(token->m_name, c.name) << c.line;
        EXPECT_EQ(token->m_value.has_value(), c.value != nullptr) << c.line;
        if (c.value != nullptr)
        {
            EXPECT_EQ(*token->m_value, c.value) << c.line;
        }
        EXPECT_EQ(context.GetDepth(), -1) << "one line only";
    }
    const objectdata::ObjectDataToken text{"string", "m_name", "'Level-7'"};
    EXPECT_EQ(text.GetString(), "Level-7");
    EXPECT_TRUE((objectdata::ObjectDataToken{"bool", "b", "True"}.GetBool()));
    EXPECT_FALSE((objectdata::ObjectDataToken{"bool", "b", "true"}.GetBool()));
    EXPECT_FALSE((objectdata::ObjectDataToken{"int", "i", "2147483648"}.GetInt().has_value()));
    EXPECT_FALSE((objectdata::ObjectDataToken{"float", "f", "1,5"}.GetFloat().has_value()));
    // Depths count tabs once per line.
    objectdata::ObjectDataReaderContext context("\t\tint a = 1\n\tint b = 2\nint c = 3", nullptr);
    EXPECT_EQ(context.GetDepth(), 2);
    EXPECT_EQ(context.GetDepth(), 2);
    context.ReadLine();
    EXPECT_EQ(context.GetDepth(), 1);
    context.SkipDeeper(0);
    EXPECT_EQ(context.GetDepth(), 0);
    EXPECT_EQ(context.LineNumber(), 2);
}
} // namespace
