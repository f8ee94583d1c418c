/*
 * Finds or creates the shared icon registry and answers keyword lookups from its icon array.
 * get_Instance tries the static field, then a search for a live object, then a new copy of the
 * prefab, and keeps the result for later calls. FindIcon scans the array on every call, while
 * GetKeywords works from a list it fills on first use.
 */
#include "game/sprites/IconRegistry.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

IconRegistry* IconRegistry::get_Instance()
{
    if (!TE::Object::RtIsNull(s_instance))
        return s_instance;
    s_instance = game::FindLiveObject<IconRegistry>(s_absent);
    if (!TE::Object::RtIsNull(s_instance))
        return s_instance;
    // Clearing the field keeps the failed search's result from staying behind when the prefab is
    // missing too.
    s_instance = nullptr;
    auto* prefab = TE::Resources::Load<TE::GameObject>(rt::StringNew(kPrefabPath));
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    s_instance = TE::Object::op_Implicit(copy) ? copy->GetComponent<IconRegistry>() : nullptr;
    return TE::Object::op_Implicit(s_instance) ? s_instance : nullptr;
}

InlineIcon* IconRegistry::FindIcon(rt::String* keyword)
{
    if (rt::StringLength(keyword) == 0 || m_icons == nullptr)
        return nullptr;
    // Null entries are passed over, and an icon placed after another with the same keyword is
    // never returned.
    for (int32_t i = 0; i < m_icons->Length(); ++i)
        if (InlineIcon* icon = (*m_icons)[i]; icon != nullptr && rt::StringEquals(icon->m_keyword, keyword))
            return icon;
    return nullptr;
}

rt::List<rt::String*>* IconRegistry::GetKeywords()
{
    // The caller gets the kept list itself, so adding to it changes later answers, and icons put
    // in the array after it was filled do not appear in it. An empty list is built anew on each
    // call, so icons that arrive late are still picked up.
    if (m_keywords != nullptr && m_keywords->get_Count() > 0)
        return m_keywords;
    m_keywords = rt::NewObject<rt::List<rt::String*>>();
    for (int32_t i = 0; m_icons != nullptr && i < m_icons->Length(); ++i)
        if (InlineIcon* icon = (*m_icons)[i]; icon != nullptr && rt::StringLength(icon->m_keyword) > 0)
            m_keywords->Add(icon->m_keyword);
    return m_keywords;
}

void IconRegistry::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<InlineIcon>(image, game::kGameNamespace, "InlineIcon",
                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(InlineIcon, m_keyword, P)
        .TORVO_RT_FIELD(InlineIcon, m_spriteName, P)
        .TORVO_RT_FIELD(InlineIcon, m_scale, P)
        .TORVO_RT_FIELD(InlineIcon, m_material, P)
        .TORVO_RT_FIELD(InlineIcon, m_tag, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&InlineIcon::Ctor>();
    using R = IconRegistry;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "IconRegistry",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_icons, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_keywords, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(R, s_instance, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, FindIcon)
        .TORVO_RT_METHOD(R, GetKeywords);
}
