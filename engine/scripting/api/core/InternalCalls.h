// Internal calls of the script-side engine classes, generated from InternalCalls.def: one id, one
// full call name and one C++ signature per call, shared by the script side (which resolves and
// calls) and the native side (which registers bodies). Each call has one slot, resolved by name on
// first use and kept; while the runtime has no body under the name, every call raises
// MissingMethodException carrying the full name. Slots are published with release and read with
// acquire, so a slot resolved on one thread is safely used on another.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/ApiEnums.h"
#include "platform/runtime/Runtime.h"

namespace rt
{
struct Exception;
struct IEnumerator;
} // namespace rt

namespace TorvoEngine
{
struct Object;
struct GameObject;
struct Component;
struct Transform;
struct Behaviour;
struct MonoBehaviour;
struct ScriptableObject;
struct Coroutine;
struct AsyncOperation;
struct TextAsset;
struct RenderTexture;
struct WWW;
struct AdvertisingIdentifierCallback;
struct Vector2;
struct Vector3;
struct Quaternion;
struct RandomState;
struct Keyframe;
struct AnimationCurve;
struct AnimationClip;
struct AnimationState;
struct AnimationEvent;
struct Animation;
enum class WrapMode : int32_t;
enum class PlayMode : int32_t;
struct Touch;
enum class IMECompositionMode : int32_t;
struct Resolution;
enum class CursorLockMode : int32_t;
struct TouchScreenKeyboard;
struct TouchScreenKeyboard_InternalConstructorHelperArguments;
struct NetworkPlayer;
struct NetworkViewID;
struct NetworkView;
struct HostData;
struct Ping;
struct BitStream;
namespace iOS
{
struct LocalNotification;
struct RemoteNotification;
} // namespace iOS
struct Matrix4x4;
struct Color;
struct Vector2;
struct Rect;
struct RectTransform;
struct AssetBundle;
struct TextMesh;
struct GUIElement;
struct GUILayer;
struct GUIText;
struct GUITexture;
struct Event;
struct GUIStyle;
struct GUIStyleState;
struct GUIContent;
struct GUISkin;
struct Internal_DrawArguments;
struct Internal_DrawWithTextSelectionArguments;
struct Font;
struct Material;
struct TextGenerator;
namespace SceneManagement
{
struct Scene;
}
struct Animator;
struct Rigidbody;
struct Rigidbody2D;
struct Collider2D;
struct BoxCollider2D;
struct CircleCollider2D;
struct PolygonCollider2D;
struct Joint2D;
struct AnchoredJoint2D;
struct HingeJoint2D;
struct JointAngleLimits2D;
struct RaycastHit2D;
struct Ray;
struct ParticleSystem;
struct Sprite;
struct SpriteRenderer;
struct ParticleSystemMinMaxCurve;
struct ParticleEmitter;
enum class ForceMode : int32_t;
enum class RigidbodyConstraints : int32_t;
enum class RigidbodyInterpolation : int32_t;
enum class CollisionDetectionMode : int32_t;
struct Bounds;
struct Mesh;
struct PhysicMaterial;
struct Collider;
struct BoxCollider;
struct SphereCollider;
struct MeshCollider;
struct CapsuleCollider;
struct RaycastHit;
enum class QueryTriggerInteraction : int32_t;
struct Joint;
struct HingeJoint;
struct SpringJoint;
struct ConfigurableJoint;
struct JointMotor;
struct JointLimits;
struct JointSpring;
struct SoftJointLimitSpring;
struct SoftJointLimit;
struct JointDrive;
enum class ConfigurableJointMotion : int32_t;
enum class JointProjectionMode : int32_t;
struct AssetBundle;
struct AssetBundleCreateRequest;
struct AssetBundleRequest;
enum class AssetBundleCompatibilityCheck : int32_t;
struct AnimatorStateInfo;
struct AnimatorClipInfo;
struct RuntimeAnimatorController;
namespace Experimental::Director
{
struct Playable;
struct GenericMixerPlayable;
enum class PlayState : int32_t;
} // namespace Experimental::Director
struct AudioClip;
struct AudioMixer;
struct AudioMixerGroup;
struct AudioMixerSnapshot;
struct Camera;
struct Canvas;

// Rendering classes: meshes, cameras, renderers, materials, textures and immediate drawing.
struct Mesh;
struct MeshFilter;
struct Bounds;
struct BoneWeight;
struct CombineInstance;
struct Camera;
struct Ray;
enum class CameraClearFlags : int32_t;
enum class DepthTextureMode : int32_t;
enum class QueryTriggerInteraction : int32_t;
struct Renderer;
struct SkinnedMeshRenderer;
struct Shader;
struct Texture;
struct Texture2D;
struct InternalDrawTextureArguments;
struct Gradient;
struct CullingGroup;
struct LineRenderer;
struct Light;
enum class LightType : int32_t;
enum class LightShadows : int32_t;
enum class LightRenderMode : int32_t;
struct MaterialPropertyBlock;
struct Vector4;
struct RectOffset;
// Audio sources and their effect filters.
struct AudioSource;
struct AudioChorusFilter;
struct AudioDistortionFilter;
struct AudioEchoFilter;
struct AudioHighPassFilter;
struct AudioLowPassFilter;
struct AudioReverbFilter;
enum class AudioReverbPreset : int32_t;
// Canvases, canvas groups and canvas renderers.
struct CanvasGroup;
struct CanvasRenderer;
enum class RenderMode : int32_t;
namespace Rendering
{
enum class ShadowCastingMode : int32_t;
enum class LightProbeUsage : int32_t;
} // namespace Rendering

namespace icall
{
enum class Id : uint16_t
{
#define TORVO_ICALL(id, name, signature) id,
#include "engine/scripting/api/core/InternalCalls.def"
#undef TORVO_ICALL
};

inline constexpr int kCount = 0
#define TORVO_ICALL(id, name, signature) +1
#include "engine/scripting/api/core/InternalCalls.def"
#undef TORVO_ICALL
    ;

template <Id I> struct Traits;
#define TORVO_ICALL(id, name, signature)                                                                     \
    template <> struct Traits<Id::id>                                                                        \
    {                                                                                                        \
        using Signature = signature;                                                                         \
        static constexpr const char* kName = name;                                                           \
    };
#include "engine/scripting/api/core/InternalCalls.def"
#undef TORVO_ICALL

template <Id I> using FnPtr = std::add_pointer_t<typename Traits<I>::Signature>;

// One slot per call name, indexed by id; 0 until resolved, never cleared.
extern std::atomic<const void*> g_slots[kCount];

// Resolves a slot by its name; raises MissingMethodException and leaves the slot at 0 when the
// runtime has no body under the name.
[[gnu::noinline]] const void* ResolveSlot(Id id);

// The internal call `I` with its arguments: a load, a test and an indirect call once resolved.
template <Id I, class... P> inline decltype(auto) Call(P&&... args)
{
    const void* fn = g_slots[static_cast<int>(I)].load(std::memory_order_acquire);
    if (fn == nullptr) [[unlikely]]
        fn = ResolveSlot(I);
    return reinterpret_cast<FnPtr<I>>(const_cast<void*>(fn))(std::forward<P>(args)...);
}

const char* Name(Id id);
bool IsResolved(Id id);
// Parameters of the C++ signature (the receiver of an instance call included).
int SignatureArity(Id id);

// Native side: registers a body of exactly the call's signature under the call's name.
template <Id I> void Register(FnPtr<I> body)
{
    rt::RegisterInternalCall(Traits<I>::kName, reinterpret_cast<const void*>(body));
}
// The names the runtime has no body for (empty once the native side registered everything).
std::vector<const char*> ListUnregistered();
} // namespace icall
} // namespace TorvoEngine
