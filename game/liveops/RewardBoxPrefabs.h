// The reward box picture catalogue: for each of the seven box types three looks (sets A, B and C) that
// show a box in the world or in menus. One catalogue is made on demand from the game data's prefab; the
// other screens ask it for a copy under a parent with a local placement.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct RewardBoxPrefabs : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::GameObject*>* m_boxPrefabsA;
    rt::Array<TorvoEngine::GameObject*>* m_boxPrefabsB;
    rt::Array<TorvoEngine::GameObject*>* m_boxPrefabsC;

    static inline RewardBoxPrefabs* s_instance = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The live catalogue, else a clone of the game data's catalogue prefab (none without one).
    static RewardBoxPrefabs* get_Instance();
    // Whether a catalogue lives or the game data holds one to make (get_Instance then clones no prefab).
    static bool IsAvailable();
    static TorvoEngine::GameObject* CreateBoxA(int32_t type, TorvoEngine::Transform* parent, TorvoEngine::Vector3 position,
                                               TorvoEngine::Vector3 scale, TorvoEngine::Quaternion rotation);
    static TorvoEngine::GameObject* CreateBoxB(int32_t type, TorvoEngine::Transform* parent, TorvoEngine::Vector3 position,
                                               TorvoEngine::Vector3 scale, TorvoEngine::Quaternion rotation);
    static TorvoEngine::GameObject* CreateBoxC(int32_t type, TorvoEngine::Transform* parent, TorvoEngine::Vector3 position,
                                               TorvoEngine::Vector3 scale, TorvoEngine::Quaternion rotation);
    // A clone of the prefab under the parent: parent, then local position, rotation and scale.
    static TorvoEngine::GameObject* Place(TorvoEngine::GameObject* prefab, TorvoEngine::Transform* parent,
                                          TorvoEngine::Vector3 position, TorvoEngine::Vector3 scale,
                                          TorvoEngine::Quaternion rotation);

    static void RegisterClass(rt::Image* image);
};
