/*
 * Tests how Transform is stored, loaded and repaired, mostly on loose transforms whose links are
 * set by hand. The serialization cases pass a pose and links through type trees, plain streams,
 * byte-swapped streams and tree-matching reads, with TransferCopyLiveObject narrowing the data to
 * the pose. The repair cases build a broken pose or hierarchy, call CheckConsistency, and then
 * compare the surviving links and the logged messages. Every transform comes from the fixture's
 * Make, which keeps it for deletion in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using objects_test::LogCapture;

namespace
{
// Loose transforms (no game object, no tree) whose links the tests set by hand.
class TransformRepairTest : public ::testing::Test
{
protected:
    // The fixture owns the result. A test that deletes a transform itself must first take it out
    // of m_Made, or TearDown would touch it again.
    Transform* Make()
    {
        Transform* t = CreateObjectOfClass<Transform>();
        t->Reset();
        m_Made.push_back(t);
        return t;
    }
    void TearDown() override
    {
        // Two passes are needed: all links are cut before anything is deleted, so no transform is
        // destroyed while another still refers to it.
        for (Transform* t : m_Made)
        {
            t->GetChildrenInternal().clear();
            t->SetParentInternal(nullptr);
        }
        for (Transform* t : m_Made)
            Object::DeleteInstance(t);
    }
    // Copies the child list into plain pointers in list order, so a test can compare contents and
    // order with one EXPECT_EQ. Null entries are kept as null.
    static std::vector<Transform*> Children(const Transform& t)
    {
        std::vector<Transform*> out;
        for (const DirectRef<Transform>& c : t.GetChildrenInternal())
            out.push_back(c.Get());
        return out;
    }
    std::vector<Transform*> m_Made;
};

// One type tree node, copied out. The strings are owned because the tree they are read from is
// local to TreeOf.
struct NodeView
{
    std::string name, type;
    uint32_t metaFlags;
    int32_t depth;
};

// Flattens the type tree into a list in node order, with depth keeping the nesting. The flags
// decide which fields are written at all, so calls with different flags can give different lists.
std::vector<NodeView> TreeOf(Transform& t, TransferInstructionFlags flags)
{
    TypeTree tree;
    TypeTreeWriter writer(tree, flags);
    t.TransferTypeTree(writer);
    std::vector<NodeView> nodes;
    for (uint32_t i = 0; i < tree.GetNodes().size(); i++)
    {
        TypeTreeIterator it(&tree, i);
        nodes.push_back({it.Name(), it.Type(), it->m_MetaFlag, it->m_Depth});
    }
    return nodes;
}

// Returns the first node with that name at any depth, or null. A name used under several parents,
// such as "x", gives the earliest one. The pointer is into the given vector and is valid only
// while that vector is unchanged.
const NodeView* Find(const std::vector<NodeView>& nodes, const std::string& name)
{
    for (const NodeView& n : nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

TEST_F(TransformRepairTest, TypeTreeHasThePoseAndLinkFields)
{
    Transform* t = Make();
    const std::vector<NodeView> nodes = TreeOf(*t, kNoTransferInstructionFlags);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].name, "Base");
    EXPECT_EQ(nodes[0].type, "Transform");
    std::vector<std::string> topLevel;
    // Depth 1 holds the direct fields of the root at depth 0. Comparing the whole list fixes their
    // order as well as their names, which matters because a plain stream carries no names.
    for (const NodeView& n : nodes)
        if (n.depth == 1)
            topLevel.push_back(n.name);
    EXPECT_EQ(topLevel, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition",
                                                  "m_LocalScale", "m_Children", "m_Father"}));
    const NodeView* rotation = Find(nodes, "m_LocalRotation");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->type, "Quaternionf");
    EXPECT_EQ(rotation->metaFlags, 0x200800u);
    EXPECT_EQ(Find(nodes, "m_LocalPosition")->type, "Vector3f");
    EXPECT_EQ(Find(nodes, "m_LocalScale")->metaFlags, 0x200800u);
    EXPECT_EQ(Find(nodes, "w")->type, "float");
    EXPECT_EQ(Find(nodes, "m_Children")->type, "vector");
    // Masked, unlike the exact comparison for the rotation: the listed bits must be set, while
    // others may be as well.
    EXPECT_EQ(Find(nodes, "m_Children")->metaFlags & 0x10041u, 0x10041u);
    EXPECT_EQ(Find(nodes, "m_Father")->type, "PPtr<Transform>");
    EXPECT_EQ(Find(nodes, "m_Father")->metaFlags & 0x10001u, 0x10001u);

    // A live copy leaves out everything that refers to another object, and the pose stays.
    const std::vector<NodeView> live = TreeOf(*t, TransferCopyLiveObject);
    EXPECT_EQ(Find(live, "m_Children"), nullptr);
    EXPECT_EQ(Find(live, "m_Father"), nullptr);
    EXPECT_EQ(Find(live, "m_GameObject"), nullptr);
    EXPECT_NE(Find(live, "m_LocalScale"), nullptr);
}

TEST_F(TransformRepairTest, LiveCopyStreamIsExactlyTheFortyPoseBytes)
{
    Transform* t = Make();
    // The setter takes position, rotation, scale, but the stream holds rotation, position, scale.
    // The differing values for each part would expose a swap.
    t->SetSerializedLocalPose(Vector3f(1, 2, 3), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(4, 5, 6));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*t, bytes, TransferCopyLiveObject));
    // Ten floats of four bytes: four for rotation, three for position, three for scale.
    ASSERT_EQ(bytes.size(), 40u);
    float values[10];
    std::memcpy(values, bytes.data(), 40);
    const float expected[10] = {0.5f, 0.5f, 0.5f, 0.5f, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(values[i], expected[i]) << i;
}

TEST_F(TransformRepairTest, StreamRoundTripKeepsPoseAndLinks)
{
    Transform* father = Make();
    Transform* a = Make();
    Transform* b = Make();
    Transform* source = Make();
    source->SetSerializedLocalPose(Vector3f(7, 8, 9), Quaternionf(0, 0, 1, 0), Vector3f(2, 2, 2));
    // Links are set on the source alone; father, a and b do not point back. The round trip has to
    // carry them as they are, since no consistency check runs in this test.
    source->SetParentInternal(father);
    source->GetChildrenInternal().push_back(DirectRef<Transform>(a));
    source->GetChildrenInternal().push_back(DirectRef<Transform>(b));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, kNoTransferInstructionFlags));
    // game object ref (12), ten floats (40), count (4), two children and the father (12 each).
    EXPECT_EQ(bytes.size(), 12u + 40u + 4u + 3u * 12u);

    Transform* copy = Make();
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(copy->GetSerializedLocalPosition().y, 8.0f);
    EXPECT_EQ(copy->GetSerializedLocalRotation().z, 1.0f);
    EXPECT_EQ(copy->GetSerializedLocalScale().x, 2.0f);
    // Compared by address: the stored references resolve to the same live transforms, so these
    // must still exist when the copy is read.
    EXPECT_EQ(Children(*copy), (std::vector<Transform*>{a, b}));
    EXPECT_EQ(copy->GetParent(), father);
    EXPECT_EQ(copy->GetTree(), nullptr); // reads leave the tree alone
}

// A child entry that resolves to no transform on reading (a damaged file's: the object it names is not
// there) is dropped once the transform is loaded, with one line naming the transform; the garbage
// collector's and the clone's walks, which come before any check, never meet a null child.
TEST_F(TransformRepairTest, ReadingDropsChildEntriesThatNameNoTransform)
{
    Transform* gone = Make();
    Transform* kept = Make();
    Transform* source = Make();
    source->GetChildrenInternal().push_back(DirectRef<Transform>(gone));
    source->GetChildrenInternal().push_back(DirectRef<Transform>(kept));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, kNoTransferInstructionFlags));
    // The source must let go of the child before it is deleted, or its list would keep a link to a
    // destroyed object.
    source->GetChildrenInternal().clear();
    // Taken out of m_Made first, because TearDown calls into every transform still listed there.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), gone));
    Object::DeleteInstance(gone);

    Transform* copy = Make();
    LogCapture log;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, kNoTransferInstructionFlags));
    // Reading alone is not the whole load; this step follows it, and the list is checked
    // afterwards. Of the two stored entries, the deleted one is gone and the other stays.
    copy->AfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(Children(*copy), (std::vector<Transform*>{kept}));
    const char* text = "Transform: 1 of its 2 child entries name no transform; dropped";
    ASSERT_EQ(log.Count(text), 1u);
    EXPECT_EQ(log.Find(text)->instanceID, copy->GetInstanceID());
}

TEST_F(TransformRepairTest, WriteTakesThePoseFromTheTree)
{
    Transform* t = Make();
    // This stored pose differs from the position set later, so the bytes show which of the two was
    // written.
    t->SetSerializedLocalPose(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    t->RebuildTree();
    ASSERT_NE(t->GetTree(), nullptr);
    // With a tree built, the new position lives there, and writing has to fetch it instead of
    // using the stored (1, 1, 1).
    t->SetLocalPosition(Vector3f(5, 6, 7));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*t, bytes, TransferCopyLiveObject));
    float position[3];
    // Skips the rotation, four floats or 16 bytes, to reach the position.
    std::memcpy(position, bytes.data() + 16, 12);
    EXPECT_EQ(position[0], 5.0f);
    EXPECT_EQ(position[2], 7.0f);
    t->DestroyTree();
}

// Runs CheckConsistency on damaged poses. A rotation is normalised, or becomes identity when it is
// too short or not finite; a position or scale component that is not finite becomes 0 while its
// neighbours keep their values.
TEST_F(TransformRepairTest, PoseRepairs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Quaternionf rotation;
        Vector3f position;
        Quaternionf expectedRotation;
        Vector3f expectedPosition;
    };
    // Worked through: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8); (0, 0, 0, 2) becomes
    // (0, 0, 0, 1). A length of 0.000009 counts as too short to normalise and gives identity, as
    // do zero and NaN. In the second position only the NaN is zeroed: (1, NaN, 3) becomes (1, 0,
    // 3).
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 0), Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 3)},
        {Quaternionf(0, 0, 0, 2), Vector3f(1, nan, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 3)},
        {Quaternionf(0, 0, 0, 0.000009f), Vector3f(-inf, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(0, 0, 0)},
        {Quaternionf(0, 3, 0, 4), Vector3f(0, 0, 0), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(0, 0, 0)},
        {Quaternionf(nan, 0, inf, 0), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(0, 0, 0)},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        Transform* t = Make();
        // Each case also carries a NaN in the scale's y, checked at the end of the loop.
        t->SetSerializedLocalPose(c.position, c.rotation, Vector3f(1, nan, 1));
        t->CheckConsistency();
        const Quaternionf& q = t->GetSerializedLocalRotation();
        // Normalising divides, so the rotation is compared with a small tolerance; position
        // components are either kept or zeroed and can be compared exactly.
        EXPECT_FLOAT_EQ(q.x, c.expectedRotation.x);
        EXPECT_FLOAT_EQ(q.y, c.expectedRotation.y);
        EXPECT_FLOAT_EQ(q.z, c.expectedRotation.z);
        EXPECT_FLOAT_EQ(q.w, c.expectedRotation.w);
        const Vector3f& p = t->GetSerializedLocalPosition();
        EXPECT_EQ(p.x, c.expectedPosition.x);
        EXPECT_EQ(p.y, c.expectedPosition.y);
        EXPECT_EQ(p.z, c.expectedPosition.z);
        EXPECT_EQ(t->GetSerializedLocalScale().y, 0.0f);
    }
    EXPECT_TRUE(log.Entries().empty()); // pose repairs are silent
}

TEST_F(TransformRepairTest, DuplicateChildLinksAreRemovedWithOneMessage)
{
    Transform* parent = Make();
    Transform* a = Make();
    Transform* b = Make();
    a->SetParentInternal(parent);
    b->SetParentInternal(parent);
    // The list a, a, b, a shrinks to a, b: the first link of each child stays in place. Two
    // surplus links are removed but a single message is logged, and it names the child.
    for (Transform* c : {a, a, b, a})
        parent->GetChildrenInternal().push_back(DirectRef<Transform>(c));
    LogCapture log;
    parent->CheckConsistency();
    EXPECT_EQ(Children(*parent), (std::vector<Transform*>{a, b}));
    const char* text = "CheckConsistency: Transform child is linked multiple times to parent; removed "
                       "extraneous links from parent";
    ASSERT_EQ(log.Count(text), 1u);
    EXPECT_EQ(log.Find(text)->instanceID, a->GetInstanceID());
    EXPECT_EQ(log.Find(text)->mode & kLogModeError, static_cast<uint32_t>(kLogModeError));
}

// The null entry comes first so that b has to move from index 1 to 0. The message names the
// parent, since a missing child has no ID to report.
TEST_F(TransformRepairTest, NullChildIsRemovedNamingTheParent)
{
    Transform* parent = Make();
    Transform* b = Make();
    b->SetParentInternal(parent);
    parent->GetChildrenInternal().push_back(DirectRef<Transform>(nullptr));
    parent->GetChildrenInternal().push_back(DirectRef<Transform>(b));
    LogCapture log;
    parent->CheckConsistency();
    EXPECT_EQ(Children(*parent), (std::vector<Transform*>{b}));
    ASSERT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Find("CheckConsistency: Transform child can't be loaded")->instanceID,
              parent->GetInstanceID());
}

TEST_F(TransformRepairTest, ChildOfAnotherFatherIsRemovedHereOnly)
{
    Transform* parent = Make();
    Transform* other = Make();
    Transform* child = Make();
    // The child's own father link decides which list is right. The entry in the other father's
    // list agrees with it and stays; only the list of the transform being checked is changed.
    child->SetParentInternal(other);
    other->GetChildrenInternal().push_back(DirectRef<Transform>(child));
    parent->GetChildrenInternal().push_back(DirectRef<Transform>(child));
    LogCapture log;
    parent->CheckConsistency();
    EXPECT_TRUE(Children(*parent).empty());
    EXPECT_EQ(Children(*other), (std::vector<Transform*>{child}));
    ASSERT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Find("CheckConsistency: Transform child has another parent")->instanceID,
              child->GetInstanceID());
}

// Here the check runs on the child and alters its father's list. The new entry goes to the end, so
// existing siblings keep their indices, and a second run must not add it again.
TEST_F(TransformRepairTest, TransformMissingFromItsFathersListIsAppended)
{
    Transform* father = Make();
    Transform* first = Make();
    Transform* t = Make();
    first->SetParentInternal(father);
    father->GetChildrenInternal().push_back(DirectRef<Transform>(first));
    t->SetParentInternal(father);
    t->CheckConsistency();
    EXPECT_EQ(Children(*father), (std::vector<Transform*>{first, t}));
    t->CheckConsistency(); // already listed: unchanged
    EXPECT_EQ(Children(*father).size(), 2u);
}
// The loop is closed at both ends, as father and as child. Both links must go: the father becomes
// null, and the child entry is dropped with the message used for a child of another father.
TEST_F(TransformRepairTest, TransformNamingItselfAsFatherBecomesARoot)
{
    Transform* t = Make();
    t->SetParentInternal(t);
    t->GetChildrenInternal().push_back(DirectRef<Transform>(t));
    LogCapture log;
    t->CheckConsistency();
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_TRUE(Children(*t).empty());
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
}

// An older stored layout of Transform: only the position, as "Vector3f".
struct OldTransformLayout
{
    float x = 4, y = 5, z = 6;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The type tree needs a node around the three floats so that they sit under
        // "m_LocalPosition". Other transfers skip it and handle just the floats, which gives a 12
        // byte stream.
        if constexpr (TransferFunction::IsTypeTreeWriter())
            transfer.BeginTransfer("m_LocalPosition", "Vector3f", this, kNoTransferFlags);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        if constexpr (TransferFunction::IsTypeTreeWriter())
            transfer.EndTransfer();
    }
};

// Writes through a plain function and an untyped pointer, so the callback must cast the data back
// to the type that was passed in.
template <class WriteFunction> dynamic_array<uint8_t> StreamBytes(WriteFunction write, void* data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(bytes, TransferCopyLiveObject, write, data);
    return bytes;
}

// Reads by matching the stored type tree against the fields the class asks for. The first half
// uses a tree of the current layout, the second a tree that has the position alone.
TEST_F(TransformRepairTest, TypeTreeMatchingReadTakesStoredFieldsAndKeepsMissingOnes)
{
    Transform* stored = Make();
    stored->SetSerializedLocalPose(Vector3f(1, 2, 3), Quaternionf(0, 1, 0, 0), Vector3f(3, 3, 3));
    TypeTree tree;
    {
        TypeTreeWriter writer(tree, TransferCopyLiveObject);
        stored->TransferTypeTree(writer);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored, bytes, TransferCopyLiveObject));
    Transform* read = Make();
    {
        MemoryCacheReader cache(bytes);
        // Tree, bytes and reader share the TransferCopyLiveObject flag, so all three leave out the
        // links. The tree has to describe exactly the bytes it is paired with.
        SafeBinaryReader reader(TransferCopyLiveObject, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(),
                                &cache);
        read->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_EQ(read->GetSerializedLocalPosition().z, 3.0f);
    EXPECT_EQ(read->GetSerializedLocalRotation().y, 1.0f);
    EXPECT_EQ(read->GetSerializedLocalScale().x, 3.0f);

    // The old layout: only the position is stored; rotation and scale keep their values.
    OldTransformLayout old;
    TypeTree oldTree;
    GenerateTypeTree(old, "Transform", oldTree);
    const dynamic_array<uint8_t> oldBytes = StreamBytes(
        [](StreamedBinaryWriter& w, void* o) { static_cast<OldTransformLayout*>(o)->Transfer(w); }, &old);
    ASSERT_EQ(oldBytes.size(), 12u);
    Transform* fresh = Make();
    // Rotation and scale get values other than identity and one, so the checks can tell kept
    // fields from ones reset to defaults. The position starts at zero and must become (4, 5, 6).
    fresh->SetSerializedLocalPose(Vector3f(0, 0, 0), Quaternionf(0, 0, 1, 0), Vector3f(2, 2, 2));
    {
        MemoryCacheReader cache(oldBytes);
        SafeBinaryReader reader(TransferCopyLiveObject, kMemDefault, oldTree.Root(), 0,
                                (int32_t)oldBytes.size(), &cache);
        fresh->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_EQ(fresh->GetSerializedLocalPosition().y, 5.0f);
    EXPECT_EQ(fresh->GetSerializedLocalRotation().z, 1.0f);
    EXPECT_EQ(fresh->GetSerializedLocalScale().y, 2.0f);
}

TEST_F(TransformRepairTest, SwappedReadReversesEveryFloat)
{
    // In stream order: rotation (0, 0, 0, 1), position (1.5, -2, 3), scale (1, 1, 8).
    const float values[10] = {0, 0, 0, 1, 1.5f, -2, 3, 1, 1, 8};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (float v : values)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        // Appends each float's bytes from last to first, producing the opposite byte order to the
        // machine running the test.
        for (int i = 3; i >= 0; i--)
            bytes.push_back(b[i]);
    }
    Transform* t = Make();
    MemoryCacheReader cache(bytes);
    StreamedBinaryReaderSwapped reader(TransferCopyLiveObject, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    t->TransferStreamReadSwapped(reader);
    // The end position equals the buffer size, so all 40 bytes were consumed and nothing past them
    // was needed.
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
    EXPECT_EQ(t->GetSerializedLocalRotation().w, 1.0f);
    EXPECT_EQ(t->GetSerializedLocalPosition().x, 1.5f);
    EXPECT_EQ(t->GetSerializedLocalPosition().y, -2.0f);
    EXPECT_EQ(t->GetSerializedLocalScale().z, 8.0f);
}

// Notes each reference it is offered, with its flags, in visiting order. Returning the same ID
// means that no link is redirected to another object.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.emplace_back(instanceID, static_cast<uint32_t>(metaFlags));
        return instanceID;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

TEST_F(TransformRepairTest, RemapperVisitsChildrenThenFatherWithTheirFlags)
{
    Transform* father = Make();
    Transform* a = Make();
    Transform* b = Make();
    Transform* t = Make();
    t->SetParentInternal(father);
    t->GetChildrenInternal().push_back(DirectRef<Transform>(a));
    t->GetChildrenInternal().push_back(DirectRef<Transform>(b));
    RecordingFunctor functor;
    {
        PPtrRemapper remapper(kNoTransferInstructionFlags, false, &functor);
        t->TransferRemapPPtrs(remapper);
    }
    // The component's game object (null), the two children, the father.
    ASSERT_EQ(functor.seen.size(), 4u);
    EXPECT_EQ(functor.seen[1], std::make_pair(a->GetInstanceID(), 0x10041u));
    EXPECT_EQ(functor.seen[2], std::make_pair(b->GetInstanceID(), 0x10041u));
    EXPECT_EQ(functor.seen[3], std::make_pair(father->GetInstanceID(), 0x10001u));

    RecordingFunctor live;
    {
        PPtrRemapper remapper(TransferCopyLiveObject, false, &live);
        t->TransferRemapPPtrs(remapper);
    }
    // The live copy flag removes the references from the walk altogether, the null game object
    // included.
    EXPECT_TRUE(live.seen.empty());
}
} // namespace
