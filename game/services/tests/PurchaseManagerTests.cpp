// The purchase manager over a scripted payment service: readiness raised once per change, one wallet fetch
// at a time, the product load into records (only with a listener), purchases by identifier, vouchers taken
// as the game's filter answers, and the service's errors and code answers turned into events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/tests/GameTestNative.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/Payment.h"
#include "game/services/PurchaseManager.h"
#include "game/services/tests/ScriptedPayment.h"

namespace purchase_manager_test
{
using gametest::ScriptedPayment;
// Runs a PurchaseManager against a ScriptedPayment and compares what it raises with an expected
// sequence. The manager's events arrive at plain functions that append a line of text to the
// shared g_events, so one comparison covers both content and order. SetUp installs a factory that
// notes its arguments and leaves the newest payment in g_payment; a test then calls the callbacks
// kept there to play the store's answers. StartReady carries the manager through start-up and
// clears both logs, so later counts begin at zero.
std::vector<std::string> g_events;
std::vector<std::string> g_accepted; // product identifiers the voucher filter takes

// Not owned here: the factory fills it whenever a payment is made, and the object goes when the
// services drop it.
ScriptedPayment* g_payment = nullptr;
std::string g_provider;
std::string g_catalog;

std::string Str(rt::String* s)
{
    return rt::StringToUtf8(s);
}

void OnReady(bool on)
{
    g_events.push_back(on ? "ready" : "not ready");
}
void OnWalletFailed(rt::String* text)
{
    g_events.push_back("wallet failed: " + Str(text));
}
void OnGranted(rt::String* id)
{
    g_events.push_back("granted " + Str(id));
}
void OnError(rt::String* text)
{
    g_events.push_back("error: " + Str(text));
}
void OnState(int32_t state)
{
    g_events.push_back("state " + std::to_string(state));
}
void OnCode(bool ok)
{
    g_events.push_back(ok ? "code ok" : "code refused");
}
void OnRestored()
{
    g_events.push_back("restored");
}
// Compares by text; with g_accepted empty, as SetUp leaves it, every voucher is refused.
bool Accepts(rt::String* id)
{
    for (const std::string& a : g_accepted)
        if (a == Str(id))
            return true;
    return false;
}
void OnProducts(ProductList* list)
{
    // The whole list becomes a single event in list order, such as "products coins.small
    // unlock.all".
    std::string line = "products";
    for (int32_t i = 0; i < list->get_Count(); ++i)
        line += " " + Str(list->get_Item(i)->m_id);
    g_events.push_back(line);
}

class PurchaseManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        g_accepted.clear();
        g_payment = nullptr;
        // These are statics that outlive a test, so a session or handler left by an earlier one
        // would change how StartService behaves.
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_sessionReady = nullptr;
        OnlineServicesManager::s_playerChanged = nullptr;
        // The factory runs only when a payment is asked for, so a null g_payment later proves that
        // none was made.
        game::SetPaymentFactory(
            [](const std::string& provider, const std::string& catalog) -> game::Payment*
            {
                g_provider = provider;
                g_catalog = catalog;
                g_payment = new ScriptedPayment();
                // One product carries provider data and the other has none, so a load passes
                // through both forms.
                g_payment->products = {{"coins.small", "Coins", "0,99 EUR", 0.99, {{"amount", "500"}}, 0},
                                       {"unlock.all", "All", "4,99 EUR", 4.99, {}, 1}};
                return g_payment;
            });
        m_manager = gametest::Create<PurchaseManager>();
        // ProductsLoaded is left out on purpose: having a listener there changes what a product
        // load does, see ListenToProducts.
        m_manager->add_ReadyChanged(rt::NewDelegate<PurchaseFlagEvent, &OnReady>());
        m_manager->add_WalletFailed(rt::NewDelegate<PurchaseTextEvent, &OnWalletFailed>());
        m_manager->add_VoucherProductGranted(rt::NewDelegate<PurchaseTextEvent, &OnGranted>());
        m_manager->add_ErrorReported(rt::NewDelegate<PurchaseTextEvent, &OnError>());
        m_manager->add_PurchaseStateChanged(rt::NewDelegate<PurchaseEvent, &OnState>());
        m_manager->add_CodeResult(rt::NewDelegate<PurchaseFlagEvent, &OnCode>());
        m_manager->add_RestoreFinished(rt::NewDelegate<PurchaseNotice, &OnRestored>());
        m_manager->add_VoucherFilter(rt::NewDelegate<VoucherFilterEvent, &Accepts>());
    }
    void TearDown() override
    {
        // The services hold the payment in static state, so it has to be dropped here or its
        // callbacks would outlast this test's manager.
        OnlineServicesManager::DropPayment();
        game::SetPaymentFactory(nullptr);
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_sessionReady = nullptr;
        OnlineServicesManager::s_playerChanged = nullptr;
    }
    // Must come before the product load when a test wants to buy: the records Buy looks up are
    // built only while somebody listens.
    void ListenToProducts()
    {
        m_manager->add_ProductsLoaded(rt::NewDelegate<ProductListEvent, &OnProducts>());
    }
    // Session up, service initialised and its products loaded; the first wallet fetch answered.
    void StartReady()
    {
        // With the session already marked as started, StartService makes the payment at once
        // instead of waiting for RaiseSessionReady.
        OnlineServicesManager::s_isStarted = true;
        m_manager->StartService();
        ASSERT_NE(g_payment, nullptr);
        g_payment->initSuccess("texts");
        // Ends the fetch begun by becoming ready; while it ran, a later RefreshWallet would be
        // ignored.
        g_payment->walletSuccess();
        g_events.clear();
        g_payment->calls.clear();
    }
    PurchaseManager* m_manager = nullptr;
};

TEST_F(PurchaseManagerTest, ReadinessIsRaisedOnceAtFirstAndThenOnlyWhenItChanges)
{
    m_manager->SetReady(false);
    m_manager->SetReady(false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"not ready"})) << "a first false still tells, a repeat does not";
    EXPECT_FALSE(m_manager->get_IsReady());
}

TEST_F(PurchaseManagerTest, StartWaitsForTheSessionAndWithoutAPaymentObjectStaysNotReady)
{
    // With no session the manager only subscribes to the two static events; RaiseSessionReady
    // below then makes the payment.
    m_manager->StartService();
    EXPECT_EQ(g_payment, nullptr) << "no session yet: nothing made";
    EXPECT_NE(OnlineServicesManager::s_sessionReady, nullptr);
    EXPECT_NE(OnlineServicesManager::s_playerChanged, nullptr);
    OnlineServicesManager::RaiseSessionReady();
    ASSERT_NE(g_payment, nullptr);
    EXPECT_EQ(g_provider, "");
    EXPECT_EQ(g_catalog, "com.torvo.vehicles.catalog.ios");
    EXPECT_EQ(g_payment->Count("initialize"), 1);
    EXPECT_TRUE(g_events.empty()) << "initialising: not ready is not told yet";
    // Must take both handlers off the static events, which would otherwise go on pointing at a
    // destroyed manager.
    m_manager->OnDestroy();
    EXPECT_EQ(OnlineServicesManager::s_sessionReady, nullptr);
    EXPECT_EQ(OnlineServicesManager::s_playerChanged, nullptr);

    game::SetPaymentFactory(nullptr); // no session: the services make no payment object
    m_manager->InitializePayment();
    EXPECT_EQ(g_events, (std::vector<std::string>{"not ready"}));
    EXPECT_EQ(PurchaseManager::GetProviderName(), nullptr);
    EXPECT_FALSE(PurchaseManager::IsServiceAvailable());
}

TEST_F(PurchaseManagerTest, ReadyStartsOneWalletFetchAtATimeAndTheProductsLoadOnlyForAListener)
{
    OnlineServicesManager::s_isStarted = true;
    m_manager->StartService();
    ASSERT_NE(g_payment, nullptr);
    // Becoming ready and the product load each ask for a wallet, yet only the first request
    // reaches the service.
    g_payment->initSuccess("texts");
    EXPECT_EQ(g_events, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(g_payment->Count("fetchWallet"), 1) << "the product load's refresh is ignored while one runs";
    EXPECT_TRUE(m_manager->IsWalletFetching());
    EXPECT_EQ(m_manager->m_productsById, nullptr) << "nobody listens to the products: not rebuilt";
    g_payment->walletSuccess();
    // The state reads 3 after a wallet that arrived and, further down, 1 after one that failed.
    EXPECT_EQ(m_manager->m_walletState, 3);

    ListenToProducts();
    // Replays the load now that a listener exists. The wallet is idle again, so the closing
    // refresh goes through and the fetch count rises from 1 to 2.
    m_manager->OnProductsReady(rt::StringNew(""));
    EXPECT_EQ(g_events.back(), "products coins.small unlock.all");
    ASSERT_NE(m_manager->m_productsById, nullptr);
    ProductRecord* record = nullptr;
    ASSERT_TRUE(m_manager->m_productsById->TryGetValue(rt::StringNew("coins.small"), &record));
    EXPECT_EQ(Str(record->m_name), "Coins");
    // The price text is the service's own, decimal comma included; the number is kept beside it in
    // m_priceValue.
    EXPECT_EQ(Str(record->m_price), "0,99 EUR");
    EXPECT_DOUBLE_EQ(record->m_priceValue, 0.99);
    EXPECT_EQ(Str(record->m_providerData->get_Item(rt::StringNew("amount"))), "500");
    EXPECT_EQ(g_payment->Count("fetchWallet"), 2) << "a product load ends with a wallet refresh";

    g_payment->walletError(3, "offline");
    EXPECT_EQ(m_manager->m_walletState, 1);
    EXPECT_EQ(g_events.back(), "wallet failed: offline");
    g_payment->buyable = false;
    m_manager->RefreshWallet();
    EXPECT_EQ(g_payment->Count("fetchWallet"), 2) << "a service that cannot buy fetches no wallet";
}

TEST_F(PurchaseManagerTest, PurchasesGoByIdentifierAndTheirCompletionsTellTheState)
{
    ListenToProducts();
    StartReady();
    // An identifier without a record is stopped in the manager: the service sees no call, and the
    // message comes through WalletFailed rather than ErrorReported.
    m_manager->Buy(rt::StringNew("never.loaded"));
    EXPECT_EQ(g_payment->Count("buy"), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"wallet failed: This product is not available."}));

    g_events.clear();
    m_manager->Buy(rt::StringNew("unlock.all"));
    ASSERT_EQ(g_payment->Count("buy"), 1);
    EXPECT_EQ(g_payment->calls.back().arg, "unlock.all");
    g_payment->buySuccess("unlock.all"); // not among the vouchers: the wallet is fetched again
    EXPECT_EQ(g_payment->Count("fetchWallet"), 1);
    // Ends the fetch the unmatched purchase began, leaving the wallet idle before the purchase is
    // reported again with its voucher present.
    g_payment->walletSuccess();
    g_payment->vouchers = {{"unlock.all", "unlock.all", false}};
    g_payment->buySuccess("unlock.all");
    g_payment->buyFinished(true);
    g_payment->buyFinished(false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"state 1", "state 0", "state 2"}));

    struct Row
    {
        int32_t code;
        int32_t fetches;
    };
    // Codes 0 and 4 lead to one new wallet fetch, codes 1 and 5 to none.
    for (Row row : {Row{0, 1}, Row{4, 1}, Row{1, 0}, Row{5, 0}})
    {
        // Cleared for each row so that the count is that row's alone.
        g_payment->calls.clear();
        g_payment->walletSuccess(); // no fetch running
        // The callback kept from the single Buy above is called again for every row.
        g_payment->buyError(row.code, "x");
        EXPECT_EQ(g_payment->Count("fetchWallet"), row.fetches) << "error code " << row.code;
    }
}

TEST_F(PurchaseManagerTest, AFetchedWalletGrantsTheAcceptedVouchersAndConsumesOnlyConsumableOnes)
{
    StartReady();
    g_accepted = {"coins.small", "unlock.all"};
    // v1 is accepted and consumable, so it is granted and consumed; v2 is refused by the filter,
    // so neither happens; v3 is accepted but lasting, so it is only granted.
    g_payment->vouchers = {{"v1", "coins.small", true}, {"v2", "other.game", true}, {"v3", "unlock.all", false}};
    m_manager->RefreshWallet();
    g_payment->walletSuccess();
    EXPECT_EQ(g_events, (std::vector<std::string>{"granted coins.small", "granted unlock.all"}));
    ASSERT_EQ(g_payment->Count("consume"), 1) << "the rejected voucher and the lasting one are not consumed";
    // Consuming goes by the voucher's own identifier, not the product's, and it is the last call
    // made.
    EXPECT_EQ(g_payment->calls.back().arg, "v1");
    EXPECT_EQ(m_manager->m_walletState, 3);
}

TEST_F(PurchaseManagerTest, RestoresAndCodesAnswerThroughTheirEventsAndErrorsCarryTheirText)
{
    StartReady();
    EXPECT_EQ(m_manager->Restore(), 0);
    // Restore, RedeemCode and VerifyCode share the done and failed slots, so each request is
    // answered before the next one replaces them.
    g_payment->done();
    EXPECT_EQ(g_payment->Count("fetchWallet"), 1);
    g_payment->walletSuccess();
    m_manager->Restore();
    // An empty text is replaced by a fixed sentence, while the next failure with the same code
    // shows its own text.
    g_payment->failed(2, "");
    m_manager->Restore();
    g_payment->failed(2, "declined");
    m_manager->RedeemCode(rt::StringNew("ABC"));
    g_payment->done();
    m_manager->VerifyCode(rt::StringNew("XYZ"));
    // A refused code gives only "code refused"; its text "bad" shows up in no event.
    g_payment->failed(1, "bad");
    EXPECT_EQ(g_payment->calls.back().arg, "XYZ");
    EXPECT_EQ(g_events, (std::vector<std::string>{"restored", "error: Store error: the store did not say why",
                                                  "error: Store error: declined", "code ok", "code refused"}));
    EXPECT_EQ(Str(PurchaseManager::GetProviderName()), "scripted");
    EXPECT_TRUE(PurchaseManager::IsServiceAvailable());
}

TEST_F(PurchaseManagerTest, AManagerThatGoesTakesItsPaymentAndTheAnswersDueToItAway)
{
    ListenToProducts();
    StartReady();
    bool firstDropped = false;
    g_payment->destroyed = &firstDropped;
    m_manager->Buy(rt::StringNew("coins.small"));
    // The purchase is still unanswered, so the first payment holds live callbacks when it is
    // replaced.
    ASSERT_TRUE(g_payment->buySuccess != nullptr);

    // A second manager starts: its payment replaces the first one, whose callbacks go with it.
    auto* second = gametest::Create<PurchaseManager>();
    // The session is still marked as started, so this makes a payment at once and the factory
    // points g_payment at it.
    second->StartService();
    EXPECT_TRUE(firstDropped);
    ScriptedPayment* secondPayment = g_payment;
    bool secondDropped = false;
    secondPayment->destroyed = &secondDropped;

    // The first manager's end leaves the payment it no longer owns alone...
    m_manager->OnDestroy();
    EXPECT_FALSE(secondDropped);
    EXPECT_EQ(OnlineServicesManager::get_Payment(), secondPayment);

    // ...and a manager that goes with a purchase under way takes its own payment away, so the store's
    // late answer has nobody to reach.
    second->add_ProductsLoaded(rt::NewDelegate<ProductListEvent, &OnProducts>());
    // Loads the products into the second manager's records, with its listener already added;
    // without them Buy would be refused before reaching the service.
    secondPayment->initSuccess("texts");
    second->Buy(rt::StringNew("unlock.all"));
    ASSERT_EQ(secondPayment->Count("buy"), 1);
    second->OnDestroy(); // the engine's message when its object is destroyed
    EXPECT_TRUE(secondDropped);
    EXPECT_EQ(OnlineServicesManager::get_Payment(), nullptr);
    // The object is gone by now, so the pointer must not be used again.
    g_payment = nullptr;
}
} // namespace purchase_manager_test
