// Small components that make menus and scenery feel alive. SharedRandomVariant shows one of its child
// variants, the one whose number every such component shares; each start draws the number the next
// scene shows. RandomSpinner turns its object about z at a speed drawn at its start, by the unscaled
// frame time, so it keeps turning while the game is paused.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct SharedRandomVariant : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_variants;

    static inline int32_t s_variantIndex = 0;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void Start();

    static void RegisterClass(rt::Image* image);
};

struct RandomSpinner : TorvoEngine::MonoBehaviour
{
    float m_maxSpeed;
    float m_minSpeed;
    float m_speed;
    TorvoEngine::Vector3 m_angles;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};

void RegisterAmbientAnimationClasses(rt::Image* image);
