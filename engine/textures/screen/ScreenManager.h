#pragma once
// ScreenManager: the engine's one answer to what the screen is (size, full-screen mode, orientation and
// the orientations it may rotate to, sleep timeout, DPI, resolutions, cursor and focus settings). Script
// code may ask for changes at any time; the requests are kept and applied once per frame by the player
// loop. A platform subclass answers the size and replaces what its device does differently.
#include <cstdint>
#include <vector>

class LowerResBlitTexture;

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

enum ScreenOrientationCode : int32_t
{
    kScreenPortrait = 1,
    kScreenPortraitUpsideDown = 2,
    kScreenLandscapeLeft = 3,
    kScreenLandscapeRight = 4,
    kScreenAutoRotation = 5,
};

// Bits of the allowed-orientation set: orientation o (1 to 4) is allowed when bit o - 1 is set.
enum AllowedOrientationBits : int32_t
{
    kAllowPortrait = 1,
    kAllowPortraitUpsideDown = 2,
    kAllowLandscapeLeft = 4,
    kAllowLandscapeRight = 8,
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Virtual operations, in slot order.
    virtual void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // Applies the pending requests through SetResolutionImmediate and clears them; false when none.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    virtual void SetActiveDisplay(int32_t displayIndex);
    virtual std::vector<ScreenResolution> GetResolutions() const;
    virtual ScreenResolution GetDisplayResolution() const;
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetCursorOption1() const;
    virtual void SetCursorOption1(bool value);
    virtual int32_t GetCursorLockState() const;
    virtual void SetCursorLockState(int32_t state);
    virtual bool GetCursorOption2() const;
    virtual void SetCursorOption2(bool value);
    virtual int32_t GetSleepTimeout() const;
    virtual void SetSleepTimeout(int32_t value);
    virtual bool GetCursorOption3() const;
    virtual void SetCursorOption3(bool value);
    virtual bool GetFocusFlag() const;
    virtual void SetFocusFlag(bool focus);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Passes the pending requests, completed from the current state, to RequestResolution again.
    virtual void ReapplyCurrentResolution();
    virtual float GetDPI() const;
    virtual bool IsFullScreen() const;
    // Cameras render through an off-screen target when this answers true.
    virtual bool NeedsOffscreenTarget() const;
    virtual bool GetCursorOption4() const;
    virtual void RequestOrientation(int32_t orientation);
    virtual int32_t GetOrientation() const;
    virtual void SetOrientation(int32_t orientation);
    // Sets or clears one bit (an AllowedOrientationBits value) and asks the platform to re-evaluate
    // the interface orientation.
    virtual void SetAllowedOrientation(int32_t bit, bool allowed);
    virtual void ApplyCursorSettings();

    void SetFullScreenRequest(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    // Stores the lock request; a false request also unlocks the cursor.
    void SetCursorLockRequest(bool lock);
    // The texture that stands for the lower-resolution back buffer, created on first call.
    LowerResBlitTexture* GetLowerResBlitTexture();
    // Destroys the blit texture when it exists (the engine's stop: the texture is kept loaded, so the object
    // cleanup leaves it); the next GetLowerResBlitTexture creates a new one.
    void DestroyLowerResBlitTexture();
    // The four autorotation flags of the player settings.
    void SetAllowedOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                            bool landscapeLeft);
    // The player setting "defaultScreenOrientation": 0 portrait, 1 upside down, 2 landscape right,
    // 3 landscape left become requests; other values request nothing.
    void RequestDefaultOrientation(int32_t setting);

    int32_t GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int32_t orientation) const;
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    bool GetCursorLockRequest() const { return m_CursorLockRequest != 0; }

protected:
    // Back to the constructor's values; the blit texture stays.
    void ResetScreenManagerState();

    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    uint8_t m_PreservedCursorByte = 1;
    uint8_t m_CursorByte2 = 1;
    uint8_t m_CursorLockRequest = 1;
    uint8_t m_FocusFlag = 0;
    uint8_t m_FullScreen = 0;
    int32_t m_AllowedOrientations = 0;
    int32_t m_CurrentOrientation = kScreenPortrait;
    int32_t m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;

private:
    // The values a resolution change takes: each pending request, else the current state.
    void ResolveRequests(int32_t& width, int32_t& height, bool& fullScreen, int32_t& refreshRate) const;
};

// The one screen manager, registered by the platform shell at graphics start-up; null before.
ScreenManager* GetScreenManagerPtr();
void SetScreenManager(ScreenManager* manager);

// What SetAllowedOrientation calls to have the platform re-evaluate the interface orientation.
void SetScreenRotationHook(void (*hook)());
