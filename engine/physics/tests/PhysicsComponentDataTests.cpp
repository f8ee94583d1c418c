// Writer-made object files of the 3D components (rigid body, box, sphere and capsule colliders,
// constant force): they open, every object reads back through its stored type tree with its values and
// with the load-time checks, and with TORVO_WRITE_FUZZ_CORPUS=<folder> set the little-endian file is
// written there as a starting input of the serialized-file fuzz target (fuzz/corpus/serializedfile/).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/tests/PhysicsWorldFixture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
using namespace physics_test;

// Each class goes through three stages here: type tree and bytes from the live object, both into
// one file, then back into a fresh object of the same class. Source objects, stored records and
// target objects are paired by position alone, so a class added to one array needs the same place
// in the others and a new kCount.
TEST(PhysicsComponentData, WriterFilesOfTheComponentsOpenAndReadBack)
{
    // Declared first, so the fixture is destroyed last, after the objects have been deleted by
    // hand at the end.
    MessageWorld w;
    Rigidbody* body = CreateObjectOfClass<Rigidbody>();
    // Fractions such as 2.5, 0.25 and 0.75 have exact binary forms, so the round trip has no
    // rounding to hide behind.
    body->m_Mass = 2.5f;
    body->m_Drag = 0.25f;
    // Two flags joined, so the read has to bring back a combined bit mask and not a single
    // enumerator.
    body->m_Constraints = Rigidbody::kFreezeRotation | Rigidbody::kFreezePositionY;
    body->m_Interpolate = 1;
    body->m_CollisionDetection = 2;
    BoxCollider* box = CreateObjectOfClass<BoxCollider>();
    box->m_Size = Vector3f(1, 2, 3);
    box->m_Center = Vector3f(0, 0.5f, 0);
    SphereCollider* sphere = CreateObjectOfClass<SphereCollider>();
    sphere->m_Radius = 0.75f;
    CapsuleCollider* capsule = CreateObjectOfClass<CapsuleCollider>();
    capsule->m_Direction = 2;
    capsule->m_Height = 3;
    ConstantForce* force = CreateObjectOfClass<ConstantForce>();
    force->m_RelativeTorque = Vector3f(0, 4, 0);
    // The position in this array fixes the path ID, i + 1: the body gets 1 and the constant force
    // 5. The order must match that of into[] below.
    Object* objects[] = {body, box, sphere, capsule, force};
    constexpr int kCount = 5;

    // Keeps the tree and the bytes of one object together until the file is written. The file
    // writer is handed pointers to both, so they live in an array that outlasts it.
    struct Stored
    {
        TypeTree tree;
        dynamic_array<uint8_t> data = dynamic_array<uint8_t>(kMemTempAlloc);
    } stored[kCount];
    // Tree and bytes come from the same unchanged object: the tree is the description by which the
    // reader later walks the bytes, so the two must agree field for field.
    for (int i = 0; i < kCount; ++i)
    {
        TypeTreeWriter writer(stored[i].tree);
        objects[i]->TransferTypeTree(writer);
        ASSERT_TRUE(SerializeObjectToBytes(*objects[i], stored[i].data, kNoTransferInstructionFlags));
    }
    // 17 is the format version and false picks little-endian, which is where the "v17_le" of the
    // corpus file name comes from.
    SerializedFileWriter writer(17, false);
    // Needed for the reading half: without stored trees GetTypeTreeOfObject would have nothing to
    // give, and the read below goes entirely by that tree.
    writer.SetWriteTypeTrees(true);
    for (int i = 0; i < kCount; ++i)
    {
        const int32_t type = writer.AddType(objects[i]->GetClassID(), &stored[i].tree);
        // Path IDs start at 1, not 0. The type index answered by AddType ties the object to its
        // tree.
        writer.AddObject(i + 1, type, static_cast<int16_t>(objects[i]->GetClassID()), stored[i].data.data(),
                         stored[i].data.size(), -1);
    }
    const dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader cache(bytes);
    SerializedFileFormat file;
    // ReadHeader answers 0 on success. This is an ASSERT, as the object list means nothing after a
    // failed header.
    ASSERT_EQ(file.ReadHeader(cache, "physics3d.assets", 0, 0, -1), 0);
    ASSERT_EQ(file.GetObjects().size(), static_cast<size_t>(kCount));

    Rigidbody* readBody = CreateObjectOfClass<Rigidbody>();
    BoxCollider* readBox = CreateObjectOfClass<BoxCollider>();
    SphereCollider* readSphere = CreateObjectOfClass<SphereCollider>();
    CapsuleCollider* readCapsule = CreateObjectOfClass<CapsuleCollider>();
    ConstantForce* readForce = CreateObjectOfClass<ConstantForce>();
    Object* into[] = {readBody, readBox, readSphere, readCapsule, readForce};
    // Pairs the nth entry of the file with into[n]. That holds because the entries are expected in
    // the order they were added; a different order would read one class's bytes into another
    // class.
    int index = 0;
    for (const SerializedObjectInfo& info : file.GetObjects())
    {
        const TypeTree* tree = file.GetTypeTreeOfObject(info.pathID);
        ASSERT_NE(tree, nullptr);
        // byteStart counts from the file's base offset and not from its first byte, so the two are
        // added to get the position in the cache.
        SafeBinaryReader reader(0, kMemDefault, tree->Root(), (size_t)file.GetBaseOffset() + info.byteStart,
                                (int32_t)info.byteSize, &cache);
        into[index]->TransferSafeRead(reader);
        reader.EndReading();
        // Runs after the read because it corrects the values now in the fields. The values stored
        // here are within range and must come through unchanged, for instance the mass 2.5.
        into[index]->CheckConsistency();
        ++index;
    }
    EXPECT_FLOAT_EQ(readBody->m_Mass, 2.5f);
    EXPECT_FLOAT_EQ(readBody->m_Drag, 0.25f);
    EXPECT_EQ(readBody->m_Constraints, Rigidbody::kFreezeRotation | Rigidbody::kFreezePositionY);
    EXPECT_EQ(readBody->m_Interpolate, 1);
    EXPECT_EQ(readBody->m_CollisionDetection, 2);
    EXPECT_FLOAT_EQ(readBox->m_Size.z, 3.0f);
    EXPECT_FLOAT_EQ(readBox->m_Center.y, 0.5f);
    EXPECT_FLOAT_EQ(readSphere->m_Radius, 0.75f);
    EXPECT_EQ(readCapsule->m_Direction, 2);
    EXPECT_FLOAT_EQ(readCapsule->m_Height, 3.0f);
    EXPECT_FLOAT_EQ(readForce->m_RelativeTorque.y, 4.0f);

    // The load-time check raises a mass at or below 1e-7 (NaN included) to 1e-7.
    for (float bad : {0.0f, -3.0f, std::nanf("")})
    {
        // One value on the border, one negative and one that compares false with everything. NaN
        // is the telling case: a check written as "mass <= 1e-7" would let it pass, so the
        // condition has to be one that NaN fails as well.
        readBody->m_Mass = bad;
        readBody->CheckConsistency();
        EXPECT_FLOAT_EQ(readBody->m_Mass, 1e-7f) << bad;
    }

    // With the variable unset getenv answers null and the test writes nothing to disk.
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        // The folder must exist already: fopen creates the file, or empties an earlier one, but
        // makes no folders.
        const std::string path = std::string(folder) + "/v17_le_physics3d";
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // An EXPECT and not an ASSERT, so that a short write is still followed by fclose and by
        // the deletes below.
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    for (Object* o : into)
        Object::DeleteInstance(o);
    for (Object* o : objects)
        Object::DeleteInstance(o);
}
} // namespace

namespace
{
// What older writers stored: a version-1 rigid body with the freeze-rotation flag, a version-1 box
// with half sizes under "m_Extents".
struct OldRigidbody
{
    // Differs from the 2.5 of the test above; the old-form test looks for exactly this 3.
    float mass = 3;
    bool freezeRotation = true;
    static const char* GetTypeString() { return "Rigidbody"; }
    static constexpr bool MightContainPPtr() { return false; }
    // One template serves both the tree generation and the byte writer in ReadOld, so the names,
    // the order and the alignment of the two cannot drift apart.
    template <class T> void Transfer(T& transfer)
    {
        // Marks the record as the first layout, so that the reading class meets a stored version
        // older than its own form.
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        // The flag takes a single byte, so the stream is padded after it. The padding is part of
        // the layout and has to be in the tree as well as in the bytes.
        transfer.Align();
    }
};
struct OldBoxCollider
{
    // Half sizes, each different, so that a swapped axis would show: 0.5, 1 and 2 must become the
    // full sizes 1, 2 and 4.
    PhysicsVector3Field extents{0.5f, 1, 2};
    static const char* GetTypeString() { return "BoxCollider"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
    }
};

// Feeds an old record to a present-day object without a file around it: builds the tree and the
// bytes from the same Old value, then lets the object read them by that tree. CheckConsistency is
// not called, so the tests see what the read alone converts. The type argument is the root's type
// name and should be that of the class being read.
template <class Old> void ReadOld(Old& old, const char* type, Object& into)
{
    TypeTree tree;
    GenerateTypeTree(old, type, tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The callback gets the record as void*, so it casts back to Old. It captures nothing; the
    // record travels as the last argument.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<Old*>(o)->Transfer(w); }, &old);
    MemoryCacheReader cache(bytes);
    // The record begins at position 0, as there is no header or base offset before it.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    into.TransferSafeRead(reader);
    reader.EndReading();
}

TEST(PhysicsComponentData, OldFormsReadTheFreezeFlagAsConstraintsAndDoubleTheBoxExtents)
{
    MessageWorld w;
    // Both values of the flag are needed: true must set the rotation bits, and false must clear
    // whatever was there.
    for (bool freeze : {true, false})
    {
        OldRigidbody old;
        old.freezeRotation = freeze;
        Rigidbody* body = CreateObjectOfClass<Rigidbody>();
        // Set beforehand to show that the old flag replaces the mask and is not added to it. With
        // the flag false, the result must be 0 and not kFreezePositionX.
        body->m_Constraints = Rigidbody::kFreezePositionX;
        ReadOld(old, "Rigidbody", *body);
        EXPECT_FLOAT_EQ(body->m_Mass, 3.0f);
        // 112 is 16 + 32 + 64, the rotation bits as a plain number, so a change to the enumerators
        // would show up here.
        EXPECT_EQ(body->m_Constraints, freeze ? 112 : 0);
        Object::DeleteInstance(body);
    }
    OldBoxCollider oldBox;
    BoxCollider* box = CreateObjectOfClass<BoxCollider>();
    ReadOld(oldBox, "BoxCollider", *box);
    EXPECT_FLOAT_EQ(box->m_Size.x, 1.0f);
    EXPECT_FLOAT_EQ(box->m_Size.y, 2.0f);
    EXPECT_FLOAT_EQ(box->m_Size.z, 4.0f);
    Object::DeleteInstance(box);
}
} // namespace

namespace
{
// Writes the objects into one little-endian object file with type trees, reads each back into a fresh
// object of its class through its stored tree and runs the load-time check. Answers the file's bytes.
dynamic_array<uint8_t> WriteAndReadBack(const std::vector<Object*>& objects, const std::vector<Object*>& into)
{
    // Sized once and never grown, so the address &trees[i] given to the file writer stays good.
    std::vector<TypeTree> trees(objects.size());
    std::vector<dynamic_array<uint8_t>> data;
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        TypeTreeWriter treeWriter(trees[i]);
        objects[i]->TransferTypeTree(treeWriter);
        // Growing this vector may move the arrays already in it. That is why the file writer gets
        // its data pointers in a second loop, when the vector has reached its final size.
        data.emplace_back(kMemTempAlloc);
        EXPECT_TRUE(SerializeObjectToBytes(*objects[i], data.back(), kNoTransferInstructionFlags));
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const int32_t type = writer.AddType(objects[i]->GetClassID(), &trees[i]);
        writer.AddObject(static_cast<int64_t>(i + 1), type, static_cast<int16_t>(objects[i]->GetClassID()),
                         data[i].data(), data[i].size(), -1);
    }
    dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader cache(bytes);
    SerializedFileFormat file;
    // EXPECT instead of ASSERT, here and below: ASSERT returns without a value, which a function
    // with a result cannot do.
    EXPECT_EQ(file.ReadHeader(cache, "joints3d.assets", 0, 0, -1), 0);
    size_t index = 0;
    for (const SerializedObjectInfo& info : file.GetObjects())
    {
        const TypeTree* tree = file.GetTypeTreeOfObject(info.pathID);
        // Leaves the loop early without a report of its own; the count check after it fails
        // instead. A missing tree on the third of five objects leaves index at 2, and 2 is not 5.
        if (tree == nullptr || index >= into.size())
            break;
        SafeBinaryReader reader(0, kMemDefault, tree->Root(), (size_t)file.GetBaseOffset() + info.byteStart,
                                (int32_t)info.byteSize, &cache);
        into[index]->TransferSafeRead(reader);
        reader.EndReading();
        into[index]->CheckConsistency();
        ++index;
    }
    EXPECT_EQ(index, into.size());
    return bytes;
}

// Stores values that the load-time check has to correct next to values it must leave alone. Most
// comparisons are exact, since a float that is only copied through the file keeps its bits.
TEST(PhysicsComponentData, JointAndMeshColliderFilesReadBackWithTheLoadClamps)
{
    MessageWorld w;
    auto* fixed = CreateObjectOfClass<Torvo::FixedJoint>();
    fixed->m_BreakForce = 120;
    fixed->m_EnableCollision = true;
    auto* hinge = CreateObjectOfClass<Torvo::HingeJoint>();
    hinge->m_Axis = Vector3f(0, 0, 1);
    hinge->m_Anchor = Vector3f(0.5f, 0, 0);
    hinge->m_UseMotor = true;
    hinge->m_Motor.targetVelocity = -360;
    hinge->m_Motor.force = 100;
    hinge->m_Limits.min = 45; // stored above max: exchanged on load
    hinge->m_Limits.max = -30;
    auto* spring = CreateObjectOfClass<Torvo::SpringJoint>();
    spring->m_Spring = 25;
    spring->m_Tolerance = 0; // raised to 1e-20 on load
    auto* configurable = CreateObjectOfClass<Torvo::ConfigurableJoint>();
    configurable->m_XMotion = 0;
    // The low limit 50 lies above the high limit 20. Unlike the hinge limits above, these two are
    // not exchanged: the low one is brought down to 20 and the high one stays.
    configurable->m_LowAngularXLimit.limit = 50;
    configurable->m_HighAngularXLimit.limit = 20;
    // A single NaN component spoils the whole rotation, so the check is expected to put the
    // identity (0, 0, 0, 1) in its place.
    configurable->m_TargetRotation = Quaternionf(std::nanf(""), 0, 0, 1);
    configurable->m_SwapBodies = true;
    auto* meshCollider = CreateObjectOfClass<MeshCollider>();
    meshCollider->m_Convex = true;
    // Same classes in the same order as in into; WriteAndReadBack pairs them by index.
    std::vector<Object*> objects = {fixed, hinge, spring, configurable, meshCollider};
    auto* readFixed = CreateObjectOfClass<Torvo::FixedJoint>();
    auto* readHinge = CreateObjectOfClass<Torvo::HingeJoint>();
    auto* readSpring = CreateObjectOfClass<Torvo::SpringJoint>();
    auto* readConfigurable = CreateObjectOfClass<Torvo::ConfigurableJoint>();
    auto* readMesh = CreateObjectOfClass<MeshCollider>();
    std::vector<Object*> into = {readFixed, readHinge, readSpring, readConfigurable, readMesh};
    const dynamic_array<uint8_t> bytes = WriteAndReadBack(objects, into);

    EXPECT_EQ(readFixed->m_BreakForce, 120.0f);
    // Not set above, so this is the default, infinity. It must survive the file as infinity and
    // not turn into a large finite number.
    EXPECT_EQ(readFixed->m_BreakTorque, __builtin_huge_valf());
    EXPECT_TRUE(readFixed->m_EnableCollision);
    EXPECT_EQ(readFixed->m_Axis, Vector3f(1, 0, 0)); // a fixed joint stores no axis
    EXPECT_EQ(readHinge->m_Axis, Vector3f(0, 0, 1));
    EXPECT_EQ(readHinge->m_Anchor, Vector3f(0.5f, 0, 0));
    EXPECT_TRUE(readHinge->m_UseMotor);
    EXPECT_EQ(readHinge->m_Motor.targetVelocity, -360.0f);
    EXPECT_EQ(readHinge->m_Limits.min, -30.0f);
    EXPECT_EQ(readHinge->m_Limits.max, 45.0f);
    EXPECT_EQ(readSpring->m_Spring, 25.0f);
    EXPECT_EQ(readSpring->m_Tolerance, 1e-20f);
    EXPECT_EQ(readConfigurable->m_XMotion, 0);
    EXPECT_EQ(readConfigurable->m_LowAngularXLimit.limit, 20.0f);
    EXPECT_EQ(readConfigurable->m_HighAngularXLimit.limit, 20.0f);
    EXPECT_EQ(readConfigurable->m_TargetRotation, Quaternionf(0, 0, 0, 1));
    EXPECT_TRUE(readConfigurable->m_SwapBodies);
    EXPECT_TRUE(readMesh->m_Convex);

    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        // A name different from that of the first test, so both inputs can lie in one folder.
        const std::string path = std::string(folder) + "/v17_le_joints3d";
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    for (Object* o : into)
        Object::DeleteInstance(o);
    for (Object* o : objects)
        Object::DeleteInstance(o);
}
// A first-version configurable joint: limits with their own springs and drives without a force limit;
// a hinge whose limits keep a bounce per end.
struct OldConfigurableJoint
{
    // The four numbers are limit, bounciness, spring and damper. The larger spring is on the high
    // limit (8 over 5) and the larger damper on the low one (1 over 0.5), so taking both from one
    // end gives a wrong result.
    Torvo::SoftJointLimitTorvo4 low{10, 0.1f, 5, 1}, high{40, 0.2f, 8, 0.5f};
    struct OldDrive
    {
        // No maximum force here, which leaves the present-day drive without a stored value for it.
        float positionSpring = 7, positionDamper = 2;
        static const char* GetTypeString() { return "JointDrive"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(positionSpring, "positionSpring");
            transfer.Transfer(positionDamper, "positionDamper");
        }
    } drive;
    static const char* GetTypeString() { return "ConfigurableJoint"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // Stores just three fields. What the present-day class has beyond them finds no
        // counterpart in the tree.
        transfer.SetVersion(1);
        transfer.Transfer(low, "m_LowAngularXLimit");
        transfer.Transfer(high, "m_HighAngularXLimit");
        transfer.Transfer(drive, "m_XDrive");
    }
};
struct OldHingeLimits
{
    // The two bounces differ, so the test can tell which one ends up in the single bounciness of
    // the present form.
    float min = -10, max = 20, minBounce = 0.3f, maxBounce = 0.6f;
    static const char* GetTypeString() { return "JointLimits"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
    }
};
struct OldHingeJoint
{
    OldHingeLimits limits;
    static const char* GetTypeString() { return "HingeJoint"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer) { transfer.Transfer(limits, "m_Limits"); }
};

// Reads the old records directly, without the load-time check, and looks at fields that moved,
// merged or did not exist before.
TEST(PhysicsComponentData, OlderJointRecordsConvertTheirLimitsSpringsAndDrives)
{
    MessageWorld w;
    OldConfigurableJoint old;
    auto* joint = CreateObjectOfClass<Torvo::ConfigurableJoint>();
    // A finite force set before the read: if the conversion left the field alone, the 5 would
    // still be there afterwards.
    joint->m_XDrive.maximumForce = 5;
    ReadOld(old, "ConfigurableJoint", *joint);
    EXPECT_EQ(joint->m_LowAngularXLimit.limit, 10.0f);
    EXPECT_EQ(joint->m_HighAngularXLimit.bounciness, 0.2f);
    // The old limit record has no contact distance to give, so the result is 0.
    EXPECT_EQ(joint->m_LowAngularXLimit.contactDistance, 0.0f);
    // The two old springs become one: max(5, 8) = 8 for the spring and max(1, 0.5) = 1 for the
    // damper.
    EXPECT_EQ(joint->m_AngularXLimitSpring.spring, 8.0f);
    EXPECT_EQ(joint->m_AngularXLimitSpring.damper, 1.0f);
    EXPECT_EQ(joint->m_XDrive.positionSpring, 7.0f);
    // The largest finite float, in effect no force limit, which is how a drive without that field
    // behaves.
    EXPECT_EQ(joint->m_XDrive.maximumForce, 3.4028235e38f);
    Object::DeleteInstance(joint);
    OldHingeJoint oldHinge;
    auto* hinge = CreateObjectOfClass<Torvo::HingeJoint>();
    ReadOld(oldHinge, "HingeJoint", *hinge);
    EXPECT_EQ(hinge->m_Limits.min, -10.0f);
    // Of 0.3 and 0.6 the larger one is kept, which here is the bounce of the max end.
    EXPECT_EQ(hinge->m_Limits.bounciness, 0.6f);
    Object::DeleteInstance(hinge);
}
} // namespace
