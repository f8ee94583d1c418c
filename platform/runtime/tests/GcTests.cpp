// The heap: finalizers, handles, threads, collection under load with a coroutine holding the
// only reference, and the reachability walk.
#include "TestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rttest;

namespace
{
// A coroutine whose frame holds the only reference to a small graph across suspensions; each
// step checks that the graph is intact.
rt::Iterator HoldAcrossSuspension(int32_t rounds, uint32_t* weakOut, std::atomic<int>* verified)
{
    Node* n = rt::New<Node>();
    n->id = 1234;
    n->children = rt::NewArray<Node*>(64);
    for (int32_t i = 0; i < 64; ++i)
    {
        Node* c = rt::New<Node>();
        c->id = i;
        n->children->Data()[i] = c;
    }
    *weakOut = rt::GCHandleNewWeak(n);
    for (int32_t r = 0; r < rounds; ++r)
    {
        co_yield nullptr;
        bool ok = n->id == 1234 && n->children->Length() == 64;
        for (int32_t i = 0; i < 64 && ok; ++i)
            ok = n->children->Data()[i]->id == i;
        if (ok)
            verified->fetch_add(1);
    }
}

rt::Iterator HoldNode(Node* keep)
{
    co_yield nullptr;
    keep->id += 0;
    co_yield nullptr;
}

void AllocateGarbage(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Node* n = rt::New<Node>();
        n->children = rt::NewArray<Node*>(4);
    }
}
} // namespace

TEST(RuntimeGc, FinalizersRunAndBaseFinalizersRunAfterAThrowingOne)
{
    RegisterTestClasses();
    Finalizable::s_finalized = 0;
    ThrowingFinalizable::s_derivedRan = 0;
    static std::atomic<int> hookCalls{0};
    auto hook = [](rt::Object* e, void*)
    {
        if (rt::ExceptionGetMessageUtf8(e).find("finalizer failure") == 0)
            hookCalls.fetch_add(1);
    };
    rt::AddUnhandledExceptionHook(hook, nullptr);
    RunOnAttachedThread(
        []
        {
            for (int i = 0; i < 40; ++i)
                rt::New<Finalizable>()->id = i;
            for (int i = 0; i < 10; ++i)
                rt::New<ThrowingFinalizable>()->id = i;
        });
    // A conservative scan may keep an odd object; nearly all must be finalized.
    EXPECT_TRUE(CollectUntil([] { return Finalizable::s_finalized.load() >= 48; }));
    EXPECT_GE(ThrowingFinalizable::s_derivedRan.load(), 8);
    // Each throwing derived finalizer was followed by its base finalizer.
    EXPECT_GE(Finalizable::s_finalized.load() - 40, ThrowingFinalizable::s_derivedRan.load() - 2);
    EXPECT_GE(hookCalls.load(), 8);
    rt::RemoveUnhandledExceptionHook(hook, nullptr);
}

TEST(RuntimeGc, StrongHandlesKeepObjectsAliveAndWeakHandlesClear)
{
    RegisterTestClasses();
    uint32_t strongA = 0, weakA = 0, weakB = 0;
    RunOnAttachedThread(
        [&]
        {
            Node* a = rt::New<Node>();
            a->id = 1;
            a->children = rt::NewArray<Node*>(1);
            a->children->Data()[0] = rt::New<Node>(); // reachable only through a
            Node* b = rt::New<Node>();
            b->id = 2;
            strongA = rt::GCHandleNew(a);
            weakA = rt::GCHandleNewWeak(a);
            weakB = rt::GCHandleNewWeak(b);
            EXPECT_EQ(rt::GCHandleGetTarget(weakB), b);
            EXPECT_TRUE(rt::GCHandleIsWeak(weakB));
            EXPECT_FALSE(rt::GCHandleIsWeak(strongA));
        });
    EXPECT_TRUE(CollectUntil([&] { return rt::GCHandleGetTarget(weakB) == nullptr; }));
    bool aIntact = false;
    RunOnAttachedThread(
        [&]
        {
            auto* a = static_cast<Node*>(rt::GCHandleGetTarget(weakA));
            aIntact =
                a && a->id == 1 && a == rt::GCHandleGetTarget(strongA) && a->children->Data()[0] != nullptr;
        });
    EXPECT_TRUE(aIntact);
    rt::GCHandleFree(strongA);
    EXPECT_EQ(rt::GCHandleGetTarget(strongA), nullptr);
    EXPECT_TRUE(CollectUntil([&] { return rt::GCHandleGetTarget(weakA) == nullptr; }));
    rt::GCHandleFree(weakA);
    rt::GCHandleFree(weakB);
    rt::GCHandleFree(strongA); // a second free is harmless
    rt::GCHandleFree(0);
    EXPECT_EQ(rt::GCHandleGetTarget(0), nullptr);

    // Handles are 32-bit values that are reused after being freed.
    uint32_t h1 = rt::GCHandleNew(nullptr);
    rt::GCHandleFree(h1);
    uint32_t h2 = rt::GCHandleNew(nullptr);
    EXPECT_EQ(h1, h2);
    rt::GCHandleFree(h2);
}

TEST(RuntimeGc, CoroutineHoldsTheOnlyReferenceAcrossSuspensionUnderLoad)
{
    RegisterTestClasses();
    constexpr int kRounds = 12;
    // One run of the coroutine to its end; true when its graph was collected afterwards.
    auto runOnce = [&]
    {
        uint32_t weakNode = 0;
        std::atomic<int> verified{0};
        uint32_t iterator = 0;
        RunOnAttachedThread(
            [&] { iterator = rt::GCHandleNew(HoldAcrossSuspension(kRounds, &weakNode, &verified).Get()); });

        // Another thread allocates garbage all the while.
        std::atomic<bool> stop{false};
        std::thread load(
            [&]
            {
                rt::Thread* self = rt::ThreadAttach(rt::DomainGet());
                while (!stop.load())
                    AllocateGarbage(2000);
                rt::ThreadDetach(self);
            });

        int moved = 0;
        for (int step = 0; step <= kRounds; ++step)
        {
            bool more = false;
            // Each step runs on a fresh thread whose stack is gone afterwards.
            RunOnAttachedThread(
                [&]
                {
                    auto* it = static_cast<rt::IEnumerator*>(rt::GCHandleGetTarget(iterator));
                    more = it->MoveNext();
                });
            if (more)
                ++moved;
            for (int c = 0; c < 2; ++c)
                rt::CollectGarbage();
        }
        stop = true;
        load.join();
        EXPECT_EQ(moved, kRounds);
        EXPECT_EQ(verified.load(), kRounds);
        // Finished: the frame is gone and with it the only reference.
        const bool collected = CollectUntil([&] { return rt::GCHandleGetTarget(weakNode) == nullptr; });
        rt::GCHandleFree(iterator);
        rt::GCHandleFree(weakNode);
        return collected;
    };
    // The scan is conservative: a stale word elsewhere in the process (an earlier test's) can happen to
    // hold the graph's address and keep it. Such a word does not follow the graph to a new address, a
    // frame that kept its locals would keep every run's graph: a fresh run decides.
    bool collected = false;
    for (int attempt = 0; attempt < 3 && !collected; ++attempt)
        collected = runOnce();
    EXPECT_TRUE(collected) << "a finished coroutine still holds its graph";
}

TEST(RuntimeGc, CppStaticsAreRoots)
{
    RegisterTestClasses();
    uint32_t weak = 0;
    RunOnAttachedThread(
        [&]
        {
            Node* n = rt::New<Node>();
            n->children = rt::NewArray<Node*>(2);
            Base::s_root = n;
            weak = rt::GCHandleNewWeak(n);
        });
    EXPECT_FALSE(CollectUntil([&] { return rt::GCHandleGetTarget(weak) == nullptr; }, 3));
    Base::s_root = nullptr;
    EXPECT_TRUE(CollectUntil([&] { return rt::GCHandleGetTarget(weak) == nullptr; }));
    rt::GCHandleFree(weak);
}

TEST(RuntimeGc, ThreadsAttachAndDetach)
{
    EXPECT_NE(rt::ThreadCurrent(), nullptr); // the test's main thread started the runtime
    rt::Thread* before = nullptr;
    rt::Thread* during = nullptr;
    rt::Thread* after = reinterpret_cast<rt::Thread*>(1);
    bool allocated = false;
    std::thread t(
        [&]
        {
            before = rt::ThreadCurrent();
            during = rt::ThreadAttach(rt::DomainGet());
            EXPECT_EQ(rt::ThreadAttach(rt::DomainGet()), during); // attaching twice is harmless
            allocated = rt::StringLength(rt::StringNew("on another thread")) == 17;
            rt::ThreadDetach(during);
            after = rt::ThreadCurrent();
        });
    t.join();
    EXPECT_EQ(before, nullptr);
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_TRUE(allocated);
}

TEST(RuntimeGc, ReachabilityWalkFindsExactlyTheReachableSet)
{
    RegisterTestClasses();
    auto node = [](int32_t id)
    {
        Node* n = rt::New<Node>();
        n->id = id;
        return n;
    };
    Node* a = node(1);
    Node* b = node(2);
    a->next = b;
    b->children = rt::NewArray<Node*>(3);
    b->children->Data()[0] = node(3);
    b->children->Data()[2] = node(4);
    NodeBox* box = rt::New<NodeBox>();
    box->holders = rt::NewArray<Holder>(2);
    box->holders->Data()[1] = Holder{7, node(5)};
    box->inlineHolder = Holder{8, node(6)};
    box->inlineHolder.node->link = node(10); // through a Ref<> field
    b->children->Data()[2]->any = box;
    Base::s_root = a; // a static field of a registered class

    Node* root = node(7);
    root->next = a; // shared with the static graph
    root->any = HoldNode(node(8)).Get();
    rt::IEnumerator* it = static_cast<rt::IEnumerator*>(root->any);
    ASSERT_TRUE(it->MoveNext()); // the frame now keeps node 8 in a suspended coroutine
    uint32_t rootHandle = rt::GCHandleNew(root);
    uint32_t unreachable = rt::GCHandleNew(node(9)); // a handle is not a root of the walk

    struct Result
    {
        std::vector<int32_t> ids;
        size_t maxBatch = 0;
        int batches = 0;
        std::string events;
    };
    static Result* result = nullptr;
    Result r;
    result = &r;
    auto report = [](rt::Object** objects, int count, void* ud)
    {
        auto* res = static_cast<Result*>(ud);
        res->batches++;
        res->maxBatch = std::max(res->maxBatch, static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            res->ids.push_back(static_cast<Node*>(objects[i])->id);
    };
    rt::LivenessState* s = rt::LivenessBegin(
        rt::ClassOf<Node>(), 3, report, &r, [] { result->events += "stop;"; },
        [] { result->events += "start;"; });
    rt::LivenessFromStatics(s);
    rt::LivenessFromRoot(static_cast<Node*>(rt::GCHandleGetTarget(rootHandle)), s);
    rt::LivenessEnd(s);

    std::multiset<int32_t> found(r.ids.begin(), r.ids.end());
    EXPECT_EQ(found, (std::multiset<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
    EXPECT_LE(r.maxBatch, 3u);
    EXPECT_GE(r.batches, 3);
    EXPECT_EQ(r.events, "stop;start;");

    Base::s_root = nullptr;
    rt::GCHandleFree(rootHandle);
    rt::GCHandleFree(unreachable);
    result = nullptr;
}

// An array left uncleared must still be scanned when its elements can hold references: only a
// pointer-free element class may skip the clear, and its header is set whatever the block held before.
TEST(RuntimeGc, UnclearedArraysAreOnlyPointerFreeOnesAndTheirHeaderIsSet)
{
    RegisterTestClasses();
    uint32_t strongRefs = 0, strongHolders = 0, weakChild = 0, weakHeld = 0;
    RunOnAttachedThread(
        [&]
        {
            // Dirty blocks of the same size go back to the collector first.
            for (int round = 0; round < 8; ++round)
            {
                rt::Array<float>* dirty = rt::NewArray<float>(4096);
                std::fill(dirty->Data(), dirty->Data() + 4096, -1.0f);
            }
            rt::CollectGarbage();
            rt::Array<float>* floats = rt::NewArrayUninitialized<float>(4096);
            EXPECT_EQ(floats->Length(), 4096);
            EXPECT_EQ(rt::ObjectGetClass(floats), rt::ClassOf<rt::Array<float>>());
            EXPECT_EQ(floats->m_monitor, 0u);
            EXPECT_EQ(floats->m_reserved, 0u);
            EXPECT_EQ(rt::NewArrayUninitialized<float>(0)->Length(), 0);
            EXPECT_THROW(rt::NewArrayUninitialized<float>(-1), rt::ManagedException);

            rt::Array<Node*>* refs = rt::NewArrayUninitialized<Node*>(16);
            rt::Array<Holder>* holders = rt::NewArrayUninitialized<Holder>(16);
            for (int32_t i = 0; i < 16; ++i)
            {
                EXPECT_EQ(refs->Data()[i], nullptr);
                EXPECT_EQ(holders->Data()[i].node, nullptr);
            }
            refs->Data()[7] = rt::New<Node>(); // reachable only through the array
            holders->Data()[3].node = rt::New<Node>();
            weakChild = rt::GCHandleNewWeak(refs->Data()[7]);
            weakHeld = rt::GCHandleNewWeak(holders->Data()[3].node);
            strongRefs = rt::GCHandleNew(refs);
            strongHolders = rt::GCHandleNew(holders);
        });
    EXPECT_FALSE(CollectUntil(
        [&] { return rt::GCHandleGetTarget(weakChild) == nullptr || rt::GCHandleGetTarget(weakHeld) == nullptr; },
        3));
    rt::GCHandleFree(strongRefs);
    rt::GCHandleFree(strongHolders);
    EXPECT_TRUE(CollectUntil([&] { return rt::GCHandleGetTarget(weakChild) == nullptr; }));
    rt::GCHandleFree(weakChild);
    rt::GCHandleFree(weakHeld);
}

namespace
{
// Values whose boxes take three, four and six of the collector's 16-byte granules.
struct Quad
{
    float x, y, z, w;
};
struct Wide40
{
    double a, b, c, d, e;
};
struct Wide64
{
    double a, b, c, d, e, f, g, h;
};

void RegisterBoxSizes()
{
    static const bool done = []
    {
        rt::ClassBuilder<Quad>(TestImage(), "Game", "GcQuad")
            .TORVO_RT_FIELD(Quad, x)
            .TORVO_RT_FIELD(Quad, y)
            .TORVO_RT_FIELD(Quad, z)
            .TORVO_RT_FIELD(Quad, w);
        rt::ClassBuilder<Wide40>(TestImage(), "Game", "GcWide40")
            .TORVO_RT_FIELD(Wide40, a)
            .TORVO_RT_FIELD(Wide40, b)
            .TORVO_RT_FIELD(Wide40, c)
            .TORVO_RT_FIELD(Wide40, d)
            .TORVO_RT_FIELD(Wide40, e);
        rt::ClassBuilder<Wide64>(TestImage(), "Game", "GcWide64")
            .TORVO_RT_FIELD(Wide64, a)
            .TORVO_RT_FIELD(Wide64, b)
            .TORVO_RT_FIELD(Wide64, c)
            .TORVO_RT_FIELD(Wide64, d)
            .TORVO_RT_FIELD(Wide64, e)
            .TORVO_RT_FIELD(Wide64, f)
            .TORVO_RT_FIELD(Wide64, g)
            .TORVO_RT_FIELD(Wide64, h);
        rt::ImageSetupAll(TestImage());
        return true;
    }();
    (void)done;
}

struct BoxKind
{
    const char* name;
    rt::Class* klass;
};

// Boxes `count` values of each kind (value bytes i, i+1, ...) into `held`, with garbage boxes of
// the same kinds between them, and collects; then checks every held box.
void BoxChurnAndCheck(const std::vector<BoxKind>& kinds, int count, std::string* failure)
{
    const int32_t total = static_cast<int32_t>(kinds.size()) * count;
    auto* held = rt::NewArray<rt::Object*>(total);
    const uint32_t keep = rt::GCHandleNew(held);
    auto pattern = [](int32_t i, size_t byte) { return static_cast<unsigned char>(i * 7 + byte + 1); };
    for (int32_t i = 0; i < total; ++i)
    {
        rt::Class* k = kinds[static_cast<size_t>(i) % kinds.size()].klass;
        const size_t size = static_cast<size_t>(rt::ClassGetValueSize(k, nullptr));
        std::vector<unsigned char> value(size);
        for (size_t b = 0; b < size; ++b)
            value[b] = pattern(i, b);
        held->Data()[i] = rt::Box(k, value.data());
        for (int g = 0; g < 3; ++g)
            rt::Box(k, value.data()); // garbage from the same lists
        if (i % 500 == 0)
            rt::CollectGarbage();
    }
    rt::CollectGarbage();
    std::set<rt::Object*> distinct;
    for (int32_t i = 0; i < total && failure->empty(); ++i)
    {
        const BoxKind& kind = kinds[static_cast<size_t>(i) % kinds.size()];
        rt::Object* box = held->Data()[i];
        distinct.insert(box);
        if (rt::ObjectGetClass(box) != kind.klass)
            *failure = std::string(kind.name) + " box " + std::to_string(i) + " changed class";
        const size_t size = static_cast<size_t>(rt::ClassGetValueSize(kind.klass, nullptr));
        const auto* bytes = static_cast<const unsigned char*>(rt::Unbox(box));
        for (size_t b = 0; b < size && failure->empty(); ++b)
            if (bytes[b] != pattern(i, b))
                *failure = std::string(kind.name) + " box " + std::to_string(i) + " changed its value";
    }
    if (failure->empty() && distinct.size() != static_cast<size_t>(total))
        *failure = "a box was handed out twice";
    // A box made without a value is zeroed, whatever the block held before.
    for (const BoxKind& kind : kinds)
    {
        const size_t size = static_cast<size_t>(rt::ClassGetValueSize(kind.klass, nullptr));
        const auto* bytes = static_cast<const unsigned char*>(rt::Unbox(rt::Box(kind.klass, nullptr)));
        if (failure->empty() && std::any_of(bytes, bytes + size, [](unsigned char c) { return c != 0; }))
            *failure = std::string(kind.name) + " box without a value is not zeroed";
    }
    rt::GCHandleFree(keep);
}
} // namespace

// Boxes of every size class stay intact and distinct while only a managed array holds them,
// across collections, on the main thread and on a thread that attaches and detaches.
TEST(RuntimeGc, HeldBoxesSurviveCollectionsOnEveryThread)
{
    RegisterTestClasses();
    RegisterBoxSizes();
    const std::vector<BoxKind> kinds = {
        {"bool", rt::ClassOf<bool>()},       {"int32", rt::ClassOf<int32_t>()},
        {"double", rt::ClassOf<double>()},   {"Vec3", rt::ClassOf<Vec3>()},
        {"Quad", rt::ClassOf<Quad>()},       {"Wide40", rt::ClassOf<Wide40>()},
        {"Mode", rt::ClassOf<Mode>()},       {"Wide64", rt::ClassOf<Wide64>()},
    };
    std::string mainFailure;
    BoxChurnAndCheck(kinds, 2000, &mainFailure);
    EXPECT_EQ(mainFailure, "");
    for (int round = 0; round < 2; ++round)
    {
        std::string threadFailure;
        std::thread t(
            [&]
            {
                rt::Thread* attached = rt::ThreadAttach(rt::DomainGet());
                BoxChurnAndCheck(kinds, 1000, &threadFailure);
                rt::ThreadDetach(attached);
            });
        t.join();
        EXPECT_EQ(threadFailure, "") << "round " << round;
    }
}

// Small arrays share the boxes' free lists: each comes zeroed whatever its block held before, is
// distinct, and its references keep their objects alive while only the array holds them.
TEST(RuntimeGc, SmallArraysComeZeroedAndKeepTheirElementsAlive)
{
    RegisterTestClasses();
    uint32_t strongRefs = 0, weakChild = 0;
    std::string failure;
    RunOnAttachedThread(
        [&]
        {
            // Lengths around each size class's edge: 32 header bytes, then 4- and 8-byte elements.
            const int32_t lengths[] = {0, 1, 3, 4, 7, 8};
            for (int round = 0; round < 200 && failure.empty(); ++round)
                for (const int32_t n : lengths)
                {
                    rt::Array<int32_t>* ints = rt::NewArray<int32_t>(n);
                    rt::Array<Node*>* refs = rt::NewArray<Node*>(n / 2);
                    if (ints->Length() != n || ints->m_monitor != 0 || ints->m_reserved != 0 ||
                        std::any_of(ints->Data(), ints->Data() + n, [](int32_t v) { return v != 0; }))
                        failure = "int array of " + std::to_string(n) + " not as new";
                    if (refs->Length() != n / 2 ||
                        std::any_of(refs->Data(), refs->Data() + n / 2, [](Node* p) { return p != nullptr; }))
                        failure = "reference array of " + std::to_string(n / 2) + " not as new";
                    if (static_cast<void*>(ints) == static_cast<void*>(refs))
                        failure = "one block handed out twice";
                    std::fill(ints->Data(), ints->Data() + n, -1); // dirty blocks for the next rounds
                    for (int32_t i = 0; i < n / 2; ++i)
                        refs->Data()[i] = rt::New<Node>();
                }
            rt::Array<Node*>* holder = rt::NewArray<Node*>(2);
            holder->Data()[1] = rt::New<Node>(); // reachable only through the small array
            holder->Data()[1]->id = 77;
            weakChild = rt::GCHandleNewWeak(holder->Data()[1]);
            strongRefs = rt::GCHandleNew(holder);
        });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(CollectUntil([&] { return rt::GCHandleGetTarget(weakChild) == nullptr; }, 3));
    int32_t childId = 0;
    RunOnAttachedThread(
        [&]
        {
            auto* child = static_cast<Node*>(rt::GCHandleGetTarget(weakChild));
            childId = child != nullptr ? child->id : -1;
        });
    EXPECT_EQ(childId, 77);
    rt::GCHandleFree(strongRefs);
    EXPECT_TRUE(CollectUntil([&] { return rt::GCHandleGetTarget(weakChild) == nullptr; }));
    rt::GCHandleFree(weakChild);
}
