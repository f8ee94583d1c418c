// The level camera on the test engine: sizes from the level limits, the fit inside the level, the
// lead while following, flings, wheel zoom toward the pointer, the recentring after idle time, the
// preview path and the overview, and the gestures from scripted touches and the mouse through the
// game's input manager.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BuildConfigData.h"
#include "game/level/LevelManager.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/cakerace/CameraTour.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/creatures/Bird.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/services/CameraRoll.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using TorvoEngine::Touch;
using TorvoEngine::TouchPhase;
using TorvoEngine::Vector3;

// The level the camera looks at, answering through the camera's link.
struct TestLevel
{
    // The numbers steer the camera's mode in the tests below: 1 is building, 2 holds the first
    // point of the preview path, 3 flies it, 4 opens the overview, 6 is a run with a vehicle and 8
    // is the completed level.
    int32_t state = 1;
    // The limits name the upper left corner, and y grows upwards: x runs from left to left + width
    // and y from top - height to top. The defaults give x from -15 to 15 and y from 7 - 14 = -7 to
    // 7.
    float left = -15.0f, top = 7.0f, width = 30.0f, height = 14.0f;
    Contraption* running = nullptr;
    bool buildDragging = false;
    // An empty path means that the level has none: preparing it and asking for a point then both
    // answer false.
    std::vector<LevelCameraPathPoint> path;
    // The count of advances runs on for the whole test and is not reset when a test starts a
    // second flight, so a later flight finishes at its first advance.
    int advances = 0, advancesToFinish = 3, previewFinished = 0;
    // Every requested state is kept in order, so a test can check both which state the camera
    // asked for and that it asked only once.
    std::vector<int32_t> requests;
    std::vector<bool> zoomSounds;
};
// The link's lambdas capture nothing and reach the fixture's level through this pointer. It must
// be set before the camera calls the link, and TearDown clears it only after the link has been
// taken away.
TestLevel* g_level = nullptr;

CameraLevelLink MakeLink()
{
    CameraLevelLink link;
    link.gameState = [](CameraLevelLink::Level) { return g_level->state; };
    link.setGameState = [](CameraLevelLink::Level, int32_t state)
    {
        // The request is recorded and takes effect at once, so the camera reads the new state the
        // next time it asks, even within the same frame.
        g_level->requests.push_back(state);
        g_level->state = state;
    };
    link.cameraLimits = [](CameraLevelLink::Level)
    { return LevelCameraLimits::Make(g_level->left, g_level->top, g_level->width, g_level->height); };
    link.runningContraption = [](CameraLevelLink::Level) { return g_level->running; };
    link.isBuildDragging = [](CameraLevelLink::Level) { return g_level->buildDragging; };
    link.previewFinished = [](CameraLevelLink::Level) { ++g_level->previewFinished; };
    link.preparePath = [](CameraLevelLink::Level, TorvoEngine::Component*, float)
    { return !g_level->path.empty(); };
    link.pathPoint = [](TorvoEngine::Component*, int32_t index, LevelCameraPathPoint* point)
    {
        // A negative index asks for the last point, which is the build view. An index beyond the
        // end makes at() throw instead of reading past the path, and an empty path leaves the
        // caller's point untouched.
        if (g_level->path.empty())
            return false;
        *point = index < 0 ? g_level->path.back() : g_level->path.at(static_cast<size_t>(index));
        return true;
    };
    link.advancePath = [](TorvoEngine::Component*, Vector3* position, float* size, bool)
    {
        const LevelCameraPathPoint& p = g_level->path.back();
        position->x = p.x;
        position->y = p.y;
        *size = p.size;
        // The count goes up before the comparison, so with three advances to finish the first and
        // second calls return false and the third returns true.
        return ++g_level->advances >= g_level->advancesToFinish;
    };
    link.playZoomSound = [](bool zoomIn) { g_level->zoomSounds.push_back(zoomIn); };
    return link;
}

// The movement since the last frame is not worked out from the position. A caller that scripts a
// moving finger must pass both so that they agree, because the pinch is measured from the deltas.
Touch TouchAt(int32_t finger, float x, float y, TouchPhase phase, float dx = 0.0f, float dy = 0.0f)
{
    Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Position = TorvoEngine::Vector2{x, y};
    touch.m_DeltaPosition = TorvoEngine::Vector2{dx, dy};
    touch.m_Phase = phase;
    return touch;
}

// Holds one camera on a freshly reset test engine, with a level that answers through the link.
// SetUp has already started the camera with the default limits, so a test that changes limits,
// screen or path calls Start again before it measures.
class TouchCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_level = &m_level;
        m_link = MakeLink();
        CameraLevelLink::s_link = &m_link;
        // In the editor the camera is driven by the mouse. Tests with scripted touches switch this
        // off first.
        gametest::Engine().isEditor = true;
        gametest::Engine().deltaTime = 1.0f / 60.0f;
        // The controller has none of the level's members. What the camera learns about the level
        // comes through the link, and the tests by name replace this object with a fuller one.
        GameBehaviour::s_levelController = gametest::Create<gametest::Plain>();
        m_input = gametest::Create<InputLockRegistry>();
        m_camera = gametest::Create<TouchCameraInput>();
        // The view component has to sit on the camera's object before Start, which makes it
        // orthographic and writes the first size into it.
        m_view = static_cast<TorvoEngine::Camera*>(
            gametest::AddSibling(m_camera, rt::ClassOf<TorvoEngine::Camera>()));
        GameBehaviour::s_currentCamera = m_view;
        m_camera->Start();
    }
    void TearDown() override
    {
        // The camera is unregistered while its object still exists, before the engine is reset and
        // the level pointer is cleared.
        CameraLevelLink::UnregisterCamera(m_camera);
        CameraLevelLink::s_link = nullptr;
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_currentCamera = nullptr;
        InputLockRegistry::s_instance = nullptr;
        g_level = nullptr;
        gametest::ResetEngine();
    }
    // One frame: the input manager reads the pointer, then the camera runs, then the coroutines step.
    void Frame()
    {
        // Both clocks move before anything runs, so the input manager and the camera see the same
        // new time. The input manager goes first because the camera reads the pointer state it has
        // just prepared.
        gametest::Engine().time += gametest::Engine().deltaTime;
        gametest::Engine().realtime += gametest::Engine().deltaTime;
        m_input->Update();
        m_camera->Update();
        gametest::StepCoroutines();
        // A press or a release is seen for exactly one frame. The held button, the wheel axis and
        // the touches stay as they are until the test changes them.
        gametest::Engine().mouseDown = gametest::Engine().mouseUp = false;
    }
    // This changes only what the level would answer. The camera takes its sizes from the limits in
    // Start, so the tests call Start after it.
    void SetLimits(float left, float top, float width, float height)
    {
        m_level.left = left;
        m_level.top = top;
        m_level.width = width;
        m_level.height = height;
    }
    Vector3 Position() { return gametest::NativeOf(m_camera->get_gameObject())->position; }
    void PlaceCamera(float x, float y)
    {
        // The view's plane is z = -15, the same depth that the fit to the level writes back.
        gametest::NativeOf(m_camera->get_gameObject())->position = Vector3{x, y, -15.0f};
    }
    float Size() { return gametest::NativeOf(m_view)->orthographicSize; }
    void SetSize(float size) { gametest::NativeOf(m_view)->orthographicSize = size; }
    // A running vehicle whose focus part sits at (x, y) and moves with `velocity`.
    void RunVehicle(float x, float y, Vector3 velocity)
    {
        // The vehicle stands still for the engine: the velocity is only a value on the body, and
        // nothing moves the part between frames. This lets a test tell the lead apart from real
        // movement.
        auto* vehicle = gametest::Create<Contraption>();
        auto* part = gametest::Create<BasePart>();
        gametest::NativeOf(part->get_gameObject())->position = Vector3{x, y, 0.0f};
        auto* body = gametest::AddSibling(part, rt::ClassOf<TorvoEngine::Rigidbody>());
        gametest::NativeOf(body)->velocity = velocity;
        vehicle->m_focusPart = part;
        m_level.running = vehicle;
        // The state changes here, but the camera enters its follow mode only in the next frame.
        // Tests that measure one step of input run a frame in between.
        m_level.state = 6;
    }

    TestLevel m_level;
    CameraLevelLink m_link;
    InputLockRegistry* m_input = nullptr;
    TouchCameraInput* m_camera = nullptr;
    TorvoEngine::Camera* m_view = nullptr;
};

// The game's 16:9 screen, where the paths' sizes are the camera's own (a narrower one widens them, as
// NarrowerScreensKeepThePathsSixteenByNineWidth shows).
void SixteenByNine()
{
    // 1334 / 750 is 1.7787, a hair wider than 16:9 at 1.7778, so the path sizes are not widened at
    // all.
    gametest::Engine().screenWidth = 1334;
    gametest::Engine().screenHeight = 750;
}

struct SizeCase
{
    const char* name;
    float width, height;
    // The build configuration's flag that raises the smallest size with the shape of the screen.
    bool option10;
    int32_t screenWidth, screenHeight;
    float maxSize, minSize;
};

class TouchCameraSizes : public TouchCameraTest, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(TouchCameraSizes, StartTakesTheSizesFromTheLimitsAndTheScreen)
{
    const SizeCase& c = GetParam();
    // With left 0 and top equal to the height, the level covers x from 0 to the width and y from 0
    // to the height.
    SetLimits(0.0f, c.height, c.width, c.height);
    gametest::Engine().screenWidth = c.screenWidth;
    gametest::Engine().screenHeight = c.screenHeight;
    // The config is handed to nobody: creating it is enough for Start to find it and read the
    // flag.
    auto* config = gametest::Create<BuildConfig>();
    config->m_data = rt::NewObject<BuildConfigData>();
    config->m_data->m_option10 = c.option10;
    m_camera->Start();
    EXPECT_FLOAT_EQ(m_camera->m_maxSize, c.maxSize);
    EXPECT_FLOAT_EQ(m_camera->m_minSize, c.minSize);
    EXPECT_FLOAT_EQ(Size(), c.minSize);
    EXPECT_TRUE(gametest::NativeOf(m_view)->orthographic);
}

// At 3:2 the 30 x 14 level allows half its height, 7, since half its width would allow 15 / 1.5 =
// 10. The 100 x 60 level would allow 30 and is capped at 20. The flag multiplies the smallest size
// 7 by 1.1 from 3:2 upwards and by 1.2 below it; 1482 x 1000 is 1.482, just under the border.
INSTANTIATE_TEST_SUITE_P(
    Levels, TouchCameraSizes,
    testing::Values(SizeCase{"Level30x14", 30, 14, false, 960, 640, 7, 7},
                    SizeCase{"Level100x60CapsAt20", 100, 60, false, 960, 640, 20, 7},
                    SizeCase{"Option10OnThreeByTwo", 100, 60, true, 960, 640, 20, 7.7f},
                    SizeCase{"Option10OnFourByThree", 100, 60, true, 1024, 768, 20, 8.4f},
                    SizeCase{"Option10JustBelowThreeByTwo", 100, 60, true, 1482, 1000, 20, 8.4f}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct FitCase
{
    const char* name;
    Vector3 position;
    // The first is the size wanted for this frame, the second the size the view still has when the
    // fit runs.
    float size, currentSize;
    Vector3 fitted;
    float fittedSize;
};

class TouchCameraFit : public TouchCameraTest, public testing::WithParamInterface<FitCase>
{
};

// Level 30 x 14 from x -15 to 15 and y -7 to 7, screen 3:2.
TEST_P(TouchCameraFit, TheViewStaysInsideTheLevel)
{
    const FitCase& c = GetParam();
    m_camera->Start();
    // This follows Start, which would otherwise overwrite the view's size with the smallest one.
    SetSize(c.currentSize);
    Vector3 position = c.position;
    float size = c.size;
    // Position and size are corrected in place, and the view itself is not touched. The checks
    // therefore read the two variables and not the camera object.
    m_camera->FitToLevelBounds(&position, &size);
    EXPECT_FLOAT_EQ(size, c.fittedSize);
    EXPECT_FLOAT_EQ(position.x, c.fitted.x);
    EXPECT_FLOAT_EQ(position.y, c.fitted.y);
    EXPECT_FLOAT_EQ(position.z, -15.0f);
}

// A size of 4 at 3:2 shows 6 units to each side and 4 up and down. The centre may thus go from -15
// + 6 = -9 to 9 in x and down to -7 + 4 = -3 in y. The z given by the caller is replaced by -15,
// as the first case shows with its 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchCameraFit,
    testing::Values(FitCase{"InsideStays", {0, 0, 3}, 4, 4, {0, 0, -15}, 4},
                    FitCase{"LeftEdge", {-20, 0, 0}, 4, 4, {-9, 0, -15}, 4},
                    FitCase{"RightEdge", {20, 0, 0}, 4, 4, {9, 0, -15}, 4},
                    FitCase{"BottomEdge", {0, -20, 0}, 4, 4, {0, -3, -15}, 4},
                    FitCase{"TooLargeShrinksToTheHeight", {0, 0, 0}, 10, 7, {0, 0, -15}, 7},
                    // The top edge uses the camera's size before this frame's change (2, not 4).
                    FitCase{"TopUsesTheSizeBeforeTheChange", {0, 20, 0}, 4, 2, {0, 5, -15}, 4}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

struct LeadCase
{
    const char* name;
    Vector3 velocity;
    // The lead is 1.5 times the velocity, cut at 20: a velocity of 4 gives 6, while 30 would give
    // 45 and is cut to 20.
    float lead; // expected lead along x
};

class TouchCameraLead : public TouchCameraTest, public testing::WithParamInterface<LeadCase>
{
};

// With the vehicle in view and no input, one frame moves the view by (target + lead - view) x dt.
TEST_P(TouchCameraLead, TheViewLeadsTheVehicleByItsVelocityUpToTwenty)
{
    const LeadCase& c = GetParam();
    // The level is far larger than the view, so neither the fit nor the edges can change the small
    // step being measured.
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    PlaceCamera(0.0f, 0.0f);
    RunVehicle(0.0f, 0.0f, c.velocity);
    Frame();
    // At sixty frames per second a lead of 6 moves the view by 6 / 60 = 0.1 in the frame, and the
    // cut lead of 20 by 0.333.
    EXPECT_NEAR(Position().x, c.lead / 60.0f, 1e-5f);
    EXPECT_EQ(m_camera->get_Mode(), TouchCameraInput::kModeFollow);
}

INSTANTIATE_TEST_SUITE_P(Velocities, TouchCameraLead,
                         testing::Values(LeadCase{"Slow", {4, 0, 0}, 6}, LeadCase{"Fast", {30, 0, 0}, 20},
                                         LeadCase{"Still", {0, 0, 0}, 0}),
                         [](const testing::TestParamInfo<LeadCase>& info) { return info.param.name; });

struct FlingCase
{
    const char* name;
    float frameTime;
};

class TouchCameraFling : public TouchCameraTest, public testing::WithParamInterface<FlingCase>
{
};

// A fling at 30 keeps moving at (speed - 10) per second and loses 0.925 per sixtieth of a second,
// the same over time at any frame rate; it stops once the speed is at most 10.
TEST_P(TouchCameraFling, AFlingDecaysPerSixtiethOfASecond)
{
    const float dt = GetParam().frameTime;
    // The frame time is set before Start and before the first frame, so the whole run uses one
    // rate.
    gametest::Engine().deltaTime = dt;
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    PlaceCamera(0.0f, 0.0f);
    RunVehicle(0.0f, 0.0f, Vector3{});
    Frame(); // enters the follow mode
    // The direction and the speed are separate fields and must agree. They are written by hand to
    // give an exact start without a drag.
    m_camera->m_panVelocity = Vector3{0.0f, 30.0f, 0.0f};
    m_camera->m_panSpeed = 30.0f;
    const float before = Position().y;
    Frame();
    // The step uses the speed from before this frame's decay. At 60 frames per second it is 20 /
    // 60 = 0.333 units, and the speed then falls to 30 x 0.925 = 27.75. At 30 frames per second
    // the decay is applied for two sixtieths at once, which leaves about 25.67.
    EXPECT_NEAR(Position().y - before, 20.0f * dt, 1e-4f);
    EXPECT_NEAR(m_camera->m_panSpeed, 30.0f * std::pow(0.925f, dt * 60.0f), 1e-4f);
    // A fling is the player's movement, so the automatic zoom goes off with it.
    EXPECT_FALSE(m_camera->m_autoZoom);
    // The speed needs about 15 sixtieths of a second to fall from 30 to 10. The bound on the
    // frames only keeps a fling that never ends from hanging the test.
    for (int i = 0; i < 2000 && m_camera->m_panSpeed > 10.0f; ++i)
        Frame();
    EXPECT_LE(m_camera->m_panSpeed, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TouchCameraFling,
                         testing::Values(FlingCase{"At60", 1.0f / 60.0f}, FlingCase{"At30", 1.0f / 30.0f}),
                         [](const testing::TestParamInfo<FlingCase>& info) { return info.param.name; });

TEST_F(TouchCameraTest, TheFlingSpeedAfterOneSecondDoesNotDependOnTheFrameRate)
{
    std::vector<float> speeds;
    for (float dt : {1.0f / 60.0f, 1.0f / 20.0f})
    {
        // The start value is this large so that the speed is still about 93 after a second of
        // decay. A smaller one would reach the threshold of 10, where the fling stops, and the two
        // rates could no longer be compared.
        m_camera->m_panSpeed = 10000.0f;
        m_camera->m_panVelocity = Vector3{10000.0f, 0.0f, 0.0f};
        gametest::Engine().deltaTime = dt;
        Vector3 position{};
        float size = 5.0f;
        m_camera->Start();
        // The division can come out slightly below 60 or 20 in floating point. Rounding keeps the
        // number of steps exact, where a plain cast could drop one. The move is called directly,
        // so no fit or follow step takes part.
        for (int i = 0; i < static_cast<int>(std::lround(1.0f / dt)); ++i)
            m_camera->UpdateFreeMove(&position, &size);
        speeds.push_back(m_camera->m_panSpeed);
    }
    EXPECT_NEAR(speeds[0], 10000.0f * std::pow(0.925f, 60.0f), 0.05f);
    EXPECT_NEAR(speeds[1], speeds[0], 0.05f);
}

struct WheelCase
{
    const char* name;
    float axis;
    float sizeStep;  // expected size change in the frame
    // Turning forward changes the size by 0.10667, which gives 7.5 x 0.10667 x 0.15 = 0.12 units
    // to the right.
    float moveRight; // expected move toward the pointer at the right
};

class TouchCameraWheel : public TouchCameraTest, public testing::WithParamInterface<WheelCase>
{
};

// Size 10 while following; the pointer is 3/4 of the screen height right of the centre, 7.5 units away.
// Zooming in moves 15 % of the size change times that distance toward it; zooming out does not move.
TEST_P(TouchCameraWheel, WheelZoomMovesTowardThePointerOnlyWhenZoomingIn)
{
    const WheelCase& c = GetParam();
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    RunVehicle(0.0f, 0.0f, Vector3{});
    PlaceCamera(0.0f, 0.0f);
    SetSize(10.0f);
    // Without this frame the change of mode and the wheel's first step would fall together. The
    // check after it shows that entering the mode leaves the size alone.
    Frame(); // enters the follow mode without input
    ASSERT_FLOAT_EQ(Size(), 10.0f);
    // 240 pixels right of the centre of a 960 x 640 screen. A view of size 10 is 20 units high, so
    // 640 pixels make 32 pixels per unit and 240 pixels make 7.5 units.
    gametest::Engine().mousePosition = Vector3{720.0f, 320.0f, 0.0f};
    // The axis stays set after the frame, so a second frame would add another turn of the wheel.
    // The test runs just one.
    gametest::Engine().axis = c.axis;
    Frame();
    EXPECT_NEAR(Size() - 10.0f, c.sizeStep, 1e-4f);
    EXPECT_NEAR(Position().x, c.moveRight, 1e-4f);
    EXPECT_FALSE(m_camera->m_autoZoom);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TouchCameraWheel,
    // Pending zoom -16 x axis, released at 4 per second: step = 1/60 x 4 x 1.6 = 0.10667.
    testing::Values(WheelCase{"ForwardZoomsIn", 0.1f, -1.6f * 4.0f / 60.0f,
                              7.5f * 1.6f * 4.0f / 60.0f * 0.15f},
                    WheelCase{"BackwardZoomsOut", -0.1f, 1.6f * 4.0f / 60.0f, 0.0f}),
    [](const testing::TestParamInfo<WheelCase>& info) { return info.param.name; });

TEST_F(TouchCameraTest, AfterFourIdleSecondsTheOffsetShrinksWithARisingReturnSpeed)
{
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    RunVehicle(0.0f, 0.0f, Vector3{});
    PlaceCamera(0.0f, 0.0f);
    Frame();
    // The offset is what the player's own panning leaves between the view and its target. Writing
    // it directly avoids a drag, which would count as input and restart the idle time.
    m_camera->m_userOffset = Vector3{5.0f, 0.0f, 0.0f};
    int frames = 0;
    // The return speed has to stay zero for the whole waiting time, not only at its start, so it
    // is checked before each frame. The limit of 400 ends the loop if the idle time does not
    // advance.
    while (m_camera->m_idleTime <= 4.0f && frames < 400)
    {
        EXPECT_EQ(m_camera->m_returnSpeed, 0.0f);
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 241, 1); // 4 s at 60 frames per second, then the first frame above
    // The return speed rises by 40 per second, so the first frame past the fourth second adds 40 /
    // 60 = 0.667.
    EXPECT_NEAR(m_camera->m_returnSpeed, 40.0f / 60.0f, 1e-4f);
    for (int i = 0; i < 600; ++i)
        Frame();
    // At 40 per second the speed reaches 80 after two seconds, well within these 600 frames. It
    // stops rising once it is at least 80, so it may end above by up to one step of 0.667.
    EXPECT_GE(m_camera->m_returnSpeed, 80.0f);
    EXPECT_LT(m_camera->m_returnSpeed, 80.0f + 1.0f);
    EXPECT_NEAR(m_camera->m_userOffset.x, 0.0f, 0.1f);
}

TEST_F(TouchCameraTest, DraggingAwayFromAnOutOfViewVehicleHoldsTheViewUntilADoubleTap)
{
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    // At size 7 on a 3:2 screen the view shows 10.5 units to each side, so a vehicle at x = 60 is
    // well outside it.
    RunVehicle(60.0f, 0.0f, Vector3{});
    PlaceCamera(0.0f, 0.0f);
    Frame();
    // One frame covers a sixtieth of the 60 units to the vehicle, which is about 1 unit.
    EXPECT_GT(Position().x, 0.5f); // following: the view heads for the vehicle
    EXPECT_FALSE(m_camera->m_userControl);
    // A mouse drag of 100 pixels while the vehicle is out of view hands the view to the player.
    gametest::Engine().mousePosition = Vector3{300, 300, 0};
    // The press lasts one frame, but the held button has to stay on for the drag to go on. The
    // next frame moves the pointer 100 pixels, past the 30 that a pan needs.
    gametest::Engine().mouseDown = gametest::Engine().mouseHeld = true;
    Frame();
    gametest::Engine().mousePosition = Vector3{400, 300, 0};
    Frame();
    ASSERT_TRUE(m_camera->m_dragging);
    Frame();
    // The control passes to the player in the frame after the drag has begun, which is why a third
    // frame runs before this check.
    EXPECT_TRUE(m_camera->m_userControl);
    gametest::Engine().mouseHeld = false;
    gametest::Engine().mouseUp = true;
    Frame();
    // The release flings the view on (the last 0.1 s of movement over its span) until the speed is 10.
    EXPECT_GT(m_camera->m_panSpeed, 10.0f);
    for (int i = 0; i < 300 && m_camera->m_panSpeed > 10.0f; ++i)
        Frame();
    const float held = Position().x;
    for (int i = 0; i < 60; ++i)
        Frame();
    // The position is compared without a tolerance: once the fling is over, not even a small
    // follow step may be left.
    EXPECT_FLOAT_EQ(Position().x, held); // no following while the player has the view
    // A double tap off any object sends the view back to the vehicle.
    for (int click = 0; click < 2; ++click)
    {
        // The pointer does not move between the clicks, and the two clicks take four frames, about
        // 0.07 seconds, so they count as one double tap.
        gametest::Engine().mouseDown = gametest::Engine().mouseHeld = true;
        Frame();
        gametest::Engine().mouseHeld = false;
        gametest::Engine().mouseUp = true;
        Frame();
    }
    EXPECT_TRUE(m_camera->m_returning);
    EXPECT_FALSE(m_camera->m_userControl);
    // A return asked for by a double tap starts at a speed of at least 50 and does not climb from
    // zero as the return after idle time does.
    EXPECT_GE(m_camera->m_returnSpeed, 50.0f);
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_NEAR(Position().x, 60.0f, 0.5f);
}

TEST_F(TouchCameraTest, TheRectangleToKeepInViewIsCutToTheLevelEdgeByEdge)
{
    SetLimits(-10.0f, 10.0f, 20.0f, 20.0f); // x and y from -10 to 10
    m_camera->Start();
    struct Case
    {
        const char* name;
        TorvoEngine::Rect rect, expected;
    };
    // Each side is cut on its own. The first outside case runs from -15 to -12, wholly left of the
    // edge at -10, so it becomes a strip of width 0 at -10 and keeps its y and height. The case
    // over the right runs from 5 to 15 and keeps the 5 units up to the edge.
    const Case cases[] = {
        {"Inside", {-5, -5, 2, 2}, {-5, -5, 2, 2}},
        {"AllLeftShrinksToTheEdge", {-15, 0, 3, 2}, {-10, 0, 0, 2}},
        {"OverTheRight", {5, 0, 10, 2}, {5, 0, 5, 2}},
        {"AllBelowShrinksToTheEdge", {0, -20, 2, 2}, {0, -10, 2, 0}},
        {"AroundTheLevel", {-20, -20, 40, 40}, {-10, -10, 20, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorvoEngine::Rect r = c.rect;
        // The rectangle is changed in place, so each case works on a copy of its table entry.
        m_camera->ClampRectToLevel(&r);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST_F(TouchCameraTest, CompletedClampsTheSizeToTwoAndTwenty)
{
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    m_level.state = 8;
    // The level is large enough not to limit the size itself. 25 comes down to 20, 1 goes up to 2,
    // and 9 lies between the two and stays.
    for (auto [size, expected] : {std::pair{25.0f, 20.0f}, std::pair{1.0f, 2.0f}, std::pair{9.0f, 9.0f}})
    {
        SetSize(size);
        Frame();
        EXPECT_FLOAT_EQ(Size(), expected) << size;
    }
}

TEST_F(TouchCameraTest, ThePreviewStartsAtTheFirstPointAndFliesToTheEnd)
{
    SixteenByNine();
    SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
    // Both ends of the path are doubled, so its first and last legs have no length. The first
    // point is the preview's start and the last one is the build view, whose size 8 the camera
    // takes in Start.
    m_level.path = {{-20, 10, 4}, {-20, 10, 4}, {0, 0, 20}, {15, -5, 8}, {15, -5, 8}};
    m_camera->Start();
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 8.0f);
    m_level.state = 2;
    Frame();
    EXPECT_FLOAT_EQ(Position().x, -20.0f);
    EXPECT_FLOAT_EQ(Position().y, 10.0f);
    EXPECT_FLOAT_EQ(Size(), 4.0f);
    // Each frame in this state advances the path once. The link finishes at the third advance, so
    // the level must be told in the third frame and not before.
    m_level.state = 3;
    Frame();
    Frame();
    EXPECT_EQ(m_level.previewFinished, 0);
    Frame();
    EXPECT_EQ(m_level.previewFinished, 1);
    m_level.state = 1;
    // The camera eases towards the build view and does not jump, so it is given five seconds to
    // arrive.
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_EQ(m_camera->get_Mode(), TouchCameraInput::kModeBuildView);
    EXPECT_TRUE(m_camera->IsAtBuildView(1.0f));
}

// The paths' sizes are a 16:9 view's height: a narrower screen keeps that view's width (the preview's
// start, its flight and the build view), so a goal 14 units right of a build view 8 high (inside its
// 14.2 units at 16:9) stays inside at 3:2 and 4:3; 16:9 and wider keep the size as it is.
TEST_F(TouchCameraTest, NarrowerScreensKeepThePathsSixteenByNineWidth)
{
    struct Case
    {
        int32_t width, height;
        float factor;
    };
    // The factor is 16:9 divided by the screen's own shape, and at least 1: for 900 x 600 it is
    // 1.7778 / 1.5 = 1.185, for 1280 x 1024 it is 1.7778 / 1.25 = 1.422. 2436 x 1125 is wider than
    // 16:9 and keeps 1.
    const Case cases[] = {{1334, 750, 1.0f},      {2436, 1125, 1.0f},     {1024, 576, 1.0f},
                          {900, 600, 1.185185f},  {1024, 768, 1.333333f}, {1280, 800, 1.111111f},
                          {1280, 1024, 1.422222f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        gametest::Engine().screenWidth = c.width;
        gametest::Engine().screenHeight = c.height;
        EXPECT_NEAR(TouchCameraInput::WidthFitSize(1.0f), c.factor, 1e-5f);
        SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
        m_level.path = {{-20, 10, 4}, {-20, 10, 4}, {0, 0, 20}, {15, -5, 8}, {15, -5, 8}};
        m_level.state = 1;
        m_camera->Start();
        EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 8.0f) << "the path's own size is kept";
        m_level.state = 2;
        Frame();
        EXPECT_NEAR(Size(), 4.0f * c.factor, 1e-4f);
        m_level.state = 3;
        // Three frames are enough for every case: the first case finishes at its third advance,
        // and the later ones at their first, because the link's count runs on between them.
        Frame();
        Frame();
        Frame();
        m_level.state = 1;
        for (int i = 0; i < 300; ++i)
            Frame();
        EXPECT_NEAR(Size(), 8.0f * c.factor, 0.01f);
        EXPECT_TRUE(m_camera->IsAtBuildView(0.05f));
        // At 3:2 the size 8 becomes 9.48, which shows 14.22 units to each side and reaches x =
        // 29.22, just past the goal at 29. Without the widening it would show 12 units and end at
        // 27.
        const float halfWidth = Size() * static_cast<float>(c.width) / static_cast<float>(c.height);
        EXPECT_GT(Position().x + halfWidth, 15.0f + 14.0f) << "the goal is in the view";
    }
}

TEST_F(TouchCameraTest, TheCameraRestsOnTheBuildViewOnlyOnceThereAndAfterItsRestTime)
{
    SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
    m_level.path = {{0, 0, 5}, {0, 0, 5}};
    m_camera->Start();
    // The size already matches the build view, so only the distance of three units keeps the
    // camera from being settled.
    PlaceCamera(3.0f, 0.0f);
    SetSize(5.0f);
    m_level.state = 1;
    Frame();
    EXPECT_FALSE(m_camera->IsSettled(0.0f, 0.1f)) << "three units off the build view";
    EXPECT_TRUE(m_camera->IsSettled(0.0f, 4.0f)) << "within a wide tolerance at once";
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_TRUE(m_camera->IsSettled(0.0f, 0.1f));
    // 121 frames have run in the build view, about 2.02 seconds, so a rest time of 1.9 is over
    // while 2.5 is not.
    EXPECT_TRUE(m_camera->IsSettled(1.9f, 0.1f));
    EXPECT_FALSE(m_camera->IsSettled(2.5f, 0.1f)) << "about two seconds in the build view";

    // The overview leaves the build view; coming back starts the rest time again.
    m_level.state = 4;
    Frame();
    // The tolerance of 100 takes distance out of the question: what fails here is the mode, and no
    // nearness can make up for it.
    EXPECT_FALSE(m_camera->IsSettled(0.0f, 100.0f));
    m_level.state = 1;
    Frame();
    // A single frame after the return the rest time has only just begun again. The time spent
    // there before the overview does not count.
    EXPECT_FALSE(m_camera->IsSettled(0.5f, 100.0f));
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_TRUE(m_camera->IsSettled(0.5f, 100.0f));
}

TEST_F(TouchCameraTest, TheOverviewEasesToNineAndADoubleTapGoesBackToBuilding)
{
    SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
    m_level.path = {{0, 0, 5}, {0, 0, 5}};
    m_camera->Start();
    m_level.state = 1;
    SetSize(5.0f);
    Frame();
    EXPECT_TRUE(m_camera->IsAtBuildView(1.0f));
    m_level.state = 4;
    Frame();
    EXPECT_EQ(m_camera->get_Mode(), TouchCameraInput::kModeFreeMove);
    // Even a tolerance of 100 does not help, since the build view counts only while the camera is
    // in that mode.
    EXPECT_FALSE(m_camera->IsAtBuildView(100.0f));
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_NEAR(Size(), 9.0f, 0.11f);
    // The zoom runs as a coroutine, stepped at the end of each Frame, and clears this flag when it
    // is done. Until then the size is still being driven towards 9.
    EXPECT_FALSE(m_camera->m_overviewZoomRunning);
    // Two clicks within 0.4 s and 100 pixels.
    for (int click = 0; click < 2; ++click)
    {
        gametest::Engine().mouseDown = gametest::Engine().mouseHeld = true;
        Frame();
        gametest::Engine().mouseHeld = false;
        gametest::Engine().mouseUp = true;
        Frame();
    }
    // The double tap asks for the building state once and plays the zooming-in sound. The link
    // also applies the state, so a further tap would no longer be in the overview.
    EXPECT_EQ(m_level.requests, std::vector<int32_t>{1});
    EXPECT_EQ(m_level.zoomSounds, std::vector<bool>{true});
}

TEST_F(TouchCameraTest, BackToBuildingStopsTheOverviewZoom)
{
    // On this screen the path's size 5 is used as it is; a narrower one would widen it and the
    // last check would not hold.
    SixteenByNine();
    SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
    m_level.path = {{0, 0, 5}, {0, 0, 5}};
    m_camera->Start();
    m_level.state = 1;
    SetSize(5.0f);
    Frame();
    m_level.state = 4;
    Frame();
    Frame();
    // The state has to change while the coroutine is still at work. One left running would keep
    // pulling the size towards 9 against the build view's 5.
    ASSERT_TRUE(m_camera->m_overviewZoomRunning);
    ASSERT_GT(Size(), 5.0f);
    m_level.state = 1;
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_FALSE(m_camera->m_overviewZoomRunning);
    EXPECT_NEAR(Size(), 5.0f, 1e-3f);
}

// --- gestures ---

struct DragCase
{
    const char* name;
    float moveX;
    bool drags;
};

class TouchCameraDrag : public TouchCameraTest, public testing::WithParamInterface<DragCase>
{
};

TEST_P(TouchCameraDrag, APanStartsOnlyBeyondThirtyPixels)
{
    const DragCase& c = GetParam();
    // The mouse and the touches go through the same steps, since the same threshold has to hold
    // for both.
    for (bool device : {false, true})
    {
        SCOPED_TRACE(device ? "touch" : "mouse");
        gametest::Engine().isEditor = !device;
        // Both passes share one camera, so what the mouse pass leaves behind is cleared before the
        // touch pass.
        m_camera->m_dragging = m_camera->m_pointerPressed = false;
        m_level.state = 5;
        if (device)
            gametest::Engine().touches = {TouchAt(3, 100, 100, TouchPhase::Began)};
        else
        {
            gametest::Engine().mousePosition = Vector3{100, 100, 0};
            gametest::Engine().mouseDown = gametest::Engine().mouseHeld = true;
        }
        Frame();
        EXPECT_TRUE(m_camera->m_pointerPressed);
        EXPECT_FALSE(m_camera->m_dragging);
        if (device)
            gametest::Engine().touches = {TouchAt(3, 100 + c.moveX, 100, TouchPhase::Moved, c.moveX)};
        else
            gametest::Engine().mousePosition = Vector3{100 + c.moveX, 100, 0};
        Frame();
        // The border itself is not a drag: 30 pixels still count as a press, and 31 start the pan.
        EXPECT_EQ(m_camera->m_dragging, c.drags);
        // Both kinds of input are let go in either pass. For the mouse the held button going off
        // is enough to end the drag; no release event is given.
        gametest::Engine().touches.clear();
        gametest::Engine().mouseHeld = false;
        Frame();
        EXPECT_FALSE(m_camera->m_dragging);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, TouchCameraDrag,
                         testing::Values(DragCase{"Fifteen", 15, false}, DragCase{"Thirty", 30, false},
                                         DragCase{"ThirtyOne", 31, true}),
                         [](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST_F(TouchCameraTest, APressOnAnInteractiveObjectNeverPans)
{
    m_level.state = 5;
    gametest::Engine().isEditor = false;
    gametest::Engine().touches = {TouchAt(0, 100, 100, TouchPhase::Began)};
    // The two updates are called by hand instead of through Frame, so that the target can be
    // marked as lying over an object after the input manager has read the pointer and before the
    // camera looks at it.
    m_input->Update();
    m_input->GetActiveTarget()->overObject = true;
    m_camera->Update();
    // This movement of 100 pixels would start a pan on open ground. The input manager does not run
    // again, so the mark on the target stays.
    gametest::Engine().touches = {TouchAt(0, 200, 100, TouchPhase::Moved, 100)};
    m_camera->Update();
    EXPECT_FALSE(m_camera->m_pointerPressed);
    EXPECT_FALSE(m_camera->m_dragging);
}

TEST_F(TouchCameraTest, TheDraggedWorldPointStaysUnderTheFingerAndASingleSampleIsTheFlingSpeed)
{
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    SetSize(10.0f);
    m_level.state = 5;
    gametest::Engine().isEditor = false;
    gametest::Engine().touches = {TouchAt(0, 480, 320, TouchPhase::Began)};
    Frame();
    gametest::Engine().touches = {TouchAt(0, 520, 320, TouchPhase::Moved, 40)};
    // The frame that recognises the drag does not pan yet. The position is taken after it, so the
    // next frame holds the whole way from the press point.
    Frame(); // starts the drag
    ASSERT_TRUE(m_camera->m_dragging);
    const float before = Position().x;
    gametest::Engine().touches = {TouchAt(0, 552, 320, TouchPhase::Moved, 32)};
    Frame();
    // The first pan runs from the press point: 72 pixels at 32 pixels per unit, against the finger.
    EXPECT_NEAR(Position().x - before, -2.25f, 1e-4f);
    // The press lies at x = 480 and the finger at 552, so the pan is 72 / 32 = 2.25 units. With a
    // single sample there is no span of time to divide by, and its length is taken as the speed.
    EXPECT_NEAR(m_camera->m_panSpeed, 2.25f, 1e-4f);
    ASSERT_EQ(m_camera->m_panSamples->get_Count(), 1);
}

TEST_F(TouchCameraTest, TwoFingersMovingApartZoomInByTheirDistanceChangeTimesTheFrameTime)
{
    gametest::Engine().isEditor = false;
    gametest::Engine().touches = {TouchAt(0, 90, 100, TouchPhase::Moved, -10),
                                  TouchAt(1, 210, 100, TouchPhase::Moved, 10)};
    m_level.state = 6;
    // The fingers are 120 pixels apart and their deltas put them at 100 in the frame before, so
    // the distance grew by 20. That times a sixtieth of a second is 0.333, and the minus sign
    // means zooming in.
    EXPECT_NEAR(m_camera->GetZoomDelta(), -20.0f / 60.0f, 1e-5f);
    m_level.state = 8;
    // The same fingers change nothing once the level is completed.
    EXPECT_EQ(m_camera->GetZoomDelta(), 0.0f);
}

TEST_F(TouchCameraTest, APinchClosingByAQuarterScreenSwitchesToTheOverviewAndLiftingClearsIt)
{
    gametest::Engine().isEditor = false;
    m_level.state = 1;
    // Each frame the fingers close by 0.1 screen heights (64 of 640 pixels).
    const auto closeBy = [&](float gap)
    {
        // The gap is laid evenly around the middle of the screen, and the deltas are fixed. Every
        // call therefore counts as 64 pixels of closing, including the first one, which has no
        // earlier gap to compare with.
        gametest::Engine().touches = {TouchAt(0, 480 - gap / 2, 320, TouchPhase::Moved, 32),
                                      TouchAt(1, 480 + gap / 2, 320, TouchPhase::Moved, -32)};
        Frame();
    };
    closeBy(400);
    closeBy(336);
    EXPECT_NEAR(m_camera->m_pinchAmount, -0.2f, 1e-5f);
    // With only one finger left the pinch is over and its sum is dropped, so two short pinches
    // cannot add up to a switch.
    gametest::Engine().touches = {TouchAt(0, 400, 320, TouchPhase::Stationary)};
    Frame();
    EXPECT_EQ(m_camera->m_pinchAmount, 0.0f);
    EXPECT_TRUE(m_level.requests.empty());
    closeBy(400);
    closeBy(336);
    m_level.buildDragging = true;
    // The sum is now -0.3, past the quarter of the screen, and only the drag on the build screen
    // holds the switch back. The next call comes to -0.4 with the drag over and goes through.
    closeBy(272);
    EXPECT_TRUE(m_level.requests.empty()); // the build screen is dragging a part
    m_level.buildDragging = false;
    closeBy(208);
    EXPECT_EQ(m_level.requests, std::vector<int32_t>{4});
    // Going to the overview plays the zooming-out sound, stored as false.
    EXPECT_EQ(m_level.zoomSounds, std::vector<bool>{false});
}

TEST_F(TouchCameraTest, TheWheelSwitchesToTheOverviewAndBackOnlyAtSizeNineOrBelow)
{
    SetLimits(-100.0f, 100.0f, 200.0f, 200.0f);
    m_camera->Start();
    m_level.state = 1;
    gametest::Engine().axis = -0.1f;
    Frame();
    EXPECT_EQ(m_level.requests, std::vector<int32_t>{4});
    gametest::Engine().axis = 0.1f;
    // The size is set by hand and the input is processed directly. A whole frame would also run
    // the overview's own zoom, which changes the size under test.
    m_camera->m_size = 9.5f;
    m_camera->ProcessInput();
    EXPECT_EQ(m_level.requests, std::vector<int32_t>{4});
    m_camera->m_size = 9.0f;
    // The border belongs to the range that goes back: 9.5 is refused, and 9.0 asks for the
    // building state.
    m_camera->ProcessInput();
    EXPECT_EQ(m_level.requests, (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(m_level.zoomSounds, (std::vector<bool>{false, true}));
}

TEST_F(TouchCameraTest, KeypadPlusZoomsInAndTheKeyZoomEndsWithTheFrame)
{
    m_camera->OnKey(270);
    // This key is neither of the two zoom keys and must leave the sum at one sixtieth.
    m_camera->OnKey(13);
    EXPECT_NEAR(m_camera->m_keyZoom, 1.0f / 60.0f, 1e-6f);
    m_level.state = 6;
    EXPECT_LT(m_camera->GetZoomDelta(), 0.0f);
    m_camera->OnKey(269);
    // The keys add up within a frame: one step in and two steps out leave 1/60 - 2/60 = -1/60.
    m_camera->OnKey(269);
    EXPECT_NEAR(m_camera->m_keyZoom, -1.0f / 60.0f, 1e-6f);
    m_level.state = 7;
    m_camera->Update();
    EXPECT_EQ(m_camera->m_keyZoom, 0.0f);

    // The keys reach the camera through the input hub's first and third events while it is enabled.
    m_camera->OnEnable();
    // The first and the third event each add a sixtieth and the second adds nothing, which makes
    // 2/60. No Update runs here, so the sum is not cleared between the checks.
    InputListenerHub::RaiseEvent1(270);
    InputListenerHub::RaiseEvent3(270);
    InputListenerHub::RaiseEvent2(270);
    EXPECT_NEAR(m_camera->m_keyZoom, 2.0f / 60.0f, 1e-6f);
    m_camera->OnDisable();
    InputListenerHub::RaiseEvent1(269);
    InputListenerHub::RaiseEvent3(269);
    EXPECT_NEAR(m_camera->m_keyZoom, 2.0f / 60.0f, 1e-6f);
}
// A limits record of the level's own, read by its field names.
struct OwnLimits : rt::Object
{
    // The camera finds these by their registered names, so the names matter here and the record's
    // type does not.
    float m_left, m_top, m_width, m_height;
};

// A level controller that answers the camera by its member names only.
struct NamedLevel : TorvoEngine::MonoBehaviour
{
    int32_t m_state;
    rt::Object* m_limits;
    Contraption* m_running;
    int32_t m_requested;
    int32_t m_finished;

    int32_t get_GameState() { return m_state; }
    // The request is only noted and the state does not change. A test can therefore see that the
    // overview was asked for while the camera is still in its build view.
    void SetGameState(int32_t state) { m_requested = state; }
    rt::Object* get_CameraLimits() { return m_limits; }
    Contraption* get_ContraptionRunning() { return m_running; }
    void OnPreviewFinished() { ++m_finished; }
};

void RegisterNamedLevel()
{
    // A class may be registered once per process, while several tests can call this. The
    // initialiser of a local static runs on the first call only.
    static const bool once = []
    {
        rt::ClassBuilder<OwnLimits>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "OwnLimits")
            .TORVO_RT_FIELD(OwnLimits, m_left)
            .TORVO_RT_FIELD(OwnLimits, m_top)
            .TORVO_RT_FIELD(OwnLimits, m_width)
            .TORVO_RT_FIELD(OwnLimits, m_height);
        using L = NamedLevel;
        rt::ClassBuilder<L, TorvoEngine::MonoBehaviour>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                        "NamedLevel")
            .TORVO_RT_FIELD(L, m_state)
            .TORVO_RT_FIELD(L, m_limits)
            .TORVO_RT_FIELD(L, m_running)
            .TORVO_RT_FIELD(L, m_requested)
            .TORVO_RT_FIELD(L, m_finished)
            .TORVO_RT_METHOD(L, get_GameState)
            .TORVO_RT_METHOD(L, SetGameState)
            .TORVO_RT_METHOD(L, get_CameraLimits)
            .TORVO_RT_METHOD(L, get_ContraptionRunning)
            .TORVO_RT_METHOD(L, OnPreviewFinished);
        return true;
    }();
    (void)once;
}

TEST_F(TouchCameraTest, WithoutAnInstalledLinkTheCameraAsksTheLevelControllerByName)
{
    RegisterNamedLevel();
    CameraLevelLink::s_link = nullptr;
    auto* level = gametest::Create<NamedLevel>();
    // The field runs from -10 to 50 in x and from -20 to 20 in y. Half its height is 20, and half
    // its width on a 3:2 screen also gives 30 / 1.5 = 20.
    level->m_limits = LevelCameraLimits::Make(-10.0f, 20.0f, 60.0f, 40.0f);
    level->m_state = 1;
    GameBehaviour::s_levelController = level;
    m_camera->Start();
    EXPECT_FLOAT_EQ(m_camera->m_maxSize, 20.0f);
    // A limits record of the level's own kind is read by its field names; any other object is no limits.
    auto* own = rt::NewObject<OwnLimits>();
    own->m_left = -15.0f;
    own->m_top = 7.0f;
    own->m_width = 30.0f;
    own->m_height = 14.0f;
    rt::Object* const limits = level->m_limits;
    struct Case
    {
        rt::Object* record;
        float maxSize, left;
    };
    // The second case hands over the level object itself, which is no limits record. The camera
    // then falls back to a field of 100 x 100 around the origin, with its left edge at -50. The
    // third case puts the first record back for the checks that follow.
    for (const Case& c : {Case{own, 7.0f, -15.0f}, Case{level, 20.0f, -50.0f}, Case{limits, 20.0f, -10.0f}})
    {
        level->m_limits = c.record;
        m_camera->Start();
        EXPECT_FLOAT_EQ(m_camera->m_maxSize, c.maxSize);
        EXPECT_FLOAT_EQ(m_camera->m_levelLimits->left, c.left);
    }
    // The wheel turned back while building asks for the overview by name.
    gametest::Engine().axis = -0.1f;
    Frame();
    EXPECT_EQ(level->m_requested, 4);
    EXPECT_EQ(m_camera->get_Mode(), TouchCameraInput::kModeBuildView);
    // Running without a running vehicle applies nothing; state 8 clamps the size and fits the view.
    level->m_state = 6;
    SetSize(30.0f);
    Frame();
    // The wheel axis is still set from the step before, and even so the size stays at 30, because
    // no vehicle is running.
    EXPECT_FLOAT_EQ(Size(), 30.0f);
    level->m_state = 8;
    Frame();
    EXPECT_FLOAT_EQ(Size(), 20.0f);
    // At size 20 on a 3:2 screen the view shows 30 units to each side, so its centre may not be
    // further left than -10 + 30 = 20.
    EXPECT_GE(Position().x, -10.0f + 1.5f * 20.0f - 1e-4f);
}

TEST_F(TouchCameraTest, AControllerWithoutTheMembersLooksLikeALevelInItsBuildingState)
{
    CameraLevelLink::s_link = nullptr;
    m_camera->Start();
    EXPECT_FLOAT_EQ(m_camera->m_maxSize, 20.0f); // the 100 x 100 field
    Frame();
    EXPECT_EQ(m_camera->get_Mode(), TouchCameraInput::kModeBuildView);
}
// A camera path of the level's kind, used when the game has none registered: points of (x, y, size)
// flown over the duration, finished at its end.
struct StandInPathPoint : rt::Object
{
    float m_x, m_y, m_size;
};
struct StandInPath : TorvoEngine::MonoBehaviour
{
    rt::List<rt::Object*>* m_points;
    float m_duration;
    float m_time;
    bool m_finished;
    void Ctor()
    {
        m_points = rt::NewObject<rt::List<rt::Object*>>();
        m_duration = 1.0f;
    }
    rt::List<rt::Object*>* get_Points() { return m_points; }
    bool get_IsFinished() { return m_finished; }
    // The position and the size are written only while the flight lasts. On the call that finishes
    // it the caller's values stay as the last step left them.
    void Advance(Vector3* position, float* size, bool pressed)
    {
        const int32_t n = m_points->get_Count();
        // Holding the pointer down flies the path three times as fast.
        m_time += gametest::Engine().deltaTime * (pressed ? 3.0f : 1.0f);
        // A duration below one second counts as one second. An empty path finishes at its first
        // call.
        if (n == 0 || m_time >= std::max(m_duration, 1.0f))
        {
            m_finished = true;
            return;
        }
        // The fraction of time flown is spread evenly over the legs, whatever their length. With
        // five points and two seconds, 0.75 seconds give 0.375 x 4 = 1.5, which is halfway along
        // the second leg.
        const float along = m_time / std::max(m_duration, 1.0f) * static_cast<float>(std::max(n - 1, 1));
        // The leg is held at the last pair of points, and with a single point both ends are that
        // point and the blend is 0.
        const int32_t leg = std::min(static_cast<int32_t>(along), std::max(n - 2, 0));
        auto* a = static_cast<StandInPathPoint*>(m_points->get_Item(leg));
        auto* b = static_cast<StandInPathPoint*>(m_points->get_Item(std::min(leg + 1, n - 1)));
        const float f = n > 1 ? along - static_cast<float>(leg) : 0.0f;
        position->x = a->m_x + (b->m_x - a->m_x) * f;
        position->y = a->m_y + (b->m_y - a->m_y) * f;
        *size = a->m_size + (b->m_size - a->m_size) * f;
    }
};

// A level mode that offers an opening camera tour.
struct TourMode : rt::Object
{
    // The camera reaches this by its field name, through the level's get_GameModeData.
    rt::List<CameraTourPoint*>* m_cameraTour;
};

// A level controller with the members the default path is built from, and its mode.
struct PathLevel : TorvoEngine::MonoBehaviour
{
    int32_t m_state;
    float m_previewDuration;
    Vector3 m_constructionPosition;
    // Only z is used as a distance, and its sign does not matter: both -9 and 12 serve as sizes in
    // the tests below.
    Vector3 m_buildViewSetting;
    int32_t m_finished;
    TourMode* m_mode;
    // The finder is a static method, so its answer has to be static too. It outlives a test, and
    // each test that depends on it sets it before starting the camera.
    static inline TorvoEngine::Transform* s_target = nullptr;
    TourMode* get_GameModeData() { return m_mode; }

    int32_t get_GameState() { return m_state; }
    rt::Object* get_CameraLimits() { return LevelCameraLimits::Make(-15.0f, 7.0f, 30.0f, 14.0f); }
    void OnPreviewFinished() { ++m_finished; }
    static TorvoEngine::Transform* FindPreviewTarget() { return s_target; }
    // The z of both offsets carries a view size. The preview uses half of it, 10 / 2 = 5, and the
    // build view uses it whole.
    static inline Vector3 s_previewOffset{1.0f, 2.0f, 10.0f};
    static inline Vector3 s_buildOffset{0.0f, 1.0f, 6.0f};
    Vector3 get_PreviewTargetOffset() { return s_previewOffset; }
    Vector3 get_BuildViewOffset() { return s_buildOffset; }
};

void RegisterPathLevel()
{
    static const bool once = []
    {
        rt::Image* image = rt::ImageGetOrCreate("GameTests.dll");
        // The game's own path classes when they are registered; else ones of the same names.
        if (rt::ClassFromName("", "CameraPath") == nullptr)
        {
            rt::ClassBuilder<StandInPathPoint>(image, "", "CameraPathPoint")
                .TORVO_RT_FIELD(StandInPathPoint, m_x)
                .TORVO_RT_FIELD(StandInPathPoint, m_y)
                .TORVO_RT_FIELD(StandInPathPoint, m_size);
            using P = StandInPath;
            rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "", "CameraPath")
                .TORVO_RT_FIELD(P, m_points)
                .TORVO_RT_FIELD(P, m_duration)
                .TORVO_RT_FIELD(P, m_time)
                .TORVO_RT_FIELD(P, m_finished)
                .constructor<&P::Ctor>()
                .TORVO_RT_METHOD(P, get_Points)
                .TORVO_RT_METHOD(P, get_IsFinished)
                .TORVO_RT_METHOD(P, Advance);
        }
        rt::ClassBuilder<TourMode>(image, "GameTests", "TourMode")
            .TORVO_RT_FIELD(TourMode, m_cameraTour);
        using L = PathLevel;
        rt::ClassBuilder<L, TorvoEngine::MonoBehaviour>(image, "GameTests", "PathLevel")
            .TORVO_RT_FIELD(L, m_state)
            .TORVO_RT_FIELD(L, m_previewDuration)
            .TORVO_RT_FIELD(L, m_constructionPosition)
            .TORVO_RT_FIELD(L, m_buildViewSetting)
            .TORVO_RT_FIELD(L, m_finished)
            .TORVO_RT_FIELD(L, m_mode)
            .TORVO_RT_METHOD(L, get_GameModeData)
            .TORVO_RT_METHOD(L, get_GameState)
            .TORVO_RT_METHOD(L, get_CameraLimits)
            .TORVO_RT_METHOD(L, OnPreviewFinished)
            .TORVO_RT_METHOD(L, FindPreviewTarget,
                                           rt::MethodAttr::Public | rt::MethodAttr::Static)
            .TORVO_RT_METHOD(L, get_PreviewTargetOffset)
            .TORVO_RT_METHOD(L, get_BuildViewOffset);
        return true;
    }();
    (void)once;
}

TEST_F(TouchCameraTest, ALevelWithoutViewSizesKeepsTheCameraAtItsMinimumSize)
{
    RegisterPathLevel();
    CameraLevelLink::s_link = nullptr;
    auto* level = gametest::Create<PathLevel>();
    level->m_state = 2;
    level->m_previewDuration = 1.0f;
    GameBehaviour::s_levelController = level;
    auto* target = gametest::Create<gametest::Plain>();
    PathLevel::s_target = target->get_transform();
    PathLevel::s_previewOffset = Vector3{0.0f, 0.0f, 0.0f};
    PathLevel::s_buildOffset = Vector3{0.0f, 0.0f, 0.0f};
    m_camera->Start();
    // The path was built inside Start, so the offsets can be put back at once for the tests that
    // come after.
    PathLevel::s_previewOffset = Vector3{1.0f, 2.0f, 10.0f};
    PathLevel::s_buildOffset = Vector3{0.0f, 1.0f, 6.0f};
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 7.0f);
    // The preview's start, its flight and the build view each run for a second. In none of them
    // may a size of zero from the path reach the view.
    for (int32_t state : {2, 3, 1})
    {
        level->m_state = state;
        for (int i = 0; i < 60; ++i)
            Frame();
        EXPECT_GE(Size(), 7.0f) << "state " << state;
    }
}

// A build view offset without a size (the cake race's (0, 0, 0)) keeps its place on the construction spot
// and takes its size from the level's own build view distance, so the view still fits the grid; a level
// without one stays at the camera's minimum size.
TEST_F(TouchCameraTest, ABuildViewOffsetWithoutASizeShowsTheLevelsOwnBuildView)
{
    RegisterPathLevel();
    struct Row
    {
        Vector3 offset, setting;
        float x, y, size, buildViewSize;
    };
    // The place is the construction spot plus the offset: -5 + 2 = -3 and -1 + 1 = 0 in the second
    // row. An offset with a size keeps it, as the third row does with its 6. In the last row the
    // path's own size stays 0, and only the camera replaces it with 7.
    const Row rows[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -9.0f}, -5.0f, -1.0f, 9.0f, 9.0f},
        {{2.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 12.0f}, -3.0f, 0.0f, 12.0f, 12.0f},
        {{0.0f, 1.0f, 6.0f}, {0.0f, 0.0f, -9.0f}, -5.0f, 0.0f, 6.0f, 6.0f},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -5.0f, -1.0f, 0.0f, 7.0f},
    };
    for (const Row& r : rows)
    {
        CameraLevelLink::s_link = nullptr;
        auto* level = gametest::Create<PathLevel>();
        level->m_state = 2;
        level->m_previewDuration = 1.0f;
        level->m_constructionPosition = Vector3{-5.0f, -1.0f, 0.0f};
        level->m_buildViewSetting = r.setting;
        GameBehaviour::s_levelController = level;
        auto* target = gametest::Create<gametest::Plain>();
        PathLevel::s_target = target->get_transform();
        PathLevel::s_buildOffset = r.offset;
        // A camera of its own (a camera keeps the path it found on its object).
        auto* camera = gametest::Create<TouchCameraInput>();
        auto* view = static_cast<TorvoEngine::Camera*>(
            gametest::AddSibling(camera, rt::ClassOf<TorvoEngine::Camera>()));
        GameBehaviour::s_currentCamera = view;
        camera->Start();
        LevelCameraPathPoint last{};
        // The results are copied out first and everything shared is put back before the first
        // check, because a failing ASSERT leaves the test at once.
        const bool found = CameraLevelLink::Get().pathPoint(camera, -1, &last);
        const float buildViewSize = camera->m_buildViewSize;
        CameraLevelLink::UnregisterCamera(camera);
        GameBehaviour::s_currentCamera = m_view;
        PathLevel::s_buildOffset = Vector3{0.0f, 1.0f, 6.0f};
        PathLevel::s_target = nullptr;
        ASSERT_TRUE(found) << r.size;
        EXPECT_FLOAT_EQ(last.x, r.x) << r.size;
        EXPECT_FLOAT_EQ(last.y, r.y) << r.size;
        EXPECT_FLOAT_EQ(last.size, r.size);
        EXPECT_FLOAT_EQ(buildViewSize, r.buildViewSize) << r.size;
    }
}

TEST_F(TouchCameraTest, WithoutAPathTheCameraBuildsTheDefaultOneThroughTheLevelByName)
{
    SixteenByNine();
    RegisterPathLevel();
    CameraLevelLink::s_link = nullptr;
    auto* level = gametest::Create<PathLevel>();
    level->m_state = 2;
    level->m_previewDuration = 2.0f;
    level->m_constructionPosition = Vector3{-5.0f, -1.0f, 0.0f};
    GameBehaviour::s_levelController = level;
    auto* target = gametest::Create<gametest::Plain>();
    gametest::NativeOf(target->get_gameObject())->position = Vector3{10.0f, 3.0f, 0.0f};
    PathLevel::s_target = target->get_transform();
    m_camera->Start();
    // Twice the preview target plus the offset at half its z, the level's centre at the largest size,
    // twice the build view.
    CameraLevelLink& link = CameraLevelLink::Get();
    struct Row
    {
        int32_t index;
        float x, y, size;
    };
    // The preview target at (10, 3) plus the offset (1, 2) gives (11, 5). The middle point is the
    // centre of the 30 x 14 level at its largest size, 7. The build view is (-5, -1) plus (0, 1),
    // at size 6.
    for (const Row& r : {Row{0, 11.0f, 5.0f, 5.0f}, Row{1, 11.0f, 5.0f, 5.0f}, Row{2, 0.0f, 0.0f, 7.0f},
                         Row{3, -5.0f, 0.0f, 6.0f}, Row{-1, -5.0f, 0.0f, 6.0f}})
    {
        LevelCameraPathPoint p{};
        ASSERT_TRUE(link.pathPoint(m_camera, r.index, &p)) << r.index;
        EXPECT_FLOAT_EQ(p.x, r.x) << r.index;
        EXPECT_FLOAT_EQ(p.y, r.y) << r.index;
        EXPECT_FLOAT_EQ(p.size, r.size) << r.index;
    }
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 6.0f);
    EXPECT_FLOAT_EQ(level->m_previewDuration, 2.0f);
    // A second start finds the path on the object and keeps it.
    m_camera->Start();
    LevelCameraPathPoint last{};
    ASSERT_TRUE(link.pathPoint(m_camera, -1, &last));
    EXPECT_FLOAT_EQ(last.x, -5.0f);
    // The preview starts on the first point and flies the path to its end in its duration.
    Frame();
    EXPECT_FLOAT_EQ(Size(), 5.0f);
    level->m_state = 3;
    int frames = 0;
    // Two seconds at 60 frames per second make about 120 frames. The bound of 200 ends the loop if
    // the level is never told.
    while (level->m_finished == 0 && frames < 200)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(level->m_finished, 1);
    EXPECT_NEAR(frames, 120, 2);
    PathLevel::s_target = nullptr;
}

TEST_F(TouchCameraTest, TheModesTourOfThreeOrMorePointsReplacesTheDefaultPathAndIsFlownInThePreview)
{
    SixteenByNine();
    RegisterPathLevel();
    CameraLevelLink::s_link = nullptr;
    auto* level = gametest::Create<PathLevel>();
    level->m_state = 2;
    level->m_previewDuration = 2.0f;
    level->m_mode = rt::NewObject<TourMode>();
    GameBehaviour::s_levelController = level;
    PathLevel::s_target = nullptr;
    auto* points = rt::NewObject<rt::List<CameraTourPoint*>>();
    level->m_mode->m_cameraTour = points;
    // One point is no tour: without a preview target the camera has no path at all.
    points->Add(rt::NewObject<CameraTourPoint>(TorvoEngine::Vector2{-8.0f, 0.0f}, 3.0f, 3));
    m_camera->Start();
    EXPECT_FALSE(m_camera->m_hasPath);
    EXPECT_FALSE(TorvoEngine::Object::op_Implicit(m_camera->GetComponent<CameraTourPath>()));

    // With these three the tour has four points. The last one, (2, 1) at zoom 4, becomes the build
    // view.
    for (TorvoEngine::Vector2 at : {TorvoEngine::Vector2{0.0f, 2.0f}, TorvoEngine::Vector2{8.0f, -1.0f},
                                    TorvoEngine::Vector2{2.0f, 1.0f}})
        points->Add(rt::NewObject<CameraTourPoint>(at, at.x == 8.0f ? 3.0f : 4.0f, 3));
    m_camera->Start();
    ASSERT_TRUE(m_camera->m_hasPath);
    auto* tour = m_camera->GetComponent<CameraTourPath>();
    ASSERT_TRUE(TorvoEngine::Object::op_Implicit(tour));
    EXPECT_FLOAT_EQ(tour->m_duration, 2.0f);
    EXPECT_FLOAT_EQ(level->m_previewDuration, 2.0f);
    // The build view is the tour's last point, as the tour's own start leaves it (here the build
    // configuration's wider view, set after the camera's start).
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 4.0f);
    auto* config = gametest::Create<BuildConfig>();
    config->m_data = rt::NewObject<BuildConfigData>();
    config->m_data->m_option10 = true;
    // The tour adjusts its last point in its own Start, called here by hand after the camera's.
    // The zoom goes from 4 to 4.35, and the camera picks this up later, as the last check shows.
    tour->Start();
    CameraLevelLink& link = CameraLevelLink::Get();
    LevelCameraPathPoint first{}, last{};
    ASSERT_TRUE(link.pathPoint(m_camera, 0, &first));
    ASSERT_TRUE(link.pathPoint(m_camera, -1, &last));
    EXPECT_FLOAT_EQ(first.x, -8.0f);
    EXPECT_FLOAT_EQ(first.size, 3.0f);
    EXPECT_FLOAT_EQ(last.x, 2.0f);
    EXPECT_FLOAT_EQ(last.y, 1.0f);
    // The preview starts on the first point and flies the tour within its duration, ending on the last.
    Frame();
    EXPECT_FLOAT_EQ(Position().x, -8.0f);
    EXPECT_FLOAT_EQ(Size(), 3.0f);
    level->m_state = 3;
    int frames = 0;
    while (level->m_finished == 0 && frames < 300)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(level->m_finished, 1);
    // The flight has to use a good part of its two seconds but may not outlast them by more than
    // two frames.
    EXPECT_GT(frames, 60);
    EXPECT_LE(frames, 122);
    EXPECT_LT(std::hypot(Position().x - 2.0f, Position().y - 1.0f), 0.5f);
    EXPECT_NEAR(Size(), 4.35f, 0.5f);
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, 4.35f);
}

TEST_F(TouchCameraTest, TheWiderBuildViewEndsTheTourFurtherOutOnlyWhenItIsATour)
{
    auto* config = gametest::Create<BuildConfig>();
    config->m_data = rt::NewObject<BuildConfigData>();
    struct Row
    {
        bool option10;
        int32_t points;
        float lastZoom;
    };
    // The flag adds 0.35 to the last zoom only from three points on. With two points the path
    // stays as it was given.
    for (const Row& r : {Row{false, 3, 4.0f}, Row{true, 3, 4.35f}, Row{true, 2, 4.0f}})
    {
        config->m_data->m_option10 = r.option10;
        // Starting a tour changes its last point for good, so each row builds a new one.
        auto* tour = gametest::Create<CameraTourPath>();
        for (int32_t i = 0; i < r.points; ++i)
            tour->m_points->Add(rt::NewObject<CameraTourPoint>(
                TorvoEngine::Vector2{static_cast<float>(i), 0.0f}, i + 1 == r.points ? 4.0f : 2.0f, 3));
        tour->Start();
        EXPECT_FLOAT_EQ(tour->m_points->get_Item(tour->m_points->get_Count() - 1)->m_zoom, r.lastZoom)
            << r.option10 << " " << r.points;
    }
}

// A parts bar of two or more rows over a grid of seven or more rows ends the tour half a unit lower and
// half a unit further out; the bar's most rows become the rows it has either way.
TEST_F(TouchCameraTest, ATallPartsBarOverATallGridEndsTheTourLowerAndFurtherOut)
{
    auto* level = gametest::Create<LevelManager>();
    GameBehaviour::s_levelController = level;
    gametest::Create<ConstructionScreen>();
    auto* bar = gametest::Create<PartsBar>();
    bar->m_grid = gametest::Create<ScrollingItemGrid>();
    struct Row
    {
        int32_t barRows, gridRows;
        float lastY, lastZoom;
    };
    // Both conditions are needed: two bar rows over six grid rows change nothing, and neither does
    // one bar row over nine. Two over seven move the end from y 1 to 0.5 and the zoom from 4 to
    // 4.5.
    for (const Row& r :
         {Row{1, 9, 1.0f, 4.0f}, Row{2, 6, 1.0f, 4.0f}, Row{2, 7, 0.5f, 4.5f}, Row{3, 8, 0.5f, 4.5f}})
    {
        bar->m_grid->m_rows = r.barRows;
        // The most rows are set back to 1 for every row of the table, so the value checked at the
        // end must come from this tour's Start.
        bar->m_grid->m_maxRows = 1;
        level->m_gridRows = r.gridRows;
        auto* tour = gametest::Create<CameraTourPath>();
        for (int32_t i = 0; i < 3; ++i)
            tour->m_points->Add(rt::NewObject<CameraTourPoint>(
                TorvoEngine::Vector2{static_cast<float>(i), 1.0f}, i == 2 ? 4.0f : 2.0f, 3));
        tour->Start();
        CameraTourPoint* last = tour->m_points->get_Item(tour->m_points->get_Count() - 1);
        EXPECT_FLOAT_EQ(last->m_position.y, r.lastY)
            << r.barRows << " bar rows, " << r.gridRows << " grid rows";
        EXPECT_FLOAT_EQ(last->m_zoom, r.lastZoom) << r.barRows << " bar rows, " << r.gridRows << " grid rows";
        EXPECT_EQ(bar->m_grid->m_maxRows, r.barRows);
    }
    GameBehaviour::s_levelController = nullptr;
}

TEST_F(TouchCameraTest, WithoutAPreviewTargetOrPathTheCameraHasNoPath)
{
    RegisterPathLevel();
    CameraLevelLink::s_link = nullptr;
    auto* level = gametest::Create<PathLevel>();
    level->m_state = 2;
    GameBehaviour::s_levelController = level;
    PathLevel::s_target = nullptr;
    m_camera->Start();
    EXPECT_FALSE(m_camera->m_hasPath);
    // Without a last point to take a size from, the build view falls back to the camera's smallest
    // size.
    EXPECT_FLOAT_EQ(m_camera->m_buildViewSize, m_camera->m_minSize);
    Frame();
    EXPECT_EQ(level->m_finished, 0);
}
// The level's record of its camera, used when the game has none registered.
struct StandInCameraRecord : rt::Object
{
    static inline TorvoEngine::MonoBehaviour* s_controller = nullptr;
};

rt::Object* LevelsCamera()
{
    static const bool once = []
    {
        if (rt::ClassFromName("", "LevelCameraLink") == nullptr)
            rt::ClassBuilder<StandInCameraRecord>(rt::ImageGetOrCreate("GameTests.dll"), "",
                                                  "LevelCameraLink")
                .TORVO_RT_STATIC_FIELD(StandInCameraRecord, s_controller, rt::FieldAttr::Public);
        return true;
    }();
    (void)once;
    rt::Object* value = nullptr;
    rt::FieldGetStaticValue(
        rt::ClassGetFieldFromName(rt::ClassFromName("", "LevelCameraLink"), "s_controller"), &value);
    return value;
}

TEST_F(TouchCameraTest, TheCameraIsTheLevelsCameraFromItsSetUpUntilItIsDestroyed)
{
    // The call is made for its registration: the record's class has to exist before the camera
    // starts and writes itself into it.
    LevelsCamera();
    m_camera->Start();
    EXPECT_EQ(LevelsCamera(), m_camera);
    // Another camera going away leaves the record alone.
    auto* other = gametest::Create<TouchCameraInput>();
    // The camera clears the record only if it is the one named there, so a second camera may be
    // destroyed at any time.
    other->OnDestroy();
    EXPECT_EQ(LevelsCamera(), m_camera);
    m_camera->OnDestroy();
    EXPECT_EQ(LevelsCamera(), nullptr);
}

struct BirdCase
{
    const char* name;
    float x;
    int32_t state;
    float wakeMeter;
    float sizeStep;
};

class TouchCameraBirds : public TouchCameraTest, public testing::WithParamInterface<BirdCase>
{
};

// The vehicle fills the middle of a size-7 view (x within 10.5). An awake bird nearby or a flying
// bird anywhere widens the rectangle to keep in view by its box (x - 8 to x + 4): the view grows at
// the slower widened rate, 2 (the clamped overflow) x 4 per second.
TEST_P(TouchCameraBirds, AwakeBirdsNearbyAndFlyingBirdsWidenTheAutoZoom)
{
    const BirdCase& c = GetParam();
    SetLimits(-500.0f, 500.0f, 1000.0f, 1000.0f);
    m_camera->Start();
    auto* bird = gametest::Create<Bird>();
    // The camera finds birds by this tag, so the tag has to be set before the frame runs.
    gametest::NativeOf(bird->get_gameObject())->tag = TouchCameraInput::kBirdTag;
    gametest::NativeOf(bird->get_gameObject())->position = Vector3{c.x, 0.0f, 0.0f};
    bird->m_state = c.state;
    bird->m_wakeMeter = c.wakeMeter;
    RunVehicle(0.0f, 0.0f, Vector3{});
    PlaceCamera(0.0f, 0.0f);
    Frame();
    // A bird at 12 has its box from 4 to 16, which is 5.5 beyond the view's edge at 10.5. That is
    // clamped to 2, and 2 x 4 / 60 = 0.133 is the step of one frame.
    EXPECT_NEAR(Size() - 7.0f, c.sizeStep, 1e-5f);
}

// A sleeping bird counts once its wake meter has reached 1, while a settled one does not count
// even at 3. At x = 200 only the flying bird still widens the view.
INSTANTIATE_TEST_SUITE_P(Birds, TouchCameraBirds,
                         testing::Values(BirdCase{"AsleepNearby", 12, Bird::Sleeping, 0.5f, 0},
                                         BirdCase{"StirringNearby", 12, Bird::Sleeping, 1.0f, 8.0f / 60.0f},
                                         BirdCase{"AwakeNearby", 12, Bird::Waiting, 0.0f, 8.0f / 60.0f},
                                         BirdCase{"SettledNearby", 12, Bird::Settled, 3.0f, 0},
                                         BirdCase{"AwakeFarAway", 200, Bird::Waiting, 0.0f, 0},
                                         BirdCase{"FlyingFarAway", 200, Bird::Flying, 0.0f, 8.0f / 60.0f}),
                         [](const testing::TestParamInfo<BirdCase>& info) { return info.param.name; });

TEST_F(TouchCameraTest, ABirdWakingUpTurnsTheAutoZoomBackOnUnlessThePlayerHasControl)
{
    m_camera->OnEnable();
    // The event reaches the camera because OnEnable has subscribed it. While the player has
    // control the automatic zoom stays off.
    for (bool control : {true, false})
    {
        m_camera->m_autoZoom = false;
        m_camera->m_userControl = control;
        EventManager::Send<BirdWakeUpEvent>(BirdWakeUpEvent{nullptr});
        EXPECT_EQ(m_camera->m_autoZoom, !control);
    }
    m_camera->OnDisable();
    m_camera->m_autoZoom = false;
    m_camera->m_userControl = false;
    // The player does not have control here, so the event would turn the zoom on if OnDisable had
    // left the camera subscribed.
    EventManager::Send<BirdWakeUpEvent>(BirdWakeUpEvent{nullptr});
    EXPECT_FALSE(m_camera->m_autoZoom);
}

int g_snapshotsTaken = 0;
struct SnapshotWatcher : rt::Object
{
    void OnTaken() { ++g_snapshotsTaken; }
};

TEST_F(TouchCameraTest, ASnapshotSwitchesTheObjectsSnapshotComponentOnAndTellsTheHandlerOnce)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<SnapshotWatcher>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                          "SnapshotWatcher")
            .TORVO_RT_METHOD(SnapshotWatcher, OnTaken);
    }
    auto* handler =
        rt::NewDelegate<SnapshotTakenHandler, &SnapshotWatcher::OnTaken>(rt::NewObject<SnapshotWatcher>());
    // The counter is shared by the whole process, so it starts from zero in each run of the test.
    g_snapshotsTaken = 0;
    EXPECT_FALSE(m_camera->TakeSnapshot(handler)) << "an object without a snapshot component";

    auto* snapshot =
        static_cast<SnapshotCamera*>(gametest::AddSibling(m_camera, rt::ClassOf<SnapshotCamera>()));
    // The component wakes before the camera starts, since the camera's Start looks it up on its
    // object and switches it off.
    snapshot->Awake();
    m_camera->Start();
    ASSERT_EQ(m_camera->m_snapshotCamera, snapshot);
    EXPECT_FALSE(snapshot->get_enabled()) << "off until a picture is wanted";
    ASSERT_TRUE(m_camera->TakeSnapshot(handler));
    EXPECT_TRUE(snapshot->get_enabled());
    EXPECT_EQ(g_snapshotsTaken, 0) << "the picture is taken in the component's next frame";
    // The capture is called without any textures, so the copy to the screen is replaced by one
    // that does nothing. The replaced body is put back at the end of the test.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Graphics_Blit>([](TorvoEngine::Texture*, TorvoEngine::RenderTexture*) {});
    // Emptying the log first makes the check for a single line count only what the capture writes.
    gametest::LogLines().clear();
    snapshot->OnRenderImage(nullptr, nullptr); // the capture frame
    EXPECT_EQ(g_snapshotsTaken, 0) << "told when the flash is over";
    // The photo plug-in took it: without a graphics device here, its failure line.
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find(game::CameraRoll::kFailedText), std::string::npos);
    EXPECT_EQ(snapshot->get_TakenCount(), 1);
    snapshot->OnRenderImage(nullptr, nullptr); // the one frame of a flash of no length
    EXPECT_FALSE(snapshot->get_enabled()) << "it switches itself off";
    // The handler is told when the component is disabled and not in the capture itself. The test
    // engine's switch is followed by hand with this call.
    snapshot->OnDisable();
    EXPECT_EQ(g_snapshotsTaken, 1);
    // Switched on again, it takes one more picture for the new handler only.
    snapshot->OnEnable();
    ASSERT_TRUE(m_camera->TakeSnapshot(handler));
    snapshot->OnRenderImage(nullptr, nullptr);
    snapshot->OnRenderImage(nullptr, nullptr);
    snapshot->OnDisable();
    // Three would mean that the handler of the first picture had stayed registered and was told
    // again.
    EXPECT_EQ(g_snapshotsTaken, 2);
    EXPECT_EQ(snapshot->get_TakenCount(), 2);
    gametest::PutBackBodies();
}
} // namespace
