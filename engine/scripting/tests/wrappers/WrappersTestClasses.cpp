/*
 * Supplies the bodies and runtime registration of the script classes used by the wrapper tests.
 * Most script methods append a line to the shared list behind Calls(), so a test can tell from its
 * contents which methods ran and in what order. RegisterWrappersTestClasses describes the classes
 * to the runtime under two images, and RegisterWrappersTestEngineClasses registers the native
 * Rigidbody2D with the object system. Klass and TypeOf then find the registered classes by
 * namespace and name, so they are of use only once the runtime has started.
 */
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectOperations.h"

TORVO_IMPLEMENT_CLASS(wrtest::Rigidbody2D, "Rigidbody2D")

namespace wrtest
{
// The list is a function-local static, built on the first call and shared by all tests in the
// process. Nothing in this file empties it, so a test that compares the whole list has to clear it
// first.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void ScriptScriptableObject::Ctor()
{
    CompleteScriptableObjectConstruction(reinterpret_cast<ScriptingObjectPtr>(this));
}

void Enemy::OnHit(int32_t amount)
{
    hits += amount;
    Calls().push_back("Enemy.OnHit " + std::to_string(amount));
}

void Helper::OnHit(int32_t amount)
{
    // The entry is recorded before the callback runs, and no member is touched after it, because
    // s_onHit may destroy the object this method runs on.
    Calls().push_back("Helper.OnHit " + std::to_string(amount));
    if (s_onHit)
        s_onHit(this);
}

// Leaves no entry in Calls(), unlike Boot::Throws, so only the exception shows that it ran.
void Helper::Throws()
{
    rt::RaiseInvalidOperationException("helper failed");
}

void Boot::Early()
{
    Calls().push_back("Boot.Early");
}
void Boot::Late()
{
    Calls().push_back("Boot.Late");
}
void Boot::Throws()
{
    Calls().push_back("Boot.Throws");
    rt::RaiseInvalidOperationException("boot failed");
}
void Boot::WithArgument(int32_t)
{
    // The entry leaves out the argument, so a test can see that the call happened but not with
    // which value.
    Calls().push_back("Boot.WithArgument");
}
void Boot::Instance()
{
    Calls().push_back("Boot.Instance");
}

rt::Object* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(rt::Object* type)
{
    rt::Class* helper = rt::ClassFromName("Game", "Helper");
    // Type objects are compared by address. Helper's type is its own answer, and null for other
    // types means that no limit applies.
    return type == rt::ClassGetTypeObject(helper) ? type : nullptr;
}

rt::Array<rt::Object*>* AttributeHelperEngine::GetRequiredComponents(rt::Object* type)
{
    // Only Boss's own type object matches; Enemy, its base, gets null, which stands for no
    // requirements.
    if (type != rt::ClassGetTypeObject(rt::ClassFromName("Game", "Boss")))
        return nullptr;
    rt::Array<rt::Object*>* types = rt::NewArray<rt::Object*>(1);
    (*types)[0] = rt::ClassGetTypeObject(rt::ClassFromName("TorvoEngine", "Rigidbody2D"));
    return types;
}

// Bases and interfaces are registered before the classes that name them, so a new class belongs
// below its base.
void RegisterWrappersTestClasses()
{
    using namespace rt;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<ScriptObject>(engine, "TorvoEngine", "Object")
        .TORVO_RT_FIELD(ScriptObject, m_CachedPtr, FieldAttr::Private);
    ClassBuilder<ScriptComponent, ScriptObject>(engine, "TorvoEngine", "Component");
    ClassBuilder<ScriptTransform, ScriptComponent>(engine, "TorvoEngine", "Transform");
    ClassBuilder<ScriptGameObject, ScriptObject>(engine, "TorvoEngine", "GameObject");
    ClassBuilder<ScriptBehaviour, ScriptComponent>(engine, "TorvoEngine", "Behaviour");
    ClassBuilder<ScriptMonoBehaviour, ScriptBehaviour>(engine, "TorvoEngine", "MonoBehaviour");
    ClassBuilder<ScriptScriptableObject, ScriptObject>(engine, "TorvoEngine", "ScriptableObject")
        .constructor<&ScriptScriptableObject::Ctor>();
    ClassBuilder<ScriptTextAsset, ScriptObject>(engine, "TorvoEngine", "TextAsset");
    ClassBuilder<AttributeHelperEngine>(engine, "TorvoEngine", "AttributeHelperEngine")
        .TORVO_RT_METHOD(AttributeHelperEngine, GetParentTypeDisallowingMultipleInclusion)
        .TORVO_RT_METHOD(AttributeHelperEngine, GetRequiredComponents);

    Image* game = ImageGetOrCreate("Assembly-CSharp.dll");
    ClassBuilder<IDamageable>(game, "Game", "IDamageable", TypeAttr::Interface);
    ClassBuilder<IPhysical>(game, "Game", "IPhysical", TypeAttr::Interface);
    // Belongs to the engine image but implements an interface of the game image, which is why it
    // comes after IPhysical and not with the other engine classes.
    ClassBuilder<ScriptRigidbody2D, ScriptComponent>(engine, "TorvoEngine", "Rigidbody2D")
        .implements<IPhysical>();
    ClassBuilder<Enemy, ScriptMonoBehaviour>(game, "Game", "Enemy")
        .TORVO_RT_FIELD(Enemy, hits)
        .implements<IDamageable>()
        .TORVO_RT_METHOD(Enemy, OnHit);
    ClassBuilder<Boss, Enemy>(game, "Game", "Boss");
    ClassBuilder<Helper, ScriptMonoBehaviour>(game, "Game", "Helper")
        .TORVO_RT_METHOD(Helper, OnHit)
        .TORVO_RT_METHOD(Helper, Throws);
    ClassBuilder<Settings, ScriptScriptableObject>(game, "Game", "Settings").TORVO_RT_FIELD(Settings, level);
    // The namespace is "Game.Boot" and the class name "Boot", so a lookup needs Klass("Game.Boot",
    // "Boot").
    ClassBuilder<Boot>(game, "Game.Boot", "Boot")
        .TORVO_RT_METHOD(Boot, Early)
        .TORVO_RT_METHOD(Boot, Late)
        .TORVO_RT_METHOD(Boot, Throws)
        .TORVO_RT_METHOD(Boot, WithArgument)
        .TORVO_RT_METHOD(Boot, Instance);
    ClassBuilder<BootChild, Boot>(game, "Game.Boot", "BootChild");
    // Setup waits until both images hold all their classes, since Rigidbody2D joins the engine
    // image late and refers to the game image.
    ImageSetupAll(engine);
    ImageSetupAll(game);
}

void RegisterWrappersTestEngineClasses()
{
    RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}

ScriptingClassPtr Klass(const char* nameSpace, const char* name)
{
    return Scripting::ClassFromName(nameSpace, name);
}

ScriptingObjectPtr TypeOf(const char* nameSpace, const char* name)
{
    return Scripting::ClassGetTypeObject(Klass(nameSpace, name));
}
} // namespace wrtest
