/*
 * Collects wishes for the screen's size, mode and orientation and gives default answers that a
 * platform subclass overrides. Resolution wishes wait in four fields where -1 means "not
 * requested"; applying them fills the gaps from the current state, hands the result to the virtual
 * SetResolutionImmediate and clears the fields. Orientation keeps three separate values: the
 * requested code, the current code and a bit mask of allowed ones, and a change to the mask calls
 * a global hook. The registered manager and that hook are plain file-level pointers, without
 * locking or ownership.
 */
#include "engine/textures/screen/ScreenManager.h"

#include "engine/textures/LowerResBlitTexture.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
void (*s_RotationHook)() = nullptr;

// The blit texture is an internal object: hidden, never saved, never unloaded.
constexpr uint32_t kBlitTextureHideFlags = 61;
} // namespace

// The registration is dropped only when it points at this object, so destroying an unregistered
// manager leaves the registered one in place.
ScreenManager::~ScreenManager()
{
    if (s_ScreenManager == this)
        s_ScreenManager = nullptr;
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

// Zero counts as a request because only -1 is the marker. With just width 800 pending on a 640 x
// 480 full-screen display at 50 Hz, the result is 800 x 480, full screen, 50 Hz. The fallbacks are
// virtual calls, so they report the subclass's state.
void ScreenManager::ResolveRequests(int32_t& width, int32_t& height, bool& fullScreen,
                                    int32_t& refreshRate) const
{
    width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullScreen();
    refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    int32_t width, height, refreshRate;
    bool fullScreen;
    ResolveRequests(width, height, fullScreen, refreshRate);
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    // Cleared whatever SetResolutionImmediate returned: the true below means that something was
    // pending, not that the platform changed its mode.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return false;
}

void ScreenManager::SetActiveDisplay(int32_t) {}

std::vector<ScreenResolution> ScreenManager::GetResolutions() const
{
    return {};
}

ScreenResolution ScreenManager::GetDisplayResolution() const
{
    // A virtual call, so a subclass that overrides only GetCurrentResolution changes this answer
    // too.
    return GetCurrentResolution();
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    return ScreenResolution{GetWidth(), GetHeight(), 0};
}

bool ScreenManager::GetCursorOption1() const
{
    return true;
}
void ScreenManager::SetCursorOption1(bool) {}
int32_t ScreenManager::GetCursorLockState() const
{
    return 0;
}
void ScreenManager::SetCursorLockState(int32_t) {}
bool ScreenManager::GetCursorOption2() const
{
    return true;
}
void ScreenManager::SetCursorOption2(bool) {}
int32_t ScreenManager::GetSleepTimeout() const
{
    return -1;
}
void ScreenManager::SetSleepTimeout(int32_t) {}
bool ScreenManager::GetCursorOption3() const
{
    return true;
}
void ScreenManager::SetCursorOption3(bool) {}

bool ScreenManager::GetFocusFlag() const
{
    return m_FocusFlag != 0;
}

void ScreenManager::SetFocusFlag(bool focus)
{
    m_FocusFlag = focus ? 1 : 0;
    // Showing or hiding the cursor must not change the byte the cursor settings keep across focus.
    const uint8_t preserved = m_PreservedCursorByte;
    // The same rule runs on gaining and on losing focus: the option stays on only if it was on and
    // the lock state is not 1. m_FocusFlag is already updated, so an override called here sees the
    // new focus.
    SetCursorOption1(GetCursorOption1() && GetCursorLockState() != 1);
    m_PreservedCursorByte = preserved;
}

void ScreenManager::ReapplyCurrentResolution()
{
    int32_t width, height, refreshRate;
    bool fullScreen;
    ResolveRequests(width, height, fullScreen, refreshRate);
    // With the base RequestResolution all four values are now pending, so the next
    // ApplyRequestedResolution has work even if nothing was requested before.
    RequestResolution(width, height, fullScreen, refreshRate);
}

float ScreenManager::GetDPI() const
{
    return 0.0f;
}

bool ScreenManager::IsFullScreen() const
{
    return m_FullScreen != 0;
}

bool ScreenManager::NeedsOffscreenTarget() const
{
    return false;
}

bool ScreenManager::GetCursorOption4() const
{
    return false;
}

void ScreenManager::RequestOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
}

int32_t ScreenManager::GetOrientation() const
{
    return m_CurrentOrientation;
}

void ScreenManager::SetOrientation(int32_t orientation)
{
    m_CurrentOrientation = orientation;
}

void ScreenManager::SetAllowedOrientation(int32_t bit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
    // Called after the mask is updated, so the hook reads the new value. It runs even when the bit
    // already had the wanted state.
    if (s_RotationHook != nullptr)
        s_RotationHook();
}

void ScreenManager::ApplyCursorSettings() {}

void ScreenManager::SetCursorLockRequest(bool lock)
{
    m_CursorLockRequest = lock ? 1 : 0;
    if (!lock)
        SetCursorLockState(0);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // If Create returns null the field stays null, and the next call tries again.
    if (m_LowerResBlitTexture == nullptr)
    {
        m_LowerResBlitTexture = LowerResBlitTexture::Create();
        if (m_LowerResBlitTexture != nullptr)
            m_LowerResBlitTexture->SetHideFlags(kBlitTextureHideFlags);
    }
    return m_LowerResBlitTexture;
}

void ScreenManager::DestroyLowerResBlitTexture()
{
    LowerResBlitTexture* texture = m_LowerResBlitTexture;
    // Cleared before the deletion, so the member never holds the deleted object.
    m_LowerResBlitTexture = nullptr;
    if (texture != nullptr)
        Object::DeleteInstance(texture);
}

void ScreenManager::SetAllowedOrientationsFromSettings(bool portrait, bool portraitUpsideDown,
                                                       bool landscapeRight, bool landscapeLeft)
{
    // Each call changes one bit and runs the hook, which therefore sees the intermediate masks.
    // From 15 with only portrait allowed, the mask goes 15, 13, 5, 1.
    SetAllowedOrientation(kAllowPortrait, portrait);
    SetAllowedOrientation(kAllowPortraitUpsideDown, portraitUpsideDown);
    SetAllowedOrientation(kAllowLandscapeRight, landscapeRight);
    SetAllowedOrientation(kAllowLandscapeLeft, landscapeLeft);
}

void ScreenManager::RequestDefaultOrientation(int32_t setting)
{
    // The setting's numbering is not the orientation code less one: setting 2 gives code 4 and
    // setting 3 gives code 3. An unknown setting leaves an earlier request as it was.
    switch (setting)
    {
    case 0:
        RequestOrientation(kScreenPortrait);
        break;
    case 1:
        RequestOrientation(kScreenPortraitUpsideDown);
        break;
    case 2:
        RequestOrientation(kScreenLandscapeRight);
        break;
    case 3:
        RequestOrientation(kScreenLandscapeLeft);
        break;
    default:
        break;
    }
}

bool ScreenManager::IsOrientationAllowed(int32_t orientation) const
{
    // The range test comes first because code 0 would shift by -1, which is undefined. Code 4
    // tests 1 << 3 = 8; code 5, auto-rotation, is refused.
    return orientation >= kScreenPortrait && orientation <= kScreenLandscapeRight &&
           (m_AllowedOrientations & (1 << (orientation - 1))) != 0;
}

void ScreenManager::ResetScreenManagerState()
{
    // The fields are written directly, so clearing the mask here does not run the rotation hook.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    m_PreservedCursorByte = 1;
    m_CursorByte2 = 1;
    m_CursorLockRequest = 1;
    m_FocusFlag = 0;
    m_FullScreen = 0;
    m_AllowedOrientations = 0;
    m_CurrentOrientation = kScreenPortrait;
    m_RequestedOrientation = 0;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    // Stores the bare pointer: the caller keeps ownership, null unregisters, and a replaced
    // manager is not deleted.
    s_ScreenManager = manager;
}

void SetScreenRotationHook(void (*hook)())
{
    s_RotationHook = hook;
}
