/*
 * Registers the component with the runtime: its private busy flag, its constructor and the
 * readiness check that is computed from that flag.
 */
#include "game/services/TypeNineBehaviour.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void TypeNineBehaviour::RegisterClass(rt::Image* image)
{
    using T = TypeNineBehaviour;
    rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "TypeNineBehaviour",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_busy, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, IsReady);
}
