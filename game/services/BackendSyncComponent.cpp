#include "game/services/BackendSyncComponent.h"

#include "game/core/GameConstants.h"
#include "game/services/CloudProgressSync.h"
#include "platform/runtime/ClassBuilder.h"

int32_t BackendSyncComponent::get_State()
{
    return CloudProgressSync::get_IsWaitingForCloudData() ? 1 : m_state;
}

void BackendSyncComponent::set_State(int32_t state)
{
    m_state = state;
    if (state == 0)
        CloudProgressSync::StopWaitingForCloudData();
}

void BackendSyncComponent::RegisterClass(rt::Image* image)
{
    using T = BackendSyncComponent;
    rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "BackendSyncComponent",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_state", &T::m_state, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .method<&T::get_State>("get_State")
        .method<&T::set_State>("set_State")
        .method<&T::get_IsBusy>("get_IsBusy");
}
