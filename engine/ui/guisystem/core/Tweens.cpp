/*
 * Turns a tween's progress fraction into a colour or float, sends it to the listeners of the
 * record's event, and describes the tween types to the runtime. Listeners belong on a record
 * before it goes to TweenPayer's StartTween: the record is passed by value, and TweenRoutine ends
 * at once when the event is null. The routine then calls ApplyProgress once per step with a
 * fraction clamped to 0..1. RegisterTweenClasses has to run before TweenPlayer<T>::RtInstantiate,
 * which builds on the definition stored here.
 */
#include "engine/ui/guisystem/core/Tweens.h"

#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Null until RegisterTweenClasses has stored the open generic definition.
rt::Class* s_tweenPlayerDefinition = nullptr;
}

rt::Class* TweenPlayerDefinition()
{
    return s_tweenPlayerDefinition;
}

void ColorTween::AddChangeListener(TE::EngineActionOf<TE::Color>* callback)
{
    // The event is made with the first listener, so HasTarget stays false on a record nobody
    // listens to. Copies made after this share the one event object; copies made before it keep
    // their null. The struct sets no initial value, so a new record must be zero-initialised for
    // this test to work.
    if (m_Target == nullptr)
        m_Target = rt::NewObject<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void ColorTween::ApplyProgress(float percentage)
{
    // StartTween applies progress 1 on an inactive host without asking HasTarget, so a record
    // without listeners does get here.
    if (m_Target == nullptr)
        return;
    TE::Color c = TE::Color::Lerp(startColor, endColor, percentage);
    // Channels left out are put back to the start colour. From (1,1,1,1) to (0,0,0,0) at 0.25 the
    // blend is 0.75 throughout; ColorOnly sends (0.75,0.75,0.75,1) and AlphaOnly (1,1,1,0.75).
    if (channels == ColorTweenChannels::ColorOnly)
        c.a = startColor.a;
    else if (channels == ColorTweenChannels::AlphaOnly)
    {
        c.r = startColor.r;
        c.g = startColor.g;
        c.b = startColor.b;
    }
    m_Target->Invoke(c);
}

void FloatTween::AddChangeListener(TE::EngineActionOf<float>* callback)
{
    if (m_Target == nullptr)
        m_Target = rt::NewObject<FloatTweenEvent>();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyProgress(float percentage)
{
    if (m_Target == nullptr)
        return;
    // From 0.2 to 1.0, a percentage of 0.5 sends 0.6.
    m_Target->Invoke(TE::Mathf::Lerp(startValue, endValue, percentage));
}

void RegisterTweenClasses(rt::Image* image)
{
    using namespace rt;
    // For the methods that implement ITweenTarget.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    ClassBuilder<ITweenTarget>(image, kNamespace, "ITweenTarget", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<void(float)>("ApplyProgress", &ITweenTarget::s_ApplyProgress)
        .abstractMethod<bool()>("get_UsesUnscaledTime", &ITweenTarget::s_UsesUnscaledTime)
        .abstractMethod<float()>("get_Duration", &ITweenTarget::s_Duration)
        .abstractMethod<bool()>("HasTarget", &ITweenTarget::s_HasTarget);
    ClassBuilder<ColorTweenChannels>(image, kNamespace, "ColorTweenChannels")
        .value("All", ColorTweenChannels::All)
        .value("ColorOnly", ColorTweenChannels::ColorOnly)
        .value("AlphaOnly", ColorTweenChannels::AlphaOnly);
    ClassBuilder<ColorTweenEvent, TE::EngineEventOf<TE::Color>>(image, kNamespace, "ColorTweenEvent", PS);
    ClassBuilder<FloatTweenEvent, TE::EngineEventOf<float>>(image, kNamespace, "FloatTweenEvent", PS);

    using C = ColorTween;
    // UsesUnscaledTime and Duration are registered under explicit names to match the interface's
    // get_ names. get_Duration and the plain accessor get_duration differ only in case and are
    // separate entries.
    ClassBuilder<C>(image, kNamespace, "ColorTween", TypeAttr::Public)
        .implements<ITweenTarget>()
        .TORVO_RT_FIELD(C, m_Target, FieldAttr::Private)
        .TORVO_RT_FIELD(C, startColor, FieldAttr::Private)
        .TORVO_RT_FIELD(C, endColor, FieldAttr::Private)
        .TORVO_RT_FIELD(C, channels, FieldAttr::Private)
        .TORVO_RT_FIELD(C, duration, FieldAttr::Private)
        .TORVO_RT_FIELD(C, ignoreTimeScale, FieldAttr::Private)
        .TORVO_RT_METHOD(C, get_startColor)
        .TORVO_RT_METHOD(C, set_startColor)
        .TORVO_RT_METHOD(C, get_endColor)
        .TORVO_RT_METHOD(C, set_endColor)
        .TORVO_RT_METHOD(C, get_channels)
        .TORVO_RT_METHOD(C, set_channels)
        .TORVO_RT_METHOD(C, get_duration)
        .TORVO_RT_METHOD(C, set_duration)
        .TORVO_RT_METHOD(C, get_ignoreTimeScale)
        .TORVO_RT_METHOD(C, set_ignoreTimeScale)
        .TORVO_RT_METHOD(C, AddChangeListener)
        .TORVO_RT_METHOD(C, ApplyProgress, V)
        .method<&C::UsesUnscaledTime>("get_UsesUnscaledTime", V)
        .method<&C::Duration>("get_Duration", V)
        .TORVO_RT_METHOD(C, HasTarget, V);

    using F = FloatTween;
    ClassBuilder<F>(image, kNamespace, "FloatTween", TypeAttr::Public)
        .implements<ITweenTarget>()
        .TORVO_RT_FIELD(F, m_Target, FieldAttr::Private)
        .TORVO_RT_FIELD(F, startValue, FieldAttr::Private)
        .TORVO_RT_FIELD(F, endValue, FieldAttr::Private)
        .TORVO_RT_FIELD(F, duration, FieldAttr::Private)
        .TORVO_RT_FIELD(F, ignoreTimeScale, FieldAttr::Private)
        .TORVO_RT_METHOD(F, get_startValue)
        .TORVO_RT_METHOD(F, set_startValue)
        .TORVO_RT_METHOD(F, get_endValue)
        .TORVO_RT_METHOD(F, set_endValue)
        .TORVO_RT_METHOD(F, get_duration)
        .TORVO_RT_METHOD(F, set_duration)
        .TORVO_RT_METHOD(F, get_ignoreTimeScale)
        .TORVO_RT_METHOD(F, set_ignoreTimeScale)
        .TORVO_RT_METHOD(F, AddChangeListener)
        .TORVO_RT_METHOD(F, ApplyProgress, V)
        .method<&F::UsesUnscaledTime>("get_UsesUnscaledTime", V)
        .method<&F::Duration>("get_Duration", V)
        .TORVO_RT_METHOD(F, HasTarget, V);

    // One type parameter, as the `1 suffix says. Fields and methods are added for each T in
    // RtInstantiate.
    s_tweenPlayerDefinition = detail::RegisterGenericDefinition(image, kNamespace, "TweenPlayer`1", 1,
                                                                TypeAttr::Public, &detail::g_classSlot<Object>, nullptr);
}
} // namespace guisystem
