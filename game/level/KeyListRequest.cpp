/*
 * Prepares a fixed list of keys and hands it to the backend's user-data read, whose answer goes
 * straight to the caller's callbacks. A second, unrelated component asks the prop director for one
 * rebuild when it starts.
 */
#include "game/level/KeyListRequest.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/level/LevelPropDirector.h"
#include "game/services/BackendIntegration.h"
#include "platform/runtime/ClassBuilder.h"

void KeyListRequest::Ctor()
{
    MonoBehaviour::Ctor();
    m_keys = nullptr;
}

void KeyListRequest::BuildKeys()
{
    m_keys = rt::NewObject<rt::List<rt::String*>>();
    const std::string pattern = kKeyPattern;
    const size_t slot = pattern.find("{0}");
    for (int32_t i = 0; i < kKeyCount; ++i)
    {
        // Each key starts from a fresh copy of the pattern, so the slot found once stays valid;
        // index 4 replaces the three characters "{0}" and gives "reward_slot_4".
        std::string key = pattern;
        key.replace(slot, 3, std::to_string(i));
        m_keys->Add(rt::StringNew(key.c_str()));
    }
}

bool KeyListRequest::Send(rt::String*, TitleDataAnswer* onSuccess, TitleDataError* onError)
{
    if (!BackendIntegration::get_IsLoggedIn())
    {
        // The error callback runs before Send returns false, so a caller must be ready for it
        // during the call; it may be null.
        if (onError != nullptr)
            onError->Invoke(kNotLoggedIn);
        return false;
    }
    // Covers a Send that comes before Awake has built the keys.
    if (m_keys == nullptr)
        BuildKeys();
    // The backend's user-data read answers later with the keys that hold values.
    BackendIntegration::GetUserData(m_keys, onSuccess, onError);
    return true;
}

void KeyListRequest::RegisterClass(rt::Image* image)
{
    using K = KeyListRequest;
    rt::ClassBuilder<K, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "KeyListRequest",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(K, m_keys, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, Awake)
        .TORVO_RT_METHOD(K, BuildKeys)
        .TORVO_RT_METHOD(K, Send);
}

void PropRebuildRequest::Start()
{
    // The request is made once: without a director at this moment it is dropped, not repeated.
    if (LevelPropDirector* director = LevelPropDirector::get_Instance(); director != nullptr)
        director->RebuildProps(true);
}

void PropRebuildRequest::RegisterClass(rt::Image* image)
{
    using P = PropRebuildRequest;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PropRebuildRequest",
                                                    rt::TypeAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start);
}
