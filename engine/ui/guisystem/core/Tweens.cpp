#include "engine/ui/guisystem/core/Tweens.h"

#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
rt::Class* s_tweenPlayerDefinition = nullptr;
}

rt::Class* TweenPlayerDefinition()
{
    return s_tweenPlayerDefinition;
}

void ColorTween::AddChangeListener(TE::EngineActionOf<TE::Color>* callback)
{
    if (m_Target == nullptr)
        m_Target = rt::NewObject<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void ColorTween::ApplyProgress(float percentage)
{
    if (m_Target == nullptr)
        return;
    TE::Color c = TE::Color::Lerp(startColor, endColor, percentage);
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
    m_Target->Invoke(TE::Mathf::Lerp(startValue, endValue, percentage));
}

void RegisterTweenClasses(rt::Image* image)
{
    using namespace rt;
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
    ClassBuilder<C>(image, kNamespace, "ColorTween", TypeAttr::Public)
        .implements<ITweenTarget>()
        .field("m_Target", &C::m_Target, FieldAttr::Private)
        .field("startColor", &C::startColor, FieldAttr::Private)
        .field("endColor", &C::endColor, FieldAttr::Private)
        .field("channels", &C::channels, FieldAttr::Private)
        .field("duration", &C::duration, FieldAttr::Private)
        .field("ignoreTimeScale", &C::ignoreTimeScale, FieldAttr::Private)
        .method<&C::get_startColor>("get_startColor")
        .method<&C::set_startColor>("set_startColor")
        .method<&C::get_endColor>("get_endColor")
        .method<&C::set_endColor>("set_endColor")
        .method<&C::get_channels>("get_channels")
        .method<&C::set_channels>("set_channels")
        .method<&C::get_duration>("get_duration")
        .method<&C::set_duration>("set_duration")
        .method<&C::get_ignoreTimeScale>("get_ignoreTimeScale")
        .method<&C::set_ignoreTimeScale>("set_ignoreTimeScale")
        .method<&C::AddChangeListener>("AddChangeListener")
        .method<&C::ApplyProgress>("ApplyProgress", V)
        .method<&C::UsesUnscaledTime>("get_UsesUnscaledTime", V)
        .method<&C::Duration>("get_Duration", V)
        .method<&C::HasTarget>("HasTarget", V);

    using F = FloatTween;
    ClassBuilder<F>(image, kNamespace, "FloatTween", TypeAttr::Public)
        .implements<ITweenTarget>()
        .field("m_Target", &F::m_Target, FieldAttr::Private)
        .field("startValue", &F::startValue, FieldAttr::Private)
        .field("endValue", &F::endValue, FieldAttr::Private)
        .field("duration", &F::duration, FieldAttr::Private)
        .field("ignoreTimeScale", &F::ignoreTimeScale, FieldAttr::Private)
        .method<&F::get_startValue>("get_startValue")
        .method<&F::set_startValue>("set_startValue")
        .method<&F::get_endValue>("get_endValue")
        .method<&F::set_endValue>("set_endValue")
        .method<&F::get_duration>("get_duration")
        .method<&F::set_duration>("set_duration")
        .method<&F::get_ignoreTimeScale>("get_ignoreTimeScale")
        .method<&F::set_ignoreTimeScale>("set_ignoreTimeScale")
        .method<&F::AddChangeListener>("AddChangeListener")
        .method<&F::ApplyProgress>("ApplyProgress", V)
        .method<&F::UsesUnscaledTime>("get_UsesUnscaledTime", V)
        .method<&F::Duration>("get_Duration", V)
        .method<&F::HasTarget>("HasTarget", V);

    s_tweenPlayerDefinition = detail::RegisterGenericDefinition(image, kNamespace, "TweenPlayer`1", 1,
                                                                TypeAttr::Public, &detail::g_classSlot<Object>, nullptr);
}
} // namespace guisystem
