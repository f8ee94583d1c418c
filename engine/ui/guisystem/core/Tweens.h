// guisystem tweens: a colour and a float tween record (start, end, duration, scaled or unscaled time,
// and the event that receives each interpolated value) and TweenPlayer<T>, which runs at most one tween
// at a time as a coroutine of its host component, one step per frame. Graphics fade their colour and
// alpha with a colour player; the dropdown fades its list with a float player.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Mathf.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
// What both tween records offer.
struct ITweenTarget : rt::Object
{
    static inline rt::Method* s_ApplyProgress = nullptr;
    static inline rt::Method* s_UsesUnscaledTime = nullptr;
    static inline rt::Method* s_Duration = nullptr;
    static inline rt::Method* s_HasTarget = nullptr;
};

enum class ColorTweenChannels : int32_t
{
    All = 0,       // every channel follows the tween
    ColorOnly = 1, // r, g, b follow; alpha stays at the start colour's
    AlphaOnly = 2, // alpha follows; r, g, b stay at the start colour's
};

struct ColorTweenEvent : TorvoEngine::EngineEventOf<TorvoEngine::Color>
{
};

struct FloatTweenEvent : TorvoEngine::EngineEventOf<float>
{
};

struct ColorTween
{
    ColorTweenEvent* m_Target;
    TorvoEngine::Color startColor;
    TorvoEngine::Color endColor;
    ColorTweenChannels channels;
    float duration;
    bool ignoreTimeScale;

    TorvoEngine::Color get_startColor() { return startColor; }
    void set_startColor(TorvoEngine::Color value) { startColor = value; }
    TorvoEngine::Color get_endColor() { return endColor; }
    void set_endColor(TorvoEngine::Color value) { endColor = value; }
    ColorTweenChannels get_channels() { return channels; }
    void set_channels(ColorTweenChannels value) { channels = value; }
    float get_duration() { return duration; }
    void set_duration(float value) { duration = value; }
    bool get_ignoreTimeScale() { return ignoreTimeScale; }
    void set_ignoreTimeScale(bool value) { ignoreTimeScale = value; }

    void AddChangeListener(TorvoEngine::EngineActionOf<TorvoEngine::Color>* callback);
    void ApplyProgress(float percentage);
    bool UsesUnscaledTime() { return ignoreTimeScale; }
    float Duration() { return duration; }
    bool HasTarget() { return m_Target != nullptr; }
};

struct FloatTween
{
    FloatTweenEvent* m_Target;
    float startValue;
    float endValue;
    float duration;
    bool ignoreTimeScale;

    float get_startValue() { return startValue; }
    void set_startValue(float value) { startValue = value; }
    float get_endValue() { return endValue; }
    void set_endValue(float value) { endValue = value; }
    float get_duration() { return duration; }
    void set_duration(float value) { duration = value; }
    bool get_ignoreTimeScale() { return ignoreTimeScale; }
    void set_ignoreTimeScale(bool value) { ignoreTimeScale = value; }

    void AddChangeListener(TorvoEngine::EngineActionOf<float>* callback);
    void ApplyProgress(float percentage);
    bool UsesUnscaledTime() { return ignoreTimeScale; }
    float Duration() { return duration; }
    bool HasTarget() { return m_Target != nullptr; }
};

rt::Class* TweenPlayerDefinition();
// The warning StartTween logs when the player has no host.
inline constexpr const char* kTweenPlayerWithoutHost =
    "A tween player has no host component to run its tweens on; call Init(host) before StartTween.";

// One run of a tween: a private copy of the record, stepped once per frame by the host's coroutines.
// The step in which the elapsed time reaches the duration applies progress 1 through the clamp; the
// next step applies it once more and ends, so a tween of positive duration sends its end value twice.
template <class T> rt::Iterator TweenRoutine(T record)
{
    if (!record.HasTarget())
        co_return;
    float elapsed = 0.0f;
    float progress = 0.0f;
    // A NaN duration fails the test at once: the end value is applied and the run ends.
    while (elapsed < record.Duration())
    {
        elapsed += record.UsesUnscaledTime() ? TorvoEngine::Time::get_unscaledDeltaTime()
                                             : TorvoEngine::Time::get_deltaTime();
        progress = TorvoEngine::Mathf::Clamp01(elapsed / record.Duration());
        record.ApplyProgress(progress);
        co_yield nullptr;
    }
    record.ApplyProgress(1.0f);
}

template <class T> struct TweenPlayer : rt::Object
{
    TorvoEngine::MonoBehaviour* host;
    rt::IEnumerator* routine; // the running run, null when idle

    void Init(TorvoEngine::MonoBehaviour* value) { host = value; }

    // Ends the running tween (without applying its end value) and starts this one; on a host whose
    // object is inactive the end value is applied at once instead.
    void StartTween(T record)
    {
        if (TorvoEngine::Object::op_Equality(host, nullptr))
        {
            TorvoEngine::Debug::LogWarning(rt::StringNew(kTweenPlayerWithoutHost));
            return;
        }
        StopTween();
        if (!host->get_gameObject()->get_activeInHierarchy())
        {
            record.ApplyProgress(1.0f);
            return;
        }
        routine = MakeRoutine(record);
        host->StartCoroutine(routine);
    }

    void StopTween()
    {
        if (routine == nullptr)
            return;
        host->StopCoroutine(routine);
        routine = nullptr;
    }

    static rt::IEnumerator* MakeRoutine(T record) { return TweenRoutine<T>(record); }

    static rt::Class* RtInstantiate()
    {
        using P = TweenPlayer;
        rt::ClassBuilder<P> b(rt::GenericInstanceTag{}, TweenPlayerDefinition());
        b.template genericArguments<T>()
            .TORVO_RT_FIELD(P, host, rt::FieldAttr::Private)
            .TORVO_RT_FIELD(P, routine, rt::FieldAttr::Private)
            .template TORVO_RT_METHOD(P, Init)
            .template TORVO_RT_METHOD(P, StartTween)
            .template TORVO_RT_METHOD(P, StopTween)
            .template TORVO_RT_METHOD(P, MakeRoutine, rt::MethodAttr::Private | rt::MethodAttr::Static);
        return b.Commit();
    }
};

void RegisterTweenClasses(rt::Image* image);
} // namespace guisystem
