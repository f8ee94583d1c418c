/*
 * Runs the payment service behind hxn::Payment: it prepares a provider and its queue, sells
 * products, restores purchases, and handles the wallet, rewards and receipts. An initialisation
 * goes from startProvider through providerStatus and the queue's resume to
 * onPaymentProviderSelected, and ends there, in a restore or in a wallet fetch. Initialising and
 * restoring share one run flag, so one of them runs at a time, and each way out must pass through
 * endRun. Callbacks to the game are posted, not called from inside the operation. Handlers given
 * to other objects hold the service weakly, so a late answer finds nothing to act on.
 */
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/payment/PaymentProvider.h"
#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Nimbrel/source/payment/PaymentQueue.h"
#include "Nimbrel/source/payment/ProductCache.h"
#include "Nimbrel/source/payment/RestoreBookkeeping.h"
#include "Nimbrel/source/payment/RewardAnswers.h"
#include "Nimbrel/source/wallet/Voucher.h"
#include "Nimbrel/source/wallet/Wallet.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <stdexcept>

namespace hxn
{

namespace
{
// A payment built from a local catalog has no bundle, so its products are cached under this id.
constexpr const char* kLocalBundleId = "local";
constexpr const char* kRewardProvider = "Reward";
constexpr const char* kNoProvider = "Payment provider is not available.";
constexpr const char* kSelectFailed = "Failed to select provider.";
constexpr const char* kNotInitializedProvider = "Failed to select an initialized provider.";
constexpr const char* kRestoreBusy = "Attempt to restore when previous restore request is not finished";
constexpr const char* kRestoreFailed = "Failed to restore purchases from provider.";
constexpr const char* kCodesService = "codes";
constexpr const char* kRewardService = "reward";
constexpr const char* kRewardVersion = "1.0";
constexpr const char* kCodeNotVerified = "Can't verify reward code";
constexpr const char* kReceiptsService = "receipts";
constexpr const char* kReceiptsVersion = "1.0";
constexpr const char* kLogTag = "Plimb/Payment";
constexpr const char* kLogFile = "Nimbrel/source/payment/Payment";
} // namespace

// The service's own records name its public source and the operation, whichever function writes them.
#define PAYMENT_LOG(function, ...)                                                                           \
    ::lang::log::print(kLogTag, kLogFile, (function), __LINE__, lang::log::INFO, __VA_ARGS__)

// The state behind Payment. It is held by a shared pointer, because its asynchronous handlers keep
// weak references to it; weak_from_this and shared_from_this work only after construction, so the
// constructors start no provider run.
class Payment::Impl : public payment::PaymentQueueListener,
                      public core::AsyncServiceBase,
                      public std::enable_shared_from_this<Payment::Impl>
{
public:
    // The callbacks of one buy call, kept under its transaction id until the purchase reaches a
    // final status. An onStatus given here takes the place of the general purchase listener for
    // that purchase.
    struct PurchaseCallbacks
    {
        InfoCallback onSuccess;
        std::function<void(ErrorCode, const Info&)> onError;
        InfoCallback onStatus;
    };

    // Online.
    Impl(std::shared_ptr<IdentitySessionBase> session, CatalogBackend backend, const std::string& bundle,
         const std::string& provider, bool walletMode)
        : AsyncServiceBase(false),
          status(walletMode ? kStatusWalletMode : 0),
          identity(std::move(session)),
          rewardCatalog(std::make_unique<Catalog>(identity, std::string(), this)),
          bundleId(bundle),
          providerName(provider)
    {
        // The backend decides the catalog class and is recorded as a status bit, which is how
        // getStatus can tell the two apart.
        switch (backend)
        {
        case AP_CATALOG:
            catalog = std::make_shared<ApCatalog>(identity, bundleId, this);
            status |= kStatusApCatalog;
            break;
        case CATALOG:
            catalog = std::make_shared<Catalog>(identity, bundleId, this);
            status |= kStatusCatalog;
            break;
        default:
            throw Exception("Invalid CatalogBackend value used in hxn::Payment initialization!", -1);
        }
        // The provider is looked up by name and catalog, so the catalog has to exist by now.
        makeProviderAndQueue();
    }

    // Local.
    Impl(const std::string& catalogJson, const std::string& provider)
        : AsyncServiceBase(false), status(kStatusLocal), bundleId(kLocalBundleId), providerName(provider)
    {
        // Without a session there are no reward catalog and no wallet: the wallet, code, gift and
        // receipt operations refuse with kNotAvailable or kNotInitialized.
        catalog = std::make_shared<Catalog>(catalogJson, this);
        makeProviderAndQueue();
    }

    ~Impl() override
    {
        // No posted call reaches this object from here on, so a run in flight cannot end through its own
        // completions: end it here, with its callbacks dropped, and never wait longer than a moment for a
        // completion that is running on the game thread right now.
        stopThread();
        dropRunCallbacks();
        readySignal.set();
        readySignal.wait(kShutdownWaitMillis);
        // The queue holds this object as its listener: it goes first.
        queue.reset();
        // The registry holds the provider too, so dropping the member would leave the provider and
        // its catalog alive.
        if (provider)
            payment::releasePaymentProvider(provider);
        // Both were built with this object as their service, so they go while it still exists.
        wallet.reset();
        rewardCatalog.reset();
    }

    // Begins a run and returns at once; the outcome comes through one of the callbacks. kStarted
    // promises no success: startProvider turns its own failures into error callbacks, so an
    // unavailable provider also returns kStarted here.
    int initialize(TextCallback success, ErrorCallback error, InfoCallback listener)
    {
        if (initializing)
            return kRunInProgress;
        if (!success || !error || !listener)
            return kEmptyCallback;
        try
        {
            // Until the new run is through, the getters give empty lists and buy refuses, even if
            // an earlier run had succeeded.
            initialized = false;
            readySignal.reset();
            initializing = true;
            // A start may include a restore, which answers through the restore callbacks. They
            // therefore get the same functions, so the game hears the end of its initialisation on
            // either path.
            restoreSuccess = initSuccess = std::move(success);
            restoreError = initError = std::move(error);
            purchaseListener = std::move(listener);
            // Purchases of an earlier run lose their own callbacks; their updates then go to the
            // purchase listener.
            purchaseCallbacks.clear();
            startProvider();
            return kStarted;
        }
        catch (const std::exception&)
        {
            endRun();
            return kFailed;
        }
    }

    int fetchWallet(TextCallback success, ErrorCallback error)
    {
        // The mode is tested before readiness, so a payment without wallet mode gives
        // kNotAvailable even before it is initialised.
        if (!identity || !(status & kStatusWalletMode))
            return kNotAvailable;
        if (!provider || !initialized)
            return kNotInitialized;
        try
        {
            fetchWalletInto(std::move(success), std::move(error));
            return kStarted;
        }
        catch (const std::exception&)
        {
            return kFailed;
        }
    }

    bool canBuy() const
    {
        if (!provider || !initialized)
            return false;
        try
        {
            // A provider that throws counts as unable to buy, and buy then returns kFailed.
            return provider->canBuy();
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    const ProductList& getProducts() const
    {
        // The empty member gives the returned reference something to refer to while there is no
        // initialised provider.
        return provider && initialized ? provider->getProducts() : noProducts;
    }
    const ProductList& getRewardProducts() const
    {
        return provider && initialized && rewardCatalog ? rewardProducts : noProducts;
    }
    const VoucherList& getVouchers() const { return wallet ? wallet->getVouchers() : noVouchers; }

    // The queue resumed its stored transactions: the provider is ready to be selected.
    void onPaymentQueueStarted() override
    {
        try
        {
            // Runs after the saved transactions are loaded and resumed, so reports for purchases
            // of an earlier run can be matched to them.
            provider->processPendingTransactions();
            onPaymentProviderSelected(provider->getName());
        }
        catch (const lang::Exception&)
        {
            onPaymentError(ERROR_PROVIDER_SELECTION, kSelectFailed);
        }
    }

    // Looks the product up by id in the provider's list and buys that entry, not the caller's
    // copy, whose price or other data may be out of date. On kStarted the result comes through the
    // callbacks; on the other codes they are not kept.
    int buy(const Product& product, InfoCallback success, std::function<void(ErrorCode, const Info&)> error,
            InfoCallback onStatus, std::string* transactionId)
    {
        if (!provider || !initialized)
            return kNotInitialized;
        if (!success || !error)
            return kEmptyCallback;
        if (!canBuy())
            return kFailed;
        try
        {
            const std::string& productId = product.getProductId();
            PAYMENT_LOG("buy", "Purchasing product '%s'", productId.c_str());
            const ProductList& products = provider->getProducts();
            const auto found = std::find_if(products.begin(), products.end(),
                                            [&](const Product& p) { return p.getProductId() == productId; });
            std::string answer;
            if (found != products.end())
                answer = queue->buy(*found);
            else
            {
                // An unknown product is announced as a failed purchase to the purchase listener,
                // besides the kFailed result.
                onPaymentTransactionUpdated(payment::Purchase(payment::PURCHASE_FAILED, productId));
                answer = productId;
            }
            // The product id serves as the mark of a purchase that did not start, so a transaction
            // id equal to it is read the same way. Example: for "coins" the answer "coins" gives
            // kFailed, while "t-1" is stored and returned.
            if (answer == productId)
                return kFailed;
            // The entry is written after the queue has started the purchase. This works because
            // the queue posts its updates: even a store that reports during the call is heard of
            // later, when the entry exists.
            purchaseCallbacks[answer] = PurchaseCallbacks{std::move(success), std::move(error), std::move(onStatus)};
            if (transactionId)
                *transactionId = answer;
            return kStarted;
        }
        catch (const std::exception&)
        {
            return kFailed;
        }
    }

    // Shares the run flag with initialize, but leaves initialized as it is, so products stay
    // available during the restore. Empty callbacks are accepted; the matching outcome is then not
    // reported.
    int restore(TextCallback success, ErrorCallback error, InfoCallback listener)
    {
        if (!provider || !initialized)
            return kNotInitialized;
        if (initializing)
            return kRunInProgress;
        try
        {
            readySignal.reset();
            initializing = true;
            restoreSuccess = std::move(success);
            restoreError = std::move(error);
            // The new listener replaces the one given to initialize and stays after the restore
            // has ended.
            purchaseListener = std::move(listener);
            // Throws when the provider still owes the answer to an earlier restore; the catch then
            // ends this run and returns kFailed.
            requestRestore();
            return kStarted;
        }
        catch (const std::exception&)
        {
            endRun();
            return kFailed;
        }
    }

    int consumeVoucher(const Voucher& voucher, TextCallback success, ErrorCallback error)
    {
        if (!identity || !(status & kStatusWalletMode))
            return kNotAvailable;
        if (!wallet || !initialized)
            return kNotInitialized;
        // The id is recorded before the request goes out. If the answer is lost,
        // recoverPendingVouchers finds the record and sends the consumption again. The record
        // stays also when sending throws.
        wallet->addPendingVoucherId(voucher.getId());
        try
        {
            consumePending(voucher.getId(), std::move(success), std::move(error));
            return kStarted;
        }
        catch (const std::exception&)
        {
            return kFailed;
        }
    }

    // The reward operations: each sends one request of the codes or reward service, and its answer posts
    // exactly one of the two callbacks (none when that one is empty).
    int verifyCode(const std::string& code, TextCallback success, ErrorCallback error)
    {
        if (const int refused = rewardEntryChecks(providerReady(), true, success && error))
            return refused;
        ServiceRequest request(kCodesService, kRewardVersion, "verify", false);
        request.addParameter({"code", code});
        // An unreadable answer and a failed request each get a fixed text. An answer that can be
        // read but reports no success keeps its own message.
        RewardCall call{payment::readVerifiedCode,
                        [success](const payment::RewardAnswer& answer) { success(answer.id); }, std::move(error)};
        call.readFailure = payment::kRewardParseFailed;
        call.httpFailure = kCodeNotVerified;
        sendReward(false, request, std::move(call));
        return kStarted;
    }

    int redeemCode(const std::string& code, CodeCallback success, ErrorCallback error)
    {
        // Redeeming depends on the wallet, not just on the provider, and the session and wallet
        // mode are tested before readiness.
        if (const int refused = rewardEntryChecks(wallet && initialized, false, success && error))
            return refused;
        ServiceRequest request(kCodesService, kRewardVersion, "redeem", false);
        request.setBody(FormDataBody(StringPairs{{"code", code}}));
        RewardCall call{payment::readRedeemedCode,
                        [success, code](const payment::RewardAnswer& answer) { success(code, answer.id); },
                        std::move(error)};
        // Whatever goes wrong, the error callback gets the code as its text, so the game can tell
        // which redemption failed.
        call.everyFailure = code;
        sendReward(true, request, std::move(call));
        return kStarted;
    }

    int sendGift(const std::string& id, const std::string& targetAccountId, TextCallback success,
                 ErrorCallback error)
    {
        // Callbacks are optional here: the last argument is a plain true, and an outcome without a
        // callback is dropped when the answer comes.
        if (const int refused = rewardEntryChecks(providerReady(), false, true))
            return refused;
        util::JSON body = idBody(id);
        body["targetAccountId"] = targetAccountId;
        sendRewardJson("deliverGift", body, payment::readGift, std::move(success), std::move(error));
        return kStarted;
    }

    int verifyReward(const std::string& id, RewardCallback success, ErrorCallback error)
    {
        if (const int refused = rewardEntryChecks(providerReady(), true, success && error))
            return refused;
        ServiceRequest request(kRewardService, kRewardVersion, "verify", false);
        request.addParameter({"id", id});
        sendReward(false, request,
                   RewardCall{payment::readVerifiedReward,
                              [success](const payment::RewardAnswer& answer) {
                                  success(answer.id, answer.nextAvailable);
                              },
                              std::move(error)});
        return kStarted;
    }

    // Sent whatever the service's state; without a session there is nobody to send it for.
    int reportReward(const std::string& id, TextCallback success, ErrorCallback error)
    {
        if (!identity)
            return kFailed;
        sendRewardJson("report", idBody(id), payment::readReportedReward, std::move(success), std::move(error));
        return kStarted;
    }

    int deliverReward(const std::string& id, TextCallback success, ErrorCallback error)
    {
        if (const int refused = rewardEntryChecks(providerReady(), true, true))
            return refused;
        sendRewardJson("deliver", idBody(id), payment::readDeliveredReward, std::move(success), std::move(error));
        return kStarted;
    }

    // Runs the provider's initialisation again for a service that is already initialised. The flag
    // makes providerStatus treat the coming status as the reload's answer: no transactions are
    // resumed, no restore is started and initialized stays true.
    int reloadCatalog(TextCallback success, ErrorCallback error)
    {
        if (!provider || !initialized)
            return kNotInitialized;
        // A local catalog has no server to load from again.
        if (!identity || (status & kStatusLocal))
            return kNotAvailable;
        reloadSuccess = std::move(success);
        reloadError = std::move(error);
        reloadingCatalog = true;
        try
        {
            initializeProvider();
            return kStarted;
        }
        catch (const std::exception&)
        {
            return kFailed;
        }
    }

    // A status change of a purchase: the restore's bookkeeping, then the game's callbacks.
    void onPaymentTransactionUpdated(const payment::Purchase& purchase) override
    {
        PAYMENT_LOG("onPaymentTransactionUpdated", "Status for product '%s' (%s) changed to '%s'",
                    purchase.productId.c_str(), purchase.receiptId.c_str(),
                    payment::statusName(purchase.status).c_str());
        // The order of the tests matters: a purchase is counted only during a restore and only
        // with a status that ends it. When the count says the restore is complete, the purchase is
        // reported first and the end of the restore follows.
        if (restoring && payment::endsRestoredPurchase(purchase.status) &&
            payment::countRestoredPurchase(pendingRestoreIds, finishedRestoreIds, purchase.purchaseId))
        {
            onPurchaseStatusChanged(purchase);
            restoring = false;
            onRestoreDone(true);
            return;
        }
        onPurchaseStatusChanged(purchase);
    }

    static constexpr uint32_t kShutdownWaitMillis = 1000;
    // The wallet's codes for a consumption the service refused (403) and for a voucher it does not
    // consume (406): both are final.
    static constexpr int kWalletRefused = -5;
    static constexpr int kWalletNotConsumable = -2;

    // True once a provider is selected and, in wallet mode, the wallet has been fetched too. A new
    // initialize sets it back to false; a failed restore does not touch it.
    bool initialized = false;
    // Set for the length of an initialize or restore run and cleared by endRun. Catalog reloads
    // and purchases are not runs and leave it alone.
    std::atomic<bool> initializing{false};
    lang::Signal readySignal{true};
    // Bits for the mode, the catalog backend and what provider selection found out; the game reads
    // them through getStatus. Whether the service is ready is kept in initialized, not here.
    int status = 0;
    std::shared_ptr<IdentitySessionBase> identity;
    std::shared_ptr<CatalogService> catalog;
    std::unique_ptr<Catalog> rewardCatalog;
    // Made in wallet mode when a provider is selected, and bound to that provider's name. It is
    // null before that and in the other modes, so the code that uses it tests it first.
    std::unique_ptr<Wallet> wallet;
    std::string bundleId;
    std::string providerName;
    InfoCallback purchaseListener;
    TextCallback initSuccess;
    ErrorCallback initError;
    TextCallback restoreSuccess;
    ErrorCallback restoreError;
    TextCallback reloadSuccess;
    ErrorCallback reloadError;
    // Keyed by transaction id. An entry is removed at the first status other than pending or
    // waiting, so its success or error callback runs at most once.
    std::map<std::string, PurchaseCallbacks> purchaseCallbacks;
    std::shared_ptr<payment::PaymentQueue> queue;
    // Kept here besides the queue's own wrapper of it, so installReceiptCheck can be run from the
    // constructor as well as from the setter.
    ReceiptCheck receiptCheck;
    std::shared_ptr<payment::PaymentProvider> provider;
    // Tells providerStatus whether the next status belongs to a reload or to an initialisation;
    // both go through the same provider call.
    bool reloadingCatalog = false;
    // True from the request to the provider until its purchases are accounted for or it fails.
    // This is narrower than initializing, which also covers the wallet fetch that follows.
    bool restoring = false;
    // Purchase updates may come before or after the provider's list of restored ids, so what is
    // awaited and what has ended are kept apart. Both lists are emptied when a restore begins.
    std::vector<std::string> pendingRestoreIds;
    std::vector<std::string> finishedRestoreIds;
    ProductList rewardProducts;
    // The outcomes of consumptions repeated after a start come here, since the callbacks of the
    // original call are gone by then.
    TextCallback recoveredSuccess;
    ErrorCallback recoveredError;
    const ProductList noProducts;
    const VoucherList noVouchers;

private:
    // One request of the reward family: how its answer is read, what the game is handed, and the texts
    // that replace the answer's own for the failures of the call (each when set).
    struct RewardCall
    {
        RewardCall(payment::RewardAnswer (*reader)(const std::string&),
                   std::function<void(const payment::RewardAnswer&)> onSuccess, ErrorCallback onError)
            : read(reader), success(std::move(onSuccess)), error(std::move(onError))
        {
        }
        payment::RewardAnswer (*read)(const std::string& body);
        std::function<void(const payment::RewardAnswer&)> success; // empty: nothing is posted
        ErrorCallback error;                                        // empty: nothing is posted
        std::optional<std::string> everyFailure;
        std::optional<std::string> readFailure;
        std::optional<std::string> httpFailure;
    };

    bool onlineWallet() const { return identity && (status & kStatusWalletMode); }
    bool providerReady() const { return provider && initialized; }

    // The entry checks of a reward member: ready (1), online in wallet mode (2) in the member's order,
    // then its callbacks (3); 0 when all pass.
    int rewardEntryChecks(bool ready, bool readyFirst, bool callbacksGiven) const
    {
        // readyFirst decides which code a caller sees when both conditions fail. For a payment
        // that is neither initialised nor in wallet mode, verifyCode gives kNotInitialized and
        // sendGift gives kNotAvailable.
        if (readyFirst && !ready)
            return kNotInitialized;
        if (!onlineWallet())
            return kNotAvailable;
        if (!ready)
            return kNotInitialized;
        return callbacksGiven ? kStarted : kEmptyCallback;
    }

    static util::JSON idBody(const std::string& id)
    {
        util::JSON body(util::JSON::object_type{});
        body["id"] = id;
        return body;
    }

    // The reward service's POST members: a JSON body, and a success that receives the answer's id.
    void sendRewardJson(const char* path, const util::JSON& body, payment::RewardAnswer (*read)(const std::string&),
                        TextCallback success, ErrorCallback error)
    {
        ServiceRequest request(kRewardService, kRewardVersion, path, false);
        request.setBody(JsonBody(body));
        std::function<void(const payment::RewardAnswer&)> deliver;
        // An empty success must leave deliver empty as well: wrapping it would make answerReward
        // post a call to an empty function.
        if (success)
            deliver = [success](const payment::RewardAnswer& answer) { success(answer.id); };
        sendReward(true, request, RewardCall{read, std::move(deliver), std::move(error)});
    }

    // The answer is read on the service's HTTP thread; the callbacks run on the game thread, and only
    // while the service lives.
    void sendReward(bool post, const ServiceRequest& request, RewardCall call)
    {
        const auto shared = std::make_shared<const RewardCall>(std::move(call));
        auto onResponse = [weak = weak_from_this(), shared](const net::HttpResponse&& response) {
            if (auto self = weak.lock())
                self->answerReward(*shared, response.body);
        };
        auto onFailure = [weak = weak_from_this(), shared](const net::HttpError&& failure) {
            // The call's own text for a failed request wins over the transport's message when it
            // is set.
            if (auto self = weak.lock())
                self->failReward(*shared, shared->httpFailure.value_or(failure.message));
        };
        if (post)
            sessionHttpPost(identity, request, onResponse, onFailure);
        else
            sessionHttpGet(identity, request, onResponse, onFailure);
    }

    // An answer can fail in two ways: it cannot be read, or it can be read but reports no success.
    // Only the first uses readFailure; the second passes on the service's message.
    void answerReward(const RewardCall& call, const std::string& body) const
    {
        payment::RewardAnswer answer;
        try
        {
            answer = call.read(body);
        }
        catch (const std::exception& e)
        {
            failReward(call, call.readFailure.value_or(e.what()));
            return;
        }
        if (!answer.success)
            failReward(call, answer.message);
        else if (call.success)
            postEvent([success = call.success, answer] { success(answer); });
    }

    void failReward(const RewardCall& call, const std::string& text) const
    {
        // everyFailure beats the other texts. After redeemCode("ABC") the error text is "ABC" for
        // a lost connection as well as for a refused code.
        postError(call.error, ERROR_FAILED, call.everyFailure.value_or(text));
    }

    void makeProviderAndQueue()
    {
        // The provider is null when the name is unknown or its store does not exist here.
        // Construction still succeeds, and startProvider reports the missing provider.
        provider = payment::getPaymentProvider(providerName, catalog);
        queue = std::make_shared<payment::PaymentQueue>(this, provider, this);
        installReceiptCheck();
    }

public:
    // The queue checks a purchase's store receipt through the game's check, with the store's ids: the
    // product the store reported ("product_id"), else the provider's id of the product, and the purchase
    // id (the store's transaction id).
    void installReceiptCheck()
    {
        if (!queue)
            return;
        // An empty function is passed on as such, and the queue then accepts purchases without a
        // check.
        if (!receiptCheck)
        {
            queue->setReceiptCheck({});
            return;
        }
        using Verdict = payment::PaymentQueue::ReceiptVerdict;
        // The check is copied into the queue's function, so this wrapper keeps using the check it
        // was made with until another one is installed.
        queue->setReceiptCheck(
            [check = receiptCheck](const payment::PaymentTransaction& t, const std::string& receipt,
                                   payment::PaymentQueue::ReceiptDone done)
            {
                const payment::PurchaseData& data = t.getReceiptData();
                // If the store reported "product_id" as "com.a.coins", that id is checked; without
                // the entry the provider's own id of the transaction's product is used.
                const auto product = data.find("product_id");
                check(receipt, product != data.end() ? product->second : t.getProduct().getProviderProductId(),
                      t.getPurchaseId(),
                      [done](ReceiptVerdict verdict, const std::string&)
                      {
                          // Verdicts other than verified and refused, an unreachable service among
                          // them, become Unanswered, so the queue keeps the purchase and asks
                          // again.
                          done(verdict == RECEIPT_VERIFIED  ? Verdict::Verified
                               : verdict == RECEIPT_REFUSED ? Verdict::Refused
                                                            : Verdict::Unanswered);
                      });
            });
    }

    // Sends a receipt to the receipts service. A session is enough and a finished initialisation
    // is not asked for, because transactions resumed during the run may need their receipts
    // checked before it ends.
    int verifyReceipt(const std::string& receipt, const std::string& storeProductId,
                      const std::string& storeTransactionId, ReceiptCallback done)
    {
        if (!done)
            return kEmptyCallback;
        if (!identity)
            return kNotAvailable;
        util::JSON body(util::JSON::object_type{});
        body["receipt"] = receipt;
        body["productId"] = storeProductId;
        body["transactionId"] = storeTransactionId;
        ServiceRequest request(kReceiptsService, kReceiptsVersion, "verify", false);
        request.setBody(JsonBody(body));
        auto onResponse = [weak = weak_from_this(), done](const net::HttpResponse&& response)
        {
            if (auto self = weak.lock())
                self->answerReceipt(done, response.statusCode, response.body);
        };
        auto onFailure = [weak = weak_from_this(), done](const net::HttpError&& failure)
        {
            // A request that failed on the way says nothing about the receipt, so it has a verdict
            // of its own and is not a refusal.
            if (auto self = weak.lock())
                self->postEvent([done, message = failure.message] { done(RECEIPT_UNREACHABLE, message); });
        };
        sessionHttpPost(identity, request, onResponse, onFailure);
        return kStarted;
    }

    // 200 with "result" "OK" verifies; another "result", or a 4xx that is not about the session or the
    // load (401, 408, 429), refuses; anything else is no answer.
    void answerReceipt(const ReceiptCallback& done, int status, const std::string& body) const
    {
        // Starts as no answer, and only a clear statement changes it. A 200 with "result" "BAD" is
        // refused and so is a 404; a 200 whose body is not JSON, a 429 and a 503 stay unanswered.
        // The reason carries the result, the parse error or the status, such as "HTTP 503".
        ReceiptVerdict verdict = RECEIPT_UNANSWERED;
        std::string reason = "HTTP " + std::to_string(status);
        if (status == 200)
        {
            try
            {
                const util::JSON root = util::JSON::parse(body);
                if (const util::JSON* result = root.tryGetString("result"))
                {
                    reason = result->getString();
                    verdict = reason == "OK" ? RECEIPT_VERIFIED : RECEIPT_REFUSED;
                }
                else
                    reason = "the answer holds no result";
            }
            catch (const std::exception& e)
            {
                reason = e.what();
            }
        }
        else if (status >= 400 && status < 500 && status != 401 && status != 408 && status != 429)
            verdict = RECEIPT_REFUSED;
        postEvent([done, verdict, reason] { done(verdict, reason); });
    }

private:

    // Releases whoever waits for the run and lets the next one begin. It says nothing about
    // success; the callers set initialized themselves.
    void endRun()
    {
        readySignal.set();
        initializing = false;
    }

    void dropRunCallbacks()
    {
        // Posted calls that read these members test them again when they run, so clearing them
        // here keeps the game from being called.
        purchaseListener = nullptr;
        initSuccess = restoreSuccess = reloadSuccess = nullptr;
        initError = restoreError = reloadError = nullptr;
        purchaseCallbacks.clear();
    }

    // The callback is copied into the posted call, so it is reached even if the member it came
    // from has been replaced since. An empty callback is skipped.
    void postError(const ErrorCallback& error, ErrorCode code, const std::string& message) const
    {
        if (error)
            postEvent([error, code, message] { error(code, message); });
    }

    // The provider's initialisation; its one status comes back to providerStatus.
    void initializeProvider()
    {
        // The provider gets a weak reference and so does not keep the service alive. It can also
        // outlive the service, since the registry holds it.
        provider->initialize(std::weak_ptr<core::AsyncServiceBase>(shared_from_this()), identity,
                             [weak = weak_from_this()](payment::PaymentProvider::PaymentProviderStatus s) {
                                 if (auto self = weak.lock())
                                     self->providerStatus(s);
                             });
    }

    void startProvider()
    {
        if (!provider)
        {
            onPaymentError(ERROR_FAILED, kNoProvider);
            return;
        }
        // The saved transactions are listed before the provider starts, so its first reports meet
        // the transactions they belong to.
        queue->loadTransactions();
        try
        {
            // Set before the initialisation, because a store may report purchases while it is
            // still starting. The provider keeps the queue weakly; this object owns it.
            provider->setPurchaseListener(queue);
            initializeProvider();
        }
        catch (const std::exception& e)
        {
            onPaymentError(ERROR_FAILED, e.what());
        }
    }

    void providerStatus(payment::PaymentProvider::PaymentProviderStatus providerStatus)
    {
        // A reload answers its own callbacks and ends here: it began no run, so there is none to
        // end, and the start sequence below must not be repeated.
        if (reloadingCatalog)
        {
            reloadingCatalog = false;
            if (providerStatus == payment::PaymentProvider::STATUS_INITIALIZED)
            {
                payment::cacheProducts(bundleId, provider->getName(), provider->getProducts());
                if (reloadSuccess)
                    postEvent([this] {
                        if (reloadSuccess && provider)
                            reloadSuccess(provider->getName());
                    });
            }
            else
                postError(reloadError, ERROR_FAILED, "Failed to reload catalog");
            return;
        }
        switch (providerStatus)
        {
        case payment::PaymentProvider::STATUS_INITIALIZED:
            // The initialisation goes on in onPaymentQueueStarted, which the queue posts after the
            // resume; the run stays open until then.
            queue->resumeTransactions();
            return;
        case payment::PaymentProvider::STATUS_CATALOG_FAILED:
            onPaymentError(ERROR_FAILED, "Failed to load catalog.");
            return;
        case payment::PaymentProvider::STATUS_LOGIN_CANCELED:
            // The one failure reported as cancelled, so the game can tell a user's choice from an
            // error.
            onPaymentError(ERROR_CANCELLED, "Login canceled by user.");
            return;
        case payment::PaymentProvider::STATUS_LOGIN_FAILED:
            onPaymentError(ERROR_FAILED, "Login failed");
            return;
        // STATUS_FAILED and STATUS_NO_PRODUCTS both end up here.
        default:
            onPaymentError(ERROR_FAILED, kNotInitializedProvider);
            return;
        }
    }

    // Finishes the start on one of three paths: a restore when the provider's restore mode is not
    // 1, no more steps when the payment has no wallet mode, or else a wallet fetch. Restore mode 1
    // goes on to the second or third path.
    void onPaymentProviderSelected(const std::string& name)
    {
        initialized = false;
        payment::cacheProducts(bundleId, name, provider->getProducts());
        // A wallet serves one provider; a wallet of another name is dropped so that vouchers are
        // not mixed.
        if (wallet && wallet->getProvider() != name)
            wallet.reset();
        if ((status & kStatusWalletMode) && !wallet)
            wallet = std::make_unique<Wallet>(identity, name, this);
        const std::vector<std::string> available = payment::getAvailableProviders();
        if (std::find(available.begin(), available.end(), name) != available.end())
        {
            status |= kStatusProviderAvailable;
            if (provider->getRestoreMode() != 1)
            {
                // The run is ended later by onRestoreDone, which also fetches the wallet when
                // there is one.
                restoreAtStart();
                return;
            }
            status |= kStatusNoRestoreAtStart;
        }
        if (!(status & kStatusWalletMode))
        {
            initialized = true;
            endRun();
            // Tested here to avoid an empty post and again when the call runs, because the member
            // may have been cleared by then.
            if (initSuccess)
                postEvent([this, name] {
                    if (initSuccess)
                        initSuccess(name);
                });
            return;
        }
        try
        {
            // The callbacks are copied into the handlers, so the answer goes to the functions of
            // this run even if the members change before it arrives.
            wallet->fetch(
                [weak = weak_from_this(), success = initSuccess, error = initError](const VoucherList&) {
                    if (auto self = weak.lock())
                        self->onInitializeCompleted(success, error);
                },
                [weak = weak_from_this(), error = initError](int number, const std::string& message) {
                    if (auto self = weak.lock())
                        self->onWalletError(error, number, message, ERROR_FAILED);
                });
        }
        catch (const std::exception& e)
        {
            endRun();
            postError(initError, ERROR_FAILED, e.what());
        }
    }

    void onPurchaseStatusChanged(const payment::Purchase& purchase)
    {
        // The callbacks are gathered as copies before the entry is erased below, so the posted
        // calls do not depend on the map.
        InfoCallback listener = purchaseListener;
        // The empty defaults let a purchase without an entry, such as a restored one, take the
        // same path; its listener call is then the only one the game sees.
        InfoCallback success = [](const Info&) {};
        std::function<void(ErrorCode, const Info&)> error = [](ErrorCode, const Info&) {};
        const auto entry = purchaseCallbacks.find(purchase.transactionId);
        if (entry != purchaseCallbacks.end())
        {
            if (entry->second.onSuccess)
                success = entry->second.onSuccess;
            if (entry->second.onStatus)
                listener = entry->second.onStatus;
            if (entry->second.onError)
                error = entry->second.onError;
        }
        const Info info(purchase);
        if (listener)
            postEvent([listener, info] { listener(info); });
        // The listener hears of every status, while success and error are tied to these three. A
        // restored purchase therefore reaches the listener but not the success callback.
        if (purchase.status == payment::PURCHASE_SUCCEEDED)
            postEvent([success, info] { success(info); });
        else if (purchase.status == payment::PURCHASE_CANCELED)
            postEvent([error, info] { error(ERROR_CANCELLED, info); });
        else if (purchase.status == payment::PURCHASE_FAILED)
            postEvent([error, info] { error(ERROR_FAILED, info); });
        // Pending and waiting are not the end: the entry stays for the status that follows. A
        // purchase that goes pending and then succeeded reaches its onStatus twice and its
        // onSuccess once.
        if (entry != purchaseCallbacks.end() && purchase.status != payment::PURCHASE_PENDING &&
            purchase.status != payment::PURCHASE_WAITING)
            purchaseCallbacks.erase(entry);
    }

    // Asks the provider for the earlier purchases; a restore still outstanding raises hxn::Exception.
    void requestRestore()
    {
        // Thrown before anything is changed, so the outstanding restore keeps its lists and can
        // still finish.
        if (restoring)
            throw Exception(kRestoreBusy);
        restoring = true;
        pendingRestoreIds.clear();
        finishedRestoreIds.clear();
        provider->restore(
            [weak = weak_from_this()](const std::vector<std::string>& ids) {
                if (auto self = weak.lock())
                    self->onRestoreList(ids);
            },
            [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->onRestoreFailed();
            });
    }

    // The restore that belongs to a start. Its success comes through restoreSuccess, which
    // initialize filled with the same function as initSuccess; here just a restore that could not
    // be requested has to be reported.
    void restoreAtStart()
    {
        try
        {
            requestRestore();
        }
        catch (const std::exception& e)
        {
            endRun();
            restoring = false;
            postError(initError, ERROR_FAILED, e.what());
        }
    }

    void onRestoreList(const std::vector<std::string>& ids)
    {
        // A true result means the listed purchases need no more waiting, and the restore ends at
        // once. Otherwise restoring stays set and onPaymentTransactionUpdated ends it with the
        // last awaited purchase.
        if (payment::takeRestoreList(pendingRestoreIds, finishedRestoreIds, ids))
        {
            restoring = false;
            onRestoreDone(true);
        }
    }

    void onRestoreFailed()
    {
        restoring = false;
        onRestoreDone(false);
    }

    // Without a wallet a successful restore completes the run here. With one the run goes on with
    // a wallet fetch, whose answer sets initialized and calls the game. After a failure
    // initialized keeps its value: false when the restore was part of a start, true when the game
    // asked for it later.
    void onRestoreDone(bool success)
    {
        std::string failure = kRestoreFailed;
        if (success && !wallet)
        {
            endRun();
            initialized = true;
            if (restoreSuccess)
                postEvent([call = restoreSuccess, name = providerName] { call(name); });
            return;
        }
        if (success)
        {
            try
            {
                fetchWalletInto(restoreSuccess, restoreError);
                return;
            }
            catch (const std::exception& e)
            {
                // A fetch that could not be sent fails the restore too, with its own text in place
                // of the general one.
                failure = e.what();
            }
        }
        endRun();
        postError(restoreError, ERROR_FAILED, failure);
    }

    // Sends the consumption of a recorded id; the record goes once the service has answered for good
    // (consumed, refused or not consumable), and stays for the next recovery otherwise.
    void consumePending(const std::string& voucherId, TextCallback success, ErrorCallback error)
    {
        wallet->consumeVoucher(
            voucherId,
            [weak = weak_from_this(), success](const std::string& id, const VoucherList&) {
                auto self = weak.lock();
                // The wallet may have been dropped for another provider while the request was
                // under way.
                if (!self || !self->wallet)
                    return;
                self->wallet->removePendingVoucherId(id);
                if (success)
                    self->postEvent([success, id] { success(id); });
            },
            [weak = weak_from_this(), error, voucherId](int code, const std::string& message) {
                auto self = weak.lock();
                if (!self || !self->wallet)
                    return;
                // Example: code -5 or -2 removes the record, as asking again would change nothing.
                // Any other code, such as one for a lost connection, leaves it for the next
                // recovery. The error callback runs in either case.
                if (code == kWalletRefused || code == kWalletNotConsumable)
                    self->wallet->removePendingVoucherId(voucherId);
                self->postError(error, ERROR_FAILED, message);
            });
    }

    // Consumptions whose answer was lost in an earlier run are sent again; each outcome reaches the
    // recovery listener. The wallet's list never holds a recorded id, so it is not looked at.
    void recoverPendingVouchers()
    {
        if (!wallet)
            return;
        for (const std::string& id : wallet->getPendingVoucherIds())
            consumePending(id, recoveredSuccess, recoveredError);
    }

    // The service counts as initialised and the run is over before the reward catalog is asked
    // for. The game's callback waits for that catalog, so reward products are there when success
    // is called.
    void onInitializeCompleted(const TextCallback& success, const ErrorCallback& error)
    {
        initialized = true;
        recoverPendingVouchers();
        endRun();
        rewardCatalog->fetch(
            kRewardProvider,
            [weak = weak_from_this(), success](const ProductList& products) {
                auto self = weak.lock();
                if (!self)
                    return;
                // Stored whether or not there is a callback, since getRewardProducts reads this
                // list.
                self->rewardProducts = products;
                if (success && self->wallet)
                    self->postEvent([success, name = self->wallet->getProvider()] { success(name); });
            },
            [weak = weak_from_this(), error](const std::string& message) {
                if (auto self = weak.lock())
                    self->postError(error, ERROR_FAILED, message);
            });
    }

    // Fetches the wallet for the game's own request as well as for the end of a restore. Both end
    // in onWalletFetched or onWalletError, which close the run.
    void fetchWalletInto(TextCallback success, ErrorCallback error)
    {
        wallet->fetch(
            [weak = weak_from_this(), success](const VoucherList&) {
                if (auto self = weak.lock())
                    self->onWalletFetched(success);
            },
            [weak = weak_from_this(), error](int number, const std::string& message) {
                if (auto self = weak.lock())
                    self->onWalletError(error, number, message, ERROR_FAILED);
            });
    }

    void onWalletFetched(const TextCallback& success)
    {
        // The first wallet after a start with a restore completes the initialisation, and the
        // pending vouchers are sent again at that point. Later fetches skip this, so they do not
        // repeat consumptions still under way.
        if (!initialized)
        {
            initialized = true;
            recoverPendingVouchers();
        }
        endRun();
        if (success)
            postEvent([this, success] {
                if (wallet)
                    success(wallet->getProvider());
            });
    }

    // The wallet's own error number is not passed on; the game gets the given code and the
    // message.
    void onWalletError(const ErrorCallback& error, int, const std::string& message, ErrorCode code)
    {
        endRun();
        postError(error, code, message);
    }

    // Ends an initialisation that failed before the restore or wallet step. initialized needs no
    // change, as initialize has already set it to false.
    void onPaymentError(ErrorCode code, const std::string& message)
    {
        endRun();
        if (initError)
            postEvent([this, code, message] {
                if (initError)
                    initError(code, message);
            });
    }
};

// The last release hands the deletion to a detached task, because the destructor may wait up to
// 1000 milliseconds and would otherwise hold up the caller, usually the game thread.
Payment::Payment(std::shared_ptr<IdentitySessionBase> session, CatalogBackend backend,
                 const std::string& bundleId, const std::string& providerName, bool walletMode)
    : m_impl(new Impl(std::move(session), backend, bundleId, providerName, walletMode),
             [](Impl* impl) { TaskDispatcher::runDetached([impl] { delete impl; }); })
{
}

// No deleter of its own: the implementation is destroyed on the thread that gives up the last
// reference.
Payment::Payment(const std::string& catalogJson, const std::string& providerName)
    : m_impl(std::make_shared<Impl>(catalogJson, providerName))
{
}

Payment::~Payment() = default;

bool Payment::isStoreAvailable()
{
    return true;
}

std::vector<std::string> Payment::getAvailableProviders()
{
    return payment::getAvailableProviders();
}

// Needs no Payment object: it reads what an earlier provider selection or catalog reload has
// stored for the bundle and provider.
Payment::ProductList Payment::getCachedProducts(const std::string& bundleId, const std::string& providerName)
{
    return payment::getCachedProducts(bundleId, providerName);
}

int Payment::initialize(TextCallback success, ErrorCallback error, InfoCallback purchaseListener)
{
    return m_impl->initialize(std::move(success), std::move(error), std::move(purchaseListener));
}

int Payment::buy(const Product& product, InfoCallback success, PurchaseErrorCallback error, InfoCallback onStatus)
{
    return m_impl->buy(product, std::move(success), std::move(error), std::move(onStatus), nullptr);
}

// transactionId is written only when the result is kStarted; otherwise it keeps the caller's
// value.
int Payment::buy(const Product& product, InfoCallback success, PurchaseErrorCallback error,
                 std::string& transactionId, InfoCallback onStatus)
{
    return m_impl->buy(product, std::move(success), std::move(error), std::move(onStatus), &transactionId);
}

int Payment::restore(TextCallback success, ErrorCallback error, InfoCallback purchaseListener)
{
    return m_impl->restore(std::move(success), std::move(error), std::move(purchaseListener));
}

bool Payment::isInitialized() const
{
    return m_impl->initialized;
}

int Payment::getStatus() const
{
    return m_impl->status;
}

// The name comes from the provider itself and is empty when there is none, whatever name the
// constructor was given.
std::string Payment::getProviderName() const
{
    return m_impl->provider ? m_impl->provider->getName() : std::string();
}

// The product plays no part: the answer says whether the provider can buy at all at the moment.
bool Payment::canBuy(const Product&) const
{
    return m_impl->canBuy();
}

const Payment::ProductList& Payment::getProducts() const
{
    return m_impl->getProducts();
}

const Payment::ProductList& Payment::getRewardProducts() const
{
    return m_impl->getRewardProducts();
}

int Payment::fetchWallet(TextCallback success, ErrorCallback error)
{
    return m_impl->fetchWallet(std::move(success), std::move(error));
}

const Payment::VoucherList& Payment::getVouchers() const
{
    return m_impl->getVouchers();
}

int Payment::reloadCatalog(TextCallback success, ErrorCallback error)
{
    return m_impl->reloadCatalog(std::move(success), std::move(error));
}

int Payment::consumeVoucher(const Voucher& voucher, TextCallback success, ErrorCallback error)
{
    return m_impl->consumeVoucher(voucher, std::move(success), std::move(error));
}

// To be set before initialize: the recovery runs inside that run and copies the callbacks as they
// are then. Outcomes with an empty callback are not reported.
void Payment::setVoucherRecoveryListener(TextCallback consumed, ErrorCallback failed)
{
    m_impl->recoveredSuccess = std::move(consumed);
    m_impl->recoveredError = std::move(failed);
}

void Payment::setSilentRestore()
{
    // Without a provider the call has no effect and is not remembered.
    if (m_impl->provider)
        m_impl->provider->setAutoConfirm();
}

// Takes effect at once for checks that have not started; one already under way answers through the
// function it was given. An empty check turns checking off.
void Payment::setReceiptCheck(ReceiptCheck check)
{
    m_impl->receiptCheck = std::move(check);
    m_impl->installReceiptCheck();
}

// The parameters match what installReceiptCheck hands to a receipt check, so the game can build
// its check on this call.
int Payment::verifyReceipt(const std::string& receipt, const std::string& storeProductId,
                           const std::string& storeTransactionId, ReceiptCallback done)
{
    return m_impl->verifyReceipt(receipt, storeProductId, storeTransactionId, std::move(done));
}

int Payment::verifyCode(const std::string& code, TextCallback success, ErrorCallback error)
{
    return m_impl->verifyCode(code, std::move(success), std::move(error));
}

int Payment::redeemCode(const std::string& code, CodeCallback success, ErrorCallback error)
{
    return m_impl->redeemCode(code, std::move(success), std::move(error));
}

int Payment::sendGift(const std::string& rewardId, const std::string& targetAccountId, TextCallback success,
                      ErrorCallback error)
{
    return m_impl->sendGift(rewardId, targetAccountId, std::move(success), std::move(error));
}

int Payment::verifyReward(const std::string& rewardId, RewardCallback success, ErrorCallback error)
{
    return m_impl->verifyReward(rewardId, std::move(success), std::move(error));
}

int Payment::reportReward(const std::string& rewardId, TextCallback success, ErrorCallback error)
{
    return m_impl->reportReward(rewardId, std::move(success), std::move(error));
}

int Payment::deliverReward(const std::string& rewardId, TextCallback success, ErrorCallback error)
{
    return m_impl->deliverReward(rewardId, std::move(success), std::move(error));
}

void Payment::relayTextInt(void*, const std::string&, int) {}
void Payment::relayText(void*, const std::string&) {}
void Payment::relayPurchaseStatus(void*, const Info&) {}
void Payment::relayPurchaseError(void*, ErrorCode, const Info&) {}
void Payment::relayTextText(void*, const std::string&, const std::string&) {}
void Payment::relayPurchaseSuccess(void*, const Info&) {}
void Payment::relayError(void*, ErrorCode, const std::string&) {}

} // namespace hxn
