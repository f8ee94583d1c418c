// The event machinery: stored and runtime listeners in one pass, the stored-listener build with its
// method search and argument kinds, re-entrancy, the typed calls' argument checks and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

// A named namespace: the test sources of this folder are compiled together.
namespace event_api_tests
{
namespace TE = TorvoEngine;
using TE::EngineAction;
using TE::EngineActionOf;
using TE::EngineEvent;
using TE::EngineEventOf;
using TE::ListenerArgumentKind;
using TE::PersistentListener;

// The listener methods below append one line each, so a single vector comparison shows which
// listeners ran, in what order and with what values. SetUp empties it; a test that compares more
// than once clears it between its invokes.
std::vector<std::string> s_Log;

// The upper half of a two-level hierarchy. OnBase exists only here, so a listener that names it on
// an EventTarget is found only if the method search climbs to the base class. Take is also
// declared in EventTarget with another parameter type, which gives the search a choice.
struct BaseTarget : TE::Object
{
    void OnBase() { s_Log.push_back("base"); }
    void Take(TE::Object* o) { s_Log.push_back(o ? "take object" : "take null"); }
};

// Offers one listener method for each argument type the tests need. A listener receives nothing
// but its argument, so the statics are its way to reach the event it is running under.
struct EventTarget : BaseTarget
{
    // Must point at the running event before Meddle or Nest has work to do, because both use it
    // without a null check.
    static inline EngineEventOf<int32_t>* s_IntEvent = nullptr;
    static inline EngineActionOf<int32_t>* s_Removable = nullptr;
    static inline EngineActionOf<int32_t>* s_Late = nullptr;

    void OnFire() { s_Log.push_back("fire"); }
    void OnInt(int32_t v) { s_Log.push_back("int " + std::to_string(v)); }
    void OnIntToo(int32_t v) { s_Log.push_back("too " + std::to_string(v)); }
    void OnBool(bool v) { s_Log.push_back(v ? "bool true" : "bool false"); }
    // std::to_string prints a float with six decimals, so 1.5 is logged as "float 1.500000".
    void OnFloat(float v) { s_Log.push_back("float " + std::to_string(v)); }
    void OnString(rt::String* s) { s_Log.push_back("string " + rt::StringToUtf8(s)); }
    // Tells a null argument from a real one, which is how a test sees that an object of the wrong
    // type was replaced by null.
    void OnTarget(EventTarget* t) { s_Log.push_back(t ? "target" : "target null"); }
    void Hidden() { s_Log.push_back("hidden"); }
    // Shares its name with BaseTarget::Take, but the class nearer to the target takes an int. The
    // search has to weigh the argument kind as well as the name to pick between them.
    void Take(int32_t) { s_Log.push_back("take int"); }
    // The first string may be null and is then logged as "null"; arguments of null and "b" give
    // "pair null b".
    void OnPair(rt::String* a, rt::String* b)
    {
        s_Log.push_back("pair " + (a ? rt::StringToUtf8(a) : std::string("null")) + " " +
                        rt::StringToUtf8(b));
    }
    // Re-entrancy: removes the removable listener, adds a late one, invokes again once with 2.
    void Meddle(int32_t v)
    {
        s_Log.push_back("meddle " + std::to_string(v));
        if (s_Removable)
        {
            // The pointer is cleared after use, so a second call of Meddle only logs and changes
            // no listeners.
            s_IntEvent->RemoveListener(s_Removable);
            s_Removable = nullptr;
        }
        if (s_Late)
        {
            s_IntEvent->AddListener(s_Late);
            s_Late = nullptr;
        }
    }
    void Nest(int32_t v)
    {
        s_Log.push_back("nest " + std::to_string(v));
        // Only the value 1 nests, which bounds the recursion: Nest(1) invokes the event with 2,
        // and Nest(2) just logs.
        if (v == 1)
            s_IntEvent->Invoke(2);
    }
};

struct NotEngine : rt::Object
{
};

// Makes the test classes known to the runtime, which is what lets stored listeners and
// ClassGetMethodFromName find their methods by string. The static flag keeps this to one
// registration per process, since the fixture calls it before each test and the scene test calls
// it again.
void RegisterEventTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    using namespace rt;
    // The image name without its extension serves as the assembly part of the type names used
    // below, as in "Tests.EventTarget, EventTests".
    Image* img = ImageGetOrCreate("EventTests.dll");
    ClassBuilder<BaseTarget, TE::Object>(img, "Tests", "BaseTarget")
        .TORVO_RT_METHOD(BaseTarget, OnBase)
        .TORVO_RT_METHOD(BaseTarget, Take);
    // Hidden is public in C++ but registered with MethodAttr::Private. The runtime's lookup goes
    // by that attribute, so it counts as non-public in the stored-listener search.
    ClassBuilder<EventTarget, BaseTarget>(img, "Tests", "EventTarget")
        .TORVO_RT_STATIC_FIELD(EventTarget, s_IntEvent)
        .TORVO_RT_STATIC_FIELD(EventTarget, s_Removable)
        .TORVO_RT_STATIC_FIELD(EventTarget, s_Late)
        .TORVO_RT_METHOD(EventTarget, OnFire)
        .TORVO_RT_METHOD(EventTarget, OnInt)
        .TORVO_RT_METHOD(EventTarget, OnIntToo)
        .TORVO_RT_METHOD(EventTarget, OnBool)
        .TORVO_RT_METHOD(EventTarget, OnFloat)
        .TORVO_RT_METHOD(EventTarget, OnString)
        .TORVO_RT_METHOD(EventTarget, OnTarget)
        .TORVO_RT_METHOD(EventTarget, Hidden, MethodAttr::Private)
        .TORVO_RT_METHOD(EventTarget, Take)
        .TORVO_RT_METHOD(EventTarget, OnPair)
        .TORVO_RT_METHOD(EventTarget, Meddle)
        .TORVO_RT_METHOD(EventTarget, Nest);
    ClassBuilder<NotEngine>(img, "Tests", "NotEngine");
    ImageSetupAll(img);
}

// Only the address of this byte is used. A target whose m_NativePtr is not null counts as alive,
// and nothing in these tests reads through the pointer.
char s_Alive = 0;

// Gives each test two live targets of the same class. Having two shows whether calls and removals
// depend on the target or only on the method.
class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEventTestClasses();
        s_Log.clear();
        m_Target = rt::New<EventTarget>();
        // A fresh wrapper has no native object and would be treated as destroyed, so its listeners
        // would be dropped. Pointing it at s_Alive makes it live; setting the pointer back to null
        // is how the tests destroy it.
        m_Target->m_NativePtr = &s_Alive;
        m_Other = rt::New<EventTarget>();
        m_Other->m_NativePtr = &s_Alive;
    }
    void TearDown() override
    {
        // The statics outlive the test. Left set, they would let Meddle or Nest in a later test
        // act on this test's event.
        EventTarget::s_IntEvent = nullptr;
        EventTarget::s_Removable = nullptr;
        EventTarget::s_Late = nullptr;
    }

    // Writes an entry straight into the event's stored list, as if it had been loaded with the
    // object. It does not raise the dirty flag, so an entry added after the first invoke stays
    // unseen until the event is told to rebuild. The entry is returned so that the caller can set
    // its fixed argument or its state.
    static PersistentListener* Stored(TE::EngineEventBase* event, TE::Object* target, const char* method,
                                      ListenerArgumentKind kind)
    {
        auto* l = rt::NewObject<PersistentListener>();
        l->m_TargetObject = target;
        // A null method name is stored as null and not as an empty string, because the two are
        // separate cases for the build.
        l->m_MethodToCall = method ? rt::StringNew(method) : nullptr;
        l->m_ArgumentKind = kind;
        event->m_StoredListeners->m_Entries->Add(l);
        return l;
    }
    // Creates a new delegate at each call. Two actions with the same method and target are
    // therefore different objects, and a removal that matches them has to compare method and
    // target.
    template <auto MP> EngineActionOf<int32_t>* IntAction(EventTarget* t)
    {
        return rt::NewDelegate<EngineActionOf<int32_t>, MP>(t);
    }

    EventTarget* m_Target = nullptr;
    EventTarget* m_Other = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(EventTest, AnEventWithoutListenersCallsNothing)
{
    auto* e = rt::NewObject<EngineEvent>();
    e->Invoke();
    EXPECT_TRUE(s_Log.empty());
    // The invoke leaves the flag down, so an empty stored list counts as built too.
    EXPECT_FALSE(e->m_StoredListenersDirty);
}

TEST_F(EventTest, StoredListenersRunBeforeRuntimeOnesEachInItsOwnOrder)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    // Runtime listeners are added both before and after the stored ones, so the order of adding
    // cannot explain the result. Invoke(7) gives the stored "int 7" and "fire" first, then the
    // runtime "too 7" and "int 7".
    e->AddListener(IntAction<&EventTarget::OnIntToo>(m_Target));
    Stored(e, m_Target, "OnInt", ListenerArgumentKind::FromEvent);
    Stored(e, m_Target, "OnFire", ListenerArgumentKind::NoArgument);
    e->AddListener(IntAction<&EventTarget::OnInt>(m_Other));
    e->Invoke(7);
    EXPECT_EQ(s_Log, (Log{"int 7", "fire", "too 7", "int 7"}));
    s_Log.clear();
    e->Invoke(8); // built once, reused
    EXPECT_EQ(s_Log, (Log{"int 8", "fire", "too 8", "int 8"}));
}

TEST_F(EventTest, EachFixedKindPassesItsStoredValueWhateverTheInvokeGives)
{
    auto* e = rt::NewObject<EngineEventOf<bool>>();
    // The first two listeners call the same method in the same invoke. The fixed one passes its
    // stored true while the other passes the event's false, so the two log lines show where each
    // value came from.
    PersistentListener* b = Stored(e, m_Target, "OnBool", ListenerArgumentKind::BoolValue);
    b->m_ArgumentValues->m_BoolValue = true;
    Stored(e, m_Target, "OnBool", ListenerArgumentKind::FromEvent);
    // From here on the parameter types differ from the event's bool: with a fixed kind, the method
    // has to match the stored value and not the event.
    Stored(e, m_Target, "OnInt", ListenerArgumentKind::IntValue)->m_ArgumentValues->m_IntValue = 42;
    Stored(e, m_Target, "OnFloat", ListenerArgumentKind::FloatValue)->m_ArgumentValues->m_FloatValue = 1.5f;
    Stored(e, m_Target, "OnString", ListenerArgumentKind::StringValue)->m_ArgumentValues->m_StringValue =
        rt::StringNew("hi");
    e->Invoke(false);
    EXPECT_EQ(s_Log, (Log{"bool true", "bool false", "int 42", "float 1.500000", "string hi"}));
}

TEST_F(EventTest, UnresolvableStoredListenersAreDroppedSilently)
{
    auto* e = rt::NewObject<EngineEvent>();
    auto* destroyed = rt::New<EventTarget>(); // never had a native object
    Stored(e, destroyed, "OnFire", ListenerArgumentKind::NoArgument);
    Stored(e, m_Target, "", ListenerArgumentKind::NoArgument);
    Stored(e, m_Target, nullptr, ListenerArgumentKind::NoArgument);
    Stored(e, m_Target, "NoSuchMethod", ListenerArgumentKind::NoArgument);
    // These two listeners are valid apart from the raw kinds 7 and -1, so the kind alone is the
    // reason they are dropped.
    Stored(e, m_Target, "OnFire", static_cast<ListenerArgumentKind>(7));
    Stored(e, m_Target, "OnFire", static_cast<ListenerArgumentKind>(-1));
    // Target, method and kind all fit here; only the Off state keeps this listener out.
    Stored(e, m_Target, "OnFire", ListenerArgumentKind::NoArgument)->m_State = TE::ListenerCallState::Off;
    Stored(e, m_Target, "OnFire", ListenerArgumentKind::IntValue);   // wrong signature for the kind
    Stored(e, m_Target, "Hidden", ListenerArgumentKind::NoArgument); // non-public is found
    Stored(e, m_Target, "OnBase", ListenerArgumentKind::NoArgument); // found on the base class
    EXPECT_EQ(apitest::Raised([&] { e->Invoke(); }), "no exception");
    EXPECT_EQ(s_Log, (Log{"hidden", "base"}));
    // Ten entries were stored and only two calls were built. The others were left out by the build
    // itself, not skipped one by one during the invoke.
    EXPECT_EQ(e->m_RuntimeCalls->m_StoredCalls->get_Count(), 2);
}

// The method search also takes a method by widening (an int argument finds a float parameter); no call
// of the event's or the kind's argument type can invoke it, so the listener is dropped, not raised at
// the build. Exact parameters still bind.
TEST_F(EventTest, StoredListenersFoundOnlyByWideningAreDroppedSilently)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    // OnFloat is tried with both sources of an int, the event's argument and a stored value.
    // Neither may bind, which leaves three of the five entries.
    Stored(e, m_Target, "OnFloat", ListenerArgumentKind::FromEvent);
    Stored(e, m_Target, "OnFloat", ListenerArgumentKind::IntValue);
    Stored(e, m_Target, "OnInt", ListenerArgumentKind::FromEvent);
    PersistentListener* preset = Stored(e, m_Target, "OnInt", ListenerArgumentKind::IntValue);
    preset->m_ArgumentValues->m_IntValue = 9;
    Stored(e, m_Target, "OnString", ListenerArgumentKind::StringValue)->m_ArgumentValues->m_StringValue =
        rt::StringNew("s");
    EXPECT_EQ(apitest::Raised([&] { e->Invoke(4); }), "no exception");
    // The two OnInt lines differ by source: 4 comes from the invoke, 9 from the stored value.
    EXPECT_EQ(s_Log, (Log{"int 4", "int 9", "string s"}));
    EXPECT_EQ(e->m_RuntimeCalls->m_StoredCalls->get_Count(), 3);
}

TEST_F(EventTest, ADestroyedTargetIsSkippedAtInvokeWithoutAnError)
{
    auto* e = rt::NewObject<EngineEvent>();
    Stored(e, m_Other, "OnFire", ListenerArgumentKind::NoArgument);
    e->Invoke();
    // The target dies after the call has been built, so the build can no longer drop it and the
    // invoke has to notice. Only the first invoke logs "fire".
    m_Other->m_NativePtr = nullptr;
    e->Invoke();
    EXPECT_EQ(s_Log, (Log{"fire"}));
}

// A typed event's own calls are checked for a destroyed target at every invoke, not once.
TEST_F(EventTest, ATypedPassSkipsATargetWhileItIsDestroyed)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    // One stored and one runtime listener share the target, so both ways of adding a call are
    // covered.
    Stored(e, m_Other, "OnInt", ListenerArgumentKind::FromEvent);
    e->AddListener(IntAction<&EventTarget::OnIntToo>(m_Other));
    e->Invoke(1);
    m_Other->m_NativePtr = nullptr;
    e->Invoke(2);
    // Giving the target a native pointer again brings both calls back for the value 3. The invoke
    // with 2 therefore skipped them and did not remove them.
    m_Other->m_NativePtr = &s_Alive;
    e->Invoke(3);
    EXPECT_EQ(s_Log, (Log{"int 1", "too 1", "int 3", "too 3"}));
}

// A call of another class in a typed event's pass receives the values in the event's argument array,
// which holds its earlier contents again once the pass ends, also when that call raises.
TEST_F(EventTest, OtherCallsOfATypedPassReceiveTheArgumentArray)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    e->AddListener(IntAction<&EventTarget::OnInt>(m_Target));
    // AddRuntimeCall accepts a call of any argument type, so a float call can join an int event.
    // The boxed Int32 7 is then refused by that call and not converted to a float.
    e->AddRuntimeCall(rt::NewObject<TE::ListenerCallOf<float>>(
        static_cast<rt::Object*>(m_Other),
        static_cast<void*>(rt::ClassGetMethodFromName(rt::ClassOf<EventTarget>(), "OnFloat", 1))));
    const std::string raised = apitest::Raised([&] { e->Invoke(7); });
    EXPECT_NE(raised.find("Type:System.Int32 Expected:System.Single"), std::string::npos) << raised;
    // OnInt was added first and ran before the error. OnFloat logged nothing, so the type check
    // comes before the method is called.
    EXPECT_EQ(s_Log, (Log{"int 7"}));
    // The array keeps the invoke's value: the passes share it.
    rt::Object* kept = e->m_InvokeArguments->Data()[0];
    // ASSERT ends the test here on null, which protects the unboxing that follows.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(rt::UnboxValue<int32_t>(kept), 7);
}

TEST_F(EventTest, ObjectArgumentsOfTheWrongTypeBecomeNullAndBaseMethodsWinOnPrimitiveMismatch)
{
    auto* e = rt::NewObject<EngineEvent>();
    PersistentListener* fits = Stored(e, m_Target, "OnTarget", ListenerArgumentKind::ObjectValue);
    // m_Other is an EventTarget, the very type named for the argument, so it is passed on and logs
    // "target".
    fits->m_ArgumentValues->m_ObjectValue = m_Other;
    fits->m_ArgumentValues->m_ObjectValueTypeName =
        rt::StringNew("Tests.EventTarget, EventTests, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // Shortens the type name in place, before the first invoke builds the call from it.
    fits->m_ArgumentValues->OnAfterDeserialize();
    EXPECT_EQ(rt::StringToUtf8(fits->m_ArgumentValues->m_ObjectValueTypeName),
              "Tests.EventTarget, EventTests");

    PersistentListener* wrong = Stored(e, m_Target, "OnTarget", ListenerArgumentKind::ObjectValue);
    // This object is a BaseTarget while the argument's type is EventTarget, so the listener still
    // runs but receives null and logs "target null".
    wrong->m_ArgumentValues->m_ObjectValue = rt::New<BaseTarget>();
    // The wrong object is made live, so that its type, and not a missing native object, is what
    // turns it into null.
    static_cast<BaseTarget*>(wrong->m_ArgumentValues->m_ObjectValue)->m_NativePtr = &s_Alive;
    wrong->m_ArgumentValues->m_ObjectValueTypeName = rt::StringNew("Tests.EventTarget");

    // "Take" of the target's class takes an int: an object argument passes it over for the base's.
    Stored(e, m_Target, "Take", ListenerArgumentKind::ObjectValue)->m_ArgumentValues->m_ObjectValue = m_Other;
    // With an int argument the same name selects EventTarget's own Take. The stored value is left
    // alone, since the method does not log it.
    Stored(e, m_Target, "Take", ListenerArgumentKind::IntValue);
    e->Invoke();
    EXPECT_EQ(s_Log, (Log{"target", "target null", "take object", "take int"}));
}

TEST_F(EventTest, TypeNamesAreCutBeforeTheEarliestAssemblyPart)
{
    // The rows cover different orders of the assembly parts. In the second, PublicKeyToken stands
    // before Culture: cutting at Culture alone would leave ", PublicKeyToken=abc" behind. A name
    // without such parts and an empty name stay as they are.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"A.B, Asm, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null", "A.B, Asm"},
        {"A.B, Asm, PublicKeyToken=abc, Culture=neutral", "A.B, Asm"},
        {"A.B, Asm", "A.B, Asm"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        auto* a = rt::NewObject<TE::ListenerArguments>();
        a->m_ObjectValueTypeName = rt::StringNew(c.in);
        // Saving shortens the name by the same rule as loading, which the object argument test
        // runs through OnAfterDeserialize.
        a->OnBeforeSerialize();
        EXPECT_EQ(rt::StringToUtf8(a->m_ObjectValueTypeName), c.out) << c.in;
    }
}

TEST_F(EventTest, ChangesDuringAPassTakeEffectAtTheNextInvoke)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    EventTarget::s_IntEvent = e;
    EventTarget::s_Removable = IntAction<&EventTarget::OnIntToo>(m_Other);
    EventTarget::s_Late = IntAction<&EventTarget::OnInt>(m_Other);
    // Meddle has to be added before the removable action, so that the action is still waiting its
    // turn when Meddle removes it.
    e->AddListener(IntAction<&EventTarget::Meddle>(m_Target));
    e->AddListener(EventTarget::s_Removable);
    e->Invoke(1);
    EXPECT_EQ(s_Log, (Log{"meddle 1", "too 1"})); // removed but still called; the late one is not
    s_Log.clear();
    e->Invoke(2);
    // By now the removal and the addition have both taken effect: "too" is gone and the late OnInt
    // runs. Meddle finds both pointers null and only logs.
    EXPECT_EQ(s_Log, (Log{"meddle 2", "int 2"}));
}

// The event's one argument array is shared by its passes: a nested invoke overwrites it, and the outer
// pass's remaining listeners, however they were added, receive the nested value. The next invoke starts
// from its own value again.
TEST_F(EventTest, ANestedInvokeHandsItsValueToTheOuterPassesRemainingListeners)
{
    struct Case
    {
        const char* name;
        bool stored; // the nesting listener is a stored call (called first), not an action
    };
    for (const Case c : {Case{"action", false}, Case{"stored call", true}})
    {
        s_Log.clear();
        auto* e = rt::NewObject<EngineEventOf<int32_t>>();
        EventTarget::s_IntEvent = e;
        // Nest comes before OnInt either way: as a stored call because those run first, as an
        // action because it is added first. That leaves OnInt as the remaining listener of the
        // outer pass.
        if (c.stored)
            Stored(e, m_Target, "Nest", ListenerArgumentKind::FromEvent);
        else
            e->AddListener(IntAction<&EventTarget::Nest>(m_Target));
        e->AddListener(IntAction<&EventTarget::OnInt>(m_Other));
        e->Invoke(1);
        // Nest(1) logs and invokes with 2, which logs "nest 2" and the first "int 2". The outer
        // pass then goes on to its own OnInt, which reads the shared array and logs "int 2" a
        // second time instead of "int 1".
        EXPECT_EQ(s_Log, (Log{"nest 1", "nest 2", "int 2", "int 2"})) << c.name;
        s_Log.clear();
        e->Invoke(3);
        EXPECT_EQ(s_Log, (Log{"nest 3", "int 3"})) << c.name;
    }
}

TEST_F(EventTest, RemovingAnActionTakesEveryCopyAndLeavesStoredCalls)
{
    auto* e = rt::NewObject<EngineEventOf<int32_t>>();
    Stored(e, m_Target, "OnInt", ListenerArgumentKind::FromEvent);
    e->AddListener(IntAction<&EventTarget::OnIntToo>(m_Target));
    e->AddListener(IntAction<&EventTarget::OnIntToo>(m_Target));
    e->AddListener(IntAction<&EventTarget::OnIntToo>(m_Other));
    e->Invoke(3);
    // One stored call and three runtime ones, counting the same action on m_Target twice.
    EXPECT_EQ(s_Log.size(), 4u);
    s_Log.clear();
    // A newly made delegate, not one of those added, yet it removes both copies on m_Target. The
    // copy on m_Other stays because its target differs.
    e->RemoveListener(IntAction<&EventTarget::OnIntToo>(m_Target));
    e->RemoveListener(IntAction<&EventTarget::OnInt>(m_Target)); // only stored: stored calls stay
    e->Invoke(4);
    EXPECT_EQ(s_Log, (Log{"int 4", "too 4"}));
    // rfind with position 0 can match only at the start of the text, so comparing it with 0 is a
    // prefix test. The tests below use the same form to check which exception class was raised.
    EXPECT_EQ(apitest::Raised([&] { e->RemoveListener(nullptr); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(EventTest, DeserializationRebuildsTheStoredCallsLazily)
{
    auto* e = rt::NewObject<EngineEvent>();
    Stored(e, m_Target, "OnFire", ListenerArgumentKind::NoArgument);
    e->Invoke();
    // The stored list changes after the calls were built, and nothing tells the event. The next
    // invoke still runs the old calls and logs only "fire".
    Stored(e, m_Target, "OnBase", ListenerArgumentKind::NoArgument);
    e->Invoke(); // not rebuilt yet
    e->OnAfterDeserialize();
    EXPECT_TRUE(e->m_StoredListenersDirty);
    // The built calls are discarded at once, but the new ones are made only by the next invoke.
    // The three invokes log "fire", then "fire", then "fire" and "base".
    EXPECT_EQ(e->m_RuntimeCalls->m_StoredCalls->get_Count(), 0);
    e->Invoke();
    EXPECT_EQ(s_Log, (Log{"fire", "fire", "fire", "base"}));
}

TEST_F(EventTest, TypedCallsCheckCountBeforeTypesAndTypesBeforeTheTarget)
{
    auto* call = rt::NewObject<TE::ListenerCallOf<int32_t>>(IntAction<&EventTarget::OnInt>(m_Target));
    // Builds the argument array by hand, so a call can be given counts and types that an event
    // would not produce.
    auto args = [](std::initializer_list<rt::Object*> items)
    {
        auto* a = rt::NewArray<rt::Object*>(static_cast<int32_t>(items.size()));
        int32_t i = 0;
        for (rt::Object* o : items)
            a->Data()[i++] = o;
        return a;
    };
    // An empty array and one with two nulls both fail as ArgumentException. A single null raises
    // NullReferenceException further down, so the count is checked before any element is looked
    // at.
    EXPECT_EQ(apitest::Raised([&] { call->Invoke(args({})); }).rfind("ArgumentException: ", 0), 0u);
    EXPECT_EQ(apitest::Raised(
                  [&] {
                      call->Invoke(args({nullptr, nullptr}));
                  })
                  .rfind("ArgumentException: ", 0),
              0u);
    // A string where an int is expected; the message has to name both the given and the expected
    // type.
    const std::string wrong = apitest::Raised([&] { call->Invoke(args({rt::StringNew("x")})); });
    EXPECT_NE(wrong.find("System.String"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("System.Int32"), std::string::npos) << wrong;
    EXPECT_EQ(apitest::Raised([&] { call->Invoke(args({nullptr})); }).rfind("NullReferenceException", 0), 0u);
    // With the target gone, the null element is never unboxed and the call returns quietly. The
    // string still raises after this, so the type check runs before the target check.
    m_Target->m_NativePtr = nullptr; // a destroyed target: the null element raises nothing
    EXPECT_EQ(apitest::Raised([&] { call->Invoke(args({nullptr})); }), "no exception");
    EXPECT_EQ(
        apitest::Raised([&] { call->Invoke(args({rt::StringNew("x")})); }).rfind("ArgumentException", 0), 0u);
    EXPECT_TRUE(s_Log.empty());

    // The zero-argument call ignores the array; a two-argument call passes null references on.
    auto* plain = rt::NewObject<TE::ListenerCall>(
        static_cast<rt::Object*>(m_Other),
        static_cast<void*>(rt::ClassGetMethodFromName(rt::ClassOf<EventTarget>(), "OnFire", 0)));
    // Three elements would fail the count check of a typed call; the plain call accepts them and
    // runs OnFire.
    plain->Invoke(args({nullptr, nullptr, nullptr}));
    auto* pair = rt::NewObject<TE::ListenerCallOf<rt::String*, rt::String*>>(
        static_cast<rt::Object*>(m_Other),
        static_cast<void*>(rt::ClassGetMethodFromName(rt::ClassOf<EventTarget>(), "OnPair", 2)));
    pair->Invoke(args({nullptr, rt::StringNew("b")}));
    EXPECT_EQ(s_Log, (Log{"fire", "pair null b"}));
}

TEST_F(EventTest, CallConstructionChecksTargetThenMethod)
{
    rt::Method* fire = rt::ClassGetMethodFromName(rt::ClassOf<EventTarget>(), "OnFire", 0);
    // Both arguments are null and the error names the target, so the target is checked first.
    EXPECT_EQ(apitest::Raised(
                  [&] {
                      rt::NewObject<TE::ListenerCall>(static_cast<rt::Object*>(nullptr),
                                                      static_cast<void*>(nullptr));
                  }),
              "ArgumentNullException: Value cannot be null.\nParameter name: target");
    const std::string noMethod = apitest::Raised(
        [&] {
            rt::NewObject<TE::ListenerCall>(static_cast<rt::Object*>(m_Target), static_cast<void*>(nullptr));
        });
    // The target is valid this time, so the error must be about the method; the message may not
    // mention "target".
    EXPECT_NE(noMethod.find("ArgumentNullException"), std::string::npos);
    EXPECT_EQ(noMethod.find("target"), std::string::npos);
    // OnInt needs an argument, so it cannot be bound to a call without arguments, and construction
    // raises. Which exception it is stays open here.
    rt::Method* onInt = rt::ClassGetMethodFromName(rt::ClassOf<EventTarget>(), "OnInt", 1);
    EXPECT_NE(apitest::Raised(
                  [&] {
                      rt::NewObject<TE::ListenerCall>(static_cast<rt::Object*>(m_Target),
                                                      static_cast<void*>(onInt));
                  }),
              "no exception");
    (void)fire;
}

TEST_F(EventTest, MayInvokeSkipsOnlyDestroyedEngineTargets)
{
    // The same delegate is asked before and after its target is destroyed, so the answer follows
    // the target's present state.
    auto* onEngine = rt::NewDelegate<EngineAction, &EventTarget::OnFire>(m_Other);
    EXPECT_TRUE(TE::ListenerCallBase::MayInvoke(onEngine));
    m_Other->m_NativePtr = nullptr;
    EXPECT_FALSE(TE::ListenerCallBase::MayInvoke(onEngine));
    EXPECT_EQ(
        apitest::Raised([] { TE::ListenerCallBase::MayInvoke(nullptr); }).rfind("NullReferenceException", 0),
        0u);
}
// --- the scene manager's events --------------------------------------------------------------------------

namespace scene_event_tests
{
using TE::SceneManagement::LoadSceneMode;
using TE::SceneManagement::Scene;
using TE::SceneManagement::SceneManager;
// The scene handler is a free function with its own log. No fixture clears this one.
std::vector<std::string> s_Loaded;
// Writes handle and mode together, so handle 42 loaded additively gives "42 additive".
void OnLoaded(Scene scene, LoadSceneMode mode)
{
    s_Loaded.push_back(std::to_string(scene.m_Handle) +
                       (mode == LoadSceneMode::Additive ? " additive" : " single"));
}

TEST(SceneManagerEvents, TheEngineCallsInternalSceneLoadedByNameAndItReachesTheHandlers)
{
    // A plain TEST has no fixture, and the foreign handler at the end needs EventTarget to be
    // registered.
    RegisterEventTestClasses();
    using Loaded = EngineActionOf<Scene, LoadSceneMode>;
    // The engine's way in: the static method is looked up by its name and parameter count, so
    // renaming it or changing its parameters would break this lookup.
    rt::Method* internal = rt::ClassGetMethodFromName(rt::ClassOf<SceneManager>(), "Internal_SceneLoaded", 2,
                                                      rt::MethodLookup::Static);
    ASSERT_NE(internal, nullptr);
    Scene scene{42};
    LoadSceneMode mode = LoadSceneMode::Additive;
    // The array holds the addresses of the locals, so assigning to mode later changes what the
    // next invoke passes.
    void* args[] = {&scene, &mode};
    rt::RuntimeInvoke(internal, nullptr, args, nullptr); // no handlers: nothing happens
    Loaded* handler = rt::NewDelegate<Loaded, &OnLoaded>();
    SceneManager::add_sceneLoaded(handler);
    SceneManager::add_sceneLoaded(handler);
    rt::RuntimeInvoke(internal, nullptr, args, nullptr);
    // Takes away one of the two copies, so the next invoke reaches the handler once. An
    // EngineEvent differs: its RemoveListener takes every copy.
    SceneManager::remove_sceneLoaded(handler);
    mode = LoadSceneMode::Single;
    rt::RuntimeInvoke(internal, nullptr, args, nullptr);
    SceneManager::remove_sceneLoaded(handler);
    // Once the last handler is removed the field is null again, not an empty delegate.
    EXPECT_EQ(SceneManager::sceneLoaded, nullptr);
    EXPECT_EQ(s_Loaded, (std::vector<std::string>{"42 additive", "42 additive", "42 single"}));
    // A handler of another delegate class cannot join the event.
    auto* foreign = reinterpret_cast<Loaded*>(
        rt::NewDelegate<EngineAction, &EventTarget::OnFire>(rt::New<EventTarget>()));
    // The field is filled directly, so that the foreign delegate has an existing handler to be
    // combined with.
    SceneManager::sceneLoaded = handler;
    EXPECT_NE(apitest::Raised([&] { SceneManager::add_sceneLoaded(foreign); }), "no exception");
    // The event is static, so it is cleared for the tests that run later.
    SceneManager::sceneLoaded = nullptr;
}
} // namespace scene_event_tests
} // namespace event_api_tests
