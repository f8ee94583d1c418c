/*
 * Defines the script component and attribute fixtures that the engine API tests run against. Mover
 * changes its transform by known amounts, so a test can tell from the position and from steps
 * which parts ran. RegisterApiTestClasses describes the fixtures to the runtime, with each fixture
 * base ahead of its subclasses, and sets up the image once all of them are declared.
 */
#include "engine/scripting/api/tests/ApiTestClasses.h"

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace apitest
{
using namespace TorvoEngine;

void Mover::Awake()
{
    rt::Frame frame;
    get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
}

void Mover::Update()
{
    rt::Frame frame;
    Transform* t = get_transform();
    t->Translate(Vector3{0.0f, 1.0f, 0.0f}, Space::World);
}

rt::Iterator Mover::Run()
{
    // Each pass adds 1 to steps and 1 to z, then yields. Starting from steps 0 that makes 3, and
    // the final 10, added only once the coroutine is resumed after the wait, makes 13.
    for (int32_t i = 0; i < 3; ++i)
    {
        ++steps;
        get_transform()->Translate(Vector3{0.0f, 0.0f, 1.0f}, Space::World);
        co_yield nullptr;
    }
    co_yield rt::NewObject<WaitForSeconds>(0.5f);
    steps += 10;
}

void Mover::CaptureTrace()
{
    // The lookup goes by name and a parameter count of 0, so renaming the method would still
    // compile but break this at run time.
    rt::Method* extract = rt::ClassGetMethodFromName(rt::ClassOf<StackTraceUtility>(), "ExtractStackTrace", 0,
                                                     rt::MethodLookup::Static);
    lastTrace = static_cast<rt::String*>(rt::RuntimeInvoke(extract, nullptr, nullptr, nullptr));
}

namespace
{
rt::Object* RequireRigid()
{
    auto* a = rt::New<RequiredComponentsAttribute>();
    a->m_Type0 = static_cast<rt::ReflectionType*>(TypeOf<Rigid>());
    return a;
}
rt::Object* RequireTwo()
{
    auto* a = rt::New<RequiredComponentsAttribute>();
    a->m_Type0 = static_cast<rt::ReflectionType*>(TypeOf<Transform>());
    // m_Type1 is not assigned, which leaves a gap between the two required types.
    a->m_Type2 = static_cast<rt::ReflectionType*>(TypeOf<Rigid>());
    return a;
}
} // namespace

void RegisterApiTestClasses()
{
    using namespace rt;
    Image* img = ImageGetOrCreate("ApiTests.dll");
    ClassBuilder<DerivedRect, TorvoEngine::RectTransform>(img, "Tests", "DerivedRect");
    ClassBuilder<Rigid, Component>(img, "Tests", "Rigid");
    ClassBuilder<Unaddable, Component>(img, "Tests", "Unaddable");
    ClassBuilder<Mover, MonoBehaviour>(img, "Tests", "Mover")
        .TORVO_RT_FIELD(Mover, steps)
        .TORVO_RT_FIELD(Mover, lastArgument)
        .TORVO_RT_FIELD(Mover, lastTrace)
        .TORVO_RT_METHOD(Mover, Awake)
        .TORVO_RT_METHOD(Mover, Update)
        .TORVO_RT_METHOD(Mover, Run)
        .TORVO_RT_METHOD(Mover, Go, MethodAttr::Private)
        .TORVO_RT_METHOD(Mover, GoWith, MethodAttr::Private)
        .TORVO_RT_METHOD(Mover, CaptureTrace);
    ClassBuilder<AttrBase, MonoBehaviour>(img, "Tests", "AttrBase")
        .attribute(Attr<SingleComponentAttribute>());
    ClassBuilder<AttrMid, AttrBase>(img, "Tests", "AttrMid")
        .attribute(Attr<RequiredComponentsAttribute>(&RequireRigid))
        .attribute(Attr<EditModeAttribute>());
    ClassBuilder<AttrLeaf, AttrMid>(img, "Tests", "AttrLeaf")
        .attribute(Attr<RequiredComponentsAttribute>(&RequireTwo));
    // Takes the same requirement as AttrLeaf but has no attributed fixture above it.
    ClassBuilder<AttrDirect, MonoBehaviour>(img, "Tests", "AttrDirect")
        .attribute(Attr<RequiredComponentsAttribute>(&RequireTwo));
    ImageSetupAll(img);
}
} // namespace apitest
