#pragma once
// The attribution bridge: connects the game to another firm's attribution SDK through an adapter class
// looked up by name ("<name>Sdk") in the registry of adapter classes. The SDK named "Adjust" loads at once;
// any other loads when the session configuration enables it ("<name>Enabled"). The bridge translates the
// game's event numbers into the SDK's event tokens, reports sales, and reports completed store purchases
// (purchaseTrackingEvent) with their receipts. Without an adapter class every call does nothing.
// Everything runs on the game thread.
#include "Vortel/modules/lang/Event.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hxn
{

class Configuration;
class IdentitySessionBase;

// The adapter class of an attribution SDK: the five messages the bridge sends.
class AppTrackAdapter
{
public:
    virtual ~AppTrackAdapter();
    virtual bool isEnabledByDefault() = 0;
    virtual void load(const std::string& appToken, const std::string& publisherId, bool debugMode) = 0;
    virtual void event(const std::string& token) = 0;
    virtual void sale(const std::string& saleToken, const std::string& amount,
                      const std::string& currency) = 0;
    virtual void saleWithReceipt(const std::string& saleToken, const std::string& amount,
                                 const std::string& currency, const std::vector<uint8_t>& receipt,
                                 const std::string& transactionId) = 0;
};

// The adapter classes the application contains, by class name; empty unless one is registered.
using AppTrackAdapterFactory = std::function<std::shared_ptr<AppTrackAdapter>()>;
void registerAppTrackAdapterClass(const std::string& className, AppTrackAdapterFactory factory);
void unregisterAppTrackAdapterClass(const std::string& className);
std::shared_ptr<AppTrackAdapter> makeAppTrackAdapter(const std::string& className);

// Raised by the store's payment provider for a completed purchase: amount, currency, transaction state,
// receipt data, transaction identifier (copies of the provider's values). Delivered during the pump.
using PurchaseTrackingSignature = void(std::string, std::string, long, std::vector<uint8_t>, std::string);
const lang::event::Event<PurchaseTrackingSignature>& purchaseTrackingEvent();

class AppTrackSdk
{
public:
    AppTrackSdk();
    ~AppTrackSdk();
    AppTrackSdk(const AppTrackSdk&) = delete;
    AppTrackSdk& operator=(const AppTrackSdk&) = delete;

    bool isEnabledByDefault(const std::string& name);
    void load(const std::string& name, const std::string& appToken, const std::string& publisherId,
              bool debug);
    void event(const std::string& token);
    void sale(const std::string& amount, const std::string& currency);
    // Keeps the token and enrols this SDK for purchases.
    void setSaleToken(const std::string& token);

    // Inspection: the number of SDKs enrolled for purchases.
    static size_t purchaseTrackingCount();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

class AppTrack
{
public:
    struct Params
    {
        std::string name;
        std::string publisherId;
        std::string appToken;
    };
    using Event = int; // 0 is the sale event
    using EventTokens = std::map<Event, std::string>;

    AppTrack(std::shared_ptr<IdentitySessionBase> session, const Params& params, bool debug);
    ~AppTrack();
    AppTrack(const AppTrack&) = delete;
    AppTrack& operator=(const AppTrack&) = delete;

    void trackEvent(Event event);
    void trackEventToken(const std::string& token);
    void trackSale(const std::string& amount, const std::string& currency);
    void setEventTokens(const EventTokens& tokens);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
