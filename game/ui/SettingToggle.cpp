/*
 * Keeps an on/off state in step with a stored user setting and two optional objects that show it.
 * Awake loads the state; after that, changes go through Set, which a tap reaches from EndDrag and
 * a slide from SetDragValue. A slide counts only between BeginDrag and EndDrag.
 */
#include "game/ui/SettingToggle.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/ui/UserSettings.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void SettingToggle::Awake()
{
    // The scene's m_isOn is passed as the default, so it stands when nothing is stored yet.
    if (rt::StringLength(m_settingKey) > 0)
        m_isOn = UserSettings::GetBool(m_settingKey, m_isOn);
    // The looks are set here directly rather than through Set, which would write the value just
    // read back to the settings.
    if (TE::Object::op_Implicit(m_onLook))
        m_onLook->SetActive(m_isOn);
    if (TE::Object::op_Implicit(m_offLook))
        m_offLook->SetActive(!m_isOn);
}

void SettingToggle::SetDragValue(float value)
{
    if (!m_dragging)
        return;
    m_dragValue = value;
    // Set runs only when the sign disagrees with the state: from off, drag values 0.2 and then 0.6
    // store the setting once, and a later -0.1 turns it off.
    if ((value > 0.0f && !m_isOn) || (value < 0.0f && m_isOn))
        Set(value > 0.0f);
}

void SettingToggle::EndDrag(bool tap)
{
    if (m_isBusy)
        return;
    m_dragging = false;
    // A slide has already set the state through SetDragValue, so only a tap changes it here.
    if (tap)
        Set(!m_isOn);
}

void SettingToggle::Set(bool on)
{
    m_isOn = on;
    if (rt::StringLength(m_settingKey) > 0)
        UserSettings::SetBool(m_settingKey, on);
    if (TE::Object::op_Implicit(m_onLook))
        m_onLook->SetActive(on);
    if (TE::Object::op_Implicit(m_offLook))
        m_offLook->SetActive(!on);
}

void SettingToggle::RegisterClass(rt::Image* image)
{
    using S = SettingToggle;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SettingToggle",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_isOn, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_isBusy, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_dragging, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_settingKey, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_onLook, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_offLook, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_dragValue, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, get_IsOn)
        .TORVO_RT_METHOD(S, get_IsBusy)
        .TORVO_RT_METHOD(S, BeginDrag)
        .TORVO_RT_METHOD(S, SetDragValue)
        .TORVO_RT_METHOD(S, EndDrag)
        .TORVO_RT_METHOD(S, Set);
}
