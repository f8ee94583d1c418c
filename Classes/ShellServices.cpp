// The shell's services around the application controller: the display manager, the game view's surface
// steps, the view hierarchy's orientation step, the main display's context for the engine's OpenGL ES
// device and its back buffer.
#include "Classes/ContextGLES.h"
#include "Classes/DeferredEvents.h"
#include "Classes/Keyboard.h"
#include "Classes/Notifications.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/Sensors.h"
#include "Classes/ShellSystemBindings.h"
#include "Classes/TazelNotifications.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/Torvo/ScreenshotTiles.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoView.h"
#include "Classes/TouchInput.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/player/bindings/DisplayQueries.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "platform/runtime/Runtime.h"

namespace
{
TorvoView* GameView()
{
    TorvoAppController* controller = GetAppController();
    return controller != nullptr ? dynamic_cast<TorvoView*>(controller->torvoView()) : nullptr;
}

void CreateMainDisplay(ak::Window* window, ak::View* view)
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || window == nullptr || view == nullptr)
        return;
    main->createWithWindowAndView(std::static_pointer_cast<ak::Window>(window->shared_from_this()),
                                  view->shared_from_this());
    SetMainGameViewForTouches(view);
}

void InitMainDisplay()
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr)
        return;
    main->initRendering();
    if (TorvoAppController* controller = GetAppController())
        controller->mainDisplaySurface = main->surface();
}

void PresentDisplays(const TorvoFrameStats*)
{
    DisplayManager::Instance().present();
}

void RecreateIfNeeded()
{
    if (TorvoView* view = GameView())
        view->recreateGLESSurfaceIfNeeded();
}

void Recreate()
{
    if (TorvoView* view = GameView())
        view->recreateGLESSurface();
}

// The main display's buffers changed: the OpenGL ES device takes them as its back buffer and the engine's
// screen follows the rendering size.
void MainSurfaceRecreated()
{
    DisplayConnection* main = QueryDisplayCount() ? DisplayManager::Instance().mainDisplay() : nullptr;
    if (main != nullptr && main->surface() != nullptr)
        GetScreenManager().SetScreenSizeFromSurface((int32_t)main->surface()->targetWidth,
                                                    (int32_t)main->surface()->targetHeight);
    if (!IsGfxDevice())
        return;
    if (GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice()))
        device->ReloadBackBuffer();
}
// The scripts' display list follows the connected screens; each handle is the screen that the script
// display's size queries take. Before the script runtime runs there is nothing to update.
void RecreateScriptDisplayList(const std::vector<uintptr_t>& screens)
{
    if (screens.empty() || !IsScriptingRuntimeStarted())
        return;
    ScriptingClassPtr klass = Scripting::ClassFromName("TorvoEngine", "Display");
    if (klass == nullptr)
        return;
    ScriptingInvocation invocation(klass, "RecreateDisplayList");
    if (!invocation.HasMethod())
        return;
    rt::Array<void*>* handles = rt::NewArray<void*>(static_cast<int32_t>(screens.size()));
    for (size_t i = 0; i < screens.size(); ++i)
        (*handles)[static_cast<int32_t>(i)] = reinterpret_cast<void*>(screens[i]);
    invocation.AddArray(reinterpret_cast<ScriptingArrayPtr>(handles));
    invocation.InvokeIgnoringException();
}

// The deferred platform events' static script calls; an exception stays inside its invocation, which
// logs it. Before the script runtime runs there is no one to tell.
void InvokeDeferredStatic(const char* nameSpace, const char* className, const char* method)
{
    if (!IsScriptingRuntimeStarted())
        return;
    ScriptingInvocationNoArgs invocation("", nameSpace, className, method);
    if (invocation.HasMethod())
        invocation.InvokeIgnoringException();
}

bool IsScreenAvailable(int32_t index)
{
    const std::vector<std::shared_ptr<ak::Screen>> screens = ak::Screen::Screens();
    return index >= 0 && static_cast<size_t>(index) < screens.size() && QueryDisplayConnected(screens[index].get());
}

// The rendering size of a screen's display, whose view and surface are made when missing.
bool ScreenRenderingSize(int32_t index, int32_t* width, int32_t* height)
{
    const std::vector<std::shared_ptr<ak::Screen>> screens = ak::Screen::Screens();
    if (index < 0 || static_cast<size_t>(index) >= screens.size() || screens[index] == nullptr)
        return false;
    QueryDisplayRenderingSize(screens[index].get(), width, height);
    return true;
}
} // namespace

gles::EAGLContext* ShellMasterContextGLES()
{
    ContextGLES::Create();
    return ContextGLES::GetSurfaceContext();
}

void ShellPresentGLES()
{
    ContextGLES::Present(nullptr);
}

void InstallShellDisplayServices()
{
    ShellServiceHooks hooks;
    hooks.createMainDisplay = &CreateMainDisplay;
    hooks.initMainDisplayRendering = &InitMainDisplay;
    hooks.presentMainDisplay = &PresentDisplays;
    hooks.checkOrientationRequest = &CheckOrientationRequest;
    hooks.recreateSurfaceIfNeeded = &RecreateIfNeeded;
    hooks.recreateSurface = &Recreate;
    hooks.stopMotionSensors = &StopMotionSensors;
    hooks.initKeyboard = []
    {
        KeyboardDelegate::Initialize();
        if (TorvoAppController* controller = GetAppController())
            SetKeyboardHostView(controller->torvoView());
    };
    FillNotificationServiceHooks(hooks);
    // The game's notification plug-in keeps the notification that launched the application.
    hooks.pluginReceivedNotification = &PluginReceivedNotification;
    SetShellServiceHooks(hooks);
    InstallScreenshotTileRenderer();
    SetAfterTouchPublicationHook(&UpdateGameControllers);
    SetOnScreenKeyboardHider(&KeyboardBridgeHide);
    ContextGLES::SetSurfaceContextQuery(&MainDisplayContextGLES);
    SetMainDisplaySurfaceListener(&MainSurfaceRecreated);
    ScriptDisplayQueries scriptDisplays;
    scriptDisplays.systemSize = &QueryScriptDisplaySystemSize;
    scriptDisplays.renderingSize = &QueryScriptDisplayRenderingSize;
    SetScriptDisplayQueries(scriptDisplays);
    DisplayManagerQueries displayList;
    displayList.isDisplayAvailable = &IsScreenAvailable;
    displayList.recreateDisplayList = &RecreateScriptDisplayList;
    displayList.getRenderingSize = &ScreenRenderingSize;
    SetDisplayManagerQueries(displayList);
    DeferredEventScriptCalls deferred;
    deferred.invokeStatic = &InvokeDeferredStatic;
    SetDeferredEventScriptCalls(deferred);
}

void InstallShellDeviceOptionsGLES()
{
    GfxDeviceGLESOptions options = GetGfxDeviceGLESOptions();
    options.masterContext = &ShellMasterContextGLES;
    options.shellBackBuffer = &GetMainDisplayBackBufferGLES;
    options.shellPresent = &ShellPresentGLES;
    SetGfxDeviceGLESOptions(options);
}
