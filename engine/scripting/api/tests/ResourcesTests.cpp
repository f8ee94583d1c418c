// The script side of resources and asset bundles: the argument checks made before any internal call
// and what each member passes on (recording bodies stand in for the engine).
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

// A named namespace: the test sources of this folder are compiled together.
namespace resources_api_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

int s_NativeCalls = 0;
std::string s_LastName;
// Counts the call and keeps the name. It returns null, so the tests judge LoadAsset by what is
// recorded here and not by its result.
TE::Object* LoadAssetInternal(TE::AssetBundle*, rt::String* name, rt::Object*)
{
    ++s_NativeCalls;
    s_LastName = rt::StringToUtf8(name);
    return nullptr;
}
// Hands back an empty array and not null, because the caller goes on to read the length of the
// result.
rt::Array<TE::Object*>* LoadAll(rt::String*, rt::Object*)
{
    ++s_NativeCalls;
    return rt::NewArray<TE::Object*>(0);
}

TEST(AssetBundleScript, LoadAssetChecksNameThenTypeBeforeAnyNativeCall)
{
    TE::icall::Register<Id::AssetBundle_LoadAsset_Internal>(&LoadAssetInternal);
    auto* bundle = rt::New<TE::AssetBundle>();
    rt::Object* type = rt::ClassGetTypeObject(rt::ClassOf<TE::Object>());
    s_NativeCalls = 0;
    // The rows fix the order of the checks. With both arguments null or the name empty, the name
    // decides the exception; an empty name gives ArgumentException even when the type is valid.
    // Only the last row, with a usable name, gets as far as the null type.
    struct Case
    {
        rt::String* name;
        rt::Object* type;
        const char* raised;
    } cases[] = {
        {nullptr, nullptr, "ArgumentNullException"},
        {rt::StringNew(""), nullptr, "ArgumentException"},
        {rt::StringNew(""), type, "ArgumentException"},
        {rt::StringNew("hero"), nullptr, "ArgumentNullException"},
    };
    for (const Case& c : cases)
    {
        const std::string raised = apitest::Raised([&] { bundle->LoadAsset(c.name, c.type); });
        // rfind with position 0 can match only at the very start, so this is a prefix test; the
        // colon marks the end of the exception's name.
        EXPECT_EQ(raised.rfind(std::string(c.raised) + ":", 0), 0u) << raised;
    }
    EXPECT_EQ(s_NativeCalls, 0);
    // The counterpart to the failing rows: valid arguments do reach the body, so the zero above is
    // not due to a missing registration.
    bundle->LoadAsset(rt::StringNew("hero"), type);
    EXPECT_EQ(s_NativeCalls, 1);
    EXPECT_EQ(s_LastName, "hero");
}

TEST(ResourcesScript, NullArgumentsRaiseBeforeTheCall)
{
    TE::icall::Register<Id::Resources_LoadAll>(&LoadAll);
    s_NativeCalls = 0;
    EXPECT_EQ(apitest::Raised([] { TE::Resources::Load(rt::StringNew("a"), nullptr); }),
              "NullReferenceException: (null)");
    EXPECT_EQ(apitest::Raised([] { TE::Resources::LoadAll(nullptr); }),
              "ArgumentException: Input path is null.");
    EXPECT_EQ(s_NativeCalls, 0);
    // A valid path moves the counter, which shows that the null path above was stopped before the
    // call.
    EXPECT_EQ(TE::Resources::LoadAll<TE::Object>(rt::StringNew("ui"))->Length(), 0);
    EXPECT_EQ(s_NativeCalls, 1);
}
} // namespace resources_api_tests
