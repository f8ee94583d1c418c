// The engine components of the scripted and prefab objects; see ObjectComponents.h.
#include "tools/databuilder/ObjectComponents.h"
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

namespace
{
// A tube along y from 0 to `length`, twelve sides, `rings` rings, skinned on two bones: bone 0 at the base,
// bone 1 at half the length (its bind pose moves it back to the origin); the rings of the middle fifth blend
// from the first bone to the second. Positions and normals only: with the skin set first they make up the
// first vertex stream, the layout GPU skinning writes.
void BuildSkinnedTube(Mesh& mesh, float length, float radius, int32_t rings)
{
    constexpr int32_t kSides = 12;
    const uint32_t count = (uint32_t)(rings * kSides);
    std::vector<float> positions, normals;
    std::vector<BoneInfluence> skin(count);
    for (int32_t r = 0; r < rings; ++r)
    {
        const float t = (float)r / (float)(rings - 1);
        const float blend = std::clamp((t - 0.4f) / 0.2f, 0.0f, 1.0f);
        const float w = blend * blend * (3.0f - 2.0f * blend);
        for (int32_t side = 0; side < kSides; ++side)
        {
            const float a = 6.2831853f * (float)side / (float)kSides;
            const float c = std::cos(a), n = std::sin(a);
            positions.insert(positions.end(), {radius * c, length * t, radius * n});
            normals.insert(normals.end(), {c, 0.0f, n});
            BoneInfluence& influence = skin[(size_t)(r * kSides + side)];
            influence.weight[0] = 1.0f - w;
            influence.weight[1] = w;
            influence.boneIndex[0] = 0;
            influence.boneIndex[1] = 1;
        }
    }
    std::vector<uint32_t> triangles;
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t side = 0; side < kSides; ++side)
        {
            const uint32_t a = (uint32_t)(r * kSides + side);
            const uint32_t b = (uint32_t)(r * kSides + (side + 1) % kSides);
            const uint32_t c = a + kSides, d = b + kSides;
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
    mesh.SetName("Tube");
    SetMeshVertices(mesh, positions.data(), count);
    SetMeshBoneWeights(mesh, skin.data(), count);
    SetMeshNormals(mesh, normals.data(), count);
    SetMeshIndices(mesh, triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles, true);
    Matrix4x4f poses[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    poses[1].SetTranslate(Vector3f(0.0f, -0.5f * length, 0.0f));
    SetMeshBindposes(mesh, poses, 2);
}

} // namespace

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
    const ObjectFileBuild& sceneAssetFile = from.sceneAssetFile;
    TagManager* tags = from.tags;
    std::map<std::string, Texture2D*>& textures = from.textures;
    std::map<std::string, Sprite*>& sprites = from.sprites;
    std::map<std::string, Avatar*>& avatars = from.avatars;
    std::map<std::string, AnimationClip*>& clips = from.clips;
    std::map<std::string, AnimatorController*>& controllers = from.controllers;
    std::map<std::string, FieldOwner>& fieldOwners = from.fieldOwners;
    const auto& findShader = from.findShader;
    const auto& makeMaterial = from.makeMaterial;
    const auto& setParticleMaterial = from.setParticleMaterial;
    const auto& addRenderer = from.addRenderer;
    const auto& addTextMesh = from.addTextMesh;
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
                    if (kind == "renderer")
                    {
                        SampleObject o;
                        std::vector<std::string> f = SplitFields(value, '|');
                        std::string texture;
                        if (!f.empty() && f.back().compare(0, 8, "texture ") == 0)
                        {
                            texture = " | " + f.back();
                            f.pop_back();
                        }
                        if (f.size() != 3 && f.size() != 5)
                            return "expected \"mesh | shader | r g b a\" or \"mesh | shader | r g b a | "
                                   "sorting "
                                   "layer | order\", then \"texture name\" if wanted";
                        const std::string line = std::string(gameObject.GetName()) + " | " + f[0] + " | " +
                                                 f[1] + " | " + f[2] + " | 0 0 0 | 0 | 1 1 1 | " +
                                                 (f.size() == 5 ? f[3] + " | " + f[4] : std::string(" | 0")) +
                                                 texture;
                        const std::string parsed = ParseSampleObject(line, o);
                        return parsed.empty() ? addRenderer(gameObject, to, o) : parsed;
                    }
                    if (kind == "text")
                    {
                        TextObject o;
                        if (f.size() != 4)
                            return "expected \"text | character size | anchor | r g b a\"";
                        const std::string parsed = ParseTextObject(
                            "text | " + f[0] + " | 0 0 0 | " + f[1] + " | " + f[2] + " | " + f[3], o);
                        if (!parsed.empty())
                            return parsed;
                        addTextMesh(gameObject, to, o);
                        return std::string();
                    }
                    if (std::optional<std::string> written = WriteCameraComponent(sampleLine, from))
                        return *written;
                    if (std::optional<std::string> written = WriteCanvasComponent(sampleLine))
                        return *written;
                    // A GUI texture, placed by the pose in viewport units (x and y; z orders them, the
                    // scale's x and y size them): "texture NAME" (of "texture.N"), "inset x y w h" (pixels),
                    // "borders l r t b" (texels left unstretched), "color r g b a" (0.5 shows the texture
                    // as it is). The camera draws it when "camera.guilayer" is 1.
                    if (kind == "guitexture")
                    {
                        if (gameObject.QueryComponent<GUITexture>() != nullptr)
                            return "the object has a GUI texture already";
                        GUITexture* element = AddSampleComponent<GUITexture>(gameObject, to);
                        for (const std::string& field : f)
                        {
                            if (field.empty())
                                continue;
                            const auto [name, rest] = SplitOption(field);
                            float v[4];
                            if (name == "texture" && textures.count(Trim(rest)) != 0)
                                element->SetTexture(textures[Trim(rest)]);
                            else if (name == "inset" && ParseFloats(rest, v, 4))
                                element->SetPixelInset(Rectf{v[0], v[1], v[2], v[3]});
                            else if (name == "borders" && ParseFloats(rest, v, 4) && v[0] >= 0 && v[1] >= 0 &&
                                     v[2] >= 0 && v[3] >= 0)
                                element->SetBorders((int32_t)v[0], (int32_t)v[1], (int32_t)v[2], (int32_t)v[3]);
                            else if (name == "color" && ParseFloats(rest, v, 4))
                                element->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
                            else
                                return "\"" + field +
                                       "\" is not one of \"texture NAME\" (a texture.N name), \"inset x y w h\", "
                                       "\"borders l r t b\" (0 or more), \"color r g b a\"";
                        }
                        return std::string();
                    }
                    // A skinned mesh renderer: "tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base
                    // @Joint", then "quality 1|2|4" (bones per vertex) and "animator" if wanted. The tube
                    // (BuildSkinnedTube) lies in the object's space; the two bones are the named objects'
                    // transforms, at rest where the tube's base and middle are. With "animator" the
                    // renderer keeps no bone transforms: the mesh names its bones and root bone (the
                    // renderer's own object) by their path hashes below the nearest animator above, whose
                    // skeleton gives the bones.
                    if (kind == "skinned")
                    {
                        if (f.size() < 4 || f.size() > 6)
                            return "expected \"tube LENGTH RADIUS RINGS | shader | r g b a | bones @Base "
                                   "@Joint\", then \"quality 1|2|4\" and \"animator\" if wanted";
                        if (gameObject.QueryComponent<Renderer>() != nullptr)
                            return "the object has a renderer already";
                        const auto [shape, size] = SplitOption(f[0]);
                        float tube[3];
                        if (shape != "tube" || !ParseFloats(size, tube, 3) || tube[0] <= 0 || tube[1] <= 0 ||
                            tube[2] < 2 || tube[2] > 256)
                            return "\"" + f[0] +
                                   "\" is not \"tube LENGTH RADIUS RINGS\" (above 0, 2 to 256 rings)";
                        Shader* shader = findShader(f[1]);
                        if (shader == nullptr)
                            return "no shader named \"" + f[1] + "\"";
                        float colour[4];
                        if (!ParseFloats(f[2], colour, 4))
                            return "\"" + f[2] + "\" is not a colour \"r g b a\"";
                        const auto [bonesWord, boneNames] = SplitOption(f[3]);
                        std::vector<int32_t> bones;
                        std::istringstream names(boneNames);
                        for (std::string name; names >> name;)
                        {
                            Transform* bone = nullptr;
                            namedObject(name, &bone);
                            if (bone == nullptr)
                                return "\"" + name + "\" names no game object of the object's scene";
                            bones.push_back(bone->GetInstanceID());
                        }
                        if (bonesWord != "bones" || bones.size() != 2)
                            return "\"" + f[3] + "\" is not \"bones @Base @Joint\"";
                        int32_t quality = 0;
                        bool fromAnimator = false;
                        for (size_t k = 4; k < f.size(); ++k)
                        {
                            const auto [word, number] = SplitOption(f[k]);
                            if (word == "animator" && number.empty() && !fromAnimator)
                                fromAnimator = true;
                            else if (word == "quality" && (number == "1" || number == "2" || number == "4"))
                                quality = std::stoi(number);
                            else
                                return "\"" + f[k] + "\" is not \"quality 1|2|4\" or \"animator\"";
                        }
                        // Path hashes below the nearest animator at or above the renderer's object.
                        std::vector<uint32_t> boneHashes;
                        uint32_t rootHash = 0;
                        if (fromAnimator)
                        {
                            Transform* animatorRoot = nullptr;
                            for (Transform* t = gameObject.GetTransform(); t != nullptr && animatorRoot == nullptr;
                                 t = t->GetParent())
                                if (t->GetGameObject().QueryComponent<Animator>() != nullptr)
                                    animatorRoot = t;
                            if (animatorRoot == nullptr)
                                return "\"animator\" needs an animator on the object or above it";
                            auto pathHash = [&](Transform* t, uint32_t& out)
                            {
                                std::vector<std::string> names;
                                for (; t != nullptr && t != animatorRoot; t = t->GetParent())
                                    names.push_back(t->GetGameObject().GetName());
                                if (t == nullptr)
                                    return false;
                                uint32_t reg = kEmptyPathRegister;
                                for (auto name = names.rbegin(); name != names.rend(); ++name)
                                    reg = AppendPathHash(reg, name->c_str());
                                out = ~reg;
                                return true;
                            };
                            if (!pathHash(gameObject.GetTransform(), rootHash))
                                return "the renderer's object is not below its animator";
                            for (int32_t id : bones)
                            {
                                uint32_t hash = 0;
                                if (!pathHash(dynamic_cast<Transform*>(Object::IDToPointer(id)), hash))
                                    return "a bone is not below the renderer's animator";
                                boneHashes.push_back(hash);
                            }
                        }
                        Mesh* mesh = AddFileObject<Mesh>(sceneAssetFile);
                        BuildSkinnedTube(*mesh, tube[0], tube[1], (int32_t)tube[2]);
                        if (fromAnimator)
                        {
                            mesh->m_BoneNameHashes.assign(boneHashes.data(), boneHashes.data() + boneHashes.size());
                            mesh->m_RootBoneNameHash = rootHash;
                        }
                        auto* renderer = AddSampleComponent<SkinnedMeshRenderer>(gameObject, to);
                        renderer->SetMaterialCount(1);
                        Material* material = makeMaterial(shader, colour, gameObject.GetName());
                        renderer->SetMaterial(material->GetInstanceID(), 0);
                        renderer->SetMesh(mesh->GetInstanceID());
                        if (!fromAnimator)
                            renderer->SetBones(bones);
                        renderer->SetQuality(quality);
                        // Bounds that hold the tube bent either way about its middle.
                        const float reach = 0.5f * tube[0] + tube[1];
                        renderer->SetStoredAABB(
                            AABB(Vector3f(0.0f, 0.5f * tube[0], 0.0f), Vector3f(reach, reach, reach)));
                        return std::string();
                    }
                    // A sprite renderer: "NAME" (a "sprite.N" name: its rectangle of its texture, pivot in
                    // the middle), then "color r g b a" (the tint), "layer NAME" (a sorting layer),
                    // "order N", "flip x|y|xy" and "shader NAME" (UI-Default without it). The sprite's
                    // mesh is its rectangle as a quad, made for the first renderer that draws it.
                    if (kind == "sprite")
                    {
                        if (gameObject.QueryComponent<Renderer>() != nullptr)
                            return "the object has a renderer already";
                        if (f.empty() || sprites.count(Trim(f[0])) == 0)
                            return "expected \"NAME\" (a \"sprite.N\" name) first";
                        Sprite* sprite = sprites[Trim(f[0])];
                        float colour[4] = {1, 1, 1, 1};
                        std::string shaderName = "UI-Default";
                        uint32_t layerID = 0;
                        int32_t order = 0;
                        bool flipX = false, flipY = false;
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            const std::string word = Trim(rest);
                            float v[4];
                            bool known = false;
                            if (name == "color" && ParseFloats(rest, v, 4))
                            {
                                std::copy(v, v + 4, colour);
                                known = true;
                            }
                            else if (name == "shader" && findShader(word) != nullptr)
                            {
                                shaderName = word;
                                known = true;
                            }
                            else if (name == "order" && ParseFloats(rest, v, 1) && v[0] == std::floor(v[0]) &&
                                     std::fabs(v[0]) <= 32767)
                            {
                                order = int32_t(v[0]);
                                known = true;
                            }
                            else if (name == "flip" && (word == "x" || word == "y" || word == "xy"))
                            {
                                flipX = word != "y";
                                flipY = word != "x";
                                known = true;
                            }
                            else if (name == "layer")
                                for (const SortingLayerEntry& layer : tags->GetSortingLayers())
                                    if (layer.name == word)
                                    {
                                        layerID = layer.uniqueID;
                                        known = true;
                                    }
                            if (!known)
                                return "\"" + f[k] +
                                       "\" is not one of \"color r g b a\", \"layer NAME\" (a sorting layer), "
                                       "\"order N\", \"flip x|y|xy\", \"shader NAME\"";
                        }
                        SharedSpriteRenderData& data = sprite->GetRenderData().UnshareData();
                        Texture2D* page = sprite->GetRenderData().texture.Dereference();
                        if (data.vertices.empty() && page != nullptr)
                        {
                            // The rectangle in units about its middle, each corner's UV its texel place.
                            const UI::Rectf& r = sprite->m_Rect;
                            const float ppu = sprite->m_PixelsToUnits;
                            const float w = float(page->GetDataWidth()), h = float(page->GetDataHeight());
                            for (int corner = 0; corner < 4; ++corner)
                            {
                                const float px = r.x + ((corner == 1 || corner == 2) ? r.width : 0.0f);
                                const float py = r.y + (corner >= 2 ? r.height : 0.0f);
                                data.vertices.push_back(SpriteVertex{
                                    Vector3f((px - r.x - 0.5f * r.width) / ppu, (py - r.y - 0.5f * r.height) / ppu, 0),
                                    Vector2f(px / w, py / h)});
                            }
                            for (uint16_t index : {0, 1, 2, 0, 2, 3})
                                data.indices.push_back(index);
                            // The load makes the UVs again from the positions (texel = position x pixels per
                            // unit + the rectangle's middle): the same values.
                            sprite->GetRenderData().uvTransform =
                                Vector4f(ppu, r.x + 0.5f * r.width, ppu, r.y + 0.5f * r.height);
                        }
                        auto* renderer = AddSampleComponent<SpriteRenderer>(gameObject, to);
                        renderer->SetMaterialCount(1);
                        Material*& material = spriteMaterials[shaderName];
                        if (material == nullptr)
                        {
                            const float white[4] = {1, 1, 1, 1};
                            material = makeMaterial(findShader(shaderName), white, "Sprites " + shaderName);
                        }
                        renderer->SetMaterial(material->GetInstanceID(), 0);
                        renderer->SetSprite(sprite->GetInstanceID());
                        renderer->SetColor(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
                        renderer->SetSortingLayerID(int32_t(layerID));
                        renderer->SetSortingOrder(order);
                        renderer->SetFlipX(flipX);
                        renderer->SetFlipY(flipY);
                        return std::string();
                    }
                    // A wind zone: "directional" (along the object's forward axis everywhere) or "spherical
                    // R" (outward within radius R), then "main M" (its strength, 1 without it) and "pulse
                    // MAGNITUDE FREQUENCY".
                    if (kind == "windzone")
                    {
                        if (gameObject.QueryComponent<WindZone>() != nullptr)
                            return "the object has a wind zone already";
                        if (f.empty())
                            return "expected \"directional\" or \"spherical R\"";
                        WindZone* zone = AddSampleComponent<WindZone>(gameObject, to);
                        const auto [mode, radius] = SplitOption(f[0]);
                        float v[2];
                        if (mode == "directional" && Trim(radius).empty())
                            zone->SetMode(WindZone::kDirectional);
                        else if (mode == "spherical" && ParseFloats(radius, v, 1) && v[0] > 0)
                        {
                            zone->SetMode(WindZone::kSpherical);
                            zone->SetRadius(v[0]);
                        }
                        else
                            return "\"" + f[0] + "\" is not \"directional\" or \"spherical R\" (above 0)";
                        for (size_t k = 1; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            if (name == "main" && ParseFloats(rest, v, 1) && std::isfinite(v[0]))
                                zone->SetWindMain(v[0]);
                            else if (name == "pulse" && ParseFloats(rest, v, 2) && v[0] >= 0 && v[1] >= 0)
                            {
                                zone->SetWindPulseMagnitude(v[0]);
                                zone->SetWindPulseFrequency(v[1]);
                            }
                            else
                                return "\"" + f[k] + "\" is not \"main M\" or \"pulse MAGNITUDE FREQUENCY\"";
                        }
                        return std::string();
                    }
                    // A line renderer whose points the object's scripts set: "shader | r g b a" (its
                    // material, in the colour), then "width W" (at both ends; 0.1 without it) and "world"
                    // (points in world space; the object's own space without it).
                    if (kind == "line")
                    {
                        if (gameObject.QueryComponent<LineRenderer>() != nullptr)
                            return "the object has a line renderer already";
                        float colour[4] = {};
                        if (f.size() < 2 || findShader(Trim(f[0])) == nullptr || !ParseFloats(f[1], colour, 4) ||
                            !std::isfinite(colour[0] + colour[1] + colour[2] + colour[3]))
                            return "expected \"shader | r g b a\" (a known shader), then \"width W\" and "
                                   "\"world\" if wanted";
                        LineRenderer* line = AddSampleComponent<LineRenderer>(gameObject, to);
                        float width = 0.1f;
                        bool world = false;
                        for (size_t k = 2; k < f.size(); ++k)
                        {
                            const auto [name, rest] = SplitOption(f[k]);
                            float v[1];
                            if (name == "width" && ParseFloats(rest, v, 1) && v[0] > 0 && std::isfinite(v[0]))
                                width = v[0];
                            else if (name == "world" && Trim(rest).empty())
                                world = true;
                            else
                                return "\"" + f[k] + "\" is not \"width W\" (above 0) or \"world\"";
                        }
                        line->SetWidth(width, width);
                        line->SetUseWorldSpace(world);
                        line->SetColors(ColorRGBAf(colour[0], colour[1], colour[2], colour[3]),
                                        ColorRGBAf(colour[0], colour[1], colour[2], colour[3]));
                        setParticleMaterial(*line, Trim(f[0]), colour, "");
                        return std::string();
                    }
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
