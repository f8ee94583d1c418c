// The shell's engine-side services: the orientation numberings, the screen manager, deferred events,
// the native message queue, graphics device events and the entry points' small rules.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Classes/DeferredEvents.h"
#include "Classes/GfxDeviceEvents.h"
#include "Classes/NativeMessageQueue.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScreenOrientation.h"
#include "Classes/TorvoAppController.h"
#include "Classes/Torvo/Screenshot.h"
#include "engine/audio/AudioPluginEffect.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/PlatformInfo.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/textures/LowerResBlitTexture.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/UIKit.h"
#include "platform/gles/EAGL.h"

namespace
{
// Call log shared by several tests, whose captureless callbacks append to it. It is not emptied
// automatically: a test clears it before the part it wants to compare.
std::vector<std::string> g_Calls;

// Console lines written while it exists.
class ConsoleCapture
{
public:
    // Installs the hook for the lifetime of the object and remembers the one before it, so a
    // capture can sit in any scope. The lines of an earlier capture are discarded here. Two
    // captures alive at once would share the one static list.
    ConsoleCapture()
    {
        s_Lines.clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }
    static bool Hook(LogType, const char* format, va_list args)
    {
        // A longer line is cut to 511 characters plus the terminator, so expectations have to stay
        // below that length.
        char buffer[512];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Lines.emplace_back(buffer);
        return false;
    }
    // Static because the hook is a plain static function and has no object to write to.
    static std::vector<std::string> s_Lines;

private:
    ConsoleHook m_Previous;
};
std::vector<std::string> ConsoleCapture::s_Lines;

TEST(ScreenOrientationMapping, ThreeNumberingsMeetInOneTable)
{
    // Player settings' default orientation to the engine's code.
    const int32_t expected[][2] = {{0, kPortrait},      {1, kPortraitUpsideDown}, {2, kLandscapeRight},
                                   {3, kLandscapeLeft}, {4, kAutoRotation},       {9, kPortrait}};
    // The setting 9 lies outside the known range and falls back to portrait.
    for (const auto& row : expected)
        EXPECT_EQ(EngineOrientationFromDefaultSetting(row[0]), row[1]) << row[0];
    // The platform names the landscape values the other way round but shares the numbers.
    EXPECT_EQ(InterfaceOrientationFromEngine(kLandscapeLeft), ak::kOrientationLandscapeRight);
    EXPECT_EQ(InterfaceOrientationFromEngine(kLandscapeRight), ak::kOrientationLandscapeLeft);
    EXPECT_EQ(EngineOrientationFromInterface(ak::kOrientationPortraitUpsideDown), kPortraitUpsideDown);
    // Auto rotation is a wish and no single interface orientation, and a device lying face up has
    // no matching engine orientation either. Both directions answer 0 for "none".
    EXPECT_EQ(InterfaceOrientationFromEngine(kAutoRotation), 0);
    EXPECT_EQ(EngineOrientationFromInterface(ak::kDeviceOrientationFaceUp), 0);
    // The autorotation mask: the landscape-right flag allows engine orientation 4 (bit 8).
    const uint32_t right = AutorotationMaskFromSettings(false, false, true, false);
    EXPECT_EQ(right, 8u);
    EXPECT_TRUE(IsOrientationInAutorotationMask(right, kLandscapeRight));
    EXPECT_FALSE(IsOrientationInAutorotationMask(right, kLandscapeLeft));
    // An engine orientation n sits at bit 1 << (n - 1). The third flag set bit 8 above; the other
    // three flags together give 1 + 2 + 4 = 7.
    EXPECT_EQ(AutorotationMaskFromSettings(true, true, false, true), 7u);
    // The same orientation in the platform's mask is bit 1 << 4.
    EXPECT_EQ(InterfaceOrientationMaskFromAutorotationMask(right), 1u << ak::kOrientationLandscapeLeft);
    // The platform's mask uses 1 << n without the minus one, so the two masks cannot be exchanged
    // without this conversion, even though the orientation numbers agree.
    EXPECT_EQ(InterfaceOrientationMaskFromAutorotationMask(15), ak::kOrientationMaskAll);
}

class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { screen.ResetForTests(); }
    // A manager of the fixture's own, separate from the registered one that GetScreenManager
    // returns.
    ScreenManagerIPhone screen;
};

TEST_F(ScreenManagerTest, RequestsSwapToTheOrientationAndReportsCorrectTheOrientation)
{
    screen.SetSystemScreenSize(750, 1334, kPortrait);
    // The screen is upright, so a wide request of 1024 x 768 is stored as 768 x 1024.
    screen.RequestResolution(1024, 768, true, 60);
    EXPECT_EQ(screen.GetState().requestedWidth, 768);
    EXPECT_EQ(screen.GetState().requestedHeight, 1024);

    screen.ResetForTests();
    // When size and orientation disagree, the size wins: 2048 is wider than 1536, so the reported
    // portrait becomes landscape left. The next line shows the opposite correction. The return
    // value is the orientation actually taken over.
    EXPECT_EQ(screen.SetSystemScreenSize(2048, 1536, kPortrait), kLandscapeLeft);
    EXPECT_EQ(screen.SetSystemScreenSize(1536, 2048, kLandscapeRight), kPortrait);
    EXPECT_EQ(screen.GetWidth(), 1536);

    // Orientation 0 leaves sizes and the request alone.
    const int32_t before = screen.GetState().requestedOrientation;
    EXPECT_EQ(screen.SetSystemScreenSize(10, 20, 0), 0);
    EXPECT_EQ(screen.GetWidth(), 1536);
    EXPECT_EQ(screen.GetState().requestedOrientation, before);

    // With auto rotation requested, the orientation to apply is simply the one the system reported
    // last.
    screen.RequestOrientation(kAutoRotation);
    screen.SetSystemScreenSize(2048, 1536, kLandscapeRight);
    EXPECT_TRUE(screen.IsAutoRotationRequested());
    EXPECT_EQ(screen.GetOrientationToApply(), kLandscapeRight);

    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    const int32_t timeout = screen.GetSleepTimeout();
    EXPECT_TRUE(timeout == 15 || timeout == -1);
}

// A fixed orientation requested before the interface has turned (the player settings' landscape at
// launch) survives the system's reports of the upright screen, so the shell still applies it; once the
// interface has turned, the screen is reported sideways and the request stands.
// A new surface size reaches the cameras whose aspect follows the screen at once.
TEST_F(ScreenManagerTest, ASurfaceSizeResetsTheImplicitAspectOfOnScreenCameras)
{
    // The size callback captures nothing, so it reaches the fixture's manager through this static
    // pointer. It is valid only during this test, which is why the saved services are put back at
    // the end.
    static ScreenManagerIPhone* s_Screen = nullptr;
    s_Screen = &screen;
    CameraServices& services = GetCameraServices();
    const CameraServices saved = services;
    services.getScreenSize = [](int32_t& width, int32_t& height)
    {
        width = s_Screen->GetWidth();
        height = s_Screen->GetHeight();
    };
    RenderManager::Create();
    Camera* camera = CreateObjectOfClass<Camera>();
    ASSERT_NE(camera, nullptr);
    GetRenderManager()->AddCamera(*camera);
    screen.SetScreenSizeFromSurface(750, 1334);
    // From here the aspect follows the screen, first 750 / 1334. Changing the surface to 1334 x
    // 750 must update it to about 1.78 without a further ResetAspect call.
    camera->ResetAspect();
    screen.SetScreenSizeFromSurface(1334, 750);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1334.0f / 750.0f);
    // The camera leaves the render manager before it is deleted, so the manager holds no pointer
    // to a dead object when it is destroyed.
    GetRenderManager()->RemoveCamera(*camera);
    Object::DeleteInstance(camera);
    RenderManager::Destroy();
    services = saved;
}

TEST_F(ScreenManagerTest, AFixedOrientationSurvivesReportsOfTheScreenBeforeItIsApplied)
{
    screen.RequestOrientation(kLandscapeLeft);
    // The return value reports the actual screen, portrait, while the wish for landscape stays
    // stored. Were the report to overwrite the request, the shell would have nothing left to turn
    // to. Reporting twice shows that repetition does not wear it down.
    EXPECT_EQ(screen.SetSystemScreenSize(750, 1334, kPortrait), kPortrait);
    EXPECT_EQ(screen.SetSystemScreenSize(750, 1334, kPortrait), kPortrait);
    EXPECT_FALSE(screen.IsAutoRotationRequested());
    EXPECT_EQ(screen.GetOrientationToApply(), kLandscapeLeft);
    // Now size, reported orientation and request agree, and the request still stands after it has
    // been met.
    EXPECT_EQ(screen.SetSystemScreenSize(1334, 750, kLandscapeLeft), kLandscapeLeft);
    EXPECT_EQ(screen.GetOrientationToApply(), kLandscapeLeft);
    EXPECT_EQ(screen.GetWidth(), 1334);
}

TEST_F(ScreenManagerTest, TheEngineSeesTheShellsScreenThroughTheBase)
{
    ScreenManager& base = screen;
    screen.SetSystemScreenSize(750, 1334, kPortrait);
    EXPECT_EQ(base.GetWidth(), 750);
    EXPECT_EQ(base.GetHeight(), 1334);
    EXPECT_EQ(base.GetOrientation(), kPortrait);
    const ScreenResolution current = base.GetCurrentResolution();
    EXPECT_EQ(current.width, 750);
    EXPECT_EQ(current.height, 1334);
    EXPECT_EQ(current.refreshRate, 60);

    // A script's request is kept for the shell (swapped to portrait) and for the frame's apply, which
    // the shell answers without resizing anything itself.
    base.RequestResolution(1024, 768, true, 30);
    // Two records exist side by side: the base keeps the request as the script made it, 1024 wide,
    // and the shell's state holds the swapped 768.
    EXPECT_EQ(base.GetRequestedWidth(), 1024);
    EXPECT_EQ(screen.GetState().requestedWidth, 768);
    // Applying consumes the base's request, which reads -1 afterwards, but leaves the width at
    // 750. The shell's rendering size request survives it, and a second apply finds nothing to do
    // and returns false.
    EXPECT_TRUE(base.ApplyRequestedResolution());
    EXPECT_EQ(base.GetRequestedWidth(), -1);
    EXPECT_EQ(base.GetWidth(), 750);
    int32_t w = 0, h = 0;
    screen.GetRenderingSizeRequest(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 1024);
    EXPECT_FALSE(base.ApplyRequestedResolution());

    // Orientation requests reach both the base and the shell's record; setting the orientation does not.
    base.RequestOrientation(kLandscapeLeft);
    EXPECT_EQ(base.GetRequestedOrientation(), kLandscapeLeft);
    EXPECT_EQ(screen.GetOrientationToApply(), kLandscapeLeft);
    // The orientation request also turns the stored size: with landscape wished for, the 768 x
    // 1024 kept by the shell goes back to 1024 wide.
    EXPECT_EQ(screen.GetState().requestedWidth, 1024);
    {
        // The inner scope ends the capture right after the comparison, so later lines go to the
        // previous hook again.
        ConsoleCapture console;
        base.SetOrientation(kLandscapeRight);
        EXPECT_EQ(ConsoleCapture::s_Lines,
                  (std::vector<std::string>{"DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"}));
    }
    // The call above produced its message and nothing else; the orientation is still the reported
    // one.
    EXPECT_EQ(base.GetOrientation(), kPortrait);

    // The allowed orientations are the base's bit set.
    base.SetAllowedOrientationsFromSettings(false, false, true, false);
    EXPECT_TRUE(base.IsOrientationAllowed(kLandscapeRight));
    EXPECT_FALSE(base.IsOrientationAllowed(kLandscapeLeft));
    EXPECT_EQ(base.GetAllowedOrientations(), 8);

    screen.ResetForTests();
    EXPECT_EQ(base.GetAllowedOrientations(), 0);
    EXPECT_EQ(base.GetRequestedOrientation(), 0);
}

TEST(BlitTextureSurface, TheShellsSurfaceTextureIsMappedUnderTheBlitTexturesIdWithItsTexelSize)
{
    LowerResBlitTexture* texture = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    // Texture registration goes through the current graphics device, so a null device stands in
    // for the real one.
    GfxDeviceNull device;
    SetGfxDevice(&device);
    const struct
    {
        int32_t api;
        intptr_t native;
        int32_t width, height;
        float texelY;
    } cases[] = {
        {3, 77, 640, 400, 1.0f / 400}, {4, 78, 320, 200, -1.0f / 200}, {2, 79, 512, 256, 1.0f / 256}};
    TextureID first;
    for (const auto& c : cases)
    {
        SetBlitTextureSurface(texture, c.api, c.native, c.width, c.height);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / c.width);
        EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), c.texelY) << c.api;
        ASSERT_TRUE(texture->GetTextureID().IsValid());
        // The first pass stores the ID, the later ones compare with it. Looking the ID up must
        // then return the newest native handle: 77, then 78, then 79.
        if (!first.IsValid())
            first = texture->GetTextureID();
        // One ID for the run; each new surface replaces the entry.
        EXPECT_EQ(texture->GetTextureID(), first);
        EXPECT_EQ(FindNativeTexture(first), c.native);
    }
    // The entry is taken out through the device that holds it, and the device is uninstalled
    // before this local object goes out of scope.
    device.UnregisterNativeTexture(first);
    SetGfxDevice(nullptr);
}

TEST(ScreenManagerRegistration, TheShellRegistersItsScreenManagerWithTheEngine)
{
    // The registered manager is global. It is kept here and put back below, with the rotation hook
    // cleared, so later tests do not see this registration.
    ScreenManager* const before = GetScreenManagerPtr();
    CreateScreenManagerIPhone();
    EXPECT_EQ(GetScreenManagerPtr(), &GetScreenManager());
    SetScreenRotationHook(nullptr);
    SetScreenManager(before);
}

TEST(DisplayList, OnlyAvailableScreensReachScriptsAndDisplayInfoIndexesTheFullList)
{
    ak::Screen a, b, c;
    a.boundsSize = {100, 200};
    a.scale = 2;
    b.boundsSize = {300, 400};
    c.boundsSize = {50, 60};
    ak::Screen::SetScreens({a, b, c});
    static std::vector<uintptr_t> s_List;
    DisplayManagerQueries queries;
    // Declares the screen at index 1 unavailable. Scripts therefore receive two screens, and their
    // second entry is the address of the full list's third.
    queries.isDisplayAvailable = [](int32_t index) { return index != 1; };
    queries.recreateDisplayList = [](const std::vector<uintptr_t>& screens) { s_List = screens; };
    SetDisplayManagerQueries(queries);
    ResetDeferredEventsForTests();
    UpdateDisplayListForScripts();
    ASSERT_EQ(s_List.size(), 2u);
    EXPECT_EQ(s_List[1], reinterpret_cast<uintptr_t>(ak::Screen::Screens()[2].get()));
    DisplayInfo* info = GetDisplayInfo(1);
    ASSERT_NE(info, nullptr);
    // Index 1 here means the second of all screens, the unavailable one included: its width is
    // 300. For index 0, entry 7 is the height in pixels, 200 * 2 = 400.
    EXPECT_EQ(info->m_Entries[6], 300);
    EXPECT_EQ(GetDisplayInfo(0)->m_Entries[7], 400);
    // Indices past the last screen give null, both just beyond the three screens and further out.
    EXPECT_EQ(GetDisplayInfo(3), nullptr);
    EXPECT_EQ(GetDisplayInfo(8), nullptr);
    // The flag raised by the update reaches scripts in the next deferred pass.
    g_Calls.clear();
    DeferredEventScriptCalls calls;
    calls.invokeStatic = [](const char*, const char*, const char* method) { g_Calls.push_back(method); };
    SetDeferredEventScriptCalls(calls);
    ProcessDeferredPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"FireDisplaysUpdated"}));
    SetDeferredEventScriptCalls(DeferredEventScriptCalls());
    SetDisplayManagerQueries(DisplayManagerQueries());
    // The screen list, the queries and the script calls are global and are all returned to their
    // defaults.
    ak::Screen::SetScreens(ak::DefaultHeadlessScreens());
}

TEST(DeferredEvents, FlagsAreProcessedOncePerFrameInTableOrder)
{
    ResetDeferredEventsForTests();
    g_Calls.clear();
    DeferredEventScriptCalls calls;
    calls.invokeStatic = [](const char* ns, const char* cls, const char* method)
    { g_Calls.push_back(std::string(ns) + "." + cls + "::" + method); };
    calls.broadcastPause = [](bool paused) { g_Calls.push_back(paused ? "pause true" : "pause false"); };
    SetDeferredEventScriptCalls(calls);

    // The marks are set in an order that differs from the expected calls, with the banner marked
    // twice. The pass must follow its own table, so pause comes before resume, and two equal marks
    // make a single call.
    MarkResumeForScripts();
    MarkBannerLoaded();
    MarkPauseForScripts();
    MarkDisplaysUpdated();
    MarkBannerLoaded();
    ProcessDeferredPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"TorvoEngine.Display::FireDisplaysUpdated",
                                                 "TorvoEngine.iOS.ADBannerView::FireBannerWasLoaded",
                                                 "pause true", "pause false"}));
    g_Calls.clear();
    // Processing clears the flags, so a second pass without new marks is silent.
    ProcessDeferredPlatformEvents();
    EXPECT_TRUE(g_Calls.empty());
    SetDeferredEventScriptCalls(DeferredEventScriptCalls());
}

TEST(DeferredEvents, TargetFrameRateForTheDisplayLinkIsClamped)
{
    ResetDeferredEventsForTests();
    // Zero and negative rates mean "not set" and give 30, values above 60 are cut to 60, and those
    // in between pass unchanged.
    const int32_t table[][2] = {{-1, 30}, {0, 30}, {20, 20}, {60, 60}, {120, 60}};
    for (const auto& row : table)
    {
        SetTargetFrameRate(row[0]);
        EXPECT_EQ(QueryTargetFrameRateForDisplayLink(), row[1]) << row[0];
    }
    // The sample count is held to the range 0 to 4 in the same manner.
    EXPECT_EQ(QuerySurfaceAntiAliasing(-1), 0);
    EXPECT_EQ(QuerySurfaceAntiAliasing(8), 4);
    ResetDeferredEventsForTests();
}

// A receiver that knows the objects "Root" and "Root/Child"; "Root" has the method "Ping", which posts
// "Pong" once.
struct Delivered
{
    std::string object, method;
    MessageValue argument;
};
std::vector<Delivered> g_Delivered;
int g_Objects[2];
void* FindObject(const char* name)
{
    if (std::string(name) == "Root")
        return &g_Objects[0];
    if (std::string(name) == "Root/Child")
        return &g_Objects[1];
    return nullptr;
}
// Has three outcomes: an unknown method returns false, which the queue reports as a missing
// receiver; "Throw" leaves by exception; "Ping" and "Pong" are recorded and return true.
bool CallMethod(void* object, const char* method, const MessageValue& argument)
{
    const std::string name = object == &g_Objects[0] ? "Root" : "Root/Child";
    if (std::string(method) == "Throw")
        throw std::runtime_error("escaped script exception");
    if (std::string(method) != "Ping" && std::string(method) != "Pong")
        return false;
    g_Delivered.push_back({name, method, argument});
    // The text check limits this to one extra message. The "second" ping posts nothing, so a drain
    // that also takes messages posted during delivery comes to an end.
    if (std::string(method) == "Ping" && argument.text == "first")
        PostMessageToGameObject("Root", "Pong", "from delivery");
    return true;
}

TEST(NativeMessageQueueTest, DeliversInOrderIncludingPostsDuringDeliveryAndReportsMisses)
{
    NativeMessageReceiver receiver;
    receiver.findActiveGameObject = &FindObject;
    receiver.callMethod = &CallMethod;
    SetNativeMessageReceiver(receiver);
    g_Delivered.clear();
    ConsoleCapture console;

    PostMessageToGameObject("Root", "Ping", "first");
    PostMessageToGameObject("Root/Child", "Ping", "second");
    PostMessageToGameObject("Missing", "Ping", "x");
    // A null object name is accepted and treated as an empty one, which explains the two spaces in
    // the expected line below.
    PostMessageToGameObject(nullptr, "Ping", "x");
    PostMessageToGameObject("Root", "Nothing", "x");
    PostMessageToGameObject("Root", "Throw", "x");
    // Seven messages pass through in this one call: the six above and the "Pong" posted on the
    // way. Three are delivered and four leave a console line.
    DeliverNativeMessages();

    ASSERT_EQ(g_Delivered.size(), 3u);
    EXPECT_EQ(g_Delivered[0].argument.text, "first");
    EXPECT_EQ(g_Delivered[0].argument.kind, MessageValue::kText);
    EXPECT_EQ(g_Delivered[1].object, "Root/Child");
    // The reply was queued behind the messages already waiting, so it comes after "second"
    // although it was caused by "first".
    EXPECT_EQ(g_Delivered[2].method, "Pong"); // posted during the drain, delivered in it
    ASSERT_EQ(ConsoleCapture::s_Lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(ConsoleCapture::s_Lines.begin(), ConsoleCapture::s_Lines.begin() + 3),
              (std::vector<std::string>{
                  "SendMessage: object Missing not found!\n", "SendMessage: object  not found!\n",
                  "SendMessage: object Root does not have receiver for function Nothing!\n"}));
    // A receiver that throws ends only its own message.
    EXPECT_NE(ConsoleCapture::s_Lines[3].find("the receiver raised an exception"), std::string::npos);
    // Failed messages are consumed too: nothing stays behind to be tried again in the next frame.
    EXPECT_EQ(NativeMessageQueue::Instance().Count(), 0u);
    SetNativeMessageReceiver(NativeMessageReceiver());
}

// Filled by the receiver, which runs inside DeliverNativeMessages. This test calls that on its own
// thread only, so the vector needs no lock while the producers post.
std::vector<std::string> g_Threaded;
TEST(NativeMessageQueueTest, PostsFromOtherThreadsKeepTheirOrder)
{
    NativeMessageReceiver receiver;
    receiver.findActiveGameObject = [](const char*) -> void* { return &g_Objects[0]; };
    receiver.callMethod = [](void*, const char* method, const MessageValue& argument)
    {
        g_Threaded.push_back(std::string(method) + argument.text);
        return true;
    };
    SetNativeMessageReceiver(receiver);
    g_Threaded.clear();
    std::vector<std::thread> threads;
    for (const char* method : {"A", "B"})
        threads.emplace_back(
            [method]
            {
                for (int i = 0; i < 200; ++i)
                    PostMessageToGameObject("Root", method, std::to_string(i).c_str());
            });
    // Drains run while the producers post.
    for (int drain = 0; drain < 20; ++drain)
        DeliverNativeMessages();
    for (std::thread& thread : threads)
        thread.join();
    // The drains in the loop may end before the producers do. This last one runs after both have
    // been joined and collects the rest, which makes the total of 2 * 200 certain.
    DeliverNativeMessages();
    ASSERT_EQ(g_Threaded.size(), 400u);
    // How the two threads interleave is left open. Each keeps its own counter, so "A17" is
    // accepted only as the eighteenth entry from A, wherever B's entries fall.
    int nextA = 0, nextB = 0;
    for (const std::string& entry : g_Threaded)
    {
        int& next = entry[0] == 'A' ? nextA : nextB;
        EXPECT_EQ(entry.substr(1), std::to_string(next));
        ++next;
    }
    SetNativeMessageReceiver(NativeMessageReceiver());
}

// The player's receiver: only active game objects are found by name; one without a script component
// that has the method reports the missing receiver.
TEST(NativeMessageQueueTest, ThePlayersReceiverFindsActiveGameObjectsByName)
{
    InstallScriptMessageReceiver();
    // The component list ends with a null pointer.
    const char* const transform[] = {"Transform", nullptr};
    GameObject* pump = CreateGameObject("Pump", transform);
    GameObject* hidden = CreateGameObject("Hidden", transform);
    ASSERT_NE(pump, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(pump->GetTransformComponent(), nullptr);
    // An inactive object gets the same message as one that does not exist, while the active one is
    // found and fails later, for lack of the method.
    hidden->SetActive(false);
    ConsoleCapture console;
    PostMessageToGameObject("Pump", "Fill", "x");
    PostMessageToGameObject("Hidden", "Fill", "x");
    DeliverNativeMessages();
    EXPECT_EQ(ConsoleCapture::s_Lines,
              (std::vector<std::string>{"SendMessage: object Pump does not have receiver for function Fill!\n",
                                        "SendMessage: object Hidden not found!\n"}));
    // The receiver is global and would look up objects by name in later tests, so it is
    // uninstalled along with the two objects.
    DestroyObject(pump);
    DestroyObject(hidden);
    SetNativeMessageReceiver(NativeMessageReceiver());
}

TEST(NativeMessageQueueTest, ValuesNestedBeyondTenLevelsBecomeNull)
{
    MessageValue value;
    value.kind = MessageValue::kInteger;
    value.integer = 7;
    // The loop runs for levels 1 to 10 and wraps the value once each time, giving ten arrays with
    // the integer at the centre.
    for (int level = 1; level < 11; ++level)
    {
        MessageValue array;
        array.kind = MessageValue::kArray;
        array.items.push_back(value);
        value = array;
    }
    // Ten arrays around an integer: the integer sits at depth 11.
    MessageValue limited = LimitMessageValue(value);
    int depth = 1;
    const MessageValue* cursor = &limited;
    // Counts down through the arrays from depth 1. All ten are kept and the walk ends at depth 11,
    // where the integer 7 has been replaced by an empty value.
    while (cursor->kind == MessageValue::kArray && !cursor->items.empty())
    {
        cursor = &cursor->items[0];
        ++depth;
    }
    EXPECT_EQ(depth, 11);
    EXPECT_EQ(cursor->kind, MessageValue::kNone);

    MessageValue unknown;
    // A kind outside the known set is treated like no value, so a receiver never meets it.
    unknown.kind = 9;
    EXPECT_EQ(LimitMessageValue(unknown).kind, MessageValue::kNone);
}

TEST(GfxDeviceEventsTest, RendererTypeAndRelaysReachPluginsInOrder)
{
    ResetNativePluginsForTests();
    // The state before any device event: renderer type 4, no plug-ins, and an effect query that
    // returns 0 for an index that does not exist.
    EXPECT_EQ(GetCurrentRendererType(), 4);
    EXPECT_EQ(GetNativePluginCount(), 0);
    void** definitions = nullptr;
    EXPECT_EQ(GetNativePluginAudioEffects(0, &definitions), 0);
    RelayRenderEvent(1); // nothing registered, nothing happens

    NotifyGfxDeviceEvent(nullptr, 16, 0);
    EXPECT_EQ(GetCurrentRendererType(), 16);
    // Event 0 took over its renderer type, 16. Event 1 leaves that type alone, whatever type it is
    // sent with.
    NotifyGfxDeviceEvent(nullptr, 11, 1);
    EXPECT_EQ(GetCurrentRendererType(), 16);

    g_Calls.clear();
    NativePluginEntry entry;
    entry.deviceEvent = [](int32_t type, int32_t event)
    { g_Calls.push_back("device " + std::to_string(type) + " " + std::to_string(event)); };
    entry.renderEvent = [](int32_t id) { g_Calls.push_back("render " + std::to_string(id)); };
    // Registration does not replay earlier events: the expected calls hold no "device 16 0", only
    // what happens from here on.
    RegisterNativePlugin("one", "/plugins/one", entry);
    RelayRenderEvent(5); // no device: nothing
    // The device brackets each plug-in's call with its hand-over of the graphics API.
    struct BracketingDevice : GfxDeviceNull
    {
        // Logging both overrides shows the order around the callback: the device steps aside
        // first, the plug-in renders, then the device takes over again.
        void BeforePluginEvent() override { g_Calls.push_back("begin"); }
        void AfterPluginEvent() override { g_Calls.push_back("end"); }
    };
    BracketingDevice device;
    SetGfxDevice(&device);
    RelayRenderEvent(5);
    SetGfxDevice(nullptr);
    // Device events need no current device, unlike render events. This one reaches the plug-in
    // although the device was just removed.
    NotifyGfxDeviceEvent(nullptr, 8, 0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"begin", "render 5", "end", "device 8 0"}));
    EXPECT_EQ(GetNativePluginCount(), 1);
    // The plug-in exists but supplies no audio callback, so the count is 0, the same as for index
    // 3, where no plug-in is registered.
    EXPECT_EQ(GetNativePluginAudioEffects(0, &definitions), 0);
    EXPECT_EQ(GetNativePluginAudioEffects(3, &definitions), 0);
    ResetNativePluginsForTests();
}

// A plug-in's audio effects reach the audio system's native effects once the plug-in is registered, and
// leave them with the plug-in.
TEST(GfxDeviceEventsTest, PluginAudioEffectsReachTheAudioSystem)
{
    ResetNativePluginsForTests();
    // Static because the plug-in callback hands out pointers to them, which have to stay valid
    // beyond the call.
    static EffectPluginDefinition s_Effects[2] = {};
    for (EffectPluginDefinition& effect : s_Effects)
    {
        // Both structure sizes are filled in so that the definitions describe their own layout.
        effect.structSize = sizeof(EffectPluginDefinition);
        effect.parameterStructSize = sizeof(EffectPluginParameter);
    }
    std::snprintf(s_Effects[0].name, sizeof(s_Effects[0].name), "Plugin Echo");
    std::snprintf(s_Effects[1].name, sizeof(s_Effects[1].name), "Plugin Space");
    s_Effects[1].flags = kEffectPluginSpatializer;
    static void* s_List[2] = {&s_Effects[0], &s_Effects[1]};
    auto names = []
    {
        std::vector<std::string> out;
        // Collects the effects anew on each call, so it shows the state at that moment. The name
        // prefix filters out whatever other effects the audio system knows.
        for (const EffectPluginRef& ref : RefreshEffectPlugins())
            if (const EffectPluginDefinition* definition = ref.GetDefinition())
                if (std::string(definition->name).rfind("Plugin ", 0) == 0)
                    out.push_back(definition->name);
        return out;
    };
    EXPECT_TRUE(names().empty());

    NativePluginEntry entry;
    entry.audioEffectDefinitions = [](void*** definitions)
    {
        *definitions = s_List;
        return int32_t(2);
    };
    RegisterNativePlugin("effects", "/plugins/effects", entry);
    EXPECT_EQ(names(), (std::vector<std::string>{"Plugin Echo", "Plugin Space"}));
    std::vector<EffectPluginRef> spatializers;
    // Both effects are listed, but only the one with the spatializer flag belongs in this
    // selection.
    GetSpatializerEffects(spatializers);
    ASSERT_EQ(spatializers.size(), 1u);
    EXPECT_STREQ(spatializers[0].GetDefinition()->name, "Plugin Space");

    ResetNativePluginsForTests();
    // After the plug-in has gone, the next refresh must not find its effects any more.
    EXPECT_TRUE(names().empty());
}

TEST(EntryPoints, PreferredRenderingAPIsMapTheBuildList)
{
    int32_t out[3] = {};
    const int32_t list[] = {8, 16, 11};
    ASSERT_EQ(MapPreferredRenderingAPIs(list, 3, 3, out), 3);
    // Each build value maps to one API number in the same order: 8 to 2, 16 to 4 and 11 to 3.
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{2, 4, 3}));
    const int32_t others[] = {5, 6};
    // Neither 5 nor 6 is known. The result is still not empty: a single entry, 2, is supplied as
    // the fallback.
    ASSERT_EQ(MapPreferredRenderingAPIs(others, 2, 3, out), 1);
    EXPECT_EQ(out[0], 2);
    // Only the first capacity entries are walked.
    ASSERT_EQ(MapPreferredRenderingAPIs(list, 3, 1, out), 1);
    EXPECT_EQ(out[0], 2);
}

TEST(EntryPoints, CommandLineThreadingOptionsAndStackTracePolicy)
{
    struct Case
    {
        std::vector<const char*> args;
        int32_t mode;
    };
    // Position does not settle conflicts. The single-threaded switch wins although it comes before
    // the threaded one, and the direct switch wins although it comes after it.
    const Case cases[] = {
        {{"player"}, kGfxThreadingDefault},
        {{"player", "-force-gfx-mt"}, kGfxThreadingThreaded},
        {{"player", "-force-gfx-st", "-force-gfx-mt"}, kGfxThreadingSingleThreaded},
        {{"player", "-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingDirect},
    };
    for (const Case& c : cases)
    {
        // Options are kept between calls, so each case starts from a reset.
        ResetPlayerEntryPointsForTests();
        PlayerPreInitFromCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(GetGfxThreadingModeFromCommandLine(), c.mode) << c.args.size();
    }
    const char* batch[] = {"player", "-batchmode", "-force-gfx-jobs", "-stackTraceLogType", "None"};
    PlayerPreInitFromCommandLine(5, batch);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_TRUE(IsGfxJobsForced());
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogNone);
    // The option is last and has no value. It is ignored and the policy None from the previous
    // call stays, whereas batch mode is worked out afresh and goes back to false.
    const char* last[] = {"player", "-stackTraceLogType"};
    PlayerPreInitFromCommandLine(2, last);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceLogNone);
    EXPECT_FALSE(IsBatchMode());
    const char* full[] = {"player", "-stackTraceLogType", "Full"};
    PlayerPreInitFromCommandLine(3, full);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogFull);
    const char* none[] = {"player"};
    PlayerPreInitFromCommandLine(1, none);
    ResetPlayerEntryPointsForTests();
}

TEST(EntryPoints, ExtensionNamesMatchWholeNamesOnly)
{
    // The third word contains GL_OES_rgb8 behind an X, and the first word begins with the whole of
    // the last one. A plain substring search would be wrong for both.
    const char* list = "GL_EXT_discard_framebuffer GL_OES_depth24 XGL_OES_rgb8 GL_EXT_discard";
    EXPECT_TRUE(ExtensionListHas("GL_EXT_discard_framebuffer", "GL_EXT_discard_framebuffer"));
    EXPECT_FALSE(ExtensionListHas("GL_EXT_discard_framebuffer", "GL_EXT_discard"));
    // A later whole occurrence still counts; a name inside another does not.
    EXPECT_TRUE(ExtensionListHas(list, "GL_EXT_discard"));
    EXPECT_TRUE(ExtensionListHas(list, "GL_OES_depth24"));
    EXPECT_FALSE(ExtensionListHas(list, "GL_OES_rgb8"));
    // An empty name and a null list are answered with false.
    EXPECT_FALSE(ExtensionListHas(list, ""));
    EXPECT_FALSE(ExtensionListHas(nullptr, "GL_OES_depth24"));
}

TEST(EntryPoints, FrameIntervalFollowsTheTargetFrameRate)
{
    // The interval is 60 divided by the rate without the remainder, and at least 1: 20 gives 3, 45
    // gives 1, 7 gives 8, and 120 would give 0 and is raised to 1. Rates of zero or below give 1.
    const int32_t table[][2] = {{-1, 1}, {0, 1}, {30, 2}, {20, 3}, {45, 1}, {60, 1}, {120, 1}, {7, 8}};
    for (const auto& row : table)
        EXPECT_EQ(FrameIntervalForFrameRate(row[0]), row[1]) << row[0];
}

TEST(EntryPoints, RenderingAPIChoiceFollowsTheListAndTheSystemVersion)
{
    static std::vector<int32_t> s_Tried;
    static bool s_MetalWorks = false;
    RenderingAPIProbes probes;
    // The probes note each attempt, with 4 standing for Metal, so the tests can tell an API that
    // was skipped from one that was tried and failed.
    probes.createGLESContext = [](int32_t api)
    {
        s_Tried.push_back(api);
        return true;
    };
    probes.createMetalDevice = []
    {
        s_Tried.push_back(4);
        return s_MetalWorks;
    };
    SetRenderingAPIProbes(probes);
    s_MetalWorks = false;
    const OSVersionFlags saved = GetOSVersionFlags();

    // An iOS 7 device skips Metal without trying it.
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("7.1"));
    const int32_t metalFirst[] = {apiMetal, apiOpenGLES3};
    s_Tried.clear();
    EXPECT_EQ(ChooseRenderingAPI(metalFirst, 2), apiOpenGLES3);
    EXPECT_EQ(s_Tried, (std::vector<int32_t>{3}));
    // A failing Metal device falls back to OpenGL ES.
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("10.3"));
    s_Tried.clear();
    // Same answer as on 7.1 but by another route: Metal is tried this time, fails, and the next
    // list entry is used.
    EXPECT_EQ(ChooseRenderingAPI(metalFirst, 2), apiOpenGLES3);
    EXPECT_EQ(s_Tried, (std::vector<int32_t>{4, 3}));
    s_MetalWorks = true;
    EXPECT_EQ(ChooseRenderingAPI(metalFirst, 2), apiMetal);
    // OpenGL ES 3 needs 7.0.
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("6.1"));
    const int32_t gles3[] = {apiOpenGLES3};
    // The only entry needs a newer system and there is nothing to fall back to, so the answer is
    // apiNone.
    EXPECT_EQ(ChooseRenderingAPI(gles3, 1), apiNone);

    // The platform's own probes: Metal is absent here, OpenGL ES comes from EGL when it exists.
    SetRenderingAPIProbes(RenderingAPIProbes());
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("10.3"));
    const int32_t metalOnly[] = {apiMetal};
    EXPECT_EQ(ChooseRenderingAPI(metalOnly, 1), apiNone);
    // The fallback depends on the machine, so it is checked only where OpenGL ES can be loaded. A
    // successful choice also leaves the shared context behind, which the reset at the end deals
    // with.
    if (gles::IsAvailable())
    {
        const int32_t fallback[] = {apiMetal, apiOpenGLES2};
        EXPECT_EQ(ChooseRenderingAPI(fallback, 2), apiOpenGLES2);
        EXPECT_NE(GetSharedGLESContext(), nullptr);
    }
    SetOSVersionFlagsForTests(saved);
    ResetTorvoAppControllerForTests();
}

TEST(EntryPoints, StartupFailuresPrintTheirLineAndExitWithOne)
{
    static int s_Exit = -1;
    PlayerEngineHooks hooks;
    // The exit code is recorded and the process goes on, so one test can run through several
    // failures. It is set to -1 before each new attempt, so an old 1 cannot pass for a new one.
    hooks.exitProcess = [](int code) { s_Exit = code; };
    hooks.initEngineNoGraphics = [](const char*, const char*) { return false; };
    SetPlayerEngineHooks(hooks);
    // Unreadable bundle data is reported through the program's handler before the failure line.
    SetBundleDataMissingHandler([](const char* managers) { std::printf("missing %s\n", managers); });
    testing::internal::CaptureStdout();
    PlayerInitEngineNoGraphicsIOS("/bundle");
    const std::string out = testing::internal::GetCapturedStdout();
    // The handler's line and the failure line are searched for as one piece of text, which checks
    // their order and that nothing is printed between them.
    EXPECT_NE(out.find("missing /bundle/Data/globalgamemanagers\n   engine intialization failed\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(s_Exit, 1);
    SetBundleDataMissingHandler(nullptr);

    // The hooks object is used again, so the failing engine hook is still in place. The search
    // therefore looks for the script runtime's own line and checks the folder passed to it.
    static std::string s_Managed;
    hooks.startScriptRuntime = [](const char* managed)
    {
        s_Managed = managed;
        return false;
    };
    SetPlayerEngineHooks(hooks);
    s_Exit = -1;
    testing::internal::CaptureStdout();
    PlayerInitEngineNoGraphicsIOS("/bundle");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("   script runtime intialization failed\n"),
              std::string::npos);
    EXPECT_EQ(s_Managed, "/bundle/Data/Managed");
    EXPECT_EQ(s_Exit, 1);

    // Starts from default hooks, so that the graphics device is the only step replaced by a
    // failing one.
    hooks = PlayerEngineHooks();
    hooks.exitProcess = [](int code) { s_Exit = code; };
    hooks.createGfxDevice = [] { return false; };
    SetPlayerEngineHooks(hooks);
    s_Exit = -1;
    testing::internal::CaptureStdout();
    PlayerInitEngineGraphicsIOS();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("   gfx device intialization failed\n"),
              std::string::npos);
    EXPECT_EQ(s_Exit, 1);
    SetPlayerEngineHooks(PlayerEngineHooks());
    ResetPlayerEntryPointsForTests();
}
} // namespace

// The player loop's screenshot step (taken after rendering on a Metal device) serves the shell's pending
// request: the request is gone afterwards, whether the read-back found a screen or not.
TEST(EntryPoints, TheLoopsScreenshotStepServesThePendingRequest)
{
    // Installing the shell's services replaces global callbacks; the copy is restored at the end
    // and the URL handler is cleared with it.
    const PlayerLoopServices saved = GetPlayerLoopServices();
    InstallShellPlayerLoopServices();
    ASSERT_NE(nullptr, GetPlayerLoopServices().capturePendingScreenshot);
    const std::string path = testing::TempDir() + "/loop-shot.png";
    RequestScreenshot(path, 1);
    ASSERT_TRUE(IsScreenshotPending());
    {
        // Keeps messages from the capture step out of the test output. The inner scope also makes
        // sure that the writer has finished before the file is removed.
        objects_test::LogCapture log;
        GetPlayerLoopServices().capturePendingScreenshot();
        EXPECT_FALSE(IsScreenshotPending());
        WaitForScreenshotWriter();
    }
    // The result is ignored, because the file exists only when the read-back had a screen to save.
    std::remove(path.c_str());
    SetPlayerLoopServices(saved);
    SetOpenURLHandler(nullptr);
}
