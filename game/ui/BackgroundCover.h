// The shared screen cover: a scene object shown behind whatever asked for it last (a picker, a panel),
// on the asker's sorting layer at its anchor. Requests stack: taking one back re-applies the latest one
// left, and the cover stays active only while any remain.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Transform;
} // namespace TorvoEngine

struct BackgroundCoverRequest : rt::Object
{
    rt::Object* m_requester;
    rt::String* m_layerName;
    TorvoEngine::Transform* m_anchor;
    int32_t m_order;
    TorvoEngine::Vector3 m_offset;

    void Ctor() {}
};

struct BackgroundCover : TorvoEngine::MonoBehaviour
{
    rt::List<BackgroundCoverRequest*>* m_requests;

    static inline BackgroundCover* s_instance = nullptr;

    void Ctor();
    // The scene's cover: hidden from its wake until something asks for it.
    void Awake();
    void OnDestroy();
    static bool Exists();
    static void Show(bool show, rt::Object* requester, rt::String* layerName, TorvoEngine::Transform* anchor,
                     int32_t order, TorvoEngine::Vector3 offset);
    void Apply(BackgroundCoverRequest* request);

    static void RegisterClass(rt::Image* image);
};
