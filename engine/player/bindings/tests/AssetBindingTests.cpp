// Script-data objects made from scripts, and text assets read as text and as bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
using TE::icall::Id;
using testing::HasSubstr;

::Object* Native(const void* wrapper)
{
    // The engine's call takes a non-const pointer, so the const is cast away here. A wrapper whose
    // native object has been destroyed gives null.
    return Scripting::GetCachedPtrFromScriptingWrapper(
        reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

rt::Object* TypeOf(rt::Class* klass)
{
    // The runtime's class pointer and the engine's ScriptingClassPtr are reinterpreted into each
    // other here, and the type object comes back the same way.
    return reinterpret_cast<rt::Object*>(
        Scripting::ClassGetTypeObject(reinterpret_cast<ScriptingClassPtr>(klass)));
}

// A script-data object: an engine MonoBehaviour without a game object, bound to its script object.
void ExpectScriptData(TE::ScriptableObject* made)
{
    // An ASSERT returns from this helper only, not from the test that called it, so the calling
    // test goes on after a failure here.
    ASSERT_NE(made, nullptr);
    // The cast gives null both for a missing native object and for one of another class, so the
    // one check after it covers both.
    auto* native = dynamic_cast<::MonoBehaviour*>(Native(made));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    // The binding is checked both ways: Native went from the script object to the engine's, and
    // GetInstance comes back from there.
    EXPECT_EQ(native->GetInstance(), reinterpret_cast<ScriptingObjectPtr>(made));
    EXPECT_EQ(rt::ObjectGetClass(made), rt::ClassOf<bindtest::Notes>());
    // The helper uses up what it is given: callers must not touch the object afterwards.
    DestroyObject(native);
}

TEST(ScriptableObjectBindings, CreatedFromTheTypeOrByConstructionAndRefusedForNoClass)
{
    rt::Frame frame;
    // The helper also destroys the new object, so nothing is left to clean up here.
    ExpectScriptData(TE::icall::Call<Id::ScriptableObject_CreateInstanceFromType>(
        TypeOf(rt::ClassOf<bindtest::Notes>())));
    // A null type gives null and raises nothing; an exception would escape and fail the test.
    EXPECT_EQ(TE::icall::Call<Id::ScriptableObject_CreateInstanceFromType>(nullptr), nullptr);

    {
        // Each block has its own capture, so a count of one covers that block's messages alone.
        objects_test::LogCapture log;
        auto* made = rt::NewObject<bindtest::Notes>();
        // The message does not stop the construction: the object is still made and bound, as the
        // helper checks next.
        EXPECT_EQ(log.Count("Game.Notes must be instantiated using the ScriptableObject.CreateInstance "
                            "method instead of new Notes."),
                  1u);
        ExpectScriptData(made);
    }
    {
        objects_test::LogCapture log;
        // An unknown class name is answered with null and one log line, not with an exception.
        EXPECT_EQ(TE::icall::Call<Id::ScriptableObject_CreateInstance>(rt::StringNew("NoSuchNotes")), nullptr);
        EXPECT_EQ(log.Count("Instance of NoSuchNotes couldn't be created"), 1u);
    }
}

TEST(TextAssetBindings, TextEndsAtTheFirstZeroAndBytesKeepEverything)
{
    rt::Frame frame;
    TextAsset* asset = CreateObjectOfClass<TextAsset>();
    // Listed character by character, the array has no terminator: its size is 5, with the zero at
    // index 2.
    static const char kData[] = {'a', 'b', '\0', 'c', 'd'};
    asset->SetScriptBytes(kData, sizeof(kData));
    auto* wrapper = reinterpret_cast<TE::TextAsset*>(Scripting::GetOrCreateScriptingObject(asset));
    ASSERT_NE(wrapper, nullptr);

    // The text stops before index 2, which leaves "ab", while the byte array below keeps all five.
    EXPECT_EQ(rt::StringToUtf8(TE::icall::Call<Id::TextAsset_get_text>(wrapper)), "ab");
    rt::Array<uint8_t>* bytes = TE::icall::Call<Id::TextAsset_get_bytes>(wrapper);
    ASSERT_EQ(bytes->Length(), 5);
    // memcmp is used because a string comparison would stop at the zero and miss the last two
    // bytes.
    EXPECT_EQ(std::memcmp(bytes->Data(), kData, sizeof(kData)), 0);

    // The same wrapper is read again after the native bytes change, so the calls must not answer
    // from an earlier reading.
    asset->SetScriptBytes("", 0);
    // Empty data gives an array of length 0, not null, so scripts can ask for its length
    // unchecked.
    ASSERT_NE(TE::icall::Call<Id::TextAsset_get_bytes>(wrapper), nullptr);
    EXPECT_EQ(TE::icall::Call<Id::TextAsset_get_bytes>(wrapper)->Length(), 0);
    EXPECT_EQ(rt::StringToUtf8(TE::icall::Call<Id::TextAsset_get_text>(wrapper)), "");

    // The wrapper outlives its native asset, and both readers must then raise instead of giving
    // empty data.
    DestroyObject(asset);
    EXPECT_THAT(bindtest::Raised([&] { TE::icall::Call<Id::TextAsset_get_text>(wrapper); }),
                HasSubstr("NullReferenceException"));
    EXPECT_THAT(bindtest::Raised([&] { TE::icall::Call<Id::TextAsset_get_bytes>(wrapper); }),
                HasSubstr("NullReferenceException"));
}
} // namespace
