// Displays, surfaces and touches of the shell on the headless back end with real OpenGL ES contexts: the
// surface rebuild runs only the steps a change needs, presents reach the layer, the game view reports its
// pixel size, the touch table publishes touches once per frame and the mouse emulation follows it.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Classes/OSVersion.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"

namespace
{
// Fixture that gives each test a fresh headless backend, screen manager and app controller. SetUp
// creates no view or connection: a test calls MakeConnection, or builds its own view, and TearDown
// releases whatever the members hold. An unused member stays null and its reset does nothing.
class ShellDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object and the notification centre are shared by the whole process, so
        // state and observers left by an earlier test are dropped before anything new is set up.
        ak::Application::Shared().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        backend = new ak::HeadlessBackend();
        // Ownership passes to the installed backend slot here. The raw pointer is kept only so
        // that tests can script screens and run frames; it must not be deleted or used after
        // RemoveBackend.
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        backend->Activate();
        ResetTorvoAppControllerForTests();
        GetScreenManager().ResetForTests();
        CreateScreenManagerIPhone();
        controller = std::make_shared<TorvoAppController>();
        // The API has to be selected first, because the next line reads that selection to
        // initialise the rendering view class.
        controller->selectRenderingAPI();
        TorvoRenderingView::InitializeForAPI(TorvoSelectedRenderingAPI());
    }
    void TearDown() override
    {
        // The teardown runs from users to providers: displays and the connection go before the
        // view and window they were created with, and the backend goes last. The current context
        // came from the connection's surface, so it is unset as well and the next test does not
        // inherit it.
        DisplayManager::Destroy();
        connection.reset();
        view.reset();
        window.reset();
        controller.reset();
        gles::EAGLContext::SetCurrentContext(nullptr);
        ResetTorvoAppControllerForTests();
        ak::Application::Shared().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
    }
    // A connection on the main screen adopting a game view of the given points and scale.
    void MakeConnection(ak::Size points, double scale)
    {
        window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, points});
        view = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, points}, scale);
        window->AddSubview(view);
        // This connection is made directly and belongs to the fixture, not to DisplayManager, so a
        // test that goes through the manager has to adopt a window and view itself.
        connection = std::make_unique<DisplayConnection>(ak::Screen::Main());
        connection->createWithWindowAndView(window, view);
        connection->initRendering();
        // On failure this leaves MakeConnection before the surface is dereferenced below. A fatal
        // assertion returns from its own function only, so the calling test body would still go
        // on.
        ASSERT_NE(connection->surface(), nullptr);
        // GL calls act on the thread's current context. It is set before the GL initialisation and
        // stays set, because the tests issue their own gl calls later.
        gles::EAGLContext::SetCurrentContext(connection->surfaceGLES()->context.get());
        InitRenderingGLES();
    }

    // Not owned: the object belongs to the installed backend slot.
    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<TorvoAppController> controller;
    std::shared_ptr<ak::Window> window;
    std::shared_ptr<TorvoView> view;
    std::unique_ptr<DisplayConnection> connection;
};

TEST_F(ShellDisplayTest, AnUnchangedRequestRunsNoStepAndARotationRebuildsTheTarget)
{
    // A machine without OpenGL ES fails the test here with the loader's message; the test is not
    // skipped.
    ASSERT_TRUE(gles::IsAvailable()) << gles::LastError();
    MakeConnection(ak::Size{375, 667}, 2.0);
    RenderingSurfaceParams p;
    connection->recreateSurface(p);
    // The first request finds nothing built, so all four steps run even with default parameters.
    // At scale 2 the 375 x 667 points become 750 x 1334 pixels.
    SurfaceRebuildSteps steps = connection->lastRebuildSteps();
    EXPECT_TRUE(steps.system && steps.target && steps.depth && steps.engine);
    // The pointer is fetched once and read again after later rebuilds, so the test relies on
    // recreateSurface changing the same surface object in place.
    TorvoDisplaySurfaceGLES* s = connection->surfaceGLES();
    EXPECT_EQ(s->systemWidth, 750u);
    EXPECT_EQ(s->systemHeight, 1334u);
    EXPECT_EQ(s->targetWidth, 750u);
    EXPECT_NE(s->systemFB, 0u);
    EXPECT_NE(s->depthRB, 0u);
    // Target equal to the system size: no target, the engine draws straight into the displayable buffer.
    EXPECT_EQ(s->targetFB, 0u);
    EXPECT_EQ(s->systemColorBuffer, nullptr);
    ASSERT_NE(s->engineColorBuffer, nullptr);
    EXPECT_EQ(s->engineColorBuffer->framebuffer, s->systemFB);

    connection->recreateSurface(p);
    // Same view size and same parameters: a repeated request must be free, since it would
    // otherwise throw away buffers that are still good.
    EXPECT_FALSE(connection->lastRebuildSteps().Any());

    // The view turns: width and height swap, every step runs once.
    view->SetFrame(ak::Rect{ak::Point{}, ak::Size{667, 375}});
    connection->recreateSurface(p);
    steps = connection->lastRebuildSteps();
    EXPECT_TRUE(steps.system && steps.target && steps.depth && steps.engine);
    // 667 points at scale 2 give 1334 and 375 give 750, so the pixel sizes have swapped along with
    // the frame.
    EXPECT_EQ(s->targetWidth, 1334u);
    EXPECT_EQ(s->targetHeight, 750u);

    // Multisampling where it is unavailable never counts as a change; where it is, it rebuilds target and
    // depth only.
    p.msaaSamples = 4;
    connection->recreateSurface(p);
    steps = connection->lastRebuildSteps();
    // The expectation follows the device: with multisampling the target step runs and 4 samples
    // are stored, without it the request is reduced to 0 and equals what is already built. The
    // system buffer is untouched either way, as the view kept its size.
    EXPECT_EQ(steps.target, MultisampleAvailable != 0);
    EXPECT_FALSE(steps.system);
    EXPECT_EQ(s->msaaSamples, MultisampleAvailable ? 4 : 0);
}

TEST_F(ShellDisplayTest, ARenderingResolutionRequestRebuildsOnceAtPresentAndBlitsToTheLayer)
{
    ASSERT_TRUE(gles::IsAvailable()) << gles::LastError();
    MakeConnection(ak::Size{160, 120}, 1.0);
    connection->recreateSurface(RenderingSurfaceParams());
    TorvoDisplaySurfaceGLES* s = connection->surfaceGLES();
    // The request is only recorded here; the rebuild happens inside the next present. Because 80 x
    // 60 differs from the 160 x 120 system size, a separate target framebuffer appears, the system
    // colour buffer becomes non-null and the engine's buffer points at the target.
    connection->requestRenderingResolution(ak::Size{80, 60});
    connection->present();
    EXPECT_TRUE(connection->lastRebuildSteps().target);
    EXPECT_EQ(connection->requestedRenderingSize(), (ak::Size{80, 60}));
    ASSERT_NE(s->targetFB, 0u);
    ASSERT_NE(s->systemColorBuffer, nullptr);
    EXPECT_EQ(s->engineColorBuffer->framebuffer, s->targetFB);

    // The engine fills its target; present blits it to the displayable buffer and shows it on the layer.
    glBindFramebuffer(GL_FRAMEBUFFER, s->targetFB);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The count is taken after the rebuilding present, so the difference of one belongs to the
    // second present alone. That one finds no pending rebuild and just blits and shows.
    const uint64_t before = view->GetLayer().presentedFrames;
    connection->present();
    EXPECT_FALSE(connection->needRecreateSurface());
    EXPECT_EQ(view->GetLayer().presentedFrames, before + 1);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gles::ReadPresentedPixels(&view->GetLayer(), rgba, w, h));
    ASSERT_EQ(w, 160u);
    ASSERT_EQ(h, 120u);
    // Byte offset of pixel (80, 60) in tightly packed RGBA: (60 * 160 + 80) * 4 = 38720. Red is
    // expected there and green, one byte on, is zero. The centre stays clear of the image edges,
    // where scaling from 80 x 60 might matter.
    const size_t centre = ((size_t)60 * w + 80) * 4;
    EXPECT_EQ(rgba[centre], 255);
    EXPECT_EQ(rgba[centre + 1], 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShellDisplayTest, TheGameViewReportsItsPixelSizeAndMarksSizeChanges)
{
    // The constructor alone already reports the size, before any layout: 375.5 * 2 = 751 and 667 *
    // 2 = 1334. The fractional width shows that the scale is applied before the value becomes an
    // integer.
    auto v = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, ak::Size{375.5, 667}}, 2.0);
    EXPECT_EQ(GetScreenManager().GetState().systemWidth, 751);
    EXPECT_EQ(GetScreenManager().GetState().systemHeight, 1334);
    // A layout pass at an unchanged size must not ask for a new surface. The flag rises only after
    // the frame below has swapped its sides.
    v->LayoutSubviews();
    EXPECT_FALSE(v->recreateView());
    v->SetFrame(ak::Rect{ak::Point{}, ak::Size{667, 375.5}});
    v->LayoutSubviews();
    EXPECT_TRUE(v->recreateView());
    EXPECT_EQ(GetScreenManager().GetState().systemWidth, 1334);
    // Before graphics are initialised a recreation only clears the flag.
    v->recreateGLESSurface();
    EXPECT_FALSE(v->recreateView());
    // This test never calls MakeConnection, so no graphics exist and the counter of real
    // recreations stays at zero although the flag was cleared.
    EXPECT_EQ(v->surfaceRecreations(), 0);
}

TEST(OrientationArithmetic, QuarterTurnsMapBetweenOrientations)
{
    struct Case
    {
        int from, to;
    };
    // Each pair is a round trip: the transform from one orientation to the other is built, then
    // applied to the start, and must name the target again. The pairs cover quarter turns in both
    // directions as well as the half turns 1 to 2 and 3 to 4.
    for (const Case& c : {Case{1, 3}, Case{1, 4}, Case{1, 2}, Case{3, 1}, Case{4, 2}, Case{2, 3}, Case{3, 4}})
        EXPECT_EQ(OrientationAfterTransform(c.from, TransformBetweenOrientations(c.from, c.to)), c.to)
            << c.from << " -> " << c.to;
    // An identity transform keeps the orientation. Of the two clamped inputs, 7 is out of range
    // and falls back to 1, while 0 is kept as it is.
    EXPECT_EQ(OrientationAfterTransform(3, ak::AffineTransform()), 3);
    EXPECT_EQ(ClampOrientation(7), 1);
    EXPECT_EQ(ClampOrientation(0), 0);
}

TEST(OrientationArithmetic, AViewTurnedForItsControllerSwapsItsBoundsAndKeepsTheTurn)
{
    // The version flags are global, so they are saved here and put back at the end; otherwise
    // later tests would run as system 7.1.
    const OSVersionFlags saved = GetOSVersionFlags();
    ak::Application::Shared().SetStatusBarOrientation(1);
    ak::ViewController controller;
    // Both versions run the same checks, so the result must not depend on which system version is
    // in force. The version is streamed into the messages to tell a failing pass apart.
    for (const char* version : {"9.1", "7.1"})
    {
        SetOSVersionFlagsForTests(ComputeOSVersionFlags(version));
        ak::View view(ak::Rect{ak::Point{}, ak::Size{320, 480}});
        OrientViewForController(controller, view, 3);
        EXPECT_DOUBLE_EQ(view.Bounds().size.width, 480) << version;
        EXPECT_DOUBLE_EQ(view.Bounds().size.height, 320) << version;
        // The bounds show the swapped size, 480 x 320, and the transform must carry the turn
        // itself: applied to the starting orientation 1 it has to read back as 3.
        EXPECT_EQ(OrientationAfterTransform(1, view.transform), 3) << version;
        // Turning again to the same orientation changes nothing; back to portrait restores the size.
        OrientViewForController(controller, view, 3);
        EXPECT_DOUBLE_EQ(view.Bounds().size.width, 480) << version;
        OrientViewForController(controller, view, 1);
        EXPECT_DOUBLE_EQ(view.Bounds().size.width, 320) << version;
        EXPECT_DOUBLE_EQ(view.Bounds().size.height, 480) << version;
        EXPECT_EQ(OrientationAfterTransform(1, view.transform), 1) << version;
    }
    SetOSVersionFlagsForTests(saved);
}

TEST(ViewControllerListenerTest, OnlyTheSetHandlersObserveAndUnregisteringStopsThem)
{
    int appeared = 0;
    ViewControllerListener listener;
    // The handler captures a local by reference, so the listener has to be unregistered before
    // this test returns. One handler set means one token; the DidAppear post further down has no
    // handler and leaves the count alone.
    listener.viewWillAppear = [&](const ak::Notification&) { ++appeared; };
    RegisterViewControllerListener(listener);
    EXPECT_EQ(listener.tokens.size(), 1u);
    ak::NotificationCenter::Default().Post(kTorvoViewWillAppear);
    ak::NotificationCenter::Default().Post(kTorvoViewDidAppear);
    EXPECT_EQ(appeared, 1);
    UnregisterViewControllerListener(listener);
    EXPECT_TRUE(listener.tokens.empty());
    ak::NotificationCenter::Default().Post(kTorvoViewWillAppear);
    EXPECT_EQ(appeared, 1);
}

// ---- Touches

class TouchTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetScreenManager().ResetForTests();
        CreateScreenManagerIPhone();
        // The screen is 750 x 1334 pixels and the view 375 x 667 points, so the tests below expect
        // pixel positions at twice the point values.
        GetScreenManager().SetSystemScreenSize(750, 1334, 1);
        view = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
        input = CreateObjectOfClass<InputManager>();
        // The touch code reaches the input manager through the context, so a real one is installed
        // before InitTouchInput. Mouse emulation state and the GUI event queue outlive a test and
        // are emptied too.
        SetManagerPtrInContext(kInputManager, input);
        InitTouchInput();
        ResetMouseEmulationForTests();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        ResetTouchTable();
        // The context entry is cleared before the manager is deleted, so that nothing can look up
        // a dangling pointer in between.
        SetManagerPtrInContext(kInputManager, nullptr);
        Object::DeleteInstance(input);
        GetGUIEventManager().Clear();
    }
    std::shared_ptr<ak::Touch> NewTouch(ak::Point p)
    {
        auto t = std::make_shared<ak::Touch>();
        t->view = view.get();
        // Both locations start equal, so a new touch carries no movement of its own.
        t->windowLocation = t->previousWindowLocation = p;
        t->phase = ak::TouchPhase::Began;
        return t;
    }
    // Imitates one system event: the changed touch plus the set of touches on the screen. The
    // changed touch is appended when live lacks it, and not a second time when live has it. The
    // live member is left as it was, so a test decides itself which fingers stay down.
    void Send(const std::shared_ptr<ak::Touch>& t, ak::TouchPhase phase)
    {
        t->phase = phase;
        ak::TouchSet all = live;
        if (std::find(all.begin(), all.end(), t) == all.end())
            all.push_back(t);
        ProcessTouches({t}, all);
    }
    TouchRecord Published(int32_t i)
    {
        TouchRecord r;
        // A fatal assertion cannot be used in a function that returns a value, so a missing index
        // is reported here and an unfilled record is returned.
        EXPECT_TRUE(GetTouch(i, &r));
        return r;
    }

    std::shared_ptr<ak::View> view;
    InputManager* input = nullptr;
    // The fingers a test regards as still down. Leaving a known touch out of it is how a test
    // makes that touch go stale.
    ak::TouchSet live;
};

TEST_F(TouchTableTest, ATapBeginsInOneFrameAndEndsInTheNextAndAHeldFingerIsStationary)
{
    auto tap = NewTouch(ak::Point{0, 0});
    auto held = NewTouch(ak::Point{375, 667});
    live = {held};
    // Began and Ended of the tap arrive before the first publish. If the end simply overwrote the
    // beginning, the tap would never be seen; instead index 1 shows phase 0 now and its end in the
    // next frame.
    Send(held, ak::TouchPhase::Began);
    Send(tap, ak::TouchPhase::Began);
    Send(tap, ak::TouchPhase::Ended);
    PublishTouches();
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_EQ(Published(0).phase, 0);
    EXPECT_EQ(Published(1).phase, 0);
    // The corners: top left is (0, H), bottom right (W, 0).
    EXPECT_FLOAT_EQ(Published(0).position[0], 750.0f);
    EXPECT_FLOAT_EQ(Published(0).position[1], 0.0f);
    EXPECT_FLOAT_EQ(Published(1).position[0], 0.0f);
    EXPECT_FLOAT_EQ(Published(1).position[1], 1334.0f);

    PublishTouches();
    ASSERT_EQ(GetTouchCount(), 2);
    EXPECT_EQ(Published(0).phase, 2); // held: stationary
    EXPECT_EQ(Published(0).deltaPosition[0], 0.0f);
    EXPECT_EQ(Published(1).phase, 3); // the tap ends one frame later
    EXPECT_EQ(Published(1).deltaPosition[0], 0.0f);
    EXPECT_EQ(Published(1).deltaPosition[1], 0.0f);

    PublishTouches();
    // The ended tap was published once with phase 3 and its entry is released by the next publish,
    // which leaves the held finger alone.
    EXPECT_EQ(GetTouchCount(), 1);
    EXPECT_EQ(GetActiveTouchCount(), 1);
}

TEST_F(TouchTableTest, The129thTouchIsDroppedAndTheOthersKeepTheirIds)
{
    std::vector<std::shared_ptr<ak::Touch>> touches;
    for (int i = 0; i < kTouchSlotCount + 1; ++i)
        touches.push_back(NewTouch(ak::Point{(double)i, 10}));
    live.assign(touches.begin(), touches.end());
    // One event carries one touch more than the table has slots. The surplus touch vanishes
    // quietly, and finger ids follow the order of arrival. The touch with x = 127 must come out at
    // 254 pixels.
    ProcessTouches(live, live);
    PublishTouches();
    ASSERT_EQ(GetTouchCount(), kTouchSlotCount);
    for (int i = 0; i < kTouchSlotCount; ++i)
        EXPECT_EQ(Published(i).fingerId, i);
    EXPECT_FLOAT_EQ(Published(127).position[0], 2.0f * 127.0f);
}

TEST_F(TouchTableTest, OneFingerDrivesMouseButtonZeroAndTheGuiEvents)
{
    auto finger = NewTouch(ak::Point{100, 200});
    live = {finger};
    Send(finger, ak::TouchPhase::Began);
    PublishTouches();
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_TRUE(input->GetKeyDown(323));
    NativeEvent e;
    std::vector<NativeEvent> events;
    // Drains the queue completely, so that the second half of the test counts only the events of
    // the release.
    while (GetGUIEventManager().GetNextEvent(e))
        events.push_back(e);
    // A move (the position jumped from the origin), then the mouse-down at the finger with y flipped.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 2);
    EXPECT_EQ(events[1].type, 0);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_FLOAT_EQ(events[1].mousePosition[0], 200.0f);
    // GUI events measure y downwards: 200 points * 2 = 400, without the flip that touch positions
    // get.
    EXPECT_FLOAT_EQ(events[1].mousePosition[1], 400.0f);

    // Closes the input frame between press and release, as a running player would, so that the
    // release is seen in a frame of its own.
    input->InputEndFrame();
    live.clear();
    Send(finger, ak::TouchPhase::Ended);
    PublishTouches();
    EXPECT_FALSE(input->GetKey(323));
    events.clear();
    while (GetGUIEventManager().GetNextEvent(e))
        events.push_back(e);
    // The release yields two mouse-up events: one at the finger's last place and a second with
    // both coordinates at FLT_MAX. Code that reads the queue has to expect both.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 1);
    EXPECT_FLOAT_EQ(events[0].mousePosition[1], 400.0f);
    EXPECT_EQ(events[1].type, 1);
    EXPECT_EQ(events[1].mousePosition[0], FLT_MAX);
    EXPECT_EQ(events[1].mousePosition[1], FLT_MAX);
}

TEST_F(TouchTableTest, IgnoredViewsNeverEnterTheTableAndStaleTouchesAreCancelled)
{
    auto ignored = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{10, 10}});
    SetViewTouchMode(ignored.get(), 0);
    auto t = NewTouch(ak::Point{1, 1});
    t->view = ignored.get();
    Send(t, ak::TouchPhase::Began);
    PublishTouches();
    EXPECT_EQ(GetTouchCount(), 0);
    // The mode was registered under the view's raw address, so it is removed while the view still
    // exists.
    ClearViewTouchMode(ignored.get());

    auto lost = NewTouch(ak::Point{5, 5});
    live = {lost};
    Send(lost, ak::TouchPhase::Began);
    PublishTouches();
    // A later event without the touch cancels it.
    live.clear();
    auto other = NewTouch(ak::Point{6, 6});
    Send(other, ak::TouchPhase::Began);
    PublishTouches();
    ASSERT_EQ(GetTouchCount(), 2);
    // Index 0 is still the lost touch, now with phase 4. It was published before and is reported
    // as cancelled, not silently dropped.
    EXPECT_EQ(Published(0).phase, 4);
}

TEST_F(TouchTableTest, MainViewTouchesMeasureInTheGameViewWhileItLivesAndInTheirOwnViewAfter)
{
    // A mode-1 view (an ad banner over the game) measures its touches in the main game view; once that view
    // is gone they measure in their own view, never in the freed one.
    auto banner = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
    // The game view is twice as wide and high as the banner, so the same window point maps to
    // different pixels depending on the view it is measured in. That difference is what the last
    // inequality checks.
    auto game = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{750, 1334}});
    SetMainGameViewForTouches(game.get());
    SetViewTouchMode(banner.get(), 1);
    auto first = NewTouch(ak::Point{100, 100});
    first->view = banner.get();
    Send(first, ak::TouchPhase::Began);
    PublishTouches();
    ASSERT_EQ(GetTouchCount(), 1);
    const TouchRecord inGame = Published(0);

    // Drops the test's reference to the game view while its address is still registered as the
    // main view. The Moved event then makes the touch be measured again.
    game.reset();
    live = {first};
    Send(first, ak::TouchPhase::Moved);
    PublishTouches();
    ASSERT_EQ(GetTouchCount(), 1);
    const TouchRecord inBanner = Published(0);
    float expected[2];
    const float point[2] = {100, 100};
    ViewPointToScreen(point, banner.get(), expected);
    EXPECT_FLOAT_EQ(inBanner.position[0], expected[0]);
    EXPECT_FLOAT_EQ(inBanner.position[1], expected[1]);
    EXPECT_NE(inGame.position[0], inBanner.position[0]);
    ClearViewTouchMode(banner.get());
    SetMainGameViewForTouches(nullptr);
}
} // namespace

#include "Classes/Torvo/Screenshot.h"

namespace
{
TEST(ScreenshotTiles, TilePixelsInterleaveIntoTheLargeImage)
{
    // A 2 x 1 tile, n = 2: tile pixel (x, y) of column c and row r goes to (x * 2 + c, y * 2 + r).
    const int n = 2, w = 2, h = 1;
    std::vector<uint8_t> result((size_t)w * n * h * n * 4, 0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            std::vector<uint8_t> tile((size_t)w * h * 4);
            // The first byte of each pixel encodes where it came from: hundreds for x in the tile,
            // tens for the row, ones for the column. The other channels stay zero.
            for (int x = 0; x < w; ++x)
                tile[(size_t)x * 4] = (uint8_t)(100 * x + 10 * r + c);
            InterleaveScreenshotTile(tile.data(), w, h, c, r, n, result.data());
        }
    // Reads the first channel back with a row length of w * n = 4 pixels. For (3, 1) that is byte
    // (1 * 4 + 3) * 4 = 28, expected to be 111.
    auto at = [&](int x, int y) { return (int)result[((size_t)y * (size_t)(w * n) + (size_t)x) * 4]; };
    EXPECT_EQ(at(0, 0), 0);   // x 0, column 0, row 0
    EXPECT_EQ(at(1, 0), 1);   // column 1
    EXPECT_EQ(at(0, 1), 10);  // row 1
    EXPECT_EQ(at(3, 1), 111); // x 1, column 1, row 1
    EXPECT_FALSE(IsScreenshotPending());
    // Requesting only has to raise the pending state. Nothing in this test serves the request.
    RequestScreenshot("/tmp/unused.png", 0);
    EXPECT_TRUE(IsScreenshotPending());
}
} // namespace

#include "Classes/SplashScreen.h"

namespace
{
TEST(SplashScreenNames, LaunchImageFileNamesFollowTheScreen)
{
    // Only upright portrait is allowed. That is why the tablet row still gets a Portrait name
    // although its orientation is 3.
    SplashOrientationFlags portrait;
    portrait.portrait = true;
    struct Case
    {
        DeviceIdiom idiom;
        ak::Size bounds;
        double scale;
        bool orientable;
        int32_t orientation;
        const char* name;
    };
    // Each row is a full input set with its expected name. The third field is the scale: 375 x 667
    // gives @2x even at scale 3, while 414 x 736 keeps @3x. Names carry an orientation word only
    // in the rows marked orientable.
    const Case cases[] = {
        {DeviceIdiom::Phone, {375, 667}, 3.0, false, 1, "LaunchImage-800-667h@2x"}, // display zoom
        {DeviceIdiom::Phone, {375, 667}, 2.0, false, 1, "LaunchImage-800-667h@2x"},
        {DeviceIdiom::Phone, {320, 568}, 2.0, false, 1, "LaunchImage-700-568h@2x"},
        {DeviceIdiom::Phone, {414, 736}, 3.0, true, 1, "LaunchImage-800-Portrait-736h@3x"},
        {DeviceIdiom::Phone, {320, 480}, 1.0, false, 1, "LaunchImage-700"},
        {DeviceIdiom::Pad, {768, 1024}, 2.0, true, 3, "LaunchImage-700-Portrait@2x~ipad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            LaunchImageFileName(c.idiom, c.bounds, c.scale, true, c.orientable, c.orientation, portrait),
            c.name);
    EXPECT_EQ(LaunchImageAssetName(DeviceIdiom::Phone, {375, 667}), "LaunchImage~667h");
}

TEST(SplashScreenNames, InfoValuesOfTheWrongTypeCountAsAbsent)
{
    // One valid name and one integer in the same list: the integer is passed over without spoiling
    // the entry beside it. A bare string instead of a list yields no flags at all.
    ak::Value list = ak::Value::Array({ak::Value("UIInterfaceOrientationLandscapeLeft"), ak::Value(3)});
    const SplashOrientationFlags f = ReadSplashOrientationFlags(list);
    EXPECT_TRUE(f.landscapeLeft);
    EXPECT_FALSE(f.portrait);
    EXPECT_FALSE(ReadSplashOrientationFlags(ak::Value("UIInterfaceOrientationPortrait")).Any());
}

TEST(SplashScreenNames, AnIndicatorStyleThatIsNoIntegerCountsAsAbsent)
{
    const std::string saved = ak::Bundle::Main().BundlePath();
    const std::string folder = ak::testing::UseTemporaryHome() + "/indicator-style-bundle";
    std::filesystem::create_directories(folder);
    // Writes an info file with the given value, points the main bundle at the folder and reads the
    // style. The temporary stream is closed at the end of its statement, so the text is on disk
    // before the bundle path is set.
    const auto styleFrom = [&](ak::Value value)
    {
        ak::Value info = ak::Value::Dictionary();
        info.Set("Torvo_LoadingActivityIndicatorStyle", std::move(value));
        std::ofstream(folder + "/Info.txt") << ak::Bundle::FormatDefaultsText(info);
        ak::Bundle::SetMainBundlePath(folder);
        return LoadingActivityIndicatorStyle();
    };
    EXPECT_EQ(styleFrom(ak::Value(2)), 2);
    // No conversion takes place: the text "2" and the boolean true both give -1, the same answer
    // as the missing file below.
    EXPECT_EQ(styleFrom(ak::Value("2")), -1);
    EXPECT_EQ(styleFrom(ak::Value(true)), -1);
    std::filesystem::remove(folder + "/Info.txt");
    ak::Bundle::SetMainBundlePath(folder);
    EXPECT_EQ(LoadingActivityIndicatorStyle(), -1);
    // The main bundle path is global, so the saved one is restored for later tests.
    ak::Bundle::SetMainBundlePath(saved);
}
} // namespace

namespace
{
TEST_F(ShellDisplayTest, ExternalScreensConnectGetASurfaceWhenAskedAndDisconnect)
{
    ASSERT_TRUE(gles::IsAvailable()) << gles::LastError();
    DisplayManager& manager = DisplayManager::Instance();
    ASSERT_EQ(QueryDisplayCount(), 1u);
    // The script adds a 640 x 360 screen of scale 2 at frame 1 and removes the screen at index 1
    // at frame 3. The test runs one frame now and two more at the end to reach both.
    ASSERT_TRUE(backend->AddScript("1:screen add 640 360 2;3:screen remove 1"));
    backend->RunFrames(1);
    ASSERT_EQ(QueryDisplayCount(), 2u);
    // Holding a shared pointer keeps the screen object alive after it has been removed, so the
    // last check can still ask about it.
    std::shared_ptr<ak::Screen> external = ak::Screen::Screens().at(1);
    DisplayConnection* c = manager.display(external.get());
    ASSERT_NE(c, nullptr);
    // Connected but never asked: no surface, and the frame walks skip it.
    EXPECT_EQ(c->surface(), nullptr);
    int visited = 0;
    manager.enumerateDisplays([&](DisplayConnection&) { ++visited; });
    EXPECT_EQ(visited, 0);
    int32_t w = 0, h = 0;
    // Asking for the size is what creates the surface: 640 * 2 = 1280 by 360 * 2 = 720, and the
    // pointer that was null above is set afterwards.
    QueryDisplaySystemSize(external.get(), &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    ASSERT_NE(c->surface(), nullptr);
    EXPECT_NE(c->surfaceGLES()->systemFB, 0u);
    // The script class Display names a screen by its address, and the main display by 0.
    int32_t sw = 0, sh = 0;
    QueryScriptDisplaySystemSize(external.get(), &sw, &sh);
    EXPECT_EQ(sw, 1280);
    EXPECT_EQ(sh, 720);
    QueryScriptDisplayRenderingSize(external.get(), &sw, &sh);
    EXPECT_EQ(sw, static_cast<int32_t>(c->surface()->targetWidth));
    EXPECT_EQ(sh, static_cast<int32_t>(c->surface()->targetHeight));
    DisplayConnection* main = manager.mainDisplay();
    ASSERT_NE(main, nullptr);
    // The main display here is the manager's own connection. Window and view are stored in the
    // fixture members, so TearDown destroys the manager before it releases them.
    window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{320, 480}});
    view = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, ak::Size{320, 480}}, 2.0);
    window->AddSubview(view);
    main->createWithWindowAndView(window, view);
    main->initRendering();
    ASSERT_NE(main->surface(), nullptr);
    QueryScriptDisplaySystemSize(nullptr, &sw, &sh);
    EXPECT_GT(sw, 0);
    EXPECT_EQ(sw, static_cast<int32_t>(main->surface()->systemWidth));
    EXPECT_EQ(sh, static_cast<int32_t>(main->surface()->systemHeight));
    // Guards against a null screen being answered with the external display's size.
    EXPECT_NE(sw, 1280);
    backend->RunFrames(2);
    EXPECT_EQ(QueryDisplayCount(), 1u);
    EXPECT_FALSE(QueryDisplayConnected(external.get()));
}
} // namespace
