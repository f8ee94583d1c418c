#pragma once
// The game's payment service answered by the SDK's payment service (hxn::Payment) in its local form: the
// catalog is a text the bundle ships (a text asset named after the catalog), purchases go through the
// payment provider the build names (none: the platform store) and every answer is delivered in the
// game's services pump, which runs the SDK's pump. The local service keeps no voucher wallet, so this
// one does: each purchase the store completes becomes a voucher (consumable as its product is) that the
// game fetches and consumes; the vouchers not consumed yet are kept in a file of the player's documents
// folder, so a purchase that ends just before the player stops is delivered at the next start. Reward
// codes go to the SDK's online payment service of the services' session (the code service): a code
// checked answers with the product it grants; a code redeemed becomes a voucher of that product here, so
// the game's next wallet fetch delivers it. Without a code service, codes are refused as not available.
// Online, a store purchase the services can check is accepted only once they found it in the store's
// signed receipt.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/services/Payment.h"

namespace hxn
{
class Payment;
}

class SdkPayment final : public game::Payment
{
public:
    // Raises what hxn::Payment raises for a catalog it cannot use.
    SdkPayment(const std::string& catalogJson, const std::string& provider, std::string walletFile);
    ~SdkPayment() override;
    SdkPayment(const SdkPayment&) = delete;
    SdkPayment& operator=(const SdkPayment&) = delete;

    int32_t initialize(TextCallback success, ErrorCallback error, TextCallback purchaseListener) override;
    int32_t getStatus() const override;
    std::string getProviderName() const override;
    bool canBuy() const override;
    std::vector<game::PaymentProduct> getProducts() const override;
    std::vector<game::PaymentVoucher> getVouchers() const override { return m_vouchers; }
    int32_t fetchWallet(DoneCallback success, ErrorCallback error) override;
    int32_t buy(const std::string& productId, TextCallback success, ErrorCallback error,
                FlagCallback finished) override;
    int32_t consumeVoucher(const std::string& voucherId, DoneCallback success, ErrorCallback error) override;
    int32_t restore(DoneCallback success, ErrorCallback error) override;
    int32_t redeemCode(const std::string& code, DoneCallback success, ErrorCallback error) override;
    int32_t verifyCode(const std::string& code, DoneCallback success, ErrorCallback error) override;
    void pump() override;

    // The online payment service codes go to (asked at each code; null: none, codes not available).
    using CodeService = std::function<hxn::Payment*()>;
    void setCodeService(CodeService service) { m_codeService = std::move(service); }
    // Whether the game plays offline (no services server named): a purchase's store receipt is then taken
    // as the store reported it, as it is online while there is no session or the services cannot be
    // reached. Otherwise the services check it through the code service's session: refused, the purchase
    // fails; answered with a fault, it waits, saved, and is checked again. Not set: offline.
    void setOffline(std::function<bool()> offline) { m_offline = std::move(offline); }
    // Runs at each pump before the answers (the player starts the code service there once a session exists).
    void setPumpHook(std::function<void()> hook) { m_pumpHook = std::move(hook); }

    // The error code of an answer this service gives itself (an unknown voucher, a refused purchase).
    static constexpr int32_t kRefused = 6;

private:
    // A purchase the store completed: its voucher is added (once per transaction) and kept.
    void AddVoucher(const std::string& transactionId, const std::string& productId);
    void LoadWallet();
    void CheckReceipt(const std::string& receipt, const std::string& storeProductId,
                      const std::string& storeTransactionId, std::function<void(int verdict)> done);
    void SaveWallet() const;
    // Runs on the next pump (answers are never given inside the call that asked).
    void Later(std::function<void()> answer);

    std::unique_ptr<hxn::Payment> m_service;
    std::string m_walletFile;
    std::vector<game::PaymentVoucher> m_vouchers;
    std::vector<std::function<void()>> m_due;
    TextCallback m_purchaseListener;
    CodeService m_codeService;
    std::function<void()> m_pumpHook;
    std::function<bool()> m_offline;
    // The product of each code the code service checked (a redemption's voucher is of that product).
    std::vector<std::pair<std::string, std::string>> m_codeProducts;
    std::string ProductOfCode(const std::string& code) const;
    // The SDK's callbacks hold this token weakly: an answer the SDK delivers after this object is gone
    // reaches nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The player's start-up: installs the payment factory, which makes an SdkPayment over the bundle's text
// asset named after the catalog; no such asset, no payment object (printed once as "payment: no catalog
// <name>"). The platform store on this machine sells the catalog's products at their reference prices.
// The SDK keeps its payment records in the player's documents folder.
void InstallPayment();
// Drops the payment object and the factory (before the engine's last clean-up).
void UninstallPayment();
