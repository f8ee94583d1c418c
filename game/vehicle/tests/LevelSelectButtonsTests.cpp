// The level-selection screen's buttons and level starts on the game's test engine: the level labels and
// row costs as tables (a configuration value that is no number takes the default), which buttons open
// (level index 5 needs index 3 done, not the special 4), the row offer that buys a row with exactly its
// cost (one short buys nothing) and the effect that plays once after the reload, two quick presses that
// start one level, the first-play scene, and a bundle that never loads releasing the level-start guard
// and the input lock when the screen goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/PressButton.h"
#include "game/flow/RemoteIntTable.h"
#include "game/liveops/DailyChallenge.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "game/vehicle/screens/VideoOfferDialog.h"
#include "platform/runtime/ClassBuilder.h"

namespace level_buttons_tests
{
namespace TE = TorvoEngine;
namespace fs = std::filesystem;
using Id = TE::icall::Id;

// The game's calls take runtime strings, while the tests build names and keys as std::string.
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Last text given to each game object, filled by the recorder that SetUp installs and read back
// through TextOf.
std::map<gametest::NativeObject*, std::string> g_texts;
// These two serve only as identities: Clone compares the object it is asked to copy with them and
// builds a full button on a match. Make replaces both for each new screen.
TE::GameObject* g_buttonPrefab = nullptr;
TE::GameObject* g_specialPrefab = nullptr;

// A level button as the prefab holds it: the button with its named children.
TE::Object* MakeButton()
{
    // The copy is built from scratch instead of being copied from the prefab, so the child names
    // here have to match those the screen looks up.
    auto* button = gametest::Create<PressButton>();
    gametest::Place(button, "LevelButtonCopy", nullptr);
    for (const char* name : {LevelSelectScreen::kNumberChild, LevelSelectScreen::kRequirementChild})
        gametest::Place(gametest::Create<TE::TextMesh>(), name, button);
    // These children are only shown or hidden, so a plain placeholder component is enough; the two
    // above need a text mesh because their text is checked.
    for (const std::string name :
         {"Lock", "Open", "Open2", "Extra", "StarA0", "StarA1", "StarA2", "StarB0", "StarB1", "StarB2"})
        gametest::Place(gametest::Create<PageDot>(), name.c_str(), button);
    return button->get_gameObject();
}

TE::GameObject* g_coverPrefab = nullptr;

// A page cover as its prefab holds it: the cover with its first child, the shade a copy is made of.
TE::Object* MakeCover()
{
    // A fresh cover has exactly one child. The cover test relies on that: a second child means the
    // screen has copied the shade.
    auto* cover = gametest::Create<PageDot>();
    gametest::Place(cover, "Cover", nullptr);
    gametest::Place(gametest::Create<PageDot>(), "Shade", cover);
    return cover->get_gameObject();
}

// The position in this array becomes the number in the copy's name, so a test can tell from
// "Marker3" which prefab was picked.
TE::GameObject* g_markerPrefabs[7] = {};

// The row-offer prefab and the look made from it: two parts and its cost text.
TE::GameObject* g_offerPrefab = nullptr;
// The widget made last. Tests set it to null before starting a screen to see whether that screen
// made an offer of its own.
RowUnlockOfferWidget* g_offerMade = nullptr;
// Switches MakeOffer between a plain offer and one with a dialog and its purchase button. It
// outlives a test, so whoever sets it has to clear it.
bool g_offerWithDialog = false;

TE::Object* MakeOffer()
{
    auto* widget = gametest::Create<RowUnlockOfferWidget>();
    gametest::Place(widget, "RowOffer", nullptr);
    auto* partA = gametest::Create<PageDot>();
    gametest::Place(partA, "PartA", widget);
    auto* partB = gametest::Create<PageDot>();
    gametest::Place(partB, "PartB", widget);
    auto* cost = gametest::Create<TE::TextMesh>();
    gametest::Place(cost, RowUnlockOfferWidget::kCostChild, widget);
    widget->m_partA = partA->get_transform();
    widget->m_partB = partB->get_transform();
    // With a frame of 10 on a base of 50, the frame's share of 25 is 5 and half of it 2.5, the
    // shift that the placement test expects.
    widget->m_frameWidth = 10.0f;
    widget->m_baseSize = 50.0f;
    if (g_offerWithDialog)
    {
        auto* dialog = gametest::Create<VideoOfferDialog>();
        gametest::Place(dialog, "OfferDialog", widget);
        auto* purchase = gametest::Create<PressButton>();
        gametest::Place(purchase, RowUnlockOfferWidget::kPurchaseChild, dialog);
        widget->m_dialog = dialog;
    }
    g_offerMade = widget;
    return widget->get_gameObject();
}

// Stands in for the engine's clone call. It picks what to build by comparing the original's
// address with the prefabs known to the tests, and returns the new game object.
TE::Object* Clone(TE::Object* original)
{
    // Outside the offer tests g_offerPrefab is null. Without the first condition a null original
    // would match it and produce an offer.
    if (original != nullptr && original == g_offerPrefab)
        return MakeOffer();
    for (int k = 0; k < 7; ++k)
        if (original == g_markerPrefabs[k])
        {
            auto* marker = gametest::Create<PageDot>();
            gametest::Place(marker, ("Marker" + std::to_string(k)).c_str(), nullptr);
            return marker->get_gameObject();
        }
    if (original == g_buttonPrefab || original == g_specialPrefab)
        return MakeButton();
    if (original == g_coverPrefab)
        return MakeCover();
    // Everything else, such as page dots and the unlock effect, needs only some live object, so it
    // gets a bare one.
    auto* copy = gametest::Create<PageDot>();
    return copy->get_gameObject();
}

// Short level name, "L5" for index 5. The scene paths and the progress keys are both built from
// it, which is how a saved value finds its level.
std::string Name(int i)
{
    return "L" + std::to_string(i);
}

// Sets up a complete small game around the screen: a progress folder of its own, the singletons
// the screen reads, and one episode of 45 levels. Most of this lives in statics, so SetUp starts
// by overwriting it and TearDown clears it again.
class LevelButtons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        // The path is set before the progress object wakes, so saved progress goes to this test's
        // own folder.
        gametest::Engine().persistentDataPath = m_dir.string();
        gametest::Engine().screenWidth = 1024;
        gametest::Engine().screenHeight = 768;
        gametest::Engine().deltaTime = 0.25f;
        gametest::InstallBuildConfig(R"({"appVersion":"1"})");
        UserSettings::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "settings.xml").string().c_str()), false, rt::StringNew("k"));
        // Cleared before Awake, so that the new object does not meet the instance, store or
        // profile of an earlier test.
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        auto* camera = gametest::Create<TE::Camera>();
        camera->set_orthographicSize(5.0f);
        GameBehaviour::s_mainCamera = camera;
        // Local and world position are made the same here. A child's position therefore reads back
        // exactly as the screen set it, without its parent's offset.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { *v = t->get_position(); });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { t->set_position(*v); });
        // From here on a clone made by the screen goes through Clone, so the prefab globals decide
        // what it gets.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(&Clone);
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject);
        g_texts.clear();
        InputLockRegistry::s_lockCount = 0;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        m_input = gametest::Create<InputLockRegistry>();
        // Assigned by hand because Awake is not called on this object; the session and the loader
        // below are woken instead.
        Singleton<InputLockRegistry>::s_instance = m_input;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_session->m_mode = 4; // the level-selection mode: the saved page has a fixed key
        m_loader = gametest::Create<SceneLoader>();
        m_loader->Awake();
        m_data = gametest::Create<GameData>();
        // The same game data is reachable in two ways, through the session and through the static
        // on GameBehaviour, and both have to agree.
        m_session->m_gameData = m_data;
        GameBehaviour::s_gameData = m_data;
        auto* episode = gametest::Create<EpisodeRecord>();
        // Nine rows of five levels. The last level of a row is the special one: indexes 4, 9 and
        // so on up to 44.
        for (int i = 0; i < 45; ++i)
            episode->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/" + Name(i) + "_scene.prefab")));
        // Each row asks for 10 stars, the right-hand number in the special level's "5/10".
        for (int row = 0; row < 9; ++row)
            episode->m_pageStarRequirements->Add(10);
        m_data->m_episodes->Add(episode);
        GameConfiguration::s_sections = nullptr;
        // Lines logged during the setup must not be counted by a test's LineCount.
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        // Runs first, while the singletons, the engine and the progress folder are still in place;
        // the folder is deleted last.
        m_progress->OnDestroy();
        GameBehaviour::s_mainCamera = nullptr;
        GameBehaviour::s_gameData = nullptr;
        GameConfiguration::s_sections = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        UserSettings::s_store = nullptr;
        InputLockRegistry::s_lockCount = 0;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Returns the screen before its Start, so a test can still set fields that Start reads. Each
    // call also replaces the button prefabs that Clone compares with, so a screen has to be
    // started before the next one is made.
    LevelSelectScreen* Make()
    {
        auto* screen = gametest::Create<LevelSelectScreen>();
        gametest::Place(screen, "LevelSelectScreen", nullptr);
        auto* grid = gametest::Create<LevelGrid>();
        gametest::Place(grid, LevelSelectScreen::kGridName, screen);
        g_buttonPrefab = gametest::Create<PageDot>()->get_gameObject();
        g_specialPrefab = gametest::Create<PageDot>()->get_gameObject();
        screen->m_levelButtonPrefab = g_buttonPrefab;
        screen->m_specialLevelButtonPrefab = g_specialPrefab;
        screen->m_pageDotPrefab = gametest::Create<PageDot>()->get_gameObject();
        screen->m_rowUnlockEffectPrefab = gametest::Create<PageDot>()->get_gameObject();
        return screen;
    }
    // The index is the level index over the whole grid, special levels included. The buttons exist
    // only after the screen's Start.
    PressButton* Button(LevelSelectScreen* screen, int i)
    {
        return screen->m_grid->m_buttons->get_Item(i)->GetComponent<PressButton>();
    }
    // Name of the method a press would call. An empty string means nothing is bound, which is how
    // the tests recognise a button that does not respond.
    static std::string Member(PressButton* button)
    {
        rt::String* name = button->m_action != nullptr ? button->m_action->get_MethodName() : nullptr;
        return name != nullptr ? rt::StringToUtf8(name) : std::string();
    }
    // Reads the child's own active flag. The child must exist, as the result of Find is used
    // unchecked.
    static bool Shown(PressButton* button, const char* child)
    {
        return gametest::NativeOf(button->get_transform()->Find(S(child))->get_gameObject())->active;
    }
    // An object that was never given a text yields an empty string, because the map lookup creates
    // the entry.
    static std::string TextOf(PressButton* button, const char* child)
    {
        return g_texts[gametest::NativeOf(button->get_transform()->Find(S(child))->get_gameObject())];
    }
    // Writes the completion directly into the local progress. Do this before the screen's Start,
    // which binds the buttons from it.
    static void Complete(int i)
    {
        GameProgress::SetInt(S(Name(i) + game::kCompletionSuffix), 1, GameProgress::kLocal);
    }
    static void Stars(int i, int stars)
    {
        GameProgress::SetInt(S(Name(i) + game::kStarsSuffix), stars, GameProgress::kLocal);
    }
    // Counts lines and not occurrences: a line that holds the part twice adds one.
    static int LineCount(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : gametest::LogLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Replaces the whole configuration by one section with a single key, so a key set by an
    // earlier call is gone and other rows have no value.
    static void Configure(const char* key, const char* value)
    {
        auto* sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        auto* section = rt::NewObject<ConfigData>(S(RemoteIntTable::kSection), nullptr);
        section->Add(S(key), S(value));
        sections->set_Item(S(RemoteIntTable::kSection), section);
        GameConfiguration::s_sections = sections;
    }

    fs::path m_dir;
    GameProgress* m_progress = nullptr;
    InputLockRegistry* m_input = nullptr;
    GameSession* m_session = nullptr;
    SceneLoader* m_loader = nullptr;
    GameData* m_data = nullptr;
};

TEST(LevelSelectLabels, OrdinaryLevelsAreNumberedPastTheSpecialOnes)
{
    // Each block of five ends in a special level with its own "B" count, so an ordinary label is
    // index + 1 less the special levels before it: 8 + 1 - 1 = "8". Index 49 would be a tenth
    // special level, past the 45 of the grid, and gets "?" just like -1.
    const struct
    {
        int32_t index;
        const char* label;
    } cases[] = {{0, "1"},  {3, "4"},   {4, "B1"}, {5, "5"}, {8, "8"},
                 {9, "B2"}, {44, "B9"}, {49, "?"}, {-1, "?"}};
    for (const auto& c : cases)
        EXPECT_EQ(rt::StringToUtf8(LevelSelectScreen::GetLevelLabel(c.index)), c.label) << c.index;
}

TEST_F(LevelButtons, TheRowCostFallsBackToTheDefaultUnlessConfiguredAboveZero)
{
    EXPECT_EQ(LevelSelectScreen::RowCost(3), 35) << "no configuration";
    // Two ways to reach the default are told apart. "0" and "-4" are numbers but not above zero
    // and pass silently; "forty", "12abc" and the empty text are no numbers and log one line.
    // Spaces around a number are accepted, and "12abc" is not cut down to 12.
    const struct
    {
        const char* value;
        int32_t cost;
        bool logged;
    } cases[] = {{"0", 35, false},    {"-4", 35, false},   {"12", 12, false}, {" 40 ", 40, false},
                 {"forty", 35, true}, {"12abc", 35, true}, {"", 35, true}};
    for (const auto& c : cases)
    {
        // The lines of the row before would otherwise be counted again.
        gametest::LogLines().clear();
        Configure("row_unlock_cost_3", c.value);
        EXPECT_EQ(LevelSelectScreen::RowCost(3), c.cost) << "'" << c.value << "'";
        EXPECT_EQ(LineCount("is not a number"), c.logged ? 1 : 0) << "'" << c.value << "'";
    }
    EXPECT_EQ(LevelSelectScreen::RowCost(1), 25) << "another row's key is absent";
}

TEST_F(LevelButtons, OpenAndLockedButtonsFollowCompletionAndRows)
{
    // Levels 0 to 2 done means 0 to 3 are open, as each finished level opens the next. Level 3
    // itself stays unfinished, which keeps the second row closed for now.
    Complete(0);
    Complete(1);
    Complete(2);
    Stars(0, 3);
    Stars(1, 2);
    LevelSelectScreen* screen = Make();
    screen->Start();
    ASSERT_EQ(screen->m_grid->m_buttons->get_Count(), 45);
    for (int i : {0, 1, 2, 3})
    {
        EXPECT_EQ(Member(Button(screen, i)), "OnLevelPressed") << i;
        EXPECT_FALSE(Shown(Button(screen, i), "Lock")) << i;
    }
    // Index 3 comes before the first special level, so its label is simply 3 + 1.
    EXPECT_EQ(TextOf(Button(screen, 3), "Number"), "4");
    // The star children count from zero: "StarA2" is the third star and "StarA1" the second.
    EXPECT_TRUE(Shown(Button(screen, 0), "StarA2")) << "three stars, first look";
    EXPECT_TRUE(Shown(Button(screen, 1), "StarA1"));
    EXPECT_FALSE(Shown(Button(screen, 1), "StarA2")) << "two stars";
    // The special level shows its row's stars against the requirement.
    EXPECT_EQ(Member(Button(screen, 4)), "");
    // 3 stars of level 0 and 2 of level 1 make 5 against the required 10, so the level stays
    // locked.
    EXPECT_EQ(TextOf(Button(screen, 4), "Requirement"), "5/10");
    // Row 2 is reachable: its first level offers the row for its cost; row 3 is not.
    EXPECT_EQ(Member(Button(screen, 5)), "OnRowOfferPressed");
    // The offer sits on the row's first button only, and 25 is RowCost(1). Its neighbour 6 has
    // nothing bound.
    EXPECT_EQ(TextOf(Button(screen, 5), "Requirement"), "25");
    EXPECT_EQ(Member(Button(screen, 6)), "");
    EXPECT_EQ(Member(Button(screen, 10)), "");
    EXPECT_EQ(screen->m_rowOffers->get_Count(), 1);

    // Level index 5 needs index 3 done, not the special level 4.
    Complete(3);
    // A second screen is needed because the bindings are made in Start; the first one keeps those
    // it made before level 3 was done.
    LevelSelectScreen* again = Make();
    again->Start();
    EXPECT_EQ(Member(Button(again, 5)), "OnLevelPressed");
    EXPECT_EQ(Member(Button(again, 4)), "") << "the special level still needs its stars";
}

TEST_F(LevelButtons, ARowBoughtWithExactlyItsCostReloadsAndPlaysTheEffectOnce)
{
    LevelSelectScreen* screen = Make();
    screen->Start();
    GameProgress::SetBalance(24);
    // The serial is static and keeps its value between tests, so loads are checked as a difference
    // and not as an absolute number.
    const int32_t loads = SceneLoader::s_loadSerial;
    // The argument is the row index as text, counted from zero: "1" is the row that starts at
    // level 5.
    screen->OnRowOfferPressed(S("1"));
    EXPECT_EQ(GameProgress::GetBalance(), 24) << "one short buys nothing";
    EXPECT_EQ(SceneLoader::s_loadSerial, loads);
    // The flag of the row's first level is what records a bought row, so it must stay unset after
    // a failed purchase.
    EXPECT_FALSE(GameProgress::IsLevelFlagSet(S(Name(5))));

    GameProgress::SetBalance(25);
    screen->OnRowOfferPressed(S("1"));
    EXPECT_EQ(GameProgress::GetBalance(), 0);
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1) << "the screen reloads";
    // This mark is saved with the progress and outlives the screen. It tells the next screen to
    // play the effect, and that screen clears it.
    EXPECT_TRUE(GameProgress::IsRowJustUnlocked(0, 1));
    screen->OnRowOfferPressed(S("1"));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1) << "a bought row is not bought again";

    // The game data's sounds: the row-unlock clip and the unlock one-shot.
    auto* audio = gametest::Create<GameAudioManager>();
    Singleton<GameAudioManager>::s_instance = audio;
    // Static because the clip keeps its address and must not be left pointing into a finished
    // test.
    static gametest::NativeObject clipNative;
    auto* clip = static_cast<TE::AudioClip*>(rt::ObjectNew(rt::ClassOf<TE::AudioClip>()));
    clip->m_NativePtr = &clipNative;
    m_data->m_rowUnlockSound = clip;
    m_data->m_unlockSound = rt::NewObject<TE::GameObject>(S("UnlockSound"));

    gametest::LogLines().clear();
    LevelSelectScreen* reloaded = Make();
    reloaded->Start();
    EXPECT_EQ(LineCount("row unlock effect"), 1);
    EXPECT_EQ(audio->m_played, nullptr) << "the row-unlock sound waits a frame";
    // One coroutine step is the frame the sound waits for. Until then the list of played clips
    // does not even exist.
    gametest::StepCoroutines();
    ASSERT_NE(audio->m_played, nullptr);
    EXPECT_EQ(audio->m_played->get_Count(), 1);
    EXPECT_EQ(audio->m_played->get_Item(0), clip);
    EXPECT_FALSE(GameProgress::IsRowJustUnlocked(0, 1));
    // The purchase opens the four ordinary levels of the row at once, though level 3 was never
    // finished. The special level 9 is left out, as it goes by stars.
    for (int i : {5, 6, 7, 8})
        EXPECT_EQ(Member(Button(reloaded, i)), "OnLevelPressed") << i;
    EXPECT_EQ(Member(Button(reloaded, 10)), "OnRowOfferPressed") << "the next row is now in reach";

    gametest::LogLines().clear();
    Make()->Start();
    EXPECT_EQ(LineCount("row unlock effect"), 0) << "the effect plays once";

    // The purchase's unlock event (the bought screen listens for it) plays the game data's unlock sound once.
    EventManager::Send<RowUnlockEvent>(RowUnlockEvent{2});
    EventManager::Send<RowUnlockEvent>(RowUnlockEvent{2});
    EXPECT_EQ(audio->get_SpawnedOneShotCount(), 1);
    // TearDown does not know about the audio manager, so the test clears it itself.
    Singleton<GameAudioManager>::s_instance = nullptr;
}

TEST_F(LevelButtons, LevelEntriesWithoutANameAreSkippedWithOneLine)
{
    // Three of the five entries give no name: a null entry, a path with nothing before the suffix,
    // and a null path. The two good ones keep their order, and the three skips share a single log
    // line.
    auto* levels = rt::NewObject<rt::List<LevelReference*>>();
    levels->Add(rt::NewObject<LevelReference>(S("Levels/L0_scene.prefab")));
    levels->Add(nullptr);
    levels->Add(rt::NewObject<LevelReference>(S("Levels/_scene.prefab")));
    levels->Add(rt::NewObject<LevelReference>(static_cast<rt::String*>(nullptr)));
    levels->Add(rt::NewObject<LevelReference>(S("Levels/L1_scene.prefab")));
    rt::List<LevelReference*>* known = LevelSelectScreen::KnownLevels(levels);
    ASSERT_EQ(known->get_Count(), 2);
    EXPECT_EQ(rt::StringToUtf8(known->get_Item(1)->get_LevelName()), "L1");
    EXPECT_EQ(LineCount("level entries without a level name skipped"), 1);
}

TEST_F(LevelButtons, OutsideModeFourThePageIsSavedOnceAndTheNextScreenOpensOnIt)
{
    m_session->m_mode = 2; // the home scene's mode: the session has no stable mode text
    LevelSelectScreen* screen = Make();
    screen->Start();
    screen->NextPage();
    // 40 frames of 0.25 seconds are 10 seconds, enough for the strip to come to rest and for many
    // more frames in which a repeated save would show up in the log.
    for (int frame = 0; frame < 40; ++frame)
        screen->Update();
    EXPECT_EQ(LineCount("page 1 saved"), 1) << "saved once, when the strip settles";
    // A screen made afresh shows that the page comes from the saved value and not from the first
    // screen's state.
    LevelSelectScreen* again = Make();
    again->Start();
    EXPECT_EQ(again->m_currentPage, 1);
}

TEST_F(LevelButtons, PageCoversLieOverTheLaterPagesAndOnlyTheLastHasACopy)
{
    // Pages hold 15 levels, so 16 levels give a second page of one button and 31 a third page of
    // one. Indexes 22 and 37 are the middles of the second and third page (15 + 7 and 30 + 7).
    // With 15 levels there is no later page, so both flags have no effect.
    const struct
    {
        int levels;
        bool second, third;
        bool cover22, copy22, cover37, copy37;
    } cases[] = {
        {16, true, false, true, true, false, false},
        {31, true, true, true, false, true, true},
        {16, true, true, true, true, false, false},
        {45, true, true, true, false, true, true},
        {15, true, true, false, false, false, false},
        {45, false, true, false, false, true, true},
    };
    // Each row puts a shorter list into the episode, so the full one is kept for copying from and
    // put back at the end.
    rt::List<LevelReference*>* all = m_data->m_episodes->get_Item(0)->m_levels;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.levels) + (c.second ? " second" : "") + (c.third ? " third" : ""));
        auto* levels = rt::NewObject<rt::List<LevelReference*>>();
        for (int i = 0; i < c.levels; ++i)
            levels->Add(all->get_Item(i));
        m_data->m_episodes->get_Item(0)->m_levels = levels;
        LevelSelectScreen* screen = Make();
        g_coverPrefab = gametest::Create<PageDot>()->get_gameObject();
        screen->m_pageCoverPrefab = g_coverPrefab;
        screen->m_coverSecondPage = c.second;
        screen->m_coverThirdPage = c.third;
        screen->Start();
        // A short page's cover lies on its last button.
        auto coverOn = [&](int32_t child) -> TE::Transform*
        {
            // With 16 levels the last index is 15, so the cover meant for 22 is looked for on
            // button 15; with 31 levels the one for 37 is on button 30.
            child = std::min(child, screen->m_grid->m_buttons->get_Count() - 1);
            TE::Transform* found = Button(screen, child)->get_transform()->Find(S("Cover"));
            return TE::Object::op_Implicit(found) ? found : nullptr;
        };
        // Without the check on the number of levels, the limit above would send the search to a
        // button of the page before.
        TE::Transform* at22 = c.levels >= 16 ? coverOn(22) : nullptr;
        TE::Transform* at37 = c.levels >= 31 ? coverOn(37) : nullptr;
        EXPECT_EQ(at22 != nullptr, c.cover22);
        EXPECT_EQ(at37 != nullptr, c.cover37);
        if (at22 != nullptr)
        {
            // One child is the cover's own shade; two means that a copy of it was added.
            EXPECT_EQ(at22->get_childCount(), c.copy22 ? 2 : 1);
        }
        if (at37 != nullptr)
        {
            EXPECT_EQ(at37->get_childCount(), c.copy37 ? 2 : 1);
        }
        // The screen remembers a page cover exactly when one of the covers received a copy.
        EXPECT_EQ(TE::Object::op_Implicit(screen->m_pageCover), c.copy22 || c.copy37);
    }
    m_data->m_episodes->get_Item(0)->m_levels = all;
}

TEST_F(LevelButtons, TodaysRevealedOpenChallengesMarkTheirLevelsByType)
{
    // The layer calls have no real engine behind them here: reads give a fixed layer and writes
    // are dropped.
    gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 8; });
    gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject*, int32_t) {});
    auto* daily = gametest::Create<DailyChallenge>();
    Singleton<DailyChallenge>::s_instance = daily;
    // One challenge for each situation: level 2 is revealed and open, level 3 is revealed but
    // completed, and level 6 is not revealed. Only level 2 may get a marker.
    daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    (*daily->m_challenges)[0] = ChallengeInfo{S(Name(2)), 0, 2, 0, false, true, false};
    (*daily->m_challenges)[1] = ChallengeInfo{S(Name(3)), 0, 3, 0, true, true, false};
    (*daily->m_challenges)[2] = ChallengeInfo{S(Name(6)), 0, 6, 0, false, false, false};
    const struct
    {
        // The type is used as index into the seven marker prefabs. 3 and 6 select their own, while
        // 9 lies beyond the last index, 6, and gets the first one.
        int32_t type;
        const char* marker;
    } cases[] = {{9, "Marker0"}, {3, "Marker3"}, {6, "Marker6"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        daily->SetTypeOverride(true, c.type);
        LevelSelectScreen* screen = Make();
        screen->m_challengeMarkerPrefabs = rt::NewArray<TE::GameObject*>(7);
        // The same object goes into the screen's array and the global one, so that Clone can
        // recognise it and name the copy after its index.
        for (int k = 0; k < 7; ++k)
            (*screen->m_challengeMarkerPrefabs)[k] = g_markerPrefabs[k] =
                gametest::Create<PageDot>()->get_gameObject();
        screen->Start();
        TE::Transform* marker = Button(screen, 2)->get_transform()->Find(S(c.marker));
        ASSERT_TRUE(TE::Object::op_Implicit(marker)) << "a revealed, open challenge";
        EXPECT_EQ(marker->get_localPosition(), (TE::Vector3{1.25f, 1.25f, -1.0f}));
        for (int i : {3, 6})
            for (int k = 0; k < 7; ++k)
                EXPECT_FALSE(TE::Object::op_Implicit(
                    Button(screen, i)->get_transform()->Find(S("Marker" + std::to_string(k)))))
                    << "level " << i << ": completed or not revealed";
    }
    Singleton<DailyChallenge>::s_instance = nullptr;
}

// The scene's name comes from the argument bound to the start button, and "Intro" with "_seen"
// added is the progress key that tells whether it was played. An unbound button names no scene, so
// it stays hidden and level 1 starts normally.
TEST_F(LevelButtons, TheStartSceneButtonShowsOnceItsSceneIsSeenAndLevelOnePlaysItFirst)
{
    const struct
    {
        const char* name;
        bool bound;
        int32_t seen;
        bool shown;
        const char* firstMember;
    } cases[] = {
        {"a button bound to nothing names no scene", false, 0, false, "OnLevelPressed"},
        {"the scene not seen: level 1 plays it first", true, 0, false, "PlayStartSceneThenLevel"},
        {"the scene seen", true, 1, true, "OnLevelPressed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written for each row, since the progress lives on through the whole table.
        GameProgress::SetInt(S("Intro_seen"), c.seen, GameProgress::kLocal);
        LevelSelectScreen* screen = Make();
        auto* start = gametest::Create<PressButton>();
        if (c.bound)
            start->m_action->BindWithArgument(screen, S("OnLevelPressed"), S("Intro"));
        screen->m_startSceneButton = start;
        screen->Start();
        EXPECT_EQ(gametest::NativeOf(start->get_gameObject())->active, c.shown);
        EXPECT_EQ(Member(Button(screen, 0)), c.firstMember);
    }
}

TEST_F(LevelButtons, TwoQuickPressesStartOneLevel)
{
    LevelSelectScreen* screen = Make();
    screen->Start();
    const int32_t loads = SceneLoader::s_loadSerial;
    // The handler is called directly, so whether the buttons are locked plays no part. The first
    // press sets the guard, and the second is dropped: the session keeps level 2.
    screen->OnLevelPressed(S("2"));
    screen->OnLevelPressed(S("1"));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1);
    EXPECT_EQ(m_session->get_LevelIndex(), 2);

    // A new screen is needed, because the guard of the first one stays set once its level is
    // starting.
    LevelSelectScreen* other = Make();
    other->Start();
    // A text that gives no usable index must release the guard again, or the screen would ignore
    // later presses. Neither of the two bad values may load anything.
    other->OnLevelPressed(S("-1"));
    EXPECT_FALSE(other->m_levelStarting) << "a negative index re-enables the button";
    other->OnLevelPressed(S("not a number"));
    EXPECT_FALSE(other->m_levelStarting);
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1);
}

TEST_F(LevelButtons, TheFirstPlaySceneComesOnceBeforeTheLevel)
{
    LevelSelectScreen* screen = Make();
    screen->m_firstPlayScene = rt::NewObject<FirstPlayScene>();
    screen->m_firstPlayScene->m_enabled = true;
    screen->m_firstPlayScene->m_sceneName = S("Intro");
    screen->m_firstPlayScene->m_seenKey = S("intro_seen");
    screen->Start();
    screen->OnLevelPressed(S("1"));
    // The key is already set when the press returns, so a later screen does not play the scene
    // again.
    EXPECT_TRUE(GameProgress::GetBool(S("intro_seen"), false, GameProgress::kLocal, nullptr));
    EXPECT_EQ(m_session->get_LevelIndex(), 1) << "the level follows the scene";

    LevelSelectScreen* back = Make();
    // Shares the same scene settings, so only the saved key can make the difference: this press
    // goes straight to level 3 with a single load.
    back->m_firstPlayScene = screen->m_firstPlayScene;
    back->Start();
    const int32_t loads = SceneLoader::s_loadSerial;
    back->OnLevelPressed(S("3"));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1);
    EXPECT_EQ(m_session->get_LevelIndex(), 3);
}

TEST_F(LevelButtons, ABundleThatNeverLoadsGivesBackTheGuardAndTheInputLockWhenTheScreenGoes)
{
    LevelSelectScreen* screen = Make();
    screen->Start();
    const int32_t loads = SceneLoader::s_loadSerial;
    // No bundle has this name, so the coroutine keeps waiting. It takes the guard and one input
    // lock at its start, and holds both as long as it waits.
    screen->StartCoroutine(screen->WaitAndStartLevel(S("never_there"), 2));
    for (int frame = 0; frame < 20; ++frame)
        gametest::StepCoroutines();
    EXPECT_TRUE(screen->m_levelStarting);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1) << "input is locked while the level waits";
    screen->OnLevelPressed(S("1"));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads) << "nothing starts meanwhile";

    // Leaving the screen has to undo both, as the coroutine never reaches the point where it would
    // do so itself.
    screen->OnDisable();
    EXPECT_FALSE(screen->m_levelStarting);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    // Further steps would expose a coroutine that still runs and starts its level after the screen
    // has gone.
    for (int frame = 0; frame < 5; ++frame)
        gametest::StepCoroutines();
    EXPECT_EQ(SceneLoader::s_loadSerial, loads) << "the given-up start never fires";
    screen->OnLevelPressed(S("1"));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1) << "the screen is usable again";
}
} // namespace level_buttons_tests

namespace level_buttons_tests
{
// Last scale set on each game object. Reading a scale back gives a fixed 1 in this test, so the
// values sent have to be caught here.
std::map<gametest::NativeObject*, TE::Vector3> g_scales;

// With the game data's row-offer prefab, a row's offer gets its look on the row's first button: its parts
// span four columns beyond the button ((4 g + b) / (b + 16.666666)), it sits at 2 g less half its frame's
// share of the base size beyond 25, and it shows the row's cost.
TEST_F(LevelButtons, ARowOfferGetsItsLookFromTheGameDatasPrefabSpanningTheRow)
{
    using Id = TE::icall::Id;
    // Points pass through unchanged, which lets the expected positions be written without any
    // parent's transform.
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformPoint>(
        [](TE::Transform*, TE::Vector3* in, TE::Vector3* out) { *out = *in; });
    gametest::ReplaceBody<Id::BoxCollider_INTERNAL_get_size>(
        [](TE::BoxCollider*, TE::Vector3* v) {
            *v = TE::Vector3{3.0f, 3.0f, 1.0f};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* v) {
            *v = TE::Vector3{1.0f, 1.0f, 1.0f};
        });
    g_offerPrefab = gametest::Create<PageDot>()->get_gameObject();
    g_offerMade = nullptr;
    m_data->m_rowOfferPrefab = g_offerPrefab;
    LevelSelectScreen* screen = Make();
    screen->Start();
    ASSERT_NE(g_offerMade, nullptr);
    PressButton* first = Button(screen, 5);
    EXPECT_EQ(g_offerMade->get_transform()->get_parent(), first->get_transform());
    // The expected values come from the screen's own item size, so they hold for whatever size the
    // view gives.
    const float g = LevelSelectScreen::GetItemSize();
    // The replaced size call reports 3 for a collider; a button without one adds nothing to the
    // width.
    const float b = first->GetComponent<TE::BoxCollider>() != nullptr ? 3.0f : 0.0f;
    EXPECT_NEAR(g_scales[gametest::NativeOf(g_offerMade->m_partA->get_gameObject())].x,
                (4.0f * g + b) / (b + 16.666666f), 1e-4f);
    // The parts are stretched along the row only; their height keeps the scale of 1.
    EXPECT_NEAR(g_scales[gametest::NativeOf(g_offerMade->m_partB->get_gameObject())].y, 1.0f, 1e-6f);
    // Half the frame's share is 0.5 * 10 / 50 * 25 = 2.5, so the offer is expected at 2 g - 2.5.
    EXPECT_NEAR(g_offerMade->get_transform()->get_position().x, 2.0f * g - 0.5f * 10.0f / 50.0f * 25.0f,
                1e-4f);
    EXPECT_EQ(g_offerMade->m_cost, 25);
    EXPECT_EQ(g_texts[gametest::NativeOf(
                  g_offerMade->get_transform()->Find(S(RowUnlockOfferWidget::kCostChild))->get_gameObject())],
              "25");
    // TearDown does not reset the prefab global, and a stale address there could make Clone build
    // an offer in another test.
    m_data->m_rowOfferPrefab = nullptr;
    g_offerPrefab = nullptr;
}

TEST_F(LevelButtons, ARowOffersDialogBuysWithItsPurchaseChildGrantsOnItsRewardAndHoldsThePaging)
{
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformPoint>(
        [](TE::Transform*, TE::Vector3* in, TE::Vector3* out) { *out = *in; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform*, TE::Vector3* v) { *v = TE::Vector3{1.0f, 1.0f, 1.0f}; });
    g_offerPrefab = gametest::Create<PageDot>()->get_gameObject();
    g_offerWithDialog = true;
    m_data->m_rowOfferPrefab = g_offerPrefab;
    // Finds the purchase button the way the widget names it, by the child of its dialog; it can be
    // used only on an offer made with a dialog.
    auto purchaseOf = [](RowUnlockOfferWidget* widget)
    {
        return widget->m_dialog->get_transform()
            ->Find(S(RowUnlockOfferWidget::kPurchaseChild))
            ->get_gameObject()
            ->GetComponent<PressButton>();
    };

    // One short of the cost (25): the purchase button is not usable.
    GameProgress::SetBalance(24);
    LevelSelectScreen* screen = Make();
    screen->Start();
    ASSERT_NE(g_offerMade, nullptr);
    EXPECT_FALSE(purchaseOf(g_offerMade)->m_buttonEnabled);

    // The dialog's opening holds the paging, its closing gives it back.
    ASSERT_NE(g_offerMade->m_dialog->m_opened, nullptr);
    // The test calls the dialog's callbacks itself, which shows that the screen has connected them
    // while starting.
    g_offerMade->m_dialog->m_opened->Invoke();
    EXPECT_TRUE(screen->m_dialogOpen);
    g_offerMade->m_dialog->m_closed->Invoke();
    EXPECT_FALSE(screen->m_dialogOpen);

    // A watched video grants the row without spending.
    const int32_t loads = SceneLoader::s_loadSerial;
    ASSERT_NE(g_offerMade->m_dialog->m_onRewarded, nullptr);
    // The reward takes the same path as a purchase, with flag, mark and reload, but leaves the
    // balance of 24 untouched although the row costs 25.
    g_offerMade->m_dialog->m_onRewarded->Invoke();
    EXPECT_EQ(GameProgress::GetBalance(), 24);
    EXPECT_TRUE(GameProgress::IsLevelFlagSet(S(Name(5))));
    EXPECT_TRUE(GameProgress::IsRowJustUnlocked(0, 1));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 1);

    // The next screen's offer (row 2, cost 30) with enough balance: usable, and its press buys the row.
    GameProgress::SetRowJustUnlocked(0, 1, false);
    GameProgress::SetBalance(30);
    g_offerMade = nullptr;
    LevelSelectScreen* reloaded = Make();
    reloaded->Start();
    ASSERT_NE(g_offerMade, nullptr);
    PressButton* purchase = purchaseOf(g_offerMade);
    EXPECT_TRUE(purchase->m_buttonEnabled);
    // Runs the button's binding as a press would. The balance of 30 is exactly the cost of row 2,
    // so it ends at 0, level 10 gets its flag, and the load count is 2 above the start.
    PressButton::InvokeBinding(purchase->m_action);
    EXPECT_EQ(GameProgress::GetBalance(), 0);
    EXPECT_TRUE(GameProgress::IsLevelFlagSet(S(Name(10))));
    EXPECT_EQ(SceneLoader::s_loadSerial, loads + 2);
    // Like the prefab, this switch is a global that TearDown leaves alone.
    g_offerWithDialog = false;
    m_data->m_rowOfferPrefab = nullptr;
    g_offerPrefab = nullptr;
    gametest::PutBackBodies();
}
} // namespace level_buttons_tests
