// The maker's payment service as the game calls it: start-up with the provider and catalog names, the
// product list and the voucher wallet, purchases, restores, voucher consumption and reward codes. It is
// the game's own interface, kept apart from the SDK's headers like the ads and asset services: whoever
// starts the services installs a factory on the services manager, which makes one payment object per
// start of the purchase manager. Every answer arrives through the callbacks given, on the main thread
// (in the services' pump or inside the call).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace game
{
struct PaymentProduct
{
    std::string id; // the client product identifier
    std::string name;
    std::string localizedPrice;
    double price = 0.0;
    std::map<std::string, std::string> providerData;
    int32_t type = 0; // 1: not consumable
};

struct PaymentVoucher
{
    std::string id;
    std::string productId;
    bool consumable = false;
};

class Payment
{
public:
    // Results of the calls: 0 started; anything else is the reason nothing was started.
    static constexpr int32_t kStarted = 0;
    static constexpr int32_t kNoSession = 6;
    // Status bit: a payment provider is available.
    static constexpr int32_t kStatusProviderAvailable = 1;

    using TextCallback = std::function<void(const std::string&)>;
    using ErrorCallback = std::function<void(int32_t code, const std::string& message)>;
    using DoneCallback = std::function<void()>;
    using FlagCallback = std::function<void(bool)>;

    virtual ~Payment() = default;
    // Success gets the provider texts; the purchase listener gets the product identifier of every
    // purchase the store completes outside a buy call (a deferred or restored one).
    virtual int32_t initialize(TextCallback success, ErrorCallback error, TextCallback purchaseListener) = 0;
    virtual int32_t getStatus() const = 0;
    virtual std::string getProviderName() const = 0;
    virtual bool canBuy() const = 0;
    virtual std::vector<PaymentProduct> getProducts() const = 0;
    virtual std::vector<PaymentVoucher> getVouchers() const = 0;
    virtual int32_t fetchWallet(DoneCallback success, ErrorCallback error) = 0;
    // Success gets the bought product's identifier, finished whether the purchase went through.
    virtual int32_t buy(const std::string& productId, TextCallback success, ErrorCallback error,
                        FlagCallback finished) = 0;
    virtual int32_t consumeVoucher(const std::string& voucherId, DoneCallback success, ErrorCallback error) = 0;
    virtual int32_t restore(DoneCallback success, ErrorCallback error) = 0;
    virtual int32_t redeemCode(const std::string& code, DoneCallback success, ErrorCallback error) = 0;
    virtual int32_t verifyCode(const std::string& code, DoneCallback success, ErrorCallback error) = 0;
    // Delivers the answers due (the services' per-frame pump); a service that answers inside its calls
    // has nothing to do here.
    virtual void pump() {}
};

// Makes the payment object for a provider setting (empty: the platform's default) and a catalog name;
// null when it cannot (no session).
using PaymentFactory = std::function<Payment*(const std::string& provider, const std::string& catalog)>;
// Installs the factory (empty: none, so no payment object is made).
void SetPaymentFactory(PaymentFactory factory);
} // namespace game
