#include "game/services/PurchaseManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void PurchaseManager::Ctor()
{
    Singleton::Ctor();
    m_firstEventListeners = rt::NewList<TorvoEngine::MonoBehaviour*>();
}

void PurchaseManager::AddFirstEventListener(TorvoEngine::MonoBehaviour* listener)
{
    m_firstEventListeners->Add(listener);
}

void PurchaseManager::RemoveFirstEventListener(TorvoEngine::MonoBehaviour* listener)
{
    m_firstEventListeners->Remove(listener);
}

void PurchaseManager::RegisterClass(rt::Image* image)
{
    using P = PurchaseManager;
    rt::ClassOf<Singleton<PurchaseManager>>();
    rt::ClassBuilder<P, Singleton<PurchaseManager>>(image, game::kGameNamespace, "PurchaseManager",
                                                    rt::TypeAttr::Public)
        .field("m_firstEventListeners", &P::m_firstEventListeners, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .method<&P::AddFirstEventListener>("AddFirstEventListener")
        .method<&P::RemoveFirstEventListener>("RemoveFirstEventListener")
        .method<&P::get_FirstEventListenerCount>("get_FirstEventListenerCount");
}
