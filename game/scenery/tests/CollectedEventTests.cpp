// The two collected-event types of the part box: the instance event passes the box to each handler in
// subscription order, a removed handler is no longer called, and the class-wide event (no argument) runs
// every subscriber; an event without subscribers is empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/tests/GameTestNative.h"
#include "game/scenery/PartBox.h"

namespace collected_event_tests
{
std::vector<std::string> g_calls;
PartBox* g_seen = nullptr;
void First(PartBox* box)
{
    g_calls.push_back("first");
    g_seen = box;
}
void Second(PartBox*)
{
    g_calls.push_back("second");
}
void Third(PartBox*)
{
    g_calls.push_back("third");
}
void AnyA()
{
    g_calls.push_back("any a");
}
void AnyB()
{
    g_calls.push_back("any b");
}

TEST(CollectedEvents, HandlersRunInSubscriptionOrderWithTheBoxAndRemovedOnesAreLeftOut)
{
    g_calls.clear();
    g_seen = nullptr;
    auto* box = gametest::Create<PartBox>();
    EXPECT_EQ(box->m_collected, nullptr) << "no subscriber: nothing to raise";
    auto* second = rt::NewDelegate<PartBox::CollectedHandler, &Second>();
    box->add_Collected(rt::NewDelegate<PartBox::CollectedHandler, &First>());
    box->add_Collected(second);
    box->add_Collected(rt::NewDelegate<PartBox::CollectedHandler, &Third>());
    box->m_collected->Invoke(box);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(g_seen, box);

    g_calls.clear();
    box->remove_Collected(second);
    box->m_collected->Invoke(box);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "third"}));

    g_calls.clear();
    PartBox::AnyCollectedHandler* saved = PartBox::s_anyCollected;
    PartBox::s_anyCollected = nullptr;
    auto* anyA = rt::NewDelegate<PartBox::AnyCollectedHandler, &AnyA>();
    PartBox::add_AnyCollected(anyA);
    PartBox::add_AnyCollected(rt::NewDelegate<PartBox::AnyCollectedHandler, &AnyB>());
    PartBox::s_anyCollected->Invoke();
    PartBox::remove_AnyCollected(anyA);
    PartBox::s_anyCollected->Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"any a", "any b", "any b"}));
    PartBox::s_anyCollected = saved;
    gametest::ResetEngine();
}
} // namespace collected_event_tests
