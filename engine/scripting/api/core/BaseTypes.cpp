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
    e->m_hresult = kEnginePointerResult;
    return e;
}

// --- TrackedNativeReference --------------------------------------------------------------------------

bool TrackedNativeReference::op_Equality(TrackedNativeReference* x, TrackedNativeReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (y == nullptr)
        return x->m_NativeAddress == nullptr;
    if (x == nullptr)
        return y->m_NativeAddress == nullptr;
    return x->m_NativeAddress == y->m_NativeAddress;
}

bool TrackedNativeReference::Equals(rt::Object* other)
{
    return op_Equality(rt::As<TrackedNativeReference>(other), this);
}

bool CustomWaitInstruction::get_stillWaiting()
{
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
    m_EndTime = RealtimeSinceStartup() + time;
}

bool WaitForRealSeconds::StillWaitingBody()
{
    return RealtimeSinceStartup() < m_EndTime;
}

// --- BoneWeight --------------------------------------------------------------------------------------

int32_t BoneWeight::GetHashCode() const
{
    using detail::FloatBits;
    using detail::Shl;
    using detail::Shr;
    return influenceBone0 ^ Shl(influenceBone1, 2) ^ Shr(influenceBone2, 2) ^ Shr(influenceBone3, 1) ^
           Shl(FloatBits(influenceWeight0), 5) ^ Shl(FloatBits(influenceWeight1), 4) ^
           Shr(FloatBits(influenceWeight2), 4) ^ Shr(FloatBits(influenceWeight3), 3);
}

bool BoneWeight::Equals(rt::Object* other) const
{
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<BoneWeight>())
        return false;
    const auto* o = static_cast<const BoneWeight*>(rt::Unbox(other));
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
char* NewCString(rt::String* s)
{
    if (s == nullptr)
        return nullptr;
    const std::string text = rt::StringToUtf8(s);
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
} // namespace

void MarshalHumanBoneToNative(const HumanBone& bone, HumanBoneNative& out)
{
    out.skeletonBoneName = NewCString(bone.skeletonBoneName);
    out.humanBoneName = NewCString(bone.humanBoneName);
    out.limit = bone.limit;
}

void MarshalHumanBoneFromNative(const HumanBoneNative& native, HumanBone& out)
{
    out.skeletonBoneName =
        native.skeletonBoneName != nullptr ? rt::StringNew(native.skeletonBoneName) : nullptr;
    out.humanBoneName = native.humanBoneName != nullptr ? rt::StringNew(native.humanBoneName) : nullptr;
    out.limit = native.limit;
}

void ReleaseHumanBoneNative(HumanBoneNative& native)
{
    std::free(native.skeletonBoneName);
    std::free(native.humanBoneName);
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
        .field("m_NativeAddress", &TNR::m_NativeAddress, FieldAttr::Private)
        .method<&TNR::op_Equality>("op_Equality", S)
        .method<&TNR::op_Inequality>("op_Inequality", S)
        .method<&TNR::Equals>("Equals", V)
        .method<&TNR::GetHashCode>("GetHashCode", V)
        .method<&TNR::op_Implicit>("op_Implicit", S);
    using CWI = CustomWaitInstruction;
    ClassBuilder<CWI>(image, "TorvoEngine", "CustomWaitInstruction", TypeAttr::Public | TypeAttr::Abstract)
        .implements<IEnumerator>()
        .constructor<&CWI::Ctor>()
        .method<&CWI::StillWaitingBody>("get_stillWaiting", V)
        .method<&CWI::get_Current>("get_Current", V | MethodAttr::Final)
        .method<&CWI::MoveNext>("MoveNext", V | MethodAttr::Final)
        .method<&CWI::Reset>("Reset", V | MethodAttr::Final);
    ClassBuilder<WaitForRealSeconds, CWI>(image, "TorvoEngine", "WaitForRealSeconds")
        .field("m_EndTime", &WaitForRealSeconds::m_EndTime, FieldAttr::Private)
        .constructor<&WaitForRealSeconds::Ctor>()
        .method<&WaitForRealSeconds::StillWaitingBody>("get_stillWaiting", V);
    ClassBuilder<BoneWeight>(image, "TorvoEngine", "BoneWeight")
        .field("influenceWeight0", &BoneWeight::influenceWeight0, FieldAttr::Private)
        .field("influenceWeight1", &BoneWeight::influenceWeight1, FieldAttr::Private)
        .field("influenceWeight2", &BoneWeight::influenceWeight2, FieldAttr::Private)
        .field("influenceWeight3", &BoneWeight::influenceWeight3, FieldAttr::Private)
        .field("influenceBone0", &BoneWeight::influenceBone0, FieldAttr::Private)
        .field("influenceBone1", &BoneWeight::influenceBone1, FieldAttr::Private)
        .field("influenceBone2", &BoneWeight::influenceBone2, FieldAttr::Private)
        .field("influenceBone3", &BoneWeight::influenceBone3, FieldAttr::Private)
        .method<&BoneWeight::get_weight0>("get_weight0")
        .method<&BoneWeight::get_weight1>("get_weight1")
        .method<&BoneWeight::get_weight2>("get_weight2")
        .method<&BoneWeight::get_weight3>("get_weight3")
        .method<&BoneWeight::get_boneIndex0>("get_boneIndex0")
        .method<&BoneWeight::get_boneIndex1>("get_boneIndex1")
        .method<&BoneWeight::get_boneIndex2>("get_boneIndex2")
        .method<&BoneWeight::get_boneIndex3>("get_boneIndex3")
        .method<&BoneWeight::set_weight0>("set_weight0")
        .method<&BoneWeight::set_boneIndex0>("set_boneIndex0")
        .method<&BoneWeight::GetHashCode>("GetHashCode", V)
        .method<&BoneWeight::Equals>("Equals", V);
    ClassBuilder<CombineInstance>(image, "TorvoEngine", "CombineInstance")
        .field("m_MeshInstanceID", &CombineInstance::m_MeshInstanceID, FieldAttr::Private)
        .field("m_SubMeshIndex", &CombineInstance::m_SubMeshIndex, FieldAttr::Private)
        .field("m_Transform", &CombineInstance::m_Transform, FieldAttr::Private)
        .method<&CombineInstance::set_mesh>("set_mesh")
        .method<&CombineInstance::set_transform>("set_transform");
    ClassBuilder<HumanBoneLimit>(image, "TorvoEngine", "HumanBoneLimit")
        .field("minAngles", &HumanBoneLimit::minAngles, FieldAttr::Private)
        .field("maxAngles", &HumanBoneLimit::maxAngles, FieldAttr::Private)
        .field("centerAngles", &HumanBoneLimit::centerAngles, FieldAttr::Private)
        .field("axisLength", &HumanBoneLimit::axisLength, FieldAttr::Private)
        .field("useDefaults", &HumanBoneLimit::useDefaults, FieldAttr::Private);
    ClassBuilder<HumanBone>(image, "TorvoEngine", "HumanBone")
        .field("skeletonBoneName", &HumanBone::skeletonBoneName, FieldAttr::Private)
        .field("humanBoneName", &HumanBone::humanBoneName, FieldAttr::Private)
        .field("limit", &HumanBone::limit)
        .method<&HumanBone::get_boneName>("get_boneName")
        .method<&HumanBone::set_boneName>("set_boneName")
        .method<&HumanBone::get_humanName>("get_humanName")
        .method<&HumanBone::set_humanName>("set_humanName");
}
} // namespace TorvoEngine
