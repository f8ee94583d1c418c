// The binding's typed argument reads: the entry's declared type must be exactly the asked type.
#include <gtest/gtest.h>

#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/MethodCallBinding.h"

namespace
{
class MethodCallBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_door = gametest::Create<gametest::Door>();
    }
    void TearDown() override { gametest::ResetEngine(); }

    // Builds a binding by hand on the door's object. Both entries carry an int, a bool and a text
    // at once, so the type declared by the bound method decides which field a read returns.
    MethodCallBinding* Binding(const char* method, int32_t intValue, bool boolValue)
    {
        auto* binding = rt::New<MethodCallBinding>();
        binding->m_target = m_door->get_gameObject();
        binding->m_componentTypeName = rt::StringNew("GameTests.Door");
        binding->m_methodName = rt::StringNew(method);
        binding->m_argumentValues = rt::NewObject<rt::List<MethodArgument*>>();
        // Two entries match the two parameters of Open, the longest method bound here.
        for (int i = 0; i < 2; ++i)
        {
            MethodArgument* value = rt::New<MethodArgument>();
            value->m_intValue = intValue;
            value->m_boolValue = boolValue;
            value->m_objectValue = rt::StringNew("hello");
            binding->m_argumentValues->Add(value);
        }
        return binding;
    }
    gametest::Door* m_door = nullptr;
};

TEST_F(MethodCallBindingTest, ReadsEntriesOfTheDeclaredTypes)
{
    MethodCallBinding* open = Binding("Open", 3, true);
    EXPECT_EQ(open->GetArguments()->get_Count(), 2);
    // Both entries hold 3 and true; index 0 is read as the int and index 1 as the bool because
    // Open declares them in that order.
    EXPECT_EQ(open->GetArgument<int32_t>(0), 3);
    EXPECT_TRUE(open->GetArgument<bool>(1));
    EXPECT_EQ(rt::StringToUtf8(Binding("Say", 0, false)->GetArgument<rt::String*>(0)), "hello");
}

TEST_F(MethodCallBindingTest, MisuseRaisesWithTheIndexAndTheMethodName)
{
    MethodCallBinding* open = Binding("Open", 3, true);
    // Index 2 lies past the two entries, while index 1 exists but is declared bool. Both end in
    // the same message, so a caller can't tell a bad index from a wrong type.
    EXPECT_EQ(apitest::Raised([&] { open->GetArgument<int32_t>(2); }),
              "ArgumentException: No argument of this type at index 2 of method Open\nParameter name: index");
    EXPECT_EQ(apitest::Raised([&] { open->GetArgument<int32_t>(1); }),
              "ArgumentException: No argument of this type at index 1 of method Open\nParameter name: index");
    // A float parameter raises a different exception kind, even though index and type agree.
    EXPECT_EQ(apitest::Raised([&] { Binding("Move", 0, false)->GetArgument<float>(0); }),
              "NotSupportedException: Unsupported argument type");
}

TEST_F(MethodCallBindingTest, AMissingComponentOrMethodGivesNoEntries)
{
    // Door has no method Close. The result is an empty list and not null, and the two stored
    // values do not show through.
    EXPECT_EQ(Binding("Close", 0, false)->GetArguments()->get_Count(), 0);
    MethodCallBinding* other = Binding("Open", 0, false);
    other->m_componentTypeName = rt::StringNew("GameTests.Plain");
    EXPECT_EQ(other->GetArguments()->get_Count(), 0);
}
} // namespace
