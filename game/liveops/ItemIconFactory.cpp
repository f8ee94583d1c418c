#include "game/liveops/ItemIconFactory.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

GameObject* ItemIconFactory::Create(int32_t kind, Transform* parent, Vector3 position, Vector3 scale,
                                    Quaternion rotation)
{
    if (s_icons == nullptr || kind < 0 || kind >= kKinds || kind >= s_icons->Length())
        return nullptr;
    GameObject* icon = (*s_icons)[kind];
    if (!TorvoEngine::Object::op_Implicit(icon))
        return nullptr;
    auto* made = rt::Cast<GameObject>(TorvoEngine::Object::Instantiate(static_cast<TorvoEngine::Object*>(icon), parent));
    if (!TorvoEngine::Object::op_Implicit(made))
        return nullptr;
    Transform* t = made->get_transform();
    t->set_localPosition(position);
    t->set_localScale(scale);
    t->set_localRotation(rotation);
    return made;
}

void ItemIconFactory::RegisterClass(rt::Image* image)
{
    using S = ItemIconFactory;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ItemIconFactory", rt::TypeAttr::Public)
        .staticField("s_icons", &S::s_icons, rt::FieldAttr::Public)
        .method<&S::Create>("Create", rt::MethodAttr::Public | rt::MethodAttr::Static);
}
