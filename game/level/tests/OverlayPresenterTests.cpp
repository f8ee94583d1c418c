// The overlay presenter: the scene's overlay moved in front of the tagged object along its forward,
// activated and its animation started from the beginning; without a presenter, an overlay or a tagged
// object nothing shows (the missing tag logs one warning).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/OverlayPanel.h"
#include "game/level/OverlayPresenter.h"

namespace overlay_presenter_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The presenter cases replace the tag lookup and the animation calls: g_tagged is what the lookup
// finds, g_askedTag the tag it was asked for, and g_animation the animation calls in order. A
// presenter becomes the static instance in Awake, Show works through that instance, and OnDestroy
// clears it. The last case drives the overlay panel through its engine callbacks and Close, and
// checks the static open flag and the game state. These statics outlive a case, so they are set to
// known values before use.
TE::GameObject* g_tagged = nullptr;
std::string g_askedTag;
std::vector<std::string> g_animation;

class OverlayPresenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::LogLines().clear();
        OverlayPresenter::s_instance = nullptr;
        g_tagged = nullptr;
        g_askedTag.clear();
        g_animation.clear();
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TE::GameObject*
            {
                g_askedTag = rt::StringToUtf8(tag);
                return g_tagged;
            });
        // Every object faces +z.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](TE::Transform*, TE::Quaternion* out) {
                *out = TE::Quaternion{0, 0, 0, 1};
            });
        // Rewind and play write to the same list, so a test sees their order too: playing before
        // the rewind would fail the comparison.
        gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Rewind>([](TE::Animation*)
                                                                  { g_animation.push_back("rewind"); });
        gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
            [](TE::Animation*, TE::PlayMode) -> bool
            {
                g_animation.push_back("play");
                return true;
            });
    }
    void TearDown() override
    {
        OverlayPresenter::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static OverlayPresenter* Presenter(TE::GameObject* overlay)
    {
        auto* presenter = gametest::Create<OverlayPresenter>();
        presenter->m_overlay = overlay;
        // Awake is called by hand, after the overlay is set, and makes this presenter the one that
        // Show uses.
        presenter->Awake();
        return presenter;
    }
};

TEST_F(OverlayPresenterTest, TheOverlayComesUpInFrontOfTheMainCameraActiveAndStarted)
{
    EXPECT_FALSE(OverlayPresenter::Show()) << "no presenter in the scene";

    auto* camera = gametest::Create<TE::Camera>();
    gametest::NativeOf(camera->get_gameObject())->position = TE::Vector3{1, 2, -10};
    g_tagged = camera->get_gameObject();
    auto* animation = gametest::Create<TE::Animation>();
    TE::GameObject* overlay = animation->get_gameObject();
    // Hidden beforehand, so that finding it active later proves Show activated it.
    gametest::NativeOf(overlay)->active = false;
    OverlayPresenter* presenter = Presenter(overlay);
    // Set after Awake and still obeyed, so the distance is read when the overlay is shown.
    presenter->m_distance = 2.0f;

    EXPECT_TRUE(OverlayPresenter::Show());
    // The test gives the presenter no tag, so the lookup has to fall back to the default one.
    EXPECT_EQ(g_askedTag, OverlayPresenter::kDefaultTag);
    const TE::Vector3 at = gametest::NativeOf(overlay)->position;
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 2.0f);
    // The camera stands at z -10 facing +z and the distance is 2: -10 + 2 = -8, with x and y
    // unchanged.
    EXPECT_EQ(at.z, -8.0f);
    EXPECT_TRUE(gametest::NativeOf(overlay)->active);
    EXPECT_EQ(g_animation, (std::vector<std::string>{"rewind", "play"}));

    presenter->OnDestroy();
    EXPECT_EQ(OverlayPresenter::s_instance, nullptr);
    EXPECT_FALSE(OverlayPresenter::Show());
}

TEST_F(OverlayPresenterTest, WithoutAnOverlayOrATaggedObjectNothingShows)
{
    auto* overlayHolder = gametest::Create<TE::Camera>();
    TE::GameObject* overlay = overlayHolder->get_gameObject();
    gametest::NativeOf(overlay)->active = false;
    OverlayPresenter* presenter = Presenter(overlay);
    presenter->m_targetTag = rt::StringNew("Stage");
    // g_tagged is still null, so the lookup for "Stage" finds nothing and the overlay must stay
    // hidden.
    EXPECT_FALSE(OverlayPresenter::Show());
    EXPECT_EQ(g_askedTag, "Stage");
    EXPECT_FALSE(gametest::NativeOf(overlay)->active);
    int warnings = 0;
    // Each match adds 1, and only lines with the presenter's prefix count, so other log output
    // cannot disturb the check.
    for (const std::string& line : gametest::LogLines())
        warnings += line.find("OverlayPresenter:") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    // Now the tagged object exists and the overlay is missing, which separates the two reasons for
    // showing nothing.
    g_tagged = gametest::Create<TE::Camera>()->get_gameObject();
    presenter->m_overlay = nullptr;
    EXPECT_FALSE(OverlayPresenter::Show());
    EXPECT_TRUE(g_animation.empty()) << "no overlay: nothing starts";
}

// The delegate takes its target as a template argument, so the target is a plain function and its
// count lives outside the test.
int g_panelClosed = 0;
void OnPanelClosed()
{
    ++g_panelClosed;
}

// A panel that shows is open. Closing it hides it, hands the game-state access the panel's state, clears the
// open flag and runs its follow-ups once; a locked panel stays as it is.
TEST(OverlayPanelTest, ClosingHidesThePanelRestoresTheStateAndRunsTheFollowUpsUnlessLocked)
{
    gametest::ResetEngine();
    g_panelClosed = 0;
    auto* access = gametest::Create<GameStateAccess>();
    access->Ctor();
    GameStateAccess::s_instance = access;
    // Starts at 0 so that the 1 handed over by Close shows up as a change.
    access->SetState(0);
    auto* panel = gametest::Create<OverlayPanel>();
    panel->Ctor();
    panel->m_closed = rt::NewDelegate<GameAction, &OnPanelClosed>();
    // The open flag is static; it is cleared first so that the next check shows OnEnable setting
    // it.
    OverlayPanel::MarkOpen(false);
    panel->OnEnable(); // the engine's call as it shows
    EXPECT_TRUE(OverlayPanel::get_IsOpen());
    panel->m_locked = true;
    panel->Close();
    // A locked Close has to return before its first effect: the object, the flag, the state and
    // the follow-ups are all checked.
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(OverlayPanel::get_IsOpen());
    EXPECT_EQ(access->m_state, 0);
    EXPECT_EQ(g_panelClosed, 0);
    panel->m_locked = false;
    panel->Close();
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(OverlayPanel::get_IsOpen());
    // The test sets no state on the panel, so 1 is the value the panel starts out with.
    EXPECT_EQ(access->m_state, 1);
    // One run after two calls of Close: the locked call did not count.
    EXPECT_EQ(g_panelClosed, 1);
    panel->OnEnable();
    // The panel goes away without Close here, and the flag must still clear, or the game would go
    // on taking a panel for open.
    panel->OnDisable(); // gone with its scene
    EXPECT_FALSE(OverlayPanel::get_IsOpen());
    GameStateAccess::s_instance = nullptr;
    gametest::ResetEngine();
}
} // namespace overlay_presenter_tests
