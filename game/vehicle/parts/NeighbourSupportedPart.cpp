/*
 * Adds up the support that the adjoining parts offer to decide whether a part may stand in its
 * cell. The check is registered as a virtual method under the name IsPlacementValid, without the
 * Body suffix.
 */
#include "game/vehicle/parts/NeighbourSupportedPart.h"

#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

bool NeighbourSupportedPart::IsPlacementValidBody()
{
    LevelManager* level = Deref(rt::As<LevelManager>(GameBehaviour::get_LevelController()));
    if (!level->get_RequiresNeighbourSupport())
        return true;
    rt::List<BasePart*>* neighbours = Deref(get_Contraption())->FindNeighbours(m_coordX, m_coordY);
    // The offers are added together before the test: two neighbours giving 1 and 0 make 1, which
    // is valid, while an empty list leaves 0, which is not.
    int32_t support = 0;
    for (int32_t i = 0; i < neighbours->get_Count(); ++i)
        support += neighbours->get_Item(i)->GetNeighbourSupport();
    return support > 0;
}

void NeighbourSupportedPart::RegisterClass(rt::Image* image)
{
    using N = NeighbourSupportedPart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<N, BasePart>(image, game::kGameNamespace, "NeighbourSupportedPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&N::Ctor>()
        .method<&N::IsPlacementValidBody>("IsPlacementValid", V);
}
