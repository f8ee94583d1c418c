#include "TestClasses.h"

#include <mutex>
#include <thread>

namespace rttest
{

rt::String* Derived::Describe(rt::String* prefix, Base* who)
{
    std::string s = rt::StringToUtf8(prefix) + ":" + (who ? std::to_string(who->baseValue) : "null");
    return rt::StringNew(s.c_str());
}

void Derived::Throw()
{
    rt::RaiseInvalidOperationException("Throw called on %d", baseValue);
}

rt::Iterator Spawner::Run(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ++steps;
        co_yield i;
    }
    co_yield nullptr;
}

rt::Iterator Spawner::Fail()
{
    co_yield nullptr;
    rt::RaiseArgumentException("what", "coroutine failed at step %d", steps);
}

namespace
{
rt::Image* g_image = nullptr;

void RegisterAll()
{
    using namespace rt;
    Image* img = ImageGetOrCreate("RuntimeTests.dll");
    g_image = img;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;

    ClassBuilder<Vec3>(img, "Game", "Vec3", PS)
        .field("x", &Vec3::x)
        .field("y", &Vec3::y)
        .field("z", &Vec3::z)
        .method<&Vec3::Length2>("Length2")
        .method<&Vec3::Scale>("Scale");
    ClassBuilder<Mode>(img, "Game", "Mode")
        .value("Off", Mode::Off)
        .value("On", Mode::On)
        .value("Blink", Mode::Blink);
    ClassBuilder<Small>(img, "Game", "Small").value("A", Small::A).value("B", Small::B);
    ClassBuilder<Wide>(img, "Game", "Wide").value("X", Wide::X);
    ClassBuilder<SerializeField, Attribute>(img, "Game", "SerializeField");
    ClassBuilder<MenuAttribute, Attribute>(img, "Game", "MenuAttribute")
        .field("path", &MenuAttribute::path)
        .field("order", &MenuAttribute::order);

    ClassBuilder<Base>(img, "Game", "Base", PS)
        .field("baseValue", &Base::baseValue)
        .field("name", &Base::name, FieldAttr::Private, {Attr<SerializeField>()})
        .staticField("s_counter", &Base::s_counter)
        .staticField("s_root", &Base::s_root)
        .constant("kLimit", int32_t(5))
        .attribute(Attr<MenuAttribute>(
            []() -> Object*
            {
                auto* m = New<MenuAttribute>();
                m->path = StringNew("Game/Base");
                m->order = 3;
                return m;
            }))
        .constructor<&Base::Ctor>()
        .method<&Base::GetBody>("GetBody", MethodAttr::Public | MethodAttr::Virtual, {Attr<MenuAttribute>()})
        .method<&Base::Only>("Only")
        .method<&Base::Run>("Run")
        .method<&Base::RunWith>("Run")
        .method<&Base::Twice>("Twice", MethodAttr::Public, {Attr<SerializeField>()});

    ClassBuilder<Derived, Base>(img, "Game", "Derived", PS)
        .field("speed", &Derived::speed)
        .field("flag", &Derived::flag)
        .field("pos", &Derived::pos)
        .field("other", &Derived::other)
        .field("numbers", &Derived::numbers)
        .field("names", &Derived::names)
        .field("mode", &Derived::mode)
        .field("small", &Derived::small)
        .field("big", &Derived::big, FieldAttr::Public | FieldAttr::NotSerialized)
        .field("letter", &Derived::letter)
        .field("native", &Derived::native, FieldAttr::Private)
        .genericMethodDefinition("Run", 0)
        .method<&Derived::GetBody>("GetBody", MethodAttr::Public | MethodAttr::Virtual, {Attr<SerializeField>()})
        .method<&Derived::RunWith>("Run")
        .method<&Derived::Run>("Run")
        .method<&Derived::Stat>("Stat")
        .method<&Derived::MixedStatic>("Mixed")
        .method<&Derived::Mixed>("Mixed")
        .method<&Derived::Add>("Add")
        .method<&Derived::MakeVec>("MakeVec")
        .method<&Derived::Describe>("Describe")
        .method<&Derived::Bump>("Bump")
        .method<&Derived::SetMode>("SetMode")
        .method<&Derived::IsOn>("IsOn")
        .method<&Derived::Byte>("Byte")
        .method<&Derived::Long>("Long")
        .method<&Derived::Dbl>("Dbl")
        .method<&Derived::Throw>("Throw");
    ClassBuilder<Sealed, Derived>(img, "Game", "Sealed", TypeAttr::Public | TypeAttr::Sealed);

    ClassBuilder<Counter>(img, "Game", "Counter")
        .implements<IEnumerator>()
        .field("n", &Counter::n)
        .field("limit", &Counter::limit)
        .field("current", &Counter::current)
        .method<&Counter::MoveNext>("System.Collections.IEnumerator.MoveNext",
                                    MethodAttr::Private | MethodAttr::Virtual)
        .method<&Counter::Current>("get_Current", MethodAttr::Public | MethodAttr::Virtual)
        .method<&Counter::Reset>("Reset", MethodAttr::Public | MethodAttr::Virtual);

    ClassBuilder<Outer>(img, "Game", "Outer");
    ClassBuilder<Inner>(img, "Game", "Inner").nestedIn<Outer>().field("value", &Inner::value);

    ClassBuilder<Finalizable>(img, "Game", "Finalizable")
        .field("id", &Finalizable::id)
        .finalizer<&Finalizable::Finalize>();
    ClassBuilder<ThrowingFinalizable, Finalizable>(img, "Game", "ThrowingFinalizable")
        .finalizer<&ThrowingFinalizable::Finalize>();

    ClassBuilder<Node>(img, "Game", "Node")
        .field("id", &Node::id)
        .field("next", &Node::next)
        .field("children", &Node::children)
        .field("any", &Node::any)
        .field("link", &Node::link);
    ClassBuilder<Holder>(img, "Game", "Holder").field("tag", &Holder::tag).field("node", &Holder::node);
    ClassBuilder<NodeBox>(img, "Game", "NodeBox")
        .field("holders", &NodeBox::holders)
        .field("inlineHolder", &NodeBox::inlineHolder);

    ClassBuilder<WithStatic>(img, "Game", "WithStatic")
        .staticField("s_value", &WithStatic::s_value)
        .staticConstructor(&WithStatic::Cctor);
    ClassBuilder<NoCtor, Base>(img, "Game", "NoCtor").field("extra", &NoCtor::extra);

    RegisterDelegate<IntHandler>(img, "Game", "IntHandler");
    RegisterDelegate<OtherHandler>(img, "Game", "OtherHandler");
    RegisterDelegate<StringFunc>(img, "Game", "StringFunc");
    ClassBuilder<Listener>(img, "Game", "Listener")
        .field("letter", &Listener::letter)
        .staticField("s_event", &Listener::s_event)
        .method<&Listener::OnEvent>("OnEvent")
        .method<&Listener::OnEventThrow>("OnEventThrow")
        .method<&Listener::OnStatic>("OnStatic")
        .method<&Listener::Echo>("Echo");

    ClassBuilder<Spawner>(img, "Game", "Spawner")
        .field("steps", &Spawner::steps)
        .method<&Spawner::Run>("Run")
        .method<&Spawner::Fail>("Fail");

    ImageSetupAll(img);
}
} // namespace

void RegisterTestClasses()
{
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

rt::Image* TestImage()
{
    RegisterTestClasses();
    return g_image;
}

void RunOnAttachedThread(const std::function<void()>& fn)
{
    std::thread t(
        [&]
        {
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
    for (int i = 0; i < rounds && !result; ++i)
    {
        rt::GCWaitForPendingFinalizers();
        RunOnAttachedThread([&] { result = done(); });
    }
    return result;
}

} // namespace rttest
