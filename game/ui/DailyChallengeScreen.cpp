#include "game/ui/DailyChallengeScreen.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void DailyChallengeScreen::SetReady()
{
    m_isReady = true;
    if (GameAction* callbacks = m_readyCallbacks)
    {
        m_readyCallbacks = nullptr;
        callbacks->Invoke();
    }
}

void ChallengeSlotPopup::Open()
{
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
        .field("m_isReady", &DailyChallengeScreen::m_isReady, rt::FieldAttr::Public)
        .field("m_readyCallbacks", &DailyChallengeScreen::m_readyCallbacks,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&DailyChallengeScreen::Ctor>()
        .method<&DailyChallengeScreen::get_IsReady>("get_IsReady")
        .method<&DailyChallengeScreen::AddReadyCallback>("AddReadyCallback")
        .method<&DailyChallengeScreen::SetReady>("SetReady");
    rt::ClassBuilder<ChallengeSlotPopup, TorvoEngine::MonoBehaviour>(image, ns, "ChallengeSlotPopup",
                                                                     rt::TypeAttr::Public)
        .field("m_isOpen", &ChallengeSlotPopup::m_isOpen, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&ChallengeSlotPopup::Ctor>()
        .method<&ChallengeSlotPopup::Open>("Open")
        .method<&ChallengeSlotPopup::Close>("Close");
}
