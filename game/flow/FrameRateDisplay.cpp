/*
 * Averages the frame rate over windows of m_interval seconds and writes it to the GUIText found on
 * the same game object. Start prepares the text, the countdown and the stopwatch that Update
 * depends on; outside debug builds it disables the behaviour before any of them is set. Update
 * lets the engine's delta time decide when a window ends, but divides by the time the stopwatch
 * measured.
 */
#include "game/flow/FrameRateDisplay.h"

#include <cstdio>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Time.h"

namespace TE = TorvoEngine;

void FrameRateDisplay::Ctor()
{
    m_interval = 0.5f;
    MonoBehaviour::Ctor();
}

void FrameRateDisplay::PlaceInCorner()
{
    // The text's origin is the screen's centre: half the screen to the left and down is the corner.
    TE::Deref(m_guiText)->set_pixelOffset(TE::Vector2{static_cast<float>(-(TE::Screen::get_width() / 2)),
                                                      static_cast<float>(-(TE::Screen::get_height() / 2))});
}

void FrameRateDisplay::Start()
{
    if (!TE::Debug::get_isDebugBuild())
    {
        // The text and the stopwatch are still unset on this path, so Update must not run after
        // it.
        set_enabled(false);
        return;
    }
    m_guiText = GetComponent<TE::GUIText>();
    PlaceInCorner();
    m_guiText->set_alignment(TE::TextAlignment::Left);
    m_guiText->set_anchor(TE::TextAnchor::LowerLeft);
    m_guiText->set_text(rt::StringNew(kInitialText));
    TE::Object::DontDestroyOnLoad(get_gameObject());
    m_timeLeft = m_interval;
    m_stopwatch = rt::Stopwatch::StartNew();
}

std::string FrameRateDisplay::FormatRate(float frames, int64_t milliseconds)
{
    // A window of less than one whole millisecond would divide by zero, so the initial text stands
    // in.
    if (milliseconds <= 0)
        return kInitialText;
    char text[32];
    // 30 frames in 500 ms give 30 / 0.5, shown as "60.0 FPS".
    std::snprintf(text, sizeof text, kRateFormat, frames / (static_cast<float>(milliseconds) / 1000.0f));
    return text;
}

void FrameRateDisplay::Update()
{
    m_timeLeft -= TE::Time::get_deltaTime();
    m_frames += 1.0f;
    if (m_timeLeft > 0.0f)
        return;
    TE::Deref(m_guiText)->set_text(
        rt::StringNew(FormatRate(m_frames, m_stopwatch->get_ElapsedMilliseconds()).c_str()));
    m_frames = 0.0f;
    m_timeLeft = m_interval;
    // Placing the text again in each window follows a change of screen size.
    PlaceInCorner();
    // Restarted last: the time spent on formatting and placing the text falls in neither window's
    // measurement.
    m_stopwatch->Restart();
}

void FrameRateDisplay::RegisterClass(rt::Image* image)
{
    using F = FrameRateDisplay;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "FrameRateDisplay",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_guiText, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_interval, P)
        .TORVO_RT_FIELD(F, m_frames, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_timeLeft, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(F, m_stopwatch, P | rt::FieldAttr::NotSerialized)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update);
}
