/*
 * Feeds sequences of restore events to the bookkeeping functions and checks at which event the
 * restore ends. The provider's list and the purchase reports may come in either order, so two
 * lists carry the state between calls: pending holds listed ids not yet reported, finished holds
 * ids reported before the list came. The functions keep nothing in these tests beyond what the
 * caller passes in.
 */
#include "Nimbrel/source/payment/RestoreBookkeeping.h"
#include "Nimbrel/source/payment/TransactionStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace hxn::payment;

// One event of a restore: the provider's list, or a status report of a purchase.
struct Event
{
    // A negative status marks the event as a list, which works because the real status values
    // start at 0.
    std::vector<std::string> list; // used when status is -1
    int32_t status = -1;
    std::string purchaseId;
};

Event listed(std::vector<std::string> ids)
{
    return Event{std::move(ids), -1, std::string()};
}

// The status defaults to PURCHASE_RESTORED, so the cases spell it out only where it matters.
Event reported(const std::string& id, int32_t status = PURCHASE_RESTORED)
{
    return Event{{}, status, id};
}

// The index of the event that ended the restore, -1 when none did; events after the end are not fed.
int endingEvent(const std::vector<Event>& events)
{
    // Both start empty and are kept across all events of one restore.
    std::vector<std::string> pending;
    std::vector<std::string> finished;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const Event& e = events[i];
        // The status is tested first, so a cancelled, pending or waiting report never reaches
        // countRestoredPurchase and leaves its id outstanding.
        const bool ended = e.status < 0 ? takeRestoreList(pending, finished, e.list)
                                        : endsRestoredPurchase(e.status) &&
                                              countRestoredPurchase(pending, finished, e.purchaseId);
        if (ended)
            return int(i);
    }
    return -1;
}

TEST(RestoreBookkeeping, EndsWhenTheLastListedPurchaseIsReported)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        int ending;
    };
    // Ids are counted, not just matched. With "a" reported and then listed twice, the early report
    // settles one of the two, pending keeps one "a", and the next report ends the restore at index
    // 2.
    const std::vector<Case> cases = {
        {"an empty list ends at once", {listed({})}, 0},
        {"reported after the list", {listed({"a", "b"}), reported("b"), reported("a")}, 2},
        {"reported before the list is counted when it comes", {reported("a"), listed({"a"})}, 1},
        {"some before, the rest after",
         {reported("a", PURCHASE_SUCCEEDED), listed({"a", "b"}), reported("b")},
         2},
        {"an id listed twice needs two reports", {listed({"a", "a"}), reported("a"), reported("a")}, 2},
        {"two reports before a list naming it twice", {reported("a"), reported("a"), listed({"a", "a"})}, 2},
        {"one report before a list naming it twice", {reported("a"), listed({"a", "a"}), reported("a")}, 2},
        {"an id not listed changes nothing", {listed({"a"}), reported("x"), reported("a")}, 2},
        {"a report before the list of another id is forgotten",
         {reported("x"), listed({"a"}), reported("x")},
         -1},
        {"cancelled, pending and waiting do not end it",
         {listed({"a"}), reported("a", PURCHASE_CANCELED), reported("a", PURCHASE_PENDING),
          reported("a", PURCHASE_WAITING)},
         -1},
        {"failed ends it",
         {listed({"a"}), reported("a", PURCHASE_PENDING), reported("a", PURCHASE_FAILED)},
         2},
        {"a listed purchase never reported keeps it outstanding", {listed({"a", "b"}), reported("a")}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endingEvent(c.events), c.ending) << c.name;
}

// Checks the two lists directly, where the cases above see only the result.
TEST(RestoreBookkeeping, TheListForgetsWhatWasReportedBeforeIt)
{
    std::vector<std::string> pending;
    std::vector<std::string> finished;
    // Pending is empty here too, yet the answer is false: before the list arrives, an empty
    // pending does not mean that the restore is over.
    EXPECT_FALSE(countRestoredPurchase(pending, finished, "a"));
    EXPECT_FALSE(countRestoredPurchase(pending, finished, "x"));
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "x"}));
    // The early "a" is taken off the new list, leaving "b" and "c" outstanding. The unlisted "x"
    // is dropped with the rest of finished, so it cannot count later.
    EXPECT_FALSE(takeRestoreList(pending, finished, {"b", "a", "c"}));
    EXPECT_EQ(pending, (std::vector<std::string>{"b", "c"})) << "the order of the rest is kept";
    EXPECT_TRUE(finished.empty());
}

} // namespace
