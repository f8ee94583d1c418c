// Puts one copy of a prefab where it stands at start (under itself unless told otherwise), and shows or
// hides its own renderer.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct PrefabSpawner : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_prefab;
    bool m_parentToSpawner;
    bool m_rendererVisible;

    void Ctor();
    void Start();

    static void RegisterClass(rt::Image* image);
};
