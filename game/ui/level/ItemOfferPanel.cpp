/*
 * Runs one item request at a time between a button, the shop and whoever opened the panel. Awake
 * finds the frame and its content, and while the panel is enabled it listens to the shop's answers
 * and to the frame's closing. A button press leads to the shop's Buy, and the answer comes back
 * through the granted or refused event. Both answers and Close end in RaiseFinished, which empties
 * the handler list, so whichever comes first tells the opener and a later one finds nothing to
 * call.
 */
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
    // The content is looked up below the frame, not below the panel. If the frame's child is
    // missing, both fields keep their values and the later steps check for that.
    TE::Transform* frameChild = get_transform()->Find(rt::StringNew(kFrameChild));
    if (TE::Object::op_Implicit(frameChild))
    {
        auto* panel = frameChild->get_gameObject()->GetComponent<ModalPanel>();
        // An object that fails the engine's own check is stored as a plain null.
        m_frame = TE::Object::op_Implicit(panel) ? panel : nullptr;
        TE::Transform* content = frameChild->Find(rt::StringNew(kContentChild));
        m_content = TE::Object::op_Implicit(content) ? content->get_gameObject() : nullptr;
    }
    // The panel starts with its content hidden and its frame closed, whatever state the scene was
    // saved in.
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
    // This needs m_frame, so Awake has to have run first. Without a frame there is no closing to
    // listen to.
    if (TE::Object::op_Implicit(m_frame))
        m_frame->add_Closed(rt::NewDelegate<ModalPanel::ClosedHandler, &ItemOfferPanel::OnFrameHidden>(this));
}

void ItemOfferPanel::OnDisable()
{
    rt::Frame frame;
    // The delegates are new objects, but they name the same target and method as those added in
    // OnEnable, and that is how the removal finds them.
    ShopManager::remove_ProductGranted(rt::NewDelegate<ShopKindEvent, &ItemOfferPanel::OnItemGranted>(this));
    ShopManager::remove_ProductRefused(rt::NewDelegate<ShopNotification, &ItemOfferPanel::OnItemRefused>(this));
    if (TE::Object::op_Implicit(m_frame))
        m_frame->remove_Closed(
            rt::NewDelegate<ModalPanel::ClosedHandler, &ItemOfferPanel::OnFrameHidden>(this));
}

// The call does not wait for an outcome. The answer handlers ignore which kind was asked for, so a
// grant of another kind while the panel is enabled also finishes the request.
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
        // An earlier request may have left the content showing, so each opening hides it again.
        // Opening does not run the finished handlers.
        if (TE::Object::op_Implicit(m_content))
            m_content->SetActive(false);
        return;
    }
    // With a frame, the content is hidden by OnFrameHidden once the frame reports that it closed.
    // Without one no such report comes, so it is hidden here.
    if (TE::Object::op_Implicit(m_frame))
        m_frame->Close();
    else if (TE::Object::op_Implicit(m_content))
        m_content->SetActive(false);
    // Closing before the shop has answered still tells the opener, which would otherwise go on
    // waiting.
    RaiseFinished();
}

// Hides the content and nothing more; the finished handlers are run by SetOpen and the shop's
// answers.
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
        .TORVO_RT_FIELD(P, m_content, Priv)
        .TORVO_RT_FIELD(P, m_frame, Priv)
        .TORVO_RT_FIELD(P, m_finished, Priv)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, add_Finished)
        .TORVO_RT_METHOD(P, remove_Finished)
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, OnItemButton1)
        .TORVO_RT_METHOD(P, OnItemButton2)
        .TORVO_RT_METHOD(P, OnItemButton3)
        .TORVO_RT_METHOD(P, OnItemButton4)
        .TORVO_RT_METHOD(P, OnItemButton5)
        .TORVO_RT_METHOD(P, RequestItem)
        .TORVO_RT_METHOD(P, Open)
        .TORVO_RT_METHOD(P, Close)
        .TORVO_RT_METHOD(P, SetOpen)
        .TORVO_RT_METHOD(P, OnItemGranted)
        .TORVO_RT_METHOD(P, OnItemRefused)
        .TORVO_RT_METHOD(P, OnFrameHidden)
        .TORVO_RT_METHOD(P, RaiseFinished);
    using F = P::FinishedHandler;
    // The handler type is a class of its own to the runtime, so it is registered separately and
    // nested in the panel.
    rt::ClassBuilder<F, rt::MulticastDelegate>(image, game::kGameNamespace, "FinishedHandler",
                                               rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .nestedIn<P>()
        .TORVO_RT_METHOD(F, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
