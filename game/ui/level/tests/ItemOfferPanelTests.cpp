// The item offer panel (opened: its frame shown with the content hidden; an item button shows the content;
// the shop's grant or refusal, or the closing, tells the openers once) and the item amount dialog (the
// kind's icon out of five, the amount in every text below its root, refreshed on every opening).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/level/ItemAmountDialog.h"
#include "game/ui/level/ItemOfferPanel.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace item_offer_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Drives the offer panel and the amount dialog on the test engine, each through its own fixture.
// The panel finds its frame and content through named children when it wakes, listens to the
// shop's two static delegates while enabled, and reports to its openers through a handler list
// that the probe's global counter measures. The dialog is filled in by hand and read back through
// its icons' active flags and a map of recorded texts. Both fixtures clear the static state,
// because it outlives a single test.
int g_finished = 0;
// The panel the probe subscribes to again from inside a handler; set by SetUp for each test and
// null between tests.
ItemOfferPanel* g_panel = nullptr;
// Derives from rt::Object so that runtime delegates can target it. The count is global, so two
// subscriptions of one probe add 2 per notification.
struct FinishProbe : rt::Object
{
    void Finished() { ++g_finished; }
    // A handler that subscribes again while the handlers run.
    void FinishedAndAgain()
    {
        // Adds the plain handler and not itself: if the new subscription survived, the next
        // notification would raise the count by exactly one more.
        ++g_finished;
        g_panel->add_Finished(rt::NewDelegate<ItemOfferPanel::FinishedHandler, &FinishProbe::Finished>(this));
    }
};

bool Active(TE::GameObject* object)
{
    return gametest::NativeOf(object)->active;
}

class ItemOfferPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static runs its initializer once per process, while SetUp runs before
        // each test, so the probe class is registered a single time.
        static const bool registered = []
        {
            rt::ClassBuilder<FinishProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "ItemFinishProbe")
                .TORVO_RT_METHOD(FinishProbe, Finished)
                .TORVO_RT_METHOD(FinishProbe, FinishedAndAgain);
            return true;
        }();
        (void)registered;
        gametest::ResetEngine();
        // These statics are shared by all tests. A delegate left from an earlier test would still
        // point at that test's panel and be called here.
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
        ShopManager::s_purchaseSucceeded = nullptr;
        ShopManager::s_productRefused = nullptr;
        g_finished = 0;
        m_panel = gametest::Create<ItemOfferPanel>();
        g_panel = m_panel;
        m_frame = gametest::Create<ModalPanel>();
        // Placed under the names the panel looks up, so this has to happen before Awake; the
        // content goes below the frame, not directly below the panel.
        gametest::Place(m_frame, ItemOfferPanel::kFrameChild, m_panel);
        ModalPanel* content = gametest::Create<ModalPanel>();
        gametest::Place(content, ItemOfferPanel::kContentChild, m_frame);
        m_content = content->get_gameObject();
        m_probe = rt::NewObject<FinishProbe>();
    }
    void TearDown() override
    {
        ShopManager::s_purchaseSucceeded = nullptr;
        ShopManager::s_productRefused = nullptr;
        g_panel = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    void Subscribe()
    {
        m_panel->add_Finished(rt::NewDelegate<ItemOfferPanel::FinishedHandler, &FinishProbe::Finished>(m_probe));
    }
    // Follows the engine's order, Awake before OnEnable. It is left out of SetUp so that a test
    // can change the hierarchy first.
    void Start()
    {
        m_panel->Awake();
        m_panel->OnEnable();
    }

    ItemOfferPanel* m_panel = nullptr;
    ModalPanel* m_frame = nullptr;
    TE::GameObject* m_content = nullptr;
    FinishProbe* m_probe = nullptr;
};

TEST_F(ItemOfferPanelTest, AfterAwakeTheFrameIsHiddenAndOpeningShowsItWithTheContentHidden)
{
    Start();
    EXPECT_EQ(m_panel->m_frame, m_frame);
    EXPECT_EQ(m_panel->m_content, m_content);
    EXPECT_FALSE(Active(m_frame->get_gameObject()));
    EXPECT_FALSE(Active(m_content));
    m_panel->Open();
    EXPECT_TRUE(Active(m_frame->get_gameObject()));
    EXPECT_FALSE(Active(m_content));
    m_panel->OnItemButton4(); // the fourth button stands for kind 1
    EXPECT_TRUE(Active(m_content));
}

// All three cases run on the same panel, so each one also relies on the previous OnDisable having
// removed its subscriptions.
TEST_F(ItemOfferPanelTest, EveryOpenerIsToldOnceWhetherTheItemWasGrantedRefusedOrThePanelClosed)
{
    struct Case
    {
        const char* name;
        int answer; // 0 granted, 1 refused, 2 none
    } cases[] = {{"granted, then closed", 0}, {"refused, then closed", 1}, {"closed without a request", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_finished = 0;
        Start();
        // Two subscriptions of the same handler count as two openers, so one notification gives 2
        // and a repeated one would give 4.
        Subscribe();
        Subscribe();
        m_panel->Open();
        if (c.answer != 2)
            m_panel->OnItemButton1();
        // Raised straight on the static delegate in place of the shop. SetUp left it null, so it
        // can be invoked only because Start subscribed the panel.
        if (c.answer == 0)
            ShopManager::s_purchaseSucceeded->Invoke(3);
        else if (c.answer == 1)
            ShopManager::s_productRefused->Invoke();
        // An answer already tells both openers (2); without a request nobody has been told yet
        // (0). Close then brings the last case to 2 and must leave the others at 2, since the
        // first notification emptied the list.
        EXPECT_EQ(g_finished, c.answer == 2 ? 0 : 2);
        m_panel->Close();
        EXPECT_EQ(g_finished, 2);
        // Closing hid the frame, and the frame's closed event the content.
        EXPECT_FALSE(Active(m_frame->get_gameObject()));
        EXPECT_FALSE(Active(m_content));
        m_panel->OnDisable();
        // A delegate becomes null when its last handler is removed, so null shows that the panel
        // took off what it had added.
        EXPECT_EQ(ShopManager::s_purchaseSucceeded, nullptr);
        EXPECT_EQ(ShopManager::s_productRefused, nullptr);
        EXPECT_EQ(m_frame->m_closed, nullptr);
    }
}

// The first Close counts 1 and adds a handler during the call. Clearing after the handlers have
// run drops it, so the second Close stays at 1; clearing before the call would keep it and give 2.
TEST_F(ItemOfferPanelTest, AHandlerAddedWhileTheHandlersRunIsDroppedByTheClear)
{
    Start();
    m_panel->add_Finished(rt::NewDelegate<ItemOfferPanel::FinishedHandler, &FinishProbe::FinishedAndAgain>(m_probe));
    m_panel->Close();
    EXPECT_EQ(g_finished, 1);
    m_panel->Close();
    EXPECT_EQ(g_finished, 1);
}

TEST_F(ItemOfferPanelTest, WithoutAFrameOpeningAndClosingOnlyHideTheContentAndTellTheOpeners)
{
    gametest::Destroy(m_frame->get_gameObject());
    // The old content sat below the destroyed frame, so a new object without a parent replaces it.
    m_content = gametest::Create<ModalPanel>()->get_gameObject();
    m_panel->Awake();
    EXPECT_EQ(m_panel->m_frame, nullptr);
    // Assigned after Awake, which has no frame to find a content under.
    m_panel->m_content = m_content;
    m_panel->OnEnable();
    Subscribe();
    m_panel->Open();
    EXPECT_FALSE(Active(m_content));
    m_panel->RequestItem(2);
    EXPECT_TRUE(Active(m_content));
    m_panel->Close();
    EXPECT_FALSE(Active(m_content));
    EXPECT_EQ(g_finished, 1);
}

// What each text shows, by native object. The replaced getter reads this map too, and a text never
// written reads as empty.
std::map<gametest::NativeObject*, std::string> g_texts;

class ItemAmountDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputListenerHub::s_event2 = nullptr;
        // Static as well: a dialog left open by one test would otherwise still count as open in
        // the next.
        DialogWindow::s_modalOpen = false;
        g_texts.clear();
        gametest::ReplaceBody<Id::TextMesh_get_text>([](TE::TextMesh* m) -> rt::String*
                                                     { return rt::StringNew(g_texts[gametest::NativeOf(m)].c_str()); });
        gametest::RecordTexts(g_texts);
        // Messages sent up or down the hierarchy end here, so the dialog needs no receivers.
        gametest::ReplaceBody<Id::GameObject_SendMessageUpwards>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject*, rt::String*, rt::Object*, TE::SendMessageOptions) {});
        m_dialog = gametest::Create<ItemAmountDialog>();
        for (int32_t i = 0; i < ItemAmountDialog::kIconSlots; ++i)
        {
            TE::GameObject* icon = gametest::Create<ModalPanel>()->get_gameObject();
            // Every icon starts active, so the first kind shown passes only if the dialog also
            // hides the other icons.
            icon->SetActive(true);
            (*m_dialog->m_kindIcons)[i] = icon;
        }
        // The amount root with two texts, the second inactive.
        m_root = gametest::Create<ModalPanel>();
        gametest::Place(m_root, "Amount", m_dialog);
        for (int32_t i = 0; i < 2; ++i)
        {
            m_texts[i] = gametest::Create<TE::TextMesh>();
            gametest::Place(m_texts[i], i == 0 ? "Text" : "Shadow", m_root);
        }
        // An inactive text is missed by a search that covers active objects only; the dialog has
        // to fill it as well.
        m_texts[1]->get_gameObject()->SetActive(false);
        m_dialog->m_amountTextRoot = m_root;
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Gives the index of the single active icon, -1 for none and -2 for several. With icons 0 and
    // 2 active, shown goes -1, 0, -2, and once at -2 it can't return to an index.
    int32_t ShownIcon()
    {
        int32_t shown = -1;
        for (int32_t i = 0; i < ItemAmountDialog::kIconSlots; ++i)
            if (Active((*m_dialog->m_kindIcons)[i]))
                shown = shown == -1 ? i : -2;
        return shown;
    }
    std::string Text(int32_t i) { return g_texts[gametest::NativeOf(m_texts[i])]; }

    ItemAmountDialog* m_dialog = nullptr;
    ModalPanel* m_root = nullptr;
    TE::TextMesh* m_texts[2] = {};
};

// The dialog is kept between cases, so "Coins" after "5" also proves that the icon shown before is
// hidden again.
TEST_F(ItemAmountDialogTest, EitherTextOfAPairShowsItsIconAndAnUnknownKindShowsNone)
{
    const struct
    {
        const char* kind;
        int32_t icon;
    } cases[] = {{"PowerUp1", 0}, {"1", 0}, {"PowerUp3", 2}, {"3", 2}, {"PowerUp5", 4}, {"5", 4},
                 {"Coins", -1},   {"6", -1}, {"", -1},       {nullptr, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind != nullptr ? c.kind : "<null>");
        m_dialog->set_ItemKind(c.kind != nullptr ? rt::StringNew(c.kind) : nullptr);
        m_dialog->ShowKindIcon();
        EXPECT_EQ(ShownIcon(), c.icon);
    }
}

TEST_F(ItemAmountDialogTest, EveryOpeningShowsTheKindAndTheAmountInEveryTextInactiveOnesToo)
{
    m_dialog->set_ItemKind(rt::StringNew("PowerUp2"));
    // Zero is an amount like others: the texts read "x0" and are not left blank.
    m_dialog->set_Amount(0);
    m_dialog->Open();
    EXPECT_EQ(ShownIcon(), 1);
    EXPECT_EQ(Text(0), "x0");
    EXPECT_EQ(Text(1), "x0");
    // A second opening in a row refreshes both.
    m_dialog->set_ItemKind(rt::StringNew("4"));
    m_dialog->set_Amount(12);
    // No Close comes between the two openings, so the refresh can't depend on the dialog having
    // been closed.
    m_dialog->Open();
    EXPECT_EQ(ShownIcon(), 3);
    EXPECT_EQ(Text(0), "x12");
    EXPECT_EQ(Text(1), "x12");
    m_dialog->Close();
    EXPECT_FALSE(m_dialog->get_IsOpen());
}
} // namespace item_offer_tests
