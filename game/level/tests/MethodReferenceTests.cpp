// The method reference on the game's test engine: arguments stored by parameter type (an enumeration
// by its member's name), kept by position when the bound method changes, resolution by name that an
// empty name leaves alone, invocation through the runtime, and the typed argument reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/MethodReference.h"
#include "platform/runtime/ClassBuilder.h"

namespace methodref_tests
{
namespace TE = TorvoEngine;

// Red is 0 and so is the value a Paint parameter takes before a name is stored.
enum class Shade : int32_t
{
    Red = 0,
    Green = 1,
    Blue = 2,
};

// Calls that really reached a Latch, in order; SetUp empties it for each test.
std::vector<std::string> g_calls;

// The component the references call. Each bound method records its name and the arguments it
// received, so a test can see both that the call arrived and how the stored values were converted.
struct Latch : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Open(int32_t times, bool loud)
    {
        g_calls.push_back("Open " + std::to_string(times) + (loud ? " loud" : ""));
    }
    void Knock(int32_t times) { g_calls.push_back("Knock " + std::to_string(times)); }
    // Records the number and not the name, so Blue must arrive as 2 even though it is stored as
    // text.
    void Paint(Shade shade) { g_calls.push_back("Paint " + std::to_string(static_cast<int32_t>(shade))); }
    void Say(rt::String* text) { g_calls.push_back("Say " + rt::StringToUtf8(text)); }
    void Lock() { g_calls.push_back("Lock"); }
    void Greet(rt::String* text, int32_t times, bool loud)
    {
        // The quotes make an empty text visible in the record.
        g_calls.push_back("Greet \"" + rt::StringToUtf8(text) + "\" " + std::to_string(times) +
                          (loud ? " true" : " false"));
    }
};

// Registered by the suite once the game's runtime has started: a start-up registration would run in
// every test of the program, also in engine tests that start the runtime without the engine's classes.
void RegisterLatch()
{
    // gtest can run the suite setup again in the same process when tests are repeated; the flag
    // keeps the classes from being registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("MethodReferenceTests.dll");
    // Shade comes before Latch, whose Paint method takes it as a parameter.
    rt::ClassBuilder<Shade>(image, "MethodReferenceTests", "Shade")
        .value("Red", Shade::Red)
        .value("Green", Shade::Green)
        .value("Blue", Shade::Blue);
    rt::ClassBuilder<Latch, TE::MonoBehaviour>(image, "MethodReferenceTests", "Latch",
                                               rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&Latch::Ctor>()
        .TORVO_RT_METHOD(Latch, Open)
        .TORVO_RT_METHOD(Latch, Knock)
        .TORVO_RT_METHOD(Latch, Paint)
        .TORVO_RT_METHOD(Latch, Say)
        .TORVO_RT_METHOD(Latch, Lock)
        .TORVO_RT_METHOD(Latch, Greet);
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Copies the values into a runtime array at the same positions. An empty vector gives an array of
// length 0, which is what Lock is bound with.
rt::Array<rt::Object*>* Values(std::vector<rt::Object*> values)
{
    auto* array = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = values[i];
    return array;
}

// The arguments as "5,true,Say,null" texts (numbers, flags, texts, enumeration values by name).
std::string Texts(rt::Array<rt::Object*>* arguments)
{
    std::string out;
    // The comma depends on whether any text has been written so far, so a leading empty text
    // leaves no trace: the arguments "", 0 and false give "0,False".
    for (rt::Object* value : *arguments)
        out += (out.empty() ? "" : ",") +
               (value == nullptr ? std::string("null") : rt::StringToUtf8(rt::ObjectToString(value)));
    return out;
}

class MethodReferenceTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterLatch(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_calls.clear();
        // Latch and door sit on separate objects; the failed rebinding test needs the door's
        // object to have no Latch.
        m_latch = gametest::Create<Latch>();
        m_door = gametest::Create<gametest::Door>();
        m_reference = rt::NewObject<MethodReference>();
    }
    void TearDown() override { gametest::ResetEngine(); }

    Latch* m_latch = nullptr;
    gametest::Door* m_door = nullptr;
    MethodReference* m_reference = nullptr;
};

TEST_F(MethodReferenceTest, StoredValuesBecomeTheArgumentsOfTheirParameterTypes)
{
    struct Case
    {
        const char* method;
        std::vector<rt::Object*> values;
        const char* arguments;
        const char* call;
    };
    // Boxed bools print as "True", with a capital, in the argument texts.
    const Case cases[] = {
        {"Open", {rt::BoxValue<int32_t>(5), rt::BoxValue(true)}, "5,True", "Open 5 loud"},
        // A text for the int parameter is not stored: the int keeps its value.
        {"Open", {S("seven"), rt::BoxValue(true)}, "0,True", "Open 0 loud"},
        {"Paint", {rt::BoxValue(Shade::Blue)}, "Blue", "Paint 2"},
        {"Say", {S("hello")}, "hello", "Say hello"},
        {"Lock", {}, "", "Lock"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        g_calls.clear();
        // Values are kept by position when a reference is bound again, so each case needs a new
        // one. With a shared reference, the 5 of the first case could remain in the slot where the
        // second expects 0.
        m_reference = rt::NewObject<MethodReference>();
        m_reference->BindWithArguments(m_latch, S(c.method), Values(c.values));
        EXPECT_EQ(rt::StringToUtf8(m_reference->get_ComponentName()), "MethodReferenceTests.Latch");
        EXPECT_EQ(Texts(m_reference->GetArguments()), c.arguments);
        // The methods return void, for which Invoke gives null.
        EXPECT_EQ(m_reference->Invoke(), nullptr);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
    }
}

TEST_F(MethodReferenceTest, AnEnumerationIsStoredByItsMembersNameAndAnUnknownNameFails)
{
    m_reference->Bind(m_latch, S("Paint"));
    EXPECT_EQ(Texts(m_reference->GetArguments()), "Red") << "no name stored yet: the zero value";
    // SetArgument fills the first parameter, so entry 0 now holds the boxed value converted to
    // text.
    m_reference->SetArgument(rt::BoxValue(Shade::Green));
    MethodArgument* entry = m_reference->GetParameters()->get_Item(0);
    EXPECT_EQ(rt::StringToUtf8(entry->m_textValue), "Green");
    EXPECT_EQ(rt::StringToUtf8(entry->m_typeText), "MethodReferenceTests.Shade");
    // A member renamed after the value was stored.
    entry->m_textValue = S("Teal");
    // rfind with position 0 matches only at the start, so this checks the exception kind and
    // leaves the message free.
    EXPECT_EQ(apitest::Raised([&] { m_reference->GetArguments(); }).rfind("ArgumentException: ", 0), 0u);
}

TEST_F(MethodReferenceTest, AMethodWithFewerParametersKeepsTheSurplusValuesForLater)
{
    m_reference->BindWithArguments(m_latch, S("Open"),
                                   Values({rt::BoxValue<int32_t>(5), rt::BoxValue(true)}));
    // Knock takes one int: entry 0 with its 5 serves it, and entry 1 with the stored true is left
    // over.
    m_reference->Bind(m_latch, S("Knock"));
    rt::List<MethodArgument*>* entries = m_reference->GetParameters();
    ASSERT_EQ(entries->get_Count(), 2) << "the surplus entry stays in the list";
    // A null declared type marks an entry that the current method has no parameter for;
    // GetArguments leaves it out.
    EXPECT_EQ(entries->get_Item(1)->m_declaredType, nullptr);
    EXPECT_EQ(Texts(m_reference->GetArguments()), "5");
    m_reference->Invoke();
    // Binding Open again gives entry 1 its type back, and the true stored at the start returns
    // with it.
    m_reference->Bind(m_latch, S("Open"));
    EXPECT_EQ(Texts(m_reference->GetArguments()), "5,True");
    m_reference->Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Knock 5", "Open 5 loud"}));
    // A method the component does not have: a new empty list, the stored entries untouched.
    m_reference->m_methodName = S("Close");
    EXPECT_EQ(m_reference->GetParameters()->get_Count(), 0);
    m_reference->m_methodName = S("Open");
    // The same list object comes back, so the failed lookup of Close neither replaced nor emptied
    // it.
    EXPECT_EQ(m_reference->GetParameters(), entries);
}

TEST_F(MethodReferenceTest, ResolutionByNameAndWhatAnEmptyOrANullNameDoes)
{
    m_reference->Bind(m_latch, S("Knock"));
    // Kept as the identity to compare with: a case that keeps the method must still yield this
    // very object.
    rt::Method* knock = m_reference->ResolvedMethod();
    ASSERT_NE(knock, nullptr);
    struct Case
    {
        const char* componentName; // null: the null text
        const char* methodName;
        bool keepsComponent;
        bool keepsMethod;
    };
    const Case cases[] = {
        {"", "Knock", true, true}, // the empty text: nothing happens
        {"MethodReferenceTests.Latch", "", true, true},
        {nullptr, "Knock", false, true}, // looked up: no component, the method stays
        {"GameTests.Plain", "Knock", false, true},
        {"MethodReferenceTests.Latch", "Missing", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.componentName ? c.componentName : "null") + " " + c.methodName);
        // Binding again resolves component and method before each case, so the flags tell what
        // Resolve kept and what it dropped.
        m_reference->Bind(m_latch, S("Knock"));
        // The names are written straight to the fields, because SetComponentName would itself
        // forget the method.
        m_reference->m_componentTypeName = c.componentName ? S(c.componentName) : nullptr;
        m_reference->m_methodName = S(c.methodName);
        // A component that isn't found clears the resolved component but leaves the method, while
        // a method that isn't found clears the method and leaves the component. Callers can
        // therefore meet a method without a component.
        m_reference->Resolve();
        EXPECT_EQ(m_reference->m_resolvedComponent != nullptr, c.keepsComponent);
        EXPECT_EQ(m_reference->ResolvedMethod() == knock, c.keepsMethod);
    }
}

TEST_F(MethodReferenceTest, InvokingWithoutAResolvedMethod)
{
    // The target was destroyed before anything resolved: nothing happens.
    m_reference->m_target = m_latch->get_gameObject();
    m_reference->m_componentTypeName = S("MethodReferenceTests.Latch");
    m_reference->m_methodName = S("Lock");
    gametest::Destroy(m_latch->get_gameObject());
    EXPECT_EQ(apitest::Raised([&] { m_reference->Invoke(); }), "no exception");
    EXPECT_TRUE(g_calls.empty());
    // A live target resolves on the first call; a method it lacks is the null-reference error.
    auto* latch = gametest::Create<Latch>();
    m_reference->m_target = latch->get_gameObject();
    m_reference->Invoke();
    EXPECT_EQ(g_calls, std::vector<std::string>{"Lock"});
    // With the resolved method dropped, the next Invoke has to look up the new name, which Latch
    // does not have.
    m_reference->m_resolvedMethod = nullptr;
    m_reference->m_methodName = S("Unlock");
    EXPECT_EQ(apitest::Raised([&] { m_reference->Invoke(); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(MethodReferenceTest, ClearingAndRetargetingForgetWhatDependsOnThem)
{
    struct Case
    {
        const char* step;
        bool target, component, method;
    };
    // The settings form a chain of target, component, method and arguments, and changing one
    // clears those after it. SetTarget thus keeps only the new target; SetComponentName keeps the
    // target and the new name.
    const Case cases[] = {
        {"Clear", false, false, false},
        {"SetTarget", true, false, false},
        {"SetComponentName", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // Binding with a value first gives every field something to lose; otherwise the null
        // checks below would pass without any clearing.
        m_reference->BindWithArgument(m_latch, S("Knock"), rt::BoxValue<int32_t>(3));
        const std::string step = c.step;
        if (step == "Clear")
            m_reference->Clear();
        else if (step == "SetTarget")
            m_reference->SetTarget(m_door->get_gameObject());
        else
            m_reference->SetComponentName(S("GameTests.Door"));
        EXPECT_EQ(m_reference->get_Target() != nullptr, c.target);
        // After SetComponentName this is the new name and not the one bound before.
        EXPECT_EQ(m_reference->get_ComponentName() != nullptr, c.component);
        EXPECT_EQ(m_reference->get_MethodName(), nullptr);
        EXPECT_EQ(m_reference->m_argumentValues, nullptr);
        EXPECT_EQ(m_reference->m_resolvedMethod, nullptr);
    }
}

TEST_F(MethodReferenceTest, ArgumentsBeyondTheParametersAreIndexErrors)
{
    // Lock takes no parameters, so even a single argument has no entry to go to.
    m_reference->Bind(m_latch, S("Lock"));
    EXPECT_EQ(apitest::Raised([&] { m_reference->SetArgument(rt::BoxValue<int32_t>(1)); })
                  .rfind("ArgumentOutOfRangeException", 0),
              0u);
    m_reference->Bind(m_latch, S("Knock"));
    EXPECT_EQ(apitest::Raised(
                  [&] {
                      // Knock has one parameter: the value 1 fits, and the value 2 at index 1 is
                      // out of range.
                      m_reference->SetArguments(Values({rt::BoxValue<int32_t>(1), rt::BoxValue<int32_t>(2)}));
                  })
                  .rfind("ArgumentOutOfRangeException", 0),
              0u);
    // Without a target, reading the parameters raises, unlike an unknown component or method,
    // which gives an empty list.
    m_reference->m_target = nullptr;
    EXPECT_EQ(apitest::Raised([&] { m_reference->GetParameters(); }).rfind("NullReferenceException", 0), 0u);
}

// The typed reads of stored arguments: the entry's parameter type must be exactly the asked type.
TEST_F(MethodReferenceTest, TypedReadsCheckTheParameterType)
{
    m_reference->BindWithArguments(m_door, S("Open"), Values({rt::BoxValue<int32_t>(3), rt::BoxValue(true)}));
    EXPECT_EQ(m_reference->GetArgument<int32_t>(0), 3);
    EXPECT_TRUE(m_reference->GetArgument<bool>(1));
    // Index 2 is past Open's two parameters and index 1 below is its bool; both raise the same
    // message.
    EXPECT_EQ(apitest::Raised([&] { m_reference->GetArgument<int32_t>(2); }),
              "ArgumentException: No argument of this type at index 2 of method Open\nParameter name: index");
    EXPECT_EQ(apitest::Raised([&] { m_reference->GetArgument<int32_t>(1); }),
              "ArgumentException: No argument of this type at index 1 of method Open\nParameter name: index");
    auto* say = rt::NewObject<MethodReference>();
    say->BindWithArgument(m_door, S("Say"), S("hello"));
    EXPECT_EQ(rt::StringToUtf8(say->GetArgument<rt::String*>(0)), "hello");
    auto* paint = rt::NewObject<MethodReference>();
    paint->BindWithArgument(m_latch, S("Paint"), rt::BoxValue(Shade::Blue));
    // The stored name is turned back into the enumeration value for the typed read.
    EXPECT_EQ(paint->GetArgument<Shade>(0), Shade::Blue);
    auto* move = rt::NewObject<MethodReference>();
    move->Bind(m_door, S("Move"));
    // The typed read refuses a float parameter, while GetArguments below does not raise and hands
    // over null in its place.
    EXPECT_EQ(apitest::Raised([&] { move->GetArgument<float>(0); }),
              "NotSupportedException: Unsupported argument type");
    EXPECT_EQ(Texts(move->GetArguments()), "null") << "an unsupported parameter receives null";
    // A missing component or method gives no entries: every read is the index error.
    move->m_componentTypeName = S("GameTests.Plain");
    // The same read gave the unsupported-type error above. With no entries it gives the index
    // error, so the entry is looked for before the type is judged.
    EXPECT_EQ(apitest::Raised([&] { move->GetArgument<float>(0); }).rfind("ArgumentException", 0), 0u);
}
// A method taking (string, int, bool) bound with no stored values gets ("", 0, false); its slots name
// each parameter's type.
TEST_F(MethodReferenceTest, AMethodBoundWithoutValuesGetsEmptyZeroAndFalse)
{
    m_reference->Bind(m_latch, S("Greet"));
    // Binding alone creates a slot per parameter, before any value is stored.
    rt::List<MethodParameterSlot*>* slots = m_reference->GetParameterSlots();
    ASSERT_EQ(slots->get_Count(), 3);
    rt::Array<rt::Object*>* arguments = m_reference->GetArguments();
    ASSERT_EQ(arguments->Length(), 3);
    // The first argument is checked by itself, since Texts can't show an empty text in front.
    EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>((*arguments)[0])), "");
    EXPECT_EQ(Texts(arguments), "0,False") << "the empty text, then 0 and false";
    m_reference->Invoke();
    EXPECT_EQ(g_calls, std::vector<std::string>{"Greet \"\" 0 false"});
}

// A rebinding to an object without the component keeps the method and arguments resolved before; invoking
// then calls nothing on the missing component and logs one line.
TEST_F(MethodReferenceTest, AFailedRebindingInvokesNothingAndLogs)
{
    m_reference->Bind(m_latch, S("Lock"));
    m_reference->m_target = m_door->get_gameObject();
    // Clearing the component resolved by Bind makes Resolve look it up on the door's object, where
    // there is no Latch.
    m_reference->m_resolvedComponent = nullptr;
    m_reference->Resolve();
    EXPECT_EQ(m_reference->m_resolvedComponent, nullptr);
    EXPECT_NE(m_reference->m_resolvedMethod, nullptr) << "the method resolved before stays";
    // Lines logged up to here are dropped, so the count below covers Invoke alone.
    gametest::LogLines().clear();
    // The method is still resolved but has no component to run on. Invoke must neither raise nor
    // call, unlike the case of a live target that lacks the method.
    EXPECT_EQ(apitest::Raised([&] { m_reference->Invoke(); }), "no exception");
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    // Only the method's name is required in the line, so its wording can change freely.
    EXPECT_NE(gametest::LogLines()[0].find("Lock"), std::string::npos) << gametest::LogLines()[0];
}

} // namespace methodref_tests
