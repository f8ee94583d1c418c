// The level's prop director, as far as the parts that switch it reach: the one director of the scene and
// its mode, which a director-mode part switches on and off, and the rebuild of the batched prop meshes
// through its batcher, at once or a frame later.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/level/PropMeshBatcher.h"
#include "platform/runtime/Coroutine.h"

struct LevelPropDirector : TorvoEngine::MonoBehaviour
{
    static inline LevelPropDirector* s_instance = nullptr;
    bool m_mode;
    // The batcher (the director's own object's, else the scene's, when unset).
    PropMeshBatcher* m_batcher;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_mode = false;
        m_batcher = nullptr;
    }
    // Deferred: the batcher builds in the next frame; else now. Nothing without a batcher.
    void RebuildProps(bool deferred);
    void BuildNow();
    rt::Iterator RebuildLater();
    void Awake() { s_instance = this; }
    void OnDestroy();
    // The scene's director, or null.
    static LevelPropDirector* get_Instance();
    bool get_Mode() { return m_mode; }
    void ToggleMode() { m_mode = !m_mode; }

    static void RegisterClass(rt::Image* image);
};
