#include "game/ui/CustomPartSet.h"

#include "game/core/GameConstants.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

void CustomPartSet::Ctor()
{
    m_variants = rt::NewList<BasePart*>();
}

void CustomPartSet::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CustomPartSet>(image, game::kGameNamespace, "CustomPartSet",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_partType", &CustomPartSet::m_partType, rt::FieldAttr::Public)
        .field("m_variants", &CustomPartSet::m_variants, rt::FieldAttr::Public)
        .constructor<&CustomPartSet::Ctor>()
        .method<&CustomPartSet::get_PartType>("get_PartType")
        .method<&CustomPartSet::get_Variants>("get_Variants")
        .method<&CustomPartSet::get_Parts>("get_Parts");
}
