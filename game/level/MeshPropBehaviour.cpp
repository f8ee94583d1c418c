#include "game/level/MeshPropBehaviour.h"

#include "game/core/GameConstants.h"

void MeshPropBehaviour::RegisterClass(rt::Image* image)
{
    using M = MeshPropBehaviour;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<M, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "MeshPropBehaviour",
                                                    rt::TypeAttr::Public)
        .constructor<&M::Ctor>()
        .method<&M::HasCompletionTestBody>("get_HasCompletionTest", V)
        .method<&M::IsCompletionMetBody>("IsCompletionMet", V);
}
