// The featured part's dialog: the configured factor as the texts' percentage (1.5 reads 50, 1.0 reads 0,
// 0.8 reads -20, none or about 0 reads 0) and one frame however often the dialog shows the part.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/core/GameBehaviour.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/FeaturedPart.h"
#include "game/vehicle/parts/BasePart.h"

namespace TE = TorvoEngine;

namespace featured_part_tests
{
using Id = TE::icall::Id;
// Local scales and positions go nowhere here (the test engine has no bodies for them).
void InstallTransformBodies()
{
    // The scale and position setters and the layer setter drop their values, and each object
    // reports layer 5. Tests that use these bodies can therefore check which objects exist, but
    // not where they are placed.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
    gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 5; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject*, int32_t) {});
}
// The percentage is 100 * (factor - 1), rounded. 0.8 has no exact float, so the product can fall
// just short of -20, and cutting it would give -19. A factor of 0 would come out as -100 by the
// formula but means that none is configured, so it reads 0. NaN gets the same answer and must be
// caught first, as converting it to an integer is undefined.
TEST(FeaturedPartDialog, TheFactorReadsAsAPercentage)
{
    struct Case
    {
        float factor;
        int32_t percent;
    } cases[] = {{1.5f, 50}, {1.0f, 0}, {0.8f, -20}, {0.0f, 0}, {2.25f, 125},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FeaturedPartDialog::Percentage(c.factor), c.percent) << c.factor;
}

TEST(FeaturedPartDialog, TheConfiguredFactorAndItsAbsence)
{
    gametest::LiveOpsProgress store;
    store.Open();
    // Absence is reported as 0, not as the neutral factor 1.0, so callers can tell the two apart
    // until Percentage turns both into 0.
    EXPECT_FLOAT_EQ(FeaturedPartDialog::ConfiguredFactor(), 0.0f) << "no configuration";
    auto* section = rt::NewObject<ConfigData>(rt::StringNew(FeaturedPartDialog::kFactorSection),
                                              static_cast<rt::Hashtable*>(nullptr));
    // Keys and values are parallel lists matched by index, so each key needs its value added in
    // the same order. The typed null gives the section no table to read them from.
    section->m_keys->Add(rt::StringNew(FeaturedPartDialog::kFactorKey));
    // Configuration values are text; the factor is parsed when ConfiguredFactor reads it.
    section->m_values->Add(rt::StringNew("1.5"));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    // The dictionary key repeats the section's own name, under which the lookup finds it.
    GameConfiguration::s_sections->Add(rt::StringNew(FeaturedPartDialog::kFactorSection), section);
    GameConfiguration::s_isReady = true;
    EXPECT_EQ(FeaturedPartDialog::Percentage(FeaturedPartDialog::ConfiguredFactor()), 50);
    store.Close();
}

TEST(FeaturedPartDialog, ShowingThePartTwiceLeavesOneFrame)
{
    gametest::LiveOpsProgress store;
    store.Open();
    InstallTransformBodies();
    auto* dialog = gametest::Create<FeaturedPartDialog>();
    auto* holder = gametest::Create<FeaturedPartPreview>();
    dialog->m_partHolder = holder->get_transform();
    // Frames are indexed by tier, here 0 to 2. Tier 2 below takes the last one, and tier 7 lies
    // outside the array.
    dialog->m_framePrefabs = rt::NewArray<TE::GameObject*>(3);
    for (int32_t t = 0; t < 3; ++t)
        (*dialog->m_framePrefabs)[t] = gametest::Create<FeaturedPartPreview>()->get_gameObject();
    auto* provider = gametest::Create<FeaturedPartProvider>();
    // Registered by hand without Awake, so the part comes from the test and not from a
    // configuration.
    Singleton<FeaturedPartProvider>::s_instance = provider;
    auto* part = gametest::Create<BasePart>();
    part->m_tier = 2;
    provider->m_currentPart = part;
    dialog->ShowPart();
    // Keeps the pointer to the first frame. After the second ShowPart the pointer itself is
    // unchanged, but RtIsNull reports that the engine object behind it is destroyed.
    TE::GameObject* first = dialog->m_frameInstance;
    ASSERT_FALSE(TE::Object::RtIsNull(first));
    dialog->ShowPart();
    EXPECT_TRUE(TE::Object::RtIsNull(first)) << "the first frame is gone";
    EXPECT_FALSE(TE::Object::RtIsNull(dialog->m_frameInstance));
    part->m_tier = 7;
    dialog->ShowPart();
    // Compared with a plain nullptr: the old frame is not just destroyed, the field is cleared as
    // well, so nothing stale is left for the next ShowPart.
    EXPECT_EQ(dialog->m_frameInstance, nullptr) << "a tier without a frame shows none";
    Singleton<FeaturedPartProvider>::s_instance = nullptr;
    dialog->CloseModal();
    // The modal flag is a static, so it is cleared by hand to keep it from reaching the next test.
    DialogWindow::s_modalOpen = false;
    store.Close();
}

// The configuration that arrives after the provider woke names the part then; a provider gone hears
// nothing more.
TEST(FeaturedPartProvider, AConfigurationArrivingLaterNamesThePart)
{
    gametest::LiveOpsProgress store;
    store.Open();
    auto* data = gametest::Create<GameData>();
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    auto* variant = gametest::Create<BasePart>();
    set->m_variants->Add(variant);
    data->m_customPartSets->Add(set);
    GameBehaviour::s_gameData = data;
    // Without sections Awake has nothing to read, and with the ready event empty the provider's
    // handler is the only one in it. That makes the null check after OnDestroy meaningful.
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_ready = nullptr;
    auto* provider = gametest::Create<FeaturedPartProvider>();
    provider->Awake();
    EXPECT_EQ(provider->get_CurrentPart(), nullptr) << "no configuration yet";
    auto* section = rt::NewObject<ConfigData>(rt::StringNew(FeaturedPartProvider::kSection),
                                              static_cast<rt::Hashtable*>(nullptr));
    // The two pairs are matched by position: "5" is the part type, equal to the set's type above,
    // and "1" selects the set's only variant, at list index 0.
    section->m_keys->Add(rt::StringNew(FeaturedPartProvider::kPartTypeKey));
    section->m_values->Add(rt::StringNew("5"));
    section->m_keys->Add(rt::StringNew(FeaturedPartProvider::kVariantKey));
    section->m_values->Add(rt::StringNew("1"));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    GameConfiguration::s_sections->Add(rt::StringNew(FeaturedPartProvider::kSection), section);
    // The sections must be in place before this call, because the provider reads them while the
    // ready event is being raised.
    GameConfiguration::SetReady();
    EXPECT_EQ(provider->get_CurrentPart(), variant);
    // Leaving the event matters because it is static: a handler left in it would be called on a
    // destroyed provider at the next SetReady.
    provider->OnDestroy();
    EXPECT_EQ(GameConfiguration::s_ready, nullptr) << "the provider left the ready event";
    // These statics refer to objects of this test, so they are cleared by hand before the store
    // closes.
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_isReady = false;
    GameBehaviour::s_gameData = nullptr;
    Singleton<FeaturedPartProvider>::s_instance = nullptr;
    store.Close();
}
} // namespace featured_part_tests
