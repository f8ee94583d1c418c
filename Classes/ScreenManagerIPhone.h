#pragma once
// The screen as the engine and scripts see it on this device: the size and orientation the shell
// reports, the rendering size and orientation scripts request (the shell reads them back and recreates
// its surface), the per-display rendering sizes and the script display list.
#include <cstdint>
#include <vector>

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

class ScreenManagerIPhone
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

    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate);
    bool SetResolutionImmediate() { return true; }
    void GetCurrentResolution(int32_t* width, int32_t* height, int32_t* refreshRate) const;
    int32_t GetSleepTimeout() const;
    void SetSleepTimeout(int32_t value);
    int32_t GetWidth() const { return m_State.width; }
    int32_t GetHeight() const { return m_State.height; }
    float GetDPI() const;
    void SetRequestedOrientation(int32_t orientation);
    int32_t GetScreenOrientation() const { return m_State.currentOrientation; }
    void SetScreenOrientation(int32_t orientation);

    // From the shell.
    int32_t SetSystemScreenSize(int32_t width, int32_t height, int32_t orientation);
    void SetScreenSizeFromSurface(int32_t width, int32_t height);
    int32_t GetOrientationToApply() const;
    bool IsAutoRotationRequested() const { return m_State.requestedOrientation == 5; }
    // The requested rendering size when positive, else the scripts' size.
    void GetRenderingSizeRequest(int32_t* width, int32_t* height) const;

    uint32_t GetAutorotationMask() const { return m_AutorotationMask; }
    void SetAutorotationMask(uint32_t mask) { m_AutorotationMask = mask; }
    bool IsFullScreen() const { return m_FullScreen; }
    int32_t GetPreferredRefreshRate() const { return m_PreferredRefreshRate; }
    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool IsCursorInsideWindow() const { return m_CursorInsideWindow; }

    const State& GetState() const { return m_State; }
    void ResetForTests();

private:
    void ApplySwapRule(int32_t orientation);
    int32_t EffectiveOrientation() const;

    State m_State;
    uint32_t m_AutorotationMask = 0;
    bool m_FullScreen = true;
    int32_t m_PreferredRefreshRate = 0;
    bool m_CursorInsideWindow = false;
};

ScreenManagerIPhone& GetScreenManager();
