// The item flow, collection count and object reports: their parameters, the level identifier by mode (the
// mode identifier in mode 4 only), the balances after the item flow, and nothing at all while the build
// has analytics off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/GameProgress.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"

namespace analytics_reporter_tests
{
std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string("<null>");
}

// The recorded events as "name(key=value,...)", the keys sorted.
std::vector<std::string> Events()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < AnalyticsEvents::Events()->get_Count(); ++i)
    {
        AnalyticsRecord* record = AnalyticsEvents::Events()->get_Item(i);
        std::vector<std::string> pairs;
        if (record->m_parameters != nullptr)
            for (auto entry : *record->m_parameters)
                pairs.push_back(Utf8(entry.Key) + "=" + Utf8(entry.Value));
        std::sort(pairs.begin(), pairs.end());
        std::string text = Utf8(record->m_name) + "(";
        for (size_t p = 0; p < pairs.size(); ++p)
            text += (p > 0 ? "," : "") + pairs[p];
        out.push_back(text + ")");
    }
    return out;
}

class AnalyticsReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::ReplaceBody<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool { return true; });
        AnalyticsEvents::s_events = nullptr;
        AnalyticsEvents::s_sharedParameters = nullptr;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_session = gametest::Create<GameSession>();
        m_session->m_mode = 4;
        m_session->m_levelKind = 3;
        m_session->m_setALevelName = rt::StringNew("L1");
        m_session->m_currentLevelName = rt::StringNew("L1");
        Singleton<GameSession>::s_instance = m_session;
        for (int32_t& total : CollectibleProgress::s_tierTotals)
            total = -1;
    }
    void TearDown() override
    {
        for (int32_t& total : CollectibleProgress::s_tierTotals)
            total = -1;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        AnalyticsEvents::s_events = nullptr;
        m_progress->OnDestroy();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static void SetAnalytics(bool on)
    {
        gametest::InstallBuildConfig(on ? R"({"appVersion":"1.4.0","analyticsEnabled":true})"
                                        : R"({"appVersion":"1.4.0","analyticsEnabled":false})");
    }

    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
};

TEST_F(AnalyticsReporterTest, TheItemFlowNamesTheLevelByItsModeIdentifierInModeFourOnly)
{
    SetAnalytics(true);
    const std::string id = Utf8(m_session->GetModeIdentifier());
    AnalyticsReporter::ReportItemFlow(rt::StringNew("PowerUp2"), 3);
    m_session->m_mode = 3;
    AnalyticsReporter::ReportItemFlow(rt::StringNew("PowerUp2"), -1);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "ResourceGained(amount=3,flow=item_flow,item=PowerUp2,label=level,mode=Mode4,mode_id=" + id + ")");
    EXPECT_EQ(events[1].rfind("Balances(", 0), 0u);
    EXPECT_EQ(events[2], "ResourceGained(amount=-1,flow=item_flow,item=PowerUp2,label=level,mode=Mode3,mode_id=none)");
    EXPECT_EQ(events[3].rfind("Balances(", 0), 0u);
}

TEST_F(AnalyticsReporterTest, TheCollectionCountsAndTheObjectReport)
{
    SetAnalytics(true);
    CollectibleProgress::s_tierTotals[1] = 12;
    CollectibleProgress::s_tierTotals[2] = 5;
    CollectibleProgress::s_tierTotals[3] = 0;
    AnalyticsReporter::ReportCollectionCounts();
    auto* object = gametest::Create<GameProgress>();
    gametest::NativeOf(object->get_gameObject())->name = "Crate";
    AnalyticsReporter::ReportObjectEvent(object->get_gameObject(), rt::StringNew("opened"));
    AnalyticsReporter::ReportObjectEvent(nullptr, nullptr);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "CollectionCounts(common_of_12=0,epic_of_0=0,rare_of_5=0)");
    EXPECT_EQ(events[1], "ObjectEvent(object=Crate,value=opened)");
    EXPECT_EQ(events[2], "ObjectEvent(object=,value=)");
}

// The balances go out in their fixed order (the stocks D, B, C, E, A) and end with the cached number of
// custom parts collected.
TEST_F(AnalyticsReporterTest, TheBalancesKeepTheirOrderAndEndWithTheCollectedCount)
{
    SetAnalytics(true);
    CollectibleProgress::s_collectedCount = 7;
    AnalyticsReporter::ReportBalances();
    CollectibleProgress::s_collectedCount = -1;
    ASSERT_EQ(AnalyticsEvents::Events()->get_Count(), 1);
    AnalyticsRecord* record = AnalyticsEvents::Events()->get_Item(0);
    std::vector<std::string> keys;
    std::string last;
    for (auto entry : *record->m_parameters)
    {
        keys.push_back(Utf8(entry.Key));
        last = Utf8(entry.Value);
    }
    const std::vector<std::string> expected = {"coins",    "powerup4", "powerup2", "powerup3", "powerup5",
                                               "powerup1", "second",   "stars",    "collected"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(last, "7");
}

TEST_F(AnalyticsReporterTest, WithAnalyticsOffNoReportGoesOut)
{
    SetAnalytics(false);
    AnalyticsReporter::ReportItemFlow(rt::StringNew("PowerUp1"), 1);
    AnalyticsReporter::ReportCollectionCounts();
    AnalyticsReporter::ReportObjectEvent(nullptr, rt::StringNew("x"));
    EXPECT_TRUE(Events().empty());
}
} // namespace analytics_reporter_tests
