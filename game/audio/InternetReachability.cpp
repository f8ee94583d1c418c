#include "game/audio/InternetReachability.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"

namespace TE = TorvoEngine;

void InternetReachability::Ctor()
{
    Singleton<InternetReachability>::Ctor();
}

void InternetReachability::Awake()
{
    SetAsPersistentInstance();
}

InternetReachability* InternetReachability::GetOrCreate()
{
    if (InternetReachability* live = get_Instance())
        return live;
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName));
    auto* checker = go->AddComponent<InternetReachability>();
    // The engine sends Awake when the component is added; the test engine does not.
    checker->SetAsPersistentInstance();
    return checker;
}

bool InternetReachability::NetworkPresent()
{
    return TE::Application::get_internetReachability() != TE::NetworkReachability::NotReachable;
}

void InternetReachability::SetAnswer(bool online)
{
    const bool changed = m_hasAnswer && online != m_reachable;
    m_reachable = online;
    m_hasAnswer = true;
    m_answerTime = TE::Time::get_realtimeSinceStartup();
    if (changed && s_changed != nullptr)
        s_changed->Invoke(online);
}

void InternetReachability::CheckConnection(ConnectivityCallback* callback)
{
    InternetReachability* self = GetOrCreate();
    if (!NetworkPresent())
    {
        self->SetAnswer(false);
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    if (self->m_hasAnswer && TE::Time::get_realtimeSinceStartup() - self->m_answerTime < kAnswerLifetime)
    {
        if (callback != nullptr)
            callback->Invoke(self->m_reachable);
        return;
    }
    self->m_pending = rt::Combine(self->m_pending, callback);
    self->m_checking = true;
}

void InternetReachability::RemoveCallback(ConnectivityCallback* callback)
{
    if (InternetReachability* self = get_Instance())
        self->m_pending = rt::Remove(self->m_pending, callback);
}

void InternetReachability::Update()
{
    if (!m_checking)
        return;
    // The check asks the engine's reachability: the device has a network it can reach.
    m_checking = false;
    SetAnswer(NetworkPresent());
    ConnectivityCallback* waiting = m_pending;
    m_pending = nullptr;
    if (waiting != nullptr)
        waiting->Invoke(m_reachable);
}

void InternetReachability::RegisterClass(rt::Image* image)
{
    using R = InternetReachability;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<ConnectivityCallback>(image, game::kGameNamespace, "ConnectivityCallback");
    rt::ClassOf<Singleton<R>>();
    rt::ClassBuilder<R, Singleton<R>>(image, game::kGameNamespace, "InternetReachability",
                                      rt::TypeAttr::Public)
        .staticField("s_changed", &R::s_changed, rt::FieldAttr::Private)
        .field("m_reachable", &R::m_reachable, H)
        .field("m_hasAnswer", &R::m_hasAnswer, H)
        .field("m_answerTime", &R::m_answerTime, H)
        .field("m_checking", &R::m_checking, H)
        .field("m_pending", &R::m_pending, H)
        .constructor<&R::Ctor>()
        .method<&R::Awake>("Awake")
        .method<&R::Update>("Update")
        .method<&R::CheckConnection>("CheckConnection", S)
        .method<&R::RemoveCallback>("RemoveCallback", S)
        .method<&R::add_Changed>("add_Changed", S)
        .method<&R::remove_Changed>("remove_Changed", S)
        .method<&R::get_IsReachable>("get_IsReachable");
}
