// The developer overlay's screen arithmetic and value cycles: the button grid's size from the screen and
// its dpi, the device label's text, the one float-to-int conversion every sizing step goes through, the
// random draw that answers its low end for an empty range, and the cycles its counter buttons step
// through. Start sizes the grid and writes the device label; the overlay's drawing pass and its buttons
// are not built yet.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct DebugOverlaySizing
{
    int32_t columns;
    float buttonWidth;
    float buttonHeight;
};

struct DebugOverlay : GameBehaviour
{
    TorvoEngine::TextMesh* m_deviceLabel;
    float m_buttonHeight;
    float m_buttonWidth;
    bool m_registering;
    rt::Object* m_skin;
    bool m_stylesReady;
    TorvoEngine::Vector2 m_scrollPosition;
    int32_t m_columns;
    int32_t m_buttonCount;

    static constexpr const char* kDefaultDeviceName = "Unknown device";
    static constexpr const char* kDeviceSeparator = "\n";
    static constexpr const char* kDeviceLabelPrefix = "Device: ";
    static constexpr int32_t kLongDeviceName = 10;

    void Ctor();
    void Start();

    // Sizing: below 1 dpi a sixth of the height and 0.3125 of the width with the columns kept; else the
    // columns from the width in inches (3 to 10) and the height split by its inches (3 to 10). A dpi that
    // is no number takes the second way.
    static DebugOverlaySizing ComputeSizing(float width, float height, float dpi, int32_t columns);
    // The device label: the prefix and the device's name (a default when it has none), a name longer
    // than 10 characters on a line of its own.
    static rt::String* DeviceText(rt::String* deviceName);
    // Truncation toward zero with defined ends: NaN gives 0, values past the 32-bit range (and the
    // infinities) its nearest end.
    static int32_t ToInt(float value);
    // The engine's integer draw in [low, high), or low when the range is empty.
    static int32_t DrawRange(int32_t low, int32_t high);
    // What the grid does before its button number `count` (0 first): 1 begins the first row, 2 ends a
    // full row and begins the next, 0 neither (with 0 columns no row ends after the first).
    static int32_t RowStepBefore(int32_t count, int32_t columns);
    // The option button's step over the two options: the next index, or -1 where the stored key is
    // deleted (back to option 0); the button shows only for a stored index of 0 or 1.
    static int32_t NextOption(int32_t index) { return index + 1 < kOptionCount ? index + 1 : -1; }
    static bool IsOptionShown(int32_t index) { return index >= 0 && index < kOptionCount; }
    static constexpr int32_t kOptionCount = 2;
    // The counter buttons' cycles: the extra value's, counter A's and counter B's next value.
    static int32_t NextExtra(int32_t value);
    static int32_t NextCounterA(int32_t value);
    static int32_t NextCounterB(int32_t value);

    static void RegisterClass(rt::Image* image);
};
