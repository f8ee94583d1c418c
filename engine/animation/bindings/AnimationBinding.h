#pragma once
// Binding of clip curves to live objects: a `GenericBinding` (path hash, attribute, class, script, custom
// type) resolves against a game object into a `BoundCurve` that reads and writes the animated value. The
// process-wide cache knows, per component class and per script class, which float, bool and
// object-reference fields can be animated and where they lie, and holds the custom bindings that other
// modules register for values that are not plain fields.
#include "engine/animation/clips/AnimationClip.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

class GameObject;
class IAnimationBinding;
class Object;
typedef struct ScriptingObject* ScriptingObjectPtr;

// What a bound curve writes to.
enum BoundCurveType : int32_t
{
    kUnboundCurve = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
    kBindFloat = 5,
    kBindBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptObjectReference = 9,
};

// Results of binding: a bool-like value, a float; an object reference answers its class ID, a miss -1.
constexpr int32_t kBoundBoolValue = 100001;
constexpr int32_t kBoundFloatValue = 100002;
constexpr int32_t kBindingMissed = -1;
// A bool target takes true for values further than this from 0.
constexpr float kBoolThreshold = 0.001f;

constexpr int32_t kCustomBindingTypeCount = 29;
constexpr int32_t kNativeFieldTableCount = 327;
constexpr uint8_t kMuscleBindingType = 8;
constexpr uint8_t kEulerBindingTypeBase = 10;
constexpr int32_t kGameObjectClassID = 1;
constexpr int32_t kScriptComponentClassID = 114;

struct BoundCurve
{
    // The bound field inside the target; null for custom bindings and the active flag.
    void* targetPtr = nullptr;
    int32_t targetType = kUnboundCurve;
    // For script fields: the instance the address lies in. The address is used only while the script
    // component still holds this instance. Kept beside the address and type, which a write reads with it.
    ScriptingObjectPtr scriptInstance = nullptr;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    // True when the binding recognises the attribute; it may rewrite the binding's attribute.
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const = 0;
    // The bound value type, or -1 when the target cannot be bound.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return {}; }
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve&) const { return {}; }
};

class AnimationBindingCache;
// The process-wide cache; null before the engine's start-up creates it and after its shut-down.
AnimationBindingCache* GetAnimationBindingCache();

// Stores `binding` as the custom binding of `customType` (0 to 28) for components of `classID` and its
// derived classes; another custom type is refused.
void RegisterIAnimationBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
// A custom binding made on demand: `provide` runs at the first binding of a curve after the cache exists
// and answers the binding to register for `classID` under `customType` (null registers nothing).
// Providers outlive the cache, so a module may announce its binding before the animation system starts.
using AnimationBindingProvider = IAnimationBinding* (*)();
void RegisterIAnimationBindingProvider(int32_t classID, int32_t customType, AnimationBindingProvider provide);
// Forgets the provider of `customType` and, when `binding` is the one registered there, the binding too;
// its owner frees it afterwards.
void UnregisterIAnimationBinding(int32_t customType, const IAnimationBinding* binding);

GenericBinding CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID,
                                    const char* attribute, bool pptrCurve);

// Binds `binding` on `target` (the game object at the binding's path): the bound value type, or -1 with
// an unbound curve.
int32_t BindCurve(const GenericBinding& binding, GameObject& target, BoundCurve& bound);

float GetCurveFloatValue(const BoundCurve& bound);
// Every kind of target: script fields checked against their instance, the active flag, custom bindings.
bool SetCurveFloatValueOfAnyTarget(const BoundCurve& bound, float value);
// Answers whether a field's stored value changed. Float and bool fields of native components (the
// common case of a frame's writes) are stored here; every other target goes through the call above.
inline bool SetCurveFloatValue(const BoundCurve& bound, float value)
{
    if (bound.targetType == kBindFloat && bound.scriptInstance == nullptr)
    {
        float* field = static_cast<float*>(bound.targetPtr);
        const bool changed = *field != value;
        *field = value;
        return changed;
    }
    if (bound.targetType == kBindBool && bound.scriptInstance == nullptr)
    {
        uint8_t* field = static_cast<uint8_t*>(bound.targetPtr);
        const uint8_t byte = std::fabs(value) > kBoolThreshold ? 1 : 0; // false for NaN too
        const bool changed = *field != byte;
        *field = byte;
        return changed;
    }
    return SetCurveFloatValueOfAnyTarget(bound, value);
}
int32_t GetCurveIntValue(const BoundCurve& bound);
bool SetCurveIntValue(const BoundCurve& bound, int32_t instanceID);

// The bound curves of one owner: its transform, float and object-reference curves.
struct BoundCurveArrays
{
    BoundCurve* arrays[3] = {};
    size_t counts[3] = {};
};
// Makes the destruction of any target of `curves` zero the owner's curves that target it (a transform
// channel keeps its bind type, with no target).
void TrackBoundTargets(const BoundCurve* curves, size_t count, BoundCurveArrays* owner);
// Undoes TrackBoundTargets; an owner calls it before it goes away while its targets live on.
void UntrackBoundTargets(const BoundCurve* curves, size_t count, BoundCurveArrays* owner);

// Frees the field tables of script classes (their classes are about to go away).
void ClearScriptFieldTables();
