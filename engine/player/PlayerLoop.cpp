/*
 * Runs one frame of the player as a fixed sequence of phases: time and requests, input, fixed
 * steps, script updates, late and engine updates, rendering, presentation and cleanup. Work from
 * other modules enters through numbered hooks and a record of service functions, and an entry left
 * null is skipped or given a default answer. PlayerLoop drives it all and refuses to start inside
 * itself. RenderFrame and PresentFrame hand over through a flag that says a drawn frame still
 * waits to be shown.
 */
#include "engine/interfaces/PlayerLoop.h"

#include <cmath>
#include <cstring>

#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
PlayerLoopHooks g_Hooks = {};
PlayerLoopServices g_Services;
bool g_InsidePlayerLoop = false;
PlayerLoopPhase g_Phase = PlayerLoopPhase::None;

// These two slots hold functions that take a display index and live in m_DisplaySlots, at slot
// minus kPlayerLoopDisplayHookAfterCameras. They are kept out of m_Slots, whose functions take no
// argument.
bool IsDisplaySlot(int32_t slot)
{
    return slot == kPlayerLoopDisplayHookAfterCameras || slot == kPlayerLoopDisplayHookOverlay;
}

void EnterPhase(PlayerLoopPhase phase)
{
    g_Phase = phase;
}
// Raised by RenderFrame once a frame is drawn and lowered by PresentFrame.
bool g_FramePendingPresent = false;

const char* const kRecursionError =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
    "troubleshoot it.";
const char* const kDeviceLostWarning =
    "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

// Does no range check: the frame passes constants, and CallPlayerLoopHook checks the slot first.
inline void Hook(int32_t slot)
{
    if (PlayerLoopHook hook = g_Hooks.m_Slots[slot])
        hook();
}

inline void Call(void (*fn)())
{
    if (fn != nullptr)
        fn();
}

bool BatchMode()
{
    return g_Services.isBatchMode != nullptr ? g_Services.isBatchMode() : IsBatchMode();
}

// With no callback installed the device counts as valid, so rendering goes ahead.
bool GfxDeviceValid()
{
    return g_Services.isGfxDeviceValid == nullptr || g_Services.isGfxDeviceValid();
}

void DelayedCalls(int32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

void NetworkUpdate(int32_t slot)
{
    // The cast is unchecked, so the slot passed in must hold a GameManager.
    if (Object* manager = GetManagerFromContext(slot))
        static_cast<GameManager*>(manager)->NetworkUpdate();
}

// Clears the recursion guard when the frame ends, whichever way it ends.
struct InsideLoopScope
{
    InsideLoopScope() { g_InsidePlayerLoop = true; }
    ~InsideLoopScope()
    {
        g_InsidePlayerLoop = false;
        g_Phase = PlayerLoopPhase::None;
    }
};

void CursorInWindowTest()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || g_Services.setCursorInsideWindow == nullptr)
        return;
    // Without a size callback the window counts as 0 by 0, and only the position (0, 0) is inside.
    // The bounds are inclusive: at a width of 800, x = 800 is still inside.
    int32_t width = 0, height = 0;
    if (g_Services.getScreenSize != nullptr)
        g_Services.getScreenSize(&width, &height);
    const float x = input->m_MousePositionX, y = input->m_MousePositionY;
    const bool inside =
        x >= 0.0f && y >= 0.0f && x <= static_cast<float>(width) && y <= static_cast<float>(height);
    g_Services.setCursorInsideWindow(inside);
}
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_Hooks;
}

// Passing null removes the hook. Display slots are refused because their functions have a
// different signature; they go through SetPlayerLoopDisplayHook.
bool SetPlayerLoopHook(int32_t slot, PlayerLoopHook hook)
{
    if (slot < 0 || slot >= kPlayerLoopHookCount || IsDisplaySlot(slot))
        return false;
    g_Hooks.m_Slots[slot] = hook;
    return true;
}

bool SetPlayerLoopDisplayHook(int32_t slot, PlayerLoopDisplayHook hook)
{
    if (!IsDisplaySlot(slot))
        return false;
    g_Hooks.m_DisplaySlots[slot - kPlayerLoopDisplayHookAfterCameras] = hook;
    return true;
}

// A display slot is called for display 0, and an unknown slot is ignored.
void CallPlayerLoopHook(int32_t slot)
{
    if (IsDisplaySlot(slot))
        CallPlayerLoopDisplayHook(slot, 0);
    else if (slot >= 0 && slot < kPlayerLoopHookCount)
        Hook(slot);
}

void CallPlayerLoopDisplayHook(int32_t slot, int32_t displayIndex)
{
    if (!IsDisplaySlot(slot))
        return;
    if (PlayerLoopDisplayHook hook = g_Hooks.m_DisplaySlots[slot - kPlayerLoopDisplayHookAfterCameras])
        hook(displayIndex);
}

void ClearPlayerLoopHooksForTests()
{
    std::memset(&g_Hooks, 0, sizeof(g_Hooks));
}

PlayerLoopServices& GetPlayerLoopServices()
{
    return g_Services;
}

void SetPlayerLoopServices(const PlayerLoopServices& services)
{
    g_Services = services;
}

const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase)
{
    // The cases are generated from the phase list, so a phase added there gets its name here
    // without an edit. None is not generated by the list and has its own case.
    switch (phase)
    {
#define TORVO_PLAYER_LOOP_PHASE_NAME(name)                                                                  \
    case PlayerLoopPhase::name:                                                                               \
        return #name;
        TORVO_PLAYER_LOOP_PHASES(TORVO_PLAYER_LOOP_PHASE_NAME)
#undef TORVO_PLAYER_LOOP_PHASE_NAME
    case PlayerLoopPhase::None:
        break;
    }
    return "None";
}

PlayerLoopPhase GetCurrentPlayerLoopPhase()
{
    return g_Phase;
}

bool IsInsidePlayerLoop()
{
    return g_InsidePlayerLoop;
}

bool IsFramePendingPresent()
{
    return g_FramePendingPresent;
}

bool RenderFrame()
{
    const PlayerLoopServices& s = g_Services;
    // A device that cannot be restored skips the frame's rendering.
    while (!GfxDeviceValid())
    {
        // A true answer from the handler leads to another validity check, so it should mean that
        // the device was really restored; otherwise this loop keeps going. A missing handler or a
        // false answer gives up on the frame.
        if (s.handleInvalidGfxDevice == nullptr || !s.handleInvalidGfxDevice())
        {
            ReportLogEntry(kDeviceLostWarning, __LINE__, kLogModeLog);
            return false;
        }
    }
    // The cameras to render, the default target, and the device's frame begun once.
    Call(s.prepareCameraList);
    Call(s.bindDefaultRenderTarget);
    // Begins the device frame only if none is open, as something earlier may already have begun
    // it.
    if (s.beginGfxFrame != nullptr && (s.isInsideGfxFrame == nullptr || !s.isInsideGfxFrame()))
        s.beginGfxFrame();
    // Only the main display is rendered.
    const int32_t displayCount = s.getDisplayCount != nullptr ? s.getDisplayCount() : 1;
    for (int32_t i = 0; i < displayCount && i < 1; ++i)
    {
        if (s.setActiveDisplay != nullptr)
            s.setActiveDisplay(i);
        if (s.renderCamerasForDisplay != nullptr)
            s.renderCamerasForDisplay(i);
        CallPlayerLoopDisplayHook(kPlayerLoopDisplayHookAfterCameras, i);
        // The overlay hook runs with sRGB writing off, and the previous setting is put back
        // afterwards so that later drawing is unaffected.
        const bool srgb = s.getSRGBWrite != nullptr && s.getSRGBWrite();
        if (s.setSRGBWrite != nullptr)
            s.setSRGBWrite(false);
        CallPlayerLoopDisplayHook(kPlayerLoopDisplayHookOverlay, i);
        if (s.setSRGBWrite != nullptr)
            s.setSRGBWrite(srgb);
    }
    // Per-frame render resources go; the default target is bound for what follows.
    Call(s.releasePerFrameRenderResources);
    Call(s.bindDefaultRenderTarget);
    g_FramePendingPresent = true;
    return true;
}

void PresentFrame()
{
    const PlayerLoopServices& s = g_Services;
    if (s.setInvertProjection != nullptr)
        s.setInvertProjection(false);
    Call(s.presentGfxFrame);
    g_FramePendingPresent = false;
}

void PlayerLoop()
{
    // A frame started from inside a frame (a hook or script calling back in) is refused.
    if (g_InsidePlayerLoop)
    {
        ReportLogEntry(kRecursionError, __LINE__, kLogModeError);
        return;
    }
    // Created only after the recursion check. If a refused call made its own scope, its destructor
    // would clear the guard of the frame that is still running.
    InsideLoopScope inside;
    const PlayerLoopServices& s = g_Services;
    const bool batchMode = BatchMode();
    TimeManager* time = GetTimeManagerPtr();
    InputManager* input = GetInputManagerPtr();
    const bool behaviours = BehaviourManagersExist();

    EnterPhase(PlayerLoopPhase::FrameStart);
    Call(s.storeMotionVectorData);
    // Time advances before anything else reads it, so input smoothing and scripts later in the
    // frame use the new delta time.
    if (time != nullptr)
        time->Update();
    Call(s.passAsyncUploadSettings);
    // Slot numbers are identifiers, not an order: slot 1 runs before slot 0 here, and slot 48
    // before slot 6 further down. The order of the calls is what hooked modules depend on.
    Hook(1);
    Hook(0);
    Hook(2);
    Hook(3);
    Hook(4);
    Hook(5);
    EnterPhase(PlayerLoopPhase::RequestsAndLoads);
    Call(s.runMainThreadDispatchQueue);
    if (!batchMode)
        CursorInWindowTest();
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyRequestedResolution();
    Call(s.completeWebRequests);
    Call(s.integrateFinishedLoads);
    Call(s.applyRendererSceneChanges);
    Call(s.releaseStaleTemporaryRenderTextures);
    Hook(48);
    Hook(6);
    EnterPhase(PlayerLoopPhase::InputAndStartupCalls);
    // Runs after the time update, whose delta it needs, and before the fixed steps and script
    // updates, so both see this frame's axis values.
    if (input != nullptr)
        input->ProcessInput();
    Hook(31);
    DelayedCalls(kRunStartupFrame);
    // Slot 7 runs only while the time scale is practically 0. The tolerance accepts tiny values
    // that are not exactly zero.
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= 0.000001f)
        Hook(7);
    Call(s.processDeferredPlatformEvents);
    Call(s.runCoreMainThreadCallbacks);
    Hook(8);
    EnterPhase(PlayerLoopPhase::FixedSteps);
    if (time != nullptr)
    {
        bool firstStep = true;
        // A frame may run no fixed step or several, one for each true answer. Slot 10 runs in the
        // first step only, the rest of the body in each.
        while (time->StepFixedTime())
        {
            Hook(9);
            if (firstStep)
                Hook(10);
            firstStep = false;
            Call(s.audioFixedUpdate);
            if (behaviours)
                GetFixedBehaviourManager().Run();
            Hook(11);
            Hook(12);
            Hook(13);
            Hook(14);
            Hook(15);
            Hook(16);
            DelayedCalls(kRunFixedFrameRate);
        }
    }
    EnterPhase(PlayerLoopPhase::ScriptUpdates);
    Hook(17);
    Hook(18);
    // Taken before slot 19, so that the end of the frame can tell whether text input was switched
    // on in the meantime.
    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput();
    Hook(19);
    if (s.sendMouseEventsToScripts != nullptr)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        if (build != nullptr && build->usesOnMouseEvents)
            s.sendMouseEventsToScripts();
    }
    Hook(20);
    Hook(21);
    if (behaviours)
        GetBehaviourManager().Run();
    Hook(22);
    DelayedCalls(kRunDynamicFrameRate);
    Hook(23);
    Hook(24);
    Hook(25);
    Hook(26);
    EnterPhase(PlayerLoopPhase::LateUpdates);
    NetworkUpdate(kNetworkManager);
    NetworkUpdate(kMasterServerInterface);
    Hook(27);
    Call(s.finishPendingGfxWork);
    Hook(28);
    if (behaviours)
        GetLateBehaviourManager().Run();
    Hook(45);
    Hook(32);
    // Same mask as after the behaviour update, so calls that came due since then, for instance
    // from late updates, can still run in this frame.
    DelayedCalls(kRunDynamicFrameRate);
    Hook(30);
    Hook(39);
    Hook(40);
    EnterPhase(PlayerLoopPhase::EngineUpdates);
    Call(s.audioUpdate);
    Hook(33);
    // Used for slot 34 only. The device is asked again before the later steps, because the hooks
    // in between may change its state.
    const bool deviceValid = GfxDeviceValid();
    if (deviceValid)
        Hook(34);
    Hook(35);
    // The procedural-material generation system takes finished outputs and uploads them (installed by its
    // module with the system).
    Call(s.runProceduralMaterials);
    Call(s.rendererBookkeeping);
    Hook(36);
    // The visible skinned meshes are skinned in one batch.
    if (GfxDeviceValid())
        Call(s.updateSkinnedMeshes);
    Call(s.deliverNativeMessages);
    if (behaviours)
        GetUpdateManager().Run();
    if (GfxDeviceValid())
    {
        Call(s.audioPostUpdate);
        Hook(37);
    }
    Hook(38);
    EnterPhase(PlayerLoopPhase::Rendering);
    Call(s.waitForAllJobs);
    Hook(41);
    Hook(42);
    bool rendered = true;
    if (batchMode)
        Call(s.batchModeRender);
    else
        rendered = RenderFrame();
    // Runs after rendering and before presentation, and also when the frame was skipped or batch
    // mode is on.
    DelayedCalls(kEndOfFrame);
    Hook(46);
    EnterPhase(PlayerLoopPhase::Presentation);
    // Has to come before the frame is ended and presented, while the drawn image is still current.
    if (s.isMetalRenderer != nullptr && s.isMetalRenderer())
        Call(s.capturePendingScreenshot);
    // Batch mode leaves rendered at true, so it needs its own test here. A frame skipped for a
    // lost device is not presented either.
    if (!batchMode && rendered)
    {
        Call(s.endGfxFrame);
        PresentFrame();
    }
    EnterPhase(PlayerLoopPhase::EndOfFrame);
    Call(s.rendererSceneEndOfFrame);
    Hook(47);
    // Must stay behind all script and GUI work, since it clears the key-down and key-up flags and
    // the mouse deltas they read.
    if (input != nullptr)
        input->InputEndFrame();
    // The GUI took this frame's pointer and key events at slot 19 (and scripts may have popped some since);
    // the next frame starts with only the events the platform queues before it.
    GetGUIEventManager().Clear();
    Call(s.transformAndShaderEndOfFrame);
    // When text input was switched on during this frame, held keys and axes are cleared so that
    // they do not stay active while the user types. If it was already on at the snapshot, nothing
    // is reset.
    if (input != nullptr && !textFieldInputBefore && input->GetTextFieldInput())
        input->ResetInputAxes();
    Call(s.memoryFrameMaintenance);
    Call(s.runOneGameCenterCallback);
    Call(s.advanceDynamicGeometryFrame);
    Call(s.resetGfxFrameStats);
    // The guard and the phase are cleared by the scope.
}
