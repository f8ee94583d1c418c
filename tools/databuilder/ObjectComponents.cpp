// The engine components of the scripted and prefab objects; see ObjectComponents.h.
#include "tools/databuilder/ObjectComponents.h"
#include "tools/databuilder/RendererComponents.h"
#include "tools/databuilder/CameraComponents.h"
#include "tools/databuilder/CanvasComponents.h"
#include "tools/databuilder/PhysicsComponents.h"
#include "tools/databuilder/AudioComponents.h"
#include "tools/databuilder/ParticleComponents.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/camera/CameraClasses.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Flare.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/gi/GIDataReaders.h"
#include "engine/gi/RadiosityDataStore.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Format.h"
#include "platform/runtime/lib/Encoding.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/InputManager.h"
#include "engine/player/PlayerSettings.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/player/TimeManager.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/startup/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "tools/shaderbake/MetalLibrarySource.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUITexture.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Image.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proctex/ProcTex.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/databuilder/BuiltinShaders.h"
#include "tools/databuilder/BuiltinResources.h"
#include "tools/databuilder/SampleObjectLines.h"
#include "tools/databuilder/AnimationAssets.h"
#include "tools/databuilder/AudioClips.h"
#include "tools/databuilder/AudioMixers.h"
#include "tools/databuilder/Avatars.h"
#include "tools/databuilder/Materials.h"
#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/databuilder/PhysicMaterials.h"
#include "tools/databuilder/SceneLighting.h"
#include "tools/databuilder/ProceduralMaterials.h"
#include "tools/databuilder/SealedDataFiles.h"
#include "tools/databuilder/TagsAndLayers.h"
#include "tools/databuilder/TextAssets.h"
#include "tools/databuilder/Textures.h"
#include "tools/databuilder/GeneratedPictures.h"
#include "tools/databuilder/GlobalManagers.h"
#include "tools/databuilder/GameSkin.h"
#include "tools/databuilder/LevelFileSource.h"
#include "tools/databuilder/SampleClips.h"
#include "tools/databuilder/SampleSounds.h"
#include "tools/databuilder/SampleFieldValues.h"
#include "tools/databuilder/TypeTreeFile.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/Runtime.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/promowriter/PromoWriter.h"
#include "tools/player/DemoScripts.h"

// Sets a transform's local pose, also in the transform tree a transform joins with its game object (a
// written transform carries the tree's pose).
void SetSamplePose(Transform& transform, const Vector3f& position, const Quaternionf& rotation,
                   const Vector3f& scale)
{
    transform.SetSerializedLocalPose(position, rotation, scale);
    transform.SetLocalPositionWithoutNotification(position);
    transform.SetLocalRotationWithoutNotification(rotation);
    transform.SetLocalScaleWithoutNotification(scale);
}

int WriteObjectComponents(const ObjectComponentSources& from, bool& physics3D, bool& physics2D,
                          bool& damagedHierarchy)
{
    const std::map<std::string, std::string>& sample = from.sample;
    TagManager* tags = from.tags;
    std::map<std::string, Avatar*>& avatars = from.avatars;
    std::map<std::string, AnimationClip*>& clips = from.clips;
    std::map<std::string, AnimatorController*>& controllers = from.controllers;
    std::map<std::string, FieldOwner>& fieldOwners = from.fieldOwners;
    const auto& lookupFor = from.lookupFor;
    // One material per sprite shader, shared by the sprite renderers that draw with it (so the sprites of
    // one atlas page batch); the tint is the renderer's.
    std::map<std::string, Material*> spriteMaterials;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : sample)
        {
            // Named references, not a structured binding: the lambdas below use value.
            const auto& componentKey = entry.first;
            const auto& value = entry.second;
            std::string objectKey, kind;
            if (!SplitComponentKey(componentKey, &objectKey, &kind) ||
                (kind == "joint" || kind == "damage") != (pass == 1))
                continue;
            std::string problem;
            auto owner = fieldOwners.find(objectKey);
            if (owner == fieldOwners.end() || owner->second.gameObject == nullptr)
                problem = "the sample has no scripted or prefab object " + objectKey;
            else
                problem = [&]() -> std::string
                {
                    GameObject& gameObject = *owner->second.gameObject;
                    const ObjectFileBuild& to = owner->second.file;
                    const std::vector<std::string> f = SplitFields(value, '|');
                    if (kind == "active")
                        return value == "true" || value == "false"
                                   ? std::string()
                                   : std::string("expected \"true\" or \"false\"");
                    if (kind == "pose")
                    {
                        float position[3], euler[3], scale[3];
                        if (f.size() != 3 || !ParseFloats(f[0], position, 3) ||
                            !ParseFloats(f[1], euler, 3) || !ParseFloats(f[2], scale, 3))
                            return "expected \"x y z | rx ry rz | sx sy sz\" (the rotation in degrees)";
                        SetSamplePose(*gameObject.QueryComponent<Transform>(),
                                      Vector3f(position[0], position[1], position[2]),
                                      EulerToQuaternion(Vector3f(euler[0], euler[1], euler[2]) * kDeg2Rad),
                                      Vector3f(scale[0], scale[1], scale[2]));
                        return std::string();
                    }
                    if (kind == "layer")
                    {
                        char* end = nullptr;
                        const long number = std::strtol(value.c_str(), &end, 10);
                        int32_t layer = tags->StringToLayer(value);
                        if (layer < 0 && end != value.c_str() && *end == 0 && number >= 0 &&
                            number < kLayerCount)
                            layer = (int32_t)number;
                        if (layer < 0)
                            return "no layer \"" + value + "\" (a built-in or \"layers\" name, or 0 to 31)";
                        gameObject.SetLayer((uint32_t)layer);
                        return std::string();
                    }
                    // "@Name": a game object of the object's scene (or prefab), with its transform.
                    // "@Name", or "@Name/Child/..." for an object below the first of that name (where
                    // several objects share a child's name).
                    auto namedObject = [&](const std::string& name, Transform** transform) -> GameObject*
                    {
                        const size_t slash = name.find('/');
                        Object* other = name.size() > 1 && name[0] == '@'
                                            ? lookupFor(owner->second.objects)(name.substr(1, slash - 1))
                                            : nullptr;
                        GameObject* found = dynamic_instanceID_cast<GameObject>(other);
                        for (size_t at = slash; found != nullptr && at != std::string::npos;)
                        {
                            const size_t next = name.find('/', at + 1);
                            const std::string child =
                                name.substr(at + 1, next == std::string::npos ? next : next - at - 1);
                            Transform* parent = found->QueryComponent<Transform>();
                            found = nullptr;
                            for (int32_t c = 0; parent != nullptr && c < parent->GetChildCount(); ++c)
                                if (child == parent->GetChild(c).GetGameObject().GetName())
                                {
                                    found = &parent->GetChild(c).GetGameObject();
                                    break;
                                }
                            at = next;
                        }
                        *transform = found != nullptr ? found->QueryComponent<Transform>() : nullptr;
                        return found;
                    };
                    const ComponentLine sampleLine{kind,        value, f, gameObject, to, namedObject,
                                                   lookupFor(owner->second.objects)};
                    // "parent = @Name": the object's transform under that game object of its scene (or
                    // prefab object of its prefab), its pose then local to it.
                    if (kind == "parent")
                    {
                        Transform* parent = nullptr;
                        GameObject* parentObject = namedObject(value, &parent);
                        Transform* self = gameObject.QueryComponent<Transform>();
                        if (parent == nullptr || parentObject == &gameObject)
                            return "\"" + value + "\" names no other game object of the object's scene";
                        for (Transform* up = parent; up != nullptr; up = up->GetParent())
                            if (up == self)
                                return "\"" + value + "\" is below the object itself";
                        if (self->GetParent() != nullptr)
                            return "the object has a parent already";
                        self->SetParentInternal(parent);
                        parent->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        return std::string();
                    }
                    // "damage = KIND [@Name]": a broken link written on purpose, for the fixtures of
                    // damaged scene files. father-unlisted: the object names the other as its father,
                    // which does not list it; child-elsewhere: the object lists the other's transform as
                    // a child that names another father; child-not-transform: the object lists the
                    // other game object as a child; child-twice: the object's father lists it twice;
                    // cycle: the object (the other's father) names the other as its father too;
                    // component-unlisted: the game object drops its last component from its list, the
                    // component still naming it.
                    if (kind == "damage")
                    {
                        const size_t space = value.find(' ');
                        const std::string damage = value.substr(0, space);
                        const std::string otherName =
                            space == std::string::npos ? std::string() : value.substr(space + 1);
                        Transform* otherTransform = nullptr;
                        GameObject* otherObject = namedObject(otherName, &otherTransform);
                        Transform* self = gameObject.QueryComponent<Transform>();
                        const bool needsOther = damage == "father-unlisted" || damage == "child-elsewhere" ||
                                                damage == "child-not-transform" || damage == "cycle";
                        if (needsOther && (otherTransform == nullptr || otherObject == &gameObject))
                            return "\"" + otherName + "\" names no other game object of the object's scene";
                        if (damage == "father-unlisted")
                            self->SetParentInternal(otherTransform);
                        else if (damage == "child-elsewhere")
                            self->GetChildrenInternal().push_back(DirectRef<Transform>(otherTransform));
                        else if (damage == "child-not-transform")
                            // The entry is written as the game object's reference; it reads as no transform.
                            self->GetChildrenInternal().push_back(DirectRef<Transform>(
                                reinterpret_cast<Transform*>(static_cast<Object*>(otherObject))));
                        else if (damage == "child-twice")
                        {
                            if (self->GetParent() == nullptr)
                                return "child-twice needs a parent";
                            self->GetParent()->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        }
                        else if (damage == "cycle")
                        {
                            if (otherTransform->GetParent() != self || self->GetParent() != nullptr)
                                return "cycle needs the other object as a child of a root object";
                            self->SetParentInternal(otherTransform);
                            otherTransform->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        }
                        else if (damage == "component-unlisted")
                        {
                            GameObject::Container& components = gameObject.GetComponentContainerInternal();
                            if (components.size() < 2)
                                return "component-unlisted needs a component besides the transform";
                            components.erase(components.end() - 1);
                        }
                        else
                            return "no damage \"" + damage + "\"";
                        damagedHierarchy = true;
                        return std::string();
                    }
                    if (kind == "tag")
                    {
                        const int32_t tag = tags->StringToTag(value);
                        if (tag < 0)
                            return "no tag \"" + value + "\" (a built-in or \"tags\" name)";
                        gameObject.SetTag((uint32_t)tag);
                        return std::string();
                    }
                    if (std::optional<std::string> written =
                            WriteRendererComponent(sampleLine, from, spriteMaterials))
                        return *written;
                    if (std::optional<std::string> written = WriteCameraComponent(sampleLine, from))
                        return *written;
                    if (std::optional<std::string> written = WriteCanvasComponent(sampleLine))
                        return *written;
                    // A legacy animation component playing clips of "clip.N" (SampleClips.h).
                    if (kind == "animation")
                    {
                        if (gameObject.QueryComponent<Animation>() != nullptr)
                            return "the object has an animation already";
                        return BuildSampleAnimation(value, clips, *AddSampleComponent<Animation>(gameObject, to));
                    }
                    // An animator playing a controller of "controller.N" (SampleClips.h).
                    if (kind == "animator")
                    {
                        if (gameObject.QueryComponent<Animator>() != nullptr)
                            return "the object has an animator already";
                        return BuildSampleAnimator(value, controllers, avatars,
                                                   *AddSampleComponent<Animator>(gameObject, to));
                    }
                    if (std::optional<std::string> written = WriteParticleComponent(sampleLine, from))
                        return *written;
                    if (std::optional<std::string> written = WriteAudioComponent(sampleLine, from))
                        return *written;
                    return WritePhysicsComponent(sampleLine, from, physics3D, physics2D);
                }();
            if (!problem.empty())
            {
                std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(componentKey).c_str(),
                             problem.c_str());
                return 2;
            }
        }
    return 0;
}
