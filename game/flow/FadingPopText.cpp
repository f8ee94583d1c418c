/*
 * Runs the short life of a pop-up text: Start finds the text mesh, notes the position and begins
 * the countdown, and Update then lowers the alpha and lifts the object until the time is used up.
 * m_active joins the two: it is set only once a mesh was found, so Update does nothing for an
 * object without one.
 */
#include "game/flow/FadingPopText.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void FadingPopText::Ctor()
{
    m_timeLeft = 1.0f;
    m_rise = true;
    MonoBehaviour::Ctor();
}

void FadingPopText::Start()
{
    m_text = GetComponent<TE::TextMesh>();
    m_startPosition = get_transform()->get_position();
    if (!TE::Object::op_Implicit(m_text))
    {
        get_gameObject()->SetActive(false);
        return;
    }
    m_timeLeft = kShowSeconds;
    TE::Color color = m_text->get_color();
    color.a = 1.0f;
    m_text->set_color(color);
    m_active = true;
}

void FadingPopText::Update()
{
    if (!m_active)
        return;
    const float dt = TE::Time::get_deltaTime();
    m_timeLeft -= dt;
    TE::Color color = TE::Deref(m_text)->get_color();
    // The seconds left serve as the alpha: from 1.2 the value stays above 1 for the first 0.2
    // seconds, then falls from 1 to 0 over the last second.
    color.a = m_timeLeft;
    m_text->set_color(color);
    if (m_timeLeft <= 0.0f)
    {
        get_gameObject()->SetActive(false);
        // Ends the countdown, so a later Update returns at once.
        m_active = false;
        get_transform()->set_position(m_startPosition);
        return;
    }
    // A frame of 0.1 seconds lifts the text by 0.05 units, the full 1.2 seconds by about 0.6.
    if (m_rise)
        get_transform()->set_position(get_transform()->get_position() +
                                      TE::Vector3{0.0f, kRiseSpeed * dt, 0.0f});
}

void FadingPopText::RegisterClass(rt::Image* image)
{
    using F = FadingPopText;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, game::kGameNamespace, "FadingPopText",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_active, P)
        .TORVO_RT_FIELD(F, m_text, P)
        .TORVO_RT_FIELD(F, m_timeLeft, P)
        .TORVO_RT_FIELD(F, m_startPosition, P)
        .TORVO_RT_FIELD(F, m_rise, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update);
}
