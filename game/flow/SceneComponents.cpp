/*
 * Two independent components: one decides once, in Start, whether its own object is destroyed, and
 * the other turns a single Relay call into broadcasts by message name. They share no state; each
 * registers its own class with the runtime.
 */
#include "game/flow/SceneComponents.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"

void PlatformVariantFilter::Start()
{
    bool remove = false;
    if (m_mode == 0 || m_mode == 1)
        remove = true;
    else if (m_mode == 2)
    {
        // Requires the BuildConfig instance to exist before the static query below is made; modes
        // other than 2 don't need it.
        TorvoEngine::Deref(Singleton<BuildConfig>::get_Instance());
        remove = !BuildConfig::IsDefaultPlatformVariant();
    }
    // m_keep overrides the mode: mode 0 with m_keep set leaves the object alone.
    if (remove && !m_keep)
        TorvoEngine::Object::Destroy(get_gameObject());
}

void MessageRelay::Relay()
{
    TorvoEngine::GameObject* target = TorvoEngine::GameObject::Find(rt::StringNew(game::kRelayTargetName));
    if (!TorvoEngine::Object::RtIsNull(target))
        target->BroadcastMessage(rt::StringNew(game::kRelayTargetMessage));
    // Sent whether or not the named target was found.
    get_gameObject()->BroadcastMessage(rt::StringNew(game::kRelayOwnMessage));
}

void PlatformVariantFilter::RegisterClass(rt::Image* image)
{
    using F = PlatformVariantFilter;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<F, GameBehaviour>(image, game::kGameNamespace, "PlatformVariantFilter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_mode, P)
        .TORVO_RT_FIELD(F, m_keep, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start);
}

void MessageRelay::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MessageRelay, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "MessageRelay",
                                                               rt::TypeAttr::Public)
        .constructor<&MessageRelay::Ctor>()
        .TORVO_RT_METHOD(MessageRelay, Relay);
}
