// Puts one copy of a prefab where it stands at start (under itself unless told otherwise), and shows or
// hides its own renderer.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"

struct PrefabSpawner : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_prefab;
    bool m_parentToSpawner;
    bool m_rendererVisible;

    void Ctor();
    void Start();

    static void RegisterClass(rt::Image* image);
};

// What the touch code hands to a touched object: the kind of contact (0 to 4) and where. Native code takes
// it field by field, the kind as a 32-bit integer and then the vector (16 bytes in all).
struct InputEvent
{
    int32_t m_kind;
    TorvoEngine::Vector3 m_position;

    static InputEvent Make(int32_t kind, TorvoEngine::Vector3 position) { return InputEvent{kind, position}; }
    static void RegisterClass(rt::Image* image);
};
static_assert(sizeof(InputEvent) == 16, "the touch code's native side takes 16 bytes");
