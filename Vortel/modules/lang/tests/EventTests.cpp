// Events, links, dispatch and delayed queues.
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using lang::Ptr;
using lang::event::Event;
using lang::event::EventProcessor;
using lang::event::EventQueue;
using lang::event::Link;

namespace
{

struct EventLogCollector : lang::log::Listener
{
    EventLogCollector() { lang::log::addListener(this); }
    ~EventLogCollector() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        lines.push_back(std::string(lang::log::levelName(r.level)) + "|" + r.tag + "|" + r.function + "|" +
                        r.message);
    }
    std::vector<std::string> lines;
};

using IntEvent = Event<void(int)>;

} // namespace

TEST(Event, IdsRegistryAndNames)
{
    const int32_t first = lang::event::EventBase::nextId();
    const int32_t second = lang::event::EventBase::nextId();
    EXPECT_EQ(second, first + 1);

    IntEvent a;
    IntEvent copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.getInfo(), a.getInfo());
    EXPECT_TRUE(a.name().isEmpty());
    EXPECT_STREQ(a.name().getText(), "<na>");
    EXPECT_STREQ(a.signature().getText(), typeid(IntEvent).name());

    const int32_t id = lang::event::EventBase::nextId();
    Event<void(std::string)> named(id, "EventTests.named");
    // A second event of the same id gets the existing record; its name is ignored.
    Event<void(std::string)> same(id, "other name");
    EXPECT_EQ(same.getInfo(), named.getInfo());
    EXPECT_STREQ(same.name().getText(), "EventTests.named");
    const IntEvent older, newer;
    EXPECT_TRUE(older < newer);

    a.decrementListenerCount();
    EXPECT_EQ(a.getListenerCount(), 0);
}

TEST(EventProcessor, ListenDispatchAndUnlisten)
{
    EventProcessor p("EventTests.p1");
    IntEvent e;
    std::vector<std::string> calls;
    EventLogCollector log;
    Ptr<Link> first = p.doListen(
        e, std::function<void(int)>([&](int v) { calls.push_back("a" + std::to_string(v)); }), true);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "WARNING|EventProcessor|doListen|doListen: unnamed event, id = " + std::to_string(e.getId()));
    Ptr<Link> second = p.doListen(
        e, std::function<void(int)>([&](int v) { calls.push_back("b" + std::to_string(v)); }), false);
    EXPECT_EQ(first->getStatus(), Link::Connected);
    EXPECT_EQ(second->getStatus(), Link::Disconnected);
    EXPECT_EQ(second->getProcessor(), &p);
    EXPECT_EQ(e.getListenerCount(), 1);

    p.dispatch(e, false, 1);
    second->connect();
    second->connect();
    EXPECT_EQ(e.getListenerCount(), 2);
    p.dispatch(e, false, 2);
    p.dispatch(e, true, 3); // newest only
    first->disconnect();
    first->disconnect();
    EXPECT_EQ(e.getListenerCount(), 1);
    p.dispatch(e, false, 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "b2", "b3", "b4"}));

    // Reconnecting puts the listener at the end.
    first->connect();
    calls.clear();
    p.dispatch(e, false, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"b5", "a5"}));

    // Destroying a connected link disconnects it.
    second.reset();
    EXPECT_EQ(e.getListenerCount(), 1);
    first.reset();
    EXPECT_EQ(e.getListenerCount(), 0);
    EXPECT_EQ(p.findState(e, false), nullptr);
    ASSERT_NE(p.getStorage(e, false), nullptr); // the per-event entry stays
    EXPECT_EQ(p.getStorage(e, false)->size(), 0u);
}

TEST(EventProcessor, DispatchWithoutListenersMakesNoStorage)
{
    EventProcessor p("EventTests.p2");
    IntEvent e;
    p.dispatch(e, false, 1);
    EXPECT_EQ(p.getStorage(e, false), nullptr);
    // Listeners on another processor raise the count; this processor still has nothing.
    EventProcessor other("EventTests.p2b");
    Ptr<Link> l = other.listen(e, std::function<void(int)>([](int) {}));
    p.dispatch(e, false, 1);
    EXPECT_EQ(p.getStorage(e, false), nullptr);
}

TEST(EventProcessor, SameListenerTwiceIsCalledTwiceInOrder)
{
    EventProcessor p("EventTests.p3");
    IntEvent e;
    int calls = 0;
    std::function<void(int)> f = [&](int) { ++calls; };
    Ptr<Link> a = p.listen(e, f);
    Ptr<Link> b = p.listen(e, f);
    p.dispatch(e, false, 0);
    EXPECT_EQ(calls, 2);
}

TEST(EventProcessor, ConnectAndDisconnectDuringDispatch)
{
    EventProcessor p("EventTests.p4");
    IntEvent e;
    std::vector<std::string> calls;
    Ptr<Link> late, second, third;
    Ptr<Link> first = p.listen(
        e, std::function<void(int)>(
               [&](int v)
               {
                   calls.push_back("1:" + std::to_string(v));
                   if (v == 1)
                   {
                       // Connected during the walk: called by the next dispatch only.
                       late = p.listen(e, std::function<void(int)>(
                                              [&](int w) { calls.push_back("late:" + std::to_string(w)); }));
                       // Disconnected before its turn: not called.
                       third->disconnect();
                   }
               }));
    second = p.listen(e, std::function<void(int)>([&](int v) { calls.push_back("2:" + std::to_string(v)); }));
    third = p.listen(e, std::function<void(int)>([&](int v) { calls.push_back("3:" + std::to_string(v)); }));
    p.dispatch(e, false, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:1", "2:1"}));
    EXPECT_EQ(e.getListenerCount(), 3);
    auto* state = p.findState(e, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->state, EventProcessor::Idle);
    EXPECT_EQ(state->handles.size(), 3u); // the neutralised handle is gone, the others keep their order
    EXPECT_EQ(state->handles[0]->m_link, first.get());
    EXPECT_EQ(state->handles[1]->m_link, second.get());
    EXPECT_EQ(state->handles[2]->m_link, late.get());
    calls.clear();
    p.dispatch(e, false, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:2", "2:2", "late:2"}));
}

TEST(EventProcessor, ListenerDisconnectingItselfFinishesItsCall)
{
    EventProcessor p("EventTests.p5");
    IntEvent e;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    Ptr<Link> self;
    int calls = 0;
    std::string seen;
    self = p.listen(e, std::function<void(int)>(
                           [&, captured](int)
                           {
                               ++calls;
                               self->disconnect();
                               EXPECT_EQ(e.getListenerCount(), 0); // the count drops at once
                               // The callable (and what it owns) is still alive while it runs.
                               seen = std::to_string(*captured);
                           }));
    captured.reset();
    p.dispatch(e, false, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "0");
    EXPECT_EQ(p.findState(e, false), nullptr); // the last handle went with the compaction
    p.dispatch(e, false, 0);
    EXPECT_EQ(calls, 1);
    // The link's own copy of the listener goes with the link.
    self.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(EventProcessor, RecursionAndDirtyStorageRaiseAndLog)
{
    EventProcessor p("EventTests.p6");
    IntEvent e;
    EventLogCollector log;
    std::vector<std::string> errors;
    Ptr<Link> dropped;
    bool dropFirst = false;
    Ptr<Link> a = p.listen(e, std::function<void(int)>(
                                  [&](int)
                                  {
                                      if (dropFirst)
                                          dropped->disconnect();
                                  }));
    dropped = p.listen(e, std::function<void(int)>([](int) {}));
    Ptr<Link> nested = p.listen(e, std::function<void(int)>(
                                       [&](int v)
                                       {
                                           if (v != 0)
                                               return;
                                           try
                                           {
                                               p.dispatch(e, false, 1);
                                           }
                                           catch (const lang::Exception& ex)
                                           {
                                               errors.push_back(ex.what());
                                           }
                                       }));
    log.lines.clear();
    p.dispatch(e, false, 0);
    dropFirst = true;
    p.dispatch(e, false, 0);
    EXPECT_EQ(errors, (std::vector<std::string>{"Recursive call, event = '<na>'",
                                                "Event storage dirty, event = '<na>'"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "ERROR|EventProcessor|diagnostics|Recursive call, event = '<na>'",
                             "ERROR|EventProcessor|diagnostics|Event storage dirty, event = '<na>'"}));
    EXPECT_EQ(p.findState(e, false)->state, EventProcessor::Idle);

    // A named event carries its name; an escaping error still ends the outer dispatch properly.
    Event<void()> named(lang::event::EventBase::nextId(), "EventTests.named.recursive");
    Ptr<Link> r = p.listen(named, std::function<void()>([&] { p.dispatch(named, false); }));
    try
    {
        p.dispatch(named, false);
        ADD_FAILURE();
    }
    catch (const lang::Exception& ex)
    {
        EXPECT_STREQ(ex.what(), "Recursive call, event = 'EventTests.named.recursive'");
    }
    EXPECT_EQ(p.findState(named, false)->state, EventProcessor::Idle);

    // Dispatching another event from a listener works.
    IntEvent other;
    int otherCalls = 0;
    Ptr<Link> o = p.listen(other, std::function<void(int)>([&](int) { ++otherCalls; }));
    Event<void()> outer;
    Ptr<Link> ol = p.listen(outer, std::function<void()>([&] { p.dispatch(other, false, 3); }));
    p.dispatch(outer, false);
    EXPECT_EQ(otherCalls, 1);
}

TEST(EventProcessor, ListenerExceptionsPropagateAndLeaveTheStorageIdle)
{
    EventProcessor p("EventTests.p7");
    IntEvent e;
    Ptr<Link> drop;
    Ptr<Link> a = p.listen(e, std::function<void(int)>(
                                  [&](int)
                                  {
                                      drop->disconnect();
                                      throw std::runtime_error("boom");
                                  }));
    drop = p.listen(e, std::function<void(int)>([](int) {}));
    EXPECT_THROW(p.dispatch(e, false, 0), std::runtime_error);
    auto* state = p.findState(e, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->state, EventProcessor::Idle);
    EXPECT_EQ(state->handles.size(), 1u);
}

TEST(EventProcessor, LinksOutlivingTheirProcessorAreDetached)
{
    IntEvent e;
    Ptr<Link> link;
    {
        EventProcessor p("EventTests.p8");
        link = p.listen(e, std::function<void(int)>([](int) {}));
        EXPECT_EQ(e.getListenerCount(), 1);
    }
    EXPECT_EQ(link->getStatus(), Link::Detached);
    EXPECT_EQ(e.getListenerCount(), 0);
    link->connect();
    EXPECT_EQ(link->getStatus(), Link::Detached);
    link.reset();

    EventProcessor p("EventTests.p8b");
    int calls = 0;
    Ptr<Link> d = p.listen(e, std::function<void(int)>([&](int) { ++calls; }));
    // Detaching a connected link also removes its listener, so the link may go before the processor.
    d->detach();
    d->connect();
    EXPECT_EQ(d->getStatus(), Link::Detached);
    EXPECT_EQ(e.getListenerCount(), 0);
    p.dispatch(e, false, 1);
    EXPECT_EQ(calls, 0);
    d.reset();

    Link empty(Link::StatusCallback(), nullptr, &p);
    EXPECT_THROW(empty.connect(), std::bad_function_call);
}

TEST(EventProcessor, EventsWithSeveralArgumentsAndReferences)
{
    EventProcessor p("EventTests.p9");
    Event<void(const std::string&, int, double)> e;
    std::string got;
    Ptr<Link> l = p.listen(
        e, std::function<void(const std::string&, int, double)>([&](const std::string& s, int i, double d)
                                                                { got = s + std::to_string(i + int(d)); }));
    p.dispatch(e, false, std::string("x"), 1, 2.0);
    EXPECT_EQ(got, "x3");
    // Enqueued arguments are copies: the original may change or go before the pump.
    {
        std::string temporary = "queued";
        p.addQueue("q");
        p.enqueue(0, -1.0f, e, temporary, 4, 0.5);
        temporary = "changed";
    }
    p.update(0.2f);
    EXPECT_EQ(got, "queued4");
}

namespace
{

// Runs updates of the given step until the callable has run; returns the number of the update it ran at.
int firingUpdate(float delay, float step)
{
    EventQueue q("EventTests.timing");
    int ranAt = 0;
    int update = 0;
    q.add([&] { ranAt = update; }, delay);
    while (ranAt == 0 && update < 100)
    {
        ++update;
        q.update(step);
        q.run(-1);
    }
    return ranAt;
}

} // namespace

TEST(EventQueue, DelaysCountPumpedTime)
{
    struct Case
    {
        float delay;
        float step;
        int update;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 4},
        {0.5f, 0.25f, 3},
        {0.0f, 0.2f, 1},
        {-1.0f, 0.2f, 1},
        {0.2f, 0.2f, 2},
        {1.0f, 0.5f, 3},
        {0.05f, 0.2f, 2},
        {0.1f, 0.0f, 0},
        // 25 float steps of 0.2 leave a little above zero: due at the 27th update.
        {5.0f, 0.2f, 27},
        {5.0f, 0.25f, 21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firingUpdate(c.delay, c.step), c.update) << c.delay << " at " << c.step;
}

TEST(EventQueue, OrderWithinAPump)
{
    EventQueue q("EventTests.order");
    std::vector<std::string> order;
    q.add([&] { order.push_back("timed-a"); }, 0.0f);
    q.add([&] { order.push_back("imm-1"); }, -1.0f);
    q.add([&] { order.push_back("timed-long"); }, 0.3f);
    q.add([&] { order.push_back("timed-b"); }, 0.0f);
    q.add([&] { order.push_back("nan"); }, std::numeric_limits<float>::quiet_NaN());
    q.update(0.2f);
    q.add([&] { order.push_back("between"); }, -1.0f); // another thread adds between update and run
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"imm-1", "nan", "timed-a", "timed-b", "between"}));
    order.clear();
    q.update(0.2f);
    q.run(-1);
    EXPECT_TRUE(order.empty());
    q.update(0.2f);
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"timed-long"}));
    EXPECT_EQ(q.pendingCount(), 0u);
}

// Posts without a delay, handed to the run list whole, keep their place among the timed entries that fall
// due at the same update, behind a run list left unfinished, and after an exception.
TEST(EventQueue, PostsWithoutADelayKeepTheirPlace)
{
    EventQueue q("EventTests.zero");
    std::vector<std::string> order;
    auto note = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
    q.add(note("timed"), 0.1f);
    q.update(0.2f); // counts the timed entry down; due at the next update
    q.add(note("zero-1"), 0.0f);
    q.add(note("imm"), -1.0f);
    q.add(note("zero-2"), -0.0f);
    q.update(0.2f);
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"imm", "timed", "zero-1", "zero-2"}));

    order.clear();
    q.add(note("a"), 0.0f);
    q.add(note("b"), 0.0f);
    q.update(0.2f);
    EXPECT_EQ(q.run(1), 1u);
    q.add(note("c"), 0.0f);
    q.add([] { throw std::runtime_error("x"); }, 0.0f);
    q.add(note("d"), 0.0f);
    q.update(0.2f); // the run list still holds b
    EXPECT_THROW(q.run(-1), std::runtime_error);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(q.pendingCount(), 0u);
    q.add(note("e"), 0.0f);
    EXPECT_EQ(q.pendingCount(), 1u);
    q.update(0.2f);
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(EventQueue, WorkAddedWhileRunningWaitsForTheNextPump)
{
    EventQueue q("EventTests.nested");
    std::vector<std::string> order;
    q.add(
        [&]
        {
            order.push_back("outer");
            q.add([&] { order.push_back("zero"); }, 0.0f);
            q.add([&] { order.push_back("negative"); }, -1.0f);
        },
        -1.0f);
    q.update(0.2f);
    EXPECT_EQ(q.run(-1), 1u); // the negative one waits in the immediate list
    EXPECT_EQ(order, (std::vector<std::string>{"outer"}));
    q.update(0.2f);
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "negative", "zero"}));
}

TEST(EventQueue, ExceptionsLeaveTheRestForTheNextPump)
{
    EventQueue q("EventTests.throw");
    std::vector<std::string> order;
    q.add([&] { order.push_back("a"); }, -1.0f);
    q.add([&] { throw std::runtime_error("x"); }, -1.0f);
    q.add([&] { order.push_back("c"); }, -1.0f);
    q.update(0.2f);
    EXPECT_THROW(q.run(-1), std::runtime_error);
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    q.add([&] { order.push_back("d"); }, -1.0f);
    q.update(0.2f);
    q.run(-1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d"}));
}

// Posts of one guard that follow one another run as one run under the guard's lock. Each case is a list of
// posts (a guard, or none for a plain post, and what the callable does) run by one pump, then by a second:
// the order of posts stays, a plain post or another guard's post ends a run, a guard cleared by a callable
// of its run skips the rest of it, a callable that pumps goes on with the rest of its run first, and after
// a callable throws the rest of its run waits for the next pump.
TEST(EventQueue, RunsOfOneGuard)
{
    enum Action
    {
        Note,
        Throw,
        KillGuard, // clears its own guard's liveness, then notes
        Pump,      // pumps the queue, then notes
        PostAgain, // posts a callable of its own guard ("late"), then notes
        CountedRun // runs one more callable of the queue, then notes
    };
    struct Post
    {
        int guard; // 0 or 1; -1: a plain post
        Action action;
    };
    struct Case
    {
        const char* name;
        std::vector<Post> posts;
        std::string firstPump;
        std::string secondPump;
    };
    const Case cases[] = {
        {"runs and plain posts in post order",
         {{0, Note}, {0, Note}, {-1, Note}, {1, Note}, {1, Note}, {0, Note}},
         "0 1 2 3 4 5",
         ""},
        {"a guard cleared mid-run skips the rest of its runs",
         {{0, Note}, {0, KillGuard}, {0, Note}, {1, Note}, {0, Note}},
         "0 1 3",
         ""},
        {"a nested pump goes on with the run first",
         {{0, Note}, {0, Pump}, {0, Note}, {1, Note}, {0, Note}},
         "0 2 3 4 1",
         ""},
        {"a nested pump from a run's last callable", {{0, Note}, {0, Pump}, {1, Note}}, "0 2 1", ""},
        {"a throw leaves the rest of the run for the next pump",
         {{0, Note}, {0, Throw}, {0, Note}, {1, Note}},
         "0",
         "2 3"},
        {"a post from the run waits for the next pump", {{0, PostAgain}, {0, Note}}, "0 1", "late"},
        {"a counted run inside a run", {{0, CountedRun}, {0, Note}, {0, Note}}, "1 0 2", ""},
    };
    for (const Case& c : cases)
    {
        EventQueue q("EventTests.runs");
        std::shared_ptr<EventQueue::RunGuard> guards[2] = {std::make_shared<EventQueue::RunGuard>(),
                                                           std::make_shared<EventQueue::RunGuard>()};
        std::string order;
        bool lockHeldElsewhere = true;
        auto note = [&](const std::string& name) { order += (order.empty() ? "" : " ") + name; };
        for (size_t i = 0; i < c.posts.size(); ++i)
        {
            const Post post = c.posts[i];
            const std::string name = std::to_string(i);
            std::function<void()> fn = [&, post, name]
            {
                if (post.guard >= 0)
                {
                    // The guard's lock is held by the pumping thread while its run goes on.
                    bool taken = false;
                    std::thread(
                        [&]
                        {
                            taken = guards[post.guard]->lock.try_lock();
                            if (taken)
                                guards[post.guard]->lock.unlock();
                        })
                        .join();
                    lockHeldElsewhere = lockHeldElsewhere && !taken;
                }
                switch (post.action)
                {
                case Throw:
                    throw std::runtime_error("x");
                case KillGuard:
                    guards[post.guard]->live = false;
                    break;
                case Pump:
                    q.update(0.0f);
                    q.run(-1);
                    break;
                case PostAgain:
                    q.addToRun(*guards[post.guard], [&] { note("late"); });
                    break;
                case CountedRun:
                    q.run(1);
                    break;
                case Note:
                    break;
                }
                note(name);
            };
            if (post.guard < 0)
                q.add(std::move(fn), 0.0f);
            else
                q.addToRun(*guards[post.guard], std::move(fn));
        }
        EXPECT_EQ(q.pendingCount(), c.posts.size()) << c.name;
        q.update(0.2f);
        try
        {
            q.run(-1);
        }
        catch (const std::runtime_error&)
        {
        }
        EXPECT_EQ(order, c.firstPump) << c.name;
        order.clear();
        q.update(0.2f);
        EXPECT_EQ(q.run(-1), 0u) << c.name;
        EXPECT_EQ(order, c.secondPump) << c.name;
        EXPECT_TRUE(lockHeldElsewhere) << c.name;
    }
}

TEST(EventQueue, CountedRuns)
{
    EventQueue q;
    EXPECT_STREQ(q.getName().getText(), "<na>");
    int runs = 0;
    for (int i = 0; i < 3; ++i)
        q.add([&] { ++runs; }, -1.0f);
    q.update(0.0f);
    EXPECT_EQ(q.run(1), 2u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(q.run(0), 2u);
    EXPECT_EQ(q.run(-1), 0u);
    EXPECT_EQ(runs, 3);
}

TEST(EventProcessor, DefaultProcessorRunsRunEventsAtTheirPump)
{
    EventProcessor& p = EventProcessor::getDefault();
    EXPECT_STREQ(p.getName().getText(), "DefaultEventProcessor");
    ASSERT_EQ(p.getQueueCount(), 1u);
    EXPECT_STREQ(p.getQueue(0)->getName().getText(), "GlobalEvents");
    const EventProcessor::RunEvent& run = EventProcessor::getRunEvent();
    EXPECT_STREQ(run.name().getText(), "RUN");
    EXPECT_EQ(run.getListenerCount(), 1);

    std::vector<int> order;
    p.enqueue(0, 0.5f, run, [&] { order.push_back(5); });
    p.enqueue(0, 0.0f, run, [&] { order.push_back(0); });
    p.enqueueToQueue(
        0, [&] { order.push_back(-1); }, -1.0f);
    int pump = 0;
    std::vector<int> pumps;
    while (order.size() < 3 && pump < 10)
    {
        ++pump;
        const size_t before = order.size();
        EventProcessor::updateDefault(0.2f);
        for (size_t i = before; i < order.size(); ++i)
            pumps.push_back(pump);
    }
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 5}));
    EXPECT_EQ(pumps, (std::vector<int>{1, 1, 4}));

    // Dispatching RUN directly runs the function; an empty one raises.
    int direct = 0;
    p.dispatch(run, false, [&] { ++direct; });
    EXPECT_EQ(direct, 1);
    EXPECT_THROW(p.dispatch(run, false, EventProcessor::RunFunction()), std::bad_function_call);

    // An index without a queue is reported and dropped.
    EventLogCollector log;
    p.enqueueToQueue(
        3, [] {}, 0.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "ERROR|EventProcessor|enqueueToQueue|enqueueToQueue: no queue 3 on 'DefaultEventProcessor'");
}

TEST(EventProcessor, EventIdUsedWithAnotherSignatureIsRefused)
{
    EventProcessor p("EventTests.p10");
    const int32_t id = lang::event::EventBase::nextId();
    Event<void(int)> asInt(id);
    Event<void(std::string)> asText(id);
    int calls = 0;
    Ptr<Link> l = p.listen(asInt, std::function<void(int)>([&](int) { ++calls; }));
    EventLogCollector log;
    Ptr<Link> bad = p.listen(asText, std::function<void(std::string)>([&](std::string) { ++calls; }));
    EXPECT_EQ(bad->getStatus(), Link::Disconnected);
    p.dispatch(asText, false, "x");
    p.dispatch(asInt, false, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(log.lines.empty());
}
