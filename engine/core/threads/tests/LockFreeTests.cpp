// Lock-free stack, queue and versioned list, single-threaded semantics (the stress test covers
// concurrent use).
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/threads/VersionedList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Drives three intrusive containers from one thread and checks what each call answers and how the
// nodes are linked afterwards. The stack and the versioned list link nodes that live in the test's
// own frame, while queue nodes come from the queue's allocator and are freed through it. Each test
// runs one sequence in which later expectations rest on the links, payloads or version left by the
// earlier calls, so steps cannot be reordered freely.
struct TestNode : LockFreeNode
{
    int value;
};

TEST(LockFreeStackTest, LastInFirstOutWithRangesAndPopAll)
{
    LockFreeStack* stack = CreateLockFreeStack();
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 16);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(nullptr, stack->Pop());

    TestNode nodes[5];
    for (int i = 0; i < 5; ++i)
        nodes[i].value = i;
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    // A range keeps its own order: 2 then 3 then 4 on top of 1.
    nodes[2].SetNext(&nodes[3]);
    // Node 4 gets no link here: PushRange joins the range's last node to the old top, which is why
    // popping goes on to 1 after 4.
    nodes[3].SetNext(&nodes[4]);
    stack->PushRange(&nodes[2], &nodes[4]);
    EXPECT_FALSE(stack->IsEmpty());

    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(static_cast<TestNode*>(stack->Pop())->value);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), order);

    // PopAll empties the stack in one call and hands back the remaining nodes still linked, 1 then
    // 0 then null.
    LockFreeNode* chain = stack->PopAll();
    EXPECT_TRUE(stack->IsEmpty());
    ASSERT_EQ(&nodes[1], chain);
    EXPECT_EQ(&nodes[0], chain->GetNext());
    EXPECT_EQ(nullptr, chain->GetNext()->GetNext());
    EXPECT_EQ(nullptr, stack->PopAll());
    DestroyLockFreeStack(stack);
}

// The three slots hold value, 10 x value and 100 x value, so a lost or swapped slot shows. The
// pointers are plain numbers and must not be dereferenced.
LockFreeQueueNode* MakeNode(intptr_t value)
{
    LockFreeQueueNode* node = AllocateLockFreeQueueNode();
    node->SetPayload(0, reinterpret_cast<void*>(value));
    node->SetPayload(1, reinterpret_cast<void*>(value * 10));
    node->SetPayload(2, reinterpret_cast<void*>(value * 100));
    return node;
}

TEST(LockFreeQueueTest, DequeueAnswersSpentNodeCarryingOldestPayload)
{
    LockFreeQueue* queue = CreateLockFreeQueue();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());

    LockFreeQueueNode* a = MakeNode(1);
    LockFreeQueueNode* b = MakeNode(2);
    LockFreeQueueNode* c = MakeNode(3);
    queue->Enqueue(a);
    queue->Enqueue(b);
    queue->Enqueue(c);
    EXPECT_FALSE(queue->IsEmpty());

    std::vector<LockFreeQueueNode*> answered;
    for (intptr_t expected = 1; expected <= 3; ++expected)
    {
        LockFreeQueueNode* node = queue->Dequeue();
        ASSERT_NE(nullptr, node);
        // Each dequeue hands out the previous spent node with the next payload moved into it. The
        // three answers are therefore the queue's initial node, a and b, carrying 1, 2 and 3, and
        // c stays behind.
        EXPECT_NE(c, node) << "the last enqueued node stays in the queue as its spent node";
        EXPECT_EQ(expected, reinterpret_cast<intptr_t>(node->GetPayload(0)));
        EXPECT_EQ(expected * 10, reinterpret_cast<intptr_t>(node->GetPayload(1)));
        EXPECT_EQ(expected * 100, reinterpret_cast<intptr_t>(node->GetPayload(2)));
        answered.push_back(node);
    }
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_EQ(c, queue->GetSpentNode());

    // Ranges keep their order; answered nodes are reused like any other.
    answered[0]->SetPayload(0, reinterpret_cast<void*>(7));
    answered[1]->SetPayload(0, reinterpret_cast<void*>(8));
    answered[2]->SetPayload(0, reinterpret_cast<void*>(9));
    answered[0]->SetNext(answered[1]);
    queue->EnqueueRange(answered[0], answered[1]);
    queue->Enqueue(answered[2]);
    std::vector<intptr_t> values;
    while (LockFreeQueueNode* node = queue->Dequeue())
    {
        values.push_back(reinterpret_cast<intptr_t>(node->GetPayload(0)));
        // This frees c, answered[0] and answered[1]; answered[2] becomes the spent node, so
        // freeing it here as well would free it twice.
        FreeLockFreeQueueNode(node);
    }
    EXPECT_EQ((std::vector<intptr_t>{7, 8, 9}), values);
    DestroyLockFreeQueue(queue); // frees the spent node it holds
}

TEST(VersionedListTest, PushesOnlyAtExpectedVersionAndClosesWithNewOne)
{
    VersionedList list;
    TestNode nodes[4];
    LockFreeNode* head;
    uint64_t version;
    list.Store(&nodes[0], 6);
    nodes[0].SetNext(nullptr);
    list.Load(&head, &version);
    EXPECT_EQ(&nodes[0], head);
    EXPECT_EQ(6u, version);

    EXPECT_EQ(nullptr, list.TakeList(&nodes[0], 5)); // wrong version
    EXPECT_EQ(nullptr, list.TakeList(&nodes[1], 6)); // wrong list
    // A successful take empties the list and raises the version from 6 to 7, so the push at 6
    // below fails and the one at 7 passes.
    EXPECT_EQ(&nodes[0], list.TakeList(&nodes[0], 6));
    EXPECT_EQ(nullptr, list.GetList());
    EXPECT_EQ(7u, list.GetVersion());

    EXPECT_FALSE(list.TryPushRange(&nodes[1], &nodes[1], 6));
    EXPECT_TRUE(list.TryPushRange(&nodes[1], &nodes[1], 7));
    nodes[2].SetNext(&nodes[3]);
    EXPECT_TRUE(list.TryPushRange(&nodes[2], &nodes[3], 7));
    EXPECT_EQ(&nodes[2], list.GetList());
    EXPECT_EQ(&nodes[1], nodes[3].GetNext());

    EXPECT_EQ(&nodes[2], list.CloseWithVersion(8));
    EXPECT_EQ(nullptr, list.GetList());
    EXPECT_EQ(8u, list.GetVersion());
    EXPECT_FALSE(list.TryPushRange(&nodes[1], &nodes[1], 7));

    EXPECT_TRUE(list.CompareExchange(nullptr, 8, &nodes[1], 8));
    // The version still matches at 8, but the head is now node 1 and not null: both halves must
    // match.
    EXPECT_FALSE(list.CompareExchange(nullptr, 8, nullptr, 9));
    list.Reset();
    list.Load(&head, &version);
    EXPECT_EQ(nullptr, head);
    EXPECT_EQ(0u, version);
}
} // namespace
