// The physics components of scripted and prefab objects; see PhysicsComponents.h.
#include "tools/databuilder/PhysicsComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics2d/Collider2D.h"
#include "tools/databuilder/BuiltinResources.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

// Handles one line by its kind; whatever is neither "rigidbody" nor "collider" is read as a joint.
// The collider branch checks the whole line before it adds anything, while the rigid body and
// joint branches add their component first and then apply options to it, so a problem with an
// option is reported with the component already on the object.
std::string WritePhysicsComponent(const ComponentLine& sampleLine, const ObjectComponentSources& from,
                                  bool& physics3D, bool& physics2D)
{
    auto& kind = sampleLine.kind;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& lookup = sampleLine.lookup;
    auto& physicMaterials = from.physicMaterials;
    if (kind == "rigidbody")
    {
        Rigidbody* body = AddSampleComponent<Rigidbody>(gameObject, to);
        physics3D = true;
        for (const std::string& field : f)
        {
            // Empty fields are passed over, so a line without options leaves the body as it was
            // created.
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            float number = 0;
            // The parse result is only consulted by the numeric options, so a word such as
            // "kinematic" is not refused for lacking a number.
            const bool isNumber = ParseFloats(rest, &number, 1);
            if (name == "mass" && isNumber && number > 0)
                body->SetMass(number);
            else if (name == "drag" && isNumber && number >= 0)
                body->SetDrag(number);
            else if (name == "angularDrag" && isNumber && number >= 0)
                body->SetAngularDrag(number);
            else if (name == "constraints" && ParseConstraints(rest) >= 0)
                body->SetConstraints(ParseConstraints(rest));
            else if (name == "kinematic" && rest.empty())
                body->SetIsKinematic(true);
            else if (name == "noGravity" && rest.empty())
                body->SetUseGravity(false);
            else
                return "\"" + field +
                       "\" is not one of \"mass M\" (above 0), \"drag D\", \"angularDrag D\" "
                       "(0 or "
                       "more), \"constraints ...\" (the flags, or positionX ... rotationZ), "
                       "\"kinematic\", \"noGravity\"";
        }
        return std::string();
    }
    if (kind == "collider")
    {
        // A line without fields gives an empty shape, which matches no branch below and ends at
        // the message that lists the shapes.
        const std::string shape = f.empty() ? std::string() : f[0];
        // The optional last words: "trigger", "material name" (a 3D collider's physic
        // material), and "convex" for a mesh.
        size_t fixed = f.size();
        bool trigger = false, convex = false;
        PhysicMaterial* physicMaterial = nullptr;
        // Walks back from the last field, and "fixed" ends as the count of fields before the
        // optional words. For "box | 0 1 0 | 2 2 2 | material Ice | trigger" it goes from 5 to 3
        // and stops at "2 2 2". It never drops below 1, so the shape itself is not taken for an
        // option.
        for (; fixed > 1; --fixed)
        {
            const std::string& word = f[fixed - 1];
            if (word == "trigger" || (word == "convex" && shape == "mesh"))
            {
                // Each flag keeps its earlier value, since one pass handles either word and the
                // other must not be cleared.
                trigger = trigger || word == "trigger";
                convex = convex || word == "convex";
                continue;
            }
            const auto [option, name] = SplitOption(word);
            // The first field that is no option ends the walk. A misspelt last word stays in the
            // count, so "box | 0 0 0 | 1 1 1 | triger" leaves 4 and fails the test for exactly 3
            // below.
            if (option != "material" || name.empty())
                break;
            auto known = physicMaterials.find(name);
            // A 2D shape is refused here even when the name is known, so the 2D branch below has
            // no material to apply.
            if (known == physicMaterials.end() || shape == "box2d" || shape == "circle2d")
                return "no physic material \"" + name +
                       "\" for this collider (a \"physicmaterial.N\" name, on a 3D collider)";
            // As the walk runs from right to left, the leftmost of several "material" words is the
            // one kept.
            physicMaterial = known->second;
        }
        float centre[3] = {0, 0, 0}, size[3] = {1, 1, 1};
        if (shape == "box" || shape == "sphere")
        {
            const bool box = shape == "box";
            // The count is tested first, so f[1] and f[2] exist when they are parsed. A sphere
            // reads one number into size[0] as its radius; the other two sizes are tested for a
            // box alone.
            if (fixed != 3 || !ParseFloats(f[1], centre, 3) ||
                !ParseFloats(f[2], size, box ? 3 : 1) || size[0] <= 0 ||
                (box && (size[1] <= 0 || size[2] <= 0)))
                return box ? "expected \"box | cx cy cz | sx sy sz\" (sizes above 0)"
                           : "expected \"sphere | cx cy cz | radius\" (above 0)";
            physics3D = true;
            // The base pointer lets the trigger flag and the material be set once for both shapes.
            Collider* collider = nullptr;
            if (box)
            {
                auto* c = AddSampleComponent<BoxCollider>(gameObject, to);
                c->m_Center = Vector3f(centre[0], centre[1], centre[2]);
                c->m_Size = Vector3f(size[0], size[1], size[2]);
                collider = c;
            }
            else
            {
                auto* c = AddSampleComponent<SphereCollider>(gameObject, to);
                c->SetCenter(Vector3f(centre[0], centre[1], centre[2]));
                c->SetRadius(size[0]);
                collider = c;
            }
            collider->SetIsTrigger(trigger);
            if (physicMaterial != nullptr)
                collider->SetMaterial(PPtr<PhysicMaterial>(physicMaterial));
            return std::string();
        }
        if (shape == "mesh")
        {
            // ID 0 stands both for "none" and for a name that was not found. The test below tells
            // them apart by looking at the word again, so "mesh | none" is accepted with no mesh
            // while an unknown name is a problem.
            const int32_t mesh =
                fixed == 2 && f[1] != "none" ? BuiltinResourceInstanceID(f[1]) : 0;
            if (fixed != 2 || (mesh == 0 && f[1] != "none"))
                return "expected \"mesh | built-in mesh\" or \"mesh | none\", then "
                       "\"convex\" or "
                       "\"trigger\" if wanted";
            physics3D = true;
            auto* c = AddSampleComponent<MeshCollider>(gameObject, to);
            c->SetSharedMesh(PPtr<Mesh>::FromInstanceID(mesh));
            c->SetConvex(convex);
            c->SetIsTrigger(trigger);
            if (physicMaterial != nullptr)
                c->SetMaterial(PPtr<PhysicMaterial>(physicMaterial));
            return std::string();
        }
        if (shape == "box2d" || shape == "circle2d")
        {
            const bool box = shape == "box2d";
            // The same pattern as in 3D with one number fewer: two for the offset, then two sizes
            // or one radius. The unused third elements keep their initial values.
            if (fixed != 3 || !ParseFloats(f[1], centre, 2) ||
                !ParseFloats(f[2], size, box ? 2 : 1) || size[0] <= 0 ||
                (box && size[1] <= 0))
                return box ? "expected \"box2d | ox oy | sx sy\" (sizes above 0)"
                           : "expected \"circle2d | ox oy | radius\" (above 0)";
            physics2D = true;
            Collider2D* collider = nullptr;
            if (box)
            {
                auto* c = AddSampleComponent<BoxCollider2D>(gameObject, to);
                c->SetSize(Vector2f(size[0], size[1]));
                collider = c;
            }
            else
            {
                auto* c = AddSampleComponent<CircleCollider2D>(gameObject, to);
                c->SetRadius(size[0]);
                collider = c;
            }
            // Offset and trigger belong to the common 2D base, so they are set here for both
            // shapes.
            collider->SetOffset(Vector2f(centre[0], centre[1]));
            collider->SetIsTrigger(trigger);
            return std::string();
        }
        return "the first field is box, sphere, mesh, box2d or circle2d, got \"" + shape +
               "\"";
    }
    // A joint: "fixed | @Other" or "hinge | @Other", "@Other" a game object with a rigid body
    // ("none" for the world), then "anchor x y z", "axis x y z", "breakForce F", "breakTorque
    // T".
    if (f.size() < 2 || (f[0] != "fixed" && f[0] != "hinge"))
        return "expected \"fixed | @Other\" or \"hinge | @Other\" (or none), then \"anchor x "
               "y z\", "
               "\"axis x y z\", \"breakForce F\", \"breakTorque T\" if wanted";
    // The body is looked up on the object at this moment, so the object's "rigidbody" line has to
    // be handled before its "joint" line.
    if (gameObject.QueryComponent<Rigidbody>() == nullptr)
        return "a joint needs a rigidbody on its own object";
    // Stays null for "none", which leaves the joint without a connected body, that is, tied to the
    // world.
    Rigidbody* connected = nullptr;
    if (f[1] != "none")
    {
        // The length test refuses a lone "@"; otherwise the name is looked up without its "@".
        Object* other = f[1].size() > 1 && f[1][0] == '@'
                            ? lookup(f[1].substr(1))
                            : nullptr;
        GameObject* otherObject = dynamic_instanceID_cast<GameObject>(other);
        connected =
            otherObject != nullptr ? otherObject->QueryComponent<Rigidbody>() : nullptr;
        // A missing "@", an unknown name, an object of another type and one without a rigid body
        // all end here with a null body, so one message serves them all. The object's own body is
        // refused too, since a joint links two different ones.
        if (connected == nullptr || otherObject == &gameObject)
            return "\"" + f[1] + "\" names no other game object with a rigidbody";
    }
    // The cast gives both arms of the conditional one type; pointers to two different derived
    // classes would not convert to each other.
    Torvo::Joint* joint = f[0] == "fixed"
                              ? static_cast<Torvo::Joint*>(
                                    AddSampleComponent<Torvo::FixedJoint>(gameObject, to))
                              : AddSampleComponent<Torvo::HingeJoint>(gameObject, to);
    if (connected != nullptr)
        joint->SetConnectedBody(connected->GetInstanceID());
    // The first two fields are the type and the other object. Unlike in the rigid body branch, an
    // empty field is not skipped but reported.
    for (size_t i = 2; i < f.size(); ++i)
    {
        const auto [name, rest] = SplitOption(f[i]);
        // Left unset on purpose of the conditions below: each reads an element only after
        // ParseFloats has succeeded, so the parse must stay to the left of the value tests.
        float v[3];
        if (name == "anchor" && ParseFloats(rest, v, 3))
            joint->SetAnchor(Vector3f(v[0], v[1], v[2]));
        else if (name == "axis" && ParseFloats(rest, v, 3) &&
                 (v[0] != 0 || v[1] != 0 || v[2] != 0))
            joint->SetAxis(Vector3f(v[0], v[1], v[2]));
        else if (name == "breakForce" && ParseFloats(rest, v, 1) && v[0] > 0)
            joint->SetBreakForce(v[0]);
        else if (name == "breakTorque" && ParseFloats(rest, v, 1) && v[0] > 0)
            joint->SetBreakTorque(v[0]);
        else
            return "\"" + f[i] +
                   "\" is not one of \"anchor x y z\", \"axis x y z\" (not 0 0 0), "
                   "\"breakForce F\", \"breakTorque T\" (above 0)";
    }
    return std::string();
}
