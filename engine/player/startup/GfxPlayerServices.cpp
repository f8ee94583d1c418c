/*
 * Connects the player loop to the graphics device through a table of plain function pointers.
 * InstallGfxPlayerLoopServices fills the table and sets the resource reload hook, and
 * RemoveGfxPlayerLoopServices undoes both. The functions between them look the device up again at
 * each call and keep no pointer to it, so the device may be replaced while the table stays
 * installed. Frame statistics are opened by BeginGfxFrameStats, which is called directly, and
 * closed through the table by ResetFrameStats.
 */
#include "engine/player/startup/GfxPlayerServices.h"

#include "engine/camera/QualitySettings.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TextureClasses.h"

namespace
{
// Rises by one for each dynamic-geometry advance made with a device and returns to 0 on removal.
// The number the device receives comes from DynamicVBO::EndFrame, not from here.
uint32_t g_DynamicGeometryFrame = 0;

bool DeviceValid()
{
    // No device counts as valid, so a player without graphics is not taken for one whose device
    // was lost.
    return !IsGfxDevice() || GetGfxDevice().IsValidState();
}

bool HandleInvalidDevice()
{
    // False means either that there is no device or that the device's own handling returned false.
    return IsGfxDevice() && GetGfxDevice().HandleInvalidState();
}

void FinishPendingWork()
{
    if (IsGfxDevice() && GetGfxDevice().ShouldSyncAsyncJobsAfterRender())
        GetGfxDevice().SyncAsyncJobs();
}

bool InsideFrame()
{
    return IsGfxDevice() && GetGfxDevice().IsInsideFrame();
}

void BeginFrame()
{
    if (IsGfxDevice())
        GetGfxDevice().BeginFrame();
}

// The end of a frame: outstanding geometry jobs, then the pending async tasks, then the device's end.
void EndFrame()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.EndAllGeometryJobs();
    // Same condition as in FinishPendingWork: the device decides whether its async jobs are waited
    // for, while the geometry jobs above are ended in every case.
    if (device.ShouldSyncAsyncJobsAfterRender())
        device.SyncAsyncJobs();
    device.EndFrame();
}

// The frame's per-frame render resources go back to the device once the displays are drawn; the threaded
// client passes the request to the real device.
void ReleasePerFrameResources()
{
    if (IsGfxDevice())
        GetGfxDevice().ResetDynamicResources();
}

void SetActiveDisplay(int32_t index)
{
    if (IsGfxDevice())
        GetGfxDevice().SetAsyncCompilation(index);
}

void SetSRGBWrite(bool enabled)
{
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(enabled);
}

bool GetSRGBWrite()
{
    return IsGfxDevice() && GetGfxDevice().GetSRGBWrite();
}

void SetInvertProjection(bool invert)
{
    if (IsGfxDevice())
        GetGfxDevice().SetInvertProjectionMatrix(invert);
}

void Present()
{
    if (IsGfxDevice())
        GetGfxDevice().PresentFrameWithParams(nullptr);
}

bool IsMetal()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererMetal;
}

// The frame's statistics are kept as the saved record, and the frame record starts again.
void ResetFrameStats()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The timer still runs when BeginGfxFrameStats opened this frame's record. It is ended first
    // so that the saved record is a finished one, and saving must precede the reset, which would
    // otherwise wipe the figures.
    if (device.GetFrameStats().IsTimerRunning())
        device.EndFrameStats();
    device.SaveStats();
    device.ResetFrameStats();
}

void AdvanceDynamicGeometryFrame()
{
    // Leaving before the increment keeps the counter and the DynamicVBO frame where they are while
    // there is no device.
    if (!IsGfxDevice())
        return;
    ++g_DynamicGeometryFrame;
    // The dynamic vertex buffer's frame number moves on; the ended frame's chunk records are emptied.
    const uint32_t endedFrame = DynamicVBO::EndFrame();
    // The device takes a 16-bit frame number, so only the low half is passed and it wraps: 65535
    // stays 65535, 65536 becomes 0 and 65537 becomes 1.
    GetGfxDevice().AdvanceDynamicVBOFrame(static_cast<uint16_t>(endedFrame & 0xFFFFu));
}

void PassAsyncUploadSettings()
{
    if (!IsGfxDevice())
        return;
    // These values reach the device when no quality settings are loaded; otherwise the current
    // level replaces both.
    int32_t timeSlice = 2, bufferSize = 4;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        timeSlice = quality->GetCurrent().asyncUploadTimeSlice;
        bufferSize = quality->GetCurrent().asyncUploadBufferSize;
    }
    GetGfxDevice().ConfigureAsyncUpload(timeSlice, bufferSize);
}
} // namespace

// Each entry set here needs a matching null in RemoveGfxPlayerLoopServices, or the table would
// still point at it after removal. Installing twice just writes the same pointers again.
void InstallGfxPlayerLoopServices()
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.isGfxDeviceValid = &DeviceValid;
    services.handleInvalidGfxDevice = &HandleInvalidDevice;
    services.finishPendingGfxWork = &FinishPendingWork;
    services.isInsideGfxFrame = &InsideFrame;
    services.beginGfxFrame = &BeginFrame;
    services.endGfxFrame = &EndFrame;
    services.setActiveDisplay = &SetActiveDisplay;
    services.setSRGBWrite = &SetSRGBWrite;
    services.getSRGBWrite = &GetSRGBWrite;
    services.releasePerFrameRenderResources = &ReleasePerFrameResources;
    services.setInvertProjection = &SetInvertProjection;
    services.presentGfxFrame = &Present;
    services.isMetalRenderer = &IsMetal;
    services.resetGfxFrameStats = &ResetFrameStats;
    services.advanceDynamicGeometryFrame = &AdvanceDynamicGeometryFrame;
    services.passAsyncUploadSettings = &PassAsyncUploadSettings;
    // A device's resource reload reaches the engine's textures, shaders and render textures.
    SetGfxResourceReloadHook(&ReloadEngineGfxResources);
}

// Clears the entries without checking who set them, so a replacement installed by other code is
// dropped too.
void RemoveGfxPlayerLoopServices()
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.isGfxDeviceValid = nullptr;
    services.handleInvalidGfxDevice = nullptr;
    services.finishPendingGfxWork = nullptr;
    services.isInsideGfxFrame = nullptr;
    services.beginGfxFrame = nullptr;
    services.endGfxFrame = nullptr;
    services.setActiveDisplay = nullptr;
    services.setSRGBWrite = nullptr;
    services.getSRGBWrite = nullptr;
    services.releasePerFrameRenderResources = nullptr;
    services.setInvertProjection = nullptr;
    services.presentGfxFrame = nullptr;
    services.isMetalRenderer = nullptr;
    services.resetGfxFrameStats = nullptr;
    services.advanceDynamicGeometryFrame = nullptr;
    services.passAsyncUploadSettings = nullptr;
    SetGfxResourceReloadHook(nullptr);
    g_DynamicGeometryFrame = 0;
}

void BeginGfxFrameStats()
{
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}
