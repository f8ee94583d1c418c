// The engine components of the scripted and prefab objects; see ObjectComponents.h.
#include "tools/databuilder/ObjectComponents.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/core/math/MathUtility.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "tools/databuilder/AudioComponents.h"
#include "tools/databuilder/CameraComponents.h"
#include "tools/databuilder/CanvasComponents.h"
#include "tools/databuilder/ObjectFileBuild.h"
#include "tools/databuilder/ParticleComponents.h"
#include "tools/databuilder/PhysicsComponents.h"
#include "tools/databuilder/RendererComponents.h"
#include "tools/databuilder/SampleClips.h"
#include "tools/databuilder/SampleKeys.h"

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

// Applies the sample's component lines to the objects they name. Each line runs through a lambda
// that answers the problem as text, empty when the line was applied; the first problem is printed
// with its place and ends the call with 2, leaving earlier lines applied. `damagedHierarchy` is
// only ever set to true here, so the caller provides its starting value.
int WriteObjectComponents(const ObjectComponentSources& from, bool& physics3D, bool& physics2D,
                          bool& damagedHierarchy)
{
    const std::map<std::string, std::string>& sample = from.sample;
    TagManager* tags = from.tags;
    std::map<std::string, Avatar*>& avatars = from.avatars;
    std::map<std::string, AnimationClip*>& clips = from.clips;
    std::map<std::string, AnimatorController*>& controllers = from.controllers;
    std::map<std::string, FieldOwner>& fieldOwners = from.fieldOwners;
    // Takes an owner's objects and gives back a function from name to object, which keeps a name
    // lookup within the owner's own scene or prefab.
    const auto& lookupFor = from.lookupFor;
    // One material per sprite shader, shared by the sprite renderers that draw with it (so the sprites of
    // one atlas page batch); the tint is the renderer's.
    std::map<std::string, Material*> spriteMaterials;
    // The map is walked in key order, not in the order in which lines depend on each other. Joints
    // and damage therefore wait for a second pass, when the other components and the parent links
    // are in place; "child-twice", for one, needs the object's parent to be set.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : sample)
        {
            // Named references, not a structured binding: the lambdas below use value.
            const auto& componentKey = entry.first;
            const auto& value = entry.second;
            std::string objectKey, kind;
            // Keys that are not component lines are skipped in both passes. The comparison lets
            // joints and damage through only in pass 1 and other kinds only in pass 0, so no line
            // is applied twice.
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
                    // Only the value's spelling is checked here; nothing is set on the game
                    // object.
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
                        // Reached only when all nine numbers were read, so a bad line leaves the
                        // pose alone. The angles go in as radians: 90 degrees becomes about 1.571.
                        // The object must have its transform by now, as the result of the query is
                        // used without a test.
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
                        // The name is tried first, so a layer named "8" wins over the number 8.
                        // Otherwise the whole text must be a number below kLayerCount: "12" gives
                        // 12, "12a" stops at the 'a' and "-1" fails the lower bound.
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
                        // Answers null, with `*transform` null too, when the '@' is absent, the
                        // first name is not found or a step of the path has no such child.
                        const size_t slash = name.find('/');
                        // For "@Lamp/Bulb" the slash is at 5, so the 4 characters "Lamp" are
                        // looked up. Without a slash, npos - 1 is still long enough to take the
                        // rest of the name.
                        Object* other = name.size() > 1 && name[0] == '@'
                                            ? lookupFor(owner->second.objects)(name.substr(1, slash - 1))
                                            : nullptr;
                        GameObject* found = dynamic_instanceID_cast<GameObject>(other);
                        // `at` is the slash before the next name. In "@A/B/C" it goes from 2 to 4
                        // to npos, taking "B" and then "C".
                        for (size_t at = slash; found != nullptr && at != std::string::npos;)
                        {
                            const size_t next = name.find('/', at + 1);
                            const std::string child =
                                name.substr(at + 1, next == std::string::npos ? next : next - at - 1);
                            // The search sees only the children linked so far. During the first
                            // pass a path thus reaches a child only if its "parent" line has come
                            // up already or it was linked before this call.
                            Transform* parent = found->QueryComponent<Transform>();
                            // Cleared before the search, so a missing child ends the walk with
                            // null instead of answering its parent.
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
                    const ComponentLine sampleLine{kind, value, f, gameObject, to, namedObject,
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
                        // Walks from the new parent up to its root. If B is below A, "parent = @B"
                        // on A meets A again and is refused. The walk is sure to end only while
                        // the links hold no loop, one more reason for "cycle" damage to wait for
                        // the second pass.
                        for (Transform* up = parent; up != nullptr; up = up->GetParent())
                            if (up == self)
                                return "\"" + value + "\" is below the object itself";
                        // A second parent is refused because only the new link would be made,
                        // leaving the object in its first parent's list as well.
                        if (self->GetParent() != nullptr)
                            return "the object has a parent already";
                        // The link has two sides, the child's father and the father's list of
                        // children. Each of these calls changes one side, so a sound hierarchy
                        // needs both; several kinds of damage below make just one.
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
                        // The first space ends the kind of damage, and the rest is the other
                        // object's name, which may contain spaces itself.
                        const size_t space = value.find(' ');
                        const std::string damage = value.substr(0, space);
                        const std::string otherName =
                            space == std::string::npos ? std::string() : value.substr(space + 1);
                        Transform* otherTransform = nullptr;
                        GameObject* otherObject = namedObject(otherName, &otherTransform);
                        Transform* self = gameObject.QueryComponent<Transform>();
                        // The remaining kinds change only the object itself or its father's list,
                        // so for them a name may be left out and is ignored when given.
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
                            // With B a child of the root A, A takes B as its father and B lists A.
                            // Both sides of each link then agree, and the loop is the only damage.
                            // If A had a father already, that one would go on listing it.
                            if (otherTransform->GetParent() != self || self->GetParent() != nullptr)
                                return "cycle needs the other object as a child of a root object";
                            self->SetParentInternal(otherTransform);
                            otherTransform->GetChildrenInternal().push_back(DirectRef<Transform>(self));
                        }
                        else if (damage == "component-unlisted")
                        {
                            GameObject::Container& components = gameObject.GetComponentContainerInternal();
                            // Two entries are the least, so that one remains. Only the list entry
                            // is erased; the component object is left as it is.
                            if (components.size() < 2)
                                return "component-unlisted needs a component besides the transform";
                            components.erase(components.end() - 1);
                        }
                        else
                            return "no damage \"" + damage + "\"";
                        // Set only after the links or the list were changed, so a refused line
                        // leaves the flag as it was.
                        damagedHierarchy = true;
                        return std::string();
                    }
                    if (kind == "tag")
                    {
                        // Unlike a layer, a tag is accepted by name only; a number is not tried.
                        const int32_t tag = tags->StringToTag(value);
                        if (tag < 0)
                            return "no tag \"" + value + "\" (a built-in or \"tags\" name)";
                        gameObject.SetTag((uint32_t)tag);
                        return std::string();
                    }
                    // A writer answers no value for a kind that is not its own, and the next one
                    // is tried. A value that holds an empty string means the line was written, so
                    // the test must be on the optional and not on its text.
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
                        // The component is on the object before its value is read, so a problem
                        // found there ends the call with the component already added.
                        return BuildSampleAnimation(value, clips, *AddSampleComponent<Animation>(gameObject, to));
                    }
                    // An animator playing a controller of "controller.N" (SampleClips.h).
                    if (kind == "animator")
                    {
                        // Tested apart from the legacy animation, so one object may have both
                        // components.
                        if (gameObject.QueryComponent<Animator>() != nullptr)
                            return "the object has an animator already";
                        return BuildSampleAnimator(value, controllers, avatars,
                                                   *AddSampleComponent<Animator>(gameObject, to));
                    }
                    if (std::optional<std::string> written = WriteParticleComponent(sampleLine, from))
                        return *written;
                    if (std::optional<std::string> written = WriteAudioComponent(sampleLine, from))
                        return *written;
                    // Last in the chain, so a kind that no earlier branch took ends up here, and
                    // its answer is returned as plain text.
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
