/*
 * Records a finished level's stars and its completed flag as two separate progress entries, both
 * derived from the level name.
 */
#include "game/ui/LevelResult.h"

#include <algorithm>
#include <string>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "platform/runtime/ClassBuilder.h"

void LevelResult::StoreResult(rt::String* levelName, int32_t stars)
{
    // A null name becomes an empty string, so the star key is then the suffix alone.
    const std::string name = levelName != nullptr ? rt::StringToUtf8(levelName) : std::string();
    // A count of 5 is stored as 3, and -1 as 0.
    GameProgress::SetInt(rt::StringNew((name + game::kStarsSuffix).c_str()), std::clamp(stars, 0, 3), 1);
    GameProgress::SetSuffixedValueOne(levelName);
}

void LevelResult::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelResult>(image, game::kGameNamespace, "LevelResult", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(LevelResult, StoreResult, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
