/*
 * Supplies the script-side classes that the tests find by assembly, namespace and name, and
 * registers them with the runtime. Many method bodies are empty because a test needs just the
 * signature; the others add a line to one shared call log, or yield to become iterators. The
 * registration function fills three images in turn: the engine types, the game scripts built on
 * them, and a second script assembly with a clashing name. Parents are registered ahead of their
 * children throughout. A native component class at the end has its own registration function.
 */
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestClasses.h"

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

namespace smtest
{
namespace
{
// Read at each call of RegisterUECatcher and kept until set again, so a test that turns it on
// affects later ones unless it turns it off.
bool g_CatcherThrows = false;
// Its address goes to the builder of IUsable along with the method name, because an interface
// method has no body to register.
rt::Method* g_UseMethod = nullptr;

// A class of the same name as one of the core library, in a game assembly.
struct FakeArrayList : rt::Object
{
};
} // namespace

// One log for the whole process, in call order. It is returned by reference so that a test can
// clear it as well as read it, and is created on first use.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

void SetCatcherThrows(bool throws)
{
    g_CatcherThrows = throws;
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    rt::Frame frame;
    // Logged before the possible throw, so a refused registration still counts as a call.
    Calls().push_back("RegisterUECatcher");
    if (g_CatcherThrows)
        rt::RaiseInvalidOperationException("catcher refused");
}

// The log lines carry a class prefix, so a test can see which class's method ran as well as which
// message.
void Recorder::Update()
{
    Calls().push_back("Recorder.Update");
}
void Recorder::Awake()
{
    Calls().push_back("Recorder.Awake");
}
void Recorder::OnEnable()
{
    Calls().push_back("Recorder.OnEnable");
}
// The parameter is the whole point: Update must take none.
void BadUpdateParameter::Update(int32_t) {}
// The yield makes this an iterator method, which is refused for Update.
rt::Iterator CoroutineUpdate::Update()
{
    co_yield nullptr;
}
// The same shape as Update above, but allowed for Start, where it fills the coroutine entry.
rt::Iterator CoroutineUpdate::Start()
{
    co_yield nullptr;
}
void PlainStart::Start() {}
void BaseScript::Awake()
{
    Calls().push_back("Base.Awake");
}
// Overridden by name in DerivedScript, whereas Awake above is not; the pair tests both outcomes of
// the search through parents.
void BaseScript::Update()
{
    Calls().push_back("Base.Update");
}
void DerivedScript::Update()
{
    Calls().push_back("Derived.Update");
}
void StaticUpdate::Update() {}
// One parameter where exactly two are demanded.
void RenderImageOne::OnRenderImage(RenderTexture*) {}
// The count is right, but the second type is Texture, the parent of RenderTexture; a parent type
// is not accepted.
void RenderImageWrongType::OnRenderImage(RenderTexture*, Texture*) {}
void RenderImageGood::OnRenderImage(RenderTexture*, RenderTexture*) {}
// Three parameters are refused, while the single one of NetworkViewOne is accepted.
void NetworkViewThree::OnSerializeNetworkView(BitStream*, NetworkMessageInfo*, int32_t) {}
void NetworkViewOne::OnSerializeNetworkView(BitStream*) {}
void AudioFilter::OnAudioFilterRead(rt::Array<float>*, int32_t) {}
// Declares the plain object type instead of Collision and is still accepted; OnCollisionExit below
// uses the exact type.
void CollisionAsObject::OnCollisionEnter(rt::Object*) {}
void CollisionAsObject::OnCollisionExit(Collision*) {}
void CollisionTwoParameters::OnCollisionEnter(Collision*, Collision*) {}
void VisibleWithParameter::OnBecameVisible(int32_t) {}
// A value type in place of the collision object, so the count is allowed and the type is not.
void CollisionWrongType::OnCollisionEnter(int32_t) {}
void ParticleCollisions::OnParticleCollision(GameObject*) {}
// Together with OnJointBreak this covers messages whose parameter is a plain value, bool or float,
// instead of an object.
void ParticleCollisions::OnApplicationPause(bool) {}
void ParticleCollisions::OnJointBreak(float) {}
// A Transform where a GameObject is required.
void ParticleWrongType::OnParticleCollision(Transform*) {}
void LevelLoaded::OnLevelWasLoaded(int32_t) {}
// A message name alone doesn't make a script: the class has no script parent.
void NotAScript::Update() {}
void NetworkedScript::Fire() {}
void NetworkedScript::Quiet() {}
// The implementation of IUsable's method; its log line shows that a call made through the
// interface arrived here.
void UsableScript::Use()
{
    Calls().push_back("Usable.Use");
}
void Inner::Update() {}

// Registers parents before children, since each builder names its parent as the second template
// argument. The names given here are the ones the tests look up, so a renamed class has to be
// changed in both places.
void RegisterScriptManagerTestClasses()
{
    using namespace rt;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    // Root of the engine hierarchy. Its pointer field is registered here once, and the classes
    // below reach it through their parents.
    ClassBuilder<EngineObject>(engine, "TorvoEngine", "Object")
        .TORVO_RT_FIELD(EngineObject, m_CachedPtr);
    ClassBuilder<Component, EngineObject>(engine, "TorvoEngine", "Component");
    ClassBuilder<Behaviour, Component>(engine, "TorvoEngine", "Behaviour");
    ClassBuilder<MonoBehaviour, Behaviour>(engine, "TorvoEngine", "MonoBehaviour");
    ClassBuilder<ScriptableObject, EngineObject>(engine, "TorvoEngine", "ScriptableObject");
    ClassBuilder<StateMachineBehaviour, ScriptableObject>(engine, "TorvoEngine", "StateMachineBehaviour");
    ClassBuilder<Transform, Component>(engine, "TorvoEngine", "Transform");
    ClassBuilder<GameObject, EngineObject>(engine, "TorvoEngine", "GameObject");
    ClassBuilder<Texture, EngineObject>(engine, "TorvoEngine", "Texture");
    ClassBuilder<RenderTexture, Texture>(engine, "TorvoEngine", "RenderTexture");
    ClassBuilder<BitStream>(engine, "TorvoEngine", "BitStream");
    ClassBuilder<NetworkMessageInfo>(engine, "TorvoEngine", "NetworkMessageInfo");
    ClassBuilder<Collision>(engine, "TorvoEngine", "Collision");
    ClassBuilder<Collision2D>(engine, "TorvoEngine", "Collision2D");
    // Attribute classes come before the scripts that carry them: Attr<RPC> and the shared
    // attribute are applied further down.
    ClassBuilder<RPC, Attribute>(engine, "TorvoEngine", "RPC");
    ClassBuilder<SharedBetweenAnimatorsAttribute, Attribute>(engine, "TorvoEngine",
                                                             "SharedBetweenAnimatorsAttribute");
    ClassBuilder<UnhandledExceptionHandler>(engine, "TorvoEngine", "UnhandledExceptionHandler")
        .TORVO_RT_METHOD(UnhandledExceptionHandler, RegisterUECatcher);

    // A separate image for the scripts, matching the "GameScripts.dll" that the tests give to
    // MonoScript::Init.
    Image* game = ImageGetOrCreate("GameScripts.dll");
    ClassBuilder<Recorder, MonoBehaviour>(game, "Game", "Recorder")
        .TORVO_RT_METHOD(Recorder, Update)
        .TORVO_RT_METHOD(Recorder, Awake)
        .TORVO_RT_METHOD(Recorder, OnEnable);
    ClassBuilder<BadUpdateParameter, MonoBehaviour>(game, "Game", "BadUpdateParameter")
        .TORVO_RT_METHOD(BadUpdateParameter, Update);
    ClassBuilder<CoroutineUpdate, MonoBehaviour>(game, "Game", "CoroutineUpdate")
        .TORVO_RT_METHOD(CoroutineUpdate, Update)
        .TORVO_RT_METHOD(CoroutineUpdate, Start);
    ClassBuilder<PlainStart, MonoBehaviour>(game, "Game", "PlainStart").TORVO_RT_METHOD(PlainStart, Start);
    ClassBuilder<BaseScript, MonoBehaviour>(game, "Game", "BaseScript")
        .TORVO_RT_METHOD(BaseScript, Awake)
        .TORVO_RT_METHOD(BaseScript, Update);
    ClassBuilder<DerivedScript, BaseScript>(game, "Game", "DerivedScript")
        .TORVO_RT_METHOD(DerivedScript, Update);
    ClassBuilder<StaticUpdate, MonoBehaviour>(game, "Game", "StaticUpdate")
        .TORVO_RT_METHOD(StaticUpdate, Update);
    ClassBuilder<RenderImageOne, MonoBehaviour>(game, "Game", "RenderImageOne")
        .TORVO_RT_METHOD(RenderImageOne, OnRenderImage);
    ClassBuilder<RenderImageWrongType, MonoBehaviour>(game, "Game", "RenderImageWrongType")
        .TORVO_RT_METHOD(RenderImageWrongType, OnRenderImage);
    ClassBuilder<RenderImageGood, MonoBehaviour>(game, "Game", "RenderImageGood")
        .TORVO_RT_METHOD(RenderImageGood, OnRenderImage);
    ClassBuilder<NetworkViewThree, MonoBehaviour>(game, "Game", "NetworkViewThree")
        .TORVO_RT_METHOD(NetworkViewThree, OnSerializeNetworkView);
    ClassBuilder<NetworkViewOne, MonoBehaviour>(game, "Game", "NetworkViewOne")
        .TORVO_RT_METHOD(NetworkViewOne, OnSerializeNetworkView);
    ClassBuilder<AudioFilter, MonoBehaviour>(game, "Game", "AudioFilter")
        .TORVO_RT_METHOD(AudioFilter, OnAudioFilterRead);
    ClassBuilder<CollisionAsObject, MonoBehaviour>(game, "Game", "CollisionAsObject")
        .TORVO_RT_METHOD(CollisionAsObject, OnCollisionEnter)
        .TORVO_RT_METHOD(CollisionAsObject, OnCollisionExit);
    ClassBuilder<CollisionTwoParameters, MonoBehaviour>(game, "Game", "CollisionTwoParameters")
        .TORVO_RT_METHOD(CollisionTwoParameters, OnCollisionEnter);
    ClassBuilder<VisibleWithParameter, MonoBehaviour>(game, "Game", "VisibleWithParameter")
        .TORVO_RT_METHOD(VisibleWithParameter, OnBecameVisible);
    ClassBuilder<CollisionWrongType, MonoBehaviour>(game, "Game", "CollisionWrongType")
        .TORVO_RT_METHOD(CollisionWrongType, OnCollisionEnter);
    ClassBuilder<ParticleCollisions, MonoBehaviour>(game, "Game", "ParticleCollisions")
        .TORVO_RT_METHOD(ParticleCollisions, OnParticleCollision)
        .TORVO_RT_METHOD(ParticleCollisions, OnApplicationPause)
        .TORVO_RT_METHOD(ParticleCollisions, OnJointBreak);
    ClassBuilder<ParticleWrongType, MonoBehaviour>(game, "Game", "ParticleWrongType")
        .TORVO_RT_METHOD(ParticleWrongType, OnParticleCollision);
    ClassBuilder<LevelLoaded, MonoBehaviour>(game, "Game", "LevelLoaded")
        .TORVO_RT_METHOD(LevelLoaded, OnLevelWasLoaded);
    // The flags replace the default ones, so Public has to be repeated next to Abstract.
    ClassBuilder<AbstractScript, MonoBehaviour>(game, "Game", "AbstractScript",
                                                TypeAttr::Public | TypeAttr::Abstract);
    ClassBuilder<NotAScript>(game, "Game", "NotAScript").TORVO_RT_METHOD(NotAScript, Update);
    ClassBuilder<ScriptableThing, ScriptableObject>(game, "Game", "ScriptableThing");
    // The attribute sits on the class, whereas RPC below sits on a single method.
    ClassBuilder<StateScript, StateMachineBehaviour>(game, "Game", "StateScript")
        .attribute(Attr<SharedBetweenAnimatorsAttribute>());
    // Fire carries the attribute and Quiet does not, so a test can see that the attribute selects
    // the method.
    ClassBuilder<NetworkedScript, MonoBehaviour>(game, "Game", "NetworkedScript")
        .TORVO_RT_METHOD(NetworkedScript, Fire, MethodAttr::Public, {Attr<RPC>()})
        .TORVO_RT_METHOD(NetworkedScript, Quiet);
    // The interface has to exist before UsableScript declares that it implements it.
    ClassBuilder<IUsable>(game, "Game", "IUsable", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<void()>("Use", &g_UseMethod);
    ClassBuilder<UsableScript, MonoBehaviour>(game, "Game", "UsableScript")
        .implements<IUsable>()
        .TORVO_RT_METHOD(UsableScript, Use);
    ClassBuilder<Outer, MonoBehaviour>(game, "Game", "Outer");
    // Nested in Outer, which is why a lookup names it "Outer/Inner"; Outer is registered just
    // before.
    ClassBuilder<Inner, MonoBehaviour>(game, "Game", "Inner")
        .nestedIn<Outer>()
        .TORVO_RT_METHOD(Inner, Update);
    // Shares its namespace and name with TwinOther in the other image, so the assembly is what
    // tells the two apart.
    ClassBuilder<Twin, MonoBehaviour>(game, "Game", "Twin");
    // Registered as System.Collections.ArrayList in a game assembly, so a lookup that ignores the
    // assembly could pick it by mistake.
    ClassBuilder<FakeArrayList>(game, "System.Collections", "ArrayList");

    Image* more = ImageGetOrCreate("MoreScripts.dll");
    ClassBuilder<TwinOther, MonoBehaviour>(more, "Game", "Twin");
}
} // namespace smtest

namespace smtest_standin
{
// Native component under class ID 114, giving code that creates the component by ID something to
// make without the real script component.
class ScriptComponentStandIn : public ::Behaviour
{
    TORVO_DECLARE_CLASS(ScriptComponentStandIn, ::Behaviour, 114)

public:
    ScriptComponentStandIn(MemoryLabel label, CreationRegistration mode) : ::Behaviour(label, mode) {}
    // Left empty, like RemoveFromManager, so enabling or disabling the component registers it with
    // no manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
} // namespace smtest_standin
using smtest_standin::ScriptComponentStandIn;
// The class is known to the type system as "MonoBehaviour", not by its C++ name.
TORVO_IMPLEMENT_CLASS(ScriptComponentStandIn, "MonoBehaviour")

void smtest::RegisterScriptComponentStandIn()
{
    // The ID must be the same 114 as in the class declaration above.
    RegisterClassCallbacks(114, &ScriptComponentStandIn::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
