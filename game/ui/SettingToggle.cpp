#include "game/ui/SettingToggle.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void SettingToggle::RegisterClass(rt::Image* image)
{
    using S = SettingToggle;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SettingToggle",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_isOn", &S::m_isOn, rt::FieldAttr::Public)
        .field("m_isBusy", &S::m_isBusy, rt::FieldAttr::Public)
        .field("m_dragging", &S::m_dragging, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::get_IsOn>("get_IsOn")
        .method<&S::get_IsBusy>("get_IsBusy")
        .method<&S::BeginDrag>("BeginDrag")
        .method<&S::SetDragValue>("SetDragValue")
        .method<&S::EndDrag>("EndDrag");
}
