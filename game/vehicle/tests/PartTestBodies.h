// The test engine's bodies for the part kinds' suites: node and end prefabs instantiate as game objects
// with a rigid body at the given pose; transforms place and turn objects by their world pose (the
// vehicle's root stays at the origin, so local positions are world positions, and points go between
// frames by position alone); bodies, joints, line renderers and materials record what they are given.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

#include <gtest/gtest.h>

namespace part_test
{
using namespace TorvoEngine;
using gametest::NativeObject;
using gametest::NativeOf;
using gametest::ReplaceBody;
using TorvoEngine::icall::Id;

// What a joint was last told. Records are made by the first lookup, so a getter on an untouched
// joint answers these defaults. Values such as -1 mark settings never written, which a test can
// tell from a written 0.
struct JointRecord
{
    Rigidbody* connected = nullptr;
    Vector3 axis{}, anchor{};
    float breakForce = 0, breakTorque = 0;
    // Starts true, as does autoConfigure below, so a false shows that the code under test switched
    // it off.
    bool preprocessing = true;
    // Configurable joints: motions x, y, z, angular x, y, z (-1 unset), the linear limit and its spring.
    int32_t motions[6] = {-1, -1, -1, -1, -1, -1};
    bool worldSpace = false;
    SoftJointLimitSpring limitSpring{};
    // Code that reads the limit, changes one member and writes it back keeps the 0.25; code that
    // writes a newly made limit loses it.
    SoftJointLimit limit{0.0f, 0.0f, 0.25f}; // a contact distance of its own, to be kept
    SoftJointLimit lowAngularX{};
    SoftJointLimitSpring angularXSpring{};
    bool autoConfigure = true;
    Vector3 connectedAnchor{};
    // Spring joints.
    float spring = 0, damper = 0, minDistance = -1, maxDistance = -1;
    // Configurable joints' drives, target and projection.
    JointDrive xDrive{}, yDrive{};
    Vector3 target{};
    int32_t projectionMode = -1;
    float projectionDistance = -1, projectionAngle = -1;
};
// What a line renderer was last told, along with the two materials, which are kept apart so that a
// change to its own copy leaves the shared one untouched.
struct LineRecord
{
    // Stays -1 until a count is set, which differs from a line set to 0 points.
    int32_t vertexCount = -1;
    // Held by index, so points may be written in any order and a point that was never written is
    // simply absent.
    std::map<int32_t, Vector3> positions;
    // The start width; the end width is dropped. The colour below is likewise the start colour.
    float width = 0;
    Color color{};
    bool worldSpace = false;
    Material* material = nullptr; // the renderer's own copy
    Material* shared = nullptr;
};

inline std::map<NativeObject*, std::vector<Vector3>>
    g_partForces; // rigid bodies, forces and forces at a point
// Holds the last drag set. A body whose drag was never set has no entry, though looking it up with
// [] adds one of 0.
inline std::map<NativeObject*, float> g_partDrags;
inline std::map<NativeObject*, bool> g_partKinematic;
// Shared by hinge, spring and configurable joints, each using the members that apply to it.
inline std::map<NativeObject*, JointRecord> g_jointRecords;
inline std::map<NativeObject*, LineRecord> g_partLines;
// Keyed by the material alone: the texture's name is dropped, so the last scale set for any
// texture of the material stands.
inline std::map<Material*, Vector2> g_partTextureScales;
// Counts copies of game objects; an original of another kind is handed back uncounted.
inline int g_partInstantiated = 0;
inline std::map<NativeObject*, Vector3> g_partScales; // game objects' local scales (1, 1, 1 unset)
inline std::map<NativeObject*, int32_t> g_partCollisionModes;
inline std::map<NativeObject*, float> g_partRadii;        // sphere colliders
inline std::map<NativeObject*, Vector3> g_partVelocities; // rigid bodies set by the parts
// The values Random::Range answers, in order; the middle of the range once they run out.
inline std::vector<float> g_partRandom;
inline std::map<NativeObject*, int32_t> g_partEmitted;          // particle systems: particles emitted
inline std::map<NativeObject*, int32_t> g_partSolverIterations; // rigid bodies (6 unset)
// Stored as off rather than on, so that the false a map gives for a new key means an enabled
// collider.
inline std::map<NativeObject*, bool> g_partColliderOff;         // colliders switched off
inline std::map<NativeObject*, float> g_partMasses;
// Called on a copy made from a game object, with the original: the suites copy their part's fields.
inline void (*g_partCopyFields)(GameObject* original, GameObject* copy) = nullptr;

// A line renderer's own material, made on first use.
inline Material* LineMaterial(Renderer* r)
{
    // Asking for the material also creates the renderer's record if it had none. Later calls
    // answer the same material, so texture scales recorded for it can be found again by that
    // pointer.
    LineRecord& line = g_partLines[NativeOf(r)];
    if (line.material == nullptr)
        line.material = rt::New<Material>();
    return line.material;
}

// Poses are stored on the game object's native object, while a component has one of its own for
// its settings. This goes from the component to the one that holds the pose.
inline NativeObject* OwnerOf(Component* c)
{
    return NativeOf(c->get_gameObject());
}

inline void RegisterPartBodies()
{
    // Comes first, so that where both give a body for the same call, the one set here is the
    // later.
    gametest::RegisterTestBodies();
    ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object* original, Vector3* position, Quaternion* rotation) -> Object*
        {
            if (rt::As<GameObject>(original) == nullptr)
                return original; // not a game object: the caller's cast fails
            ++g_partInstantiated;
            // The copy is a bare object with a new name: no component, child or field of the
            // original comes across. Whatever else a test needs must be added by the
            // g_partCopyFields hook.
            auto* node = rt::NewObject<GameObject>(RT_STR("Node"));
            NativeOf(node)->position = *position;
            NativeOf(node)->rotation = *rotation;
            node->AddComponent<Rigidbody>();
            // Called last, so the hook sees the copy already posed and with its rigid body. The
            // type check at the top is what allows the plain cast of the original.
            if (g_partCopyFields != nullptr)
                g_partCopyFields(static_cast<GameObject*>(original), node);
            return node;
        });
    // What the vehicle's placement and assembly reach: local positions are world positions (the
    // vehicle's root stays at the origin), no layers, tags and the other body settings ignored.
    ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](Transform* t, Vector3* v)
                                                          { NativeOf(t->get_gameObject())->position = *v; });
    // Reads the same stored position that the setter writes, so a parent's position is never added
    // in.
    ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](Transform* t, Vector3* v)
                                                          { *v = NativeOf(t->get_gameObject())->position; });
    ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](Transform* t, Quaternion* q)
                                                          { NativeOf(t->get_gameObject())->rotation = *q; });
    // Takes away the position and ignores turn and scale: with the object at (1, 2, 0), the world
    // point (3, 2, 0) becomes (2, 0, 0).
    ReplaceBody<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(
        [](Transform* t, Vector3* p, Vector3* out) { *out = *p - NativeOf(t->get_gameObject())->position; });
    // Answers -1 for every name, the engine's value for a layer that does not exist.
    ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return -1; });
    ReplaceBody<Id::GameObject_get_layer>([](GameObject*) -> int32_t { return 0; });
    ReplaceBody<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
    ReplaceBody<Id::GameObject_set_tag>([](GameObject*, rt::String*) {});
    ReplaceBody<Id::Rigidbody_set_angularDrag>([](Rigidbody*, float) {});
    ReplaceBody<Id::Rigidbody_set_mass>([](Rigidbody* r, float m) { g_partMasses[NativeOf(r)] = m; });
    ReplaceBody<Id::Rigidbody_set_useGravity>([](Rigidbody*, int32_t) {});
    ReplaceBody<Id::Rigidbody_set_constraints>([](Rigidbody*, RigidbodyConstraints) {});
    ReplaceBody<Id::Rigidbody_set_interpolation>([](Rigidbody*, RigidbodyInterpolation) {});
    ReplaceBody<Id::Joint_get_breakForce>([](Joint* j) -> float
                                          { return g_jointRecords[NativeOf(j)].breakForce; });
    // Hinge limits are not recorded: a read gives default limits even after a write, so tests
    // can't check them through these bodies.
    ReplaceBody<Id::HingeJoint_INTERNAL_get_limits>([](HingeJoint*, JointLimits* v) { *v = JointLimits{}; });
    ReplaceBody<Id::HingeJoint_INTERNAL_set_limits>([](HingeJoint*, JointLimits*) {});
    ReplaceBody<Id::HingeJoint_set_useLimits>([](HingeJoint*, int32_t) {});
    ReplaceBody<Id::Physics_IgnoreCollision>([](Collider*, Collider*, int32_t) {});
    // The exact reverse of InverseTransformPoint above, so a point taken through both comes back
    // unchanged even when the object is turned.
    ReplaceBody<Id::Transform_INTERNAL_CALL_TransformPoint>(
        [](Transform* t, Vector3* p, Vector3* out) { *out = *p + NativeOf(t->get_gameObject())->position; });
    ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](Transform* t, Vector3* v)
        {
            // Uses find because [] would add an entry of (0, 0, 0) and every later read would then
            // answer that instead of (1, 1, 1).
            auto found = g_partScales.find(NativeOf(t->get_gameObject()));
            *v = found != g_partScales.end() ? found->second : Vector3{1, 1, 1};
        });
    ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform* t, Vector3* v)
                                                       { g_partScales[NativeOf(t->get_gameObject())] = *v; });
    ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](Vector3* euler, Quaternion* out)
        {
            // Turns about forward only, as the parts of the vehicle do.
            const float half = euler->z * 0.5f;
            *out = Quaternion{0.0f, 0.0f, std::sin(half), std::cos(half)};
        });
    ReplaceBody<Id::Rigidbody_set_collisionDetectionMode>(
        [](Rigidbody* r, CollisionDetectionMode m)
        { g_partCollisionModes[NativeOf(r)] = static_cast<int32_t>(m); });
    // Queued values are answered as they are, without being held to the range. With 1.5 and 0.25
    // queued, three calls for 0 to 2 answer 1.5, 0.25 and then the middle, 1.
    ReplaceBody<Id::Random_Range>(
        [](float lo, float hi) -> float
        {
            if (g_partRandom.empty())
                return 0.5f * (lo + hi);
            const float v = g_partRandom.front();
            g_partRandom.erase(g_partRandom.begin());
            return v;
        });
    ReplaceBody<Id::Rigidbody_get_solverIterations>(
        [](Rigidbody* r) -> int32_t
        {
            // A plain lookup, so reading the count leaves no entry behind and a test can still
            // tell that nobody set it.
            auto found = g_partSolverIterations.find(NativeOf(r));
            return found != g_partSolverIterations.end() ? found->second : 6;
        });
    ReplaceBody<Id::Rigidbody_set_solverIterations>([](Rigidbody* r, int32_t n)
                                                    { g_partSolverIterations[NativeOf(r)] = n; });
    // Turns the flag round on the way in, and the getter turns it back; the two must change
    // together.
    ReplaceBody<Id::Collider_set_enabled>([](Collider* c, int32_t on)
                                          { g_partColliderOff[NativeOf(c)] = on == 0; });
    ReplaceBody<Id::Collider_get_enabled>([](Collider* c) -> int32_t
                                          { return g_partColliderOff[NativeOf(c)] ? 0 : 1; });
    // Ignores both directions and answers no turn, so a test can't check where something was made
    // to look.
    ReplaceBody<Id::Quaternion_INTERNAL_CALL_LookRotation>(
        [](Vector3*, Vector3*, Quaternion* out) {
            *out = Quaternion{0, 0, 0, 1};
        });
    // The drives are copied out and in as whole structs, so members the code does not change
    // survive a read, change and write.
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_xDrive>([](ConfigurableJoint* j, JointDrive* d)
                                                           { *d = g_jointRecords[NativeOf(j)].xDrive; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_xDrive>([](ConfigurableJoint* j, JointDrive* d)
                                                           { g_jointRecords[NativeOf(j)].xDrive = *d; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_yDrive>([](ConfigurableJoint* j, JointDrive* d)
                                                           { *d = g_jointRecords[NativeOf(j)].yDrive; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_yDrive>([](ConfigurableJoint* j, JointDrive* d)
                                                           { g_jointRecords[NativeOf(j)].yDrive = *d; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_targetPosition>(
        [](ConfigurableJoint* j, Vector3* v) { g_jointRecords[NativeOf(j)].target = *v; });
    ReplaceBody<Id::ConfigurableJoint_set_projectionMode>(
        [](ConfigurableJoint* j, JointProjectionMode m)
        { g_jointRecords[NativeOf(j)].projectionMode = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_projectionDistance>(
        [](ConfigurableJoint* j, float v) { g_jointRecords[NativeOf(j)].projectionDistance = v; });
    ReplaceBody<Id::ConfigurableJoint_set_projectionAngle>(
        [](ConfigurableJoint* j, float v) { g_jointRecords[NativeOf(j)].projectionAngle = v; });
    // Built on GetComponentsInChildren, so it follows the same order and the same treatment of
    // inactive objects, and answers null when the array is null or empty.
    ReplaceBody<Id::GameObject_GetComponentInChildren>(
        [](GameObject* g, rt::Object* type, bool includeInactive) -> Component*
        {
            rt::Array<Component*>* found = g->GetComponentsInChildren(type, includeInactive);
            return found != nullptr && found->Length() > 0 ? (*found)[0] : nullptr;
        });
    // A constant step of 50 a second, so values worked out per physics step can be written as
    // fixed numbers in the tests.
    ReplaceBody<Id::Time_get_fixedDeltaTime>([]() -> float { return 0.02f; });
    // Stored on the body's own native object rather than in one of the maps here.
    ReplaceBody<Id::Rigidbody_INTERNAL_set_velocity>([](Rigidbody* r, Vector3* v)
                                                     { NativeOf(r)->velocity = *v; });
    ReplaceBody<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>([]() -> int32_t { return 0; });
    // Always the low end, so a pick by index from 0 takes the first entry. It does not use up
    // values queued in g_partRandom.
    ReplaceBody<Id::Random_RandomRangeInt>([](int32_t lo, int32_t) -> int32_t { return lo; });
    // Adds up over calls: bursts of 3 and 2 leave 5.
    ReplaceBody<Id::ParticleSystem_INTERNAL_CALL_Emit>([](ParticleSystem* p, int32_t n)
                                                       { g_partEmitted[NativeOf(p)] += n; });
    // Applies the turn alone, since a direction has no position; unlike the point conversions, it
    // does respect rotation.
    ReplaceBody<Id::Transform_INTERNAL_CALL_TransformDirection>(
        [](Transform* t, Vector3* d, Vector3* out) { *out = NativeOf(t->get_gameObject())->rotation * *d; });
    ReplaceBody<Id::SphereCollider_set_radius>([](SphereCollider* c, float r)
                                               { g_partRadii[NativeOf(c)] = r; });
    ReplaceBody<Id::SpringJoint_set_spring>([](SpringJoint* j, float v)
                                            { g_jointRecords[NativeOf(j)].spring = v; });
    ReplaceBody<Id::SpringJoint_set_damper>([](SpringJoint* j, float v)
                                            { g_jointRecords[NativeOf(j)].damper = v; });
    ReplaceBody<Id::SpringJoint_set_minDistance>([](SpringJoint* j, float v)
                                                 { g_jointRecords[NativeOf(j)].minDistance = v; });
    ReplaceBody<Id::SpringJoint_set_maxDistance>([](SpringJoint* j, float v)
                                                 { g_jointRecords[NativeOf(j)].maxDistance = v; });
    // Answers whatever the matching setter recorded, and null for a joint never connected.
    ReplaceBody<Id::Joint_get_connectedBody>([](Joint* j) -> Rigidbody*
                                             { return g_jointRecords[NativeOf(j)].connected; });
    ReplaceBody<Id::Joint_set_autoConfigureConnectedAnchor>(
        [](Joint* j, int32_t on) { g_jointRecords[NativeOf(j)].autoConfigure = on != 0; });
    ReplaceBody<Id::Joint_INTERNAL_set_connectedAnchor>(
        [](Joint* j, Vector3* v) { g_jointRecords[NativeOf(j)].connectedAnchor = *v; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_lowAngularXLimit>(
        [](ConfigurableJoint* j, SoftJointLimit* v) { *v = g_jointRecords[NativeOf(j)].lowAngularX; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_lowAngularXLimit>(
        [](ConfigurableJoint* j, SoftJointLimit* v) { g_jointRecords[NativeOf(j)].lowAngularX = *v; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_angularXLimitSpring>(
        [](ConfigurableJoint* j, SoftJointLimitSpring* v)
        { *v = g_jointRecords[NativeOf(j)].angularXSpring; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_angularXLimitSpring>(
        [](ConfigurableJoint* j, SoftJointLimitSpring* v)
        { g_jointRecords[NativeOf(j)].angularXSpring = *v; });
    // The six motion setters fill the slots in the order x, y, z, angular x, angular y, angular z.
    // The enum is stored as its number so that -1 can stand for unset.
    ReplaceBody<Id::ConfigurableJoint_set_xMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[0] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_yMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[1] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_zMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[2] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_angularXMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[3] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_angularYMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[4] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_angularZMotion>(
        [](ConfigurableJoint* j, ConfigurableJointMotion m)
        { g_jointRecords[NativeOf(j)].motions[5] = static_cast<int32_t>(m); });
    ReplaceBody<Id::ConfigurableJoint_set_configuredInWorldSpace>(
        [](ConfigurableJoint* j, int32_t on) { g_jointRecords[NativeOf(j)].worldSpace = on != 0; });
    // A read before any write gives a zeroed spring, while the linear limit below starts with its
    // contact distance of 0.25.
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_linearLimitSpring>(
        [](ConfigurableJoint* j, SoftJointLimitSpring* v) { *v = g_jointRecords[NativeOf(j)].limitSpring; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_linearLimitSpring>(
        [](ConfigurableJoint* j, SoftJointLimitSpring* v) { g_jointRecords[NativeOf(j)].limitSpring = *v; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_get_linearLimit>([](ConfigurableJoint* j, SoftJointLimit* v)
                                                                { *v = g_jointRecords[NativeOf(j)].limit; });
    ReplaceBody<Id::ConfigurableJoint_INTERNAL_set_linearLimit>([](ConfigurableJoint* j, SoftJointLimit* v)
                                                                { g_jointRecords[NativeOf(j)].limit = *v; });
    // Answers the object's own stored turn. The local rotation setter writes the same value, so a
    // parent's turn has no effect on its children.
    ReplaceBody<Id::Transform_INTERNAL_get_rotation>([](Transform* t, Quaternion* q)
                                                     { *q = NativeOf(t->get_gameObject())->rotation; });
    ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
        [](float angle, Vector3* axis, Quaternion* out)
        {
            // Here the angle is in degrees, unlike the Euler body above: dividing by 360 both
            // converts it and halves it, so 90 gives about 0.785 and a sine of 0.707. The axis is
            // used as given and must have length 1 for the result to be a pure turn.
            const float half = angle * 3.14159265358979f / 360.0f;
            *out = Quaternion{axis->x * std::sin(half), axis->y * std::sin(half), axis->z * std::sin(half),
                              std::cos(half)};
        });
    // A body stands where its object is drawn unless a test gives it a pose of its own.
    ReplaceBody<Id::Rigidbody_INTERNAL_get_position>(
        [](Rigidbody* r, Vector3* v) { *v = NativeOf(r)->posed ? NativeOf(r)->pose : OwnerOf(r)->position; });
    ReplaceBody<Id::Rigidbody_INTERNAL_set_position>(
        [](Rigidbody* r, Vector3* v)
        {
            // Moves the object itself and drops any pose a test gave the body. If posed stayed
            // set, the getter above would go on answering the old pose after the move.
            OwnerOf(r)->position = *v;
            NativeOf(r)->posed = false;
        });
    // The force is stored as given, without its mode, so an impulse and a steady force look alike
    // in the record.
    ReplaceBody<Id::Rigidbody_INTERNAL_CALL_AddForce>([](Rigidbody* r, Vector3* f, ForceMode)
                                                      { g_partForces[NativeOf(r)].push_back(*f); });
    // Goes into the same list as plain forces, without the point, so the list holds both kinds in
    // the order they were applied.
    ReplaceBody<Id::Rigidbody_INTERNAL_CALL_AddForceAtPosition>(
        [](Rigidbody* r, Vector3* f, Vector3*, ForceMode) { g_partForces[NativeOf(r)].push_back(*f); });
    ReplaceBody<Id::Rigidbody_set_drag>([](Rigidbody* r, float d) { g_partDrags[NativeOf(r)] = d; });
    // Engine flags arrive as integers, and any value but 0 counts as on.
    ReplaceBody<Id::Rigidbody_set_isKinematic>([](Rigidbody* r, int32_t on)
                                               { g_partKinematic[NativeOf(r)] = on != 0; });
    // Connecting to null is recorded like any other body and so clears an earlier connection.
    ReplaceBody<Id::Joint_set_connectedBody>([](Joint* j, Rigidbody* b)
                                             { g_jointRecords[NativeOf(j)].connected = b; });
    ReplaceBody<Id::Joint_INTERNAL_set_axis>([](Joint* j, Vector3* v)
                                             { g_jointRecords[NativeOf(j)].axis = *v; });
    ReplaceBody<Id::Joint_INTERNAL_set_anchor>([](Joint* j, Vector3* v)
                                               { g_jointRecords[NativeOf(j)].anchor = *v; });
    ReplaceBody<Id::Joint_set_breakForce>([](Joint* j, float f)
                                          { g_jointRecords[NativeOf(j)].breakForce = f; });
    ReplaceBody<Id::Joint_set_breakTorque>([](Joint* j, float f)
                                           { g_jointRecords[NativeOf(j)].breakTorque = f; });
    ReplaceBody<Id::Joint_set_enablePreprocessing>([](Joint* j, int32_t on)
                                                   { g_jointRecords[NativeOf(j)].preprocessing = on != 0; });
    ReplaceBody<Id::LineRenderer_INTERNAL_CALL_SetWidth>([](LineRenderer* l, float a, float)
                                                         { g_partLines[NativeOf(l)].width = a; });
    ReplaceBody<Id::LineRenderer_INTERNAL_CALL_SetColors>([](LineRenderer* l, Color* a, Color*)
                                                          { g_partLines[NativeOf(l)].color = *a; });
    ReplaceBody<Id::LineRenderer_INTERNAL_CALL_SetVertexCount>(
        [](LineRenderer* l, int32_t n)
        {
            // Setting the count starts the line afresh: after a line of 5 points is cut to 3, the
            // positions hold just what is written from then on, not points left from the longer
            // line.
            g_partLines[NativeOf(l)].vertexCount = n;
            g_partLines[NativeOf(l)].positions.clear();
        });
    // The index is not held against the vertex count, so a point written past the end shows up in
    // the record.
    ReplaceBody<Id::LineRenderer_INTERNAL_CALL_SetPosition>([](LineRenderer* l, int32_t i, Vector3* p)
                                                            { g_partLines[NativeOf(l)].positions[i] = *p; });
    ReplaceBody<Id::LineRenderer_set_useWorldSpace>([](LineRenderer* l, bool on)
                                                    { g_partLines[NativeOf(l)].worldSpace = on; });
    // Recorded apart from the renderer's own material, which LineMaterial makes blank rather than
    // as a copy of this one.
    ReplaceBody<Id::Renderer_set_sharedMaterial>([](Renderer* r, Material* m)
                                                 { g_partLines[NativeOf(r)].shared = m; });
    ReplaceBody<Id::Renderer_get_material>(&LineMaterial);
    ReplaceBody<Id::Material_INTERNAL_CALL_SetTextureScale>([](Material* m, rt::String*, Vector2* s)
                                                            { g_partTextureScales[m] = *s; });
}

// Forgets what the bodies recorded.
inline void ClearRecords()
{
    // The maps are keyed by pointers to objects of the last engine; a leftover entry could be
    // taken for a new object's if its address were used again. The g_partCopyFields hook is kept,
    // as a suite sets it once for all its tests.
    g_partForces.clear();
    g_partDrags.clear();
    g_partKinematic.clear();
    g_jointRecords.clear();
    g_partLines.clear();
    g_partTextureScales.clear();
    g_partInstantiated = 0;
    g_partScales.clear();
    g_partCollisionModes.clear();
    g_partRadii.clear();
    g_partVelocities.clear();
    // Values a test queued but did not use must not be drawn by the next one.
    g_partRandom.clear();
    g_partEmitted.clear();
    g_partSolverIterations.clear();
    g_partColliderOff.clear();
    g_partMasses.clear();
}
// The part kinds' suites: the recording bodies for the suite, and for each test a fresh engine, no
// level and an awake vehicle.
class PartSuite : public ::testing::Test
{
protected:
    // Bodies are replaced once for a suite, not for each test. A suite that hides this function to
    // add bodies of its own has to call it, and likewise the matching tear down.
    static void SetUpTestSuite() { RegisterPartBodies(); }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        // The order matters: the engine is reset and the records emptied before the vehicle is
        // made, so whatever its Awake records belongs to this test. The level is cleared before
        // that too, so Awake finds none.
        gametest::ResetEngine();
        ClearRecords();
        GameBehaviour::s_levelController = nullptr;
        vehicle = gametest::Create<Contraption>();
        vehicle->Awake();
    }
    // The level is a static that a test may set, and it would otherwise reach tests of other
    // suites.
    void TearDown() override { GameBehaviour::s_levelController = nullptr; }

    // Made anew by SetUp for each test, and already awake when the test body starts.
    Contraption* vehicle = nullptr;
};
// A part that holds the parts hung below it or not, by its m_support (its GetNeighbourSupport answer);
// registered once for the whole test program.
struct SupportPart : BasePart
{
    int32_t m_support;
    // Not virtual in C++: it takes effect through the runtime class, where RegisterSupportPart
    // enters it as the virtual GetNeighbourSupport. The two names differ on purpose of that
    // registration.
    int32_t GetNeighbourSupportOverride() { return m_support; }
};
inline void RegisterSupportPart()
{
    // A static in an inline function is one variable for the whole program, so suites in different
    // source files may each call this and the class is still built once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Names BasePart as the parent, so the method registered below answers in place of the base's
    // when support is asked for through the runtime.
    rt::ClassBuilder<SupportPart, BasePart>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "SupportPart")
        .TORVO_RT_FIELD(SupportPart, m_support)
        .method<&SupportPart::GetNeighbourSupportOverride>("GetNeighbourSupport",
                                                           rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
} // namespace part_test
