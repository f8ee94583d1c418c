#pragma once
// Script classes of the script-manager tests: a small engine script library registered as
// "TorvoEngine.dll" and two game assemblies ("GameScripts.dll", "MoreScripts.dll") with the message
// signatures the script cache checks.
#include <string>
#include <vector>

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Coroutine.h"

namespace smtest
{
// What the script methods did, in call order.
std::vector<std::string>& Calls();
// Makes RegisterUECatcher throw (to check that loading goes on).
void SetCatcherThrows(bool throws);

// The engine library.
struct EngineObject : rt::Object
{
    void* m_CachedPtr;
};
struct Component : EngineObject
{
};
struct Behaviour : Component
{
};
struct MonoBehaviour : Behaviour
{
};
struct ScriptableObject : EngineObject
{
};
struct StateMachineBehaviour : ScriptableObject
{
};
struct Transform : Component
{
};
struct GameObject : EngineObject
{
};
struct Texture : EngineObject
{
};
struct RenderTexture : Texture
{
};
struct BitStream : rt::Object
{
};
struct NetworkMessageInfo : rt::Object
{
};
struct Collision : rt::Object
{
};
struct Collision2D : rt::Object
{
};
struct RPC : rt::Attribute
{
};
struct SharedBetweenAnimatorsAttribute : rt::Attribute
{
};
struct UnhandledExceptionHandler : rt::Object
{
    static void RegisterUECatcher();
};

// Game scripts.
struct Recorder : MonoBehaviour
{
    void Update();
    void Awake();
    void OnEnable();
};
struct BadUpdateParameter : MonoBehaviour
{
    void Update(int32_t frames);
};
struct CoroutineUpdate : MonoBehaviour
{
    rt::Iterator Update();
    rt::Iterator Start();
};
struct PlainStart : MonoBehaviour
{
    void Start();
};
struct BaseScript : MonoBehaviour
{
    void Awake();
    void Update();
};
struct DerivedScript : BaseScript
{
    void Update();
};
struct StaticUpdate : MonoBehaviour
{
    static void Update();
};
struct RenderImageOne : MonoBehaviour
{
    void OnRenderImage(RenderTexture* source);
};
struct RenderImageWrongType : MonoBehaviour
{
    void OnRenderImage(RenderTexture* source, Texture* destination);
};
struct RenderImageGood : MonoBehaviour
{
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
struct NetworkViewThree : MonoBehaviour
{
    void OnSerializeNetworkView(BitStream* stream, NetworkMessageInfo* info, int32_t extra);
};
struct NetworkViewOne : MonoBehaviour
{
    void OnSerializeNetworkView(BitStream* stream);
};
struct AudioFilter : MonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t channels);
};
struct CollisionAsObject : MonoBehaviour
{
    void OnCollisionEnter(rt::Object* collision);
    void OnCollisionExit(Collision* collision);
};
struct CollisionTwoParameters : MonoBehaviour
{
    void OnCollisionEnter(Collision* a, Collision* b);
};
struct VisibleWithParameter : MonoBehaviour
{
    void OnBecameVisible(int32_t x);
};
struct CollisionWrongType : MonoBehaviour
{
    void OnCollisionEnter(int32_t x);
};
struct ParticleCollisions : MonoBehaviour
{
    void OnParticleCollision(GameObject* other);
    void OnApplicationPause(bool paused);
    void OnJointBreak(float force);
};
struct ParticleWrongType : MonoBehaviour
{
    void OnParticleCollision(Transform* other);
};
struct LevelLoaded : MonoBehaviour
{
    void OnLevelWasLoaded(int32_t level);
};
struct AbstractScript : MonoBehaviour
{
};
struct NotAScript : rt::Object
{
    void Update();
};
struct ScriptableThing : ScriptableObject
{
};
struct StateScript : StateMachineBehaviour
{
};
struct NetworkedScript : MonoBehaviour
{
    void Fire();
    void Quiet();
};
// An interface and a behaviour implementing it.
struct IUsable : rt::Object
{
};
struct UsableScript : MonoBehaviour
{
    void Use();
};
// A nested pair.
struct Outer : MonoBehaviour
{
};
struct Inner : MonoBehaviour
{
    void Update();
};
// Defined in both game assemblies.
struct Twin : MonoBehaviour
{
};
struct TwinOther : MonoBehaviour
{
};

void RegisterScriptManagerTestClasses();
// An engine class 114 "MonoBehaviour" (under Behaviour) standing in for the script component.
void RegisterScriptComponentStandIn();
} // namespace smtest
