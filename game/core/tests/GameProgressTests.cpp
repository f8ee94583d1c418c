// The progress facade: the storage flags of reads and writes, the default profile opened at start,
// profile switches (the store being left keeps its changes, names become safe file names), the
// automatic save with its retry, the save on pause and the backup copy on entering a level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace fs = std::filesystem;

// The listener and callbacks below are plain functions without a receiver, so they leave what they
// got in these namespace-level lists. The lists outlive a test, which is why SetUp and the two-run
// test clear them before any event can arrive.
std::vector<std::string> g_profileEvents;
std::vector<int32_t> g_intCalls;
std::vector<bool> g_boolCalls;

// A null id is recorded as "<null>", so it cannot pass for the default profile, whose id is the
// empty string.
void OnProfileChanged(PlayerProfileChangedEvent* event)
{
    g_profileEvents.push_back(event->profileId ? rt::StringToUtf8(event->profileId) : "<null>");
}
void OnInt(int32_t value)
{
    g_intCalls.push_back(value);
}
void OnBool(bool value)
{
    g_boolCalls.push_back(value);
}

rt::String* Key(const char* text)
{
    return rt::StringNew(text);
}

class GameProgressTest : public ::testing::Test
{
protected:
    // The listener is added before Awake, because Awake opens the default profile and sends its
    // event at once. Added later, it would miss the first "" entry that the tests count from.
    // Awake is called by hand, as is every later Update or pause message.
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        g_profileEvents.clear();
        g_intCalls.clear();
        g_boolCalls.clear();
        EventManager::AddListener<PlayerProfileChangedEvent>(Listener());
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
    }
    // OnDestroy comes while the component's engine objects still exist, since ResetEngine cuts
    // every wrapper from its native side. The folder goes last. Its removal reports through an
    // error code, so a failure there does not throw out of the tear-down.
    void TearDown() override
    {
        m_progress->OnDestroy();
        EventManager::RemoveListener<PlayerProfileChangedEvent>(Listener());
        gametest::ResetEngine();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Adding and removing each use a delegate from their own call of this method, so removal has
    // to match by the bound function and not by one kept object.
    static EventManager::EventHandler<PlayerProfileChangedEvent>* Listener()
    {
        return rt::NewDelegate<EventManager::EventHandler<PlayerProfileChangedEvent>, &OnProfileChanged>();
    }
    // Opens a second store on the file, so a check sees what was really written and not what
    // GameProgress still holds in memory. The phrase must be the one the file was saved with. The
    // result of Load is not looked at, so callers expect a value that differs from the default
    // they pass to the getter.
    SecureKeyValueStore* OnDisk(const char* file, const char* phrase)
    {
        auto* store = rt::NewObject<SecureKeyValueStore>(rt::StringNew((m_dir / file).c_str()), true,
                                                         rt::StringNew(phrase));
        store->Load();
        return store;
    }

    fs::path m_dir;
    GameProgress* m_progress = nullptr;
};

// No Update runs here, so the initialized key can only have reached the disk through Awake itself.
// The single "" entry shows that opening the default profile is announced once, and the empty log
// that the first save did not fail.
TEST_F(GameProgressTest, StartOpensTheDefaultProfileSavesAndAnnouncesOnce)
{
    EXPECT_TRUE(GameProgress::get_IsReady());
    EXPECT_TRUE(GameProgress::s_autoSaveEnabled);
    EXPECT_EQ(g_profileEvents, std::vector<std::string>{""});
    SecureKeyValueStore* disk = OnDisk(game::kProgressFileName, game::kProgressDefaultPassPhrase);
    EXPECT_TRUE(disk->GetBool(Key(game::kProgressInitializedKey), false));
    EXPECT_TRUE(gametest::LogLines().empty());
}

TEST_F(GameProgressTest, TheProgressObjectCarriesTheBackendSyncComponent)
{
    BackendSyncComponent* sync = GameProgress::get_BackendSync();
    ASSERT_FALSE(TorvoEngine::Object::RtIsNull(sync));
    EXPECT_EQ(sync->get_gameObject(), m_progress->get_gameObject());
    EXPECT_TRUE(sync->get_enabled());
    EXPECT_FALSE(sync->get_IsBusy());
    // The state is set through the first reference and read through a new look-up, so the facade
    // has to give back the same component for IsBusy to turn true.
    sync->set_State(1);
    EXPECT_TRUE(GameProgress::get_BackendSync()->get_IsBusy());
}

TEST_F(GameProgressTest, CompletionAdaptersAndTheLevelNameSelector)
{
    // Each adapter calls the stored callback with its own answer; a missing completion or callback
    // does nothing.
    auto* read = rt::NewObject<ProgressCloudBoolRead>();
    read->m_callback = rt::NewDelegate<ProgressBoolCallback, &OnBool>();
    auto* test = rt::NewObject<ProgressCloudHasRead>();
    test->m_callback = read->m_callback;
    GameProgress::CompleteBoolReadTrue(read);
    GameProgress::CompleteBoolReadFalse(read);
    GameProgress::CompleteKeyTestFalse(test);
    GameProgress::CompleteKeyTestTrue(test);
    GameProgress::CompleteKeyTestTrue(nullptr);
    GameProgress::CompleteBoolReadFalse(rt::NewObject<ProgressCloudBoolRead>());
    // Six calls leave four entries. The two bool reads give true and false and the two key tests
    // false and true, in call order, while the null completion and the one without a callback add
    // nothing.
    EXPECT_EQ(g_boolCalls, (std::vector<bool>{true, false, false, true}));

    // The selector is made once and gives a record's level name.
    ProgressLevelNameSelector* selector = GameProgress::GetLevelNameSelector();
    EXPECT_EQ(GameProgress::GetLevelNameSelector(), selector);
    auto* record = rt::NewObject<LevelSetRecord>();
    record->m_levelName = Key("A-3");
    EXPECT_EQ(rt::StringToUtf8(selector->Invoke(record)), "A-3");
}

// A level's collectibles: a collection sets state 1 or 2 and counts the item the first time; a record
// marks it collected and counts it only when it was not collected yet.
TEST_F(GameProgressTest, LevelItemsCountOncePerItemAndARecordKeepsACollectedState)
{
    rt::String* mode = rt::StringNew("yard");
    // The steps share one mode and build on each other, so their order matters. Item "a" is
    // recorded (state 1, count 1), recorded again without effect, raised to 2 by a reward with the
    // count still 1, and keeps 2 when recorded once more. Item "b" goes 1 then 2 and adds one to
    // the count; "c" starts at 2 and brings it to 3.
    const struct
    {
        const char* item;
        int op; // 0 record, 1 collect without reward, 2 collect with reward
        int32_t state, count;
    } steps[] = {{"a", 0, 1, 1}, {"a", 0, 1, 1}, {"a", 2, 2, 1}, {"a", 0, 2, 1},
                 {"b", 1, 1, 2}, {"b", 2, 2, 2}, {"c", 2, 2, 3}, {"c", 0, 2, 3}};
    for (const auto& step : steps)
    {
        rt::String* key = rt::StringNew(step.item);
        if (step.op == 0)
            GameProgress::RecordLevelItem(mode, key);
        else
            GameProgress::CollectLevelItem(mode, key, step.op == 2);
        EXPECT_EQ(GameProgress::GetLevelItemState(mode, key), step.state) << step.item << step.op;
        EXPECT_EQ(GameProgress::GetLevelItemCount(mode), step.count) << step.item << step.op;
        EXPECT_TRUE(GameProgress::IsLevelItemCollected(mode, key));
    }
    // The count belongs to the mode: "yard" stands at 3 by now and a mode without items still
    // gives 0.
    EXPECT_EQ(GameProgress::GetLevelItemCount(rt::StringNew("other")), 0);
}

TEST_F(GameProgressTest, StorageFlagsChooseTheStore)
{
    // Bit 0: the local store, and the callback runs before the call returns.
    EXPECT_EQ(GameProgress::GetInt(Key("k"), 7, 1, rt::NewDelegate<ProgressIntCallback, &OnInt>()), 7);
    EXPECT_EQ(g_intCalls, std::vector<int32_t>{7});
    // Without bit 0 the immediate results are 0, 0.0, false, and the default for bool and string.
    EXPECT_EQ(GameProgress::GetInt(Key("k"), 7, 2, nullptr), 0);
    EXPECT_EQ(GameProgress::GetFloat(Key("k"), 7.0f, 0, nullptr), 0.0f);
    EXPECT_TRUE(GameProgress::GetBool(Key("k"), true, 0, rt::NewDelegate<ProgressBoolCallback, &OnBool>()));
    // The key is set in the local store since the start, yet flag 2 leaves that store out and the
    // immediate answer is false.
    EXPECT_FALSE(GameProgress::HasKey(Key(game::kProgressInitializedKey), 2, nullptr));
    EXPECT_EQ(rt::StringToUtf8(GameProgress::GetString(Key("k"), Key("d"), 0, nullptr)), "d");
    EXPECT_TRUE(g_boolCalls.empty());
    // Still the one call from the local read: the bool callback passed with flag 0 was not run,
    // neither at once nor by a later read.
    EXPECT_EQ(g_intCalls.size(), 1u);

    // With neither bit set the value is dropped, which the local look-up on the next line shows.
    // Flags 3 then store it locally, and a read with 3 gets the local 5 at once.
    GameProgress::SetInt(Key("k"), 5, 0);
    EXPECT_FALSE(GameProgress::HasKey(Key("k"), 1, nullptr));
    GameProgress::SetInt(Key("k"), 5, 3);
    EXPECT_EQ(GameProgress::GetInt(Key("k"), 0, 3, nullptr), 5);
    GameProgress::DeleteKey(Key("k"), 1);
    EXPECT_FALSE(GameProgress::HasKey(Key("k"), 1, nullptr));
}

TEST_F(GameProgressTest, CloudReadsAnswerInThePumpAndWritesSendText)
{
    // No storage service: reads are dropped and never answer.
    OnlineServicesManager::s_cloudStorage = nullptr;
    EXPECT_EQ(GameProgress::GetInt(Key("c"), 7, 2, rt::NewDelegate<ProgressIntCallback, &OnInt>()), 0);
    OnlineServicesManager::PumpCloudAnswers();
    EXPECT_TRUE(g_intCalls.empty());

    OnlineServicesManager::s_cloudStorage = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    OnlineServicesManager::s_cloudFails = false;
    // The local store keeps the number while the cloud gets its text form "5". A bool goes out as
    // "True", and with flag 2 alone it leaves no local key behind.
    GameProgress::SetInt(Key("c"), 5, 3); // both bits: local and cloud
    EXPECT_EQ(GameProgress::GetInt(Key("c"), 0, 1, nullptr), 5);
    EXPECT_EQ(rt::StringToUtf8(OnlineServicesManager::s_cloudStorage->get_Item(Key("c"))), "5");
    GameProgress::SetBool(Key("b"), true, 2);
    EXPECT_EQ(rt::StringToUtf8(OnlineServicesManager::s_cloudStorage->get_Item(Key("b"))), "True");
    EXPECT_FALSE(GameProgress::HasKey(Key("b"), 1, nullptr));
    OnlineServicesManager::s_cloudStorage->set_Item(Key("t"), Key("not a number"));

    // The first two reads are queued and return 0 at once. The pump then answers in the order
    // asked: "5" parses to 5, and text that is no number gives 0, not the default 7. The third
    // read has no callback and adds no answer.
    EXPECT_EQ(GameProgress::GetInt(Key("c"), 7, 2, rt::NewDelegate<ProgressIntCallback, &OnInt>()), 0);
    EXPECT_EQ(GameProgress::GetInt(Key("t"), 7, 2, rt::NewDelegate<ProgressIntCallback, &OnInt>()), 0);
    EXPECT_EQ(GameProgress::GetInt(Key("c"), 7, 2, nullptr), 0) << "no callback: no read";
    EXPECT_TRUE(g_intCalls.empty()) << "answers come in the pump";
    OnlineServicesManager::PumpCloudAnswers();
    EXPECT_EQ(g_intCalls, (std::vector<int32_t>{5, 0}));
    // A failing service is told apart from unreadable text: the callback gets the caller's default
    // 7 here, where the unparsable value gave 0.
    OnlineServicesManager::s_cloudFails = true;
    GameProgress::GetInt(Key("c"), 7, 2, rt::NewDelegate<ProgressIntCallback, &OnInt>());
    OnlineServicesManager::PumpCloudAnswers();
    EXPECT_EQ(g_intCalls.back(), 7) << "a failed read gives the default";
    OnlineServicesManager::s_cloudFails = false;

    // A cloud delete overwrites the value with a marker instead of removing the entry. HasKey must
    // treat that marker as absent, so "b" answers false although the dictionary still holds it,
    // and "c" answers true.
    GameProgress::DeleteKey(Key("b"), 2);
    EXPECT_EQ(rt::StringToUtf8(OnlineServicesManager::s_cloudStorage->get_Item(Key("b"))),
              game::kCloudDeletedMarker);
    GameProgress::HasKey(Key("b"), 2, rt::NewDelegate<ProgressBoolCallback, &OnBool>());
    GameProgress::HasKey(Key("c"), 2, rt::NewDelegate<ProgressBoolCallback, &OnBool>());
    OnlineServicesManager::PumpCloudAnswers();
    EXPECT_EQ(g_boolCalls, (std::vector<bool>{false, true}));
    // The storage is a static that ResetEngine does not touch, so it is cleared here to keep later
    // tests from reading this one's cloud.
    OnlineServicesManager::s_cloudStorage = nullptr;
}

TEST_F(GameProgressTest, ASessionStartingReenablesAutoSave)
{
    GameProgress::s_autoSaveEnabled = false;
    OnlineServicesManager::RaiseSessionStarting();
    EXPECT_TRUE(GameProgress::s_autoSaveEnabled);
    m_progress->OnDestroy();
    // Cleared after OnDestroy and right before the event, so the check depends on nothing but what
    // raising the event does.
    GameProgress::s_autoSaveEnabled = false;
    OnlineServicesManager::RaiseSessionStarting();
    EXPECT_FALSE(GameProgress::s_autoSaveEnabled) << "the handler left with the component";
    m_progress->Awake(); // TearDown removes it again
}

TEST_F(GameProgressTest, SwitchingProfileSavesTheStoreBeingLeft)
{
    // No Update comes between this write and the switch, so the 12 found on disk below must have
    // been saved by SetProfile while it left the default store. The new profile gets its own file
    // at once and sees none of the old keys.
    GameProgress::SetInt(Key("coins"), 12, 1);
    GameProgress::SetProfile(Key("p1"));
    EXPECT_EQ(g_profileEvents, (std::vector<std::string>{"", "p1"}));
    EXPECT_EQ(OnDisk(game::kProgressFileName, game::kProgressDefaultPassPhrase)->GetInt(Key("coins"), 0), 12);
    EXPECT_TRUE(fs::exists(m_dir / "progress_p1.dat"));
    EXPECT_FALSE(GameProgress::HasKey(Key("coins"), 1, nullptr));
    // The same profile again: nothing happens.
    GameProgress::SetProfile(Key("p1"));
    EXPECT_EQ(g_profileEvents.size(), 2u);
}

TEST_F(GameProgressTest, ProfileNamesBecomeOneSafeFileName)
{
    // Letters, digits, dot, underscore and hyphen stay, except that a leading dot becomes %2E.
    // Other bytes turn into a percent sign and two upper-case hex digits, so the two UTF-8 bytes
    // C3 A9 give %C3%A9. The percent sign is escaped too: "x%2Fy" gives x%252Fy and cannot share a
    // file with "x/y", which gives x%2Fy.
    const struct
    {
        const char* profile;
        const char* file;
    } cases[] = {
        {"p1", "progress_p1.dat"},
        {"G:123.abc_D-E", "progress_G%3A123.abc_D-E.dat"},
        {"../evil", "progress_%2E.%2Fevil.dat"},
        {"a b/c", "progress_a%20b%2Fc.dat"},
        {"x%2Fy", "progress_x%252Fy.dat"},
        {"\xC3\xA9", "progress_%C3%A9.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::StringToUtf8(GameProgress::ProfileFileName(Key(c.profile))), c.file) << c.profile;
    GameProgress::SetProfile(Key("../evil"));
    EXPECT_TRUE(fs::exists(m_dir / "progress_%2E.%2Fevil.dat"));
    EXPECT_FALSE(fs::exists(m_dir.parent_path() / "evil")) << "nothing outside the folder";
}

TEST_F(GameProgressTest, FailedAutoSaveIsLoggedKeptDirtyAndRetriedLater)
{
    // The parent folder does not exist, so each save fails until the test creates it. The store
    // stays dirty, and that is what makes Update try again.
    GameProgress::s_store->set_FilePath(rt::StringNew((m_dir / "missing" / "progress.dat").c_str()));
    GameProgress::SetInt(Key("n"), 1, 1);
    m_progress->Update();
    EXPECT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_TRUE(GameProgress::s_store->get_IsDirty());
    m_progress->Update(); // within the wait: no new try
    EXPECT_EQ(gametest::LogLines().size(), 1u);
    // Counted from the first failure at 0: the second try runs at 1.5 and fails, which starts a
    // wait of 2 s up to 3.5. The Update at 3.0 is still inside it and logs nothing. The one at 4.0
    // finds the folder, saves without a log line and clears the dirty flag.
    gametest::Engine().realtime += 1.5f;
    m_progress->Update();
    EXPECT_EQ(gametest::LogLines().size(), 2u);
    gametest::Engine().realtime += 1.5f; // the second wait is 2 s
    m_progress->Update();
    EXPECT_EQ(gametest::LogLines().size(), 2u);
    fs::create_directories(m_dir / "missing");
    gametest::Engine().realtime += 1.0f;
    m_progress->Update();
    EXPECT_EQ(gametest::LogLines().size(), 2u);
    EXPECT_FALSE(GameProgress::s_store->get_IsDirty());
    EXPECT_TRUE(fs::exists(m_dir / "missing" / "progress.dat"));
}

TEST_F(GameProgressTest, PauseSavesAndALevelEntryMakesTheBackup)
{
    // With the automatic save off, Update leaves the store dirty, so the clean state after the
    // pause can come from the pause alone. The pause saves regardless of the flag and also turns
    // it on again.
    GameProgress::s_autoSaveEnabled = false;
    GameProgress::SetInt(Key("n"), 3, 1);
    m_progress->Update();
    EXPECT_TRUE(GameProgress::s_store->get_IsDirty());
    m_progress->OnApplicationPause(true);
    EXPECT_FALSE(GameProgress::s_store->get_IsDirty());
    EXPECT_TRUE(GameProgress::s_autoSaveEnabled);

    const fs::path backup = m_dir / (std::string(game::kProgressFileName) + game::kStoreBackupSuffix);
    // The first event ends in mode 3 and leaves no backup; the second has kLevelEnterMode as its
    // second value and makes one. The backup opens with the same pass phrase and holds the value 3
    // saved by the pause.
    EventManager::Send<ModeChangedEvent>(ModeChangedEvent{2, 3, nullptr});
    EXPECT_FALSE(fs::exists(backup));
    EventManager::Send<ModeChangedEvent>(ModeChangedEvent{3, game::kLevelEnterMode, nullptr});
    EXPECT_EQ(OnDisk((std::string(game::kProgressFileName) + game::kStoreBackupSuffix).c_str(),
                     game::kProgressDefaultPassPhrase)
                  ->GetInt(Key("n"), 0),
              3);
}
} // namespace

namespace
{
// Reads in binary mode, so two saves are compared byte for byte. A file that cannot be opened
// gives an empty vector.
std::vector<char> Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two starts of the game on one persistent folder: the first writes the upgraded store, the second
// loads it and saves the same bytes.
TEST(GameProgressLifecycle, TwoRunsOnOneFolder)
{
    fs::path dir = gametest::FreshProgressFolder();
    g_profileEvents.clear();
    // A version-1 store left by an older build, with capped counts 45 and 3.
    {
        // The store is written before any GameProgress exists, because the first Awake has to find
        // it on disk. The block drops the object afterwards, so the runs work from the file alone.
        auto* old = rt::NewObject<SecureKeyValueStore>(rt::StringNew((dir / game::kProgressFileName).c_str()),
                                                       true, rt::StringNew(game::kProgressDefaultPassPhrase));
        old->SetBool(rt::StringNew(game::kProgressInitializedKey), true);
        old->SetInt(rt::StringNew(game::kCappedCountAKey), 45);
        old->SetInt(rt::StringNew(game::kCappedCountBKey), 3);
        ASSERT_TRUE(old->Save());
    }
    const auto run = [&]()
    {
        gametest::InstallBuildConfig(R"({"appVersion":"2.1.0","buildLabel":"nightly"})");
        EventManager::AddListener<PlayerProfileChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<PlayerProfileChangedEvent>, &OnProfileChanged>());
        // The profile name is a static and survives the component. Clearing it lets each run begin
        // without a chosen profile, as a new process would.
        GameProgress::s_profileName = nullptr;
        auto* progress = gametest::Create<GameProgress>();
        progress->Awake();
        progress->Update();
        progress->OnDestroy();
        EventManager::RemoveListener<PlayerProfileChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<PlayerProfileChangedEvent>, &OnProfileChanged>());
    };
    run();
    EXPECT_EQ(g_profileEvents, std::vector<std::string>{""});
    const fs::path file = dir / game::kProgressFileName;
    auto* disk = rt::NewObject<SecureKeyValueStore>(rt::StringNew(file.c_str()), true,
                                                    rt::StringNew(game::kProgressDefaultPassPhrase));
    disk->Load();
    // The old store has no data version key, and after one run it carries version 6. The
    // last-build key takes appVersion "2.1.0" from the config and not the label "nightly".
    EXPECT_EQ(disk->GetInt(rt::StringNew(game::kDataVersionKey), 0), 6);
    EXPECT_EQ(rt::StringToUtf8(disk->GetString(rt::StringNew(game::kLastBuildKey), nullptr)), "2.1.0");
    // The queue's key and value arrays are copied into an ordered map, so the comparison does not
    // depend on the order in which the increments were queued. The old counts 45 and 3 turn up
    // under keys 9 and 11, and key 10 gets 1.
    std::map<int32_t, int32_t> pending;
    for (int32_t i = 0; i < StatIncrementQueue::s_pending->m_used; ++i)
        pending[StatIncrementQueue::s_pending->m_keys->Data()[i]] =
            StatIncrementQueue::s_pending->m_values->Data()[i];
    EXPECT_EQ(pending, (std::map<int32_t, int32_t>{{9, 45}, {10, 1}, {11, 3}}));
    const std::vector<char> first = Bytes(file);

    run();
    EXPECT_EQ(Bytes(file), first) << "an unchanged store saves to the same bytes";
    // One event for each run. A listener left over from the first run would have recorded the
    // second start twice and made it three.
    EXPECT_EQ(g_profileEvents.size(), 2u);
    gametest::ResetEngine();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
} // namespace
