// Stored forms: the settings' clamps, older writers' forms of the settings, bodies, colliders, hinges and
// polygons read with the type-tree-matching reader, and the serialized-file corpus.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

// Checks that stored 2D physics data, current or from older writers, ends up as valid field
// values. Small structs mimic the older layouts, and ReadOld turns one into a type tree and bytes
// and feeds both to the matching reader of a live object. Round trips then write an object in its
// current form, read it into a second one and compare. Mending out-of-range values is a separate
// step, CheckConsistency, which the tests call themselves after setting or reading fields. Objects
// made with CreateObjectOfClass belong to the test that made them and are deleted at its end.
TEST(Physics2DSettingsData, ClampsAndNaNMends)
{
    World2D w;
    Physics2DSettings& s = *w.settings;
    // The fields are written directly, past any setter, as a damaged file would fill them.
    // CheckConsistency alone has to bring them back into range.
    s.m_VelocityIterations = -3;
    s.m_PositionIterations = 0;
    s.m_MinPenetrationForPenalty = 5;
    s.m_TimeToSleep = -1;
    s.m_BaumgarteScale = 1e9f;
    s.CheckConsistency();
    EXPECT_EQ(s.m_VelocityIterations, 1);
    EXPECT_EQ(s.m_PositionIterations, 1);
    EXPECT_FLOAT_EQ(s.m_MinPenetrationForPenalty, 1.0f);
    EXPECT_FLOAT_EQ(s.m_TimeToSleep, 0.0001f);
    EXPECT_FLOAT_EQ(s.m_BaumgarteScale, 1000000.0f);

    GameObject* go = w.Make("Body", kBodyCircle, 0, 0);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    // Comparisons with NaN are false, so a plain range clamp can let it through. Each field needs
    // a value of its own to fall back on, here 1 for the mass and 0 for the drag.
    body->m_Mass = std::numeric_limits<float>::quiet_NaN();
    body->m_LinearDrag = std::numeric_limits<float>::quiet_NaN();
    // An unknown mode isn't clamped to the nearest valid one: 7 becomes 0 although 1 is also a
    // valid interpolation mode, and sleeping mode 9 becomes 1.
    body->m_Interpolate = 7;
    body->m_SleepingMode = 9;
    body->CheckConsistency();
    EXPECT_FLOAT_EQ(body->m_Mass, 1.0f);
    EXPECT_FLOAT_EQ(body->m_LinearDrag, 0.0f);
    EXPECT_EQ(body->m_Interpolate, 0);
    EXPECT_EQ(body->m_SleepingMode, 1);
    // The capture starts after the body's check, so the count below covers only the two setter
    // calls and the collider's check.
    LogCapture log;
    body->SetGravityScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(body->m_GravityScale, 1.0f);
    CircleCollider2D* circle = Get<CircleCollider2D>(go);
    circle->SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(circle->m_Radius, 0.5f);
    circle->m_Density = -3;
    // Infinity isn't NaN but is no usable position either, so the check must test for finite
    // values. The offset goes back to 0.
    circle->m_Offset = Vector2f(std::numeric_limits<float>::infinity(), 0);
    circle->CheckConsistency();
    EXPECT_FLOAT_EQ(circle->m_Density, 0.0f);
    EXPECT_FLOAT_EQ(circle->m_Offset.x, 0.0f);
    // One message comes from each setter given NaN. The infinite offset and the negative density
    // are mended without this message.
    EXPECT_EQ(log.Count("must be a number"), 2u);

    // A path list without a point leaves the box as it was.
    BoxCollider2D* box = Get<BoxCollider2D>(w.Make("Box", kBoxOnly, 0, 0));
    box->SetPolygonPaths({});
    EXPECT_FLOAT_EQ(box->m_Size.x, 1.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.x, 0.0f);
    // The box takes the bounds of all points. From (1, 1) to (3, 2) they are 2 wide and 1 high
    // with the centre at (2, 1.5), which becomes the offset.
    box->SetPolygonPaths({{Vector2f(1, 1), Vector2f(3, 2)}});
    EXPECT_FLOAT_EQ(box->m_Size.x, 2.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.y, 1.5f);
}
namespace
{
// Stored forms of older writers, read with the type-tree-matching reader.
struct OldSettings2D
{
    float gx = 0, gy = -4;
    // The velocity count of 0 is below the allowed minimum, so this form also shows that a read
    // value still has to pass the consistency check.
    int32_t velocityIterations = 0, positionIterations = 5;
    bool raycastsHitTriggers = false, raycastsStartInColliders = false, deleteStopsCallbacks = true;
    // Bit 0 of entry 0 is clear, so layer 0 ignores itself. With two entries stored, the other 30
    // have to be padded.
    std::vector<uint32_t> matrix{0xFFFFFFFEu, 0xFFFFFFFFu};
    static const char* GetTypeString() { return "Physics2DSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Stands in for a stored vector by pointing at two floats that the caller owns. The array must
    // outlive the transfer.
    struct Gravity
    {
        float* v;
        static const char* GetTypeString() { return "Vector2f"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class T> void Transfer(T& transfer)
        {
            transfer.Transfer(v[0], "x");
            transfer.Transfer(v[1], "y");
        }
    };
    template <class T> void Transfer(T& transfer)
    {
        // Version 1 is below the current version 2, which marks these bytes as an older form for
        // the reader.
        transfer.SetVersion(1);
        // The values are copied into a local array, so this struct can only be written from.
        // Anything read into it would be lost with the array.
        float g[2] = {gx, gy};
        Gravity gravity{g};
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
        // These three flags carry their former names. The tests expect them in
        // m_QueriesHitTriggers, m_QueriesStartInColliders and m_ChangeStopsCallbacks.
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // Pads after the three bools so that the matrix starts at an aligned offset. The reader
        // has to skip the same padding.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// A version 1 body that stores the rotation lock twice, as a bit in the constraints and as a bool
// of its own. The bool can be left out to give a second older form.
struct OldRigidbody2D
{
    float mass = 3;
    int32_t constraints = 0;
    bool writeFixedAngle = true;
    bool fixedAngle = true;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(constraints, "m_Constraints");
        // The same Transfer makes both the type tree and the bytes, so leaving the field out here
        // removes it from both and they still agree.
        if (writeFixedAngle)
            transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

// The offset is stored under its former name m_Center and after the size. Four different values
// make a swapped axis or field show up.
struct OldBox2D
{
    float cx = 2, cy = 3;
    float sx = 4, sy = 5;
    static const char* GetTypeString() { return "BoxCollider2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        float c[2] = {cx, cy};
        float size[2] = {sx, sy};
        OldSettings2D::Gravity centre{c};
        OldSettings2D::Gravity sz{size};
        transfer.Transfer(sz, "m_Size");
        transfer.Transfer(centre, "m_Center");
    }
};

// Reads an older form into a live object. The type tree and the bytes both come from the Transfer
// of the old struct, so the tree describes exactly what was written. The function neither resets
// nor mends the object: callers call Reset first, so that fields absent from the old form have
// defined values, and CheckConsistency afterwards where they need it.
template <class Old, class T> void ReadOld(Old& old, const char* className, T& into)
{
    TypeTree tree;
    GenerateTypeTree(old, className, tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The old struct travels as a void pointer through a lambda without captures, so the cast back
    // must name the same type as the object passed.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& wr, void* o) { static_cast<Old*>(o)->Transfer(wr); }, &old);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    into.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

TEST(Physics2DData, OlderFormsAndTheCurrentRoundTrip)
{
    World2D w;
    {
        OldSettings2D old;
        Physics2DSettings* read = CreateObjectOfClass<Physics2DSettings>();
        read->Reset();
        ReadOld(old, "Physics2DSettings", *read);
        // Raises the velocity iterations from 0 to 1 and pads the matrix from 2 to 32 entries. The
        // checks below rely on both.
        read->CheckConsistency();
        EXPECT_FLOAT_EQ(read->m_Gravity.y, -4.0f);
        EXPECT_EQ(read->m_VelocityIterations, 1);
        EXPECT_EQ(read->m_PositionIterations, 5);
        EXPECT_FALSE(read->m_QueriesHitTriggers);
        EXPECT_FALSE(read->m_QueriesStartInColliders);
        EXPECT_TRUE(read->m_ChangeStopsCallbacks);
        ASSERT_EQ(read->m_LayerCollisionMatrix.size(), 32u);
        EXPECT_TRUE(read->GetIgnoreLayerCollision(0, 0));
        EXPECT_EQ(read->m_LayerCollisionMatrix[5], 0xFFFFFFFFu);

        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
        Physics2DSettings* again = CreateObjectOfClass<Physics2DSettings>();
        ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
        EXPECT_FLOAT_EQ(again->m_Gravity.y, -4.0f);
        EXPECT_TRUE(again->m_ChangeStopsCallbacks);
        EXPECT_EQ(again->m_LayerCollisionMatrix, read->m_LayerCollisionMatrix);
        TypeTree tree;
        {
            TypeTreeWriter writer(tree);
            again->TransferTypeTree(writer);
        }
        // The root version tells a later reader which conversions to apply. It must stay above the
        // version 1 of the old form, or current files would be converted again.
        EXPECT_EQ(tree.Root()->m_Version, 2);
        Object::DeleteInstance(again);
        Object::DeleteInstance(read);
    }
    for (bool writeFixedAngle : {true, false})
    {
        OldRigidbody2D old;
        old.writeFixedAngle = writeFixedAngle;
        // The stored value is 5, with the freeze-rotation bit 4 and one other bit. The other bit
        // shows that the conversion touches the rotation bit alone: 5 without 4 leaves 1.
        old.constraints = 4 | 1;
        old.fixedAngle = false;
        Rigidbody2D* read = CreateObjectOfClass<Rigidbody2D>();
        read->Reset();
        ReadOld(old, "Rigidbody2D", *read);
        EXPECT_FLOAT_EQ(read->m_Mass, 3.0f);
        // "m_FixedAngle" false clears the freeze-rotation bit; without it the stored bit stays.
        EXPECT_EQ(read->m_Constraints, writeFixedAngle ? 1 : 5);
        Object::DeleteInstance(read);
    }
    {
        OldBox2D old;
        BoxCollider2D* read = CreateObjectOfClass<BoxCollider2D>();
        read->Reset();
        ReadOld(old, "BoxCollider2D", *read);
        EXPECT_FLOAT_EQ(read->m_Size.y, 5.0f);
        EXPECT_FLOAT_EQ(read->m_Offset.x, 2.0f);
        EXPECT_FLOAT_EQ(read->m_Offset.y, 3.0f);

        read->m_Density = 2.5f;
        read->m_IsTrigger = true;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
        BoxCollider2D* again = CreateObjectOfClass<BoxCollider2D>();
        ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
        EXPECT_FLOAT_EQ(again->m_Density, 2.5f);
        EXPECT_TRUE(again->m_IsTrigger);
        // The size and offset came from the old form and have now also passed through the current
        // writer.
        EXPECT_FLOAT_EQ(again->m_Size.x, 4.0f);
        EXPECT_FLOAT_EQ(again->m_Offset.y, 3.0f);
        Object::DeleteInstance(again);
        Object::DeleteInstance(read);
    }
}

TEST(Physics2DData, WriterObjectsMakeAFileForTheSerializedFileCorpus)
{
    // With TORVO_WRITE_FUZZ_CORPUS=<folder> the file is written there (fuzz/corpus/serializedfile/).
    World2D w;
    GameObject* go = w.Make("Stored", kBodyBox, 1, 2);
    Rigidbody2D* body = Get<Rigidbody2D>(go);
    body->m_Constraints = Rigidbody2D::kFreezeRotation;
    body->m_Interpolate = 1;
    // This circle belongs to no game object, so it isn't part of the scene and the test deletes it
    // at the end.
    CircleCollider2D* circle = CreateObjectOfClass<CircleCollider2D>();
    circle->Reset();
    circle->m_Radius = 0.75f;
    circle->m_IsTrigger = true;
    w.settings->m_LayerCollisionMatrix[3] = 0xFFFFFFF0u;
    // The index in this array ties everything together: trees[i], data[i] and the object id i + 1
    // all refer to objects[i]. The four serialize calls below must keep this order.
    Object* objects[] = {w.settings, body, Get<BoxCollider2D>(go), circle};
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    // Sized once up front, so the addresses of the trees handed to AddType don't move.
    std::vector<TypeTree> trees(4);
    std::vector<dynamic_array<uint8_t>> data;
    for (int i = 0; i < 4; ++i)
    {
        {
            TypeTreeWriter typeWriter(trees[i]);
            objects[i]->TransferTypeTree(typeWriter);
        }
        data.emplace_back(kMemTempAlloc);
    }
    ASSERT_TRUE(SerializeObjectToBytes(*w.settings, data[0], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*body, data[1], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*Get<BoxCollider2D>(go), data[2], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*circle, data[3], kNoTransferInstructionFlags));
    // Runs only after all four buffers are filled, because AddObject is given their pointer and
    // size, which would change while they grow.
    for (int i = 0; i < 4; ++i)
    {
        const int32_t classID = objects[i]->GetClassID();
        const int32_t type = writer.AddType(classID, &trees[i]);
        writer.AddObject(i + 1, type, static_cast<int16_t>(classID), data[i].data(), data[i].size(), -1);
    }
    const dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader reader(bytes);
    SerializedFileFormat file;
    // ReadHeader gives 0 on success. Reading the bytes back first keeps a file that can't be
    // parsed out of the corpus folder.
    ASSERT_EQ(0, file.ReadHeader(reader, "v17_le_physics2d", 0, 0, -1));
    EXPECT_EQ(file.GetObjects().size(), 4u);
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        const std::string path = std::string(folder) + "/v17_le_physics2d";
        // Binary mode matters on Windows, where text mode would change line feed bytes in the
        // data.
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // A short write is reported with EXPECT and not ASSERT, so the function goes on and still
        // closes the file.
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    Object::DeleteInstance(circle);
}

namespace
{
// A hinge stored at version 3 under the former collide-connected name.
struct OldHinge2D
{
    bool collideConnected = true;
    bool autoConfigure = true;
    float breakForce = 7;
    float motorSpeed = 45;
    static const char* GetTypeString() { return "HingeJoint2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // Version 3 comes just before the current version 4, which the test reads from the root of
        // the type tree.
        transfer.SetVersion(3);
        transfer.Transfer(collideConnected, "m_CollideConnected");
        transfer.Align();
        transfer.Transfer(breakForce, "m_BreakForce");
        transfer.Transfer(autoConfigure, "m_AutoConfigureConnectedAnchor");
        transfer.Align();
    }
};
} // namespace

TEST(Physics2DData, OlderJointFormsAndTheCurrentRoundTrip)
{
    World2D w;
    OldHinge2D old;
    HingeJoint2D* read = CreateObjectOfClass<HingeJoint2D>();
    read->Reset();
    ReadOld(old, "HingeJoint2D", *read);
    EXPECT_TRUE(read->m_EnableCollision);
    // The old form stored true, yet the field must come out false: for a version 3 hinge the
    // stored flag isn't taken over.
    EXPECT_FALSE(read->m_AutoConfigureConnectedAnchor);
    EXPECT_FLOAT_EQ(read->m_BreakForce, 7.0f);

    read->m_Anchor = Vector2f(1.5f, -2);
    read->m_Motor.m_MotorSpeed = 30;
    read->m_UseLimits = true;
    read->m_BreakTorque = -1;
    read->CheckConsistency();
    EXPECT_FLOAT_EQ(read->m_BreakTorque, 0.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*read, bytes, kNoTransferInstructionFlags));
    HingeJoint2D* again = CreateObjectOfClass<HingeJoint2D>();
    // Reset gives the second hinge its default values, so the set anchor, motor speed and limits
    // flag can only come from the bytes.
    again->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    EXPECT_TRUE(again->m_EnableCollision);
    EXPECT_FLOAT_EQ(again->m_Anchor.y, -2.0f);
    EXPECT_FLOAT_EQ(again->m_Motor.m_MotorSpeed, 30.0f);
    EXPECT_TRUE(again->m_UseLimits);
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        again->TransferTypeTree(writer);
    }
    EXPECT_EQ(tree.Root()->m_Version, 4);
    Object::DeleteInstance(again);
    Object::DeleteInstance(read);
}

namespace
{
// A polygon collider stored under the former field name.
struct OldPolygon2D
{
    Polygon2D points;
    static const char* GetTypeString() { return "PolygonCollider2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    // No version is set here, so the former field name is what sets this form apart.
    template <class T> void Transfer(T& transfer) { transfer.Transfer(points, "m_Poly"); }
};
} // namespace

TEST(Physics2DData, PolygonPointsRoundTripAndTheOldName)
{
    World2D w;
    PolygonCollider2D* polygon = CreateObjectOfClass<PolygonCollider2D>();
    polygon->Reset();
    // The two paths have 3 and 4 points, so a reader that mixed up their lengths would fail on the
    // second path.
    polygon->m_Points.AddPath({{0, 0}, {3, 0}, {3, 1}});
    polygon->m_Points.AddPath({{5, 5}, {6, 5}, {6, 7}, {5, 6}});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*polygon, bytes, kNoTransferInstructionFlags));
    PolygonCollider2D* again = CreateObjectOfClass<PolygonCollider2D>();
    again->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    ASSERT_EQ(again->m_Points.GetPathCount(), 2u);
    EXPECT_EQ(again->m_Points.GetPath(1)[2].y, 7.0f);

    OldPolygon2D old;
    // Starts from no paths at all, so the count of 1 checked after the read is the path added
    // here.
    old.points.Clear();
    old.points.AddPath({{1, 2}, {3, 4}, {5, 7}});
    PolygonCollider2D* read = CreateObjectOfClass<PolygonCollider2D>();
    read->Reset();
    ReadOld(old, "PolygonCollider2D", *read);
    ASSERT_EQ(read->m_Points.GetPathCount(), 1u);
    EXPECT_EQ(read->m_Points.GetPath(0)[2].y, 7.0f);
    Object::DeleteInstance(read);
    Object::DeleteInstance(again);
    Object::DeleteInstance(polygon);
}
