/*
 * Checks the base ScreenManager through two small subclasses: one records the calls the base makes
 * on its virtual methods, the other supplies just a size so that the defaults show through. Tables
 * of cases drive the resolution requests and the allowed-orientation mask, while single tests
 * cover cursor and focus, the default orientation, registration and the blit texture. The rotation
 * hook, the registered manager and the current graphics device are global, so the tests that set
 * them also see to it that they are null again at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/Object.h"
#include "engine/textures/LowerResBlitTexture.h"

namespace
{
// A screen of 640 x 480 at 50 Hz that records what the base asks of the platform.
class RecordingScreen : public ScreenManager
{
public:
    // One set of arguments, used both for resolutions applied and for resolutions requested.
    struct Applied
    {
        int32_t width, height;
        bool fullScreen;
        int32_t refreshRate;
    };

    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
    // The base would report a refresh rate of 0; 50 lets the tests tell a rate taken from the
    // current state from one that was never filled in.
    ScreenResolution GetCurrentResolution() const override { return {640, 480, 50}; }
    bool IsFullScreen() const override { return m_FullScreenNow; }
    // Records without changing the reported size or mode, so the current state stays 640 x 480
    // however often a resolution is applied.
    bool SetResolutionImmediate(int32_t w, int32_t h, bool fs, int32_t rr) override
    {
        m_Applied.push_back({w, h, fs, rr});
        return true;
    }
    void RequestResolution(int32_t w, int32_t h, bool fs, int32_t rr) override
    {
        m_Requested.push_back({w, h, fs, rr});
        // The base still has to store the values, otherwise nothing would be pending after a
        // recorded request.
        ScreenManager::RequestResolution(w, h, fs, rr);
    }
    int32_t GetCursorLockState() const override { return m_LockState; }
    // Does not touch m_LockState, which the test sets by hand; the list therefore holds just the
    // calls the base made.
    void SetCursorLockState(int32_t state) override { m_LockStates.push_back(state); }
    void SetCursorOption1(bool visible) override
    {
        m_CursorOption1.push_back(visible);
        m_PreservedCursorByte = 7; // a platform that keeps its own cursor state in the preserved byte
    }
    uint8_t PreservedByte() const { return m_PreservedCursorByte; }
    // Pending requests as the script setters leave them, -1 meaning none.
    void SetPending(int32_t w, int32_t h, int32_t fs, int32_t rr)
    {
        // Written straight to the protected fields, so single values can be left at -1 and
        // m_Requested gets no entry.
        m_RequestedWidth = w;
        m_RequestedHeight = h;
        m_RequestedFullScreen = fs;
        m_RequestedRefreshRate = rr;
    }

    bool m_FullScreenNow = false;
    int32_t m_LockState = 0;
    std::vector<Applied> m_Applied;
    std::vector<Applied> m_Requested;
    std::vector<int32_t> m_LockStates;
    std::vector<bool> m_CursorOption1;
};

// EXPECT_EQ on Applied needs this operator. It sits in the same namespace as the type so that
// argument-dependent lookup finds it from inside GoogleTest.
bool operator==(const RecordingScreen::Applied& a, const RecordingScreen::Applied& b)
{
    return a.width == b.width && a.height == b.height && a.fullScreen == b.fullScreen &&
           a.refreshRate == b.refreshRate;
}

// A screen that keeps every base behaviour except the two sizes.
class PlainScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 200; }
};

// Global because the rotation hook is a plain function pointer, and a lambda with a capture does
// not convert to one.
int g_RotationAsks = 0;

// A null device that notes the ID of each native texture unregistered through it, then lets the
// base do the real removal so that later lookups find nothing.
class UnregisterRecordingDevice : public GfxDeviceNull
{
public:
    void UnregisterNativeTexture(TextureID texture) override
    {
        unregistered.push_back(texture.m_ID);
        GfxDeviceNull::UnregisterNativeTexture(texture);
    }
    std::vector<uint32_t> unregistered;
};
} // namespace

// One row: the pending values, the mode the screen is in, and the resolution that should reach the
// platform. The field expected is compared only when applies is true.
struct ApplyCase
{
    const char* name;
    int32_t width, height, fullScreen, refreshRate; // -1: not requested
    bool currentlyFullScreen;
    bool applies;
    RecordingScreen::Applied expected;
};

class ScreenRequestApply : public ::testing::TestWithParam<ApplyCase>
{
};

// Runs two frames on one screen: the first applies what is pending in a single call, the second
// must find nothing left.
TEST_P(ScreenRequestApply, AppliesPendingRequestsOverTheCurrentStateThenClearsThem)
{
    const ApplyCase& c = GetParam();
    RecordingScreen screen;
    screen.m_FullScreenNow = c.currentlyFullScreen;
    screen.SetPending(c.width, c.height, c.fullScreen, c.refreshRate);

    EXPECT_EQ(c.applies, screen.ApplyRequestedResolution());
    if (c.applies)
    {
        // ASSERT rather than EXPECT, since the next line indexes the list and must not run on an
        // empty one.
        ASSERT_EQ(1u, screen.m_Applied.size());
        EXPECT_EQ(c.expected, screen.m_Applied[0]);
    }
    else
        EXPECT_TRUE(screen.m_Applied.empty());
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    EXPECT_EQ(-1, screen.GetRequestedHeight());
    EXPECT_EQ(-1, screen.GetRequestedFullScreen());
    EXPECT_EQ(-1, screen.GetRequestedRefreshRate());
    // Applied once: the next frame has nothing to do.
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_EQ(c.applies ? 1u : 0u, screen.m_Applied.size());
    // Applying goes directly to SetResolutionImmediate; a detour through RequestResolution would
    // make the values pending again.
    EXPECT_TRUE(screen.m_Requested.empty());
}

// The single-value rows show that each field falls back on its own. OnlyFullScreenOff and
// ZeroSizesAreRequests guard the difference between 0, a real request, and -1, no request: a test
// for "greater than zero" would fail both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRequestApply,
    ::testing::Values(ApplyCase{"NothingPending", -1, -1, -1, -1, false, false, {}},
                      ApplyCase{"OnlyFullScreenOn", -1, -1, 1, -1, false, true, {640, 480, true, 50}},
                      ApplyCase{"OnlyFullScreenOff", -1, -1, 0, -1, true, true, {640, 480, false, 50}},
                      ApplyCase{"OnlyWidth", 800, -1, -1, -1, true, true, {800, 480, true, 50}},
                      ApplyCase{"OnlyHeight", -1, 600, -1, -1, false, true, {640, 600, false, 50}},
                      ApplyCase{"OnlyRefreshRate", -1, -1, -1, 30, false, true, {640, 480, false, 30}},
                      ApplyCase{"Everything", 1024, 768, 1, 60, false, true, {1024, 768, true, 60}},
                      ApplyCase{"ZeroSizesAreRequests", 0, 0, -1, -1, false, true, {0, 0, false, 50}}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST(ScreenManagerRequests, TheLastRequestOfAFrameWinsAndReapplyKeepsRequestsPending)
{
    RecordingScreen screen;
    screen.RequestResolution(100, 100, false, 10);
    screen.RequestResolution(1280, 720, true, 0);
    // Drops the two entries recorded above, so that the count below covers the reapply alone.
    screen.m_Requested.clear();

    // Reapply completes the pending values from the current state and requests them again.
    screen.SetPending(-1, 720, -1, -1);
    screen.ReapplyCurrentResolution();
    ASSERT_EQ(1u, screen.m_Requested.size());
    EXPECT_EQ((RecordingScreen::Applied{640, 720, false, 50}), screen.m_Requested[0]);
    EXPECT_TRUE(screen.m_Applied.empty());
    // The width had been -1; the reapply stored the current 640 as a request of its own.
    EXPECT_EQ(640, screen.GetRequestedWidth());

    // Replaces the pending 640 x 720 as a whole. The refresh rate 0 is passed on as 0, not swapped
    // for the current 50.
    screen.RequestResolution(1280, 720, true, 0);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    ASSERT_EQ(1u, screen.m_Applied.size());
    EXPECT_EQ((RecordingScreen::Applied{1280, 720, true, 0}), screen.m_Applied[0]);
}

// PlainScreen overrides the two pure virtual sizes and nothing else, so the values checked here
// are what a new platform subclass starts from.
TEST(ScreenManagerBase, DefaultsOfAPlatformThatReplacesNothing)
{
    PlainScreen screen;
    EXPECT_FALSE(screen.SetResolutionImmediate(1, 1, true, 1));
    EXPECT_TRUE(screen.GetResolutions().empty());
    const ScreenResolution current = screen.GetCurrentResolution();
    EXPECT_EQ(320, current.width);
    EXPECT_EQ(200, current.height);
    EXPECT_EQ(0, current.refreshRate);
    EXPECT_EQ(320, screen.GetDisplayResolution().width);
    EXPECT_EQ(-1, screen.GetSleepTimeout());
    EXPECT_EQ(0.0f, screen.GetDPI());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_FALSE(screen.NeedsOffscreenTarget());
    EXPECT_TRUE(screen.GetCursorOption1());
    EXPECT_TRUE(screen.GetCursorOption2());
    EXPECT_TRUE(screen.GetCursorOption3());
    EXPECT_FALSE(screen.GetCursorOption4());
    EXPECT_EQ(0, screen.GetCursorLockState());
    EXPECT_FALSE(screen.GetFocusFlag());
    EXPECT_EQ(kScreenPortrait, screen.GetOrientation());
    EXPECT_EQ(0, screen.GetRequestedOrientation());
    EXPECT_EQ(0, screen.GetAllowedOrientations());

    // The base applies by asking the platform, which by default changes nothing.
    screen.SetFullScreenRequest(true);
    // True although the base SetResolutionImmediate returns false: the result tells that a request
    // was consumed. The mode itself stays windowed, as the next line checks.
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_FALSE(screen.IsFullScreen());

    screen.RequestOrientation(kScreenLandscapeLeft);
    EXPECT_EQ(kScreenLandscapeLeft, screen.GetRequestedOrientation());
    // A request and the current orientation are separate values; only SetOrientation moves the
    // latter.
    EXPECT_EQ(kScreenPortrait, screen.GetOrientation());
    screen.SetOrientation(kScreenLandscapeRight);
    EXPECT_EQ(kScreenLandscapeRight, screen.GetOrientation());
}

// Focus is gained with lock state 0 and lost with lock state 1, which gives the recorded options
// true and then false.
TEST(ScreenManagerCursor, FocusShowsTheCursorOnlyWhenUnlockedAndKeepsThePreservedByte)
{
    RecordingScreen screen;
    screen.SetFocusFlag(true);
    screen.m_LockState = 1;
    screen.SetFocusFlag(false);
    EXPECT_FALSE(screen.GetFocusFlag());
    EXPECT_EQ((std::vector<bool>{true, false}), screen.m_CursorOption1);
    // The override wrote 7 during both focus changes; 1 is the initial value, put back after each.
    EXPECT_EQ(1, screen.PreservedByte());

    screen.SetCursorLockRequest(true);
    // Asking for the lock only stores the wish. Withdrawing it also sets lock state 0, the single
    // entry expected below.
    EXPECT_TRUE(screen.m_LockStates.empty());
    EXPECT_TRUE(screen.GetCursorLockRequest());
    screen.SetCursorLockRequest(false);
    EXPECT_EQ((std::vector<int32_t>{0}), screen.m_LockStates);
    EXPECT_FALSE(screen.GetCursorLockRequest());
}

// One row: the four settings flags in the order the setter takes them, the mask they should give,
// and the answer for each orientation code.
struct AllowedCase
{
    const char* name;
    bool portrait, upsideDown, landscapeRight, landscapeLeft;
    int32_t mask;
    bool allowed[6]; // orientation codes 0 to 5
};

class ScreenAllowedOrientations : public ::testing::TestWithParam<AllowedCase>
{
};

// Checks the mask itself, its reading through IsOrientationAllowed, and the number of hook calls.
TEST_P(ScreenAllowedOrientations, SettingsFlagsBecomeTheMaskAndEachChangeAsksForRotation)
{
    const AllowedCase& c = GetParam();
    PlainScreen screen;
    g_RotationAsks = 0;
    SetScreenRotationHook([] { ++g_RotationAsks; });
    // Every bit set first: the settings must clear as well as set.
    screen.SetAllowedOrientation(15, true);
    screen.SetAllowedOrientationsFromSettings(c.portrait, c.upsideDown, c.landscapeRight, c.landscapeLeft);
    // Removed before the checks, because the hook is global and would otherwise stay installed for
    // later tests.
    SetScreenRotationHook(nullptr);
    EXPECT_EQ(c.mask, screen.GetAllowedOrientations());
    // One call for the mask 15 above and one for each of the four flags, whether or not the bit
    // changed.
    EXPECT_EQ(5, g_RotationAsks);
    // Codes 0 and 5 lie just outside the range that has bits, so they must be refused even with
    // the mask at 15.
    for (int32_t o = 0; o <= 5; ++o)
    {
        EXPECT_EQ(c.allowed[o], screen.IsOrientationAllowed(o)) << "orientation " << o;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAllowedOrientations,
    ::testing::Values(
        AllowedCase{"None", false, false, false, false, 0, {false, false, false, false, false, false}},
        AllowedCase{"Portrait", true, false, false, false, 1, {false, true, false, false, false, false}},
        AllowedCase{"UpsideDown", false, true, false, false, 2, {false, false, true, false, false, false}},
        // Landscape right is orientation 4 (bit 3), landscape left orientation 3 (bit 2).
        AllowedCase{
            "LandscapeRight", false, false, true, false, 8, {false, false, false, false, true, false}},
        AllowedCase{"LandscapeLeft", false, false, false, true, 4, {false, false, false, true, false, false}},
        AllowedCase{"All", true, true, true, true, 15, {false, true, true, true, true, false}}),
    [](const ::testing::TestParamInfo<AllowedCase>& info) { return std::string(info.param.name); });

TEST(ScreenManagerOrientation, DefaultOrientationSettingBecomesARequest)
{
    const struct
    {
        int32_t setting;
        int32_t requested;
    } cases[] = {{0, kScreenPortrait},
                 {1, kScreenPortraitUpsideDown},
                 {2, kScreenLandscapeRight},
                 {3, kScreenLandscapeLeft},
                 {4, 0},
                 {-1, 0},
                 {5, 0}};
    // A fresh screen for each case: an unknown setting keeps the earlier request, so on a shared
    // screen setting 4 would still show the 3 left by the case before it.
    for (const auto& c : cases)
    {
        PlainScreen screen;
        screen.RequestDefaultOrientation(c.setting);
        EXPECT_EQ(c.requested, screen.GetRequestedOrientation()) << "setting " << c.setting;
    }
}

// Registers a manager that lives in an inner scope. Its destructor must clear the pointer, or the
// last check would find the address of a dead object.
TEST(ScreenManagerRegistry, TheRegisteredManagerIsTheOneAndGoesWithIt)
{
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    {
        PlainScreen screen;
        SetScreenManager(&screen);
        EXPECT_EQ(&screen, GetScreenManagerPtr());
    }
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
}

// Follows the blit texture from its lazy creation to its deletion, with a recording device
// installed for the second half.
TEST(LowerResBlitTextureTest, CreatedOnceHiddenAndReleasesOnlyItsTextureId)
{
    PlainScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, screen.GetLowerResBlitTexture());
    EXPECT_EQ(61u, texture->GetHideFlags());
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_EQ(texture, Object::IDToPointer(texture->GetInstanceID()));
    EXPECT_EQ(Texture::kClassID, texture->GetClassID());

    texture->SetSize(480, 320);
    EXPECT_EQ(480, texture->GetDataWidth());
    EXPECT_EQ(320, texture->GetDataHeight());
    EXPECT_EQ(Texture::kTextureDimension2D, texture->GetDimension());
    EXPECT_EQ(0, texture->GetRuntimeMemorySize());
    EXPECT_EQ(0, texture->GetStorageMemorySize());

    // The shell's GL texture is known to the device by the texture's ID; the texture going removes only
    // that entry and never deletes the texture.
    UnregisterRecordingDevice device;
    // Installed before the deletion, so that the texture's unregistration reaches this recorder.
    SetGfxDevice(&device);
    const TextureID id = device.CreateTextureID();
    device.RegisterNativeTexture(id, 1234, 2);
    EXPECT_EQ(1234, FindNativeTexture(id));
    texture->SetTextureID(id);
    // Read now because the object is gone when the last check looks the ID up.
    const int32_t instanceID = texture->GetInstanceID();
    Object::DeleteInstance(texture);
    // The device is a local object, so the global pointer to it is reset before the scope ends.
    SetGfxDevice(nullptr);
    // Exactly one unregistration, for this ID, and below no texture delete is counted: the GL
    // texture belongs to the shell, which goes on using it.
    EXPECT_EQ((std::vector<uint32_t>{id.m_ID}), device.unregistered);
    EXPECT_EQ(0, FindNativeTexture(id));
    EXPECT_EQ(0, device.GetCounters().textureDeletes);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
}
