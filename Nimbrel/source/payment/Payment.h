#pragma once
// hxn::Payment: the payment service the game buys through. It lists the products of a catalog, buys them
// through a payment provider (the platform store or the simulator), keeps the player's voucher wallet and
// caches the last product list of each provider. Every asynchronous operation returns a result code at
// once; its outcome follows later, on the game thread, through one of its callbacks and only when the
// code is 0. Its records are declared inside it and defined beside their owners: the product in
// catalog/Product.h, the purchase info in payment/PaymentInfo.h, the voucher in wallet/Voucher.h.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Payment
{
public:
    class Product;
    class Info;
    class Voucher;
    class Impl;

    enum CatalogBackend : int
    {
        AP_CATALOG = 0,
        CATALOG = 1
    };

    enum ErrorCode : int
    {
        ERROR_PROVIDER_SELECTION = 1,
        ERROR_CANCELLED = 5,
        ERROR_FAILED = 6
    };

    // Result codes of the operations.
    static constexpr int kStarted = 0;
    static constexpr int kNotInitialized = 1;
    static constexpr int kNotAvailable = 2;
    static constexpr int kEmptyCallback = 3;
    static constexpr int kRunInProgress = 4;
    static constexpr int kFailed = 6;

    // Bits of getStatus.
    static constexpr int kStatusProviderAvailable = 1;
    static constexpr int kStatusNoRestoreAtStart = 2;
    static constexpr int kStatusWalletMode = 4;
    static constexpr int kStatusApCatalog = 8;
    static constexpr int kStatusCatalog = 16;
    static constexpr int kStatusLocal = 32;

    using TextCallback = std::function<void(const std::string&)>;
    using ErrorCallback = std::function<void(ErrorCode, const std::string&)>;
    using InfoCallback = std::function<void(const Info&)>;
    using PurchaseErrorCallback = std::function<void(ErrorCode, const Info&)>;
    // A redeemed code: the code sent and the voucher id. A verified reward: its id and next availability.
    using CodeCallback = std::function<void(const std::string& code, const std::string& voucherId)>;
    using RewardCallback = std::function<void(const std::string& rewardId, int nextAvailable)>;
    // The answer of a store receipt check: the purchase is accepted; it fails; no answer came (the purchase
    // waits, saved, and is checked again later); the services could not be reached at all (no HTTP answer:
    // the purchase waits too, unless the game's check decides otherwise, as a game playing offline does).
    enum ReceiptVerdict : int
    {
        RECEIPT_VERIFIED = 0,
        RECEIPT_REFUSED = 1,
        RECEIPT_UNANSWERED = 2,
        RECEIPT_UNREACHABLE = 3
    };
    using ReceiptCallback = std::function<void(ReceiptVerdict, const std::string& reason)>;
    // A check of a store purchase: the store's receipt (Base64), the store's product and transaction ids.
    using ReceiptCheck = std::function<void(const std::string& receipt, const std::string& storeProductId,
                                            const std::string& storeTransactionId, ReceiptCallback done)>;
    using ProductList = std::vector<Product>;
    using VoucherList = std::vector<Voucher>;

    // Online: the catalog of the backend, fetched with the session, and in wallet mode the voucher wallet.
    // Raises hxn::Exception for an empty session ("Catalog: Identity is null.") and for an unknown
    // backend. Releasing the last reference returns at once; the service goes on another thread.
    Payment(std::shared_ptr<IdentitySessionBase> session, CatalogBackend backend,
            const std::string& bundleId = std::string(), const std::string& providerName = std::string(),
            bool walletMode = true);
    // Local: the catalog of the JSON text; no session, no wallet, none of the online-only operations.
    explicit Payment(const std::string& catalogJson, const std::string& providerName = std::string());
    virtual ~Payment();
    Payment(const Payment&) = delete;
    Payment& operator=(const Payment&) = delete;

    static bool isStoreAvailable();
    static std::vector<std::string> getAvailableProviders();
    // The list stored when a provider of the bundle id was last selected; an empty provider name reads
    // the first available provider.
    static ProductList getCachedProducts(const std::string& bundleId,
                                         const std::string& providerName = std::string());

    // Selects the provider, resumes the stored purchases and, in wallet mode, fetches the wallet and the
    // "Reward" catalog; success receives the provider's name. 4 while a run is in progress, 3 for an
    // empty callback, 6 when starting fails.
    int initialize(TextCallback success, ErrorCallback error, InfoCallback purchaseListener);
    bool isInitialized() const;
    int getStatus() const;
    std::string getProviderName() const;
    bool canBuy(const Product& product) const;
    const ProductList& getProducts() const;
    const ProductList& getRewardProducts() const;
    // Buys the product; its status changes reach onStatus (when set, else the purchase-status listener)
    // before success or error. 1 before initialisation, 3 for an empty success or error, 6 when the
    // product cannot be bought.
    int buy(const Product& product, InfoCallback success, PurchaseErrorCallback error,
            InfoCallback onStatus = InfoCallback());
    int buy(const Product& product, InfoCallback success, PurchaseErrorCallback error, std::string& transactionId,
            InfoCallback onStatus = InfoCallback());
    // Restores earlier purchases; the listener then hears every later status change. 1 before
    // initialisation, 4 while a run is in progress, 6 when starting fails.
    int restore(TextCallback success = TextCallback(), ErrorCallback error = ErrorCallback(),
                InfoCallback purchaseListener = InfoCallback());
    // Refreshes the wallet; success receives the wallet's provider name. 2 without a session or wallet
    // mode, 1 before initialisation, 6 when starting fails.
    int fetchWallet(TextCallback success = TextCallback(), ErrorCallback error = ErrorCallback());
    const VoucherList& getVouchers() const;
    // Reloads the provider's catalog; success receives the provider's name. 1 before initialisation, 2
    // without a session or for the local variant, 6 when starting fails.
    int reloadCatalog(TextCallback success = TextCallback(), ErrorCallback error = ErrorCallback());
    // Consumes the voucher; success receives its id. The consumption is recorded before it is sent and
    // sent again at the next start while its answer is missing. 2 without a session or wallet mode, 1
    // before initialisation, 6 when starting fails.
    int consumeVoucher(const Voucher& voucher, TextCallback success = TextCallback(),
                       ErrorCallback error = ErrorCallback());
    // Hears the outcome of each consumption sent again at start: the voucher id when it went through,
    // the wallet's text when it failed. Set it before initialize.
    void setVoucherRecoveryListener(TextCallback consumed, ErrorCallback failed);
    void setSilentRestore();
    // The check each purchase that carries a store receipt passes before it is accepted (none, the
    // default: accepted as the store reported it). done must run on the game thread; it may run at once.
    void setReceiptCheck(ReceiptCheck check);
    // Online: asks the services whether the store receipt holds the store's purchase; done follows on the
    // game thread: verified ("OK"), refused with the services' reason (or a 4xx status), unanswered (a 5xx,
    // an answer that does not read) or unreachable (no HTTP answer) with the failure. 2 without a session,
    // 3 for an empty callback.
    int verifyReceipt(const std::string& receipt, const std::string& storeProductId,
                      const std::string& storeTransactionId, ReceiptCallback done);

    // Reward codes and gifts, online in wallet mode. Every failure after sending reaches error with code 6.
    // Verifies a reward code; success receives the product it grants. 1 before initialisation, 2 without a
    // session or wallet mode, 3 for an empty callback.
    int verifyCode(const std::string& code, TextCallback success, ErrorCallback error);
    // Redeems a reward code; success receives the code and the voucher id, error the code as its text. 2
    // without a session or wallet mode, 1 before initialisation, 3 for an empty callback.
    int redeemCode(const std::string& code, CodeCallback success, ErrorCallback error);
    // Sends the reward as a gift to another account; success receives the voucher id. 2 without a session
    // or wallet mode, 1 before initialisation; empty callbacks are allowed.
    int sendGift(const std::string& rewardId, const std::string& targetAccountId, TextCallback success = TextCallback(),
                 ErrorCallback error = ErrorCallback());
    // Verifies a reward; success receives its id and next availability (-1 when the service gives none),
    // also when the reward's limit is reached and the service says when it is next available. 1 before
    // initialisation, 2 without a session or wallet mode, 3 for an empty callback.
    int verifyReward(const std::string& rewardId, RewardCallback success, ErrorCallback error);
    // Reports a reward; success receives its id. Sent whether or not the service is initialised; 6 without
    // a session (nothing is sent); empty callbacks are allowed.
    int reportReward(const std::string& rewardId, TextCallback success = TextCallback(),
                     ErrorCallback error = ErrorCallback());
    // Delivers a reward; success receives the voucher id. 1 before initialisation, 2 without a session or
    // wallet mode; empty callbacks are allowed.
    int deliverReward(const std::string& rewardId, TextCallback success = TextCallback(),
                      ErrorCallback error = ErrorCallback());

    // Relays for a script binding: its wrapper of each operation turns the script's callback handle into
    // a function object calling one of these, which its subclass overrides. The service never calls them.
    virtual void relayTextInt(void* handle, const std::string& text, int value);
    virtual void relayText(void* handle, const std::string& text);
    virtual void relayPurchaseStatus(void* handle, const Info& info);
    virtual void relayPurchaseError(void* handle, ErrorCode code, const Info& info);
    virtual void relayTextText(void* handle, const std::string& first, const std::string& second);
    virtual void relayPurchaseSuccess(void* handle, const Info& info);
    virtual void relayError(void* handle, ErrorCode code, const std::string& message);

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace hxn
