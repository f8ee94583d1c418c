#include "engine/scripting/tests/scriptmanager/ScriptManagerTestClasses.h"

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

namespace smtest
{
namespace
{
bool g_CatcherThrows = false;
rt::Method* g_UseMethod = nullptr;

// A class of the same name as one of the core library, in a game assembly.
struct FakeArrayList : rt::Object
{
};
} // namespace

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
    Calls().push_back("RegisterUECatcher");
    if (g_CatcherThrows)
        rt::RaiseInvalidOperationException("catcher refused");
}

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
void BadUpdateParameter::Update(int32_t) {}
rt::Iterator CoroutineUpdate::Update()
{
    co_yield nullptr;
}
rt::Iterator CoroutineUpdate::Start()
{
    co_yield nullptr;
}
void PlainStart::Start() {}
void BaseScript::Awake()
{
    Calls().push_back("Base.Awake");
}
void BaseScript::Update()
{
    Calls().push_back("Base.Update");
}
void DerivedScript::Update()
{
    Calls().push_back("Derived.Update");
}
void StaticUpdate::Update() {}
void RenderImageOne::OnRenderImage(RenderTexture*) {}
void RenderImageWrongType::OnRenderImage(RenderTexture*, Texture*) {}
void RenderImageGood::OnRenderImage(RenderTexture*, RenderTexture*) {}
void NetworkViewThree::OnSerializeNetworkView(BitStream*, NetworkMessageInfo*, int32_t) {}
void NetworkViewOne::OnSerializeNetworkView(BitStream*) {}
void AudioFilter::OnAudioFilterRead(rt::Array<float>*, int32_t) {}
void CollisionAsObject::OnCollisionEnter(rt::Object*) {}
void CollisionAsObject::OnCollisionExit(Collision*) {}
void CollisionTwoParameters::OnCollisionEnter(Collision*, Collision*) {}
void VisibleWithParameter::OnBecameVisible(int32_t) {}
void CollisionWrongType::OnCollisionEnter(int32_t) {}
void ParticleCollisions::OnParticleCollision(GameObject*) {}
void ParticleCollisions::OnApplicationPause(bool) {}
void ParticleCollisions::OnJointBreak(float) {}
void ParticleWrongType::OnParticleCollision(Transform*) {}
void LevelLoaded::OnLevelWasLoaded(int32_t) {}
void NotAScript::Update() {}
void NetworkedScript::Fire() {}
void NetworkedScript::Quiet() {}
void UsableScript::Use()
{
    Calls().push_back("Usable.Use");
}
void Inner::Update() {}

void RegisterScriptManagerTestClasses()
{
    using namespace rt;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<EngineObject>(engine, "TorvoEngine", "Object")
        .field("m_CachedPtr", &EngineObject::m_CachedPtr);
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
    ClassBuilder<RPC, Attribute>(engine, "TorvoEngine", "RPC");
    ClassBuilder<SharedBetweenAnimatorsAttribute, Attribute>(engine, "TorvoEngine",
                                                             "SharedBetweenAnimatorsAttribute");
    ClassBuilder<UnhandledExceptionHandler>(engine, "TorvoEngine", "UnhandledExceptionHandler")
        .method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");

    Image* game = ImageGetOrCreate("GameScripts.dll");
    ClassBuilder<Recorder, MonoBehaviour>(game, "Game", "Recorder")
        .method<&Recorder::Update>("Update")
        .method<&Recorder::Awake>("Awake")
        .method<&Recorder::OnEnable>("OnEnable");
    ClassBuilder<BadUpdateParameter, MonoBehaviour>(game, "Game", "BadUpdateParameter")
        .method<&BadUpdateParameter::Update>("Update");
    ClassBuilder<CoroutineUpdate, MonoBehaviour>(game, "Game", "CoroutineUpdate")
        .method<&CoroutineUpdate::Update>("Update")
        .method<&CoroutineUpdate::Start>("Start");
    ClassBuilder<PlainStart, MonoBehaviour>(game, "Game", "PlainStart").method<&PlainStart::Start>("Start");
    ClassBuilder<BaseScript, MonoBehaviour>(game, "Game", "BaseScript")
        .method<&BaseScript::Awake>("Awake")
        .method<&BaseScript::Update>("Update");
    ClassBuilder<DerivedScript, BaseScript>(game, "Game", "DerivedScript")
        .method<&DerivedScript::Update>("Update");
    ClassBuilder<StaticUpdate, MonoBehaviour>(game, "Game", "StaticUpdate")
        .method<&StaticUpdate::Update>("Update");
    ClassBuilder<RenderImageOne, MonoBehaviour>(game, "Game", "RenderImageOne")
        .method<&RenderImageOne::OnRenderImage>("OnRenderImage");
    ClassBuilder<RenderImageWrongType, MonoBehaviour>(game, "Game", "RenderImageWrongType")
        .method<&RenderImageWrongType::OnRenderImage>("OnRenderImage");
    ClassBuilder<RenderImageGood, MonoBehaviour>(game, "Game", "RenderImageGood")
        .method<&RenderImageGood::OnRenderImage>("OnRenderImage");
    ClassBuilder<NetworkViewThree, MonoBehaviour>(game, "Game", "NetworkViewThree")
        .method<&NetworkViewThree::OnSerializeNetworkView>("OnSerializeNetworkView");
    ClassBuilder<NetworkViewOne, MonoBehaviour>(game, "Game", "NetworkViewOne")
        .method<&NetworkViewOne::OnSerializeNetworkView>("OnSerializeNetworkView");
    ClassBuilder<AudioFilter, MonoBehaviour>(game, "Game", "AudioFilter")
        .method<&AudioFilter::OnAudioFilterRead>("OnAudioFilterRead");
    ClassBuilder<CollisionAsObject, MonoBehaviour>(game, "Game", "CollisionAsObject")
        .method<&CollisionAsObject::OnCollisionEnter>("OnCollisionEnter")
        .method<&CollisionAsObject::OnCollisionExit>("OnCollisionExit");
    ClassBuilder<CollisionTwoParameters, MonoBehaviour>(game, "Game", "CollisionTwoParameters")
        .method<&CollisionTwoParameters::OnCollisionEnter>("OnCollisionEnter");
    ClassBuilder<VisibleWithParameter, MonoBehaviour>(game, "Game", "VisibleWithParameter")
        .method<&VisibleWithParameter::OnBecameVisible>("OnBecameVisible");
    ClassBuilder<CollisionWrongType, MonoBehaviour>(game, "Game", "CollisionWrongType")
        .method<&CollisionWrongType::OnCollisionEnter>("OnCollisionEnter");
    ClassBuilder<ParticleCollisions, MonoBehaviour>(game, "Game", "ParticleCollisions")
        .method<&ParticleCollisions::OnParticleCollision>("OnParticleCollision")
        .method<&ParticleCollisions::OnApplicationPause>("OnApplicationPause")
        .method<&ParticleCollisions::OnJointBreak>("OnJointBreak");
    ClassBuilder<ParticleWrongType, MonoBehaviour>(game, "Game", "ParticleWrongType")
        .method<&ParticleWrongType::OnParticleCollision>("OnParticleCollision");
    ClassBuilder<LevelLoaded, MonoBehaviour>(game, "Game", "LevelLoaded")
        .method<&LevelLoaded::OnLevelWasLoaded>("OnLevelWasLoaded");
    ClassBuilder<AbstractScript, MonoBehaviour>(game, "Game", "AbstractScript",
                                                TypeAttr::Public | TypeAttr::Abstract);
    ClassBuilder<NotAScript>(game, "Game", "NotAScript").method<&NotAScript::Update>("Update");
    ClassBuilder<ScriptableThing, ScriptableObject>(game, "Game", "ScriptableThing");
    ClassBuilder<StateScript, StateMachineBehaviour>(game, "Game", "StateScript")
        .attribute(Attr<SharedBetweenAnimatorsAttribute>());
    ClassBuilder<NetworkedScript, MonoBehaviour>(game, "Game", "NetworkedScript")
        .method<&NetworkedScript::Fire>("Fire", MethodAttr::Public, {Attr<RPC>()})
        .method<&NetworkedScript::Quiet>("Quiet");
    ClassBuilder<IUsable>(game, "Game", "IUsable", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<void()>("Use", &g_UseMethod);
    ClassBuilder<UsableScript, MonoBehaviour>(game, "Game", "UsableScript")
        .implements<IUsable>()
        .method<&UsableScript::Use>("Use");
    ClassBuilder<Outer, MonoBehaviour>(game, "Game", "Outer");
    ClassBuilder<Inner, MonoBehaviour>(game, "Game", "Inner")
        .nestedIn<Outer>()
        .method<&Inner::Update>("Update");
    ClassBuilder<Twin, MonoBehaviour>(game, "Game", "Twin");
    ClassBuilder<FakeArrayList>(game, "System.Collections", "ArrayList");

    Image* more = ImageGetOrCreate("MoreScripts.dll");
    ClassBuilder<TwinOther, MonoBehaviour>(more, "Game", "Twin");
}
} // namespace smtest

namespace smtest_standin
{
class ScriptComponentStandIn : public ::Behaviour
{
    TORVO_DECLARE_CLASS(ScriptComponentStandIn, ::Behaviour, 114)

public:
    ScriptComponentStandIn(MemoryLabel label, CreationRegistration mode) : ::Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
} // namespace smtest_standin
using smtest_standin::ScriptComponentStandIn;
TORVO_IMPLEMENT_CLASS(ScriptComponentStandIn, "MonoBehaviour")

void smtest::RegisterScriptComponentStandIn()
{
    RegisterClassCallbacks(114, &ScriptComponentStandIn::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
