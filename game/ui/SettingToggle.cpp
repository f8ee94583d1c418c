#include "game/ui/SettingToggle.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/ui/UserSettings.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void SettingToggle::Awake()
{
    if (rt::StringLength(m_settingKey) > 0)
        m_isOn = UserSettings::GetBool(m_settingKey, m_isOn);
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
    if ((value > 0.0f && !m_isOn) || (value < 0.0f && m_isOn))
        Set(value > 0.0f);
}

void SettingToggle::EndDrag(bool tap)
{
    if (m_isBusy)
        return;
    m_dragging = false;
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
        .field("m_isOn", &S::m_isOn, rt::FieldAttr::Public)
        .field("m_isBusy", &S::m_isBusy, rt::FieldAttr::Public)
        .field("m_dragging", &S::m_dragging, rt::FieldAttr::Private)
        .field("m_settingKey", &S::m_settingKey, rt::FieldAttr::Public)
        .field("m_onLook", &S::m_onLook, rt::FieldAttr::Public)
        .field("m_offLook", &S::m_offLook, rt::FieldAttr::Public)
        .field("m_dragValue", &S::m_dragValue, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::Awake>("Awake")
        .method<&S::get_IsOn>("get_IsOn")
        .method<&S::get_IsBusy>("get_IsBusy")
        .method<&S::BeginDrag>("BeginDrag")
        .method<&S::SetDragValue>("SetDragValue")
        .method<&S::EndDrag>("EndDrag")
        .method<&S::Set>("Set");
}
