/*
 * Works out the debug overlay's button grid from the screen and holds the small rules for its
 * rows, device label and stepped values. Start runs the sizing once, keeps the column count and
 * button size in the object, and then writes the label. The other helpers work from their
 * arguments and keep nothing between calls, so the caller stores each new value and passes it in
 * again for the next step.
 */
#include "game/map/DebugOverlay.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/math/FloatConversion.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DebugOverlay::Ctor()
{
    GameBehaviour::Ctor();
    // This count survives Start only when the screen reports no usable dpi; otherwise
    // ComputeSizing replaces it.
    m_columns = 3;
}

// Used in place of a plain cast, which is undefined in C++ for a float outside the integer's
// range.
int32_t DebugOverlay::ToInt(float value)
{
    return FloatToIntSaturated(value);
}

// An empty or reversed range gives low without drawing a random number: (5, 5) gives 5 and (9, 2)
// gives 9.
int32_t DebugOverlay::DrawRange(int32_t low, int32_t high)
{
    return high <= low ? low : TE::Random::Range(low, high);
}

// Aims at columns about two inches wide and buttons about one inch high. For 1920 x 1080 at 160
// dpi the width is 12 inches, so 6 columns of about 291 pixels; the height is 6.75 inches, so
// buttons of 160 pixels.
DebugOverlaySizing DebugOverlay::ComputeSizing(float width, float height, float dpi, int32_t columns)
{
    DebugOverlaySizing sizing{columns, width * 0.3125f, height * 0.16666667f};
    // Also keeps a dpi of 0 out of the divisions below. The caller's column count then stands, and
    // 1920 x 1080 gives buttons of 600 x 180.
    if (dpi < 1.0f)
        return sizing;
    sizing.columns = TE::Mathf::Clamp(ToInt(width / dpi * 0.5f), 3, 10);
    // The factor 1.1 leaves about a tenth of the width free for the gaps between buttons.
    sizing.buttonWidth = width * (1.0f / (static_cast<float>(sizing.columns) * 1.1f));
    sizing.buttonHeight = height * (1.0f / TE::Mathf::Clamp(height / dpi, 3.0f, 10.0f));
    return sizing;
}

rt::String* DebugOverlay::DeviceText(rt::String* deviceName)
{
    // Stays in use for a null name as well as an empty one.
    std::string name = kDefaultDeviceName;
    if (deviceName != nullptr && rt::StringLength(deviceName) > 0)
        name = rt::StringToUtf8(deviceName);
    // Only a name strictly longer than the limit gets the separator in front; the default name
    // never does.
    if (deviceName != nullptr && rt::StringLength(deviceName) > kLongDeviceName)
        name = kDeviceSeparator + name;
    return rt::StringNew((kDeviceLabelPrefix + name).c_str());
}

// With 3 columns, count 0 gives 1, counts 3 and 6 give 2, and counts 1, 2 and 4 give 0. The test
// for zero columns comes before the remainder, which would otherwise divide by zero.
int32_t DebugOverlay::RowStepBefore(int32_t count, int32_t columns)
{
    if (count == 0)
        return 1;
    return count > 0 && columns != 0 && count % columns == 0 ? 2 : 0;
}

int32_t DebugOverlay::NextExtra(int32_t value)
{
    constexpr int32_t kSteps[] = {1, 2, 3, 5, 10, 50, 100, 250, 500, 501};
    // Stops one short of the end so that i + 1 stays inside the table. The last value, 501,
    // therefore finds no match and wraps to 1, as does an unlisted value such as 7.
    for (size_t i = 0; i + 1 < sizeof kSteps / sizeof kSteps[0]; ++i)
        if (kSteps[i] == value)
            return kSteps[i + 1];
    return 1;
}

// Same walk as NextExtra, but the restart value is 0: 10 gives 25, while 503 and an unlisted 7
// both give 0.
int32_t DebugOverlay::NextCounterA(int32_t value)
{
    constexpr int32_t kSteps[] = {0, 1, 2, 3, 4, 5, 8, 10, 25, 50, 75, 100, 175, 250, 425, 500, 501, 502, 503};
    for (size_t i = 0; i + 1 < sizeof kSteps / sizeof kSteps[0]; ++i)
        if (kSteps[i] == value)
            return kSteps[i + 1];
    return 0;
}

// Differs from the other two for a value not in the table, which comes back unchanged: 5 stays 5.
// The last entry wraps explicitly, so 9 gives 24 and 99999 gives -1.
int32_t DebugOverlay::NextCounterB(int32_t value)
{
    constexpr int32_t kSteps[] = {-1, 0, 1, 2, 3, 4, 9, 24, 49, 149, 499, 999, 9999, 99999};
    constexpr size_t kCount = sizeof kSteps / sizeof kSteps[0];
    for (size_t i = 0; i < kCount; ++i)
        if (kSteps[i] == value)
            return i + 1 < kCount ? kSteps[i + 1] : kSteps[0];
    return value;
}

void DebugOverlay::Start()
{
    // m_columns goes in as the fallback and is then overwritten with the result.
    const DebugOverlaySizing sizing =
        ComputeSizing(static_cast<float>(TE::Screen::get_width()), static_cast<float>(TE::Screen::get_height()),
                      TE::Screen::get_dpi(), m_columns);
    m_columns = sizing.columns;
    m_buttonWidth = sizing.buttonWidth;
    m_buttonHeight = sizing.buttonHeight;
    // A missing device label is a fault of the overlay's scene: the null-reference error says so.
    TE::Deref(m_deviceLabel)->set_text(DeviceText(TE::SystemInfo::get_deviceName()));
}

void DebugOverlay::RegisterClass(rt::Image* image)
{
    using D = DebugOverlay;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DebugOverlay",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_deviceLabel, F)
        .TORVO_RT_FIELD(D, m_buttonHeight, P)
        .TORVO_RT_FIELD(D, m_buttonWidth, P)
        .TORVO_RT_FIELD(D, m_registering, P)
        .TORVO_RT_FIELD(D, m_skin, P)
        .TORVO_RT_FIELD(D, m_stylesReady, P)
        .TORVO_RT_FIELD(D, m_scrollPosition, P)
        .TORVO_RT_FIELD(D, m_columns, F)
        .TORVO_RT_FIELD(D, m_buttonCount, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, OnGUI)
        .TORVO_RT_METHOD(D, ResetButtonCount)
        .TORVO_RT_METHOD(D, EndRow)
        .TORVO_RT_METHOD(D, MarkFirstLevels, St)
        .TORVO_RT_METHOD(D, DeviceText, St)
        .TORVO_RT_METHOD(D, ToInt, St)
        .TORVO_RT_METHOD(D, DrawRange, St)
        .TORVO_RT_METHOD(D, RowStepBefore, St)
        .TORVO_RT_METHOD(D, NextOption, St)
        .TORVO_RT_METHOD(D, IsOptionShown, St)
        .TORVO_RT_METHOD(D, NextExtra, St)
        .TORVO_RT_METHOD(D, NextCounterA, St)
        .TORVO_RT_METHOD(D, NextCounterB, St)
        .TORVO_RT_METHOD(D, OnTestDeviceRegistered)
        .TORVO_RT_METHOD(D, OnTestDeviceUnregistered)
        .TORVO_RT_METHOD(D, ResetAchievements, St)
        .TORVO_RT_METHOD(D, OnAchievementsReset, St)
        .TORVO_RT_METHOD(D, CollectAllOfKind, St)
        .TORVO_RT_METHOD(D, CollectMatching, St);
}
