#include "game/services/TypeNineBehaviour.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void TypeNineBehaviour::RegisterClass(rt::Image* image)
{
    using T = TypeNineBehaviour;
    rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "TypeNineBehaviour",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_busy", &T::m_busy, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .method<&T::IsReady>("IsReady");
}
