/*
 * Registers the plain part as a kind of BasePart, with its single override under the virtual name
 * AcceptsStackedPart, so that calls through the base reach it.
 */
#include "game/vehicle/parts/PlainPart.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void PlainPart::RegisterClass(rt::Image* image)
{
    using P = PlainPart;
    rt::ClassBuilder<P, BasePart>(image, game::kGameNamespace, "PlainPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&P::Ctor>()
        .method<&P::AcceptsStackedPartBody>("AcceptsStackedPart",
                                            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
