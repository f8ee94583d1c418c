/*
 * The curve functions are pure arithmetic on their arguments. The colour animation works in
 * stages: Awake builds a private material copy, Start or Play sets how many passes remain and
 * starts Cycle, and Cycle puts the copy on the renderer, steps through the keys and finally puts
 * the shared material back. The running flag keeps a second Cycle from working on the same copy.
 * The copy is also reported to a resource indexer that is looked up by name at run time.
 */
#include "game/scenery/Interpolation.h"

#include "game/flow/GameTime.h"

#include <limits>

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

using TorvoEngine::Color;
using TorvoEngine::Vector3;
namespace TE = TorvoEngine;

// The curve runs from p1 at t = 0 to p2 at t = 1, while p0 and p3 only shape the bend. The four
// weights add up to 1 for any t; at t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625, so the
// points 0, 0, 1, 1 give 0.5.
float Interpolation::CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((-t3 + 2.0f * t2 - t) * p0 + (3.0f * t3 - 5.0f * t2 + 2.0f) * p1 +
                   (-3.0f * t3 + 4.0f * t2 + t) * p2 + (t3 - t2) * p3);
}

// Each axis is interpolated on its own with the same t.
Vector3 Interpolation::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    return Vector3{CatmullRom(p0.x, p1.x, p2.x, p3.x, t), CatmullRom(p0.y, p1.y, p2.y, p3.y, t),
                   CatmullRom(p0.z, p1.z, p2.z, p3.z, t)};
}

// Takes the change, not the end value. With start 10, change 20 and duration 2, t = 1 gives 20 *
// 0.25 + 10 = 15. The duration must not be 0 in any of the easing functions, as they divide by it.
float Interpolation::EaseInQuad(float t, float start, float change, float duration)
{
    const float u = t / duration;
    return change * u * u + start;
}

// Fast first, then slowing: the same numbers as for EaseInQuad give 10 - 20 * 0.5 * (-1.5) = 25.
float Interpolation::EaseOutQuad(float t, float start, float change, float duration)
{
    const float u = t / duration;
    return start - change * u * (u - 2.0f);
}

// Here u runs from 0 to 2, and the halves meet at u = 1 with half the change done. For start 10,
// change 20 and duration 2, t = 0.5 gives 12.5, t = 1 gives 20 and t = 1.5 gives 27.5.
float Interpolation::EaseInOutQuad(float t, float start, float change, float duration)
{
    const float u = t / (duration / 2.0f);
    if (u < 1.0f)
        return change / 2.0f * u * u + start;
    return -change / 2.0f * ((u - 1.0f) * (u - 3.0f) - 1.0f) + start;
}

void MaterialColorKey::Ctor()
{
    color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    duration = 0.1f;
}

namespace
{
// The game's fixed step setting, which the colour keys count down by.
float FixedStepSetting()
{
    return GameTime::get_TimeScaleSetting();
}

// Records the material with the scene's resource indexer when that class and an instance exist.
void RecordWithIndexer(TE::Material* material, bool onlyWhenPresent)
{
    rt::Class* indexer = rt::ClassFromName(game::kGameNamespace, "ResourceIndexer");
    if (indexer == nullptr)
        return;
    // Awake passes false and asks for the instance directly; OnEnable passes true, so get_Instance
    // is not called when HasInstance reports none.
    if (onlyWhenPresent)
    {
        rt::Method* has = rt::ClassGetMethodFromName(indexer, "HasInstance", 0);
        if (has == nullptr)
            return;
        rt::Object* present = rt::RuntimeInvoke(has, nullptr, nullptr, nullptr);
        if (present == nullptr || !*static_cast<bool*>(rt::Unbox(present)))
            return;
    }
    rt::Method* instance = rt::ClassGetMethodFromName(indexer, "get_Instance", 0);
    rt::Method* getIndex = rt::ClassGetMethodFromName(indexer, "GetIndex", 1);
    if (instance == nullptr || getIndex == nullptr)
        return;
    rt::Object* target = rt::RuntimeInvoke(instance, nullptr, nullptr, nullptr);
    void* args[] = {material};
    // The index returned is dropped; the call is made for its effect on the indexer.
    rt::RuntimeInvoke(getIndex, TE::Deref(target), args, nullptr);
}
} // namespace

void MaterialColorAnimation::Ctor()
{
    MonoBehaviour::Ctor();
    remaining = -1;
}

// Without a renderer or a shared material the copy stays null, which makes Cycle end at once.
void MaterialColorAnimation::Awake()
{
    targetRenderer = get_gameObject()->GetComponent<TE::Renderer>();
    if (!TE::Object::op_Implicit(targetRenderer))
        return;
    TE::Material* shared = targetRenderer->get_sharedMaterial();
    if (!TE::Object::op_Implicit(shared))
        return;
    sharedOriginal = shared;
    // Colouring the shared material would tint every object that uses it, so the colours go to
    // this copy. The renderer does not get it until Cycle runs.
    materialCopy = rt::NewObject<TE::Material>(shared->get_shader());
    materialCopy->CopyPropertiesFromMaterial(shared);
    RecordWithIndexer(materialCopy, false);
}

void MaterialColorAnimation::OnEnable()
{
    if (TE::Object::op_Implicit(materialCopy))
        RecordWithIndexer(materialCopy, true);
}

void MaterialColorAnimation::Start()
{
    if (!playOnStart)
        return;
    // A negative count becomes the largest int, which counts down for so long that it is endless
    // in practice.
    remaining = loops < 0 ? std::numeric_limits<int32_t>::max() : loops;
    StartCoroutine(Cycle());
}

// While a cycle is running, the new coroutine ends at the running test, but the running one picks
// up the new count. Play(0) thus lets the current pass finish and then stops.
void MaterialColorAnimation::Play(int32_t cycles)
{
    remaining = cycles;
    StartCoroutine(Cycle());
}

rt::Iterator MaterialColorAnimation::Cycle()
{
    if (running || keys == nullptr || keys->get_Count() == 0 || !TE::Object::op_Implicit(materialCopy))
        co_return;
    TE::Deref(targetRenderer)->set_sharedMaterial(materialCopy);
    running = true;
    // Starting from the first key's own colour keeps that key's first blend constant.
    Color current = keys->get_Item(0)->color;
    for (;;)
    {
        for (int32_t k = 0; k < keys->get_Count(); ++k)
        {
            MaterialColorKey* key = keys->get_Item(k);
            if (!smooth)
                materialCopy->set_color(key->color);
            float duration = key->duration;
            // A zero duration would skip the wait loop, and a pass without a yield could spin
            // through its loops without returning control. The floor also keeps the division below
            // valid.
            if (TE::Mathf::Approximately(duration, 0.0f) || duration < 0.0f)
                duration = 0.01f;
            float left = duration;
            while (left > 0.0f)
            {
                if (smooth)
                    materialCopy->set_color(Color::Lerp(current, key->color, left / duration));
                // Counts a fixed amount per resume, not measured time: with a setting of 0.25, a
                // key of duration 1 lasts four resumes. A setting of 0 holds the key.
                left -= FixedStepSetting();
                co_yield nullptr;
            }
            current = key->color;
        }
        // Tested after a pass, so the keys play remaining + 1 times: 0 gives one pass, 2 gives
        // three.
        if (remaining <= 0)
            break;
        --remaining;
    }
    running = false;
    TE::Deref(targetRenderer)->set_sharedMaterial(sharedOriginal);
}

void RegisterInterpolationClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Public;
    {
        using I = Interpolation;
        using Scalar = float (*)(float, float, float, float, float);
        using Point = Vector3 (*)(Vector3, Vector3, Vector3, Vector3, float);
        // Abstract together with sealed is how the runtime's metadata marks a static class.
        // CatmullRom is overloaded, so each entry names its function pointer type to pick one.
        rt::ClassBuilder<I>(image, ns, "Interpolation",
                            rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Sealed)
            .TORVO_RT_OVERLOAD(I, CatmullRom, (Scalar), S)
            .TORVO_RT_OVERLOAD(I, CatmullRom, (Point), S)
            .TORVO_RT_METHOD(I, EaseInQuad, S)
            .TORVO_RT_METHOD(I, EaseOutQuad, S)
            .TORVO_RT_METHOD(I, EaseInOutQuad, S);
    }
    using A = MaterialColorAnimation;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, ns, "MaterialColorAnimation",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, keys, P)
        .TORVO_RT_FIELD(A, smooth, P)
        .TORVO_RT_FIELD(A, playOnStart, P)
        .TORVO_RT_FIELD(A, loops, P)
        .TORVO_RT_FIELD(A, materialCopy, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, sharedOriginal, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, remaining, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, running, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, targetRenderer, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(A, OnEnable, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(A, Start, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(A, Play);
    using K = MaterialColorKey;
    // The runtime name is ColorKey, nested in the animation class, and differs from the C++ name.
    rt::ClassBuilder<K>(image, ns, "ColorKey", rt::TypeAttr::NestedPublic | rt::TypeAttr::Serializable)
        .nestedIn<A>()
        .TORVO_RT_FIELD(K, color, P)
        .TORVO_RT_FIELD(K, duration, P)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, get_color)
        .TORVO_RT_METHOD(K, get_duration);
}
