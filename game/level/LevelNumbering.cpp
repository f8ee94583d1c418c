/*
 * Registers the fifth-level test as a public static method, so the runtime can call it by name
 * without an instance.
 */
#include "game/level/LevelNumbering.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LevelNumbering::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelNumbering>(image, game::kGameNamespace, "LevelNumbering", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(LevelNumbering, IsFifthLevel,
                                               rt::MethodAttr::Public | rt::MethodAttr::Static);
}
