// Native bodies of TorvoEngine.AnimationCurve: each script curve owns one engine curve (labelled
// animation memory) through its m_Ptr; keys cross as the same four floats on both sides.
#include <algorithm>
#include <cstring>

#include "engine/core/math/AnimationCurve.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/animation/AnimationCurve.h"

namespace
{
using ScriptCurve = TorvoEngine::AnimationCurve;
using ScriptKey = TorvoEngine::Keyframe;
using TorvoEngine::WrapMode;
namespace icall = TorvoEngine::icall;
using icall::Id;

static_assert(sizeof(ScriptKey) == sizeof(Keyframe));

// The engine curve of a script curve; a null receiver or a curve already cleaned up raises.
AnimationCurve& Curve(ScriptCurve* self)
{
    if (self == nullptr || self->m_Ptr == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return *static_cast<AnimationCurve*>(self->m_Ptr);
}

// The engine curve for a key index: a negative index is refused before the handle test (so also on a
// curve already cleaned up), an index at or past the key count after it.
AnimationCurve& CurveForIndex(ScriptCurve* self, int32_t index, const char* what)
{
    if (index < 0) [[unlikely]]
        Scripting::RaiseIndexOutOfRangeException("%s", what);
    AnimationCurve& curve = Curve(self);
    if (index >= curve.GetKeyCount()) [[unlikely]]
        Scripting::RaiseIndexOutOfRangeException("%s", what);
    return curve;
}

Keyframe In(const ScriptKey* key)
{
    Keyframe k;
    std::memcpy(&k, key, sizeof(k));
    return k;
}

// Replaces the keys: non-finite times and values are dropped, the rest sorted by time.
void AssignKeys(AnimationCurve& curve, rt::Array<ScriptKey>* keys)
{
    dynamic_array<Keyframe>& dst = curve.GetKeys();
    dst.clear();
    const int32_t count = keys == nullptr ? 0 : keys->Length();
    if (count > 0)
    {
        dst.resize_uninitialized(static_cast<size_t>(count));
        std::memcpy(dst.data(), keys->Data(), sizeof(Keyframe) * static_cast<size_t>(count));
    }
    curve.RemoveNonFiniteKeys();
    std::stable_sort(dst.begin(), dst.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.InvalidateCache();
}

void Init(ScriptCurve* self, rt::Array<ScriptKey>* keys)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject();
    // The curve object under the animation label; its keys, as every script curve's, under DynamicArray.
    auto* curve = LabeledNew<AnimationCurve>(kMemAnimation, kMemDynamicArray);
    AssignKeys(*curve, keys);
    self->m_Ptr = curve;
}

void Cleanup(ScriptCurve* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    LabeledDelete(static_cast<AnimationCurve*>(self->m_Ptr), kMemAnimation);
    self->m_Ptr = nullptr;
}

rt::Array<ScriptKey>* GetKeys(ScriptCurve* self)
{
    const AnimationCurve& curve = Curve(self);
    auto* out = rt::NewArray<ScriptKey>(curve.GetKeyCount());
    if (curve.GetKeyCount() > 0)
        std::memcpy(out->Data(), curve.GetKeys().data(),
                    sizeof(Keyframe) * static_cast<size_t>(curve.GetKeyCount()));
    return out;
}

void RegisterBodies()
{
    icall::Register<Id::AnimationCurve_Init>(&Init);
    icall::Register<Id::AnimationCurve_Cleanup>(&Cleanup);
    icall::Register<Id::AnimationCurve_Evaluate>([](ScriptCurve* self, float time)
                                                 { return Curve(self).Evaluate(time); });
    icall::Register<Id::AnimationCurve_GetKeys>(&GetKeys);
    icall::Register<Id::AnimationCurve_SetKeys>([](ScriptCurve* self, rt::Array<ScriptKey>* keys)
                                                { AssignKeys(Curve(self), keys); });
    icall::Register<Id::AnimationCurve_AddKey>(
        [](ScriptCurve* self, float time, float value)
        { return static_cast<int32_t>(Curve(self).AddKey(time, value)); });
    icall::Register<Id::AnimationCurve_INTERNAL_CALL_AddKey_Internal>(
        [](ScriptCurve* self, ScriptKey* key) { return static_cast<int32_t>(Curve(self).AddKey(In(key))); });
    icall::Register<Id::AnimationCurve_INTERNAL_CALL_MoveKey>(
        [](ScriptCurve* self, int32_t index, ScriptKey* key)
        {
            AnimationCurve& curve = CurveForIndex(self, index, "MoveKey");
            return static_cast<int32_t>(curve.MoveKey(index, In(key)));
        });
    icall::Register<Id::AnimationCurve_RemoveKey>(
        [](ScriptCurve* self, int32_t index)
        {
            AnimationCurve& curve = CurveForIndex(self, index, "RemoveKey");
            curve.RemoveKeys(index, index + 1);
        });
    icall::Register<Id::AnimationCurve_INTERNAL_CALL_GetKey_Internal>(
        [](ScriptCurve* self, int32_t index, ScriptKey* out)
        {
            const AnimationCurve& curve = CurveForIndex(self, index, "GetKey");
            std::memcpy(out, &curve.GetKey(index), sizeof(Keyframe));
        });
    icall::Register<Id::AnimationCurve_get_length>(
        [](ScriptCurve* self) { return static_cast<int32_t>(Curve(self).GetKeyCount()); });
    icall::Register<Id::AnimationCurve_SmoothTangents>(
        [](ScriptCurve* self, int32_t index, float weight)
        {
            AnimationCurve& curve = CurveForIndex(self, index, "SmoothTangents");
            curve.SmoothTangents(index, weight);
        });
    icall::Register<Id::AnimationCurve_get_preWrapMode>(
        [](ScriptCurve* self) { return static_cast<WrapMode>(Curve(self).GetPreInfinity()); });
    icall::Register<Id::AnimationCurve_set_preWrapMode>(
        [](ScriptCurve* self, WrapMode mode) { Curve(self).SetPreInfinity(static_cast<int>(mode)); });
    icall::Register<Id::AnimationCurve_get_postWrapMode>(
        [](ScriptCurve* self) { return static_cast<WrapMode>(Curve(self).GetPostInfinity()); });
    icall::Register<Id::AnimationCurve_set_postWrapMode>(
        [](ScriptCurve* self, WrapMode mode) { Curve(self).SetPostInfinity(static_cast<int>(mode)); });
}
} // namespace

void RegisterAnimationCurveBindings()
{
    RegisterBodies();
}
