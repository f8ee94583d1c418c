/*
 * Answers the synchronisation state from two sources, the stored number and the cloud sync's wait,
 * so a caller reads 1 while that wait lasts, whatever number was stored.
 */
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
    // Storing 0 alone would not be enough: get_State keeps answering 1 until the wait itself is
    // stopped.
    m_state = state;
    if (state == 0)
        CloudProgressSync::StopWaitingForCloudData();
}

void BackendSyncComponent::RegisterClass(rt::Image* image)
{
    using T = BackendSyncComponent;
    rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "BackendSyncComponent",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_state, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_State)
        .TORVO_RT_METHOD(T, set_State)
        .TORVO_RT_METHOD(T, get_IsBusy);
}
