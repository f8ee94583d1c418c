/*
 * Fills the engine image with every script-visible class by calling one registration function per
 * group, then closes the image with a setup pass. Start-up code calls InstallEngineScriptingApi,
 * which hands RegisterEngineScriptingApi to the runtime; that in turn runs RegisterAll through a
 * once flag. The finished image is kept in g_image, which EngineImage returns. Nothing outside
 * RegisterAll writes that pointer.
 */
#include "engine/scripting/api/core/EngineApi.h"

#include <mutex>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/SendMouseEvents.h"
#include "engine/scripting/api/math/MathRegistration.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/platform/Networking.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Light.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/scripting/api/ui/RectTransform.h"

namespace TorvoEngine
{
namespace
{
// Null until RegisterAll has run to its end, so a half-filled image is not handed out through
// EngineImage.
rt::Image* g_image = nullptr;

// Runs under the once flag below and must not call RegisterEngineScriptingApi itself, since
// re-entering the same call_once from inside its own callback deadlocks.
void RegisterAll()
{
    rt::Image* image = rt::ImageGetOrCreate("TorvoEngine.dll");
    RegisterMathTypes(image);
    // Runs before the GameObject and Component registrations, whose builders name Object as their
    // base class.
    RegisterObjectClasses(image);
    RegisterEventClasses(image);
    RegisterGameObjectClasses(image);
    RegisterTransformClasses(image);
    RegisterBehaviourClasses(image);
    RegisterSceneClasses(image);
    RegisterResourceClasses(image);
    RegisterLoggingClasses(image);
    RegisterApplicationClasses(image);
    RegisterBaseTypeClasses(image);
    RegisterAttributeClasses(image);
    RegisterWWWClasses(image);
    RegisterAnimationCurveClasses(image);
    RegisterAnimatorClasses(image);
    RegisterAnimationEventClasses(image);
    RegisterAnimationClasses(image);
    RegisterRigidbodyClasses(image);
    RegisterTextureClasses(image);
    RegisterSpriteClasses(image);
    RegisterMaterialClasses(image);
    RegisterRendererClasses(image);
    RegisterMeshClasses(image);
    RegisterCameraClasses(image);
    RegisterLightClasses(image);
    RegisterDrawingClasses(image);
    RegisterPhysics2DClasses(image);
    RegisterJointClasses(image);
    RegisterColliderClasses(image);
    RegisterPhysicsQueryClasses(image);
    RegisterParticleSystemClasses(image);
    RegisterInputClasses(image);
    RegisterNetworkingClasses(image);
    iOS::RegisterNotificationClasses(image);
    SocialPlatforms::GameCenter::RegisterGameCenterClasses(image);
    RegisterTextClasses(image);
    RegisterRectTransformClasses(image);
    RegisterAudioClasses(image);
    RegisterSendMouseEventsClasses(image);
    // Comes after the last Register call so that the pass covers each class added above; a new
    // group belongs before this line.
    rt::ImageSetupAll(image);
    g_image = image;
}
} // namespace

void RegisterEngineScriptingApi()
{
    static std::once_flag once;
    // Threads that arrive during the first run wait for it to finish. If RegisterAll exits by an
    // exception, the flag stays unset and the next call runs it again.
    std::call_once(once, RegisterAll);
}

void InstallEngineScriptingApi()
{
    // Passes the function's address only; registration happens when the runtime calls it.
    rt::RuntimeAddStartupRegistration(&RegisterEngineScriptingApi);
}

// Gives null before registration has completed. After RegisterEngineScriptingApi returns, the
// caller sees the pointer that RegisterAll stored.
rt::Image* EngineImage()
{
    return g_image;
}
} // namespace TorvoEngine
