/*
 * Keeps the state of the scenery tests' objects in maps and globals beside the test engine, and
 * registers engine call bodies that read and write it. Component code under test reaches this
 * state through ordinary calls such as set_position, while the helpers at the end touch the same
 * poses directly, so both see one world. Poses are keyed by the native object and hold local
 * values; world positions are worked out on demand. Reset has to run before a test creates
 * objects, since it installs the bodies and drops the state of earlier tests.
 */
#include "game/scenery/tests/SceneryTestEngine.h"

#include <map>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"

namespace scenerytest
{
namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

struct Pose
{
    Vector3 local{};
    Vector3 scale{1, 1, 1};
    std::string tag;
    bool rendererEnabled = true;
    Color color{};
};
// An entry appears on first access with the defaults of Pose, so an object that nobody has placed
// sits at its parent's origin with scale 1 and an enabled renderer.
std::map<gametest::NativeObject*, Pose> g_poses;
std::vector<gametest::NativeObject*> g_tagged; // in tagging order
std::string g_undefinedTag;                    // a tag the project does not define (empty: none)
Screen g_screen;
Color g_lastColor{};

// The link is a GC handle in the native object. Callers take a null target to mean a root object.
GameObject* ParentOf(GameObject* g)
{
    return static_cast<GameObject*>(rt::GCHandleGetTarget(gametest::NativeOf(g)->parent));
}

Pose& PoseOf(GameObject* g)
{
    return g_poses[gametest::NativeOf(g)];
}

// Recurses to the root and adds only positions; a parent's scale has no effect. A local x of 1
// under a parent at x = 10 gives 11.
Vector3 WorldOf(GameObject* g)
{
    GameObject* parent = ParentOf(g);
    return PoseOf(g).local + (parent != nullptr ? WorldOf(parent) : Vector3{});
}

// The inverse of WorldOf: world x = 12 under a parent at 10 stores a local 2. Children keep their
// local positions and so move along.
void SetWorld(GameObject* g, Vector3 world)
{
    GameObject* parent = ParentOf(g);
    PoseOf(g).local = world - (parent != nullptr ? WorldOf(parent) : Vector3{});
}

void RegisterBodies()
{
    Register<Id::Transform_INTERNAL_get_position>([](Transform* t, Vector3* v)
                                                  { *v = WorldOf(t->get_gameObject()); });
    Register<Id::Transform_INTERNAL_set_position>([](Transform* t, Vector3* v)
                                                  { SetWorld(t->get_gameObject(), *v); });
    Register<Id::Transform_INTERNAL_get_localPosition>([](Transform* t, Vector3* v)
                                                       { *v = PoseOf(t->get_gameObject()).local; });
    Register<Id::Transform_INTERNAL_set_localPosition>([](Transform* t, Vector3* v)
                                                       { PoseOf(t->get_gameObject()).local = *v; });
    Register<Id::Transform_INTERNAL_get_localScale>([](Transform* t, Vector3* v)
                                                    { *v = PoseOf(t->get_gameObject()).scale; });
    Register<Id::Transform_INTERNAL_set_localScale>([](Transform* t, Vector3* v)
                                                    { PoseOf(t->get_gameObject()).scale = *v; });
    Register<Id::GameObject_set_tag>(
        [](GameObject* g, rt::String* tag)
        {
            PoseOf(g).tag = rt::StringToUtf8(tag);
            g_tagged.push_back(gametest::NativeOf(g));
        });
    Register<Id::GameObject_FindGameObjectsWithTag>(
        [](rt::String* tag) -> rt::Array<GameObject*>*
        {
            const std::string wanted = rt::StringToUtf8(tag);
            // The lookup raises before any search. An empty g_undefinedTag switches this off.
            if (!g_undefinedTag.empty() && wanted == g_undefinedTag)
                rt::Raise(rt::ExceptionNew(rt::ClassOf<rt::Exception>(),
                                           rt::StringNew(("Tag: " + wanted + " is not defined.").c_str())));
            std::vector<GameObject*> found;
            for (gametest::NativeObject* native : g_tagged)
            {
                auto* g = rt::As<GameObject>(rt::GCHandleGetTarget(native->wrapper));
                // Destroyed objects remain in g_tagged, so those whose wrapper or native pointer
                // is gone are skipped. The tag is compared as it is now, not as it was when the
                // object was listed.
                if (g != nullptr && g->m_NativePtr != nullptr && g_poses[native].tag == wanted)
                    found.push_back(g);
            }
            // A tag without objects gives an empty array, not null.
            auto* out = rt::NewArray<GameObject*>(static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                (*out)[static_cast<int32_t>(i)] = found[i];
            return out;
        });
    Register<Id::Renderer_get_enabled>([](Renderer* r) -> bool
                                       { return PoseOf(r->get_gameObject()).rendererEnabled; });
    // The renderer's own material shares the renderer's native object, so its colour lands in the
    // object's pose.
    Register<Id::Renderer_get_material>(
        [](Renderer* r) -> Material*
        {
            auto* m = static_cast<Material*>(rt::ObjectNew(rt::ClassOf<Material>()));
            // Each call returns a new wrapper, but all wrappers for one renderer share its native
            // object and therefore one colour.
            m->m_NativePtr = r->m_NativePtr;
            return m;
        });
    // Every property name gets the same id, and SetColor ignores the id, so a colour set under any
    // name is recorded.
    Register<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 1; });
    Register<Id::Material_INTERNAL_CALL_SetColor>(
        [](Material* m, int32_t, Color* c)
        {
            // The way back from material to pose: the shared native object holds a handle to its
            // game object. The extra copy in g_lastColor outlives that object.
            auto* native = static_cast<gametest::NativeObject*>(m->m_NativePtr);
            PoseOf(static_cast<GameObject*>(rt::GCHandleGetTarget(native->gameObject))).color = *c;
            g_lastColor = *c;
        });
    Register<Id::Screen_get_width>([]() -> int32_t { return g_screen.width; });
    Register<Id::Screen_get_height>([]() -> int32_t { return g_screen.height; });
    Register<Id::Input_GetKeyDownInt>([](int32_t key) -> bool { return key == 114 && g_screen.keyDown; });
    // A fixed value is returned as it is, without fitting it to lo and hi. With the default of -1,
    // a range of 2 to 6 gives 4.
    Register<Id::Random_Range>(
        [](float lo, float hi) -> float
        { return g_screen.randomValue >= 0.0f ? g_screen.randomValue : (lo + hi) * 0.5f; });
    Register<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
}
} // namespace

Screen& ScreenState()
{
    return g_screen;
}

void Reset()
{
    gametest::ResetEngine();
    RegisterBodies();
    // Poses are keyed by address. If they outlived the reset, a new object at a reused address
    // would inherit an old pose.
    g_poses.clear();
    g_tagged.clear();
    g_undefinedTag.clear();
    g_screen = Screen{};
}

Component* CreateAt(rt::Class* klass, Vector3 position)
{
    Component* c = gametest::CreateComponent(klass);
    // Writing the local position is enough because the new object has no parent yet, so local and
    // world are equal.
    PoseOf(c->get_gameObject()).local = position;
    return c;
}

void SetTag(Component* component, const char* tag)
{
    component->get_gameObject()->set_tag(rt::StringNew(tag));
}

void SetParent(Component* child, Component* parent)
{
    // The local position stays, so the world position changes: a child placed at x = 5 is at 15
    // once its parent stands at 10.
    gametest::NativeOf(child->get_gameObject())->parent = rt::GCHandleNew(parent->get_gameObject());
}

Vector3 WorldPosition(Component* component)
{
    return WorldOf(component->get_gameObject());
}

Vector3 LocalScale(Component* component)
{
    return PoseOf(component->get_gameObject()).scale;
}

void Move(Component* component, Vector3 world)
{
    SetWorld(component->get_gameObject(), world);
}

Component* AddRenderer(Component* component, bool enabled)
{
    // The flag belongs to the game object's pose, so all renderers on one object share it.
    PoseOf(component->get_gameObject()).rendererEnabled = enabled;
    static rt::Class* meshRenderer = rt::ClassFromName("TorvoEngine", "MeshRenderer");
    return gametest::AddSibling(component, meshRenderer);
}

Color RendererColor(Component* component)
{
    return PoseOf(component->get_gameObject()).color;
}

Color LastColor()
{
    return g_lastColor;
}
void SetUndefinedTag(const char* tag)
{
    g_undefinedTag = tag;
}
} // namespace scenerytest
