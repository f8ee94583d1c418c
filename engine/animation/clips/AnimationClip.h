#pragma once
// AnimationClip: the keyframed animation of one motion. Transform curves (rotations, Euler rotations,
// positions, scales), float curves of any numeric property, object-reference curves, events in time order
// and, for clips the animator plays, a muscle clip with its binding table.
#include "engine/animation/clips/AnimationEvent.h"
#include "engine/animation/clips/Motion.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/AnimationCurve.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/meshes/CompressedAnimationCurve.h"
#include "engine/objects/PPtr.h"
#include "engine/serialize/SerializeTraits.h"

#include <cstdint>
#include <utility>
#include <vector>

struct ClipMuscleConstant;
class MonoScript;

struct Vector3Curve
{
    EngineString path;
    AnimationCurveVec3 curve;
    // The legacy animation component's key hash of this curve, kept from its first binding (0 until
    // then); not stored, and cleared when a read replaces the path.
    uint32_t hash = 0;

    DECLARE_SERIALIZE(Vector3Curve)
};

struct FloatCurve
{
    EngineString path;
    EngineString attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    // As Vector3Curve's: the legacy key hash of path and attribute, 0 until first computed.
    uint32_t hash = 0;

    DECLARE_SERIALIZE(FloatCurve)
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    DECLARE_SERIALIZE(PPtrKeyframe)
};

struct PPtrCurve
{
    EngineString path;
    EngineString attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    dynamic_array<PPtrKeyframe> curve;

    DECLARE_SERIALIZE(PPtrCurve)
};

// One muscle-clip curve bound to a property: a transform channel (class 4; attribute 1 position,
// 2 rotation, 3 scale), an animator value (class 95; attribute = value index) or another property.
struct GenericBinding
{
    uint32_t path = 0; // hash of the transform path
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0; // the curve carries object references, looked up through pptrCurveMapping

    DECLARE_SERIALIZE(GenericBinding)
};
static_assert(sizeof(GenericBinding) == 16, "a binding is stored in 16 bytes");

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object>> pptrCurveMapping;

    DECLARE_SERIALIZE(AnimationClipBindingConstant)
};

template <class TransferFunction> void Vector3Curve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
    if constexpr (TransferFunction::IsReading())
        hash = 0;
}

template <class TransferFunction> void FloatCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(attribute);
    TRANSFER(path);
    TRANSFER(classID);
    TRANSFER(script);
    if constexpr (TransferFunction::IsReading())
        hash = 0;
}

template <class TransferFunction> void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(value);
}

template <class TransferFunction> void PPtrCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(attribute);
    TRANSFER(path);
    TRANSFER(classID);
    TRANSFER(script);
}

template <class TransferFunction> void GenericBinding::Transfer(TransferFunction& transfer)
{
    TRANSFER(path);
    TRANSFER(attribute);
    TRANSFER(script);
    TRANSFER(classID);
    TRANSFER(customType);
    TRANSFER(isPPtrCurve);
}

template <class TransferFunction> void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    TRANSFER(genericBindings);
    TRANSFER(pptrCurveMapping);
}

// A node of the list of legacy animation states that play a clip; the clip's head points to itself when
// no state plays it.
struct ClipUserNode
{
    ClipUserNode* prev = this;
    ClipUserNode* next = this;

    ClipUserNode() = default;
    ClipUserNode(const ClipUserNode&) = delete;
    ClipUserNode& operator=(const ClipUserNode&) = delete;
    ~ClipUserNode() { Unlink(); }

    bool IsLinked() const { return next != this; }
    // Inserts this node before `position`.
    void InsertBefore(ClipUserNode& position);
    void Unlink();
};

class AnimationClip;
// Told about every change of a clip (null when the clip goes away) together with the states playing it.
typedef void (*ClipChangedCallback)(AnimationClip* clip, ClipUserNode& users);

// The clip's default wrap modes.
enum ClipWrapMode : int32_t
{
    kClipWrapDefault = 0,
    kClipWrapOnce = 1,
    kClipWrapLoop = 2,
    kClipWrapPingPong = 4,
    kClipWrapClampForever = 8,
};

constexpr int32_t kAnimatorClassID = 95;
constexpr int32_t kTransformClassID = 4;
constexpr size_t kClipAllocatorBlockSize = 4096;

class AnimationClip : public Motion
{
    TORVO_DECLARE_CLASS(AnimationClip, Motion, 74)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AnimationClip(MemoryLabel label, CreationRegistration mode);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}
    // A changed name tells the dependents.
    void SetName(const char* name) override;

    float GetDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    // A float curve or a binding that animates a humanoid value (past the root-motion values).
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy; }
    // This clip, as the one clip the motion plays.
    virtual dynamic_array<PPtr<AnimationClip>> GetAnimationClips();

    // The time range of the curves and events, cached until the next change; (0, 1) for an empty clip.
    std::pair<float, float> GetRange();
    // The muscle clip's span for a played muscle clip, else the end of the range.
    float GetLength();
    // Inserts a copy in time order (before events of equal time), then tells the users.
    void AddEvent(const AnimationEvent& event);
    // The clips of the process that hold events: a clip counts from its first added or read event until it
    // is destroyed. While there are none, no animator has clip events to collect.
    static int32_t CountClipsWithEvents();
    // Tells the dependents and the playing states, and drops the cached range.
    void NotifyChanged();
    void ClipWasModified(bool clearMuscleClip);
    void ClearMuscleClip();
    // Drops every curve (the events stay), the muscle clip with it.
    void ClearCurves();
    // The muscle clip, or null when there is none or its recorded size is 0.
    const ClipMuscleConstant* GetMuscleClip() const;

    static void SetClipChangedCallback(ClipChangedCallback callback);

    bool GetLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<Vector3Curve>& GetEulerCurves() { return m_EulerCurves; }
    std::vector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    std::vector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    std::vector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    const std::vector<AnimationEvent>& GetEvents() const { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    ClipUserNode& GetClipUserList() { return m_ClipUserList; }
    kinemor::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }

    // Replaces the rotation curves with the decoded records; a record that does not decode leaves its
    // curve empty.
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);
    // Encodes every rotation curve, warning once when a curve starts before 0 (it comes back shifted).
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);

    // Places a muscle clip allocated from the clip's allocator, with the blob's byte size.
    void SetMuscleClip(ClipMuscleConstant* muscleClip, uint32_t size);

private:
    // Counts the clip among those with events once it holds one.
    void CountWithEvents();
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    void RebuildBindingsFromValueArray();
    void ConvertOldVersion(SafeBinaryReader& transfer);

    kinemor::memory::ChainedAllocator m_ClipAllocator;
    ClipUserNode m_ClipUserList;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = kClipWrapDefault;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_EulerCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    bool m_CountedWithEvents = false;
    bool m_Legacy = false;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    // (+infinity, -infinity) until computed; (0, 0) before the first change.
    float m_CachedRangeStart = 0.0f;
    float m_CachedRangeStop = 0.0f;
    AABB m_Bounds;
};

// The clip and motion classes, with the clip's old field names for the safe reader.
void RegisterAnimationClipClassCallbacks();
