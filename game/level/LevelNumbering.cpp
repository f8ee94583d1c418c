#include "game/level/LevelNumbering.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LevelNumbering::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelNumbering>(image, game::kGameNamespace, "LevelNumbering", rt::TypeAttr::Public)
        .method<&LevelNumbering::IsFifthLevel>("IsFifthLevel",
                                               rt::MethodAttr::Public | rt::MethodAttr::Static);
}
