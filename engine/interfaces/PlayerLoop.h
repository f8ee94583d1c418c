#pragma once
// PlayerLoop: one engine frame in a fixed order of steps. Modules take part through the hook table
// (49 slots their registrars fill during engine initialisation); the steps that belong to subsystems
// reached through outside services go through PlayerLoopServices, whose entries are optional: a null
// entry skips its step. The time, input, delayed-call, behaviour and network managers are called
// directly when they exist. Declared below the engine's modules, which fill its hooks; the player
// defines the loop (engine/player/PlayerLoop.cpp).
#include <cstdint>

constexpr int kPlayerLoopHookCount = 49;
// The two slots that take the index of the display being rendered: after its cameras, and the overlay
// drawn with sRGB writes switched off.
constexpr int kPlayerLoopDisplayHookAfterCameras = 43;
constexpr int kPlayerLoopDisplayHookOverlay = 44;

// The phases of one frame, in the order they run; each groups a run of the frame's fixed steps.
#define TORVO_PLAYER_LOOP_PHASES(X)                                                                        \
    X(FrameStart)           /* motion vectors, time update, upload settings, early hooks */                 \
    X(RequestsAndLoads)     /* dispatch queue, cursor test, web requests, finished loads, scene changes */ \
    X(InputAndStartupCalls) /* input, startup-pass delayed calls, frozen-time hook, platform events */     \
    X(FixedSteps)           /* the fixed-step loop: fixed updates and fixed-pass delayed calls */          \
    X(ScriptUpdates)        /* mouse events, script updates, frame-pass delayed calls */                   \
    X(LateUpdates)          /* networking, late script updates, frame-pass delayed calls again */          \
    X(EngineUpdates)        /* audio, procedural materials, skinning, native messages, update managers */  \
    X(Rendering)            /* wait for jobs, render or batch-mode render, end-of-frame delayed calls */   \
    X(Presentation)         /* screenshot capture, end of the device frame, present */                     \
    X(EndOfFrame)           /* renderer scene, input end of frame, per-frame maintenance */

enum class PlayerLoopPhase : int32_t
{
    None = -1, // outside the player loop
#define TORVO_PLAYER_LOOP_PHASE_ENUM(name) name,
    TORVO_PLAYER_LOOP_PHASES(TORVO_PLAYER_LOOP_PHASE_ENUM)
#undef TORVO_PLAYER_LOOP_PHASE_ENUM
};
// "FrameStart" ... "EndOfFrame", "None" outside the loop.
const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase);
// The phase the running frame is in (None between frames); a hook can ask where it runs.
PlayerLoopPhase GetCurrentPlayerLoopPhase();

typedef void (*PlayerLoopHook)();
typedef void (*PlayerLoopDisplayHook)(int32_t displayIndex);

// The process-wide hook table: every slot null at start. The display slots take the index of the display
// being rendered and are set with SetPlayerLoopDisplayHook; the others take no argument.
struct PlayerLoopHooks
{
    PlayerLoopHook m_Slots[kPlayerLoopHookCount];
    PlayerLoopDisplayHook m_DisplaySlots[2]; // kPlayerLoopDisplayHookAfterCameras, then ...Overlay
};
PlayerLoopHooks& GetPlayerLoopHooks();
// Fills a slot; slots 43 and 44 and out-of-range slots are refused (false).
bool SetPlayerLoopHook(int32_t slot, PlayerLoopHook hook);
// Fills slot 43 or 44; other slots are refused (false).
bool SetPlayerLoopDisplayHook(int32_t slot, PlayerLoopDisplayHook hook);
// Calls a slot when it is filled (display slots with display 0).
void CallPlayerLoopHook(int32_t slot);
void CallPlayerLoopDisplayHook(int32_t slot, int32_t displayIndex);
// Empties every slot (tests).
void ClearPlayerLoopHooksForTests();

// Steps of the frame served by subsystems outside the player. Null entries are skipped.
struct PlayerLoopServices
{
    // Null: the command line's batch mode.
    bool (*isBatchMode)() = nullptr;
    void (*storeMotionVectorData)() = nullptr;   // when a camera asks for motion vectors
    void (*passAsyncUploadSettings)() = nullptr; // quality level's time slice and buffer size
    void (*runMainThreadDispatchQueue)() = nullptr;
    // Screen size for the cursor-in-window test and where its answer goes.
    void (*getScreenSize)(int32_t* width, int32_t* height) = nullptr;
    void (*setCursorInsideWindow)(bool inside) = nullptr;
    void (*completeWebRequests)() = nullptr;
    void (*integrateFinishedLoads)() = nullptr;
    void (*applyRendererSceneChanges)() = nullptr;
    void (*releaseStaleTemporaryRenderTextures)() = nullptr;
    void (*processDeferredPlatformEvents)() = nullptr;
    void (*runCoreMainThreadCallbacks)() = nullptr;
    // Audio module, when registered.
    void (*audioFixedUpdate)() = nullptr;
    void (*audioUpdate)() = nullptr;
    void (*audioPostUpdate)() = nullptr;
    // The static DoSendMouseEvents(1) of the script class SendMouseEvents.
    void (*sendMouseEventsToScripts)() = nullptr;
    // Graphics device.
    bool (*isGfxDeviceValid)() = nullptr;       // null: valid
    bool (*handleInvalidGfxDevice)() = nullptr; // answers whether the device was restored
    void (*finishPendingGfxWork)() = nullptr;
    bool (*isInsideGfxFrame)() = nullptr;
    void (*beginGfxFrame)() = nullptr;
    void (*endGfxFrame)() = nullptr;
    void (*setActiveDisplay)(int32_t displayIndex) = nullptr;
    void (*setSRGBWrite)(bool enabled) = nullptr;
    bool (*getSRGBWrite)() = nullptr;
    void (*releasePerFrameRenderResources)() = nullptr;
    void (*setInvertProjection)(bool invert) = nullptr;
    void (*presentGfxFrame)() = nullptr;
    bool (*isMetalRenderer)() = nullptr;
    void (*capturePendingScreenshot)() = nullptr;
    void (*resetGfxFrameStats)() = nullptr;
    void (*advanceDynamicGeometryFrame)() = nullptr;
    // Rendering.
    void (*prepareCameraList)() = nullptr;
    void (*bindDefaultRenderTarget)() = nullptr;
    int32_t (*getDisplayCount)() = nullptr; // null: one display
    void (*renderCamerasForDisplay)(int32_t displayIndex) = nullptr;
    void (*batchModeRender)() = nullptr;
    // Other subsystems.
    void (*runProceduralMaterials)() = nullptr;
    void (*rendererBookkeeping)() = nullptr;
    void (*updateSkinnedMeshes)() = nullptr;
    void (*deliverNativeMessages)() = nullptr;
    void (*waitForAllJobs)() = nullptr;
    void (*rendererSceneEndOfFrame)() = nullptr;
    void (*transformAndShaderEndOfFrame)() = nullptr;
    void (*memoryFrameMaintenance)() = nullptr;
    void (*runOneGameCenterCallback)() = nullptr;
};
PlayerLoopServices& GetPlayerLoopServices();
void SetPlayerLoopServices(const PlayerLoopServices& services);

// One frame.
void PlayerLoop();
// Renders every display without presenting; answers false when the frame was skipped (device lost).
bool RenderFrame();
// Presents the rendered frame.
void PresentFrame();

bool IsInsidePlayerLoop();
bool IsFramePendingPresent();
