// Locale codes, the launcher (URLs, installed applications, the mail sheet) and the alert box.
#include "Vortel/modules/pf/AlertBox.h"
#include "Vortel/modules/pf/Launcher.h"
#include "Vortel/modules/pf/Locale.h"
#include "Vortel/modules/pf/TazAlertViewDelegate.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/MailCompose.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

TEST(PfLocale, NormalisesPreferredLanguages)
{
    const std::pair<const char*, const char*> cases[] = {{"en-GB", "en_EN"},      {"zh-Hant-HK", "zh_TW"},
                                                         {"zh-Hans-CN", "zh_CN"}, {"pt", "pt_BR"},
                                                         {"es-419", "es_419"},    {"de", "de_DE"},
                                                         {"fi", "fi_FI"},         {"ja-JP", "ja_JP"},
                                                         {"ko", "ko_KR"},         {"pt-PT", "pt_PT"},
                                                         {"pt-BR", "pt_BR"},      {"x", "x"},
                                                         {"EN", "en_EN"},         {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(pf::Locale::normalizeLanguage(in), out) << in;

    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    ak::DeviceProfile p = saved;
    p.languages = {"en-GB", "de", "en-US"};
    ak::Device::Current().SetProfile(p);
    lang::Ptr<pf::Locale> locale(new pf::Locale);
    EXPECT_EQ(locale->getPreferredLanguages(), (std::vector<std::string>{"en_EN", "de_DE", "en_EN"}));
    ak::Device::Current().SetProfile(saved);
}

class PfLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::Application::Shared().ResetForTests();
        m_window.SetRootViewController(m_root);
        ak::Application::Shared().SetKeyWindow(&m_window);
    }
    void TearDown() override
    {
        ak::Application::Shared().ResetForTests();
        ak::MailComposeViewController::SetCanSendMail(true);
    }

    struct Results : pf::LauncherDelegate
    {
        void onEmailResult(int status) override { statuses.push_back(status); }
        std::vector<int> statuses;
    };

    ak::MailComposeViewController* sheet() const
    {
        return dynamic_cast<ak::MailComposeViewController*>(m_root->PresentedViewController());
    }

    ak::Window m_window{ak::Rect{{0, 0}, {320, 480}}};
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
};

TEST_F(PfLauncherTest, CanOpenApplicationAsksForTheOpenUrl)
{
    ak::Application::Shared().SetURLSchemeAllowList({"game", "game-beta2"});
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    EXPECT_TRUE(launcher->canOpenApplication("game", ""));
    EXPECT_TRUE(launcher->canOpenApplication("game", "beta2"));
    EXPECT_FALSE(launcher->canOpenApplication("game", "beta"));
    // Outside the scheme characters: refused before the system is asked.
    for (const auto& [scheme, variant] : std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                                                          {"1game", ""},
                                                                                          {"ga me", ""},
                                                                                          {"game://evil", ""},
                                                                                          {"game", "beta2/x"},
                                                                                          {"game", "b?c"}})
        EXPECT_FALSE(launcher->canOpenApplication(scheme, variant)) << scheme << " " << variant;
    ak::Application::Shared().SetURLSchemeAllowList({"x+y.z-w"});
    EXPECT_TRUE(launcher->canOpenApplication("x+y.z", "w"));

    ak::Application::Shared().SetURLSchemeAllowList({"https"});
    launcher->openUrl("https://example.org/page");
    launcher->openUrl("not a url");
    EXPECT_EQ(ak::Application::Shared().OpenedURLs(), std::vector<std::string>{"https://example.org/page"});
}

TEST_F(PfLauncherTest, MailSheetOutcomes)
{
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    Results results;
    struct Outcome
    {
        int result;
        bool error;
        int status;
    };
    for (const Outcome& o :
         {Outcome{ak::kMailComposeResultSent, false, 1}, Outcome{ak::kMailComposeResultCancelled, false, 2},
          Outcome{ak::kMailComposeResultSaved, false, 2}, Outcome{ak::kMailComposeResultFailed, false, 2},
          Outcome{ak::kMailComposeResultSent, true, 0}})
    {
        launcher->sendEmail("a@example.org", "Hello", "<b>body</b>", &results);
        ak::MailComposeViewController* s = sheet();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ToRecipients(), std::vector<std::string>{"a@example.org"});
        EXPECT_EQ(s->Subject(), "Hello");
        EXPECT_TRUE(s->MessageBodyIsHTML());
        const std::string error = "The message could not be saved.";
        s->Finish(o.result, o.error ? &error : nullptr);
        EXPECT_EQ(sheet(), nullptr); // dismissed
        ASSERT_FALSE(results.statuses.empty());
        EXPECT_EQ(results.statuses.back(), o.status);
    }
    EXPECT_EQ(results.statuses.size(), 5u);

    ak::MailComposeViewController::SetCanSendMail(false);
    launcher->sendEmail("a@example.org", "Hello", "x", &results);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(results.statuses.size(), 5u);
}

TEST_F(PfLauncherTest, ASheetOutlivingItsLauncherReportsNothing)
{
    Results results;
    std::shared_ptr<ak::ViewController> keep;
    {
        lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
        launcher->sendEmail("a@example.org", "s", "b", &results);
        ASSERT_NE(sheet(), nullptr);
        keep = sheet()->shared_from_this();
    }
    static_cast<ak::MailComposeViewController*>(keep.get())->Finish(ak::kMailComposeResultSent);
    EXPECT_TRUE(results.statuses.empty());
}

// ---- Alert box ----

struct Answers : pf::AlertBoxListener
{
    void onAlertBoxButtonPressed(pf::AlertBox* box, int code) override
    {
        boxes.push_back(box);
        codes.push_back(code);
    }
    std::vector<pf::AlertBox*> boxes;
    std::vector<int> codes;
};

class PfAlertTest : public ::testing::Test
{
protected:
    void SetUp() override { ak::AlertView::DismissAllForTests(); }
    void TearDown() override { ak::AlertView::DismissAllForTests(); }

    static std::shared_ptr<ak::AlertView> lastAlert()
    {
        auto alerts = ak::AlertView::VisibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
};

TEST_F(PfAlertTest, ButtonSetsAndCodes)
{
    struct Case
    {
        int set;
        std::vector<std::string> buttons;
        std::vector<int> codes;
    };
    const Case cases[] = {{0, {"Ok"}, {1}},
                          {1, {"Ok", "Cancel"}, {1, 2}},
                          {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
                          {3, {"Yes", "No"}, {6, 7}},
                          {4, {"Retry", "Cancel"}, {4, 2}},
                          {5, {"One", "Two", "Three"}, {8, 9, 10}}};
    for (const Case& c : cases)
        for (size_t i = 0; i < c.buttons.size(); ++i)
        {
            lang::Ptr<Answers> answers(new Answers);
            lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
            box->setCustomButtonTitles({"One", "Two", "Three"});
            box->show("Title", "Message", c.set, answers.get());
            std::shared_ptr<ak::AlertView> alert = lastAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->Title(), "Title");
            EXPECT_EQ(alert->ButtonTitles(), c.buttons);
            ASSERT_TRUE(alert->PressButton(int(i)));
            EXPECT_FALSE(alert->IsVisible());
            EXPECT_EQ(answers->codes, std::vector<int>{c.codes[i]}) << "set " << c.set << " button " << i;
            EXPECT_EQ(answers->boxes, std::vector<pf::AlertBox*>{box.get()});
        }
    EXPECT_EQ(TazAlertViewDelegate::codeFor(9, 0), 1);
    EXPECT_EQ(TazAlertViewDelegate::codeFor(-1, 3), 1);

    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    box->show("t", "m", 9, nullptr);
    EXPECT_TRUE(lastAlert()->ButtonTitles().empty());
}

TEST_F(PfAlertTest, TwoShowsShareOneDelegate)
{
    lang::Ptr<Answers> first(new Answers), second(new Answers);
    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    box->show("a", "m", 1, first.get());
    box->show("b", "m", 2, second.get());
    auto alerts = ak::AlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    alerts[0]->PressButton(1); // "Cancel" of set 1, mapped by set 2: Retry
    alerts[1]->PressButton(2);
    EXPECT_TRUE(first->codes.empty());
    EXPECT_EQ(second->codes, (std::vector<int>{4, 5}));
}

// A listener that writes its answers and its own end outside itself, to show when the box lets go of it.
struct CountedAnswers : pf::AlertBoxListener
{
    CountedAnswers(std::vector<int>* codes, int* ended) : codes(codes), ended(ended) {}
    ~CountedAnswers() override { ++*ended; }
    void onAlertBoxButtonPressed(pf::AlertBox*, int code) override { codes->push_back(code); }
    std::vector<int>* codes;
    int* ended;
};

// The box holds the listener while its alert waits: the caller may drop its own reference at once (as the
// payment simulator does when it shows the next alert), and the answer still reaches a live listener. The
// box lets go of it at the answer, and at its own end when the alert is never answered.
TEST_F(PfAlertTest, TheBoxKeepsItsListenerUntilTheAnswer)
{
    std::vector<int> codes;
    int ended = 0;
    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    box->show("t", "m", 3, lang::Ptr<CountedAnswers>(new CountedAnswers(&codes, &ended)).get());
    EXPECT_EQ(ended, 0) << "held by the box while the alert is up";
    ASSERT_NE(lastAlert(), nullptr);
    ASSERT_TRUE(lastAlert()->PressButton(1));
    EXPECT_EQ(codes, std::vector<int>{7});
    EXPECT_EQ(ended, 1) << "released after its answer";

    box->show("t", "m", 1, lang::Ptr<CountedAnswers>(new CountedAnswers(&codes, &ended)).get());
    EXPECT_EQ(ended, 1);
    box = nullptr;
    EXPECT_EQ(ended, 2) << "an unanswered alert's listener goes with the box";
    ASSERT_TRUE(lastAlert()->PressButton(0));
    EXPECT_EQ(codes, std::vector<int>{7}) << "nobody hears the alert of a box that is gone";
}

TEST_F(PfAlertTest, NoListenerAndGoneBoxReportNothing)
{
    lang::Ptr<Answers> answers(new Answers);
    {
        lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
        box->show("t", "m", 1, nullptr);
        lastAlert()->PressButton(0);
        box->show("t", "m", 1, answers.get());
    }
    // The box is gone while its alert is still up: the answer reaches nobody (and touches no freed memory).
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_TRUE(lastAlert()->PressButton(0));
    EXPECT_TRUE(answers->codes.empty());
}

} // namespace
