#pragma once
// The screen as the engine and scripts see it on this device: the size and orientation the shell
// reports, the rendering size and orientation scripts request (the shell reads them back and recreates
// its surface), the per-display rendering sizes and the script display list.
#include <cstdint>
#include <vector>

#include "engine/textures/screen/ScreenManager.h"

// One record per display index 0 to 7; entries 6 and 7 hold the rendering width and height in pixels.
struct DisplayInfo
{
    int32_t m_Entries[22];
};
constexpr int kMaxDisplayInfo = 8;

// What the display list and the rendering sizes need of the shell's display manager. Null entries: every
// screen is available and renders at its bounds times its scale.
struct DisplayManagerQueries
{
    bool (*isDisplayAvailable)(int32_t screenIndex) = nullptr;
    bool (*getRenderingSize)(int32_t screenIndex, int32_t* width, int32_t* height) = nullptr;
    // The static RecreateDisplayList of the script class Display with the screens' native pointers.
    void (*recreateDisplayList)(const std::vector<uintptr_t>& screens) = nullptr;
};
void SetDisplayManagerQueries(const DisplayManagerQueries& queries);

// Raises the displays-updated flag and hands the available screens to scripts.
void UpdateDisplayListForScripts();
// The record of a display index, or null (index above 7, or no such screen).
DisplayInfo* GetDisplayInfo(int32_t displayIndex);

// The screen manager of this device. The shell reports the surface size and orientation; scripts'
// rendering-size and orientation requests are kept here for the shell, which recreates its surface and
// reports back. Full-screen mode, cursor and focus settings and the allowed orientations are the base's.
class ScreenManagerIPhone : public ScreenManager
{
public:
    struct State
    {
        int32_t systemWidth = 0;
        int32_t systemHeight = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t requestedWidth = 0;
        int32_t requestedHeight = 0;
        int32_t currentOrientation = 0;
        int32_t requestedOrientation = 0;
    };

    ~ScreenManagerIPhone() override = default;
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
    // The shell applies the size: nothing to do here.
    bool SetResolutionImmediate(int32_t, int32_t, bool, int32_t) override { return true; }
    ScreenResolution GetCurrentResolution() const override;
    int32_t GetSleepTimeout() const override;
    void SetSleepTimeout(int32_t value) override;
    int32_t GetWidth() const override { return m_State.width; }
    int32_t GetHeight() const override { return m_State.height; }
    float GetDPI() const override;
    void RequestOrientation(int32_t orientation) override;
    int32_t GetOrientation() const override { return m_State.currentOrientation; }
    // The orientation follows the device: this only reports the misuse.
    void SetOrientation(int32_t orientation) override;

    // From the shell.
    int32_t SetSystemScreenSize(int32_t width, int32_t height, int32_t orientation);
    void SetScreenSizeFromSurface(int32_t width, int32_t height);
    int32_t GetOrientationToApply() const;
    bool IsAutoRotationRequested() const { return m_State.requestedOrientation == 5; }
    // The requested rendering size when positive, else the scripts' size.
    void GetRenderingSizeRequest(int32_t* width, int32_t* height) const;

    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool IsCursorInsideWindow() const { return m_CursorInsideWindow; }

    const State& GetState() const { return m_State; }
    void ResetForTests();

private:
    void ApplySwapRule(int32_t orientation);
    int32_t EffectiveOrientation() const;

    State m_State;
    bool m_CursorInsideWindow = false;
};

class LowerResBlitTexture;
// Binds the shell's lower-resolution colour surface to the blit texture: its size, its texel size (the
// vertical one negative on Metal, API code 4) and the native surface texture under the blit texture's
// texture ID in the device's map (an existing entry is replaced). Without a device only the size is set.
void SetBlitTextureSurface(LowerResBlitTexture* texture, int32_t renderingApi, intptr_t nativeTexture,
                           int32_t width, int32_t height);

// The one screen manager of the shell.
ScreenManagerIPhone& GetScreenManager();
// The shell's part of graphics start-up: registers GetScreenManager() as the engine's screen manager
// and has allowed-orientation changes re-evaluate the interface orientation.
void CreateScreenManagerIPhone();
