// The custom part picker's board: which part types it shows, each group's variants and width, and where
// its slots sit and what they show, over a small game data and a fresh local progress store.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/ResourceIndexer.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/BackgroundCover.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameData.h"
#include "game/ui/VisibilityNotifier.h"
#include "game/ui/picker/CustomPartButton.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/picker/PartListScrollBar.h"
#include "game/ui/picker/PickerFrameEffect.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"

namespace
{
using PartGroup = PartListScreen::PartGroup;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The test engine keeps no local positions or scales: the picker's are kept here by native object.
std::map<const void*, TorvoEngine::Vector3> g_localPositions;

// Gives each test its own progress folder, game data and picker, with spacings that the expected
// positions below are worked out from: rows 1.5 apart, columns 2 apart, the first row raised by
// 0.25. SetUp does not initialise the picker; a test that needs a board calls Initialise, sets the
// part order and then calls BuildBoard.
class PartPicker : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        // The positions are keyed by native address, so an entry left from an earlier test could
        // be read back for a new object at the same address.
        g_localPositions.clear();
        using TorvoEngine::icall::Id;
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v) { g_localPositions[gametest::NativeOf(t)] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
            {
                // A transform whose position was never set reads as the zero vector, which is
                // where the tests' unplaced objects start.
                auto found = g_localPositions.find(gametest::NativeOf(t));
                *v = found != g_localPositions.end() ? found->second : TorvoEngine::Vector3{};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TorvoEngine::Transform*, TorvoEngine::Vector3*) {});
        // These statics outlive a fixture, so they are reset before the test as well as after it;
        // otherwise one test's collected variants could show up in the next.
        CollectibleProgress::s_collectedCount = -1;
        CollectibleProgress::s_collected = nullptr;
        PartListScreen::s_instance = nullptr;
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_picker = gametest::Create<PartListScreen>();
        m_picker->m_gameData = m_data;
        m_picker->m_rowSpacing = 1.5f;
        m_picker->m_columnSpacing = 2.0f;
        m_picker->m_firstRowOffset = 0.25f;
    }
    void TearDown() override
    {
        // The statics are cleared before the engine is reset, so that none goes on pointing at an
        // object of the finished test. A static set by a test but not listed here has to be
        // cleared by that test, as with the audio manager and the background cover.
        GameBehaviour::s_gameData = nullptr;
        GameBehaviour::s_levelController = nullptr;
        Singleton<FeaturedPartProvider>::s_instance = nullptr;
        PartListScreen::s_instance = nullptr;
        ResourceIndexer::s_instance = nullptr;
        PartGroup::s_owner = nullptr;
        CollectibleProgress::s_collected = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        g_localPositions.clear();
        // Undoes all the native bodies that SetUp and the test itself replaced, so a test need not
        // restore its own.
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Both availability flags follow `listed`; a part made with false can join a group only by
    // being collected.
    static BasePart* Part(const std::string& name, int32_t type, int32_t tier, bool listed = true)
    {
        auto* part = gametest::Create<BasePart>();
        part->set_name(S(name.c_str()));
        part->m_partType = type;
        part->m_tier = tier;
        part->m_availableA = listed;
        part->m_availableB = listed;
        return part;
    }
    // A part type's standard part and a custom set with `counts[t]` listed variants of tier t (1 to 4).
    BasePart* Type(int32_t type, std::vector<int32_t> counts)
    {
        // The standard part is named after its type and the variants after tier and number, and
        // later tests look frames and variants up by these names. Type(7, {1, 0, 0, 2, 1}) makes
        // Type7, T3V0, T3V1 and T4V0. counts[0] is never read, since there is one standard part in
        // any case; it just keeps the index equal to the tier.
        BasePart* standard = Part("Type" + std::to_string(type), type, 0);
        m_data->m_partPrefabs->Add(standard);
        auto* set = rt::NewObject<CustomPartSet>();
        set->m_partType = type;
        for (size_t tier = 1; tier < counts.size(); ++tier)
            for (int32_t n = 0; n < counts[tier]; ++n)
                set->m_variants->Add(Part("T" + std::to_string(tier) + "V" + std::to_string(n), type,
                                          static_cast<int32_t>(tier)));
        m_data->m_customPartSets->Add(set);
        return standard;
    }
    std::string m_dir;
    GameData* m_data = nullptr;
    PartListScreen* m_picker = nullptr;
};

TEST_F(PartPicker, HiddenPartTypesAndTheUnlockKeyOfType42)
{
    // Types 36, 47 and 50 stand right beside the hidden ones, so a hidden range drawn one too wide
    // would fail here. Type 42 is tested first without its key, then again below once the key is
    // set.
    const std::pair<int32_t, bool> table[] = {{0, false}, {37, false}, {38, false}, {48, false}, {49, false},
                                              {42, false}, {1, true},   {5, true},   {36, true},  {47, true},
                                              {50, true},  {60, true},  {-1, true}};
    for (const auto& [type, shown] : table)
        EXPECT_EQ(PartListScreen::IsShownPartType(type), shown) << type;
    // The progress store is fresh for each test, so the key is certain to be absent until this
    // line sets it.
    GameProgress::SetBool(S(PartListScreen::kPartType42Key), true, GameProgress::kLocal);
    EXPECT_TRUE(PartListScreen::IsShownPartType(42)) << "with its unlock key";
}

// Group widths: the widest tier, and tiers 3 and 4 side by side in the last row.
TEST_F(PartPicker, AGroupIsAsWideAsItsWidestTierWithTheLastTwoTiersSharingARow)
{
    struct Case
    {
        std::vector<int32_t> counts; // variants per tier 0 (the standard part) to 4
        int32_t columns;
    };
    // The expected width is the largest of 1, the tier 1 count, the tier 2 count and the sum of
    // tiers 3 and 4. In the second case that sum is 2 + 1 = 3; in the third, tier 1's 5 beats 1 +
    // 1.
    const Case cases[] = {
        {{1}, 1},                // only the standard part
        {{1, 0, 0, 2, 1}, 3},    // tier 3 twice and tier 4 once: three columns
        {{1, 5, 0, 1, 1}, 5},    // tier 1 five times
        {{1, 2, 3, 0, 0}, 3},    // tier 2 three times
        {{1, 0, 0, 0, 2}, 2},    // tier 4 alone
    };
    // Each case takes a type of its own, because all the cases add their parts and sets to the
    // same game data and a shared type would have several sets.
    int32_t type = 1;
    for (const Case& c : cases)
    {
        BasePart* standard = Type(type, c.counts);
        auto* group = rt::NewObject<PartGroup>(standard, m_picker);
        EXPECT_EQ(group->ColumnCount(), c.columns) << type;
        for (int32_t tier = 1; tier < static_cast<int32_t>(c.counts.size()); ++tier)
            EXPECT_EQ(group->TierCount(tier), c.counts[static_cast<size_t>(tier)]) << type << " tier " << tier;
        EXPECT_EQ(group->TierCount(0), 1);
        ++type;
    }
}

// The set holds four variants of tier 1: two listed, one neither listed nor collected, and one
// unlisted but collected. The group must drop the second and close the gap, so `owned` goes from
// place 2 in the set to place 1 in the group.
TEST_F(PartPicker, OnlyListedOrCollectedVariantsJoinTheirGroupInTheSetsOrder)
{
    BasePart* standard = Part("Frame", 5, 0);
    m_data->m_partPrefabs->Add(standard);
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    BasePart* first = Part("A", 5, 1);
    BasePart* hidden = Part("Hidden", 5, 1, false);
    BasePart* owned = Part("Owned", 5, 1, false);
    BasePart* last = Part("B", 5, 1);
    for (BasePart* part : {first, hidden, owned, last})
        set->m_variants->Add(part);
    m_data->m_customPartSets->Add(set);
    // The unlock has to come before the group is made, as the group's variants are read right
    // after its construction with no refresh between.
    CollectibleProgress::Unlock(owned, S("test"));
    auto* group = rt::NewObject<PartGroup>(standard, m_picker);
    ASSERT_EQ(group->TierCount(1), 3);
    EXPECT_EQ(group->GetVariant(1, 0), first);
    EXPECT_EQ(group->GetVariant(1, 1), owned) << "an unlisted variant that is collected is listed";
    EXPECT_EQ(group->GetVariant(1, 2), last);
    // Making a group also records the picker it was made for in the shared owner, which the
    // fixture clears again.
    EXPECT_EQ(PartGroup::s_owner, m_picker);
    EXPECT_EQ(group->TierCount(2), 0) << "an absent tier";
    // An icon for a tier without variants is refused, not given a new tier.
    EXPECT_FALSE(group->AddIcon(2, gametest::Create<BasePart>()->get_gameObject())) << "no tier 2";
}

// Slot y: the spacing plus (TierCount / 2 as a whole number) minus the row's spacing; row 0 raised by the
// first row's offset; row 3 shows tier 3, then tier 4 in the columns after tier 3's variants.
TEST_F(PartPicker, SlotsSitByRowAndColumnAndTheLastRowGoesOnToTier4)
{
    // Two variants in tier 3 and one in tier 4 make the last row three columns wide, while tier 2
    // stays empty to show a row without variants.
    auto* group = rt::NewObject<PartGroup>(Type(3, {1, 1, 0, 2, 1}), m_picker);
    ASSERT_EQ(group->ColumnCount(), 3);
    struct Case
    {
        int32_t row, column;
        float x, y;
        int32_t tier, tierColumn;
        bool hasVariant;
    };
    // With the base x of 10, column 2 sits at 10 + 2 * 2 = 14. The rows start from 1.5 + 2 = 3.5:
    // row 0 gets 0.25 more, row 1 is 3.5 - 1.5 = 2 and row 3 is 3.5 - 4.5 = -1. In row 3, column 2
    // is past tier 3's two variants, so it becomes column 2 - 2 = 0 of tier 4.
    const Case cases[] = {
        {0, 0, 10.0f, 3.75f, 0, 0, true},  {0, 1, 12.0f, 3.75f, 0, 1, false}, {1, 0, 10.0f, 2.0f, 1, 0, true},
        {2, 2, 14.0f, 0.5f, 2, 2, false},  {3, 0, 10.0f, -1.0f, 3, 0, true},  {3, 1, 12.0f, -1.0f, 3, 1, true},
        {3, 2, 14.0f, -1.0f, 4, 0, true},
    };
    for (const Case& c : cases)
    {
        // A slot is returned even where no variant stands, with its position, tier and column
        // still filled in; hasVariant tells the two apart.
        const PickerSlot slot = m_picker->SlotFor(group, 10.0f, c.row, c.column);
        EXPECT_FLOAT_EQ(slot.position.x, c.x) << c.row << "," << c.column;
        EXPECT_FLOAT_EQ(slot.position.y, c.y) << c.row << "," << c.column;
        EXPECT_EQ(slot.tier, c.tier) << c.row << "," << c.column;
        EXPECT_EQ(slot.column, c.tierColumn) << c.row << "," << c.column;
        EXPECT_EQ(slot.hasVariant, c.hasVariant) << c.row << "," << c.column;
    }
}

TEST_F(PartPicker, AnyTierOutsideZeroToFourTakesTheStandardFrame)
{
    // Five different objects, so that comparing pointers shows which prefab was returned.
    auto* frames = rt::NewArray<TorvoEngine::GameObject*>(5);
    for (int32_t tier = 0; tier < 5; ++tier)
        (*frames)[tier] = gametest::Create<BasePart>()->get_gameObject();
    m_picker->m_framePrefab0 = (*frames)[0];
    m_picker->m_framePrefab1 = (*frames)[1];
    m_picker->m_framePrefab2 = (*frames)[2];
    m_picker->m_framePrefab3 = (*frames)[3];
    m_picker->m_framePrefab4 = (*frames)[4];
    for (int32_t tier = 0; tier < 5; ++tier)
        EXPECT_EQ(m_picker->GetFramePrefab(tier), (*frames)[tier]) << tier;
    // 5 and -1 are the nearest values outside the range on either side.
    EXPECT_EQ(m_picker->GetFramePrefab(5), (*frames)[0]);
    EXPECT_EQ(m_picker->GetFramePrefab(-1), (*frames)[0]);
}

TEST_F(PartPicker, TheSelectedPartTypeMustBeTheLevelsOrZero)
{
    // Type 0 is accepted before there is a list at all, whereas any other type needs a list that
    // holds it.
    EXPECT_TRUE(m_picker->SetSelectedPartType(0));
    EXPECT_FALSE(m_picker->SetSelectedPartType(5)) << "no level list";
    // From here on a refusal comes from the list's content and no longer from its absence.
    m_picker->m_levelPartTypes = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_levelPartTypes->Add(5);
    EXPECT_TRUE(m_picker->SetSelectedPartType(5));
    EXPECT_FALSE(m_picker->SetSelectedPartType(6));
    EXPECT_EQ(m_picker->m_selectedPartType, 5) << "a refused type leaves the choice";
}

// The snap search: the column nearest the left limit, the first one exactly there, a later one offset by
// the icon scale less the edge inset, past the last column the distance to it; all within the range.
TEST_F(PartPicker, TheSnapTargetIsTheColumnNearestTheLeftLimitWithinTheRange)
{
    m_picker->m_snapPositions = rt::NewObject<rt::List<float>>();
    m_picker->m_edgeInset = 0.5f;
    m_picker->m_iconScale = 0.8f;
    m_picker->m_contentWidth = 30.0f;
    // Passed in directly, so the expected values depend on neither the camera nor the screen size
    // of the test engine.
    constexpr float a = 4.0f; // half the visible width
    // With an empty list the best distance keeps its start value, the largest float; negated, it
    // is clamped to the low end of the range, 4 - 30 = -26.
    EXPECT_FLOAT_EQ(m_picker->SnapTargetFor(a, -1.0f), m_picker->MinScrollXFor(a)) << "no columns";
    // The positions must ascend, since the search stops at the first column that is no nearer than
    // the one before.
    for (float s : {0.0f, 3.0f, 6.0f, 8.0f, 10.0f})
        m_picker->m_snapPositions->Add(s);
    EXPECT_FLOAT_EQ(m_picker->MinScrollXFor(a), -26.0f);
    // For x = -8.5 the distances to columns 0, 3 and 6 are 4.5, 1.5 and 1.5; the tie stops the
    // search at column 3, giving -4 - 3 - 0.5 + 0.8 = -6.7. For x = -11 columns 6 and 8 are both 1
    // away, giving -4 - 6 - 0.5 + 0.8 = -9.7.
    const std::pair<float, float> table[] = {
        {-4.0f, -4.0f},    // the first column at the left limit
        {-5.0f, -4.0f},    // still nearest the first column
        {-8.5f, -6.7f},    // columns 3 and 6 as near: the first of them
        {-11.0f, -9.7f},   // columns 6 and 8 as near: column 6, offset
        {-100.0f, -26.0f}, // past the last column: its distance, clamped to the range
        {20.0f, -4.0f},    // right of the first column: clamped
    };
    for (const auto& [x, target] : table)
        EXPECT_FLOAT_EQ(m_picker->SnapTargetFor(a, x), target) << x;
}

TEST_F(PartPicker, TheScrollRatioRunsFromTheLeftEndToTheRightEnd)
{
    m_picker->m_contentWidth = 30.0f;
    constexpr float a = 4.0f;
    // The range runs from -4 down to -26, a length of 22, so -15 lies 11 / 22 = 0.5 along it. At
    // -40 the quotient is 36 / 22 and is cut to 1; at 0 the content is right of its left end and
    // the ratio is held at 0.
    const std::pair<float, float> table[] = {{-4.0f, 0.0f}, {-15.0f, 0.5f}, {-26.0f, 1.0f}, {-40.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& [x, ratio] : table)
        EXPECT_FLOAT_EQ(m_picker->ScrollRatioFor(a, x), ratio) << x;
    // Here the lowest and the highest position are both -4, so there is no length to divide by and
    // the middle is returned.
    m_picker->m_contentWidth = 6.0f; // narrower than the view: one position
    EXPECT_FLOAT_EQ(m_picker->ScrollRatioFor(a, -4.0f), 0.5f);
}

// After a release the board glides, losing a damping's share of its speed each frame; at 0.1 or less it
// eases onto its target instead.
TEST_F(PartPicker, AReleasedBoardGlidesThenEasesOntoItsColumn)
{
    auto* content = gametest::Create<BasePart>()->get_transform();
    m_picker->m_content = content;
    m_picker->m_snapPositions = rt::NewObject<rt::List<float>>();
    // The overscroll is set far out so that the clamped moves are not refused: the content width
    // is left unset, and the range alone would leave the glide no room.
    m_picker->m_overscroll = 1000.0f;
    m_picker->m_glideDamping = 10;
    m_picker->m_velocity = 1.0f;
    m_picker->GlideOrSnap();
    EXPECT_FLOAT_EQ(content->get_localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(m_picker->m_velocity, 0.9f) << "a tenth taken";
    // The speed is set by hand just above the limit, so this step still moves by the full 0.11,
    // from 1 to 1.11.
    m_picker->m_velocity = 0.11f;
    m_picker->GlideOrSnap();
    EXPECT_FLOAT_EQ(content->get_localPosition().x, 1.11f) << "0.11 still glides";
    // The limit itself no longer glides, because the comparison is strict.
    m_picker->m_velocity = 0.1f;
    // The glide steps chose a target of their own through Move, so it is set back to 0 before the
    // easing is tested.
    m_picker->m_targetX = 0.0f;
    m_picker->GlideOrSnap();
    // The easing's exact step is not checked, just that the board came nearer to 0 without
    // reaching or passing it.
    const float eased = content->get_localPosition().x;
    EXPECT_LT(eased, 1.11f) << "0.1 eases towards the target";
    EXPECT_GT(eased, 0.0f);
    EXPECT_FLOAT_EQ(m_picker->m_velocity, 0.1f) << "the glide's speed is left alone";

    // A damping of 0 counts as 1, so the step takes the whole speed: 2 - 2 / 1 = 0.
    m_picker->m_glideDamping = 0; // a prefab without damping: one step, then no glide
    m_picker->m_velocity = 2.0f;
    m_picker->GlideOrSnap();
    EXPECT_FLOAT_EQ(m_picker->m_velocity, 0.0f);
}

// The locked look: the base list's entry, else the active list's (searched no further than the shorter of
// the base and active lists), gives the disabled list's entry; a material the registry does not know
// takes the default; unlocking goes back to the first material a locked look stood for.
TEST_F(PartPicker, TheLockedLookComesFromTheRegistryAndLeadsBackToItsFirstSource)
{
    using TorvoEngine::icall::Id;
    // The replaced bodies are lambdas without captures, so what they use must be static. The map
    // then outlives the test body and is emptied first, in case the test runs again in the same
    // process.
    static std::map<const TorvoEngine::Object*, std::string> names;
    static int standIn = 0;
    names.clear();
    gametest::ReplaceBody<Id::Object_get_name>(
        [](TorvoEngine::Object* o) -> rt::String* { return rt::StringNew(names[o].c_str()); });
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TorvoEngine::Material*, TorvoEngine::Shader*) {});
    auto material = [](const char* name)
    {
        auto* m = rt::NewObject<TorvoEngine::Material>(static_cast<TorvoEngine::Shader*>(nullptr));
        // Any non-null address will do as the native pointer; the materials share one because
        // nothing here reads through it.
        m->m_NativePtr = &standIn;
        names[m] = name;
        return m;
    };
    // The registry's lists belong together by index: entry 0 of the base, active and disabled
    // lists are the same material in three looks. The active list is made longer than the base
    // list on purpose, so that its entry 1 has no base counterpart.
    auto* registry = gametest::Create<ResourceIndexer>();
    ResourceIndexer::s_instance = registry;
    TorvoEngine::Material* wood = material("wood");
    TorvoEngine::Material* woodShiny = material("wood_shiny");
    TorvoEngine::Material* metalShiny = material("metal_shiny");
    TorvoEngine::Material* woodLocked = material("wood_disabled");
    TorvoEngine::Material* fallback = material("locked");
    registry->m_baseMaterials->Add(wood);
    registry->m_activeMaterials->Add(woodShiny);
    registry->m_activeMaterials->Add(metalShiny); // past the base list's one entry
    registry->m_disabledMaterials->Add(woodLocked);
    m_picker->m_sourceMaterials = rt::NewObject<rt::Dictionary<rt::String*, TorvoEngine::Material*>>();
    m_picker->m_defaultLockedMaterial = fallback;

    // This call has to come before the one for wood: both lead to the same locked material, and
    // the first caller is the one remembered as its source.
    EXPECT_EQ(m_picker->GetLockedMaterial(woodShiny), woodLocked) << "the active list's entry 0";
    EXPECT_EQ(m_picker->GetLockedMaterial(wood), woodLocked);
    EXPECT_EQ(m_picker->GetSourceMaterial(woodLocked), woodShiny) << "the first material it stood for";
    // metal_shiny is entry 1 of the active list, but the search covers min(1, 2) = 1 entry, so it
    // is not found and takes the default.
    EXPECT_EQ(m_picker->GetLockedMaterial(metalShiny), fallback) << "beyond the base list's count";
    EXPECT_EQ(m_picker->GetSourceMaterial(fallback), metalShiny);
    EXPECT_EQ(m_picker->GetSourceMaterial(wood), wood) << "never locked: itself";
    EXPECT_TRUE(PartListScreen::IsDisabledMaterial(woodLocked));
    // This material is in none of the registry's lists, so its name alone decides.
    EXPECT_TRUE(PartListScreen::IsDisabledMaterial(material("glass_disabled"))) << "by its name";
    EXPECT_FALSE(PartListScreen::IsDisabledMaterial(wood));
    // wood is still found at index 0 of the base list, but the disabled list now has no index 0,
    // so the default has to stand in.
    registry->m_disabledMaterials->Clear();
    EXPECT_EQ(m_picker->GetLockedMaterial(wood), fallback) << "a base entry without its disabled entry";

    // Dimmed copies: one per source name, leading back to it.
    gametest::ReplaceBody<Id::Material_Internal_CreateWithMaterial>(
        [](TorvoEngine::Material* self, TorvoEngine::Material* source)
        {
            // A copy gets a native pointer and a name derived from its source, so that it counts
            // as a living material with a name of its own.
            self->m_NativePtr = &standIn;
            names[self] = names[source] + " (dim)";
        });
    // The shader, texture and colour calls are answered with fixed values or dropped; the test is
    // about which copy is returned, not how it looks.
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
    gametest::ReplaceBody<Id::Material_GetTexture>([](TorvoEngine::Material*, int32_t) -> TorvoEngine::Texture* { return nullptr; });
    gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>([](TorvoEngine::Material*, int32_t, TorvoEngine::Color*) {});
    m_picker->m_dimmedMaterials = rt::NewObject<rt::Dictionary<rt::String*, TorvoEngine::Material*>>();
    TorvoEngine::Material* dimmed = m_picker->GetDimmedMaterial(wood);
    ASSERT_NE(dimmed, wood);
    // The second request must return the same object, not an equal one, so a source shared by many
    // frames is copied once.
    EXPECT_EQ(m_picker->GetDimmedMaterial(wood), dimmed) << "one copy per source";
    EXPECT_EQ(m_picker->GetSourceMaterial(dimmed), wood);
}

// A frame's badge holder holds one badge or the featured marker, whichever came first; removing one
// frees it for the other. A frame without a holder gets neither.
TEST_F(PartPicker, AFramesHolderHoldsEitherTheNewBadgeOrTheFeaturedMarker)
{
    m_picker->m_newBadgePrefab = gametest::Create<BasePart>()->get_gameObject();
    m_picker->m_featuredMarkerPrefab = gametest::Create<BasePart>()->get_gameObject();
    auto* frame = gametest::Create<BasePart>();
    auto* holder = gametest::Create<BasePart>();
    // The holder is recognised by its name among the frame's children, so placing it under that
    // name is what makes the frame able to take a badge.
    gametest::Place(holder, PartListScreen::kBadgeHolderName, frame);
    TorvoEngine::GameObject* badge = m_picker->AddNewBadge(frame->get_gameObject());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(rt::StringToUtf8(badge->get_name()), PartListScreen::kNewBadgeName);
    // Badge and marker compete for one place, so the second comer gets null and nothing is added.
    EXPECT_EQ(m_picker->AddFeaturedMarker(frame->get_gameObject()), nullptr) << "the holder is taken";
    EXPECT_EQ(m_picker->AddNewBadge(frame->get_gameObject()), nullptr) << "one badge at most";
    // Removing the marker looks for the marker's own kind: the badge in the same holder has to
    // survive, hence the count of 1 on the next line.
    PartListScreen::RemoveFeaturedMarker(frame->get_gameObject());
    EXPECT_EQ(holder->get_transform()->get_childCount(), 1) << "no marker there to remove";
    PartListScreen::RemoveNewBadge(frame->get_gameObject());
    EXPECT_EQ(holder->get_transform()->get_childCount(), 0);
    EXPECT_NE(m_picker->AddFeaturedMarker(frame->get_gameObject()), nullptr) << "free again";
    // A newly made object has no child of the holder's name, so there is nowhere to put a badge
    // and null is returned.
    EXPECT_EQ(m_picker->AddNewBadge(gametest::Create<BasePart>()->get_gameObject()), nullptr) << "no holder";
}

// The scroll bar's handle follows the board unless held or settling after a release; dragged, it stays on
// the bar and scrolls the board to the ratio under it.
TEST_F(PartPicker, TheScrollBarsHandleFollowsTheBoardAndScrollsIt)
{
    auto* bar = gametest::Create<PartListScrollBar>();
    auto* handle = gametest::Create<BasePart>()->get_transform();
    bar->m_handle = handle;
    // The bar runs from -5 to 5 around its centre, so a ratio r puts the handle at (r - 0.5) * 10:
    // 0.75 gives 2.5 and 0.5 gives 0.
    bar->m_width = 10.0f;
    bar->m_list = m_picker;
    m_picker->m_snapPositions = rt::NewObject<rt::List<float>>();
    m_picker->m_contentWidth = 100.0f;
    bar->OnListScrolled(0.75f);
    EXPECT_FLOAT_EQ(handle->get_localPosition().x, 2.5f);
    bar->OnHandleDragBegan();
    bar->OnListScrolled(0.25f);
    EXPECT_FLOAT_EQ(handle->get_localPosition().x, 2.5f) << "held: the handle stays";
    // The pointer at 8 is beyond the bar's end at 5, so the handle stops at 5 and the ratio is 1.
    bar->OnHandleDragged(8.0f);
    EXPECT_FLOAT_EQ(handle->get_localPosition().x, 5.0f) << "kept on the bar";
    EXPECT_FLOAT_EQ(m_picker->m_targetX, m_picker->MinScrollX()) << "ratio 1: the right end";
    // Ending the drag starts the settling: the board still eases onto a column, and a handle that
    // followed it would move away from where it was let go.
    bar->OnHandleDragEnded();
    bar->OnListScrolled(0.9f);
    // The same ratio twice in a row is the sign that the board has stopped. This call ends the
    // settling but does not move the handle itself, so it stays at 5 until the next change.
    bar->OnListScrolled(0.9f); // the board came to rest
    EXPECT_FLOAT_EQ(handle->get_localPosition().x, 5.0f) << "settling: the handle stays";
    bar->OnListScrolled(0.5f);
    EXPECT_FLOAT_EQ(handle->get_localPosition().x, 0.0f) << "settled: it follows again";
}

// The frame number the test engine reports. It is at namespace scope so that the lambda without
// captures can read it, and the test moves it on by hand.
int32_t g_frame = 0;

// The handle's own drag reaches the bar through the handle's events: a press holds it, the drag moves it
// along the bar and scrolls the board, the release lets the board settle; a press released off the
// handle (no release reaches it) ends the drag on the next frame; a disabled bar no longer hears it.
TEST_F(PartPicker, DraggingTheScrollHandleScrollsTheBoardThroughTheBarUntilThePressEnds)
{
    gametest::ReplaceBody<TorvoEngine::icall::Id::Time_get_frameCount>([]() -> int32_t { return g_frame; });
    g_frame = 1;
    auto* bar = gametest::Create<PartListScrollBar>();
    auto* dragger = gametest::Create<ScrollHandle>();
    // The handle's transform and its dragger are the same object here, and both are set before
    // OnEnable, where the bar starts to listen to the dragger.
    bar->m_handle = dragger->get_transform();
    bar->m_handleDragger = dragger;
    bar->m_width = 10.0f;
    bar->m_list = m_picker;
    m_picker->m_snapPositions = rt::NewObject<rt::List<float>>();
    m_picker->m_contentWidth = 100.0f;
    bar->OnEnable();
    dragger->OnDragAt(InputLockRegistry::kEventPress, 0.0f);
    // The dragger and the bar both place the handle: the one follows the pointer to 8 at z -1, the
    // other brings x back to 5. The two checks below show that the correction of x leaves z as it
    // was.
    dragger->OnDragAt(InputLockRegistry::kEventHeld, 8.0f);
    EXPECT_FLOAT_EQ(dragger->get_transform()->get_localPosition().x, 5.0f) << "kept on the bar";
    EXPECT_FLOAT_EQ(dragger->get_transform()->get_localPosition().z, -1.0f);
    EXPECT_FLOAT_EQ(m_picker->m_targetX, m_picker->MinScrollX()) << "ratio 1: the right end";
    bar->OnListScrolled(0.25f);
    EXPECT_FLOAT_EQ(dragger->get_transform()->get_localPosition().x, 5.0f) << "held: the board does not move it";
    // The held event came on frame 1 and the frame number is still 1, so LateUpdate must not end
    // the drag.
    dragger->LateUpdate();
    EXPECT_TRUE(bar->m_handleDragging) << "held on this frame";
    // The release reaches the handle this time, so the drag ends within this call and not in
    // LateUpdate.
    dragger->OnDragAt(InputLockRegistry::kEventClick, 8.0f);
    EXPECT_FALSE(bar->m_handleDragging);
    EXPECT_TRUE(bar->m_settling) << "released: the board settles first";
    // A press released away from the handle.
    bar->OnListDragStarted();
    dragger->OnDragAt(InputLockRegistry::kEventPress, 0.0f);
    EXPECT_TRUE(bar->m_handleDragging);
    // Frame 2 begins without a held event, while the press was last seen on frame 1. This
    // difference is how LateUpdate notices a press that ended elsewhere.
    ++g_frame;
    dragger->LateUpdate();
    EXPECT_FALSE(bar->m_handleDragging) << "no press reached it on this frame";
    EXPECT_TRUE(bar->m_settling);
    // Disabled, the bar hears nothing more.
    bar->OnDisable();
    // Cleared by hand, so that no state is left over from the drag before.
    bar->m_settling = false;
    // The dragger still takes the press, but the bar has withdrawn its handlers, so its flag stays
    // false.
    dragger->OnDragAt(InputLockRegistry::kEventPress, 0.0f);
    EXPECT_FALSE(bar->m_handleDragging);
}

// Counts the calls of a delegate. It is a runtime object because the delegate needs a target that
// the runtime knows, and m_calls has no initialiser: the test counts on a new object starting at
// 0.
struct ClosedProbe : rt::Object
{
    int32_t m_calls;
    void OnClosed() { ++m_calls; }
};

// The board from the part order: groups side by side (a gap between groups), frames named after their
// variants in rows by tier; the level's part types alone after the toggle (the others hidden), all again
// after the next one; closing calls its callback once.
TEST_F(PartPicker, TheBoardLaysTheGroupsOutAndTheToggleShowsTheLevelsTypesOrAll)
{
    // One, one and three columns wide: type 7 has two variants in tier 3 and one in tier 4, which
    // share its last row.
    Type(5, {1, 1});
    Type(6, {1});
    Type(7, {1, 0, 0, 2, 1});
    m_picker->m_groupGap = 1.0f;
    // The picker is initialised first and given the test's own order afterwards; BuildBoard then
    // works from that order.
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    for (int32_t type : {5, 0, 6, 7}) // 0 is never shown
        m_picker->m_partOrder->Add(type);
    m_picker->BuildBoard();
    // Gives null for a missing type, tier or column, so a test can assert on it. The helper `x`
    // below does not check, so it must be used just for frames that exist.
    auto frameAt = [&](int32_t type, int32_t tier, int32_t column) -> TorvoEngine::GameObject*
    {
        rt::List<TorvoEngine::GameObject*>* icons = m_picker->GetIcons(type, tier);
        return icons != nullptr && column < icons->get_Count() ? icons->get_Item(column) : nullptr;
    };
    auto x = [&](int32_t type, int32_t tier, int32_t column)
    { return frameAt(type, tier, column)->get_transform()->get_localPosition().x; };
    ASSERT_NE(frameAt(7, 4, 0), nullptr);
    EXPECT_EQ(m_picker->GetIcons(5, 1)->get_Count(), 1);
    EXPECT_EQ(m_picker->GetIcons(6, 0)->get_Count(), 1);
    EXPECT_EQ(m_picker->GetIcons(7, 3)->get_Count(), 2);
    // An absent tier is answered with null rather than an empty list, so callers have to test the
    // result before using it.
    EXPECT_EQ(m_picker->GetIcons(6, 1), nullptr) << "a tier the group lacks";
    EXPECT_EQ(m_picker->GetIcons(8, 0), nullptr) << "a type without a group";
    EXPECT_EQ(rt::StringToUtf8(frameAt(7, 3, 1)->get_name()), "T3V1");
    EXPECT_FLOAT_EQ(x(5, 1, 0), 0.0f);
    // A group advances by its columns times 2 plus the gap of 1. Type 6 starts at 0 + 2 + 1 = 3
    // and type 7 at 3 + 2 + 1 = 6; tier 4's frame is in column 2 there, at 6 + 2 * 2 = 10.
    EXPECT_FLOAT_EQ(x(6, 0, 0), 3.0f) << "one column and one gap on";
    EXPECT_FLOAT_EQ(x(7, 0, 0), 6.0f);
    EXPECT_FLOAT_EQ(x(7, 4, 0), 10.0f) << "tier 4 after tier 3's two columns";
    EXPECT_FLOAT_EQ(frameAt(7, 4, 0)->get_transform()->get_localPosition().y, -1.0f);
    // The width reaches to the last column's position and adds neither another column nor a gap
    // after it.
    EXPECT_FLOAT_EQ(m_picker->m_contentWidth, 10.0f);
    std::vector<float> snaps;
    for (int32_t i = 0; i < m_picker->m_snapPositions->get_Count(); ++i)
        snaps.push_back(m_picker->m_snapPositions->get_Item(i));
    // One snap position per column across the groups, in ascending order as the snap search needs:
    // type 7 alone gives 6, 8 and 10.
    EXPECT_EQ(snaps, (std::vector<float>{0.0f, 3.0f, 6.0f, 8.0f, 10.0f}));

    auto* level = rt::NewObject<rt::List<int32_t>>();
    level->Add(5);
    level->Add(7);
    // Setting the level's types lays the board out again at once and turns m_showAll off. With
    // type 6 gone, type 7 starts at 3 and its tier 4 frame sits at 3 + 4 = 7.
    m_picker->SetLevelPartTypes(level);
    EXPECT_FALSE(m_picker->m_showAll);
    EXPECT_FLOAT_EQ(x(7, 4, 0), 7.0f) << "the level's types only: type 7 follows type 5";
    // The frame is hidden, not destroyed, so the toggle can bring the same frame back below.
    EXPECT_FALSE(frameAt(6, 0, 0)->get_activeSelf()) << "a type the level does not use is hidden";
    EXPECT_TRUE(frameAt(7, 0, 0)->get_activeSelf());
    m_picker->ToggleShowAll();
    EXPECT_TRUE(m_picker->m_showAll);
    EXPECT_FLOAT_EQ(x(7, 4, 0), 10.0f);
    EXPECT_TRUE(frameAt(6, 0, 0)->get_activeSelf());

    // The static's initialiser runs once per process, so the class is not registered a second time
    // if the test is repeated.
    static const bool registered = []
    {
        rt::ClassBuilder<ClosedProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "PickerClosedProbe")
            .TORVO_RT_FIELD(ClosedProbe, m_calls, rt::FieldAttr::Public)
            .TORVO_RT_METHOD(ClosedProbe, OnClosed);
        return true;
    }();
    (void)registered;
    auto* probe = rt::NewObject<ClosedProbe>();
    m_picker->Open(rt::NewDelegate<GameAction, &ClosedProbe::OnClosed>(probe));
    m_picker->Close();
    // The second call finds the callback already used up, which keeps the count at 1.
    m_picker->Close();
    EXPECT_EQ(probe->m_calls, 1) << "the callback is called once";
}

// The test engine keeps no layers: every object is in layer 0.
void KeepNoLayers()
{
    using TorvoEngine::icall::Id;
    gametest::ReplaceBody<Id::GameObject_get_layer>([](TorvoEngine::GameObject*) -> int32_t { return 0; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TorvoEngine::GameObject*, int32_t) {});
}

// Tier 4 has no effect of its own and plays tier 3's; the standard part, a tier whose effect is
// missing and a name from outside the group play nothing.
TEST_F(PartPicker, AChosenVariantPlaysItsTiersEffectAndTheSoundsOfItsKnownTags)
{
    KeepNoLayers();
    // The effects' timed destruction noted, not done (the test engine would destroy at once).
    static std::vector<float> destroyDelays;
    // The list is static for the lambda's sake and keeps its content between runs, so it is
    // emptied before the first effect.
    destroyDelays.clear();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Destroy>(
        [](TorvoEngine::Object*, float delay) { destroyDelays.push_back(delay); });
    Type(7, {1, 1, 1, 1, 1});
    m_picker->m_groupGap = 1.0f;
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    // Makes a bare named object to stand for a prefab; the component it is created through plays
    // no part.
    auto prefab = [](const char* name)
    {
        auto* object = gametest::Create<GameData>()->get_gameObject();
        object->set_name(S(name));
        return object;
    };
    m_data->m_rarityEffectTier1 = prefab("Tier1Effect");
    m_data->m_rarityEffectTier3 = prefab("Tier3Effect"); // tier 2's effect missing
    PartGroup* group = nullptr;
    ASSERT_TRUE(m_picker->m_groups->TryGetValue(7, &group));
    // One row for each tier, then a name that no variant bears. A null effect means that nothing
    // is to be played.
    const std::pair<const char*, const char*> effects[] = {
        {"Type7", nullptr}, {"T1V0", "Tier1Effect"}, {"T2V0", nullptr}, {"T3V0", "Tier3Effect"},
        {"T4V0", "Tier3Effect"}, {"Elsewhere", nullptr}};
    for (const auto& [variant, effect] : effects)
    {
        TorvoEngine::GameObject* played = group->PlayRarityEffect(S(variant));
        if (effect == nullptr)
        {
            EXPECT_EQ(played, nullptr) << variant;
        }
        else
        {
            ASSERT_NE(played, nullptr) << variant;
            // What is played is a copy, so its name is searched for the prefab's name instead of
            // being compared with it.
            EXPECT_NE(rt::StringToUtf8(played->get_name()).find(effect), std::string::npos) << variant;
        }
    }
    // T1V0, T3V0 and T4V0 each scheduled one destruction; the delay is 0 because these effects
    // have no particles to wait for. The check comes before the picker's own call, which plays
    // another effect.
    EXPECT_EQ(destroyDelays, (std::vector<float>{0.0f, 0.0f, 0.0f})) << "each effect played, without particles";
    EXPECT_TRUE(m_picker->PlayRarityEffect(7, S("T1V0")));
    EXPECT_FALSE(m_picker->PlayRarityEffect(8, S("T1V0"))) << "a type without a group";

    // Always the lowest number, so the pick from the sound list is the same on each run.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Random_RandomRangeInt>([](int32_t low, int32_t) { return low; });
    auto* audio = gametest::Create<GameAudioManager>();
    GameAudioManager::s_instance = audio;
    m_data->m_partTagSoundA = prefab("SoundA");
    m_data->m_partTagSoundB = prefab("SoundB");
    m_data->m_partTagSoundList = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    m_data->m_partTagSoundList->Add(prefab("SoundList"));
    BasePart* variant = group->GetVariant(1, 0);
    variant->m_tags = rt::NewObject<rt::List<rt::String*>>();
    // Known and unknown tags are mixed to show that an unknown one is skipped and does not end the
    // walk: the known tags after it still count towards the 3.
    for (const char* tag : {PartGroup::kSoundTagB, "Unknown", "", PartGroup::kSoundTagA,
                            PartGroup::kSoundTagList})
        variant->m_tags->Add(S(tag));
    EXPECT_EQ(group->PlaySelectSounds(S("T1V0")), 3) << "the three known tags, in order";
    EXPECT_EQ(group->PlaySelectSounds(S("T2V0")), 0) << "a variant without tags";
    EXPECT_EQ(PartGroup::SoundTagIndex(S(PartGroup::kSoundTagList)), 1);
    EXPECT_EQ(PartGroup::SoundTagIndex(S("chime")), -1) << "tags match exactly";
    EXPECT_EQ(PartGroup::SoundTagIndex(nullptr), -1);
    EXPECT_FALSE(m_picker->PlaySelectSounds(8, S("T1V0")));
    // The fixture's TearDown does not clear this static, so the test does it; otherwise it would
    // point at an object of this test.
    GameAudioManager::s_instance = nullptr;
}

TEST_F(PartPicker, APressOnACollectedVariantsFrameChoosesItUnlessItEndedALongerDrag)
{
    KeepNoLayers();
    Type(7, {1, 1, 1});
    m_picker->m_groupGap = 1.0f;
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    // Choose is given no picker, so the one under test is made the current instance.
    PartListScreen::s_instance = m_picker;
    auto* effect = gametest::Create<GameData>()->get_gameObject();
    effect->set_name(S("Tier1Effect"));
    m_data->m_rarityEffectTier1 = effect;
    auto* hud = gametest::Create<CustomPartButton>();
    TorvoEngine::GameObject* standard = m_picker->GetIcons(7, 0)->get_Item(0);
    TorvoEngine::GameObject* tier1 = m_picker->GetIcons(7, 1)->get_Item(0);
    TorvoEngine::GameObject* tier2 = m_picker->GetIcons(7, 2)->get_Item(0);
    PartGroup* group = nullptr;
    ASSERT_TRUE(m_picker->m_groups->TryGetValue(7, &group));
    // Just the tier 1 variant is collected; tier 2's stays locked so that the second case has
    // something to refuse.
    CollectibleProgress::Unlock(group->GetVariant(1, 0), S("test"));

    struct Case
    {
        float drag;
        TorvoEngine::GameObject* frame;
        bool chosen;
        int32_t selected; // the part type's selected custom part after the press
        const char* why;
    };
    // The order matters, because the selection carries over from row to row. Both refusals leave
    // it at 0, the third row sets it to 1 and the last sets it back to 0, from where the bound
    // press below starts.
    const Case cases[] = {
        {1.51f, tier1, false, 0, "the end of a longer drag"},
        {1.5f, tier2, false, 0, "a variant not collected yet"},
        {1.5f, tier1, true, 1, "exactly 1.5 still chooses"},
        {0.0f, standard, true, 0, "the standard part"},
    };
    for (const Case& c : cases)
    {
        // Set before each press, as the choice depends on how far the board was dragged: 1.5 still
        // counts as a press and 1.51 does not.
        m_picker->m_dragDistance = c.drag;
        EXPECT_EQ(hud->Choose(7, c.frame), c.chosen) << c.why;
        EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(7), c.selected) << c.why;
    }
    // The frame exists and its variant is collected, but it belongs to type 7, so the mismatch
    // alone makes this fail.
    EXPECT_FALSE(hud->Choose(8, tier1)) << "a part type the frame is not of";

    // Bound through the frame's press button: a press chooses, a press's other touch events do not.
    auto* button = tier1->AddComponent<PressButton>();
    hud->BindFrames(m_picker);
    // The repeat must add no second handler; with two, the one press below would count twice and
    // the total at the end would be 4.
    hud->BindFrames(m_picker); // bound once
    ASSERT_NE(button->m_pressed, nullptr);
    // The touch going down reaches the same handler but leaves the selection at 0; the pressed
    // event after it makes the choice.
    button->m_pressed->Invoke(PressButton::kDown, nullptr);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(7), 0);
    button->m_pressed->Invoke(PressButton::kPressed, nullptr);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(7), 1);
    // Two choices from the table, tier 1 and the standard part, and one through the button. The
    // refused ones are not counted.
    EXPECT_EQ(hud->m_choices, 3);
}

TEST_F(PartPicker, AFrameEnabledAgainFollowsItsVariantAndASeenBadgeClearsTheNewFlag)
{
    KeepNoLayers();
    Type(7, {1, 1, 0, 0, 1});
    m_picker->m_groupGap = 1.0f;
    // The badge list and prefab are set before the board is built, since the layout further down
    // needs both to add a badge.
    m_picker->m_newBadges = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    m_picker->m_newBadgePrefab = gametest::Create<BasePart>()->get_gameObject();
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    PartGroup* group = nullptr;
    ASSERT_TRUE(m_picker->m_groups->TryGetValue(7, &group));
    TorvoEngine::GameObject* tier4 = m_picker->GetIcons(7, 4)->get_Item(0);
    // The overlay and the badge holder are placed by hand after the build, because the frames here
    // are made without children. Both are found by name, so the names have to match the constants.
    auto* overlay = gametest::Create<BasePart>();
    gametest::Place(overlay, PickerSlotBinding::kTier4OverlayName, tier4->GetComponent<TorvoEngine::Transform>());
    auto* holder = gametest::Create<BasePart>();
    gametest::Place(holder, PartListScreen::kBadgeHolderName, tier4->GetComponent<TorvoEngine::Transform>());
    auto* notifier = rt::As<VisibilityNotifier>(tier4->GetComponent<VisibilityNotifier>());
    ASSERT_NE(notifier, nullptr) << "every frame has its notifier";
    ASSERT_NE(notifier->EnabledChanged, nullptr);

    // The event is raised directly instead of enabling the frame, which tests the handler bound to
    // it without depending on the engine's callbacks.
    notifier->EnabledChanged->Invoke(true);
    EXPECT_TRUE(overlay->get_gameObject()->get_activeSelf()) << "not collected: the locked overlay shows";
    BasePart* variant = group->GetVariant(4, 0);
    // One unlock has two effects that the rest relies on: the overlay may go, and the new flag is
    // set for the badge.
    CollectibleProgress::Unlock(variant, S("test")); // collected, and new

    // A layout gives the new variant's frame its badge, which clears the new flag once seen.
    m_picker->PositionGroupIcons(group, 0.0f);
    ASSERT_EQ(m_picker->m_newBadges->get_Count(), 1);
    auto* badgeNotifier =
        rt::As<VisibilityNotifier>(m_picker->m_newBadges->get_Item(0)->GetComponent<VisibilityNotifier>());
    ASSERT_NE(badgeNotifier, nullptr);
    ASSERT_NE(badgeNotifier->VisibilityChanged, nullptr);
    EXPECT_TRUE(CollectibleProgress::IsNew(variant));
    // Being hidden is no proof that the player saw the badge, so the flag must outlast this event
    // and fall with the next one.
    badgeNotifier->VisibilityChanged->Invoke(false);
    EXPECT_TRUE(CollectibleProgress::IsNew(variant)) << "becoming invisible does nothing";
    badgeNotifier->VisibilityChanged->Invoke(true);
    EXPECT_FALSE(CollectibleProgress::IsNew(variant));

    // The variant is collected by now, so a refresh would hide the overlay; that it still shows
    // proves that a disable does no refresh.
    notifier->EnabledChanged->Invoke(false);
    EXPECT_TRUE(overlay->get_gameObject()->get_activeSelf()) << "a disable refreshes nothing";
    // A single refresh brings both up to date: the overlay goes since the variant is collected,
    // and the badge goes since its new flag was cleared above.
    notifier->EnabledChanged->Invoke(true);
    EXPECT_FALSE(overlay->get_gameObject()->get_activeSelf()) << "collected: the overlay goes";
    EXPECT_EQ(tier4->get_transform()->Find(S(PartListScreen::kBadgeHolderName))->get_childCount(), 0)
        << "no longer new: the badge goes";
}

// A variant collected while the picker is open takes its collected look at once: the tier-4 frame's locked
// overlay goes without the frame being enabled again; closed, the picker refreshes nothing.
TEST_F(PartPicker, AVariantCollectedWhileThePickerIsOpenLosesItsLockedLookAtOnce)
{
    KeepNoLayers();
    Type(7, {1, 1, 0, 0, 2});
    m_picker->m_groupGap = 1.0f;
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    PartGroup* group = nullptr;
    ASSERT_TRUE(m_picker->m_groups->TryGetValue(7, &group));
    struct Case
    {
        int32_t column;
        bool open;
        bool overlayAfter;
    } const table[] = {{0, true, false}, {1, false, true}};
    // Two tier 4 variants, one per row of the table, because a variant can be newly collected just
    // once. The first is collected between OnEnable and OnDisable, the second while the picker is
    // closed.
    for (const Case& c : table)
    {
        TorvoEngine::GameObject* tier4 = m_picker->GetIcons(7, 4)->get_Item(c.column);
        auto* overlay = gametest::Create<BasePart>();
        gametest::Place(overlay, PickerSlotBinding::kTier4OverlayName, tier4->GetComponent<TorvoEngine::Transform>());
        if (c.open)
            m_picker->OnEnable();
        CollectibleProgress::Unlock(group->GetVariant(4, c.column), S("test"));
        if (c.open)
            m_picker->OnDisable();
        // The overlay starts out active, so for the closed picker it shows that nothing touched
        // it, and for the open one that the unlock itself hid it, as no frame event is raised
        // here.
        EXPECT_EQ(overlay->get_gameObject()->get_activeSelf(), c.overlayAfter) << c.column;
    }
}

// Frames made from a prefab carry a glow child here (the test engine's copies have no children).
TorvoEngine::Object* FrameWithGlow(TorvoEngine::Object*)
{
    // The source is ignored: while this body is in place, any single clone is a new frame with one
    // effect under it.
    auto* frame = gametest::Create<BasePart>();
    gametest::Place(gametest::Create<PickerFrameEffect>(), "Glow", frame);
    return frame->get_gameObject();
}

// A frame's effect shows while the frame is on screen, and a refresh enables it exactly when the variant
// is collected.
TEST_F(PartPicker, AFramesEffectFollowsItsVisibilityAndWhetherItsVariantIsCollected)
{
    KeepNoLayers();
    // Has to be in place before BuildBoard, where the frames are cloned from their prefabs.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Internal_CloneSingle>(&FrameWithGlow);
    Type(7, {1, 1});
    // Tier 1 needs a prefab so that its frame is cloned at all; which object it is does not
    // matter, as the clone body ignores it.
    m_picker->m_framePrefab1 = gametest::Create<BasePart>()->get_gameObject();
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    TorvoEngine::GameObject* frame = m_picker->GetIcons(7, 1)->get_Item(0);
    rt::Array<PickerFrameEffect*>* effects = frame->GetComponentsInChildren<PickerFrameEffect>(true);
    ASSERT_TRUE(effects != nullptr && effects->Length() == 1);
    PickerFrameEffect* effect = (*effects)[0];
    auto* notifier = rt::As<VisibilityNotifier>(frame->GetComponent<VisibilityNotifier>());
    ASSERT_NE(notifier->VisibilityChanged, nullptr);
    // Two events write the same enabled state and the latest one stands. Coming on screen enables
    // the effect although the variant is not collected, and the refresh that follows turns it off
    // again.
    notifier->VisibilityChanged->Invoke(false);
    EXPECT_FALSE(effect->get_enabled()) << "off screen";
    notifier->VisibilityChanged->Invoke(true);
    EXPECT_TRUE(effect->get_enabled()) << "on screen";
    notifier->EnabledChanged->Invoke(true);
    EXPECT_FALSE(effect->get_enabled()) << "not collected";
    PartGroup* group = nullptr;
    ASSERT_TRUE(m_picker->m_groups->TryGetValue(7, &group));
    CollectibleProgress::Unlock(group->GetVariant(1, 0), S("test"));
    // The same event as before the unlock, now with the opposite outcome, so the collected state
    // alone makes the difference.
    notifier->EnabledChanged->Invoke(true);
    EXPECT_TRUE(effect->get_enabled()) << "collected";
}

// A variant is featured when the provider's current part bears its name and the local flag allows it; in
// a level, only while the level plays in the featured-part mode. The board's build marks it, and a refresh
// takes the marker off once it is no longer featured.
TEST_F(PartPicker, AVariantIsFeaturedInTheFeaturedModeWhenTheFlagAllowsAndTheProviderNamesIt)
{
    Type(7, {1, 1});
    auto* provider = gametest::Create<FeaturedPartProvider>();
    Singleton<FeaturedPartProvider>::s_instance = provider;
    auto* level = gametest::Create<LevelManager>();
    // Built just to get at the parts: the tier 1 variant to be featured, and the standard part as
    // some other current part.
    PartGroup* probe = rt::NewObject<PartGroup>(m_data->m_partPrefabs->get_Item(0), m_picker);
    BasePart* variant = probe->GetVariant(1, 0);
    BasePart* other = probe->GetVariant(0, 0);
    enum Level
    {
        None,
        Default,
        Featured
    };
    struct Case
    {
        const char* name;
        Level level;
        bool flag;
        BasePart* current;
        bool featured;
    } const table[] = {
        {"outside a level", None, true, variant, true},
        {"the featured mode", Featured, true, variant, true},
        {"an ordinary mode", Default, true, variant, false},
        {"the flag off", Featured, false, variant, false},
        {"another part current", Featured, true, other, false},
        {"no current part", Featured, true, nullptr, false},
    };
    for (const Case& c : table)
    {
        GameBehaviour::s_levelController = c.level == None ? nullptr : level;
        // With no level the mode is cleared too, so nothing carries over from the row before.
        level->m_gameMode = c.level == Featured  ? rt::NewObject<FeaturedPartMode>()
                            : c.level == Default ? rt::NewObject<DefaultLevelMode>()
                                                 : nullptr;
        GameProgress::SetBool(S(FeaturedPartMode::kEnabledKey), c.flag, GameProgress::kLocal);
        provider->m_currentPart = c.current;
        EXPECT_EQ(PartListScreen::IsFeaturedPart(variant), c.featured) << c.name;
    }

    // Back outside a level, where the mode is not asked for. The flag is still on from the table's
    // last row, and the marker expected below depends on that.
    GameBehaviour::s_levelController = nullptr;
    provider->m_currentPart = variant;
    m_picker->m_featuredMarkerPrefab = gametest::Create<BasePart>()->get_gameObject();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Internal_CloneSingle>(
        [](TorvoEngine::Object*) -> TorvoEngine::Object*
        {
            // Each clone brings a badge holder, since the marker can be added just to a frame that
            // has one.
            auto* frame = gametest::Create<BasePart>();
            gametest::Place(gametest::Create<BasePart>(), PartListScreen::kBadgeHolderName, frame);
            return frame->get_gameObject();
        });
    // Both tiers in use get a prefab, so the standard frame has a holder as well and its lack of a
    // marker is a real result.
    m_picker->m_framePrefab0 = m_picker->m_framePrefab1 = gametest::Create<BasePart>()->get_gameObject();
    m_picker->Initialise();
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->m_partOrder->Add(7);
    m_picker->BuildBoard();
    // Looks the holder up afresh on each call, so the counts are those after the latest build or
    // refresh.
    auto holderOf = [&](int32_t tier)
    {
        return m_picker->GetIcons(7, tier)->get_Item(0)->get_transform()->Find(
            S(PartListScreen::kBadgeHolderName));
    };
    ASSERT_EQ(holderOf(1)->get_childCount(), 1) << "the featured variant's frame is marked";
    EXPECT_EQ(rt::StringToUtf8(holderOf(1)->GetChild(0)->get_gameObject()->get_name()),
              PartListScreen::kFeaturedMarkerName);
    EXPECT_EQ(holderOf(0)->get_childCount(), 0);
    // The provider now names nothing; the refresh raised below compares again and takes the marker
    // off.
    provider->m_currentPart = nullptr;
    auto* notifier =
        rt::As<VisibilityNotifier>(m_picker->GetIcons(7, 1)->get_Item(0)->GetComponent<VisibilityNotifier>());
    notifier->EnabledChanged->Invoke(true);
    EXPECT_EQ(holderOf(1)->get_childCount(), 0) << "no longer featured: the marker goes";
    Singleton<FeaturedPartProvider>::s_instance = nullptr;
}

// A marker's press button calls the bar back with the marker's id, which scrolls the board to its ratio.
TEST_F(PartPicker, AMarkersPressScrollsTheBoardToItsRatio)
{
    // The marker's clone carries a press button, which AddMarker needs to have something to bind
    // the bar's callback to.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Internal_CloneSingle>(
        [](TorvoEngine::Object*) -> TorvoEngine::Object*
        { return gametest::Create<PressButton>()->get_gameObject(); });
    auto* bar = gametest::Create<PartListScrollBar>();
    bar->m_width = 10.0f;
    bar->m_list = m_picker;
    bar->m_markerPrefab = gametest::Create<BasePart>()->get_gameObject();
    m_picker->m_snapPositions = rt::NewObject<rt::List<float>>();
    m_picker->m_contentWidth = 100.0f;
    // No valid scroll position is above 0, so if the press did nothing this value would remain and
    // fail the check.
    m_picker->m_targetX = 123.0f;
    TorvoEngine::GameObject* marker = bar->AddMarker(1.0f);
    ASSERT_NE(marker, nullptr);
    auto* button = rt::As<PressButton>(marker->GetComponent<PressButton>());
    ASSERT_NE(button, nullptr);
    // Runs the bound call as a press would. It passes the marker's id, by which the bar finds the
    // ratio of 1 stored with the marker.
    button->get_Target()->Invoke();
    EXPECT_FLOAT_EQ(m_picker->m_targetX, m_picker->MinScrollX()) << "ratio 1: the right end";
}

TEST_F(PartPicker, TheScreenCoverStaysWhileAnyRequestRemainsAndFollowsTheLatest)
{
    auto* cover = gametest::Create<BackgroundCover>();
    BackgroundCover::s_instance = cover;
    auto* other = gametest::Create<BasePart>();
    const TorvoEngine::Vector3 zero{};
    // Requests are kept per requester, here the picker and another part, so each can withdraw its
    // own without ending the other's.
    BackgroundCover::Show(true, m_picker, S("Picker"), nullptr, 0, zero);
    BackgroundCover::Show(true, other, S("Panel"), nullptr, 2, zero);
    EXPECT_TRUE(cover->get_gameObject()->get_activeSelf());
    EXPECT_EQ(cover->m_requests->get_Count(), 2);
    // Withdrawing the later request leaves one, so the cover must stay up; it goes with the last
    // request and not with the first withdrawal.
    BackgroundCover::Show(false, other, S(""), nullptr, 0, zero);
    EXPECT_TRUE(cover->get_gameObject()->get_activeSelf()) << "the picker's request remains";
    EXPECT_EQ(cover->m_requests->get_Count(), 1);
    BackgroundCover::Show(false, m_picker, S(""), nullptr, 0, zero);
    EXPECT_FALSE(cover->get_gameObject()->get_activeSelf()) << "no request left";

    m_picker->Initialise();
    // An empty order is enough, as the picker is enabled here for its cover request and not for
    // its groups.
    m_picker->m_partOrder = rt::NewObject<rt::List<int32_t>>();
    m_picker->OnEnable(); // the picker asks for the cover while it is shown
    EXPECT_TRUE(cover->get_gameObject()->get_activeSelf());
    m_picker->OnDisable();
    EXPECT_FALSE(cover->get_gameObject()->get_activeSelf());
    // Without a hub object the picker's key handler and stack entry still go with it.
    int32_t handlers = 0;
    // Counts the event's handlers whose target is this picker. The event is null when it has no
    // handlers, so that is tested before the count is asked for.
    for (int32_t i = 0; InputListenerHub::s_event2 != nullptr &&
                        i < rt::DelegateGetInvocationCount(InputListenerHub::s_event2);
         ++i)
        handlers += rt::DelegateGetInvocationEntry(InputListenerHub::s_event2, i)->m_target ==
                    static_cast<rt::Object*>(m_picker);
    EXPECT_EQ(handlers, 0);
    EXPECT_FALSE(InputListenerHub::IsTop(m_picker));
    // The fixture does not clear this static, so it is put back here before the engine is reset.
    BackgroundCover::s_instance = nullptr;
}
} // namespace
