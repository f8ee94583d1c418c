/*
 * Holds the ready signal of the challenge screen and the open state of its popup. Callbacks
 * collect in m_readyCallbacks until SetReady takes them out and invokes them.
 */
#include "game/ui/DailyChallengeScreen.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void DailyChallengeScreen::SetReady()
{
    // Set before the callbacks run, so one that asks get_IsReady gets true. A callback added after
    // this call waits for another SetReady, so callers should check the flag first.
    m_isReady = true;
    if (GameAction* callbacks = m_readyCallbacks)
    {
        // Cleared before the invocation: a second SetReady does not repeat the callbacks, and one
        // added during the invocation is kept for the next.
        m_readyCallbacks = nullptr;
        callbacks->Invoke();
    }
}

void ChallengeSlotPopup::Open()
{
    // The flag changes before the activation, so code that runs during SetActive already sees the
    // new state; Close keeps the same order.
    m_isOpen = true;
    get_gameObject()->SetActive(true);
}

void ChallengeSlotPopup::Close()
{
    m_isOpen = false;
    get_gameObject()->SetActive(false);
}

void DailyChallengeScreen::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<DailyChallengeScreen, TorvoEngine::MonoBehaviour>(image, ns, "DailyChallengeScreen",
                                                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DailyChallengeScreen, m_isReady, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(DailyChallengeScreen, m_readyCallbacks,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&DailyChallengeScreen::Ctor>()
        .TORVO_RT_METHOD(DailyChallengeScreen, get_IsReady)
        .TORVO_RT_METHOD(DailyChallengeScreen, AddReadyCallback)
        .TORVO_RT_METHOD(DailyChallengeScreen, SetReady);
    rt::ClassBuilder<ChallengeSlotPopup, TorvoEngine::MonoBehaviour>(image, ns, "ChallengeSlotPopup",
                                                                     rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ChallengeSlotPopup, m_isOpen, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&ChallengeSlotPopup::Ctor>()
        .TORVO_RT_METHOD(ChallengeSlotPopup, Open)
        .TORVO_RT_METHOD(ChallengeSlotPopup, Close);
}
