// Plans: which fields get steps and in which order, the depth limit, unsupported enums, callbacks,
// references-only plans and the publication of plan sets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace ftest
{
namespace
{
// The names of the root's children in a generated tree.
std::vector<std::string> FieldNames(rt::Class* klass)
{
    TypeTree tree;
    GenerateFieldTree(nullptr, klass, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}
} // namespace

TEST(FieldPlan, FieldEligibility)
{
    objects_test::LogCapture log;
    // Public, private with the attribute, a reference to its own class (an engine object) and a
    // serializable class; never the private field without
    // it, read-only, not-serialized, static, constant, dotted, delegate, object-typed, IntPtr
    // and jagged-array fields, nor the enum over a 64-bit type (reported).
    EXPECT_EQ(FieldNames(rt::ClassOf<Eligibility>()),
              (std::vector<std::string>{"pub", "privSerialized", "self", "nested"}));
    EXPECT_EQ(log.Count("Unsupported enum type 'Int64' used for field 'wide' in class 'Eligibility'"), 1u);

    EXPECT_EQ(FieldNames(rt::ClassOf<PrivateAll>()), (std::vector<std::string>{"a"}));
    // Base-class fields first; fields of MonoBehaviour itself are no script fields.
    EXPECT_EQ(FieldNames(rt::ClassOf<ScriptDerived>()),
              (std::vector<std::string>{"baseValue", "derivedValue"}));
}

TEST(FieldPlan, DepthLimitIsReportedOnceWithItsHierarchy)
{
    objects_test::LogCapture log;
    FieldTransferPlanCache cache;
    CycleRoot* root = NewScript<CycleRoot>();
    const Bytes bytes = WriteFields(root, 0, &cache);
    ASSERT_EQ(log.Count("Serialization depth limit"), 1u);
    const std::string& message = log.Find("Serialization depth limit")->message;
    EXPECT_EQ(message,
              "Serialization depth limit 7 exceeded at 'Game::CycleB.a'. There may be an object "
              "composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n"
              "8: Game::CycleB.a\n7: Game::CycleA.b\n6: Game::CycleB.a\n5: Game::CycleA.b\n"
              "4: Game::CycleB.a\n3: Game::CycleA.b\n2: Game::CycleB.a\n1: Game::CycleA.b\n"
              "0: Game::CycleRoot.a\n");
    // Class fields at depths 0 to 7 are followed, numbers at depth 8 still serialized: four CycleA
    // (n) and four CycleB (m) objects, 8 ints.
    EXPECT_EQ(bytes.size(), 8u * 4u);
    CycleB* deepest = root->a->b->a->b->a->b->a->b;
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->a, nullptr);
    // Later transfers use the cached plans and report nothing more.
    WriteFields(root, 0, &cache);
    ReadFields(bytes, NewScript<CycleRoot>(), 0, &cache);
    EXPECT_EQ(log.Count("Serialization depth limit"), 1u);
}

TEST(FieldPlan, CallbacksRunAroundTheObjectsFields)
{
    Calls().clear();
    Callbacks* o = NewScript<Callbacks>();
    o->value = 1;
    const Bytes bytes = WriteFields(o);
    // OnBeforeSerialize ran first, so its value is what was written.
    EXPECT_EQ(Hex(bytes), "05 00 00 00 00 00 00 00");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"root.before", "child.before"}));

    Calls().clear();
    Callbacks* read = NewScript<Callbacks>();
    ASSERT_TRUE(ReadFields(MakeBytes({9, 0, 0, 0, 3, 0, 0, 0}), read));
    // The nested object's OnAfterDeserialize runs before its parent's, each after its own fields.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"child.after x=3", "root.after value=9"}));

    Calls().clear();
    TypeTree tree;
    GenerateFieldTree(read, rt::ClassOf<Callbacks>(), tree);
    EXPECT_TRUE(Calls().empty());
}

TEST(FieldPlan, ReferencesOnlyPlanKeepsReferenceSteps)
{
    FieldTransferPlan* remap =
        BuildFieldTransferPlan(scripting_detail::C(rt::ClassOf<AllKinds>()), kPlanKeyRemap);
    ASSERT_NE(remap, nullptr);
    std::vector<std::string> names;
    for (const FieldTransferStep& step : remap->m_Steps)
        names.push_back(step.payload.descriptor.name != nullptr ? step.payload.descriptor.name
                                                                : "<callback>");
    // tex; atex; nested class Nested and its struct have no references and are dropped.
    EXPECT_EQ(names, (std::vector<std::string>{"tex", "atex"}));
    DestroyFieldTransferPlan(remap);

    FieldTransferPlan* callbacks =
        BuildFieldTransferPlan(scripting_detail::C(rt::ClassOf<Callbacks>()), kPlanKeyRemap);
    ASSERT_NE(callbacks, nullptr);
    // Only the callback steps remain: the root's, and the nested class's behind its nested-class step.
    std::vector<FieldStepType> types;
    for (const FieldTransferStep& step : callbacks->m_Steps)
        types.push_back(step.payload.stepType);
    EXPECT_EQ(types, (std::vector<FieldStepType>{FieldStepType::Callback, FieldStepType::Nested,
                                                 FieldStepType::Callback, FieldStepType::Callback,
                                                 FieldStepType::Callback}));
    DestroyFieldTransferPlan(callbacks);

    FieldTransferPlan* empty =
        BuildFieldTransferPlan(scripting_detail::C(rt::ClassOf<ScriptableObject>()), kPlanKeyStreamedRead);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_Steps.empty());
    DestroyFieldTransferPlan(empty);
}

namespace
{
std::atomic<int> g_arrivals{0};
// Holds each builder until two are building, so that both race to publish.
void WaitForSecondBuilder(ScriptingClassPtr, FieldTransferPlanSet&, bool&)
{
    g_arrivals.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_arrivals.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}
} // namespace

TEST(FieldPlan, TwoThreadsPublishExactlyOnePlanSet)
{
    FieldTransferPlanCache cache;
    ScriptingClassPtr klass = scripting_detail::C(rt::ClassOf<AllKinds>());
    g_arrivals = 0;
    const int32_t discardedBefore = GetDiscardedPlanSetCount();
    RegisterExtraFieldTransferPlanBuilder(&WaitForSecondBuilder);
    const FieldTransferPlan* plans[2] = {nullptr, nullptr};
    auto work = [&](int index)
    {
        rt::Thread* thread = rt::ThreadAttach(rt::DomainGet());
        plans[index] = GetFieldTransferPlan(&cache, klass, kPlanKeyStreamedWrite);
        rt::ThreadDetach(thread);
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    UnregisterExtraFieldTransferPlanBuilder(&WaitForSecondBuilder);
    ASSERT_NE(plans[0], nullptr);
    EXPECT_EQ(plans[0], plans[1]);
    EXPECT_EQ(g_arrivals.load(), 2);
    EXPECT_EQ(GetDiscardedPlanSetCount() - discardedBefore, 1);
    // The published set holds the five plans in their building order.
    FieldTransferPlanSet* set = cache.m_PlanSet.load();
    ASSERT_EQ(set->m_Count, 5);
    const FieldTransferPlanKey order[] = {0x0001, 0x0003, 0x0006, 0x0107, 0x0005};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(set->m_Entries[i].key, order[i]);
    EXPECT_EQ(GetFieldTransferPlan(&cache, klass, kPlanKeyStreamedReadSwapped), nullptr);
}
} // namespace ftest
