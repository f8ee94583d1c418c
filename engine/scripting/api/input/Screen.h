// TorvoEngine.Screen, TorvoEngine.Resolution and TorvoEngine.Cursor: the script face of the
// screen manager (size, modes, full-screen requests, sleep timeout, cursor lock).
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
// One display mode as a plain value: copies are independent, and the script side sees the fields
// as private.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    rt::String* ToString() const;
};
// Three four-byte integers without padding, 3 x 4 = 12. The engine returns this struct by value
// and in arrays, so a layout change must be matched on both sides.
static_assert(sizeof(Resolution) == 12);

enum class CursorLockMode : int32_t
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

struct Screen : rt::Object
{
    static rt::Array<Resolution>* get_resolutions();
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    static void SetResolution(int32_t width, int32_t height, bool fullscreen)
    {
        // Passes 0 as the preferred refresh rate, so the caller expresses no rate of its own.
        SetResolution(width, height, fullscreen, 0);
    }
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    static void set_fullScreen(bool value);
    static void set_sleepTimeout(int32_t value);
};

struct Cursor : rt::Object
{
    static CursorLockMode get_lockState();
};
} // namespace TorvoEngine
