// Every engine class of this program, handed to the class registry once.
#include "engine/animation/DirectorPlayer.h"
#include "engine/audio/AudioClasses.h"
#include "engine/camera/CameraClasses.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/network/NetworkClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextClasses.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/ui/UIClasses.h"

// Runs as the registerClasses step of StartEngineCore, directly before
// Object::InitializeAllClasses, so the classes handed over here are in the registry when that pass
// runs. A new group of engine classes needs its call in this list; added at a later stage it would
// miss that pass.
void RegisterAllEngineClassCallbacks()
{
    // The flag lasts for the whole process, and CleanupEngine does not reset it. When
    // InitializeEngine runs again after a stop, it comes back here and returns at once, keeping
    // the classes and the two resource callbacks of the first start.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    // Set before the calls below, so a nested call from one of them would return as well instead
    // of registering the classes twice.
    s_Registered = true;

    // The object model and its managers.
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterPreloadDataClassCallbacks(); // with its base, NamedObject
    // Scripting.
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    // Player managers and settings.
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    RegisterPlayerSettingsClassCallbacks();
    RegisterResourceManagerClassCallbacks();
    RegisterRuntimeInitializeOnLoadManagerClassCallbacks();
    RegisterQualitySettingsClassCallbacks();
    RegisterGraphicsSettingsClassCallbacks();
    // Assets and components of the other subsystems.
    RegisterAssetBundleClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterProceduralClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterCameraClassCallbacks();
    RegisterTextClassCallbacks();
    // Dynamic fonts fall back to the built-in "Arial.ttf" of the default resources.
    TextRenderingPrivate::SetBuiltinFontResolver(
        [](const char* name)
        {
            // The lookup sits in a function because it cannot succeed yet: the default resources
            // are set up later, by InitializeResources in InitializeEngineGraphics. The result is
            // null when the resource found is not a Font.
            return dynamic_instanceID_cast<TextRenderingPrivate::Font>(
                GetBuiltinResourceManager().GetResource(TextRenderingPrivate::Font::kClassID, name));
        });
    // The render settings' default spot cookie is the Texture2D "Soft.psd" of the default resources.
    SetRenderSettingsResourceTextures(
        [](const char* name)
        {
            // The pointer accessor allows for a missing resource manager: the texture then stays
            // null and the answer is 0.
            BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
            const Object* texture =
                resources != nullptr ? resources->GetResource(kBuiltinTexture2DClassID, name) : nullptr;
            // The settings receive an instance ID, not a pointer; 0 stands for no texture, whether
            // the manager or the resource is missing.
            return texture != nullptr ? texture->GetInstanceID() : 0;
        });
    // These calls register classes only. The physics, audio, particle and animation modules come
    // from registrars that InitializeEngine adds and StartEngineCore runs later, in its
    // registerModules step.
    RegisterPhysicsClassCallbacks();
    RegisterPhysics2DClassCallbacks();
    RegisterAudioClassCallbacks();
    RegisterParticlesClassCallbacks();
    RegisterNetworkClassCallbacks();
    RegisterUIClassCallbacks();
    RegisterAnimationClassCallbacks();
}
