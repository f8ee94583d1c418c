// An alert shown from a worker thread reaches the screen through the main run loop; its answer arrives on
// the main thread, and an alert that outlives its box answers nobody.
#include "Vortel/modules/pf/AlertBox.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Foundation.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct Answers : pf::AlertBoxListener
{
    void onAlertBoxButtonPressed(pf::AlertBox*, int code) override
    {
        codes.push_back(code);
        onMain.push_back(ak::IsMainThread());
    }
    std::vector<int> codes;
    std::vector<bool> onMain;
};

std::shared_ptr<ak::AlertView> showFromWorker(pf::AlertBox& box, int set, pf::AlertBoxListener* listener)
{
    std::thread([&] { box.show("Purchase", "Succeed?", set, listener); }).join();
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty()); // not on screen before the main loop turns
    ak::RunLoop::Main().RunOnce();
    auto alerts = ak::AlertView::VisibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

TEST(PfAlertE2E, RetryOfAbortRetryIgnoreReachesTheListenerOnTheMainThread)
{
    ak::MarkCurrentThreadAsMain();
    ak::AlertView::DismissAllForTests();
    lang::Ptr<Answers> answers(new Answers);
    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> alert = showFromWorker(*box, 2, answers.get());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->ButtonTitles()[1], "Retry");
    alert->PressButton(1);
    EXPECT_EQ(answers->codes, std::vector<int>{4});
    EXPECT_EQ(answers->onMain, std::vector<bool>{true});

    lang::Ptr<Answers> late(new Answers);
    lang::Ptr<pf::AlertBox> gone(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> orphan = showFromWorker(*gone, 2, late.get());
    ASSERT_NE(orphan, nullptr);
    gone = nullptr;
    orphan->PressButton(1);
    EXPECT_TRUE(late->codes.empty());
}

} // namespace
