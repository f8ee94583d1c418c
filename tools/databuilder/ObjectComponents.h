#pragma once
// The engine components of a sample's scripted and prefab objects ("OWNER.KIND = ..."; samples/level.txt,
// samples/menu.txt, samples/fields.txt, samples/sample.txt, samples/legacy.txt and samples/canvas.txt
// describe the kinds). This stage reads the lines, writes the pose, layer, tag, parent, activation,
// animation and animator itself, and the "damage" lines that break a hierarchy link on purpose, and hands
// every other line to the writer of its kind: RendererComponents.cpp (renderers, text meshes, GUI
// textures, skinned, sprite and line renderers, wind zones), CameraComponents.cpp (cameras, lights,
// projectors, reflection probes), CanvasComponents.cpp (canvas UI), ParticleComponents.cpp,
// AudioComponents.cpp and PhysicsComponents.cpp (rigid bodies, colliders, joints). Joints and damaged links
// come last: a joint names the rigid body it connects to, which the other lines may add; a damaged link is
// written over the hierarchy the other lines made.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/GameObject.h"
#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/databuilder/SampleObjectLines.h"

class AnimationClip;
class AnimatorController;
class AudioClip;
class AudioMixerGroup;
class Avatar;
class Material;
class MonoBehaviour;
class Object;
class PhysicMaterial;
class Renderer;
class Shader;
class Sprite;
class TagManager;
class Texture2D;
class Transform;

// A script component owner whose stored fields the sample may set: the first scene's root (key
// "script"), a scripted object or a prefab object, with the scene objects its references may name.
struct FieldOwner
{
    std::vector<std::pair<std::string, MonoBehaviour*>> components; // by class name
    std::vector<ObjectFileEntry>* objects;
    GameObject* gameObject = nullptr;       // the scripted or prefab object
    ObjectFileBuild file{nullptr, nullptr}; // where its engine components go
};

template <class T> T* AddSampleComponent(GameObject& gameObject, const ObjectFileBuild& to)
{
    T* component = AddFileObject<T>(to);
    gameObject.AddComponentInternal(component);
    return component;
}

// Sets a transform's local pose, also in the transform tree a transform joins with its game object (a
// written transform carries the tree's pose).
void SetSamplePose(Transform& transform, const Vector3f& position, const Quaternionf& rotation,
                   const Vector3f& scale);

// What the components may name: the first scene's assets and their lookups, the field owners whose
// objects get the components, and the writers of rendered objects and text meshes the scene's own
// objects use.
struct ObjectComponentSources
{
    const std::map<std::string, std::string>& sample;
    const ObjectFileBuild& sceneAssetFile;
    TagManager* tags;
    std::map<std::string, Texture2D*>& textures;
    std::map<std::string, Sprite*>& sprites;
    std::map<std::string, PhysicMaterial*>& physicMaterials;
    std::map<std::string, AudioClip*>& audioClips;
    std::map<std::string, AudioMixerGroup*>& mixerGroups;
    std::map<std::string, Avatar*>& avatars;
    std::map<std::string, AnimationClip*>& clips;
    std::map<std::string, AnimatorController*>& controllers;
    std::map<std::string, FieldOwner>& fieldOwners;
    std::function<Shader*(const std::string&)> findShader;
    // One material per object, in the first scene's assets.
    std::function<Material*(Shader*, const float*, const std::string&)> makeMaterial;
    // A particle renderer's one material: of that shader and colour, with the named texture (none for "").
    std::function<void(Renderer&, const std::string&, const float*, const std::string&)> setParticleMaterial;
    // The problem as text, empty when added.
    std::function<std::string(GameObject&, const ObjectFileBuild&, const SampleObject&)> addRenderer;
    std::function<void(GameObject&, const ObjectFileBuild&, const TextObject&)> addTextMesh;
    // "@Name" over the given objects: a game object of the owner's scene, a prefab object, an asset.
    std::function<std::function<Object*(const std::string&)>(std::vector<ObjectFileEntry>*)> lookupFor;
};

// One "OWNER.KIND = VALUE" line being written: the object whose component it adds, the file the component
// goes to, and the owner's "@Name" lookups. The component writers of each kind (ParticleComponents.cpp and
// its neighbours) take it and answer the line's problem as text (empty when added), or nothing for a kind
// that is not theirs.
struct ComponentLine
{
    const std::string& kind;
    const std::string& value;
    const std::vector<std::string>& f; // the value's fields, split at '|'
    GameObject& gameObject;
    const ObjectFileBuild& to;
    // "@Name", or "@Name/Child/..." for an object below the first of that name: a game object of the
    // object's scene (or prefab), with its transform.
    std::function<GameObject*(const std::string&, Transform**)> namedObject;
    // "@Name" over the owner's objects and the assets (ObjectComponentSources::lookupFor).
    std::function<Object*(const std::string&)> lookup;
};

// Adds the components every "OWNER.KIND" line names, in two passes (joints and damage lines second).
// Sets `physics3D` and `physics2D` when a component needs that physics manager, `damagedHierarchy` once
// a damage line broke a link. Answers 0, or 2 once the line's problem is printed.
int WriteObjectComponents(const ObjectComponentSources& from, bool& physics3D, bool& physics2D,
                          bool& damagedHierarchy);
