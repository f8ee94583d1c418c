/*
 * Shares one cover object between several requesters. Show appends a request or removes those of a
 * requester, and the newest one left decides position and sorting through Apply. The cover is
 * active while requests remain. Show does nothing until Awake has registered the instance.
 */
#include "game/ui/BackgroundCover.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/ui/RenderUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void BackgroundCover::Ctor()
{
    MonoBehaviour::Ctor();
    m_requests = rt::NewObject<rt::List<BackgroundCoverRequest*>>();
}

void BackgroundCover::OnDestroy()
{
    // A cover that is no longer the registered one must not clear its successor.
    if (s_instance == this)
        s_instance = nullptr;
}

bool BackgroundCover::Exists()
{
    return !TE::Object::RtIsNull(s_instance);
}

void BackgroundCover::Apply(BackgroundCoverRequest* request)
{
    TE::GameObject* cover = get_gameObject();
    // The anchor's position is copied once, so the cover does not follow an anchor that moves
    // later. Without an anchor it stays where it was.
    if (TE::Object::op_Implicit(request->m_anchor))
        get_transform()->set_position(request->m_anchor->get_position() + request->m_offset);
    RenderUtil::SetSorting(cover, request->m_order, request->m_layerName);
}

void BackgroundCover::Show(bool show, rt::Object* requester, rt::String* layerName, TE::Transform* anchor,
                           int32_t order, TE::Vector3 offset)
{
    BackgroundCover* cover = s_instance;
    if (TE::Object::RtIsNull(cover))
        return;
    rt::List<BackgroundCoverRequest*>* requests = cover->m_requests;
    if (show)
    {
        auto* request = rt::NewObject<BackgroundCoverRequest>();
        request->m_requester = requester;
        request->m_layerName = layerName;
        request->m_anchor = anchor;
        request->m_order = order;
        request->m_offset = offset;
        requests->Add(request);
        cover->Apply(request);
        cover->get_gameObject()->SetActive(true);
        return;
    }
    // Walks backwards because RemoveAt shifts the later entries down. Requesters are matched by
    // identity and lose all their requests: with A, B, A listed, a hide from A leaves B, which is
    // applied next.
    for (int32_t i = requests->get_Count() - 1; i >= 0; --i)
        if (requests->get_Item(i)->m_requester == requester)
            requests->RemoveAt(i);
    if (requests->get_Count() > 0)
        cover->Apply(requests->get_Item(requests->get_Count() - 1));
    // With no requests left the cover keeps its last placement and is only switched off.
    cover->get_gameObject()->SetActive(requests->get_Count() > 0);
}

void BackgroundCover::Awake()
{
    s_instance = this;
    // The engine runs Awake only on an active object, so the cover has to start active to
    // register. Switching it off here keeps the registration, and Show can still reach it.
    if (m_requests == nullptr || m_requests->get_Count() == 0)
        get_gameObject()->SetActive(false);
}

void BackgroundCover::RegisterClass(rt::Image* image)
{
    // Requests exist only at run time, so none of these fields is serialized.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    using R = BackgroundCoverRequest;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "BackgroundCoverRequest")
        .TORVO_RT_FIELD(R, m_requester, H)
        .TORVO_RT_FIELD(R, m_layerName, H)
        .TORVO_RT_FIELD(R, m_anchor, H)
        .TORVO_RT_FIELD(R, m_order, H)
        .TORVO_RT_FIELD(R, m_offset, H)
        .constructor<&R::Ctor>();
    using B = BackgroundCover;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "BackgroundCover",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_requests, H)
        .TORVO_RT_STATIC_FIELD(B, s_instance, rt::FieldAttr::Public)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, OnDestroy);
}
