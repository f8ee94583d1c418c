/*
 * Looks up one part type in two places: the level's contraption prototype, to tell whether the
 * part is absent, and the game data's prefabs, to give the first list entry its object. The two
 * lookups do not depend on each other and can run in either order.
 */
#include "game/ui/screens/RequiredPartProp.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/scenery/PartBox.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace TE = TorvoEngine;

bool RequiredPartProp::IsPartMissing()
{
    // The cast yields null for a controller of another type, and Deref then raises.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return !TE::Deref(TE::Deref(level)->get_ContraptionProto())->HasPartOfType(m_partType);
}

void RequiredPartProp::AssignPartVisual()
{
    if (m_entries == nullptr || m_entries->get_Count() < 1)
        return;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    BasePart* part = TE::Deref(data)->GetPartPrefab(m_partType);
    TE::GameObject* visual = TE::Deref(part)->FindChildObject(PartBox::kVisualChild);
    if (!TE::Object::op_Implicit(visual))
        visual = part->get_gameObject();
    // The entry gets a reference to the prefab's own object; no instance is made here.
    TE::Deref(m_entries->get_Item(0))->m_object = visual;
}

void RequiredPartProp::RegisterClass(rt::Image* image)
{
    using R = RequiredPartProp;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // IsCompletionMetBody is exposed as the virtual IsCompletionMet, so a call by that name gets
    // the constant false.
    rt::ClassBuilder<R, MeshPropBehaviour>(image, game::kGameNamespace, "RequiredPartProp",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_partType, rt::FieldAttr::Public)
        .constructor<&R::Ctor>()
        .method<&R::IsCompletionMetBody>("IsCompletionMet", V)
        .TORVO_RT_METHOD(R, IsPartMissing)
        .TORVO_RT_METHOD(R, AssignPartVisual);
}
