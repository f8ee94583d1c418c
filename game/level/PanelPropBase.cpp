/*
 * Turns a list of child names into a list of objects when Start runs; a derived Start has to call
 * this one for the list to be filled.
 */
#include "game/level/PanelPropBase.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PanelPropBase::Ctor()
{
    GameBehaviour::Ctor();
    m_childNames = rt::NewObject<rt::List<rt::String*>>();
    m_namedChildren = rt::NewObject<rt::List<TE::GameObject*>>();
}

void PanelPropBase::Start()
{
    // Without this a second Start would add the children twice.
    m_namedChildren->Clear();
    // A name with no match is skipped, so the two lists may differ in index: names A, B, C without
    // a B give A at 0 and C at 1.
    for (int32_t i = 0; m_childNames != nullptr && i < m_childNames->get_Count(); ++i)
        if (TE::Transform* child =
                TransformUtil::FindChildRecursive(get_transform(), m_childNames->get_Item(i));
            TE::Object::op_Implicit(child))
            m_namedChildren->Add(child->get_gameObject());
}

void PanelPropBase::RegisterClass(rt::Image* image)
{
    using P = PanelPropBase;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PanelPropBase", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_childNames, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_namedChildren, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start);
}
