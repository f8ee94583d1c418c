// The collection counter pop-up: the label's text as a table (a short count takes the prefix; the
// second kind's total is 15), and the animation: fade in, slide up, arrive at 0.05, fly out until the
// first frame at or past 17 (not clamped), fade out, the object off. The featured part provider: the
// configuration's featured section names the part type and variant; no section, no part.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/level/CollectionCounterPopup.h"
#include "game/vehicle/parts/BasePart.h"

namespace counter_popup_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Local positions by native game object, standing in for the engine's transforms. It outlives a
// single test, so a test that uses it clears it first.
std::map<gametest::NativeObject*, Vector3> g_local;

TEST(CounterPopup, TheLabelShowsTheCountOfTheKindsTotal)
{
    gametest::ResetEngine();
    auto* popup = gametest::Create<CollectionCounterPopup>();
    struct Case
    {
        // Covers both totals, zero, a full count, and 10, the first count that has two digits of
        // its own and must not get the prefix.
        int32_t total, count;
        const char* text;
    } cases[] = {{45, 7, "07/45"}, {15, 12, "12/15"}, {45, 0, "00/45"}, {45, 45, "45/45"}, {15, 10, "10/15"}};
    for (const Case& c : cases)
    {
        popup->m_total = c.total;
        EXPECT_EQ(rt::StringToUtf8(popup->CounterText(c.count)), c.text) << c.count;
    }
}

// Runs the whole animation at a fixed 0.05 s a frame, in which the fly-out multiplies the height
// by 1 + 12 * 0.05 = 1.6, and checks the heights seen between frames.
TEST(CounterPopup, ThePanelSlidesInFliesOutPastSeventeenAndTheObjectGoesOff)
{
    gametest::ResetEngine();
    g_local.clear();
    using Id = TE::icall::Id;
    // Must be in place before the first set_localPosition below, or the starting height would not
    // reach the map.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, Vector3* v) { *v = g_local[gametest::NativeOf(t->get_gameObject())]; });
    auto* popup = gametest::Create<CollectionCounterPopup>();
    auto* slider = rt::NewObject<TE::GameObject>(RT_STR("Slider"));
    popup->m_slider = slider->get_transform();
    slider->get_transform()->set_localPosition(Vector3{0, -17, 0});
    gametest::Engine().deltaTime = 0.05f;
    popup->StartCoroutine(popup->Animate());
    int frames = 0;
    float firstAbove = -1.0f; // the first height above zero: arrival at 0.05, then the first fly-out step
    float maxY = -100.0f;
    // The limit of 500 frames turns an animation that does not end into a failed check instead of
    // an endless loop.
    while (gametest::NativeOf(popup->get_gameObject())->active && frames < 500)
    {
        // Read before the step, so each height is the one the previous frame left behind.
        const float y = g_local[gametest::NativeOf(slider)].y;
        if (firstAbove < 0.0f && y > 0.0f)
            firstAbove = y;
        maxY = std::max(maxY, y);
        gametest::StepCoroutines();
        ++frames;
    }
    // The value is 0.05 * 1.6 = 0.08. Seeing 0.05 here would mean that the arrival took a frame of
    // its own.
    EXPECT_NEAR(firstAbove, 0.05f * (1.0f + 12.0f * 0.05f), 1e-5f)
        << "arrived at 0.05 and flew on in the same frame";
    EXPECT_GE(maxY, 17.0f);
    // The last step starts below 17, so it ends below 17 * 1.6 = 27.2. Growing by 1.6 from 0.05,
    // the twelfth step gives about 14.1 and the thirteenth about 22.5, where the flight stops.
    EXPECT_LT(maxY, 17.0f * (1.0f + 12.0f * 0.05f)) << "the first frame at or past 17 ends the flight";
    EXPECT_FALSE(gametest::NativeOf(popup->get_gameObject())->active);
    // The frame time and the replaced bodies are shared by the tests, so both are restored.
    gametest::Engine().deltaTime = 0.02f;
    gametest::PutBackBodies();
}

// Counts the announcements. It is a global because the delegate is made from a plain function,
// which has no object to keep the count in.
int g_changes = 0;
void CountChange()
{
    ++g_changes;
}

// Takes the provider from no section to a valid variant and then to one that does not exist,
// counting the announcements on the way.
TEST(FeaturedPart, TheFeaturedSectionNamesTheVariantAndAChangeIsAnnounced)
{
    gametest::ResetEngine();
    g_changes = 0;
    auto* data = gametest::Create<GameData>();
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    auto* variant = gametest::Create<BasePart>();
    // The set holds this one variant, so number 1 finds it and number 2 is already past the end.
    set->m_variants->Add(variant);
    data->m_customPartSets->Add(set);
    GameBehaviour::s_gameData = data;
    GameAction* handler = rt::NewDelegate<GameAction, &CountChange>();
    FeaturedPartProvider::add_PartChanged(handler);

    auto* provider = gametest::Create<FeaturedPartProvider>();
    // Cleared before Awake so that a section left in the static cannot give the provider a part.
    GameConfiguration::s_sections = nullptr;
    provider->Awake();
    EXPECT_EQ(provider->get_CurrentPart(), nullptr) << "no section: no part";
    // The part was null before and is null after, so nothing is announced.
    EXPECT_EQ(g_changes, 0);
    EXPECT_EQ(Singleton<FeaturedPartProvider>::get_Instance(), provider);

    auto* section = rt::NewObject<ConfigData>(rt::StringNew(FeaturedPartProvider::kSection),
                                              static_cast<rt::Hashtable*>(nullptr));
    // Keys and values are parallel lists: the part type sits at index 0 of both and the variant at
    // index 1, so the adds must stay in step.
    section->m_keys->Add(rt::StringNew(FeaturedPartProvider::kPartTypeKey));
    section->m_values->Add(rt::StringNew("5"));
    section->m_keys->Add(rt::StringNew(FeaturedPartProvider::kVariantKey));
    section->m_values->Add(rt::StringNew("1"));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    GameConfiguration::s_sections->Add(rt::StringNew(FeaturedPartProvider::kSection), section);
    provider->Refresh();
    // The variant number counts from 1: the text 1 gives the first entry of m_variants.
    EXPECT_EQ(provider->get_CurrentPart(), variant);
    // Finds the same part again, which must not raise a second announcement.
    provider->Refresh();
    EXPECT_EQ(g_changes, 1) << "announced once";
    section->m_values->set_Item(1, rt::StringNew("2")); // past the set's end
    provider->Refresh();
    EXPECT_EQ(provider->get_CurrentPart(), nullptr);
    // Losing the part is a change too, so the count goes from 1 to 2.
    EXPECT_EQ(g_changes, 2);

    // The handler and the statics outlive the test, so they are taken back here, before another
    // test can meet them.
    FeaturedPartProvider::remove_PartChanged(handler);
    provider->OnDestroy(); // leaves the configuration's ready event
    GameConfiguration::s_sections = nullptr;
    GameBehaviour::s_gameData = nullptr;
}
} // namespace counter_popup_tests
