#include "game/services/ReplayRecording.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void ReplayRecording::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<ReplayRecording>(image, game::kGameNamespace, "ReplayRecording", rt::TypeAttr::Public)
        .method<&ReplayRecording::get_IsSupported>("get_IsSupported", S)
        .method<&ReplayRecording::get_IsRecording>("get_IsRecording", S)
        .method<&ReplayRecording::get_IsPaused>("get_IsPaused", S);
}
