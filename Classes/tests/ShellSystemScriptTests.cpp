// Script code using SystemInfo, UnhandledExceptionHandler and TouchScreenKeyboard over the shell's bodies,
// registered by the player's start-up (the runtime start of this group's start-up).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/DeferredEvents.h"
#include "Classes/DeviceSettings.h"
#include "Classes/Keyboard.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ShellSystemBindings.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/TorvoAppController.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/input/TouchScreenKeyboard.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/TextInput.h"
#include "platform/appkit/UIKit.h"

namespace
{
using TorvoEngine::RenderTextureFormat;
using TorvoEngine::SystemInfo;
using TorvoEngine::TouchScreenKeyboard;
using TorvoEngine::TouchScreenKeyboardType;
namespace icall = TorvoEngine::icall;

// Makes null visible as "<null>", so that a check can tell a null string from an empty one.
std::string Utf8(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}

TEST(ShellSystemStartup, ThePlayersStartUpRegistersTheSystemKeyboardAndExceptionBodies)
{
    using icall::Id;
    // The list names the calls that still have no body, so it shows what the start-up missed. The
    // ids below are samples from each of the three classes, and a failure prints the name of the
    // missing call.
    const std::vector<const char*> unregistered = icall::ListUnregistered();
    for (Id id :
         {Id::SystemInfo_get_operatingSystem, Id::SystemInfo_SupportsRenderTextureFormat,
          Id::SystemInfo_get_deviceType, Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
          Id::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper,
          Id::TouchScreenKeyboard_get_wasCanceled})
        for (const char* name : unregistered)
            EXPECT_STRNE(name, icall::Name(id));
}

// GetGraphicsCaps answers a reference to the one record of the process, and the tests write into
// it. The fixture copies it before each test and puts the copy back afterwards, along with
// dropping a replaced memory query.
class SystemInfoScript : public testing::Test
{
protected:
    void SetUp() override { m_Saved = GetGraphicsCaps(); }
    void TearDown() override
    {
        GetGraphicsCaps() = m_Saved;
        SetSystemMemoryQueryForTests(nullptr);
    }
    GraphicsCaps m_Saved;
};

TEST_F(SystemInfoScript, RenderTextureFormatsAreCheckedAgainstTheTwentyThreeOfTheRecord)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTextures = true;
    // Bit n of the mask stands for format n: bits 22 and 0 are set, so formats 0 and 22 are
    // supported and 1 is not. Valid formats run from 0 to 22; 23 and -1 must raise before they are
    // used as a bit number.
    caps.renderTextureFormatMask = (1u << 22) | 1u;
    struct Case
    {
        int32_t format;
        const char* outcome;
    };
    const Case cases[] = {
        {0, "true"},
        {1, "false"},
        {22, "true"},
        {23,
         "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat"},
        {-1,
         "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat"},
    };
    for (const Case& c : cases)
    {
        std::string outcome;
        const std::string raised = apitest::Raised(
            [&] {
                outcome =
                    SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat(c.format)) ? "true" : "false";
            });
        // One column holds both kinds of result: when nothing was raised the answer is compared,
        // otherwise the text of the exception.
        EXPECT_EQ(raised == "no exception" ? outcome : raised, c.outcome) << "format " << c.format;
    }
    // Without render-to-texture no format is supported.
    caps.hasRenderTextures = false;
    // Bit 0 of the mask is still set, so the false comes from the missing render-to-texture
    // support alone.
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat(0)));
    EXPECT_FALSE(SystemInfo::get_supportsImageEffects());
}

TEST_F(SystemInfoScript, AnswersComeFromTheDeviceTheRecordAndThePlatformConstants)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "llvmpipe";
    caps.driverVersionString = "OpenGL ES 3.2";
    caps.videoMemoryMB = 256;
    caps.shaderLevel = 35;
    caps.hasRenderTextures = true;
    caps.npotRenderTextureLevel = 1;
    EXPECT_EQ(Utf8(SystemInfo::get_graphicsDeviceName()), "llvmpipe");
    EXPECT_EQ(Utf8(SystemInfo::get_graphicsDeviceVersion()), "OpenGL ES 3.2");
    EXPECT_EQ(SystemInfo::get_graphicsMemorySize(), 256);
    EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), 35);
    // True because render textures are on and the level is 1; the test above gets false once
    // render textures are off.
    EXPECT_TRUE(SystemInfo::get_supportsImageEffects());
    // The name and the version are joined by a single space, as in "iOS 9.3".
    EXPECT_EQ(Utf8(SystemInfo::get_operatingSystem()),
              std::string(DeviceSystemName()) + " " + DeviceSystemVersion());
    EXPECT_EQ(Utf8(SystemInfo::get_deviceModel()), DeviceMachine());
    // The processor depends on the machine running the test, so only a non-empty name and a count
    // of at least 1 can be asked for.
    EXPECT_FALSE(Utf8(SystemInfo::get_processorType()).empty());
    EXPECT_GE(SystemInfo::get_processorCount(), 1);
    EXPECT_EQ(SystemInfo::get_deviceType(), TorvoEngine::DeviceType::Handheld);
    EXPECT_TRUE(SystemInfo::get_supportsAccelerometer());
    EXPECT_TRUE(SystemInfo::get_supportsLocationService());
}

// A device that takes non-power-of-two textures only without mipmaps and repeat (an ES 2 device without
// the full extension) answers Restricted, not None.
TEST_F(SystemInfoScript, NonPowerOfTwoSupportHasThreeLevels)
{
    using TorvoEngine::NPOTSupport;
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        bool anySize;
        int32_t restrictedLevel;
        NPOTSupport answer;
    };
    // The first two rows share level 1, so the any-size flag alone separates Full from Restricted.
    // The last two both lack that flag, and the level separates Restricted from None.
    const Case cases[] = {{true, 1, NPOTSupport::Full}, {false, 1, NPOTSupport::Restricted},
                          {false, 0, NPOTSupport::None}};
    for (const Case& c : cases)
    {
        caps.hasNonPowerOfTwoTextures = c.anySize;
        caps.npotRenderTextureLevel = c.restrictedLevel;
        EXPECT_EQ(SystemInfo::get_npotSupport(), c.answer) << "any size " << c.anySize << ", level "
                                                           << c.restrictedLevel;
    }
}

// The query below is a lambda without captures, so it takes its value and counts its calls through
// these two globals.
uint64_t g_Bytes = 0;
int g_Asked = 0;

TEST_F(SystemInfoScript, MemoryIsAskedUntilTheFirstNonzeroAnswerAndThenKept)
{
    g_Asked = 0;
    SetSystemMemoryQueryForTests(
        []
        {
            ++g_Asked;
            return g_Bytes;
        });
    // The bytes are divided by 1048576 and the remainder dropped: 1048575 gives 0, and 3 * 1048576
    // + 7 gives 3.
    g_Bytes = 1048575; // less than one MB answers 0, which is not kept
    EXPECT_EQ(SystemInfo::get_systemMemorySize(), 0);
    g_Bytes = 3ull * 1048576 + 7;
    EXPECT_EQ(SystemInfo::get_systemMemorySize(), 3);
    g_Bytes = 8ull * 1048576;
    EXPECT_EQ(SystemInfo::get_systemMemorySize(), 3);
    // Three questions but two calls of the query: the 0 was asked again, and the 3 was kept, so
    // the 8 MB were never read.
    EXPECT_EQ(g_Asked, 2);
}

TEST(ShellSystemAnswers, TheEngineCountsTheProcessorsOfTheDeviceProfile)
{
    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    ak::DeviceProfile profile = saved;
    profile.processorCount = 3;
    ak::Device::Current().SetProfile(profile);
    // The profile is set first, then the kept answers are dropped, then the answers are installed
    // for the engine. In another order the engine could be handed the old count. The end of the
    // test repeats the steps with the saved profile.
    ResetDeviceSettingsForTests();
    InstallShellSystemAnswers(); // as the player's start-up does
    EXPECT_EQ(GetProcessorCount(), 3);
    EXPECT_EQ(SystemInfo::get_processorCount(), 3);
    ak::Device::Current().SetProfile(saved);
    ResetDeviceSettingsForTests();
    InstallShellSystemAnswers();
}

TEST(UnhandledExceptionScript, OffTheMainThreadTheHandlerReturns)
{
    bool returned = false;
    std::thread worker(
        [&]
        {
            icall::Call<icall::Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler>();
            // Reached only if the call comes back. The join below orders this write before the
            // read on the main thread.
            returned = true;
        });
    worker.join();
    EXPECT_TRUE(returned);
}

// Sets up a host view of 375 x 667 and the keyboard delegate on a headless backend. The bridge
// gets only a raw pointer to the view, which the fixture owns.
class KeyboardScript : public testing::Test
{
protected:
    void SetUp() override
    {
        ak::NotificationCenter::Default().RemoveAllObservers();
        m_Backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_Backend));
        m_Backend->Activate();
        m_Host = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
        SetKeyboardHostView(m_Host.get());
        KeyboardDelegate::Initialize();
        ResetKeyboardBridgeForTests();
    }
    void TearDown() override
    {
        // The keyboard goes down first, while its delegate, host view and backend still exist. The
        // host pointer is cleared before the fixture releases the view.
        ak::DismissKeyboard();
        KeyboardDelegate::DestroyForTests();
        SetKeyboardHostView(nullptr);
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
        ResetKeyboardBridgeForTests();
    }
    ak::HeadlessBackend* m_Backend = nullptr;
    std::shared_ptr<ak::View> m_Host;
};

TEST_F(KeyboardScript, AnOpenedKeyboardShowsOnTheNextRepaintAndAnswersItsText)
{
    TouchScreenKeyboard* keyboard =
        TouchScreenKeyboard::Open(rt::StringNew("Bolt"), TouchScreenKeyboardType::Default, true, false, false,
                                  false, rt::StringNew("name"));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(keyboard->m_NativeKeyboard, nullptr);
    // Not shown inside the opening call: the system keyboard comes up at the start of the next repaint.
    EXPECT_FALSE(ak::IsSystemKeyboardVisible());
    EXPECT_TRUE(KeyboardBridgeIsShowPending());
    // Stands in for the start of a repaint, the moment at which a pending keyboard is shown.
    KeyboardBridgeShowPending();
    EXPECT_FALSE(KeyboardBridgeIsShowPending());
    EXPECT_TRUE(ak::IsSystemKeyboardVisible());
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_EQ(Utf8(keyboard->get_text()), "Bolt");
    keyboard->set_text(rt::StringNew("Nut"));
    EXPECT_EQ(Utf8(keyboard->get_text()), "Nut");
    // The argument true ends the input as done and not as cancelled, and either way the keyboard
    // is no longer active.
    EXPECT_TRUE(ak::PressKeyboardToolbarButton(true));
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    EXPECT_FALSE(keyboard->get_active());
    keyboard->Destroy();
}

TEST_F(KeyboardScript, ADisposedKeyboardGivesTheNeutralAnswers)
{
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(
        rt::StringNew("x"), TouchScreenKeyboardType::URL, false, false, false, false, rt::StringEmpty());
    KeyboardBridgeShowPending();
    keyboard->Destroy();
    // The script object outlives its native keyboard; the null pointer marks it as disposed, and
    // the answers below must not reach through it.
    EXPECT_EQ(keyboard->m_NativeKeyboard, nullptr);
    EXPECT_EQ(Utf8(keyboard->get_text()), ""); // empty, not null
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    keyboard->set_active(true); // nothing
    keyboard->set_text(rt::StringNew("ignored"));
    keyboard->Destroy(); // twice is harmless
    // Asks the shell directly, because the disposed object would answer an empty text whatever had
    // been written.
    EXPECT_NE(KeyboardGetText(), "ignored");
}
} // namespace

namespace
{
TEST(OpenURLScript, OnlyURLsTheApplicationOpensAreHandedToIt)
{
    ak::Application& app = ak::Application::Shared();
    // The list of opened URLs belongs to the shared application and may hold entries from earlier
    // tests, so only its growth is compared.
    const size_t before = app.OpenedURLs().size();
    const struct
    {
        const char* text;
        bool opened;
    } cases[] = {{"https://torvo.test/news?id=3", true},
                 {"", false},
                 {"no url at all", false},
                 {"ftp://torvo.test/file", false},
                 {"mailto:team@torvo.test", true}};
    size_t expected = before;
    for (const auto& c : cases)
    {
        // Being well formed is not enough: the ftp address is dropped for its scheme, while https
        // and mailto pass. An empty text or plain words open nothing.
        TorvoEngine::Application::OpenURL(rt::StringNew(c.text));
        if (c.opened)
            ++expected;
        // Fatal on purpose: back() below needs the list to have received the entry.
        ASSERT_EQ(app.OpenedURLs().size(), expected) << c.text;
        if (c.opened) {
            EXPECT_EQ(app.OpenedURLs().back(), c.text);
        }
    }
}
} // namespace

// The delegate is built from the function's address alone and carries no state, so the calls are
// counted in a global.
int g_DisplaysUpdated = 0;
void OnDisplaysUpdated()
{
    ++g_DisplaysUpdated;
}

// The player's display services keep the scripts' display list in step with the connected screens, and
// the next frame's deferred events tell the scripts once.
TEST(ShellDisplayList, ThePlayersDisplayServicesGiveScriptsOneDisplayPerConnectedScreen)
{
    ak::Screen main, external;
    main.boundsSize = {320, 480};
    external.boundsSize = {640, 360};
    ak::Screen::SetScreens({main, external});
    // The hooks are installed before the display manager is created and the list is built, since
    // the list is made through them.
    InstallShellDisplayServices();
    DisplayManager::Instance();
    UpdateDisplayListForScripts();
    // SetScreens was given values; the displays are compared by address with the screens the
    // platform holds, not with the local `main` and `external`.
    const std::vector<std::shared_ptr<ak::Screen>> screens = ak::Screen::Screens();
    rt::Array<TorvoEngine::Display*>* displays = TorvoEngine::Display::displays;
    ASSERT_NE(displays, nullptr);
    ASSERT_EQ(displays->Length(), 2);
    EXPECT_EQ((*displays)[0]->nativeDisplay, screens[0].get());
    EXPECT_EQ((*displays)[1]->nativeDisplay, screens[1].get());
    EXPECT_EQ(TorvoEngine::Display::main, (*displays)[0]);
    // A display's rendering size is its surface's: asking for it makes the display's view and surface.
    DisplayConnection* second = DisplayManager::Instance().display(screens[1].get());
    ASSERT_NE(second, nullptr);
    // Checked before the question below, to prove that GetDisplayInfo creates the surface and does
    // not merely find one. Index 1 is the second display.
    ASSERT_EQ(second->surface(), nullptr);
    const DisplayInfo* info = GetDisplayInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(second->view(), nullptr);
    ASSERT_NE(second->surface(), nullptr);
    // Entries 6 and 7 hold the width and height of the surface's render target, so they follow the
    // surface and not the bounds of the screen.
    EXPECT_EQ(info->m_Entries[6], (int32_t)second->surface()->targetWidth);
    EXPECT_EQ(info->m_Entries[7], (int32_t)second->surface()->targetHeight);
    g_DisplaysUpdated = 0;
    // Set after the list was updated and still called: the update only leaves an event behind, and
    // the delegate is looked up when the events are processed.
    TorvoEngine::Display::onDisplaysUpdated =
        rt::NewDelegate<TorvoEngine::DisplaysUpdatedDelegate, &OnDisplaysUpdated>();
    ProcessDeferredPlatformEvents();
    // The first call uses up the event, so the second must not tell the scripts again.
    ProcessDeferredPlatformEvents();
    EXPECT_EQ(g_DisplaysUpdated, 1);
    TorvoEngine::Display::onDisplaysUpdated = nullptr;
    // A screen the display manager does not hold is left out.
    DisplayManager::Destroy();
    ak::Screen::SetScreens({main});
    DisplayManager::Instance();
    UpdateDisplayListForScripts();
    ASSERT_EQ(TorvoEngine::Display::displays->Length(), 1);
    EXPECT_EQ((*TorvoEngine::Display::displays)[0]->nativeDisplay, ak::Screen::Screens()[0].get());
    DisplayManager::Destroy();
    // Empty structures take out the hooks this test installed. They are process-wide, as are the
    // screens, which go back to the headless default last.
    SetDisplayManagerQueries(DisplayManagerQueries());
    SetDeferredEventScriptCalls(DeferredEventScriptCalls());
    ResetDeferredEventsForTests();
    SetShellServiceHooks(ShellServiceHooks());
    ak::Screen::SetScreens(ak::DefaultHeadlessScreens());
}
