// Small library types: the engine's script exception, the tracked native reference, the custom
// wait base with the real-time wait, and the plain records of the mesh and animator bindings.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Matrix4x4.h"

namespace TorvoEngine
{
// The result code every engine exception constructor sets (E_POINTER).
inline constexpr int32_t kEnginePointerResult = static_cast<int32_t>(0x80004003u);

// TorvoEngine.TorvoException (registered with the runtime's core): the constructors' behaviour.
rt::TorvoException* NewTorvoException();
rt::TorvoException* NewTorvoException(rt::String* message);
rt::TorvoException* NewTorvoException(rt::String* message, rt::Exception* inner);

// A script object that wraps a native address without being an engine object.
struct TrackedNativeReference : rt::Object
{
    void* m_NativeAddress;

    static bool RtIsNull(const TrackedNativeReference* r)
    {
        return r == nullptr || r->m_NativeAddress == nullptr;
    }
    static bool op_Equality(TrackedNativeReference* x, TrackedNativeReference* y);
    static bool op_Inequality(TrackedNativeReference* x, TrackedNativeReference* y)
    {
        return !op_Equality(x, y);
    }
    bool Equals(rt::Object* other);
    int32_t GetHashCode() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_NativeAddress)); }
    static bool op_Implicit(TrackedNativeReference* x) { return !op_Equality(x, nullptr); }
};

// A wait a coroutine steps like any enumerator: it keeps waiting while get_stillWaiting is true.
struct CustomWaitInstruction : rt::Object
{
    void Ctor() {}
    bool get_stillWaiting();
    rt::Object* get_Current() { return nullptr; }
    bool MoveNext() { return get_stillWaiting(); }
    void Reset() {}
    bool StillWaitingBody() { return false; }
};

struct WaitForRealSeconds : CustomWaitInstruction
{
    float m_EndTime;
    void Ctor(float time);
    bool StillWaitingBody();
};

struct BoneWeight
{
    float influenceWeight0;
    float influenceWeight1;
    float influenceWeight2;
    float influenceWeight3;
    int32_t influenceBone0;
    int32_t influenceBone1;
    int32_t influenceBone2;
    int32_t influenceBone3;

    float get_weight0() const { return influenceWeight0; }
    float get_weight1() const { return influenceWeight1; }
    float get_weight2() const { return influenceWeight2; }
    float get_weight3() const { return influenceWeight3; }
    int32_t get_boneIndex0() const { return influenceBone0; }
    int32_t get_boneIndex1() const { return influenceBone1; }
    int32_t get_boneIndex2() const { return influenceBone2; }
    int32_t get_boneIndex3() const { return influenceBone3; }
    void set_weight0(float v) { influenceWeight0 = v; }
    void set_boneIndex0(int32_t v) { influenceBone0 = v; }
    int32_t GetHashCode() const;
    bool Equals(rt::Object* other) const;
};

struct CombineInstance
{
    int32_t m_MeshInstanceID;
    int32_t m_SubMeshIndex;
    Matrix4x4 m_Transform;

    // The mesh's instance ID, 0 when the mesh does not exist.
    void set_mesh(Object* mesh) { m_MeshInstanceID = Object::op_Implicit(mesh) ? mesh->GetInstanceID() : 0; }
    void set_transform(Matrix4x4 value) { m_Transform = value; }
};

struct HumanBoneLimit
{
    Vector3 minAngles;
    Vector3 maxAngles;
    Vector3 centerAngles;
    float axisLength;
    int32_t useDefaults;
};

struct HumanBone
{
    rt::String* skeletonBoneName;
    rt::String* humanBoneName;
    HumanBoneLimit limit;

    rt::String* get_boneName() const { return skeletonBoneName; }
    void set_boneName(rt::String* v) { skeletonBoneName = v; }
    rt::String* get_humanName() const { return humanBoneName; }
    void set_humanName(rt::String* v) { humanBoneName = v; }
};

// The native form of HumanBone: C strings owned by the record until released.
struct HumanBoneNative
{
    char* skeletonBoneName;
    char* humanBoneName;
    HumanBoneLimit limit;
};
void MarshalHumanBoneToNative(const HumanBone& bone, HumanBoneNative& out);
void MarshalHumanBoneFromNative(const HumanBoneNative& native, HumanBone& out);
void ReleaseHumanBoneNative(HumanBoneNative& native);

void RegisterBaseTypeClasses(rt::Image* image);
} // namespace TorvoEngine
