// The notice and info dialogs' bus codes and listener-stack pairs, the variant selector's choice, and the
// offer dialog's accept (the balance must cover the price), decline and pages with analytics on and off,
// the priced button's affordability and stored value, the external links' addresses, and the inert
// payment stand-in that raises nothing and answers its callback with false.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InertServiceProvider.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/OfferDialog.h"
#include "game/ui/PricedDialogButton.h"
#include "game/ui/UserSettings.h"
#include "game/liveops/DeviceInfo.h"
#include "game/ui/NoticeDialogs.h"
#include "game/ui/ScreenComponents.h"
#include "game/vehicle/InputListenerHub.h"

namespace screen_component_tests
{
namespace TE = TorvoEngine;

std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}

class ScreenComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        g_commands.clear();
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
        DialogWindow::s_modalOpen = false;
        // The modal flag and the listener stack are static and outlive the dialogs, so a leftover
        // entry would spoil the checks for a count of 0 and a closed modal state.
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
        DialogWindow::s_modalOpen = false;
        gametest::ResetEngine();
    }
    // Holds the whole offer test, so that one try block in the TEST_F covers it and a managed
    // exception becomes a failure with its message.
    void OfferChoices();
};

TEST_F(ScreenComponentTest, ANoticeSendsUpAndGoneAndLeavesTheListenerStackAsItWas)
{
    // No hub object in the scene: the stack is the hub's static state and still pairs up.
    auto* notice = gametest::Create<NoticeDialog>();
    // Showing does three things that hiding must undo: it puts the notice on top of the stack,
    // hooks the hub's second event and marks a modal as open.
    notice->OnShown();
    EXPECT_TRUE(InputListenerHub::IsTop(notice));
    EXPECT_NE(InputListenerHub::s_event2, nullptr) << "the hub's second event reaches the notice";
    EXPECT_TRUE(DialogWindow::get_IsModalOpen());
    notice->OnHidden();
    EXPECT_EQ(g_commands, (std::vector<int32_t>{66, 67}));
    EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
    EXPECT_FALSE(InputListenerHub::IsTop(notice));
    // Null, not merely shorter: the notice was the sole subscriber, so removing it empties the
    // event.
    EXPECT_EQ(InputListenerHub::s_event2, nullptr);
    EXPECT_FALSE(DialogWindow::get_IsModalOpen());
    EXPECT_FALSE(notice->get_IsOpen());

    // The back key through the hub closes the notice while it is shown (the object's disable then hides
    // it; this test engine sends no enable or disable messages, so the test calls the two hooks).
    notice->Open();
    // The same notice goes round a second time and g_commands is not cleared, which is why the
    // final list holds the pair 66, 67 twice.
    notice->OnShown();
    InputListenerHub::RaiseEvent2(27);
    EXPECT_FALSE(notice->get_IsOpen());
    EXPECT_FALSE(gametest::NativeOf(notice->get_gameObject())->active);
    notice->OnHidden();
    EXPECT_EQ(g_commands, (std::vector<int32_t>{66, 67, 66, 67}));
    EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
}

TEST_F(ScreenComponentTest, AnInfoDialogSendsFiftySixWhenShownAndFiftySevenWhenHidden)
{
    auto* info = gametest::Create<InfoDialog>();
    info->Show();
    EXPECT_TRUE(DialogWindow::get_IsModalOpen());
    info->Hide();
    EXPECT_EQ(g_commands, (std::vector<int32_t>{56, 57}));
    EXPECT_FALSE(DialogWindow::get_IsModalOpen());
    // The count is back at 0, so whatever Show pushed on the stack, Hide took off again.
    EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
}

TEST_F(ScreenComponentTest, TheVariantSelectorShowsExactlyTheChosenVariant)
{
    auto* selector = gametest::Create<VariantSelector>();
    // With a null list Select returns without throwing and leaves the index at its initial -1.
    selector->Select(1);
    EXPECT_EQ(selector->get_Index(), -1) << "no list: nothing is stored";
    selector->m_variants = rt::NewObject<rt::List<TE::GameObject*>>();
    std::vector<TE::GameObject*> variants;
    for (const char* name : {"A", "B", "C"})
    {
        variants.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        selector->m_variants->Add(variants.back());
    }
    auto shown = [&]
    {
        std::vector<bool> active;
        for (TE::GameObject* v : variants)
            active.push_back(gametest::NativeOf(v)->active);
        return active;
    };
    struct Case
    {
        int32_t index;
        std::vector<bool> active;
    };
    // An index outside the list, 3 being one past the end and -1 below the start, hides all three
    // variants but is still stored as given, unlike the call without a list.
    const Case cases[] = {{0, {true, false, false}}, {2, {false, false, true}}, {3, {false, false, false}},
                          {-1, {false, false, false}}};
    for (const Case& c : cases)
    {
        selector->Select(c.index);
        EXPECT_EQ(shown(), c.active) << c.index;
        EXPECT_EQ(selector->get_Index(), c.index);
    }
    // The last case left everything hidden, so B showing afterwards comes from Start applying the
    // stored index 1.
    selector->m_selectOnStart = true;
    selector->m_index = 1;
    selector->Start();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    // The random draw walks through the range.
    static int32_t draws = 0;
    draws = 0;
    // Replaces the engine's draw with a counter wrapped to the range: for 0 up to but not
    // including 3, four draws give 0, 1, 2 and 0 again. The counter is static because the lambda
    // may not capture.
    gametest::ReplaceBody<TE::icall::Id::Random_RandomRangeInt>(
        [](int32_t lo, int32_t hi) -> int32_t { return lo + (draws++ % (hi - lo)); });
    // A negative index means that none is fixed, so SelectFixedOrRandom has to draw.
    selector->m_index = -1;
    std::vector<int32_t> picked;
    for (int i = 0; i < 4; ++i)
    {
        selector->SelectFixedOrRandom();
        ASSERT_GE(selector->get_Index(), 0);
        ASSERT_LT(selector->get_Index(), 3);
        int count = 0;
        for (bool on : shown())
            count += on ? 1 : 0;
        EXPECT_EQ(count, 1) << "a random variant, exactly one shown";
        picked.push_back(selector->get_Index());
        // The draw stored its pick in the index; without this the next call would take it for a
        // fixed choice and draw nothing.
        selector->m_index = -1;
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{0, 1, 2, 0}));
    selector->m_index = 2;
    selector->SelectFixedOrRandom();
    EXPECT_EQ(draws, 4) << "a fixed index draws nothing";
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    // Later tests would otherwise draw from this counter.
    gametest::PutBackBodies();
}
int g_confirms = 0;
void OnConfirmed()
{
    ++g_confirms;
}

TEST_F(ScreenComponentTest, AnOfferIsAcceptedOnlyWhenTheBalanceCoversItAndReportsTheChoice)
{
    try
    {
        OfferChoices();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << e.Message();
    }
}

void ScreenComponentTest::OfferChoices()
{
    const std::filesystem::path folder = gametest::FreshProgressFolder();
    gametest::Create<GameProgress>()->Awake();
    // One answer to an offer priced at 150: closed tells whether the dialog's object is gone
    // afterwards, confirms how often Confirmed was raised.
    struct Case
    {
        bool analytics;
        int32_t balance;
        bool accept;
        bool closed;
        int confirms;
        const char* choice; // reported, or null
    };
    // The price is met at equality: 150 is accepted, while 149 leaves the dialog open, raises
    // nothing and reports nothing. Declining needs no balance and closes without a confirm. With
    // analytics off the dialog behaves the same but leaves no record.
    const Case cases[] = {
        {true, 150, true, true, 1, "accepted"}, {true, 149, true, false, 0, nullptr},
        {true, 0, false, true, 0, "declined"},  {false, 150, true, true, 1, nullptr},
        {false, 0, false, true, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Both statics are emptied for each case, so the record count starts from nothing and the
        // configuration installed next is the one that is read.
        AnalyticsEvents::s_events = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        gametest::InstallBuildConfig(c.analytics ? R"({"analyticsEnabled": true})" : R"({"analyticsEnabled": false})");
        GameProgress::SetBalance(c.balance);
        g_confirms = 0;
        auto* dialog = gametest::Create<OfferDialog>();
        dialog->add_Confirmed(rt::NewDelegate<DialogNotification, &OnConfirmed>());
        // The first argument is the price that the balance is held against; the last is the id,
        // which the analytics record carries as the text "7".
        dialog->Setup(150, 1, nullptr, 7);
        // Taken before the answer, because the answer may destroy the dialog; the check below then
        // asks this pointer, with no frame stepped in between.
        TE::GameObject* object = dialog->get_gameObject();
        if (c.accept)
            dialog->Accept();
        else
            dialog->Decline();
        EXPECT_EQ(!TE::Object::op_Implicit(object), c.closed) << c.balance;
        EXPECT_EQ(g_confirms, c.confirms) << c.balance;
        // The list may still be null when nothing was reported, which counts as 0.
        const int32_t events = AnalyticsEvents::s_events != nullptr ? AnalyticsEvents::s_events->get_Count() : 0;
        // Stops here on a mismatch, since the lines below read item 0.
        ASSERT_EQ(events, c.choice != nullptr ? 1 : 0) << c.balance;
        if (c.choice != nullptr)
        {
            AnalyticsRecord* record = AnalyticsEvents::s_events->get_Item(0);
            EXPECT_EQ(rt::StringToUtf8(record->m_name), OfferDialog::kAnalyticsEvent);
            rt::String* value = nullptr;
            ASSERT_TRUE(record->m_parameters->TryGetValue(rt::StringNew(OfferDialog::kChoiceKey), &value));
            EXPECT_EQ(rt::StringToUtf8(value), c.choice);
            ASSERT_TRUE(record->m_parameters->TryGetValue(rt::StringNew(OfferDialog::kIdKey), &value));
            EXPECT_EQ(rt::StringToUtf8(value), "7");
        }
    }
    AnalyticsEvents::s_events = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;

    // Acknowledging the hint stores it as seen.
    OfferDialog::SetHintSeen(false);
    auto* dialog = gametest::Create<OfferDialog>();
    TE::GameObject* object = dialog->get_gameObject();
    dialog->AcknowledgeHint();
    // False was stored before this dialog was created, so true can only come from the
    // acknowledgement.
    EXPECT_TRUE(OfferDialog::IsHintSeen());
    EXPECT_FALSE(TE::Object::op_Implicit(object));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(ScreenComponentTest, AnOfferPageShowsItsObjectAndTheHintTargetOnlyOnPageTwo)
{
    auto* dialog = gametest::Create<OfferDialog>();
    std::vector<TE::GameObject*> pages;
    dialog->m_pageObjects = rt::NewArray<TE::GameObject*>(3);
    for (int i = 0; i < 3; ++i)
    {
        pages.push_back(rt::NewObject<TE::GameObject>(rt::StringNew("Page")));
        (*dialog->m_pageObjects)[i] = pages.back();
    }
    dialog->m_firstPageExtra = rt::NewObject<TE::GameObject>(rt::StringNew("Extra"));
    dialog->m_hintTarget = rt::NewObject<TE::GameObject>(rt::StringNew("Target"));
    auto active = [](TE::GameObject* go) { return gametest::NativeOf(go)->active; };
    struct Case
    {
        int32_t page;
        std::vector<bool> pages;
        bool extra;
        bool target;
    };
    // Pages count from 0, so page 2 is the third object and the one that brings the hint target.
    // The extra object belongs to pages 0 and 1. Page 5 lies beyond the array of three and hides
    // everything without throwing.
    const Case cases[] = {{0, {true, false, false}, true, false},
                          {1, {false, true, false}, true, false},
                          {2, {false, false, true}, false, true},
                          {5, {false, false, false}, false, false}};
    for (const Case& c : cases)
    {
        // One dialog runs through all the cases, so each call must also hide what the previous
        // page had shown.
        dialog->SetPage(c.page);
        std::vector<bool> shown;
        for (TE::GameObject* page : pages)
            shown.push_back(active(page));
        EXPECT_EQ(shown, c.pages) << c.page;
        EXPECT_EQ(active(dialog->m_firstPageExtra), c.extra) << c.page;
        EXPECT_EQ(active(dialog->m_hintTarget), c.target) << c.page;
    }
}
TEST_F(ScreenComponentTest, APricedButtonsDialogConfirmsOnlyWhatTheBalanceCoversAndAPressStoresItsValue)
{
    const std::filesystem::path folder = gametest::FreshProgressFolder();
    gametest::Create<GameProgress>()->Awake();
    // A constant draw makes the random part of the settings key predictable: it becomes "42"
    // below.
    gametest::ReplaceBody<TE::icall::Id::Random_RandomRangeInt>([](int32_t, int32_t) -> int32_t { return 42; });
    auto* button = gametest::Create<PricedDialogButton>();
    button->m_dialog = gametest::Create<DialogWindow>();
    button->SetPrice(150);
    // SetPrice has put a test on the dialog that compares the balance with the price. The delegate
    // is fetched once and asked for each balance, so it must read the balance at the call, not
    // keep the one from when it was made.
    DialogPanelSelector* affordable = button->get_Dialog()->get_PanelSelector();
    ASSERT_NE(affordable, nullptr);
    // The edge lies at the price itself: 150 covers 150, 149 does not.
    const std::pair<int32_t, bool> cases[] = {{150, true}, {149, false}, {151, true}, {0, false}};
    for (auto [balance, covered] : cases)
    {
        GameProgress::SetBalance(balance);
        EXPECT_EQ(affordable->Invoke(), covered) << "read each time the dialog asks: " << balance;
    }
    button->SetPrice(10);
    GameProgress::SetBalance(10);
    // Fetched from the dialog again rather than through the delegate held above, which belongs to
    // the price of 150.
    EXPECT_TRUE(button->get_Dialog()->get_PanelSelector()->Invoke()) << "a new price replaces the test";

    // Outside the level mode the key is a random number's text with the suffix; the dialog opens even
    // without a confirm control to bind.
    button->set_Value(3);
    button->OnPressed();
    EXPECT_TRUE(button->get_Dialog()->get_IsOpen());
    // The fallback of -1 differs from the stored 3, so a missing key cannot pass for a stored
    // value.
    EXPECT_EQ(UserSettings::GetInt(rt::StringNew((std::string("42") + PricedDialogButton::kValueKeySuffix).c_str()), -1), 3);

    g_confirms = 0;
    // Kept in a variable so that the same delegate can be removed later.
    auto* handler = rt::NewDelegate<DialogNotification, &OnConfirmed>();
    button->add_Confirmed(handler);
    button->RaiseConfirmed();
    // The second event has no listener here and must not reach the Confirmed one, so the count
    // stays at 1.
    button->RaiseSecond();
    EXPECT_EQ(g_confirms, 1);
    button->remove_Confirmed(handler);
    button->RaiseConfirmed();
    EXPECT_EQ(g_confirms, 1);
    gametest::PutBackBodies();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> g_opened;

TEST_F(ScreenComponentTest, ALinkIsThePrefixTheLinksPathAndItsSuffixAndIsReportedWithAnalyticsOn)
{
    // Records the address instead of opening it, so the test can compare whole links.
    gametest::ReplaceBody<TE::icall::Id::Application_OpenURL>(
        [](rt::String* url) { g_opened.push_back(rt::StringToUtf8(url)); });
    g_opened.clear();
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::InstallBuildConfig(R"({"appVersion": "2.1", "text3": "default", "analyticsEnabled": false})");
    DeviceInfo::s_activePlatform = 0;
    gametest::Engine().deviceGeneration = 8;
    auto* links = gametest::Create<ExternalLinks>();
    links->Awake();
    // The configured values show up in the prefix: appVersion 2.1 as v2.1 and text3 "default" as
    // sdefault.
    const std::string prefix = "https://www.torvo.example/iphone-x/full/v2.1/r/sdefault/dtest-device";
    ExternalLinks::Open(2);
    EXPECT_EQ(g_opened, std::vector<std::string>{prefix + "/links/support"})
        << "opened before the start: the prefix is built for it";
    links->Start();
    EXPECT_EQ(rt::StringToUtf8(links->get_DeviceText()),
              "device:iphone-x/full/v2.1/sdefault/dtest-device/w960/h640");
    struct Case
    {
        int32_t number;
        const char* path;
    };
    // The numbers 14, 24 and -1 have no path of their own here and fall back to the bare
    // "/links/". With the text3 value "default" the help link carries no store suffix; compare
    // number 9 further down.
    const Case cases[] = {{14, "/links/"},       {24, "/links/"},      {-1, "/links/"},
                          {9, "/links/help"},    {22, "/links/jobs"},  {0, "/links/games"},
                          {16, "/links/update"}, {23, "/links/store"}, {17, "/links/contact"}};
    for (const Case& c : cases)
    {
        g_opened.clear();
        links->OpenLink(c.number);
        EXPECT_EQ(g_opened, std::vector<std::string>{prefix + c.path}) << c.number;
    }
    EXPECT_EQ(AnalyticsEvents::s_events, nullptr) << "analytics off: nothing reported";

    // The desktop variant with a store of its own: localised suffixes carry the store.
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::InstallBuildConfig(R"({"appVersion": "2.1", "text3": "shopx", "analyticsEnabled": true})");
    DeviceInfo::s_activePlatform = 1;
    // With "shopx" configured, 9 gains the suffix and 2 stays as it was, while on platform 1
    // number 16 leads to the store path instead of the update path.
    EXPECT_EQ(ExternalLinks::PathOf(9), "/links/help_shopx");
    EXPECT_EQ(ExternalLinks::PathOf(2), "/links/support");
    EXPECT_EQ(ExternalLinks::PathOf(16), "/links/store");
    g_opened.clear();
    links->OpenLink(9);
    ASSERT_NE(AnalyticsEvents::s_events, nullptr);
    // Exactly one record: the links opened earlier ran with analytics off and left the list null.
    ASSERT_EQ(AnalyticsEvents::s_events->get_Count(), 1);
    rt::String* path = nullptr;
    ASSERT_TRUE(AnalyticsEvents::s_events->get_Item(0)->m_parameters->TryGetValue(
        rt::StringNew(ExternalLinks::kPathKey), &path));
    // The record holds the path alone, without the prefix that the opened address has in front.
    EXPECT_EQ(rt::StringToUtf8(path), "/links/help_shopx");
    // The fixture's TearDown does not touch these statics, so the platform, the live links pointer
    // and the configuration are put back here.
    AnalyticsEvents::s_events = nullptr;
    DeviceInfo::s_activePlatform = 0;
    ExternalLinks::s_live = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::PutBackBodies();
}
std::vector<bool> g_answers;
void OnAnswer(bool value)
{
    g_answers.push_back(value);
}

TEST_F(ScreenComponentTest, TheInertPaymentStandInRaisesNothingAndAnswersFalseAtOnce)
{
    g_answers.clear();
    auto* inert = rt::NewObject<InertServiceProvider>();
    // One handler serves both events and the availability callback, so g_answers staying empty
    // until CheckAvailability shows that no event fired.
    auto* handler = rt::NewDelegate<PurchaseFlagEvent, &OnAnswer>();
    inert->add_ReadyChanged(handler);
    inert->add_CodeResult(handler);
    inert->StartService();
    inert->InitializePayment();
    inert->RefreshWallet();
    inert->Buy(rt::StringNew("product"));
    inert->Restore();
    inert->RedeemCode(rt::StringNew("CODE"));
    inert->VerifyCode(rt::StringNew("CODE"));
    inert->OnSessionChanged();
    EXPECT_FALSE(inert->get_IsReady());
    EXPECT_FALSE(inert->IsWalletFetching());
    EXPECT_TRUE(g_answers.empty()) << "no event is ever raised";
    inert->CheckAvailability(handler);
    // The answer is there as soon as the call returns, with no frame stepped.
    EXPECT_EQ(g_answers, std::vector<bool>{false});
    inert->remove_ReadyChanged(handler);
    inert->remove_CodeResult(handler);
    // Each event had one subscriber, so removing it must leave the field null again.
    EXPECT_EQ(inert->m_readyChanged, nullptr);
    EXPECT_EQ(inert->m_codeResult, nullptr);
    // A null callback is accepted: the test passes if this call simply returns.
    inert->CheckAvailability(nullptr);
}
} // namespace screen_component_tests
