/*
 * Shows or hides an object by a group of feature conditions, which must all hold. Start subscribes
 * to FeatureAvailability for the conditions, OnFeatureChanged stores reported results in m_states,
 * and Apply passes the combined answer to FeatureToggle when it changes. OnDestroy undoes the
 * subscriptions.
 */
#include "game/level/FeatureGroupToggle.h"

#include "game/core/GameConstants.h"
#include "game/flow/FeatureAvailability.h"
#include "platform/runtime/ClassBuilder.h"

FeatureCondition* FeatureCondition::Make(int32_t featureId, bool invert)
{
    auto* condition = rt::NewObject<FeatureCondition>();
    condition->m_featureId = featureId;
    condition->m_invert = invert;
    return condition;
}

void FeatureGroupToggle::Ctor()
{
    // A group without conditions has none that can fail, so it comes out visible.
    m_features = rt::NewArray<FeatureCondition*>(0);
    GameBehaviour::Ctor();
}

void FeatureGroupToggle::Start()
{
    // Without the service nothing is subscribed or applied, and the object keeps the state it was
    // given in the scene.
    if (!FeatureAvailability::IsInstantiated())
        return;
    const int32_t count = m_features != nullptr ? m_features->Length() : 0;
    // Created before the subscriptions, so a callback arriving during Register already finds its
    // slot. Slots begin false, which keeps the object hidden until the features are reported.
    m_states = rt::NewArray<bool>(count);
    get_CachedRenderer();
    get_CachedCollider();
    for (int32_t i = 0; i < count; ++i)
        if (FeatureCondition* condition = (*m_features)[i])
            FeatureAvailability::get_Instance()->Register(
                rt::NewDelegate<FeatureChangedHandler, &FeatureGroupToggle::OnFeatureChanged>(this),
                condition->m_featureId);
    // Forced, because m_visible may already equal the answer although nothing has been applied to
    // the object yet.
    Apply(true);
}

void FeatureGroupToggle::OnDestroy()
{
    // Checked first so that teardown does not ask for an instance that is not there.
    if (!FeatureAvailability::IsInstantiated() || m_features == nullptr)
        return;
    // These delegates are new objects, so Unregister has to match them by target and method.
    for (int32_t i = 0; i < m_features->Length(); ++i)
        if (FeatureCondition* condition = (*m_features)[i])
            FeatureAvailability::get_Instance()->Unregister(
                rt::NewDelegate<FeatureChangedHandler, &FeatureGroupToggle::OnFeatureChanged>(this),
                condition->m_featureId);
}

void FeatureGroupToggle::OnFeatureChanged(int32_t featureId, bool available)
{
    if (m_features == nullptr || m_states == nullptr)
        return;
    // Bounded by both lengths, as m_features is public and may be replaced after Start sized
    // m_states. An available feature with m_invert set stores false.
    for (int32_t i = 0; i < m_features->Length() && i < m_states->Length(); ++i)
    {
        FeatureCondition* condition = (*m_features)[i];
        if (condition == nullptr || condition->m_featureId != featureId)
            continue;
        (*m_states)[i] = available != condition->m_invert;
        break;
    }
    Apply(false);
}

bool FeatureGroupToggle::IsVisible()
{
    for (int32_t i = 0; m_states != nullptr && i < m_states->Length(); ++i)
        if (!(*m_states)[i])
            return false;
    return true;
}

void FeatureGroupToggle::Apply(bool force)
{
    const bool visible = IsVisible();
    // With two conditions, the second one failing changes nothing, since the object is already
    // hidden.
    if (visible == m_visible && !force)
        return;
    m_visible = visible;
    FeatureToggle::ApplyVisibility(this, visible, m_setActive);
}

void FeatureCondition::RegisterClass(rt::Image* image)
{
    using C = FeatureCondition;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "FeatureCondition",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_featureId, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_invert, rt::FieldAttr::Public);
}

void FeatureGroupToggle::RegisterClass(rt::Image* image)
{
    using T = FeatureGroupToggle;
    // Start creates m_states and its forced Apply sets m_visible, so neither needs configuring.
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "FeatureGroupToggle",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_features, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_setActive, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_states, P)
        .TORVO_RT_FIELD(T, m_visible, P)
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, OnFeatureChanged)
        .TORVO_RT_METHOD(T, Apply)
        .TORVO_RT_METHOD(T, IsVisible);
}
