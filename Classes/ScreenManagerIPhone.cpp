/*
 * Keeps the screen's size and orientation between the shell, which reports them, and scripts,
 * which request them. A request only changes the requested fields; the shell reads these back, and
 * the size scripts see changes with SetSystemScreenSize or SetScreenSizeFromSurface. Requested
 * sizes are turned to fit the orientation in force whenever either changes. The display functions
 * stand apart from this state and work on the platform's screen list and the installed queries.
 */
#include "Classes/ScreenManagerIPhone.h"

#include <cstring>

#include "Classes/DeferredEvents.h"
#include "Classes/DeviceSettings.h"
#include "Classes/DeviceState.h"
#include "Classes/ScreenOrientation.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/textures/LowerResBlitTexture.h"
#include "platform/appkit/UIKit.h"

namespace
{
constexpr int32_t kRenderingApiMetal = 4;
DisplayManagerQueries g_Queries;
DisplayInfo g_DisplayInfo[kMaxDisplayInfo];

bool IsAvailable(int32_t index)
{
    return g_Queries.isDisplayAvailable == nullptr || g_Queries.isDisplayAvailable(index);
}
} // namespace

void SetDisplayManagerQueries(const DisplayManagerQueries& queries)
{
    g_Queries = queries;
}

void UpdateDisplayListForScripts()
{
    MarkDisplaysUpdated();
    const std::vector<std::shared_ptr<ak::Screen>> screens = ak::Screen::Screens();
    std::vector<uintptr_t> available;
    // The index given to the query is the position in the platform's screen list, also when
    // earlier screens are left out.
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] != nullptr && IsAvailable(static_cast<int32_t>(i)))
            available.push_back(reinterpret_cast<uintptr_t>(screens[i].get()));
    if (g_Queries.recreateDisplayList != nullptr)
        g_Queries.recreateDisplayList(available);
}

DisplayInfo* GetDisplayInfo(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kMaxDisplayInfo)
        return nullptr;
    const std::vector<std::shared_ptr<ak::Screen>> screens = ak::Screen::Screens();
    if (static_cast<size_t>(displayIndex) >= screens.size() || screens[displayIndex] == nullptr)
        return nullptr;
    int32_t width = 0, height = 0;
    // A query that answers false falls back like a missing one: bounds of 375 x 667 at scale 2
    // give 750 x 1334.
    if (g_Queries.getRenderingSize == nullptr || !g_Queries.getRenderingSize(displayIndex, &width, &height))
    {
        const ak::Screen& screen = *screens[displayIndex];
        width = static_cast<int32_t>(screen.boundsSize.width * screen.scale);
        height = static_cast<int32_t>(screen.boundsSize.height * screen.scale);
    }
    // The records are static, so the pointer stays valid after the call; the next call for this
    // index overwrites both entries.
    DisplayInfo& info = g_DisplayInfo[displayIndex];
    info.m_Entries[6] = width;
    info.m_Entries[7] = height;
    return &info;
}

// Swaps the requested sides when they contradict the orientation: 1920 x 1080 becomes 1080 x 1920
// in portrait. A square or already matching size stays, and a side below 1 means there is no
// request to turn.
void ScreenManagerIPhone::ApplySwapRule(int32_t o)
{
    State& s = m_State;
    if (s.requestedWidth < 1 || s.requestedHeight < 1)
        return;
    if ((IsPortraitOrientation(o) && s.requestedHeight < s.requestedWidth) ||
        (IsLandscapeOrientation(o) && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}

// Auto-rotation is a request without a direction of its own, so the current orientation stands in
// for it.
int32_t ScreenManagerIPhone::EffectiveOrientation() const
{
    return m_State.requestedOrientation == kAutoRotation ? m_State.currentOrientation
                                                         : m_State.requestedOrientation;
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, bool fullScreen,
                                            int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    m_State.requestedWidth = width;
    m_State.requestedHeight = height;
    // Runs after both sides are stored, since the rule works on the stored request.
    ApplySwapRule(EffectiveOrientation());
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{m_State.width, m_State.height, 60};
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    return IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t value)
{
    // The length of the timeout isn't kept: 30 and 60 both just enable the idle timer, and
    // GetSleepTimeout answers 15 while it is enabled.
    SetIdleTimerEnabled(value != -1);
}

float ScreenManagerIPhone::GetDPI() const
{
    return DeviceDotsPerInch();
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    m_State.requestedOrientation = orientation;
    // A size requested earlier is turned to the new orientation, so the order of the two requests
    // doesn't matter.
    ApplySwapRule(EffectiveOrientation());
}

void ScreenManagerIPhone::SetOrientation(int32_t orientation)
{
    (void)orientation;
    LogConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int32_t ScreenManagerIPhone::SetSystemScreenSize(int32_t w, int32_t h, int32_t o)
{
    State& s = m_State;
    s.systemWidth = w;
    s.systemHeight = h;
    s.currentOrientation = o;
    // With orientation 0 only the system values are recorded; the scripts' size and both requests
    // stay as they were.
    if (o == 0)
        return 0;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    // The size wins over a contradicting orientation: 1334 x 750 reported as kPortrait becomes
    // kLandscapeLeft. Equal sides contradict nothing.
    if (uh < uw && IsPortraitOrientation(o))
        s.currentOrientation = o == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (uw < uh && IsLandscapeOrientation(o))
        s.currentOrientation = o == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    // Has to come before the size is taken over below: a request of 960 x 640 with a portrait
    // report gives scripts 640 x 960.
    ApplySwapRule(s.currentOrientation);
    // Without a request the reported orientation is the one to keep. A fixed orientation stays requested:
    // the system reports the screen as it is (upright at launch) before the shell has applied the
    // request, and taking that report as the request would keep a landscape game upright for good.
    if (s.requestedOrientation == 0)
        s.requestedOrientation = s.currentOrientation;
    // Each side falls back to the reported one by itself when it has no positive request.
    s.width = s.requestedWidth > 0 ? s.requestedWidth : w;
    s.height = s.requestedHeight > 0 ? s.requestedHeight : h;
    return s.currentOrientation;
}

void ScreenManagerIPhone::SetScreenSizeFromSurface(int32_t width, int32_t height)
{
    // Stored before the cameras are told, because GetWidth and GetHeight answer from these fields.
    m_State.width = width;
    m_State.height = height;
    // Cameras whose aspect follows the screen take the new one at once, not only at their next render.
    if (RenderManager* cameras = GetRenderManager())
        cameras->OnScreenSizeChanged();
}

int32_t ScreenManagerIPhone::GetOrientationToApply() const
{
    return EffectiveOrientation();
}

void ScreenManagerIPhone::GetRenderingSizeRequest(int32_t* width, int32_t* height) const
{
    *width = m_State.requestedWidth > 0 ? m_State.requestedWidth : m_State.width;
    *height = m_State.requestedHeight > 0 ? m_State.requestedHeight : m_State.height;
}

void ScreenManagerIPhone::ResetForTests()
{
    // The base's state is reset separately from this class's own; the display queries and records
    // keep their values.
    ResetScreenManagerState();
    m_State = State();
    m_CursorInsideWindow = false;
}

void SetBlitTextureSurface(LowerResBlitTexture* texture, int32_t renderingApi, intptr_t nativeTexture,
                           int32_t width, int32_t height)
{
    if (texture == nullptr)
        return;
    texture->SetSize(width, height);
    // A side of 0 gives a texel size of 0 instead of a division by zero; a width of 1000 gives
    // 0.001.
    const float x = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    float y = height != 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    if (renderingApi == kRenderingApiMetal)
        y = -y;
    texture->SetTexelSize(x, y);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The ID is created only while the texture has no valid one, so a recreated surface is
    // registered under the same ID.
    if (!texture->GetTextureID().IsValid())
        texture->SetTextureID(device.CreateTextureID());
    device.RegisterNativeTexture(texture->GetTextureID(), nativeTexture, Texture::kTextureDimension2D);
}

ScreenManagerIPhone& GetScreenManager()
{
    // Built on the first call and kept until the process exits, so the pointer registered below
    // stays valid while the engine runs.
    static ScreenManagerIPhone manager;
    return manager;
}

void CreateScreenManagerIPhone()
{
    SetScreenManager(&GetScreenManager());
    SetScreenRotationHook(&ak::AttemptRotationToDeviceOrientation);
}
