// Small helpers the reward screens share: the engine's alive test, switching objects on and off, the
// one-shot sounds of the audio manager, the game data, children by name and decimal texts.
#pragma once

#include <cstdio>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/BuildConfig.h"
#include "game/ui/GameData.h"

namespace reward_helpers
{
inline bool Alive(TorvoEngine::Object* o) { return TorvoEngine::Object::op_Implicit(o); }
inline void SetActive(TorvoEngine::GameObject* object, bool on)
{
    if (Alive(object))
        object->SetActive(on);
}
inline bool IsActive(TorvoEngine::GameObject* object) { return Alive(object) && object->get_activeSelf(); }
inline void PlayOneShot(TorvoEngine::GameObject* prefab)
{
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    if (Alive(audio) && Alive(prefab))
        audio->SpawnOneShot(prefab);
}
// The session's game data, else the scene's (a screen opened without a session).
inline GameData* Data()
{
    if (auto* data = rt::As<GameData>(GameBehaviour::get_GameData()))
        return data;
    // Searched each time, not remembered: the game data keeps no instance of its own.
    GameData* data = TorvoEngine::Object::FindObjectOfType<GameData>();
    return Alive(data) ? data : nullptr;
}
inline TorvoEngine::GameObject* ChildObject(TorvoEngine::Transform* parent, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    TorvoEngine::Transform* child = parent->Find(rt::StringNew(name));
    return Alive(child) ? child->get_gameObject() : nullptr;
}
inline rt::String* Decimal(int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return rt::StringNew(text);
}
inline bool AnalyticsOn()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return Alive(config) && config->get_IsAnalyticsEnabled();
}
// The variant build: the build configuration's eighth option.
inline bool IsVariantBuild()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return Alive(config) && config->get_Option08();
}
// The first component T on the object or its descendants (inactive ones too when asked), or null.
template <class T> T* FirstInChildren(TorvoEngine::GameObject* object, bool includeInactive)
{
    if (!Alive(object))
        return nullptr;
    rt::Array<T*>* found = object->GetComponentsInChildren<T>(includeInactive);
    return found != nullptr && found->Length() > 0 ? (*found)[0] : nullptr;
}
inline rt::Object* New(TorvoEngine::GameObject* prefab) { return TorvoEngine::Object::Instantiate(prefab); }
} // namespace reward_helpers
