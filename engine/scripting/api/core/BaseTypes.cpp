/*
 * Builds engine exceptions, compares wrappers of native addresses, times a real-time coroutine
 * wait, hashes and compares bone weights, and converts human bone records to and from C strings. A
 * coroutine steps a wait through MoveNext, which asks get_stillWaiting, which in turn dispatches
 * to the StillWaitingBody of the object's own class. A HumanBoneNative filled by
 * MarshalHumanBoneToNative owns its strings and has to go to ReleaseHumanBoneNative afterwards.
 * RegisterBaseTypeClasses publishes the script classes, and the names and flags it gives decide
 * what scripts can call and override.
 */
#include "engine/scripting/api/core/BaseTypes.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- TorvoException ----------------------------------------------------------------------------------

rt::TorvoException* NewTorvoException()
{
    return NewTorvoException(RT_STR("An engine error occurred."), nullptr);
}

rt::TorvoException* NewTorvoException(rt::String* message)
{
    return NewTorvoException(message, nullptr);
}

rt::TorvoException* NewTorvoException(rt::String* message, rt::Exception* inner)
{
    auto* e =
        static_cast<rt::TorvoException*>(rt::ExceptionNew(rt::ClassOf<rt::TorvoException>(), message, inner));
    // Both shorter overloads end in this one, so setting the code here covers all three. As a
    // signed 32-bit number 0x80004003 is -2147467261.
    e->m_hresult = kEnginePointerResult;
    return e;
}

// --- TrackedNativeReference --------------------------------------------------------------------------

bool TrackedNativeReference::op_Equality(TrackedNativeReference* x, TrackedNativeReference* y)
{
    // A null wrapper and a wrapper around a null address count as equal, so both pointers are
    // tested before an address is read. A wrapper holding 0x10 against null gives false; one
    // holding a null address against null gives true. op_Implicit compares with null and relies on
    // this rule.
    if (x == nullptr && y == nullptr)
        return true;
    if (y == nullptr)
        return x->m_NativeAddress == nullptr;
    if (x == nullptr)
        return y->m_NativeAddress == nullptr;
    // Two separate wrapper objects are equal when they hold the same address. GetHashCode is built
    // from that address too, so equal wrappers have equal hashes.
    return x->m_NativeAddress == y->m_NativeAddress;
}

bool TrackedNativeReference::Equals(rt::Object* other)
{
    // A null argument is allowed because op_Equality takes null on either side: the answer is then
    // true exactly when this object's own address is null.
    return op_Equality(rt::As<TrackedNativeReference>(other), this);
}

bool CustomWaitInstruction::get_stillWaiting()
{
    // The C++ methods are not virtual, so a direct call to StillWaitingBody would stay in this
    // base class and return false. The runtime's dispatch reaches the override of the real class,
    // which lets the inherited MoveNext serve every subclass.
    return rt::Virtual<&CustomWaitInstruction::StillWaitingBody>(this);
}

// --- WaitForRealSeconds ------------------------------------------------------------------------------

namespace
{
float RealtimeSinceStartup()
{
    return Call<Id::Time_get_realtimeSinceStartup>();
}
} // namespace

void WaitForRealSeconds::Ctor(float time)
{
    CustomWaitInstruction::Ctor();
    // The wait is counted from construction, not from the first step. Constructed at 10.0 with a
    // time of 2.5, it ends at 12.5 however late the coroutine starts stepping it.
    m_EndTime = RealtimeSinceStartup() + time;
}

bool WaitForRealSeconds::StillWaitingBody()
{
    // The comparison is strict: with an end time of 12.5 the wait goes on at 12.4 and is over at
    // 12.5. A zero or negative time is therefore over at the first check.
    return RealtimeSinceStartup() < m_EndTime;
}

// --- BoneWeight --------------------------------------------------------------------------------------

int32_t BoneWeight::GetHashCode() const
{
    using detail::FloatBits;
    using detail::Shl;
    using detail::Shr;
    // Each field is shifted by its own amount before the XOR, so the same values in other slots
    // tend to give another hash. With all weights 0 and bones 1, 3, 8, 2 the terms are 1, 12, 2
    // and 1, which give 14.
    return influenceBone0 ^ Shl(influenceBone1, 2) ^ Shr(influenceBone2, 2) ^ Shr(influenceBone3, 1) ^
           Shl(FloatBits(influenceWeight0), 5) ^ Shl(FloatBits(influenceWeight1), 4) ^
           Shr(FloatBits(influenceWeight2), 4) ^ Shr(FloatBits(influenceWeight3), 3);
}

bool BoneWeight::Equals(rt::Object* other) const
{
    // The class must match exactly, and the test has to come before the unboxing, because the cast
    // below would read the bytes of any other boxed type as bone weights.
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<BoneWeight>())
        return false;
    const auto* o = static_cast<const BoneWeight*>(rt::Unbox(other));
    // Slots are compared in place: the same bone and weight pairs in another order are not equal.
    return influenceBone0 == o->influenceBone0 && influenceBone1 == o->influenceBone1 &&
           influenceBone2 == o->influenceBone2 && influenceBone3 == o->influenceBone3 &&
           detail::FloatEquals(influenceWeight0, o->influenceWeight0) &&
           detail::FloatEquals(influenceWeight1, o->influenceWeight1) &&
           detail::FloatEquals(influenceWeight2, o->influenceWeight2) &&
           detail::FloatEquals(influenceWeight3, o->influenceWeight3);
}

// --- HumanBone marshaling ----------------------------------------------------------------------------

namespace
{
// Returns a malloc block that the caller owns, or null for a null string. The block must be
// released with std::free, as ReleaseHumanBoneNative does, and not with delete.
char* NewCString(rt::String* s)
{
    if (s == nullptr)
        return nullptr;
    const std::string text = rt::StringToUtf8(s);
    // The extra byte is for the terminator, which the copy includes: a three-byte name takes four
    // bytes. The size counts UTF-8 bytes, which can be more than the characters of the string.
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
} // namespace

void MarshalHumanBoneToNative(const HumanBone& bone, HumanBoneNative& out)
{
    // The old pointers in the record are overwritten without being freed, so a record that is used
    // again must be released first.
    out.skeletonBoneName = NewCString(bone.skeletonBoneName);
    out.humanBoneName = NewCString(bone.humanBoneName);
    out.limit = bone.limit;
}

void MarshalHumanBoneFromNative(const HumanBoneNative& native, HumanBone& out)
{
    // A null name stays null in both directions. The native strings are only read here; the record
    // still owns them and still needs its release.
    out.skeletonBoneName =
        native.skeletonBoneName != nullptr ? rt::StringNew(native.skeletonBoneName) : nullptr;
    out.humanBoneName = native.humanBoneName != nullptr ? rt::StringNew(native.humanBoneName) : nullptr;
    out.limit = native.limit;
}

void ReleaseHumanBoneNative(HumanBoneNative& native)
{
    // Freeing null does nothing, so records with missing names need no test.
    std::free(native.skeletonBoneName);
    std::free(native.humanBoneName);
    // Clearing the pointers makes a second release of the same record free null instead of the old
    // blocks. The limit holds no memory and stays as it was.
    native.skeletonBoneName = nullptr;
    native.humanBoneName = nullptr;
}

// --- registration ------------------------------------------------------------------------------------

void RegisterBaseTypeClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using TNR = TrackedNativeReference;
    ClassBuilder<TNR>(image, "TorvoEngine", "TrackedNativeReference")
        .TORVO_RT_FIELD(TNR, m_NativeAddress, FieldAttr::Private)
        .TORVO_RT_METHOD(TNR, op_Equality, S)
        .TORVO_RT_METHOD(TNR, op_Inequality, S)
        .TORVO_RT_METHOD(TNR, Equals, V)
        .TORVO_RT_METHOD(TNR, GetHashCode, V)
        .TORVO_RT_METHOD(TNR, op_Implicit, S);
    using CWI = CustomWaitInstruction;
    // StillWaitingBody is registered under the script name get_stillWaiting, so a subclass
    // replaces the condition by that name. Current, MoveNext and Reset are final, which keeps the
    // stepping itself fixed.
    ClassBuilder<CWI>(image, "TorvoEngine", "CustomWaitInstruction", TypeAttr::Public | TypeAttr::Abstract)
        .implements<IEnumerator>()
        .constructor<&CWI::Ctor>()
        .method<&CWI::StillWaitingBody>("get_stillWaiting", V)
        .TORVO_RT_METHOD(CWI, get_Current, V | MethodAttr::Final)
        .TORVO_RT_METHOD(CWI, MoveNext, V | MethodAttr::Final)
        .TORVO_RT_METHOD(CWI, Reset, V | MethodAttr::Final);
    // The same name and virtual flag as in the base class make this body the override that
    // get_stillWaiting dispatches to.
    ClassBuilder<WaitForRealSeconds, CWI>(image, "TorvoEngine", "WaitForRealSeconds")
        .TORVO_RT_FIELD(WaitForRealSeconds, m_EndTime, FieldAttr::Private)
        .constructor<&WaitForRealSeconds::Ctor>()
        .method<&WaitForRealSeconds::StillWaitingBody>("get_stillWaiting", V);
    ClassBuilder<BoneWeight>(image, "TorvoEngine", "BoneWeight")
        .TORVO_RT_FIELD(BoneWeight, influenceWeight0, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceWeight1, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceWeight2, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceWeight3, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceBone0, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceBone1, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceBone2, FieldAttr::Private)
        .TORVO_RT_FIELD(BoneWeight, influenceBone3, FieldAttr::Private)
        .TORVO_RT_METHOD(BoneWeight, get_weight0)
        .TORVO_RT_METHOD(BoneWeight, get_weight1)
        .TORVO_RT_METHOD(BoneWeight, get_weight2)
        .TORVO_RT_METHOD(BoneWeight, get_weight3)
        .TORVO_RT_METHOD(BoneWeight, get_boneIndex0)
        .TORVO_RT_METHOD(BoneWeight, get_boneIndex1)
        .TORVO_RT_METHOD(BoneWeight, get_boneIndex2)
        .TORVO_RT_METHOD(BoneWeight, get_boneIndex3)
        .TORVO_RT_METHOD(BoneWeight, set_weight0)
        .TORVO_RT_METHOD(BoneWeight, set_boneIndex0)
        .TORVO_RT_METHOD(BoneWeight, GetHashCode, V)
        .TORVO_RT_METHOD(BoneWeight, Equals, V);
    // Scripts hand over a mesh object, but the record keeps just its instance ID, so it does not
    // hold a reference to the mesh.
    ClassBuilder<CombineInstance>(image, "TorvoEngine", "CombineInstance")
        .TORVO_RT_FIELD(CombineInstance, m_MeshInstanceID, FieldAttr::Private)
        .TORVO_RT_FIELD(CombineInstance, m_SubMeshIndex, FieldAttr::Private)
        .TORVO_RT_FIELD(CombineInstance, m_Transform, FieldAttr::Private)
        .TORVO_RT_METHOD(CombineInstance, set_mesh)
        .TORVO_RT_METHOD(CombineInstance, set_transform);
    ClassBuilder<HumanBoneLimit>(image, "TorvoEngine", "HumanBoneLimit")
        .TORVO_RT_FIELD(HumanBoneLimit, minAngles, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBoneLimit, maxAngles, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBoneLimit, centerAngles, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBoneLimit, axisLength, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBoneLimit, useDefaults, FieldAttr::Private);
    // Scripts see the names as boneName and humanName, while the fields behind them are
    // skeletonBoneName and humanBoneName.
    ClassBuilder<HumanBone>(image, "TorvoEngine", "HumanBone")
        .TORVO_RT_FIELD(HumanBone, skeletonBoneName, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBone, humanBoneName, FieldAttr::Private)
        .TORVO_RT_FIELD(HumanBone, limit)
        .TORVO_RT_METHOD(HumanBone, get_boneName)
        .TORVO_RT_METHOD(HumanBone, set_boneName)
        .TORVO_RT_METHOD(HumanBone, get_humanName)
        .TORVO_RT_METHOD(HumanBone, set_humanName);
}
} // namespace TorvoEngine
