// Library base types: the engine exception, tracked native references, custom waits, records.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
using namespace TorvoEngine;

// Exercises the script library's value and helper types by building them on the runtime heap and
// calling their members directly. The clock and object lifetime come from the fake native layer: a
// test sets State().realtime before constructing a wait, and FakeDestroy ends an object while its
// wrapper stays reachable. The attribute tests go the other way and ask the runtime's class
// registry for types by namespace and name. The last of them builds its checks by expanding the
// script manager's own table.
TEST(BaseTypes, TorvoExceptionCarriesDefaultMessageAndResultCode)
{
    rt::TorvoException* e = NewTorvoException();
    // The constant exceeds the int32_t range, so the cast wraps it to the negative value
    // -2147467261, which the signed field holds.
    EXPECT_EQ(e->m_hresult, static_cast<int32_t>(0x80004003u));
    EXPECT_FALSE(rt::ExceptionGetMessageUtf8(e).empty());
    EXPECT_EQ(rt::ExceptionGetMessageUtf8(NewTorvoException(RT_STR("m"))), "m");
}

// Equality here compares addresses, with a null reference counting as a null address. So a and b
// are equal through one shared address, and gone, which has none, equals nullptr on either side.
TEST(BaseTypes, TrackedNativeReferenceEquality)
{
    auto* a = rt::New<TrackedNativeReference>();
    auto* b = rt::New<TrackedNativeReference>();
    auto* gone = rt::New<TrackedNativeReference>();
    int native = 0;
    a->m_NativeAddress = &native;
    b->m_NativeAddress = &native;
    EXPECT_TRUE(TrackedNativeReference::op_Equality(a, b));
    EXPECT_TRUE(TrackedNativeReference::op_Equality(gone, nullptr));
    EXPECT_TRUE(TrackedNativeReference::op_Equality(nullptr, gone));
    EXPECT_FALSE(TrackedNativeReference::op_Equality(a, nullptr));
    // An argument of another type is treated like null instead of raising: gone has no address and
    // matches the string, while a has one and does not.
    EXPECT_TRUE(gone->Equals(RT_STR("s")));
    EXPECT_FALSE(a->Equals(RT_STR("s")));
    EXPECT_FALSE(TrackedNativeReference::op_Implicit(gone));
    EXPECT_TRUE(TrackedNativeReference::op_Implicit(a));
}

// The end time is fixed at construction as clock plus seconds, so the clock must be set first. At
// 10 the waits end at 10, 9 and 12; the last goes on while 10 < 12 and stops at 12.5.
TEST(BaseTypes, WaitForRealSecondsFollowsTheClock)
{
    apitest::State().realtime = 10.0f;
    auto* wait = rt::NewObject<WaitForRealSeconds>(0.0f);
    auto* negative = rt::NewObject<WaitForRealSeconds>(-1.0f);
    auto* enumerator = reinterpret_cast<rt::IEnumerator*>(wait);
    EXPECT_FALSE(enumerator->MoveNext()); // not strictly before the end time
    EXPECT_EQ(enumerator->get_Current(), nullptr);
    auto* later = rt::NewObject<WaitForRealSeconds>(2.0f);
    EXPECT_TRUE(reinterpret_cast<rt::IEnumerator*>(later)->MoveNext());
    apitest::State().realtime = 12.5f;
    EXPECT_FALSE(reinterpret_cast<rt::IEnumerator*>(later)->MoveNext());
    EXPECT_FALSE(negative->get_stillWaiting());
}

TEST(BaseTypes, BoneWeightNegativeZeroEqualsButHashesDifferently)
{
    BoneWeight a{};
    BoneWeight b{};
    b.influenceWeight2 = -0.0f; // weight2 is shifted right, so its sign bit reaches the hash
    // Floating-point comparison treats -0.0f and 0.0f as equal although their bits differ
    // (0x80000000 against 0). Equal weights can therefore land in different hash buckets.
    EXPECT_TRUE(a.Equals(rt::BoxValue(b)));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    b.influenceBone2 = 1;
    EXPECT_FALSE(a.Equals(rt::BoxValue(b)));
}

// The struct keeps an instance ID, not a reference. After FakeDestroy the wrapper pointer is still
// non-null, so set_mesh has to ask whether the object is alive, not just compare with null.
TEST(BaseTypes, CombineInstanceStoresZeroForAGoneMesh)
{
    GameObject* mesh = rt::NewObject<GameObject>(RT_STR("mesh"));
    CombineInstance ci{};
    ci.set_mesh(mesh);
    EXPECT_EQ(ci.m_MeshInstanceID, mesh->GetInstanceID());
    apitest::FakeDestroy(mesh);
    ci.set_mesh(mesh);
    EXPECT_EQ(ci.m_MeshInstanceID, 0);
}

TEST(BaseTypes, HumanBoneMarshalsStringsAndReleasesThem)
{
    HumanBone bone{};
    bone.skeletonBoneName = RT_STR("Hips");
    bone.limit.axisLength = 2.5f;
    HumanBoneNative native{};
    MarshalHumanBoneToNative(bone, native);
    EXPECT_STREQ(native.skeletonBoneName, "Hips");
    // A null string crosses as a null pointer, not as an empty string.
    EXPECT_EQ(native.humanBoneName, nullptr);
    HumanBone back{};
    MarshalHumanBoneFromNative(native, back);
    EXPECT_EQ(rt::StringToUtf8(back.skeletonBoneName), "Hips");
    EXPECT_EQ(back.limit.axisLength, 2.5f);
    // Releasing comes last because the conversion back reads these native strings. It also nulls
    // the pointer, so the struct holds no dangling address.
    ReleaseHumanBoneNative(native);
    EXPECT_EQ(native.skeletonBoneName, nullptr);
}
} // namespace

namespace
{
TEST(LibraryAttributes, ConstructorsStoreTheirArguments)
{
    auto* menu = rt::NewObject<ComponentMenuAttribute>(RT_STR("Vehicles/Car"));
    EXPECT_EQ(menu->get_componentOrder(), 0);
    EXPECT_EQ(rt::StringToUtf8(menu->get_componentMenu()), "Vehicles/Car");
    auto* startup = rt::NewObject<StartupMethodAttribute>();
    EXPECT_EQ(startup->get_loadType(), 0);
    // The attribute takes any object; boxing keeps the enum's type, so ToString gives the member's
    // name and not its number.
    auto* rule = rt::NewObject<RuleTextAttribute>(rt::BoxValue(LogType::Warning));
    EXPECT_EQ(rt::StringToUtf8(rule->ToString()), "Warning");
    auto* former = rt::NewObject<FormerlySerializedAsAttribute>(RT_STR("m_OldSpeed"));
    EXPECT_EQ(rt::StringToUtf8(former->get_oldName()), "m_OldSpeed");
}

// The script manager and the field serializer look these up by name at start-up; a missing one logs
// "Unable to find type" on every start and leaves SerializeField and the callbacks without effect.
TEST(LibraryAttributes, SerializationAndAnimatorMarkersAreFoundByName)
{
    // The last column tells attributes from the types that are only looked up: the interface and
    // the behaviour base must exist but must not derive from System.Attribute.
    const struct
    {
        const char* nameSpace;
        const char* name;
        bool isAttribute;
    } markers[] = {
        {"TorvoEngine", "SerializeField", true},
        {"TorvoEngine", "SerializePrivateVariables", true},
        {"TorvoEngine.Serialization", "FormerlySerializedAsAttribute", true},
        {"TorvoEngine", "SharedBetweenAnimatorsAttribute", true},
        {"TorvoEngine", "AssemblyIsEditorAssembly", true},
        {"TorvoEngine", "ISerializationCallbackReceiver", false},
        {"TorvoEngine", "StateMachineBehaviour", false},
    };
    rt::Class* attribute = rt::ClassFromName("System", "Attribute");
    ASSERT_NE(attribute, nullptr);
    for (const auto& m : markers)
    {
        // All rows fail on the same lines, so the trace is what names the missing type.
        SCOPED_TRACE(m.name);
        rt::Class* klass = rt::ClassFromName(m.nameSpace, m.name);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(rt::ClassIsSubclassOf(klass, attribute), m.isAttribute);
    }
    rt::Class* receiver = rt::ClassFromName("TorvoEngine", "ISerializationCallbackReceiver");
    EXPECT_TRUE(rt::ClassIsInterface(receiver));
    EXPECT_NE(rt::ClassGetMethodFromName(receiver, "OnBeforeSerialize", 0), nullptr);
    EXPECT_NE(rt::ClassGetMethodFromName(receiver, "OnAfterDeserialize", 0), nullptr);
}

// The same holds for every class the script manager's common table requires (the director's mixer and
// script playable were missing: two "Unable to find type" lines on every start).
TEST(LibraryAttributes, EveryRequiredClassOfTheCommonTableIsDefined)
{
// The table is a list of macro calls, and each required entry becomes one check here. EXPECT
// rather than ASSERT lets a single run report every missing class; optional entries are skipped.
#define COMMON_CLASS(field, nameSpace, name, optional)                                                        \
    if (!(optional))                                                                                           \
    {                                                                                                          \
        EXPECT_NE(rt::ClassFromName(nameSpace, name), nullptr) << nameSpace << "." << name;                   \
    }
// Method rows expand to nothing, but the macro must still be defined for the included table to
// compile.
#define COMMON_METHOD(field, nameSpace, className, methodName, optional)
#include "engine/scripting/ScriptingManager.def"
#undef COMMON_CLASS
#undef COMMON_METHOD
}
} // namespace
