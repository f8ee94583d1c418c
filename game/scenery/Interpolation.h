// Curve and easing functions (Catmull-Rom splines, quadratic easing) and the component that cycles a
// material's colour through colour keys on a private copy of the material.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
struct Renderer;
} // namespace TorvoEngine

// None of these clamps t.
struct Interpolation : rt::Object
{
    static float CatmullRom(float p0, float p1, float p2, float p3, float t);
    static TorvoEngine::Vector3 CatmullRom(TorvoEngine::Vector3 p0, TorvoEngine::Vector3 p1,
                                           TorvoEngine::Vector3 p2, TorvoEngine::Vector3 p3, float t);
    static float EaseInQuad(float t, float start, float change, float duration);
    static float EaseOutQuad(float t, float start, float change, float duration);
    static float EaseInOutQuad(float t, float start, float change, float duration);
};

struct MaterialColorKey : rt::Object
{
    TorvoEngine::Color color;
    float duration;

    void Ctor();
    TorvoEngine::Color get_color() { return color; }
    float get_duration() { return duration; }
};

struct MaterialColorAnimation : TorvoEngine::MonoBehaviour
{
    rt::List<MaterialColorKey*>* keys;
    bool smooth;      // blend between keys instead of switching
    bool playOnStart; // start cycling when the component starts
    int32_t loops;    // cycles to play on start; negative means endless
    TorvoEngine::Material* materialCopy;
    TorvoEngine::Material* sharedOriginal;
    int32_t remaining; // further cycles after the current one
    bool running;
    TorvoEngine::Renderer* targetRenderer;

    void Ctor();
    void Awake();
    void OnEnable();
    void Start();
    void Play(int32_t cycles);
    rt::Iterator Cycle();
};

void RegisterInterpolationClasses(rt::Image* image);
