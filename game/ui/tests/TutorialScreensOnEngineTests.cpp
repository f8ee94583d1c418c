// The building tutorial, the story book, the channel screen and the new-item marker on the real engine.
// The tutorial: the first demonstration by round (open the panel, drag the frame, tap play, or nothing
// once dismissed), a driver dropped during the drag demonstration switching to tap-play at once and its
// removal stopping it, the drag coming back only with an empty vehicle, a paused game (time scale 0) not
// stopping the pointer while command 19 does until 20. The book: the spread a level's page opens on, the
// stored range and the buttons it allows, the opening and page turns driven by the cover's and hinge's
// angles, and the sorting raise per depth. The channel screen: a video pausing the game and holding the
// screen open, the back key ignored while paused, the close that restores the held game state and tells
// the listeners, a disabled screen ignoring everything, and a channel that cannot open ending the screen
// on the next frame. The marker: a new item highlighted once (its parent when it carries no marker) and
// remembered, and a seen badged item losing its badge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/GameTime.h"
#include "game/flow/PressButton.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/BuildTutorial.h"
#include "game/ui/ChannelDialog.h"
#include "game/ui/NewItemMarker.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/StoryBook.h"
#include "game/ui/TutorialPointer.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace tutorial_screens_on_engine_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Shared fixture for the tutorial, book, channel and marker tests; the book and channel fixtures
// derive from it. Components sit on inactive objects, so the tests call Awake, Start and Update by
// hand and decide exactly how many frames pass. SetUp and TearDown put back the static fields the
// tests change, because those outlive a single test.
class TutorialScreens : public testing::Test
{
protected:
    void SetUp() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        m_savedStore = GameProgress::s_store;
        // Each test starts with a new store, so flags and story ranges written by one test are not
        // read by the next. TearDown puts the saved pointer back.
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(nullptr, false, S("test"));
        // One update counts as a quarter of a second of real time, so four calls of Update make
        // one second. The frame counts in the tutorial tests are worked out from this.
        GameTime::s_frameRealDelta = 0.25f;
        GameTime::s_inFixedStep = false;
    }
    void TearDown() override
    {
        // Awake was called by hand, so OnDestroy is too, while the level and the event holders are
        // still in place. A test that has already destroyed its tutorial must null the pointer, or
        // this would run a second time.
        if (m_tutorial != nullptr)
            m_tutorial->OnDestroy();
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        GameBehaviour::s_levelController = nullptr;
        GameProgress::s_store = m_savedStore;
        GameTime::s_frameRealDelta = 0.0f;
        GameTime::SetPaused(false);
        OnlineServicesManager::s_channelEvent = nullptr;
        OnlineServicesManager::s_channelOpen = false;
        OnlineServicesManager::s_channelEndPending = false;
        InputListenerHub::s_event2 = nullptr;
        GameStateAccess::s_instance = nullptr;
        HighlightHost::s_shared = nullptr;
        // The list holds parents and their children alike. Destroying a parent takes its children
        // with it, so a later entry may already be dead; the implicit bool test skips those.
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
    }
    // Makes an object and records it for TearDown. An inactive object is switched off before this
    // returns, hence before the caller adds components, so adding them does not wake them.
    TE::GameObject* Make(const char* name, TE::GameObject* parent = nullptr, bool active = true)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(S(name)));
        if (!active)
            m_made.back()->SetActive(false);
        if (parent != nullptr)
            m_made.back()->get_transform()->set_parent(parent->get_transform());
        return m_made.back();
    }
    // The component is added to an object that is already off, so its Awake does not run here. The
    // caller can fill in fields first and then call the life cycle methods it needs.
    template <class T> T* Inactive(const char* name)
    {
        return Make(name, nullptr, false)->AddComponent<T>();
    }
    // A level in building state with an empty vehicle being built and a building screen at (10, 0, 0).
    void MakeLevel()
    {
        m_level = Inactive<LevelManager>("Level");
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        m_vehicle = Inactive<Contraption>("Vehicle");
        m_vehicle->m_parts = rt::NewObject<rt::List<BasePart*>>();
        m_level->m_gameMode->set_ContraptionProto(m_vehicle);
        m_level->m_gameState = 1;
        m_construction = Inactive<BuildModeController>("Build Screen");
        m_construction->get_transform()->set_position(Vector3{10, 0, 0});
        // -1 means that no part is being dragged. The demonstrations depend on it: setting 0 later
        // in a test counts as a drag by the player and stops them.
        m_construction->m_selectedIndex = -1;
        m_level->m_buildModeController = m_construction;
        // Nothing hands the level to the tutorial, the book or the other components directly; this
        // static is the link, so MakeLevel has to run before the code that looks the level up.
        GameBehaviour::s_levelController = m_level;
        // The play button is not assigned to the tutorial either; it carries the name the tutorial
        // knows. Its place, (5, -3, 0), is where the tap demonstration must end.
        m_play = Make(BuildTutorial::kStartObjectName);
        m_play->get_transform()->set_position(Vector3{5, -3, 0});
    }
    // Needs MakeLevel first. The prefabs have to be set before Awake, which creates the hand and
    // the press effect from them.
    void MakeTutorial()
    {
        m_tutorial = Inactive<BuildTutorial>("Tutorial");
        m_tutorial->m_handPrefab = Make("HandPrefab", nullptr, false);
        // The finger is switched off like its prefab, so a search for its renderer in the created
        // hand must include inactive children.
        Make("Finger", m_tutorial->m_handPrefab, false)->AddComponent<TE::SpriteRenderer>();
        m_tutorial->m_pressEffectPrefab = Make("PressPrefab", nullptr, false);
        m_tutorial->Awake();
        // Awake created these two itself rather than through Make, so they are added to the list
        // here; otherwise they would outlive the test.
        m_made.push_back(m_tutorial->m_hand);
        m_made.push_back(m_tutorial->m_pressEffect);
    }
    // Puts a part into the vehicle of the current level, so MakeLevel must have run. The type is
    // set before the part joins the vehicle, and the part is returned so that a test can take it
    // out again.
    BasePart* AddPart(int32_t type)
    {
        auto* part = Inactive<BasePart>("Part");
        part->m_partType = type;
        m_vehicle->AddPart(part);
        return part;
    }
    // Each pass is one Update of 0.25 s, so Frames(4) advances the pointer by one second.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_tutorial->Update();
    }
    Vector3 HandAt() { return m_tutorial->m_hand->get_transform()->get_position(); }

    rt::Frame m_frame;
    SecureKeyValueStore* m_savedStore = nullptr;
    std::vector<TE::GameObject*> m_made;
    LevelManager* m_level = nullptr;
    Contraption* m_vehicle = nullptr;
    BuildModeController* m_construction = nullptr;
    TE::GameObject* m_play = nullptr;
    BuildTutorial* m_tutorial = nullptr;
};

TEST_F(TutorialScreens, TheTutorialsFirstDemonstrationFollowsTheRoundAndTheVehicle)
{
    struct Case
    {
        bool secondRound;
        bool dismissed;
        bool hasParts;
        int32_t step;
        bool running;
    };
    // The first round asks for the tray whether or not there are parts. In the second round the
    // vehicle decides: empty gives the drag, a part gives the tap. A dismissed tutorial stays idle
    // even with parts, although Build still arms it.
    const Case cases[] = {
        {false, false, false, BuildTutorial::kOpenTray, true},
        {false, false, true, BuildTutorial::kOpenTray, true},
        {true, false, false, BuildTutorial::kDragPart, true},
        {true, false, true, BuildTutorial::kTapStart, true},
        {true, true, true, BuildTutorial::kIdle, false},
    };
    for (const Case& c : cases)
    {
        MakeLevel();
        MakeTutorial();
        if (c.hasParts)
            AddPart(vehicle::kTypeFrame);
        // Round and dismissal are set by sending the events the tutorial listens to, not by
        // writing its fields, so the handlers are tested as well. The round comes first, then the
        // dismissal, and both come before Build.
        if (c.secondRound)
            EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{13, 6});
        if (c.dismissed)
            EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
        m_tutorial->Build();
        EXPECT_EQ(m_tutorial->m_step, c.step) << c.secondRound << c.dismissed << c.hasParts;
        EXPECT_EQ(m_tutorial->m_running, c.running);
        EXPECT_TRUE(m_tutorial->m_armed) << "a build arms the tutorial";
        // Ends this case's tutorial before the next one is made, so the next case's events are
        // meant for one tutorial. Clearing the pointer keeps TearDown from destroying it twice.
        m_tutorial->OnDestroy();
        m_tutorial = nullptr;
    }
}

TEST_F(TutorialScreens, TheTutorialSwitchesToTapPlayWhenADriverIsDroppedAndBackToDragWhenEmpty)
{
    MakeLevel();
    MakeTutorial();
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{13, 6});
    m_tutorial->Build();
    ASSERT_EQ(m_tutorial->m_step, BuildTutorial::kDragPart);
    // The step number and the current demonstration object have to change together, so both are
    // checked here and again after the switch to the tap.
    EXPECT_EQ(m_tutorial->m_current, m_tutorial->m_dragPart);
    Frames(3);
    EXPECT_TRUE(m_tutorial->m_hand->get_activeSelf()) << "the drag demonstration shows the hand";

    BasePart* driver = AddPart(vehicle::kTypeDriver);
    // A single update is enough: the vehicle is looked at during each frame of the drag, not just
    // when the drag has played to its end.
    Frames(1);
    EXPECT_EQ(m_tutorial->m_step, BuildTutorial::kTapStart) << "tap play replaces the drag at once";
    EXPECT_EQ(m_tutorial->m_current, m_tutorial->m_tapStart);
    // The tap ends on the play button: 1 s of waiting, 2 s of moving.
    Frames(13);
    // Three seconds at 0.25 s a frame are 12 updates, so the 13 above leave a spare one and the
    // hand has arrived at the play button made by MakeLevel.
    EXPECT_NEAR(HandAt().x, 5.0f, 1e-4f);
    EXPECT_NEAR(HandAt().y, -3.0f, 1e-4f);

    // The driver leaves and a frame part arrives before the next update, so the tutorial does not
    // see an empty vehicle in between. If it did, the drag would come back instead of the tutorial
    // going idle.
    m_vehicle->m_parts->Remove(driver);
    AddPart(vehicle::kTypeFrame);
    Frames(1);
    EXPECT_EQ(m_tutorial->m_step, BuildTutorial::kIdle) << "without the driver tap play stops";
    EXPECT_FALSE(m_tutorial->m_running);
    EXPECT_FALSE(m_tutorial->m_hand->get_activeSelf());
    Frames(5);
    EXPECT_EQ(m_tutorial->m_step, BuildTutorial::kIdle) << "a vehicle with parts does not bring the drag back";

    // With no parts left, the next update starts the drag again without another Build.
    m_vehicle->m_parts->Clear();
    Frames(1);
    EXPECT_EQ(m_tutorial->m_step, BuildTutorial::kDragPart);
    EXPECT_TRUE(m_tutorial->m_running);

    m_construction->m_selectedIndex = 0; // the player drags a part
    Frames(1);
    EXPECT_FALSE(m_tutorial->m_running) << "a drag of the player's stops the demonstration";
}

TEST_F(TutorialScreens, ThePointerRunsWhileTheGameIsPausedButNotWhileSuspended)
{
    MakeLevel();
    MakeTutorial();
    GameTime::s_isPaused = true; // the game's time scale is 0; the pointer runs on real frame time
    m_tutorial->Build();
    ASSERT_EQ(m_tutorial->m_step, BuildTutorial::kOpenTray);
    // Two updates bring the pointer half a second into its demonstration; the position is then
    // compared with the one half a second later.
    Frames(2);
    const Vector3 before = HandAt();
    Frames(2);
    EXPECT_NE(HandAt(), before) << "the pointer moves in a paused game";

    EventManager::Send<UICommandEvent>(UICommandEvent{BuildTutorial::kSuspendCommand});
    const Vector3 held = HandAt();
    // Update is still called while suspended, so it is the tutorial itself that holds the hand
    // still, not a lack of frames.
    Frames(3);
    EXPECT_EQ(HandAt(), held) << "suspended: nothing moves";
    EventManager::Send<UICommandEvent>(UICommandEvent{BuildTutorial::kResumeCommand});
    // One update after the resume command already moves the hand, so the demonstration carries on
    // without a new Build.
    Frames(1);
    EXPECT_NE(HandAt(), held);

    // The same event sets the dismissed flag that keeps the tutorial idle in the last row of the
    // first test.
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    EXPECT_FALSE(m_tutorial->m_armed) << "every level state disarms";
    EXPECT_FALSE(m_tutorial->m_hand->get_activeSelf());
    EXPECT_TRUE(m_tutorial->m_dismissed);
}

TEST_F(TutorialScreens, TheTutorialsInstancesDrawOverEverythingAtOrder3002)
{
    MakeLevel();
    MakeTutorial();
    // The argument true includes inactive children. Both the hand and its finger are off at this
    // point, so a plain search would find nothing.
    auto* finger = m_tutorial->m_hand->GetComponentInChildren<TE::SpriteRenderer>(true);
    ASSERT_TRUE(TE::Object::op_Implicit(finger));
    EXPECT_EQ(finger->get_sortingOrder(), BuildTutorial::kSortingOrder);
    EXPECT_FALSE(m_tutorial->m_pressEffect->get_activeSelf()) << "the press effect waits hidden";
}

// A book of ten pages, each with a face child; the cover, its faces, the hinge and its slot, the buttons.
class StoryBookOnEngine : public TutorialScreens
{
protected:
    // Builds the object tree the book looks up by name, then a level. It appends to m_pages, so a
    // test that calls it again must clear the list first or the new book would get 20 pages.
    void MakeBook()
    {
        for (int i = 0; i < 10; ++i)
        {
            // The pages are templates: the book shows copies of them, which is why the tests
            // expect names such as "Page5(Clone)".
            TE::GameObject* page = Make(("Page" + std::to_string(i)).c_str(), nullptr, false);
            page->AddComponent<TE::SpriteRenderer>();
            Make(StoryBook::kFaceName, page)->AddComponent<TE::SpriteRenderer>();
            m_pages.push_back(page);
        }
        // The book object stays off for the whole test, so Start and Update run only when called.
        // Its children are switched on themselves, which lets activeSelf show what the book
        // changed.
        m_bookObject = Make("Book", nullptr, false);
        m_book = m_bookObject->AddComponent<StoryBook>();
        for (TE::GameObject* page : m_pages)
            m_book->m_pages->Add(page);
        m_cover = Make(StoryBook::kCoverName, m_bookObject);
        Make(StoryBook::kCoverFrontName, m_cover)->AddComponent<TE::SpriteRenderer>();
        Make(StoryBook::kCoverBackName, m_cover)->AddComponent<TE::SpriteRenderer>();
        m_hinge = Make(StoryBook::kHingeName, m_bookObject);
        // The slot gives the place of the right page, x = 2.2. The left page belongs 4.4 further
        // left, at 2.2 - 4.4 = -2.2, on the other side of the hinge.
        Make(StoryBook::kHingeSlotName, m_hinge)->get_transform()->set_localPosition(Vector3{2.2f, 0, 0});
        TE::GameObject* buttons = Make(StoryBook::kButtonsName, m_bookObject);
        Make(StoryBook::kNextName, buttons);
        Make(StoryBook::kPreviousName, buttons);
        MakeLevel();
    }
    // Takes the place of the animation: sets the angle of the cover or the hinge about the y axis
    // and runs one update, in which the book reads it. Any jump in angle is possible, so a test
    // can visit just the angles that matter.
    void Turn(TE::GameObject* object, float degrees)
    {
        object->get_transform()->set_localRotation(TE::Quaternion::Euler(Vector3{0, degrees, 0}));
        m_book->Update();
    }
    // 300 degrees takes the cover past its halfway point and 0 ends the opening; both are needed,
    // in this order. A failed ASSERT leaves this helper but not the test that called it.
    void Open()
    {
        Turn(m_cover, 300.0f);
        Turn(m_cover, 0.0f);
        ASSERT_FALSE(m_book->m_opening);
    }
    // A button counts as usable when it and its container are both switched on. activeInHierarchy
    // would not do, since the book object above them is off throughout.
    bool ButtonActive(const char* name)
    {
        TE::Transform* t = m_book->m_buttons->get_transform()->Find(S(name));
        return t->get_gameObject()->get_activeSelf() && m_book->m_buttons->get_activeSelf();
    }
    static std::string NameOf(TE::GameObject* page) { return rt::StringToUtf8(page->get_name()); }

    std::vector<TE::GameObject*> m_pages;
    TE::GameObject* m_bookObject = nullptr;
    StoryBook* m_book = nullptr;
    TE::GameObject* m_cover = nullptr;
    TE::GameObject* m_hinge = nullptr;
};

TEST_F(StoryBookOnEngine, TheBookOpensOnTheSpreadOfTheLevelsPageAndStoresTheRange)
{
    struct Case
    {
        int pageIndex; // -1: a page outside the list
        bool pending;
        int32_t spread;
    };
    // A spread is named by its even left page and shows that page and the next, so page 7 gives 6
    // and page 9 gives 8. A page that is not in the book opens at 0.
    const Case cases[] = {{7, false, 6}, {9, false, 8}, {-1, true, 0}, {5, true, 4}};
    for (const Case& c : cases)
    {
        // A new store for each case, since a range left by an earlier case would otherwise be
        // widened: after spread 6, a case at 8 would no longer give a lowest of 8.
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(nullptr, false, S("test"));
        m_pages.clear();
        MakeBook();
        TE::GameObject* page = c.pageIndex >= 0 ? m_pages[c.pageIndex] : Make("Stray");
        if (c.pending)
            m_level->m_pendingStoryPage = page;
        else
            m_level->m_storyPage = page;
        m_book->ChooseSpread();
        EXPECT_EQ(m_book->m_spread, c.spread) << c.pageIndex;
        // With nothing stored before, the first spread becomes both ends of the range, so there is
        // nothing to leaf to yet.
        EXPECT_EQ(GameProgress::GetStoryHighest(), c.spread);
        EXPECT_EQ(GameProgress::GetStoryLowest(), c.spread);
        EXPECT_EQ(m_level->m_pendingStoryPage, nullptr) << "a pending page is taken once";
    }
    // Goes on with the book and level of the last case. Its pending page has been taken, and the
    // store is new, so the end flag alone decides. The spread shown and the end of the range are
    // two different constants.
    GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(nullptr, false, S("test"));
    m_level->m_storyBookEnd = true;
    m_book->ChooseSpread();
    EXPECT_EQ(m_book->m_spread, StoryBook::kEndOpenSpread);
    EXPECT_EQ(GameProgress::GetStoryHighest(), StoryBook::kEndRangeSpread) << "the book's end widens the range";
}

TEST_F(StoryBookOnEngine, TheCoverOpensAtItsAnglesAndTheButtonsFollowTheStoredRange)
{
    MakeBook();
    // The range has to be stored before Start, which chooses the spread. Page 4 lies inside 4 to
    // 8, so opening there leaves the range as it is.
    GameProgress::SetStoryLowest(4);
    GameProgress::SetStoryHighest(8);
    m_level->m_storyPage = m_pages[4];
    m_book->Start();
    EXPECT_EQ(m_book->m_spread, 4);
    ASSERT_TRUE(TE::Object::op_Implicit(m_book->m_rightPage));
    EXPECT_EQ(NameOf(m_book->m_rightPage), "Page5(Clone)");
    // The right page is already in place at the slot, but its renderer stays off while the cover
    // is still closed over it.
    EXPECT_FALSE(m_book->m_rightPage->GetComponent<TE::SpriteRenderer>()->get_enabled());
    EXPECT_EQ(m_book->m_rightPage->get_transform()->get_localPosition(), (Vector3{2.2f, 0, 0}));
    EXPECT_FALSE(m_book->m_buttons->get_activeSelf()) << "no leafing while the cover opens";

    // 200 degrees is before the halfway point and 300 is past it. Passing it creates the left page
    // of the spread, page 4, with its face mirrored by an x scale of -1.
    Turn(m_cover, 200.0f);
    EXPECT_FALSE(m_book->m_halfDone);
    Turn(m_cover, 300.0f);
    ASSERT_TRUE(m_book->m_halfDone);
    EXPECT_EQ(NameOf(m_book->m_turningPage), "Page4(Clone)");
    EXPECT_EQ(m_book->m_turningPage->get_transform()->Find(S(StoryBook::kFaceName))->get_localScale().x, -1.0f);
    Turn(m_cover, 30.0f);
    EXPECT_TRUE(m_book->m_opening) << "open only at 0";
    Turn(m_cover, 0.0f);
    EXPECT_FALSE(m_book->m_opening);
    ASSERT_TRUE(TE::Object::op_Implicit(m_book->m_leftPage));
    EXPECT_NEAR(m_book->m_leftPage->get_transform()->get_localPosition().x, 2.2f - 4.4f, 1e-5f);
    EXPECT_TRUE(ButtonActive(StoryBook::kNextName));
    EXPECT_FALSE(ButtonActive(StoryBook::kPreviousName)) << "spread 4 is the lowest";

    for (int turn = 0; turn < 2; ++turn)
    {
        // The spread changes when the turn starts, not when it ends: 4 to 6 in the first pass, 6
        // to 8 in the second. If the repeated call were accepted, the first pass would already
        // show 8.
        m_book->TurnForward();
        ASSERT_TRUE(m_book->m_turningForward);
        m_book->TurnForward();
        EXPECT_EQ(m_book->m_spread, 6 + 2 * turn) << "a turn while one runs is refused";
        // A forward turn runs from 0 to 180 degrees. 100 is past the middle, where the half is
        // marked done; at 180 the turn ends and the buttons are set again.
        Turn(m_hinge, 100.0f);
        EXPECT_TRUE(m_book->m_halfDone);
        Turn(m_hinge, 180.0f);
        EXPECT_FALSE(m_book->m_turningForward);
        EXPECT_TRUE(ButtonActive(StoryBook::kPreviousName));
    }
    EXPECT_EQ(m_book->m_spread, 8);
    EXPECT_FALSE(ButtonActive(StoryBook::kNextName)) << "8 >= 8 - 1: the highest spread";
    m_book->TurnForward();
    EXPECT_FALSE(m_book->m_turningForward) << "no turn past the highest spread";

    m_book->TurnBack();
    ASSERT_TRUE(m_book->m_turningBack);
    EXPECT_EQ(m_book->m_spread, 6);
    // Going back, the hinge runs from 180 down to 0, so 80 is past the middle. The spread is
    // already 6, and the page that falls back to the right is 6 + 1 = 7.
    Turn(m_hinge, 80.0f);
    EXPECT_EQ(NameOf(m_book->m_turningPage), "Page7(Clone)") << "the new spread's right page";
    Turn(m_hinge, 0.0f);
    EXPECT_FALSE(m_book->m_turningBack);
    EXPECT_TRUE(ButtonActive(StoryBook::kNextName));
    EXPECT_EQ(NameOf(m_book->m_rightPage), "Page7(Clone)");
}

TEST_F(StoryBookOnEngine, ABookOfThreePagesEndsOnASpreadWithoutARightPage)
{
    MakeBook();
    // Takes pages from the end, leaving 0, 1 and 2. Spread 2 then has page 2 on the left and no
    // page 3 for the right.
    while (m_book->m_pages->get_Count() > 3)
        m_book->m_pages->RemoveAt(m_book->m_pages->get_Count() - 1);
    GameProgress::SetStoryLowest(0);
    GameProgress::SetStoryHighest(2);
    m_book->Start();
    Open();
    m_book->TurnForward();
    EXPECT_EQ(m_book->m_spread, 2);
    // Checked while the turn is still running: the right page is already empty as soon as the new
    // spread is chosen.
    EXPECT_FALSE(TE::Object::op_Implicit(m_book->m_rightPage)) << "the missing right page stays empty";
    Turn(m_hinge, 100.0f);
    Turn(m_hinge, 180.0f);
    EXPECT_FALSE(m_book->m_turningForward);
    EXPECT_EQ(NameOf(m_book->m_leftPage), "Page2(Clone)");
    EXPECT_FALSE(ButtonActive(StoryBook::kNextName));
    // Turning back has to work from a spread without a right page too; page 0 + 1 = 1 takes the
    // right side again.
    m_book->TurnBack();
    Turn(m_hinge, 80.0f);
    Turn(m_hinge, 0.0f);
    EXPECT_EQ(m_book->m_spread, 0);
    EXPECT_EQ(NameOf(m_book->m_rightPage), "Page1(Clone)");
}

TEST_F(StoryBookOnEngine, SortingOrdersRiseOneMorePerLevelOfDepth)
{
    TE::GameObject* root = Make("Root");
    auto* a = root->AddComponent<TE::SpriteRenderer>();
    TE::GameObject* child = Make("Child", root);
    auto* b = child->AddComponent<TE::SpriteRenderer>();
    auto* c = Make("Grandchild", child)->AddComponent<TE::SpriteRenderer>();
    b->set_sortingOrder(5);
    // The amount is added to the order a renderer already has, plus one for each level below the
    // root: 0 + 100 = 100, 5 + 101 = 106 and 0 + 102 = 102.
    StoryBook::AddSortingOrderRecursive(root, 100);
    EXPECT_EQ(a->get_sortingOrder(), 100);
    EXPECT_EQ(b->get_sortingOrder(), 106);
    EXPECT_EQ(c->get_sortingOrder(), 102);
}

// The delegate takes the address of a plain function, so the count lives in a global. MakeDialog
// sets it back to 0 for each new dialog.
int g_closedHandlers = 0;
void OnClosed()
{
    ++g_closedHandlers;
}

class ChannelDialogOnEngine : public TutorialScreens
{
protected:
    void MakeDialog()
    {
        g_closedHandlers = 0;
        m_access = Inactive<GameStateAccess>("Game State");
        // State 1 is what the game is in before the screen opens. Opening changes it to 0, and
        // closing has to bring this 1 back.
        m_access->m_state = 1;
        GameStateAccess::s_instance = m_access;
        // The dialog starts switched off, so Open is what enables it, and enabling is what
        // connects it to the keys and the channel.
        m_dialogObject = Make("Channel", nullptr, false);
        m_dialog = m_dialogObject->AddComponent<ChannelDialog>();
        m_dialog->m_waitingView = Make("Waiting", m_dialogObject);
        m_dialog->m_channelView = Make("ChannelView", m_dialogObject);
        m_dialog->m_busyWidget = Inactive<PressButton>("Widget");
        m_dialog->add_Closed(rt::NewDelegate<ChannelDialog::ClosedHandler, &OnClosed>());
    }
    // Raises a key press as the input hub would. With no listener left the event is null and the
    // press does nothing, so it can also be called after a close.
    void Key(int32_t code)
    {
        if (InputListenerHub::s_event2 != nullptr)
            InputListenerHub::s_event2->Invoke(code);
    }

    GameStateAccess* m_access = nullptr;
    TE::GameObject* m_dialogObject = nullptr;
    ChannelDialog* m_dialog = nullptr;
};

TEST_F(ChannelDialogOnEngine, AVideoHoldsTheScreenOpenAndTheEndClosesItLeavingThePauseAsAsked)
{
    for (const bool pauseOnOpen : {false, true})
    {
        MakeDialog();
        m_dialog->Open(pauseOnOpen);
        ASSERT_TRUE(m_dialogObject->get_activeSelf());
        ASSERT_TRUE(m_dialog->m_listening) << "enabling listens to the keys and the channel";
        EXPECT_TRUE(OnlineServicesManager::get_IsChannelOpen());
        EXPECT_EQ(m_access->m_state, 0) << "the game is held";
        EXPECT_TRUE(m_dialog->m_waitingView->get_activeSelf());
        EXPECT_FALSE(m_dialog->m_channelView->get_activeSelf());

        // Code 0 pauses the game and marks the widget busy. While that pause lasts, neither the
        // back key nor a direct Close may shut the screen.
        OnlineServicesManager::RaiseChannelEvent(0);
        EXPECT_TRUE(GameTime::get_IsPaused());
        EXPECT_TRUE(m_dialog->m_busyWidget->get_Busy());
        Key(ChannelDialog::kBackKey);
        m_dialog->Close();
        EXPECT_TRUE(m_dialogObject->get_activeSelf()) << "no close while a video holds the game";
        // Sent one after the other and checked together: after 7 and 3 the waiting view has given
        // way to the channel view and the widget is free again.
        OnlineServicesManager::RaiseChannelEvent(7);
        OnlineServicesManager::RaiseChannelEvent(3);
        EXPECT_FALSE(m_dialog->m_waitingView->get_activeSelf());
        EXPECT_TRUE(m_dialog->m_channelView->get_activeSelf());
        EXPECT_FALSE(m_dialog->m_busyWidget->get_Busy());

        OnlineServicesManager::RaiseChannelEvent(4);
        EXPECT_FALSE(m_dialogObject->get_activeSelf());
        // Code 0 paused the game in both passes. A screen opened with true lifts the pause when it
        // closes; one opened with false leaves the game paused.
        EXPECT_EQ(GameTime::get_IsPaused(), !pauseOnOpen) << "only a screen opened with the pause resumes";
        EXPECT_EQ(m_access->m_state, 1) << "the held state comes back";
        EXPECT_EQ(g_closedHandlers, 1);
        EXPECT_FALSE(OnlineServicesManager::get_IsChannelOpen());
        EXPECT_FALSE(m_dialog->m_listening);
        EXPECT_EQ(OnlineServicesManager::s_channelEvent, nullptr) << "no handler left on the static event";
        // The first pass ends with the game still paused, so the pause is lifted here before the
        // second pass opens its dialog.
        GameTime::SetPaused(false);
    }
}

TEST_F(ChannelDialogOnEngine, TheBackKeyClosesOnlyAnUnpausedGameAndADisabledScreenIgnoresAll)
{
    MakeDialog();
    m_dialog->Open(false);
    // Paused without any channel code, so it is the pause alone that blocks the back key.
    GameTime::s_isPaused = true;
    Key(ChannelDialog::kBackKey);
    EXPECT_TRUE(m_dialogObject->get_activeSelf()) << "the back key waits while the game is paused";
    GameTime::s_isPaused = false;
    Key(13);
    EXPECT_TRUE(m_dialogObject->get_activeSelf());
    // Code 4 closed the screen in the test before; here it, the back key and Close are all
    // refused. The same key works once the flag is cleared, so the dialog kept listening
    // meanwhile.
    m_dialog->m_disabled = true;
    Key(ChannelDialog::kBackKey);
    OnlineServicesManager::RaiseChannelEvent(4);
    m_dialog->Close();
    EXPECT_TRUE(m_dialogObject->get_activeSelf()) << "disabled: codes, keys and closes do nothing";
    m_dialog->m_disabled = false;
    Key(ChannelDialog::kBackKey);
    EXPECT_FALSE(m_dialogObject->get_activeSelf());
    EXPECT_EQ(g_closedHandlers, 1);
}

TEST_F(ChannelDialogOnEngine, AChannelThatCannotOpenEndsTheScreenOnTheNextFrame)
{
    MakeDialog();
    m_dialog->Open(true);
    EXPECT_TRUE(m_dialogObject->get_activeSelf()) << "nothing closes inside the opening";
    // Opening just notes that the channel has ended, and the next update does the closing. The
    // video test opens the same way but never calls Update, so it can send its codes first.
    m_dialog->Update();
    EXPECT_FALSE(m_dialogObject->get_activeSelf());
    EXPECT_EQ(g_closedHandlers, 1);
    EXPECT_FALSE(OnlineServicesManager::get_IsChannelOpen());
}

TEST_F(TutorialScreens, ANewItemIsHighlightedOnceAndASeenBadgedItemLosesItsBadge)
{
    auto* host = Inactive<HighlightHost>("Highlights");
    host->Awake();
    TE::GameObject* shelf = Make("Shelf");
    TE::GameObject* itemObject = Make("Item", shelf, false);
    itemObject->AddComponent<MarkedItem>()->m_itemKey = S("wheel");
    auto* done = Make("Done", itemObject)->AddComponent<HighlightCompletion>();
    auto* marker = itemObject->AddComponent<NewItemMarker>();
    // Without a host, Start still builds the prefixed key, stores the item as seen and finds its
    // completion child, but starts no highlight. The test can then step through Highlight itself.
    HighlightHost::s_shared = nullptr; // no host at start: the marker only reads its item
    marker->Start();
    EXPECT_EQ(rt::StringToUtf8(marker->m_itemKey), "new_wheel");
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(S("wheel")));
    EXPECT_EQ(marker->m_target, done);

    marker->m_host = host;
    host->m_busy = true;
    rt::Iterator highlight = marker->Highlight();
    // One step with a busy host must end in a wait, with no highlight counted.
    highlight.GetIterator()->MoveNext();
    EXPECT_EQ(host->m_highlightCount, 0) << "waits for the host";
    host->m_busy = false;
    // Runs the routine to its end and ignores what it yields. The host must be free by now, or the
    // loop would go on waiting.
    while (highlight.GetIterator()->MoveNext())
    {
    }
    EXPECT_EQ(host->m_highlightCount, 1);
    EXPECT_EQ(host->m_lastTarget, shelf->get_transform()) << "no marker of its own: the parent";
    EXPECT_EQ(marker->get_Counter(), NewItemMarker::kShown);
    EXPECT_EQ(done->m_completions, 1);

    TE::GameObject* badgedObject = Make("Badged", nullptr, false);
    // A different object with the same key, "wheel", which the first marker has already stored as
    // seen.
    badgedObject->AddComponent<BadgedItem>()->m_itemKey = S("wheel");
    TE::GameObject* badge = Make(NewItemMarker::kBadgeName, badgedObject);
    auto* second = badgedObject->AddComponent<NewItemMarker>();
    // This time a host is there at the start, so the missing second highlight comes from the
    // stored flag and not from the lack of a host.
    HighlightHost::s_shared = host;
    second->Start();
    EXPECT_FALSE(badge->get_activeSelf()) << "seen before: the badge goes";
    EXPECT_EQ(second->get_Counter(), 0);
    EXPECT_EQ(host->m_highlightCount, 1) << "no second highlight";
}

} // namespace tutorial_screens_on_engine_tests
