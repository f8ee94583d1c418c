// The object model's scripting interface over the runtime: handles, wrapper pointers, wrappers made
// for engine objects, instance IDs, class questions and the stack-trace steps.
#include <gtest/gtest.h>

#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"
#include "engine/scripting/tests/ScriptingTestSupport.h"

using namespace scripting_detail;

namespace
{
// Looks the class up in the test image, so a class of the same name in another image cannot be
// picked up.
ScriptingClassPtr BridgeTestClass(const char* ns, const char* name)
{
    return Scripting::ClassFromNameInImage(I(sctest::ScriptingTestImage()), ns, name);
}
} // namespace

TEST(ScriptingBridge, IsInstalled)
{
    // Comparing addresses shows that the interface and the implementation are one object. The cast
    // comes first so that both sides are pointers to the base class.
    EXPECT_EQ(&GetScriptingBridge(), static_cast<ScriptingBridge*>(&GetScriptingBridgeImpl()));
    EXPECT_TRUE(GetScriptingBridge().IsScriptRuntimeUp());
}

TEST(ScriptingBridge, HandlesNewTargetFree)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    ScriptingObjectPtr object = Scripting::ObjectNew(BridgeTestClass("Tests", "LookBase"));
    ScriptingGCHandle handle = bridge.GCHandleNew(object);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(bridge.GCHandleGetTarget(handle), object);
    bridge.GCHandleFree(handle);
    // A freed handle answers null, not the object it held, although the object is still known to
    // this test.
    EXPECT_EQ(bridge.GCHandleGetTarget(handle), nullptr);
    // Zero is the handle for "no object", which is why a real handle must differ from it above.
    EXPECT_EQ(bridge.GCHandleNew(nullptr), 0u);
}

TEST(ScriptingBridge, WrapperPointerAndInstanceID)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    sctest::TestHost* host = sctest::NewHost(nullptr);
    ScriptingObjectPtr wrapper = Scripting::ObjectNew(BridgeTestClass("TorvoEngine", "Object"));
    bridge.SetWrapperNativePointer(wrapper, host);
    // The ID is reached through the wrapper's native pointer: with the host set it is the host's
    // ID, and with the pointer cleared it falls to 0. A null wrapper gives 0 as well.
    EXPECT_EQ(bridge.GetInstanceIdFromScriptingObject(wrapper), host->GetInstanceID());
    bridge.SetWrapperNativePointer(wrapper, nullptr);
    EXPECT_EQ(bridge.GetInstanceIdFromScriptingObject(wrapper), 0);
    EXPECT_EQ(bridge.GetInstanceIdFromScriptingObject(nullptr), 0);
    sctest::DestroyHost(host);
}

TEST(ScriptingBridge, GetOrCreateMakesOneWrapperOfTheRegisteredClass)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    sctest::TestHost* host = sctest::NewHost(nullptr);
    EXPECT_EQ(bridge.GetOrCreateScriptingObject(host), nullptr); // no wrapper class yet

    ScriptingClassPtr wrapperClass = BridgeTestClass("TorvoEngine", "Object");
    SetWrapperClassForClassID(0, wrapperClass); // Object: serves every derived class
    ScriptingObjectPtr wrapper = bridge.GetOrCreateScriptingObject(host);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(bridge.ObjectGetClass(wrapper), wrapperClass);
    // The second call returns the same wrapper, so script code that compares references sees one
    // object for one engine object.
    EXPECT_EQ(bridge.GetOrCreateScriptingObject(host), wrapper);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), host);
    // The engine object holds its wrapper through a handle.
    EXPECT_EQ(bridge.GCHandleGetTarget(host->GetCachedScriptHandle()), wrapper);

    sctest::DestroyHost(host);
    // The wrapper outlasts the host here, and its ID of 0 shows that destroying the host cut the
    // link.
    EXPECT_EQ(bridge.GetInstanceIdFromScriptingObject(wrapper), 0);
    // The registration is shared state. Left in place, it would make the "no wrapper class yet"
    // check fail when this test is repeated in the same process.
    ClearWrapperClasses();
    EXPECT_EQ(bridge.GetOrCreateScriptingObject(nullptr), nullptr);
}

TEST(ScriptingBridge, ClassQuestions)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    ScriptingClassPtr base = BridgeTestClass("Tests", "LookBase");
    ScriptingClassPtr derived = BridgeTestClass("Tests", "LookDerived");
    EXPECT_TRUE(bridge.ClassIsSubclassOf(derived, base));
    EXPECT_FALSE(bridge.ClassIsSubclassOf(base, derived));
    EXPECT_STREQ(bridge.GetClassName(derived), "LookDerived");
    EXPECT_STREQ(bridge.GetClassNamespace(derived), "Tests");
    // A null class gives an empty string and not a null pointer, so the result can be compared or
    // printed as it is.
    EXPECT_STREQ(bridge.GetClassName(nullptr), "");
    // The native struct mirrors the managed layout. Other tests cast objects to it, which is sound
    // while the two sizes and field positions agree.
    EXPECT_EQ(bridge.ClassGetInstanceSize(base), static_cast<int32_t>(sizeof(sctest::LookBase)));
}

TEST(ScriptingBridge, StackTraceStepsFeedTheObjectModelProvider)
{
    std::string processed, raw, file = "Here.cpp";
    int32_t line = 3;
    {
        // The frame gives the trace a script frame to report, and the block removes it before the
        // checks run.
        rt::Frame frame;
        ScriptStackTraceProvider("message", processed, raw, 0, file, &line, kLogModeLog, 0);
    }
    EXPECT_NE(raw.find("[Here.cpp line 3]"), std::string::npos);
    // Nothing in this trace needed stripping, so the processed text is the same as the raw one.
    EXPECT_EQ(processed, raw);
}
