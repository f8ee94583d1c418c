#include "game/ui/level/ItemOfferPanel.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/screens/ModalPanel.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// The combined chain is cast back to the event's type (a mismatch raises the invalid-cast error).
void ItemOfferPanel::add_Finished(FinishedHandler* handler)
{
    rt::EventAdd(m_finished, handler);
}

void ItemOfferPanel::remove_Finished(FinishedHandler* handler)
{
    rt::EventRemove(m_finished, handler);
}

void ItemOfferPanel::Awake()
{
    rt::Frame frame;
    TE::Transform* frameChild = get_transform()->Find(rt::StringNew(kFrameChild));
    if (TE::Object::op_Implicit(frameChild))
    {
        auto* panel = frameChild->get_gameObject()->GetComponent<ModalPanel>();
        m_frame = TE::Object::op_Implicit(panel) ? panel : nullptr;
        TE::Transform* content = frameChild->Find(rt::StringNew(kContentChild));
        m_content = TE::Object::op_Implicit(content) ? content->get_gameObject() : nullptr;
    }
    if (TE::Object::op_Implicit(m_content))
        m_content->SetActive(false);
    if (TE::Object::op_Implicit(m_frame))
        m_frame->Close();
}

void ItemOfferPanel::OnEnable()
{
    rt::Frame frame;
    ShopManager::add_ProductGranted(rt::NewDelegate<ShopKindEvent, &ItemOfferPanel::OnItemGranted>(this));
    ShopManager::add_ProductRefused(rt::NewDelegate<ShopNotification, &ItemOfferPanel::OnItemRefused>(this));
    if (TE::Object::op_Implicit(m_frame))
        m_frame->add_Closed(rt::NewDelegate<ModalPanel::ClosedHandler, &ItemOfferPanel::OnFrameHidden>(this));
}

void ItemOfferPanel::OnDisable()
{
    rt::Frame frame;
    ShopManager::remove_ProductGranted(rt::NewDelegate<ShopKindEvent, &ItemOfferPanel::OnItemGranted>(this));
    ShopManager::remove_ProductRefused(rt::NewDelegate<ShopNotification, &ItemOfferPanel::OnItemRefused>(this));
    if (TE::Object::op_Implicit(m_frame))
        m_frame->remove_Closed(
            rt::NewDelegate<ModalPanel::ClosedHandler, &ItemOfferPanel::OnFrameHidden>(this));
}

void ItemOfferPanel::RequestItem(int32_t kind)
{
    rt::Frame frame;
    if (TE::Object::op_Implicit(m_content))
        m_content->SetActive(true);
    if (ShopManager* shop = Singleton<ShopManager>::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->Buy(kind);
}

void ItemOfferPanel::SetOpen(bool open)
{
    rt::Frame frame;
    if (open)
    {
        if (TE::Object::op_Implicit(m_frame))
            m_frame->Open();
        if (TE::Object::op_Implicit(m_content))
            m_content->SetActive(false);
        return;
    }
    if (TE::Object::op_Implicit(m_frame))
        m_frame->Close();
    else if (TE::Object::op_Implicit(m_content))
        m_content->SetActive(false);
    RaiseFinished();
}

void ItemOfferPanel::OnFrameHidden()
{
    if (TE::Object::op_Implicit(m_content))
        m_content->SetActive(false);
}

void ItemOfferPanel::RaiseFinished()
{
    FinishedHandler* handlers = m_finished;
    if (handlers == nullptr)
        return;
    handlers->Invoke();
    // A handler added while they ran goes with the rest: each opener subscribes again for a new request.
    m_finished = nullptr;
}

void ItemOfferPanel::RegisterClass(rt::Image* image)
{
    using P = ItemOfferPanel;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "ItemOfferPanel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_content", &P::m_content, Priv)
        .field("m_frame", &P::m_frame, Priv)
        .field("m_finished", &P::m_finished, Priv)
        .constructor<&P::Ctor>()
        .method<&P::add_Finished>("add_Finished")
        .method<&P::remove_Finished>("remove_Finished")
        .method<&P::Awake>("Awake")
        .method<&P::OnEnable>("OnEnable")
        .method<&P::OnDisable>("OnDisable")
        .method<&P::OnItemButton1>("OnItemButton1")
        .method<&P::OnItemButton2>("OnItemButton2")
        .method<&P::OnItemButton3>("OnItemButton3")
        .method<&P::OnItemButton4>("OnItemButton4")
        .method<&P::OnItemButton5>("OnItemButton5")
        .method<&P::RequestItem>("RequestItem")
        .method<&P::Open>("Open")
        .method<&P::Close>("Close")
        .method<&P::SetOpen>("SetOpen")
        .method<&P::OnItemGranted>("OnItemGranted")
        .method<&P::OnItemRefused>("OnItemRefused")
        .method<&P::OnFrameHidden>("OnFrameHidden")
        .method<&P::RaiseFinished>("RaiseFinished");
    using F = P::FinishedHandler;
    rt::ClassBuilder<F, rt::MulticastDelegate>(image, game::kGameNamespace, "FinishedHandler",
                                               rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .nestedIn<P>()
        .method<&F::Invoke>("Invoke", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
