/*
 * Checks the physics manager, the filter shader and physic materials against kit getters, recorded
 * contact events and captured log lines. Stepping tests open a PhysicsFixture, which supplies a
 * manager, a contact recorder and the kit's first material. The kit scene, that material and the
 * callback arrays are global, so a change one test makes to them can reach a later test. The
 * serialization tests produce a type tree and matching bytes, then read them back through a
 * SafeBinaryReader into a live object and compare its fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/tests/PhysicsSceneFixture.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace physx;
using objects_test::LogCapture;

namespace
{
using namespace physics_test;

TEST(PhysicsStartUp, KitSceneHooksAndFirstMaterial)
{
    ASSERT_NE(GetPxPhysics(), nullptr);
    ASSERT_NE(GetPxScene(), nullptr);
    EXPECT_NE(GetPxCooking(), nullptr);
    for (int32_t slot : {7, 10, 14, 17, 34})
        EXPECT_NE(GetPlayerLoopHooks().m_Slots[slot], nullptr) << slot;
    // This registration is what the default-material test below relies on when it invokes
    // sceneUnloaded by hand and expects a new scene.
    EXPECT_TRUE(GetGlobalCallbacks().sceneUnloaded.GetNumRegistered() >= 1);
    EXPECT_EQ(GetPxScene()->getFlags() & PxSceneFlag::eADAPTIVE_FORCE, 0u);

    // The buffer holds one pointer, so getMaterials returns at most 1 and the assert means that at
    // least one material exists. Materials belong to PxPhysics and not to a scene, which is why
    // the pointer is still usable after the scene is replaced below.
    PxMaterial* first = nullptr;
    ASSERT_EQ(GetPxPhysics()->getMaterials(&first, 1), 1u);
    ReleasePhysicsScene();
    CreatePhysicsScene(false);
    EXPECT_FLOAT_EQ(first->getStaticFriction(), 1.0f);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 1.0f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.01f);
    {
        // The fixture's effect is seen through the pointer taken earlier: the manager changes the
        // existing kit material in place instead of making another one.
        PhysicsFixture f; // a manager without a default material gives 0.6 / 0.6 / 0
        EXPECT_FLOAT_EQ(first->getStaticFriction(), 0.6f);
        EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.6f);
        EXPECT_FLOAT_EQ(first->getRestitution(), 0.0f);
    }
}

TEST(PhysicsStep, DroppedBoxRestsOnTheGroundWithOneTouch)
{
    // Declared before the fixture, so it is destroyed after it and the job queue is still there
    // while the fixture shuts down.
    JobQueueScope jobs;
    PhysicsFixture f;
    f.Ground();
    PxRigidActor* box = f.Box(5);
    f.Steps(250);
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.01f);
    // One touch found and none lost after 250 steps means the box settled without bouncing off or
    // jittering out of contact.
    EXPECT_EQ(f.recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_EQ(f.recorder.Count(PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
    EXPECT_LE(f.recorder.maxPoints, 4u);
    // The lower bound matters as much as the upper one: a recorder that received events without
    // contact points would leave maxPoints at 0.
    EXPECT_GE(f.recorder.maxPoints, 1u);
    // 250 steps adding up to 5 seconds means 0.02 seconds a step; the tolerance leaves room for
    // rounding in the sum.
    EXPECT_NEAR(f.manager->m_SimulatedTime, 5.0, 1e-4);
}

TEST(PhysicsStep, LayersThatDoNotCollideNeverMeet)
{
    JobQueueScope jobs;
    PhysicsFixture f;
    // One call has to clear both halves of the matrix: bit 5 in the word of layer 3 and bit 3 in
    // the word of layer 5. A set bit means the two layers collide. The getter is then asked with
    // the layers swapped to show that order does not matter.
    f.manager->SetIgnoreLayerCollision(3, 5, true);
    EXPECT_EQ(f.manager->m_LayerCollisionMatrix[3] & (1u << 5), 0u);
    EXPECT_EQ(f.manager->m_LayerCollisionMatrix[5] & (1u << 3), 0u);
    EXPECT_TRUE(f.manager->GetIgnoreLayerCollision(5, 3));
    f.Ground(3);
    PxRigidActor* box = f.Box(2, 5);
    f.Steps(150);
    // 150 steps are 3 seconds. At a gravity of about 9.81 a free fall covers 0.5 * 9.81 * 9, or
    // about 44 units, so a box that starts near 2 ends well below -20, while one stopped by the
    // ground would stay above it.
    EXPECT_LT(box->getGlobalPose().p.y, -20.0f);
    EXPECT_TRUE(f.recorder.log.empty());
}

TEST(PhysicsStep, StaticSceneIsNotSimulatedButTimeAdvances)
{
    PhysicsFixture f;
    f.Ground();
    // Reset after the ground is built, so the count covers the steps alone.
    testhooks::resetCallCounts();
    f.Steps(250);
    // With no moving actor the manager skips the kit's simulate call, yet its clock must still
    // advance by the full 5 seconds.
    EXPECT_EQ(testhooks::callCount(testhooks::kSimulate), 0u);
    EXPECT_TRUE(f.recorder.log.empty());
    EXPECT_NEAR(f.manager->m_SimulatedTime, 5.0, 1e-4);
}

TEST(PhysicsStep, NaNPoseGivesOneErrorLine)
{
    PhysicsFixture f;
    PxRigidActor* box = f.Box(2);
    LogCapture log;
    // Just x is NaN; y and z of the new pose are 0. Finding y still at 2 afterwards shows that the
    // whole pose was refused, not merely its bad component.
    box->setGlobalPose(PxTransform(PxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_FLOAT_EQ(box->getGlobalPose().p.y, 2.0f);
}

TEST(PhysicsStep, QueuedColliderMessagesAreReportedOnceAtTheNextStep)
{
    PhysicsFixture f;
    GameObject* owner = CreateObjectOfClass<GameObject>();
    owner->SetName("Wheel");
    // These two live until the end of the test because the queue links the message objects
    // themselves, as IsInList shows; they have to stay alive while queued.
    QueuedPhysicsMessage warning, error;
    warning.message = "Mesh has too many vertices.";
    warning.collider = owner;
    warning.isWarning = true;
    error.message = "Collider shape could not be built.";
    error.collider = owner;
    {
        // Destroyed at the closing brace while still queued. It has to leave the list on
        // destruction, or the next step would walk into a dead stack object.
        QueuedPhysicsMessage gone; // its collider went away before the step
        gone.message = "never reported";
        f.manager->QueueMessage(gone);
    }
    f.manager->QueueMessage(warning);
    f.manager->QueueMessage(error);
    // The queue is now error, warning: the second call moves the existing entry instead of adding
    // another, which is why the error is entry 0 below.
    f.manager->QueueMessage(warning); // queued again: moves to the end, reported once
    LogCapture log;
    // Queueing logs nothing by itself. The step writes the lines, adds the hierarchy path of the
    // collider's object, and empties the list, so the same message objects can be queued again.
    f.Steps(1);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Collider shape could not be built. Scene hierarchy path \"Wheel\"");
    EXPECT_EQ(log.Entries()[0].instanceID, owner->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].message, "Mesh has too many vertices. Scene hierarchy path \"Wheel\"");
    EXPECT_EQ(log.Count("never reported"), 0u);
    EXPECT_FALSE(f.manager->HasQueuedMessages());
    EXPECT_FALSE(warning.IsInList());

    f.manager->QueueMessage(error); // the same report again is dropped by the report-once rule
    f.Steps(1);
    // The capture has been open since before the first step, so a total of 2 means the second step
    // added nothing.
    EXPECT_EQ(log.Entries().size(), 2u);
    Object::DeleteInstance(owner);
}

TEST(PhysicsFilter, ShaderFollowsTheFilterWords)
{
    PhysicsFixture f;
    // Each row gives the filter words and attributes of two shapes, with the filter result and the
    // exact pair flags expected; the comparison is for equality, so an extra flag fails too.
    struct Case
    {
        const char* what;
        PxFilterData a, b;
        PxFilterObjectAttributes attrA, attrB;
        PxFilterFlags result;
        PxPairFlags flags;
    };
    // The flags of an ordinary solid pair. The trigger row leaves them out, since a trigger
    // reports touches without pushing anything.
    const PxPairFlags solve = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // Word 0 carries the requested pair flags from bit 8 up: 0x21C00 >> 8 is 0x21C, and 0x21400 >>
    // 8 is 0x214. For the continuous rows, 1 | 4 is 5 and 5 >> 2 is 1, which meets a dynamic
    // partner's word (1 & 1) but not a static one's (1 & 0). 1 | 12 is 13 and 13 >> 2 is 3, which
    // also meets the dynamic partner (3 & 1).
    const Case cases[] = {
        {"plain", {0, 0, 1, 0}, {0, 0, 0, 0}, 1, 0, PxFilterFlag::eDEFAULT, solve},
        {"stay listener",
         {0x21C00, 0, 1, 0},
         {0, 0, 0, 0},
         1,
         0,
         PxFilterFlag::eDEFAULT,
         static_cast<PxPairFlags>(solve | 0x21C)},
        {"trigger",
         {0x21400, 0, 1, 0},
         {0, 0, 0, 0},
         1,
         PxFilterObjectFlag::eTRIGGER,
         PxFilterFlag::eDEFAULT,
         static_cast<PxPairFlags>(0x214 | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST)},
        {"disabled", {0, 0, 1 | 16, 0}, {0, 0, 0, 0}, 1, 0, PxFilterFlag::eSUPPRESS, 0},
        // The continuous test as the filter words define it: (word2 >> 2) of one shape against
        // word2 of the other, whose bit 0 marks a dynamic actor.
        {"ccd word against a static actor",
         {0, 0, 1 | 4, 0},
         {0, 0, 0, 0},
         1,
         0,
         PxFilterFlag::eDEFAULT,
         solve},
        {"ccd word against a dynamic actor",
         {0, 0, 1 | 4, 0},
         {0, 0, 1, 0},
         1,
         1,
         PxFilterFlag::eDEFAULT,
         static_cast<PxPairFlags>(solve | PxPairFlag::eDETECT_CCD_CONTACT)},
        {"ccd against dynamic",
         {0, 0, 1 | 12, 0},
         {0, 0, 1, 0},
         1,
         1,
         PxFilterFlag::eDEFAULT,
         static_cast<PxPairFlags>(solve | PxPairFlag::eDETECT_CCD_CONTACT)},
    };
    for (const Case& c : cases)
    {
        // Cleared for every row, so flags from the previous row cannot leak in and the suppressed
        // row can expect exactly 0.
        PxPairFlags flags = 0;
        EXPECT_EQ(PhysicsFilterShader(c.attrA, c.a, c.attrB, c.b, flags, nullptr, 0), c.result) << c.what;
        EXPECT_EQ(flags, c.flags) << c.what;
    }
    // The low bits of word 0 hold the layer. The manager is told 2 and 7 while the shader gets 7
    // and 2, so the lookup must work either way round. No constant block is passed (nullptr, 0),
    // so the shader has to find the matrix that the manager changed by itself.
    f.manager->SetIgnoreLayerCollision(2, 7, true);
    PxPairFlags flags = 0;
    EXPECT_EQ(PhysicsFilterShader(1, {7, 0, 1, 0}, 0, {2, 0, 0, 0}, flags, nullptr, 0),
              PxFilterFlag::eSUPPRESS);

    LogCapture log;
    // 32 is the first number past the range, and shifting a 32-bit word by it would be undefined.
    // The getter answers false and logs one line instead.
    EXPECT_FALSE(f.manager->GetIgnoreLayerCollision(32, 0));
    EXPECT_EQ(log.CountExact("layer numbers must be between 0 and 31"), 1u);
}

// What an older writer stored: version 1, the old field names, out-of-range values and a short matrix.
struct OldPhysicsManager
{
    float gravity[3] = {0, -20, 0};
    int32_t material[2] = {0, 0};
    // The offset of 0 here, and the solver counts 0 and 1000 below, are out of range on purpose;
    // the reading test expects 0.01, 1 and 255 for them.
    float bounce = 3.5f, sleep = 0.25f, offset = 0.0f;
    int32_t solver = 0, velocity = 1000;
    bool raycastsHitTriggers = false, adaptive = true;
    // Three words instead of 32. The first has bit 3 clear, so layer 0 ignores layer 3.
    std::vector<uint32_t> matrix{0xFFFFFFF7u, 0x1u, 0x2u};
    static const char* GetTypeString() { return "PhysicsManager"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Wraps a pointer to three floats so that they are stored as a nested Vector3f node with x, y
    // and z children. It copies nothing, so the array must outlive it.
    struct Gravity
    {
        float* v;
        static const char* GetTypeString() { return "Vector3f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.Transfer(v[0], "x");
            transfer.Transfer(v[1], "y");
            transfer.Transfer(v[2], "z");
        }
    };
    // The same template builds the type tree and writes the bytes, which keeps the two in step.
    // The names end up in the tree and the reader matches fields by them; the order of the calls
    // fixes the byte layout.
    template <class T> void Transfer(T& transfer)
    {
        // The current form has version 2, as the end of the reading test checks, so 1 marks this
        // data as the older layout.
        transfer.SetVersion(1);
        Gravity g{gravity};
        transfer.Transfer(g, "m_Gravity");
        // The spelling is part of the stored format. Correcting it would stop the test from
        // covering the old name, which has to arrive in m_BounceThreshold.
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(sleep, "m_SleepThreshold");
        transfer.Transfer(offset, "m_DefaultContactOffset");
        transfer.Transfer(solver, "m_SolverIterationCount");
        transfer.Transfer(velocity, "m_SolverVelocityIterations");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(adaptive, "m_EnableAdaptiveForce");
        // The two bools before this leave the stream off a word boundary; the padding must sit
        // here in both tree and bytes, or the matrix would be read from the wrong offset.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

TEST(PhysicsSettings, OldFileIsReadWithItsNamesClampsAndAFullMatrix)
{
    OldPhysicsManager old;
    TypeTree tree;
    GenerateTypeTree(old, "PhysicsManager", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The callback takes an untyped pointer, so the lambda captures nothing and gets the object
    // through the last argument.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldPhysicsManager*>(o)->Transfer(w); },
        &old);
    PhysicsManager* read = CreateObjectOfClass<PhysicsManager>();
    // Opened before the read, because the refused contact offset is logged during it.
    LogCapture log;
    {
        MemoryCacheReader cache(bytes);
        // The reader takes its layout from the old tree and not from the current class. It is
        // declared after the cache it reads from, so it is destroyed first.
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        read->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_FLOAT_EQ(read->m_Gravity.y, -20.0f);
    EXPECT_FLOAT_EQ(read->m_BounceThreshold, 3.5f);
    EXPECT_FLOAT_EQ(read->m_SleepThreshold, 0.25f);
    EXPECT_FLOAT_EQ(read->m_DefaultContactOffset, 0.01f); // 0 refused
    EXPECT_EQ(log.CountExact("The default contact offset must be greater than zero"), 1u);
    // The stored 0 is raised to 1 and, on the next line, the stored 1000 is cut to 255.
    EXPECT_EQ(read->m_SolverIterationCount, 1);
    EXPECT_EQ(read->m_SolverVelocityIterations, 255);
    EXPECT_FALSE(read->m_QueriesHitTriggers);
    EXPECT_TRUE(read->m_EnableAdaptiveForce);
    ASSERT_EQ(read->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(read->m_LayerCollisionMatrix[0], 0xFFFFFFF7u);
    EXPECT_EQ(read->m_LayerCollisionMatrix[2], 0x2u);
    // The stored words stop at index 2. From index 3 on the gaps are filled with all ones, so
    // layers an old file does not mention collide with everything.
    EXPECT_EQ(read->m_LayerCollisionMatrix[3], 0xFFFFFFFFu);
    EXPECT_EQ(read->m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
    // This rests on word 0, where 0xFFFFFFF7 has bit 3 clear; word 3 was filled with ones and
    // still has bit 0 set.
    EXPECT_TRUE(read->GetIgnoreLayerCollision(0, 3));

    // The current form round-trips through the plain stream.
    read->m_LayerCollisionMatrix.resize(40, 0); // a longer matrix is cut to 32 words on reading
    dynamic_array<uint8_t> current(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*read, current, kNoTransferInstructionFlags));
    PhysicsManager* again = CreateObjectOfClass<PhysicsManager>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, current, kNoTransferInstructionFlags));
    EXPECT_FLOAT_EQ(again->m_BounceThreshold, 3.5f);
    EXPECT_EQ(again->m_SolverVelocityIterations, 255);
    EXPECT_EQ(again->m_LayerCollisionMatrix.size(), 32u);
    TypeTree currentTree;
    {
        TypeTreeWriter writer(currentTree);
        again->TransferTypeTree(writer);
    }
    EXPECT_EQ(currentTree.Root()->m_Version, 2);
    Object::DeleteInstance(again);
    Object::DeleteInstance(read);
}

// A material as an older writer stored it, with "bouncyness".
struct OldPhysicMaterial
{
    // The values differ from one another, so a field read into its neighbour would show up in the
    // checks.
    std::string name = "Ice";
    float dynamicFriction = 0.05f, staticFriction = 0.1f, bouncyness = 0.3f;
    int32_t frictionCombine = 1, bounceCombine = 2;
    static const char* GetTypeString() { return "PhysicMaterial"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        // No version is set in this layout, so the stored name is what has to lead the reader to
        // m_Bounciness.
        transfer.Transfer(bouncyness, "bouncyness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
    }
};

TEST(PhysicMaterialTest, OldBouncinessNameIsRead)
{
    OldPhysicMaterial old;
    TypeTree tree;
    GenerateTypeTree(old, "PhysicMaterial", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldPhysicMaterial*>(o)->Transfer(w); },
        &old);
    PhysicMaterial* read = CreateObjectOfClass<PhysicMaterial>();
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        read->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_STREQ(read->GetName(), "Ice");
    EXPECT_FLOAT_EQ(read->m_Bounciness, 0.3f);
    EXPECT_FLOAT_EQ(read->m_StaticFriction, 0.1f);
    EXPECT_EQ(read->m_BounceCombine, 2);
    Object::DeleteInstance(read);
}

TEST(PhysicMaterialTest, KitGetsClampedBouncinessAndTheDefaultMaterialReachesTheKit)
{
    PhysicsFixture f;
    PhysicMaterial* material = CreateObjectOfClass<PhysicMaterial>();
    // The overrides come after Reset, so it cannot overwrite them, and before AfterLoad, which
    // builds the kit material from the stored values.
    material->Reset();
    material->m_Bounciness = 1.5f;
    material->m_DynamicFriction = 0.2f;
    material->m_FrictionCombine = 3;
    material->AfterLoad(0);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_FLOAT_EQ(material->GetKitMaterial()->getRestitution(), 1.0f);
    // The clamp applies to the value handed to the kit; the stored 1.5 stays, so saving the
    // material again would not alter the user's number.
    EXPECT_FLOAT_EQ(material->m_Bounciness, 1.5f);
    EXPECT_EQ(material->GetKitMaterial()->getFrictionCombineMode(), PxCombineMode::eMAX);
    // Stored values the kit would refuse still give a kit material: NaN bounciness as restitution 0,
    // negative friction as 0 (the kit keeps that when the stored value reaches it).
    {
        PhysicMaterial* odd = CreateObjectOfClass<PhysicMaterial>();
        odd->Reset();
        odd->m_Bounciness = std::numeric_limits<float>::quiet_NaN();
        odd->m_StaticFriction = -1;
        LogCapture log;
        odd->AfterLoad(0);
        ASSERT_NE(odd->GetKitMaterial(), nullptr);
        // An exact comparison, which also fails if NaN got through, since NaN equals nothing.
        EXPECT_EQ(odd->GetKitMaterial()->getRestitution(), 0.0f);
        EXPECT_EQ(odd->GetKitMaterial()->getStaticFriction(), 0.0f);
        EXPECT_EQ(log.Count("Could not create Material"), 0u);
        Object::DeleteInstance(odd);
    }

    // As the project's default material its values reach the kit's first material.
    f.manager->m_DefaultMaterial = material;
    f.manager->AfterLoad(0);
    EXPECT_FLOAT_EQ(f.material->getDynamicFriction(), 0.2f);

    // An unload that leaves no actors makes a new scene with the saved adaptive-force flag and
    // gives every material its kit material back.
    f.manager->m_EnableAdaptiveForce = true;
    // Deliberately spoils the value. Without this, the 0.2 checked after the unload could simply
    // be left over from the AfterLoad above.
    f.material->setDynamicFriction(0.9f);
    // No actor was created in this test, so the unload takes the path that replaces the scene.
    GetGlobalCallbacks().sceneUnloaded.Invoke(nullptr);
    EXPECT_NE(GetPxScene()->getFlags() & PxSceneFlag::eADAPTIVE_FORCE, 0u);
    // Fetched again instead of being kept from before the unload, because the old kit pointer may
    // no longer be valid.
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_FLOAT_EQ(material->GetKitMaterial()->getRestitution(), 1.0f);
    EXPECT_FLOAT_EQ(f.material->getDynamicFriction(), 0.2f);
    // The manager must let go of the material before it is deleted below, or it would keep
    // pointing at a dead object.
    f.manager->m_DefaultMaterial = nullptr;
    f.manager->m_EnableAdaptiveForce = false;
    // The recorder was attached to the scene that has just been replaced, so it has to be attached
    // again; the same holds after the rebuild below.
    GetPxScene()->setSimulationEventCallback(&f.recorder);
    Object::DeleteInstance(material);
    // Rebuilds once more with the manager's flag off, so that the scene with adaptive force does
    // not outlast this test.
    ReleasePhysicsScene();
    CreatePhysicsScene(false);
    GetPxScene()->setSimulationEventCallback(&f.recorder);
}
} // namespace

namespace
{
// Writer-made object files holding a physics manager and a physic material: they open, every object
// reads back through its stored type tree, and with TORVO_WRITE_FUZZ_CORPUS=<folder> set they are
// written there as starting inputs of the serialized-file fuzz target (fuzz/corpus/serializedfile/).
TEST(PhysicsSettings, WriterFilesOfTheManagerAndTheMaterialOpenAndReadBack)
{
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    manager->m_Gravity = PxVec3(0, -4, 0);
    manager->m_SolverIterationCount = 9;
    // 0xFFFFFFDF has bit 5 clear, a value that differs from a full word and so proves the matrix
    // was really read back.
    manager->m_LayerCollisionMatrix[3] = 0xFFFFFFDFu;
    PhysicMaterial* material = CreateObjectOfClass<PhysicMaterial>();
    material->Reset();
    material->SetName("Rubber");
    material->m_Bounciness = 0.8f;
    material->m_BounceCombine = 3;
    // This order sets the path ids 1 and 2 in the file, and the read-back array further down must
    // list its objects the same way.
    Object* objects[] = {manager, material};

    // The tree and bytes are built once, outside the byte-order loop, so both files hold the same
    // content and the data stays alive while the writers use it.
    struct Stored
    {
        TypeTree tree;
        dynamic_array<uint8_t> data = dynamic_array<uint8_t>(kMemTempAlloc);
    } stored[2];
    for (int i = 0; i < 2; ++i)
    {
        TypeTreeWriter writer(stored[i].tree);
        objects[i]->TransferTypeTree(writer);
        ASSERT_TRUE(SerializeObjectToBytes(*objects[i], stored[i].data, kNoTransferInstructionFlags));
    }
    for (bool big : {false, true})
    {
        SerializedFileWriter writer(17, big);
        // Needed by the read-back below, which takes each object's layout from the tree stored in
        // the file.
        writer.SetWriteTypeTrees(true);
        for (int i = 0; i < 2; ++i)
        {
            const int32_t type = writer.AddType(objects[i]->GetClassID(), &stored[i].tree);
            // Big-endian files carry the object data in the running byte order, as the writer stores it.
            writer.AddObject(i + 1, type, static_cast<int16_t>(objects[i]->GetClassID()),
                             stored[i].data.data(), stored[i].data.size(), -1);
        }
        const dynamic_array<uint8_t> bytes = writer.Write();
        MemoryCacheReader cache(bytes);
        SerializedFileFormat file;
        ASSERT_EQ(file.ReadHeader(cache, "physics.assets", 0, 0, -1), 0);
        ASSERT_EQ(file.GetObjects().size(), 2u);
        // The big-endian file is checked as far as its header and object count. Its object data
        // keeps the running byte order, so fields are compared for the little-endian file alone.
        if (!big)
        {
            PhysicsManager* readManager = CreateObjectOfClass<PhysicsManager>();
            PhysicMaterial* readMaterial = CreateObjectOfClass<PhysicMaterial>();
            Object* into[] = {readManager, readMaterial};
            int index = 0;
            for (const SerializedObjectInfo& info : file.GetObjects())
            {
                const TypeTree* tree = file.GetTypeTreeOfObject(info.pathID);
                ASSERT_NE(tree, nullptr);
                // byteStart counts from the start of the file's data section, so the base offset
                // has to be added to get a position in the cache.
                SafeBinaryReader reader(0, kMemDefault, tree->Root(),
                                        (size_t)file.GetBaseOffset() + info.byteStart, (int32_t)info.byteSize,
                                        &cache);
                // Objects are paired by position, so this depends on GetObjects listing them in
                // the order they were added.
                into[index++]->TransferSafeRead(reader);
                reader.EndReading();
            }
            EXPECT_FLOAT_EQ(readManager->m_Gravity.y, -4.0f);
            EXPECT_EQ(readManager->m_SolverIterationCount, 9);
            EXPECT_EQ(readManager->m_LayerCollisionMatrix[3], 0xFFFFFFDFu);
            EXPECT_STREQ(readMaterial->GetName(), "Rubber");
            EXPECT_FLOAT_EQ(readMaterial->m_Bounciness, 0.8f);
            EXPECT_EQ(readMaterial->m_BounceCombine, 3);
            Object::DeleteInstance(readManager);
            Object::DeleteInstance(readMaterial);
        }
        // With the variable unset a normal run writes no files.
        if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
        {
            // The name carries the byte order, so the second pass does not overwrite the first
            // one's file.
            const std::string path = std::string(folder) + (big ? "/v17_be_physics" : "/v17_le_physics");
            FILE* out = std::fopen(path.c_str(), "wb");
            // fopen does not create folders, so a path that does not exist fails the test here.
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
    }
    Object::DeleteInstance(material);
    Object::DeleteInstance(manager);
}
} // namespace
