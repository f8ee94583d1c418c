/*
 * Describes the test types to the runtime under the "Game" namespace of one image, and holds a few
 * method bodies and helpers the tests call. TestImage goes through RegisterTestClasses, which runs
 * RegisterAll once for the process; that fills g_image and finishes with ImageSetupAll.
 * RunOnAttachedThread runs a callback on a fresh thread attached to the runtime, and CollectUntil
 * builds on it to poll a condition. Registration and attaching both call into the runtime, so they
 * belong after RuntimeInit.
 */
#include "TestClasses.h"

#include <mutex>
#include <thread>

namespace rttest
{

rt::String* Derived::Describe(rt::String* prefix, Base* who)
{
    // A null who is accepted and printed as text: prefix "p" gives "p:7" for a baseValue of 7 and
    // "p:null" for null.
    std::string s = rt::StringToUtf8(prefix) + ":" + (who ? std::to_string(who->baseValue) : "null");
    return rt::StringNew(s.c_str());
}

void Derived::Throw()
{
    // The message carries baseValue, so a test can tell which instance the call reached: 7 gives
    // "Throw called on 7".
    rt::RaiseInvalidOperationException("Throw called on %d", baseValue);
}

rt::Iterator Spawner::Run(int32_t count)
{
    // Run(3) yields 0, 1, 2 and then the null below, four yields for three steps. A count of zero
    // or less goes straight to the null.
    for (int32_t i = 0; i < count; ++i)
    {
        // Counted before the yield, so the consumer already sees the new total when it receives i.
        // The total is a member and keeps growing over several runs on one Spawner.
        ++steps;
        co_yield i;
    }
    co_yield nullptr;
}

rt::Iterator Spawner::Fail()
{
    // The first step succeeds; the exception comes only when the coroutine is resumed after it.
    co_yield nullptr;
    // steps is read at the moment of raising and is not changed here, so the message shows the
    // total left by earlier Run steps.
    rt::RaiseArgumentException("what", "coroutine failed at step %d", steps);
}

namespace
{
// Null until RegisterAll has run; read it through TestImage, which registers first.
rt::Image* g_image = nullptr;

void RegisterAll()
{
    using namespace rt;
    Image* img = ImageGetOrCreate("RuntimeTests.dll");
    g_image = img;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;

    ClassBuilder<Vec3>(img, "Game", "Vec3", PS)
        .TORVO_RT_FIELD(Vec3, x)
        .TORVO_RT_FIELD(Vec3, y)
        .TORVO_RT_FIELD(Vec3, z)
        .TORVO_RT_METHOD(Vec3, Length2)
        .TORVO_RT_METHOD(Vec3, Scale);
    ClassBuilder<Mode>(img, "Game", "Mode")
        .value("Off", Mode::Off)
        .value("On", Mode::On)
        .value("Blink", Mode::Blink);
    ClassBuilder<Small>(img, "Game", "Small").value("A", Small::A).value("B", Small::B);
    ClassBuilder<Wide>(img, "Game", "Wide").value("X", Wide::X);
    ClassBuilder<SerializeField, Attribute>(img, "Game", "SerializeField");
    ClassBuilder<MenuAttribute, Attribute>(img, "Game", "MenuAttribute")
        .TORVO_RT_FIELD(MenuAttribute, path)
        .TORVO_RT_FIELD(MenuAttribute, order);

    // "Run" is registered twice, for Run and RunWith, so the name alone does not identify one
    // method.
    ClassBuilder<Base>(img, "Game", "Base", PS)
        .TORVO_RT_FIELD(Base, baseValue)
        .TORVO_RT_FIELD(Base, name, FieldAttr::Private, {Attr<SerializeField>()})
        .TORVO_RT_STATIC_FIELD(Base, s_counter)
        .TORVO_RT_STATIC_FIELD(Base, s_root)
        .constant("kLimit", int32_t(5))
        .attribute(Attr<MenuAttribute>(
            []() -> Object*
            {
                // This factory fills in the attribute's fields, while the MenuAttribute on GetBody
                // below is given without one.
                auto* m = New<MenuAttribute>();
                m->path = StringNew("Game/Base");
                m->order = 3;
                return m;
            }))
        .constructor<&Base::Ctor>()
        .TORVO_RT_METHOD(Base, GetBody, MethodAttr::Public | MethodAttr::Virtual, {Attr<MenuAttribute>()})
        .TORVO_RT_METHOD(Base, Only)
        .TORVO_RT_METHOD(Base, Run)
        .method<&Base::RunWith>("Run")
        .TORVO_RT_METHOD(Base, Twice, MethodAttr::Public, {Attr<SerializeField>()});

    // Three entries share the name "Run" here: a generic definition, RunWith and Run, with RunWith
    // ahead of Run, the reverse of Base. "Mixed" likewise names both a static and another method.
    // GetBody is registered again with SerializeField in place of Base's MenuAttribute.
    ClassBuilder<Derived, Base>(img, "Game", "Derived", PS)
        .TORVO_RT_FIELD(Derived, speed)
        .TORVO_RT_FIELD(Derived, flag)
        .TORVO_RT_FIELD(Derived, pos)
        .TORVO_RT_FIELD(Derived, other)
        .TORVO_RT_FIELD(Derived, numbers)
        .TORVO_RT_FIELD(Derived, names)
        .TORVO_RT_FIELD(Derived, mode)
        .TORVO_RT_FIELD(Derived, small)
        .TORVO_RT_FIELD(Derived, big, FieldAttr::Public | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Derived, letter)
        .TORVO_RT_FIELD(Derived, native, FieldAttr::Private)
        .genericMethodDefinition("Run", 0)
        .TORVO_RT_METHOD(Derived, GetBody, MethodAttr::Public | MethodAttr::Virtual, {Attr<SerializeField>()})
        .method<&Derived::RunWith>("Run")
        .TORVO_RT_METHOD(Derived, Run)
        .TORVO_RT_METHOD(Derived, Stat)
        .method<&Derived::MixedStatic>("Mixed")
        .TORVO_RT_METHOD(Derived, Mixed)
        .TORVO_RT_METHOD(Derived, Add)
        .TORVO_RT_METHOD(Derived, MakeVec)
        .TORVO_RT_METHOD(Derived, Describe)
        .TORVO_RT_METHOD(Derived, Bump)
        .TORVO_RT_METHOD(Derived, SetMode)
        .TORVO_RT_METHOD(Derived, IsOn)
        .TORVO_RT_METHOD(Derived, Byte)
        .TORVO_RT_METHOD(Derived, Long)
        .TORVO_RT_METHOD(Derived, Dbl)
        .TORVO_RT_METHOD(Derived, Throw);
    // Adds no members of its own, and its flags leave out the Serializable that Derived has.
    ClassBuilder<Sealed, Derived>(img, "Game", "Sealed", TypeAttr::Public | TypeAttr::Sealed);

    // MoveNext is registered as private under its full interface name, the form .NET gives an
    // explicit interface implementation; get_Current is the usual name of a property getter.
    ClassBuilder<Counter>(img, "Game", "Counter")
        .implements<IEnumerator>()
        .TORVO_RT_FIELD(Counter, n)
        .TORVO_RT_FIELD(Counter, limit)
        .TORVO_RT_FIELD(Counter, current)
        .method<&Counter::MoveNext>("System.Collections.IEnumerator.MoveNext",
                                    MethodAttr::Private | MethodAttr::Virtual)
        .method<&Counter::Current>("get_Current", MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(Counter, Reset, MethodAttr::Public | MethodAttr::Virtual);

    ClassBuilder<Outer>(img, "Game", "Outer");
    ClassBuilder<Inner>(img, "Game", "Inner").nestedIn<Outer>().TORVO_RT_FIELD(Inner, value);

    ClassBuilder<Finalizable>(img, "Game", "Finalizable")
        .TORVO_RT_FIELD(Finalizable, id)
        .finalizer<&Finalizable::Finalize>();
    ClassBuilder<ThrowingFinalizable, Finalizable>(img, "Game", "ThrowingFinalizable")
        .finalizer<&ThrowingFinalizable::Finalize>();

    ClassBuilder<Node>(img, "Game", "Node")
        .TORVO_RT_FIELD(Node, id)
        .TORVO_RT_FIELD(Node, next)
        .TORVO_RT_FIELD(Node, children)
        .TORVO_RT_FIELD(Node, any)
        .TORVO_RT_FIELD(Node, link);
    ClassBuilder<Holder>(img, "Game", "Holder").TORVO_RT_FIELD(Holder, tag).TORVO_RT_FIELD(Holder, node);
    ClassBuilder<NodeBox>(img, "Game", "NodeBox")
        .TORVO_RT_FIELD(NodeBox, holders)
        .TORVO_RT_FIELD(NodeBox, inlineHolder);

    ClassBuilder<WithStatic>(img, "Game", "WithStatic")
        .TORVO_RT_STATIC_FIELD(WithStatic, s_value)
        .staticConstructor(&WithStatic::Cctor);
    // Registers a field but no constructor, although its parent Base has one.
    ClassBuilder<NoCtor, Base>(img, "Game", "NoCtor").TORVO_RT_FIELD(NoCtor, extra);

    RegisterDelegate<IntHandler>(img, "Game", "IntHandler");
    RegisterDelegate<OtherHandler>(img, "Game", "OtherHandler");
    RegisterDelegate<StringFunc>(img, "Game", "StringFunc");
    ClassBuilder<Listener>(img, "Game", "Listener")
        .TORVO_RT_FIELD(Listener, letter)
        .TORVO_RT_STATIC_FIELD(Listener, s_event)
        .TORVO_RT_METHOD(Listener, OnEvent)
        .TORVO_RT_METHOD(Listener, OnEventThrow)
        .TORVO_RT_METHOD(Listener, OnStatic)
        .TORVO_RT_METHOD(Listener, Echo);

    ClassBuilder<Spawner>(img, "Game", "Spawner")
        .TORVO_RT_FIELD(Spawner, steps)
        .TORVO_RT_METHOD(Spawner, Run)
        .TORVO_RT_METHOD(Spawner, Fail);

    // Stays last, after the builders above have added their types to the image.
    ImageSetupAll(img);
}
} // namespace

void RegisterTestClasses()
{
    static std::once_flag once;
    // Threads that arrive during the first registration wait here until it is complete, so none
    // continues with a half-filled image.
    std::call_once(once, RegisterAll);
}

rt::Image* TestImage()
{
    RegisterTestClasses();
    return g_image;
}

void RunOnAttachedThread(const std::function<void()>& fn)
{
    // Capturing by reference works because the join below keeps fn alive until the thread has
    // ended.
    std::thread t(
        [&]
        {
            // fn runs between attach and detach, so it can use the runtime. It must handle its own
            // exceptions: one that escapes a std::thread function ends the process.
            rt::Thread* self = rt::ThreadAttach(rt::DomainGet());
            fn();
            rt::ThreadDetach(self);
        });
    t.join();
}

bool CollectUntil(const std::function<bool()>& done, int rounds)
{
    // The condition is checked on a helper thread so that no pointer it reads stays behind on
    // this thread's stack, where the conservative scan would see it.
    bool result = false;
    // Stops at the first true result: if done succeeds on its third call, three rounds run even
    // when ten are allowed. With rounds at zero, done is never called and the result is false.
    for (int i = 0; i < rounds && !result; ++i)
    {
        rt::GCWaitForPendingFinalizers();
        // The helper thread is joined before this returns, so the loop condition reads result
        // without a race.
        RunOnAttachedThread([&] { result = done(); });
    }
    return result;
}

} // namespace rttest
