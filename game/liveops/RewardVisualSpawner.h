// Spawns the visual of a reward from a source object: a copy of the source at a place, scale and
// rotation.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct RewardVisualSpawner : rt::Object
{
    // The spawned visual, or null without a source game object.
    static TorvoEngine::GameObject* Spawn(int32_t rewardType, TorvoEngine::Object* source,
                                          TorvoEngine::Vector3 position, TorvoEngine::Vector3 scale,
                                          TorvoEngine::Quaternion rotation);

    static void RegisterClass(rt::Image* image);
};
