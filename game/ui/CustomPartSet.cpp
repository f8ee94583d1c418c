/*
 * Creates the variant list of a part set and registers the type with the script runtime.
 */
#include "game/ui/CustomPartSet.h"

#include "game/core/GameConstants.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

void CustomPartSet::Ctor()
{
    // Gives a new set an empty list instead of null. get_Variants and get_Parts both return this
    // list itself, so a change made through one shows in the other.
    m_variants = rt::NewList<BasePart*>();
}

void CustomPartSet::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CustomPartSet>(image, game::kGameNamespace, "CustomPartSet",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CustomPartSet, m_partType, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CustomPartSet, m_variants, rt::FieldAttr::Public)
        .constructor<&CustomPartSet::Ctor>()
        .TORVO_RT_METHOD(CustomPartSet, get_PartType)
        .TORVO_RT_METHOD(CustomPartSet, get_Variants)
        .TORVO_RT_METHOD(CustomPartSet, get_Parts);
}
