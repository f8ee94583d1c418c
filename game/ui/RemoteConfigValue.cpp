/*
 * Finds the text for a key and hands it to a callback, now or later. Install fills one table
 * shared by all instances, and GetText reads it anew on each call, so an instance caches no text.
 * Load either answers before it returns or parks its callback and listens for two events;
 * whichever comes first runs OnSignInEnded, which drops both subscriptions and answers.
 */
#include "game/ui/RemoteConfigValue.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

void RemoteConfigValue::Ctor(rt::String* key, rt::String* defaultValue)
{
    m_key = key;
    m_default = defaultValue;
}

void RemoteConfigValue::Install(rt::String* key, rt::String* text)
{
    if (s_values == nullptr)
        s_values = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    // A second text for the same key replaces the first; callbacks already answered are not told.
    s_values->set_Item(key, text);
}

rt::String* RemoteConfigValue::GetText()
{
    rt::String* text = nullptr;
    // A delivered entry wins even when its text is empty, since only the key's presence counts.
    if (s_values != nullptr && m_key != nullptr && s_values->TryGetValue(m_key, &text))
        return text;
    // The copy the game ships: the text asset "RemoteConfig/<key>".
    const std::string path = std::string(kFolder) + "/" + rt::StringToUtf8(m_key);
    auto* asset = TorvoEngine::Resources::Load<TorvoEngine::TextAsset>(rt::StringNew(path.c_str()));
    return TorvoEngine::Object::op_Implicit(asset) ? asset->get_text() : m_default;
}

namespace
{
// The online services are signing in an identity they know: the sign-in has neither linked it nor
// been given up (no services manager: nothing to wait for).
bool SignInUnderWay()
{
    using M = OnlineServicesManager;
    return !M::get_IsLoginAborted() && M::get_CurrentPlayer() != nullptr && !M::get_IdentityReady();
}
} // namespace

void RemoteConfigValue::Load(RemoteConfigCallback* callback)
{
    if (SignInUnderWay())
    {
        // m_pending also tells whether the events are subscribed, so it is read before it is
        // overwritten. If B loads while A waits, B takes A's place without a second subscription,
        // and A is never called.
        const bool subscribed = m_pending != nullptr;
        m_pending = callback;
        if (!subscribed && callback != nullptr)
        {
            OnlineServicesManager::add_IdentityLinked(
                rt::NewDelegate<ServicesNotification, &RemoteConfigValue::OnSignInEnded>(this));
            OnlineServicesManager::add_LoginFlowAborted(
                rt::NewDelegate<ServicesNotification, &RemoteConfigValue::OnSignInEnded>(this));
        }
        return;
    }
    rt::String* text = GetText();
    if (callback != nullptr)
        callback->Invoke(text);
}

void RemoteConfigValue::OnSignInEnded()
{
    OnlineServicesManager::remove_IdentityLinked(
        rt::NewDelegate<ServicesNotification, &RemoteConfigValue::OnSignInEnded>(this));
    OnlineServicesManager::remove_LoginFlowAborted(
        rt::NewDelegate<ServicesNotification, &RemoteConfigValue::OnSignInEnded>(this));
    RemoteConfigCallback* callback = m_pending;
    // Cleared before the call, so the callback may start a new load that waits in its turn.
    m_pending = nullptr;
    // The text is looked up only now, so values installed during the wait are found.
    if (callback != nullptr)
        callback->Invoke(GetText());
}

void RemoteConfigValue::RegisterClass(rt::Image* image)
{
    using R = RemoteConfigValue;
    rt::RegisterDelegate<RemoteConfigCallback>(image, game::kGameNamespace, "RemoteConfigCallback");
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RemoteConfigValue", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_key, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_default, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_pending, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(R, s_values, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Load)
        .TORVO_RT_METHOD(R, GetText)
        .TORVO_RT_METHOD(R, OnSignInEnded)
        .TORVO_RT_METHOD(R, Install, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
