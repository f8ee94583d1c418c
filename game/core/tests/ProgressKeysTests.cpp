// The progress key families and counters, the first run and the data upgrade, and the build
// configuration they read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Time.h"

namespace
{
namespace fs = std::filesystem;
using G = GameProgress;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
rt::List<rt::String*>* Names(std::initializer_list<const char*> names)
{
    auto* list = rt::NewObject<rt::List<rt::String*>>();
    for (const char* n : names)
        list->Add(S(n));
    return list;
}
// Copies the queued statistic increments into an ordered map by walking the dictionary's entry
// arrays directly. A queue with no dictionary gives an empty map, so tests can compare the whole
// content in one step.
std::map<int32_t, int32_t> Pending()
{
    std::map<int32_t, int32_t> out;
    auto* p = StatIncrementQueue::s_pending;
    // m_used bounds the slots to look at, not the live entries: a slot with a negative hash holds
    // no entry and is skipped, or a stale key would show up in the map.
    for (int32_t i = 0; p != nullptr && i < p->m_used; ++i)
        if (p->m_hashes->Data()[i] >= 0)
            out[p->m_keys->Data()[i]] = p->m_values->Data()[i];
    return out;
}

// A global because the delegate is built from a plain function, which cannot capture a local
// counter. A test has to zero it before counting.
int g_balanceCalls = 0;
void OnBalance()
{
    ++g_balanceCalls;
}

// Handed to the progress code through Levels(), a plain function without captures. SetUp clears
// it, so a test that builds no lists supplies null.
ProgressLevelLists* g_levels = nullptr;
ProgressLevelLists* Levels()
{
    return g_levels;
}

class ProgressKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        // An open store without the component's start-up, as the upgrade sees it.
        G::s_store = rt::NewObject<SecureKeyValueStore>(S((m_dir / "p.dat").c_str()), false, S("k"));
        g_levels = nullptr;
    }
    void TearDown() override
    {
        gametest::ResetEngine();
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

TEST_F(ProgressKeysTest, SpendingCollectingAndItems)
{
    // The amount may equal the balance but not exceed it: 10 from 9 is refused and leaves 9
    // untouched, while 10 from 10 succeeds and leaves 0.
    G::SetBalance(9);
    EXPECT_FALSE(G::TrySpendBalance(10));
    EXPECT_EQ(G::GetBalance(), 9);
    G::SetBalance(10);
    EXPECT_TRUE(G::TrySpendBalance(10));
    EXPECT_EQ(G::GetBalance(), 0);
    EXPECT_TRUE(G::TrySpendBalance(-3)) << "a negative amount raises the balance";
    EXPECT_EQ(G::GetBalance(), 3);

    // The number kept for L1 itself moves once for the same item: it is 1 after two calls and
    // still 1 after the third, although the item's own count has reached 2 by then.
    G::Collect(S("L1"), S("c"), false);
    G::Collect(S("L1"), S("c"), false);
    EXPECT_EQ(G::GetSuffixedInt(S("L1")), 1);
    G::Collect(S("L1"), S("c"), true);
    EXPECT_EQ(G::GetCollected(S("L1"), S("c")), 2);
    EXPECT_EQ(G::GetSuffixedInt(S("L1")), 1);

    // Using more than is held takes what is there. With 3 gems, a request for 5 leaves 0, and the
    // used total grows by 3, not 5.
    G::AddItems(S("gem"), 3);
    G::UseItems(S("gem"), 5);
    EXPECT_EQ(G::GetItemCount(S("gem")), 0);
    EXPECT_EQ(G::GetItemsUsed(), 3);
    EXPECT_EQ(G::GetItemsInStock(), 0);
    G::AddItems(S("gem"), 0);
    EXPECT_EQ(G::GetItemCount(S("gem")), 0);

    // A repeated mark returns the same count instead of raising it. The last check reads the raw
    // key, level name plus suffix, and so pins the stored key layout as well as the value.
    EXPECT_EQ(G::MarkFound(S("L1"), S("x")), 1);
    EXPECT_EQ(G::MarkFound(S("L1"), S("x")), 1);
    EXPECT_EQ(G::GetInt(S((std::string("L1") + game::kFoundCountSuffix).c_str()), 0, 1, nullptr), 1);
}

// Flag M sets flag L only while L is off, and the first true unlocks its feature once; moving items
// to the used total never leaves a negative stock; the enum counts; touching capped count B marks the
// store changed without changing the count.
TEST_F(ProgressKeysTest, FlagMItemsInStockEnumCountsAndTheTouchedCount)
{
    G::SetFlagM(false);
    EXPECT_FALSE(G::GetFlagL());
    EXPECT_FALSE(G::GetPrefixedFlag(S(game::kFlagMFlagName)));
    G::SetFlagM(true);
    EXPECT_TRUE(G::GetFlagL());
    EXPECT_TRUE(G::GetFlagM());
    EXPECT_TRUE(G::GetPrefixedFlag(S(game::kFlagMFlagName)));
    EXPECT_EQ(G::GetState(S(game::kFlagMStateName)), 2);
    // The state is moved off 2 by hand so that a second unlock would show: if setting flag M again
    // repeated the unlock, the 7 would turn back into 2.
    G::SetState(S(game::kFlagMStateName), 7);
    G::SetFlagM(false);
    EXPECT_TRUE(G::GetFlagL()) << "flag L is written only while it is off";
    EXPECT_FALSE(G::GetFlagM());
    G::SetFlagM(true);
    EXPECT_EQ(G::GetState(S(game::kFlagMStateName)), 7) << "the feature is unlocked once";

    G::AddItems(S("a"), 2);
    // Moving 5 with only 2 in stock floors the stock at 0, yet the used total takes the full 5.
    // The count of item "a" stays 2, since the move works on the totals and not on single items.
    // The use of -1 that follows changes nothing either.
    G::MoveToUsed(5);
    EXPECT_EQ(G::GetItemsInStock(), 0);
    EXPECT_EQ(G::GetItemsUsed(), 5);
    G::UseItems(S("a"), -1);
    EXPECT_EQ(G::GetItemCount(S("a")), 2);

    G::IncrementEnumCountA(S("n"), S("Gold"));
    G::IncrementEnumCountA(S("n"), S("Gold"));
    EXPECT_EQ(G::GetEnumCountA(S("n"), S("Gold")), 2);
    // The first argument is part of the key, so the same enum text under another name starts from
    // 0.
    EXPECT_EQ(G::GetEnumCountA(S("m"), S("Gold")), 0);
    // The second add would pass the int range; the count must stay at 2147483647 rather than wrap
    // to a negative number.
    G::AddEnumCountB(S("Gold"), 2147483647);
    G::AddEnumCountB(S("Gold"), 3);
    EXPECT_EQ(G::GetEnumCountB(S("Gold")), 2147483647);
    G::DecrementEnumCountB(S("Silver"));
    EXPECT_EQ(G::GetEnumCountB(S("Silver")), 0);

    // Saving first clears the dirty mark, so when it is seen again it can only come from the
    // touch.
    G::IncrementCappedCountB();
    ASSERT_TRUE(G::s_store->Save());
    EXPECT_FALSE(G::s_store->get_IsDirty());
    G::TouchCappedCountB();
    EXPECT_TRUE(G::s_store->get_IsDirty());
    EXPECT_EQ(G::GetCappedCountB(), 1);
}

TEST_F(ProgressKeysTest, DefaultsClampsAndSharedKeys)
{
    // The fallback is not written by the read: the key still counts as absent afterwards.
    EXPECT_EQ(G::GetSuffixedFloat(S("never")), 10000.0f);
    EXPECT_FALSE(G::HasSuffixedFloat(S("never")));
    EXPECT_EQ(G::GetValueJ(), 1000000);
    EXPECT_EQ(G::GetValueK(), -1);
    EXPECT_EQ(G::GetIndexedSetting(4), 6);
    EXPECT_EQ(rt::StringToUtf8(G::GetLastBuild()), game::kDefaultBuildText);

    // EnsureState fills in 2 only where no state is stored; the 5 set afterwards survives a second
    // call.
    G::EnsureState(S("s"));
    EXPECT_EQ(G::GetState(S("s")), 2);
    G::SetState(S("s"), 5);
    G::EnsureState(S("s"));
    EXPECT_EQ(G::GetState(S("s")), 5);

    // Part adds clamp at the int range; the per-mode total shares the found infix with found marks.
    G::AddParts(6, 2147483647, true);
    G::AddParts(6, 5, false);
    EXPECT_EQ(G::GetPartTotal(6), 2147483647);
    EXPECT_EQ(G::GetExtraParts(6), 2147483647);
    // Part type 6 is spelled "Wheel" in the key. Renaming that type would leave totals already
    // saved under a key that is no longer read.
    G::AddModeParts(S("M"), 6, 4, false);
    EXPECT_EQ(G::GetModePartTotal(S("M"), 6), 4);
    EXPECT_TRUE(G::IsFound(S("M"), S("Wheel"))) << "part type names form the keys";
    G::DecrementEnumCountB(S("Gem"));
    EXPECT_EQ(G::GetEnumCountB(S("Gem")), 0);
    G::AddEnumCountB(S("Gem"), 2);
    G::DecrementEnumCountB(S("Gem"));
    EXPECT_EQ(G::GetEnumCountB(S("Gem")), 1);

    G::SetPairValue<int32_t>(S("a"), S("b"), 7);
    EXPECT_EQ(G::GetPairValue<int32_t>(S("a"), S("b")), 7);
    // Once the key is deleted, a read with another type finds nothing and gives that type's empty
    // value, here null.
    G::DeletePairKey(S("a"), S("b"));
    EXPECT_EQ(G::GetPairValue<rt::String*>(S("a"), S("b")), nullptr);

    // With nothing stored the result is an empty array, not null, so callers can take its length
    // without a check.
    EXPECT_EQ(G::GetNameList()->Length(), 0);
    auto* names = rt::NewArray<rt::String*>(3);
    names->Data()[0] = S("a");
    // The empty middle name checks the round trip: the names are joined with commas, and splitting
    // "a,,c" has to keep the empty part, or "c" would move from index 2 to 1.
    names->Data()[1] = S("");
    names->Data()[2] = S("c");
    G::SetNameList(names);
    EXPECT_EQ(rt::StringToUtf8(G::GetString(S(game::kNameListKey), nullptr, 1, nullptr)), "a,,c");
    EXPECT_EQ(G::GetNameList()->Length(), 3);

    // Two notifications are expected from three calls: the add and the accepted spend. The refused
    // spend of 5 from 4 changes nothing and stays silent.
    g_balanceCalls = 0;
    G::s_secondBalanceChanged = rt::NewDelegate<ProgressNotification, &OnBalance>();
    G::AddToSecondBalance(4);
    EXPECT_FALSE(G::TrySpendSecondBalance(5));
    EXPECT_TRUE(G::TrySpendSecondBalance(4));
    EXPECT_EQ(g_balanceCalls, 2);
}

TEST_F(ProgressKeysTest, AgeCheck)
{
    EXPECT_TRUE(G::IsOldEnough()) << "no stored date";
    const rt::DateTime today = rt::DateTime::get_Today();
    const auto store = [](int32_t y, int32_t m, int32_t d)
    {
        char text[32];
        snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        G::SetString(S(game::kAgeGateDateKey), S(text), 1);
    };
    // The day is capped at 28 so that the date exists in the earlier year too. On 29 February
    // 2024, for example, this stores 2011-02-28. The capped day is never later than today, so
    // exactly 13 full years have passed here, and 12 in the next case.
    store(today.get_Year() - 13, today.get_Month(), std::min(today.get_Day(), 28));
    EXPECT_TRUE(G::IsOldEnough());
    store(today.get_Year() - 12, today.get_Month(), std::min(today.get_Day(), 28));
    EXPECT_FALSE(G::IsOldEnough());
    // Text that does not parse as a date is treated like a missing date, and the check passes.
    G::SetString(S(game::kAgeGateDateKey), S("yesterday"), 1);
    EXPECT_TRUE(G::IsOldEnough());
    store(2000, 2, 29); // no 29 February in 2013: counts from 1 March, and never fails
    EXPECT_TRUE(G::IsOldEnough());
}

TEST_F(ProgressKeysTest, FirstRunAndUpgradeOfANewStore)
{
    // The first run has to come before the upgrade: the next test shows that a stored version of 0
    // is left alone, so a version must be in the store for the upgrade to end at 6.
    G::InitializeNewProgress();
    G::UpgradeProgress();
    EXPECT_EQ(G::GetInt(S(game::kDataVersionKey), 0, 1, nullptr), 6);
    EXPECT_EQ(rt::StringToUtf8(G::GetInstallBuild()), "1.4.0");
    EXPECT_EQ(rt::StringToUtf8(G::GetLastBuild()), "1.4.0");
    EXPECT_TRUE(GameAssetBundleManager::s_resetRequested);
    EXPECT_TRUE(G::GetMark(S(game::kFirstRunMarkName)));
    EXPECT_EQ(G::GetState(S(game::kFirstRunStateName)), 1);
    EXPECT_TRUE(Pending().empty()) << "zero counts are not reported";
    // The fallback of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(UserSettings::GetInt(S(game::kUpgradeSettingsKey), -1), 0);
    EXPECT_TRUE(fs::exists(m_dir.string() + UserSettings::kFileName)) << "the settings store saved at once";
}

TEST_F(ProgressKeysTest, UpgradeStepsFallThroughFromTheStoredVersion)
{
    const struct
    {
        int32_t version;
        bool step2; // converts the old flags
        // Versions 1 to 5 are carried on to 6, whichever step they enter at. 0 and 7 lie outside
        // that range and stay as they are, so a store from a newer version is not pulled back.
        int32_t after;
    } cases[] = {{1, true, 6}, {3, false, 6}, {5, false, 6}, {0, false, 0}, {7, false, 7}};
    for (const auto& c : cases)
    {
        // Each case needs an empty store: the converted bool left by version 1 would otherwise
        // still be true for version 3, which expects it absent.
        G::s_store->DeleteAll();
        G::SetInt(S(game::kDataVersionKey), c.version, 1);
        G::SetPrefixedFlag(S("2"), true);
        G::SetString(S(game::kLastBuildKey), S("1.4.0"), 1);
        // This request is a static that outlives a single upgrade, so it is cleared for each case.
        // The last build stored above equals the configured version, which is why no request may
        // follow.
        GameAssetBundleManager::s_resetRequested = false;
        G::UpgradeProgress();
        EXPECT_EQ(G::GetInt(S(game::kDataVersionKey), 0, 1, nullptr), c.after) << c.version;
        EXPECT_EQ(G::GetBool(S((std::string(game::kUpgradeBoolPrefix) + "2").c_str()), false, 1, nullptr),
                  c.step2)
            << c.version;
        // The conversion moves the flag rather than copying it: after the step the old flag reads
        // false and the new bool true, and without the step it is the other way round.
        EXPECT_EQ(G::GetPrefixedFlag(S("2")), !c.step2) << c.version;
        EXPECT_FALSE(GameAssetBundleManager::s_resetRequested) << "same version text";
        EXPECT_EQ(rt::StringToUtf8(G::GetLastBuild()), "1.4.0");
    }
}

TEST_F(ProgressKeysTest, StatisticsCatchUpAndGoalConversion)
{
    g_levels = rt::NewObject<ProgressLevelLists>();
    g_levels->m_episodes = rt::NewObject<rt::List<rt::List<rt::String*>*>>();
    // Five names are needed so that e5 really is the fifth level of its episode, the position with
    // its own rule.
    g_levels->m_episodes->Add(Names({"e1", "e2", "e3", "e4", "e5"}));
    g_levels->m_sandbox = Names({"s1", "s2"});
    g_levels->m_third = Names({"t1"});
    G::s_levelSource = &Levels;
    G::s_episodeObjectNames = [](int32_t e) { return e == 0 ? Names({"e1"}) : nullptr; };
    G::SetInt(S("e1_stars"), 3, 1);
    G::SetInt(S("e5_stars"), 5, 1); // the fifth level counts apart, clamped to 3
    G::SetInt(S("s1_stars"), 4, 1);
    G::SetInt(S("t1_stars"), 1, 1);
    // The goal is stored in its old form, a bool. Typed reads of the store are strict and throw on
    // another type, so a goal that is not converted could not be read as an int afterwards.
    G::SetBool(S((std::string("e1") + game::kIndexInfix + "1").c_str()), true, 1);
    G::SetInt(S(game::kCappedCountAKey), 45, 1);
    G::SetInt(S(game::kCappedCountBKey), 3, 1);
    G::SetInt(S(game::kDataVersionKey), 4, 1);
    G::UpgradeProgress();
    // The whole map is compared, so an unexpected id fails as surely as a wrong amount. Entries 9
    // and 11 carry the two capped counts, 45 and 3, in full.
    EXPECT_EQ(Pending(),
              (std::map<int32_t, int32_t>{
                  {0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 4}, {9, 45}, {10, 1}, {11, 3}}));
    EXPECT_TRUE(G::IsIndexedCountAboveZero(S("e1"), 1)) << "the bool goal became the int 1";
    // The total adds up the stored values without the clamp used for the statistics, so e5 still
    // contributes 5 and the sum is 13.
    EXPECT_EQ(G::GetTotalStars(), 3 + 5 + 4 + 1);
}

TEST_F(ProgressKeysTest, AMissingVersionTextCountsAsEmpty)
{
    // This configuration has no appVersion. The upgrade must then store an empty text as the last
    // build, and since that differs from "1.0" it also requests the asset bundle reset.
    gametest::InstallBuildConfig(R"({"buildLabel":"b"})");
    G::SetString(S(game::kLastBuildKey), S("1.0"), 1);
    G::UpgradeProgress();
    EXPECT_EQ(rt::StringToUtf8(G::GetLastBuild()), "");
    EXPECT_TRUE(GameAssetBundleManager::s_resetRequested);
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

// Waking reads the build's options asset, logs its build label between two decorations and, with no
// start-up prefab set, creates nothing; without the asset the options stay absent and every query fails.
const char* g_buildConfigText = nullptr;
int g_nativeText = 0;
TEST_F(ProgressKeysTest, WakingReadsTheOptionsAssetAndLogsTheLabelBetweenItsDecorations)
{
    using TorvoEngine::icall::Id;
    // Waking may change this static, which outlives the test, so it is saved here and put back at
    // the end.
    const bool startupBefore = GameStartup::s_isDone;
    gametest::ReplaceBody<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> TorvoEngine::Object*
        {
            if (g_buildConfigText == nullptr || rt::StringToUtf8(path) != game::kBuildConfigResource)
                return nullptr;
            auto* asset = rt::NewObject<TorvoEngine::TextAsset>();
            asset->m_NativePtr = &g_nativeText;
            return asset;
        });
    gametest::ReplaceBody<Id::TextAsset_get_text>([](TorvoEngine::TextAsset*) -> rt::String*
                                                  { return S(g_buildConfigText); });
    g_buildConfigText = R"({"appVersion":"3.1","buildLabel":"b9","option04":true})";
    // The log is compared as a whole below, so lines left from earlier steps have to go first.
    gametest::LogLines().clear();
    auto* config = gametest::Create<BuildConfig>();
    config->Awake();
    const std::string decoration = game::kBuildLabelDecoration;
    EXPECT_EQ(gametest::LogLines(), std::vector<std::string>{decoration + "b9" + decoration});
    EXPECT_EQ(rt::StringToUtf8(config->get_AppVersion()), "3.1");
    EXPECT_TRUE(config->get_Option04());
    EXPECT_FALSE(config->get_AdsEnabled()) << "an absent member keeps its default";
    EXPECT_EQ(config->m_startupPrefab, nullptr);
    EXPECT_EQ(BuildConfig::get_Instance(), config);

    // With no text set, the replaced load returns null, which plays the missing asset. A new
    // component is needed because the first one already holds its options.
    g_buildConfigText = nullptr;
    gametest::LogLines().clear();
    auto* missing = gametest::Create<BuildConfig>();
    EXPECT_THROW(missing->Awake(), rt::ManagedException);
    EXPECT_TRUE(gametest::LogLines().empty()) << "no label line without the asset";
    EXPECT_THROW(missing->get_AppVersion(), rt::ManagedException);
    // The replaced engine calls are global and would reach later tests. The checks above are
    // EXPECTs, which carry on after a failed comparison, so this line is still reached then.
    gametest::PutBackBodies();
    GameStartup::s_isDone = startupBefore;
}

TEST_F(ProgressKeysTest, BuildConfigReadsItsOptions)
{
    BuildConfig* config = gametest::InstallBuildConfig(
        R"({"appVersion":"2.0","text1":"localized","text3":"other","option08":true,"adsEnabled":false})");
    EXPECT_EQ(rt::StringToUtf8(config->get_AppVersion()), "2.0");
    EXPECT_TRUE(config->IsText1Matching());
    EXPECT_FALSE(config->IsText3Matching());
    EXPECT_TRUE(config->get_Option08());
    EXPECT_EQ(config->get_BuildLabel(), nullptr);
    EXPECT_TRUE(BuildConfig::IsDefaultPlatformVariant());
    G::SetIndexedResult(S("L"), 1, true, true);
    EXPECT_TRUE(G::IsIndexedCountAboveOne(S("L"), 1));
    // "demo" is the text3 value that matches, where "other" did not. The same level and index are
    // written again, and the count drops from above one to 1: a new result replaces the old one
    // instead of keeping the higher.
    gametest::InstallBuildConfig(R"({"text3":"demo"})");
    G::SetIndexedResult(S("L"), 1, true, true);
    EXPECT_FALSE(G::IsIndexedCountAboveOne(S("L"), 1)) << "the matching label records 1";
    G::AddToStoredCount(5);
    EXPECT_EQ(G::GetBalance(), 0);

    // Valid JSON whose root is an array is refused. The failed call leaves no options behind, so a
    // later query throws as well instead of returning defaults.
    auto* broken = gametest::Create<BuildConfig>();
    EXPECT_THROW(broken->ApplyConfigText(S("[1]")), rt::ManagedException);
    EXPECT_THROW(broken->get_AppVersion(), rt::ManagedException);
}
} // namespace
