// The physics module object: its registrar's three callbacks and the operations other modules call.
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/physics/Cloth.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
using namespace physx;

// Drives the shared callback arrays by hand in the order initialize, initializeGraphics, cleanup,
// and follows the pointer that GetPhysicsModule returns through each stage. It needs to start with
// no module published.
TEST(PhysicsModuleRegistration, InitialisationPublishesTheModuleAndCleanUpClearsIt)
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The array is shared and may already hold other callbacks, so the check below is on the
    // difference: two registrations must raise the count by exactly one.
    const uint32_t before = callbacks.initialize.GetNumRegistered();
    RegisterPhysicsModule();
    RegisterPhysicsModule(); // a second registration adds nothing
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), before + 1);
    EXPECT_GE(callbacks.initializeGraphics.GetNumRegistered(), 1u);
    EXPECT_GE(callbacks.cleanup.GetNumRegistered(), 1u);

    // Without this check, a module left published earlier would let the non-null check after
    // initialize pass for the wrong reason.
    ASSERT_EQ(GetPhysicsModule(), nullptr);
    callbacks.initialize.Invoke();
    IPhysics* module = GetPhysicsModule();
    ASSERT_NE(module, nullptr);
    callbacks.initializeGraphics.Invoke();
    // The graphics stage must keep the module that initialize published, so the pointer is
    // compared and not just tested for null.
    EXPECT_EQ(GetPhysicsModule(), module);
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetPhysicsModule(), nullptr);
}

TEST(PhysicsModuleOperations, RigidbodyStateGravityAndKitObjects)
{
    PhysicsModule module;
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    // The previous manager is kept so that the context can be given it back at the end of the
    // test.
    Object* oldPhysics = GetManagerFromContext(kPhysicsManager);
    SetManagerPtrInContext(kPhysicsManager, manager);
    manager->m_Gravity = PxVec3(0, -3, 1);
    const Vector3f gravity = module.GetGravity();
    EXPECT_FLOAT_EQ(gravity.y, -3.0f);
    EXPECT_FLOAT_EQ(gravity.z, 1.0f);

    Rigidbody* loose = CreateObjectOfClass<Rigidbody>();
    RigidbodyState state;
    // The position starts non-zero so that the zero read back can only have been written by the
    // call.
    state.position = Vector3f(9, 9, 9);
    module.GetRigidbodyState(*loose, state); // no actor: a zero state
    EXPECT_FLOAT_EQ(state.position.x, 0.0f);
    // In a zero state the rotation is still the identity quaternion, so w is 1 and not 0.
    EXPECT_FLOAT_EQ(state.rotation.w, 1.0f);
    Object::DeleteInstance(loose);

    static const char* const kBody[] = {"Transform", "Rigidbody", nullptr};
    GameObject* go = CreateGameObject("Body", kBody);
    Rigidbody* body = static_cast<Rigidbody*>(go->QueryComponentExactClass(Rigidbody::kClassID));
    ASSERT_NE(body->GetActor(), nullptr);
    // The actor's userData points back to its component, which lets code holding only the kit's
    // actor find the Rigidbody.
    EXPECT_EQ(body->GetActor()->userData, body);
    RigidbodyState wanted;
    wanted.position = Vector3f(4, 5, 6);
    // A quarter turn about y: sin 45° and cos 45° are both about 0.7071, and their squares add up
    // to 1, so the quaternion has unit length.
    wanted.rotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    wanted.velocity = Vector3f(1, 0, -1);
    wanted.angularVelocity = Vector3f(0, 2, 0);
    module.SetRigidbodyState(*body, wanted);
    RigidbodyState read;
    module.GetRigidbodyState(*body, read);
    EXPECT_FLOAT_EQ(read.position.y, 5.0f);
    EXPECT_NEAR(read.rotation.y, 0.70710677f, 1e-6f);
    EXPECT_FLOAT_EQ(read.velocity.z, -1.0f);
    EXPECT_FLOAT_EQ(read.angularVelocity.y, 2.0f);
    EXPECT_FLOAT_EQ(module.GetRigidbodyVelocity(*body).x, 1.0f);

    // A NaN state reaches the kit, which refuses it and keeps the body as it was.
    RigidbodyState broken = wanted;
    broken.position.x = std::numeric_limits<float>::quiet_NaN();
    {
        // The capture lives only in this block, so the count of one covers just the refused call.
        objects_test::LogCapture log;
        module.SetRigidbodyState(*body, broken);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    module.GetRigidbodyState(*body, read);
    EXPECT_FLOAT_EQ(read.position.x, 4.0f);

    // Capsule height and collider material go through the colliders' own operations.
    static const char* const kCapsule[] = {"Transform", "CapsuleCollider", nullptr};
    GameObject* capsuleObject = CreateGameObject("Capsule", kCapsule);
    CapsuleCollider* capsule =
        static_cast<CapsuleCollider*>(capsuleObject->QueryComponentExactClass(CapsuleCollider::kClassID));
    module.SetCapsuleHeight(*capsule, 5);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 5.0f);
    PxCapsuleGeometry geometry;
    ASSERT_TRUE(capsule->GetShape()->getCapsuleGeometry(geometry));
    // The engine's height includes both round caps, while the kit's halfHeight covers only the
    // straight part between them. With radius 0.5, that part is 4 long and half of it is 2.
    EXPECT_FLOAT_EQ(geometry.halfHeight, 2.0f); // (5 - 2 * 0.5) / 2
    PhysicMaterial* material = CreateObjectOfClass<PhysicMaterial>();
    capsule->SetMaterial(material);
    EXPECT_EQ(module.GetColliderMaterialId(*capsule), material->GetInstanceID());
    // The capsule goes before the material, so the collider never refers to a deleted material.
    DestroyObject(capsuleObject);
    Object::DeleteInstance(material);

    DestroyObject(go);
    PxRigidDynamic* actor = GetPxPhysics()->createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    // Counted after the body's object is destroyed and the new actor is made, so releasing that
    // actor accounts for the whole drop of one.
    const PxU32 live = testhooks::liveObjectCount();
    module.ReleaseKitObject(actor);
    EXPECT_EQ(testhooks::liveObjectCount(), live - 1);
    module.ReleaseKitObject(nullptr);

    // Height fields: the samples' heights row by row; a grid under 2 x 2 or without samples is refused
    // with the kit's one error.
    PxHeightFieldSample samples[6];
    // Gives the heights -20, -10, 0, 10, 20, 30. With three columns, sample (row, column) is at
    // index row * 3 + column, so (1, 2) is index 5 with height 30 and (0, 1) is index 1 with
    // height -10.
    for (int i = 0; i < 6; ++i)
        samples[i].height = static_cast<PxI16>(10 * i - 20);
    PxHeightFieldDesc desc;
    desc.nbRows = 2;
    desc.nbColumns = 3;
    desc.samples = samples;
    desc.sampleStride = sizeof(PxHeightFieldSample);
    PxHeightField* field = module.CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getNbRows(), 2u);
    EXPECT_EQ(field->getNbColumns(), 3u);
    EXPECT_EQ(field->getHeight(1, 2), 30.0f);
    EXPECT_EQ(field->getHeight(0, 1), -10.0f);
    module.ReleaseKitObject(field);
    // Creating and releasing the field cancel out, leaving the count where the actor's release put
    // it.
    EXPECT_EQ(testhooks::liveObjectCount(), live - 1);
    // The first description has a single row; the second has a valid size but no samples.
    for (PxHeightFieldDesc bad : {PxHeightFieldDesc{1, 3, samples, sizeof(PxHeightFieldSample)},
                                  PxHeightFieldDesc{2, 3, nullptr, sizeof(PxHeightFieldSample)}})
    {
        objects_test::LogCapture log;
        EXPECT_EQ(module.CreateHeightField(bad), nullptr);
        EXPECT_EQ(log.Entries().size(), 1u);
    }

    // The buffer starts with three bytes to show that a failed cook empties it and leaves no stale
    // data behind.
    std::vector<uint8_t> cooked{1, 2, 3};
    EXPECT_FALSE(module.CookCollisionMesh(nullptr, true, nullptr, cooked));
    EXPECT_TRUE(cooked.empty());
    EXPECT_EQ(module.CreateMeshFromCookedData(true, cooked.data(), 0), nullptr);
    // FreeCookedData takes over the block it is given, so the test does not delete it; null is
    // accepted too.
    module.FreeCookedData(::operator new(64));
    module.FreeCookedData(nullptr);

    Cloth cloth; // without a kit cloth the skin goes nowhere
    Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    module.UpdateClothFromSkin(cloth, ClothSkinVertices{vertices, nullptr, sizeof(Vector3f)}, true);

    // The old manager goes back first, so the context never points to the deleted one.
    SetManagerPtrInContext(kPhysicsManager, oldPhysics);
    Object::DeleteInstance(manager);
}
} // namespace
