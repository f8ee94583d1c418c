// The reference remapper and strong-reference collection.
#include "SerializeTestSupport.h"
#include "TestRecords.h"

#include <map>
#include <set>

#include "engine/serialize/IDCollector.h"

namespace
{
// Records every visit and answers id + 1000.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Keeps the flags in force at the moment of the visit, so a test can check both the order of
    // visits and how field flags combine.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        visits.push_back({instanceID, metaFlags});
        // The answer always differs from the question, which makes a stored answer easy to tell
        // from an untouched ID.
        return instanceID + 1000;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> visits;
};

struct Nested
{
    TestRef owned;
    TestRef plain;
    int32_t number = 0;
    DECLARE_SERIALIZE(Nested)
};
template <class TransferFunction> void Nested::Transfer(TransferFunction& transfer)
{
    // The flag covers this one field; plain, which follows, is visited without it.
    transfer.Transfer(owned, "owned", kMetaFlagOwningReference);
    TRANSFER(plain);
    TRANSFER(number);
}

struct WithNested
{
    Nested nested;
    TestRef last;
    std::map<TestRef, int32_t> byRef;
    DECLARE_SERIALIZE(WithNested)
};
template <class TransferFunction> void WithNested::Transfer(TransferFunction& transfer)
{
    // 0x10 is in force for the whole nested record: owned adds its own flag to it, plain has 0x10
    // alone, and last, outside the record, has 0.
    transfer.Transfer(nested, "nested", 0x10);
    TRANSFER(last);
    TRANSFER(byRef);
}
} // namespace

TEST(PPtrRemapper, VisitOnlyLeavesReferencesUnchanged)
{
    AllFields record = MakeFilledRecord();
    RecordingFunctor functor;
    // With false as second argument the answers are dropped: the functor returns 1042 for ref, yet
    // ref stays 42.
    PPtrRemapper remapper(0, false, &functor);
    record.Transfer(remapper);
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
        {42, 0}, {2, kMetaFlagOwningReference}, {4, kMetaFlagOwningReference}};
    EXPECT_EQ(expected, functor.visits);
    EXPECT_EQ(42, record.ref.m_InstanceID);
    EXPECT_EQ(2, record.refs[0].m_InstanceID);
    // Flags pushed for the refs field have to be popped again by the end of the walk.
    EXPECT_EQ(0u, remapper.GetMetaFlags());
}

TEST(PPtrRemapper, WriteBackStoresAnsweredIDs)
{
    AllFields record = MakeFilledRecord();
    RecordingFunctor functor;
    PPtrRemapper remapper(0, true, &functor);
    record.Transfer(remapper);
    EXPECT_EQ(1042, record.ref.m_InstanceID);
    EXPECT_EQ(1002, record.refs[0].m_InstanceID);
    EXPECT_EQ(1004, record.refs[1].m_InstanceID);
    EXPECT_EQ(-2147483647 - 1, record.s32); // nothing else is touched
}

TEST(PPtrRemapper, NestedFieldFlagsCombineAndUnwind)
{
    WithNested value;
    value.nested.owned.m_InstanceID = 1;
    value.nested.plain.m_InstanceID = 2;
    value.last.m_InstanceID = 3;
    // Listed as 20, 10, but the map orders its keys, so 10 is visited first.
    value.byRef = {{TestRef{20}, 1}, {TestRef{10}, 2}};
    RecordingFunctor functor;
    PPtrRemapper remapper(0, true, &functor);
    value.Transfer(remapper);
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
        {1, 0x10 | kMetaFlagOwningReference}, {2, 0x10}, {3, 0}, {10, 0}, {20, 0}};
    EXPECT_EQ(expected, functor.visits);
    // Remapped keys are re-sorted into a valid map.
    ASSERT_EQ(2u, value.byRef.size());
    // A value stays with its key through the remapping: 10 held 2, so 1010 holds 2.
    EXPECT_EQ(2, value.byRef.at(TestRef{1010}));
    EXPECT_EQ(1, value.byRef.at(TestRef{1020}));
}

TEST(PPtrRemapper, MetaFlagStackStartsAtZero)
{
    RecordingFunctor functor;
    PPtrRemapper remapper(0, false, &functor);
    EXPECT_EQ(0u, remapper.GetMetaFlags());
    remapper.PushMetaFlag(0x1);
    remapper.PushMetaFlag(0x40);
    // Nested flags are OR-ed, 0x1 | 0x40 = 0x41, and one pop takes away just the latest push.
    EXPECT_EQ(0x41u, remapper.GetMetaFlags());
    remapper.PopMetaFlag();
    EXPECT_EQ(0x1u, remapper.GetMetaFlags());
    remapper.PopMetaFlag();
    remapper.PopMetaFlag(); // never below the base entry
    EXPECT_EQ(0u, remapper.GetMetaFlags());
    // A direct call returns the functor's answer, 7 + 1000, even though write-back is off.
    EXPECT_EQ(1007, remapper.GenerateInstanceID(7));
}

namespace
{
// A small object world for reference collection: each object holds a list of
// owning and a list of plain references.
struct FakeWorldObject
{
    std::vector<TestRef> owned;
    std::vector<TestRef> plain;
    DECLARE_SERIALIZE(FakeWorldObject)
};
template <class TransferFunction> void FakeWorldObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(owned, "owned", kMetaFlagOwningReference);
    transfer.Transfer(plain, "plain");
}

// RemapWorldObject is installed as a plain function and gets no context argument, so it finds its
// world through this pointer. The fixture owns the map; the pointer is valid only between SetUp
// and TearDown.
std::map<int32_t, FakeWorldObject>* g_World = nullptr;
int g_Resolves = 0;

// Walks the fields of one object with the caller's remapper, which is how the collector learns of
// the next references. Returns false for an ID that has no object.
bool RemapWorldObject(int32_t instanceID, PPtrRemapper& remapper)
{
    // Counted before the lookup, so that a failed resolve counts too.
    ++g_Resolves;
    auto it = g_World->find(instanceID);
    if (it == g_World->end())
        return false;
    it->second.Transfer(remapper);
    return true;
}

// Puts the fake world behind the global resolve hook for the length of one test.
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_World = &m_World;
        g_Resolves = 0;
        // Has to be read before the hook is replaced, or TearDown could not restore it.
        m_Previous = GetRemapObjectPPtrsFunction();
        SetRemapObjectPPtrsFunction(&RemapWorldObject);
    }
    void TearDown() override
    {
        SetRemapObjectPPtrsFunction(m_Previous);
        // m_World dies with the fixture, so the global must not keep its address.
        g_World = nullptr;
    }
    std::map<int32_t, FakeWorldObject> m_World;
    RemapObjectPPtrsFunction m_Previous = nullptr;
};
} // namespace

// From 2 the walk tries 4 and 99. The plain reference to 6 is not followed, so 8, which only 6
// owns, is not reached. Object 4 leads back to 2 and 4, both already collected.
TEST_F(WorldFixture, CollectsOnlyThroughOwningReferencesAndStopsOnCycles)
{
    m_World[2].owned = {TestRef{4}, TestRef{99}}; // 99 does not exist
    m_World[2].plain = {TestRef{6}};
    m_World[4].owned = {TestRef{2}, TestRef{4}}; // back to the start, and to itself
    m_World[6].owned = {TestRef{8}};
    // Indexing creates an empty object, so 8 does exist and is left out only because nothing
    // reached owns it.
    m_World[8];
    std::set<int32_t> ids;
    CollectStrongReferences(2, ids);
    EXPECT_EQ((std::set<int32_t>{2, 4}), ids);
    EXPECT_EQ(3, g_Resolves); // 2, 4 and the missing 99, each once
}

TEST_F(WorldFixture, MissingStartObjectCollectsNothing)
{
    std::set<int32_t> ids;
    CollectStrongReferences(12, ids);
    EXPECT_TRUE(ids.empty());
    IDCollectorFunctor collector(ids);
    // ID 0 comes back as 0 and is not collected, even with the owning flag.
    EXPECT_EQ(0, collector.GenerateInstanceID(0, kMetaFlagOwningReference));
    EXPECT_EQ(5, collector.GenerateInstanceID(5, 0)); // not owning: not followed
    EXPECT_TRUE(ids.empty());
}

// Builds the chain 2, 4, 6 up to 200000, where each object owns the next. A collector that
// recursed per object would nest 100000 levels deep.
TEST_F(WorldFixture, DeepOwnershipChainsDoNotExhaustTheStack)
{
    const int32_t count = 100000;
    for (int32_t i = 1; i < count; ++i)
        m_World[2 * i].owned = {TestRef{2 * (i + 1)}};
    // The last object owns nothing but must exist: a missing object is not collected, and the
    // count would be one short.
    m_World[2 * count];
    std::set<int32_t> ids;
    CollectStrongReferences(2, ids);
    EXPECT_EQ((size_t)count, ids.size());
}
