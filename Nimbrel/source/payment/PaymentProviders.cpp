/*
 * Keeps a process-wide map of live payment providers and hands out the one that fits a name and
 * catalog, making it on the first request. A lookup and the creation that may follow run under one
 * lock, so two callers asking for the same pair get the same object. An entry holds its provider
 * until releasePaymentProvider erases it; code that drops its own pointer without that call leaves
 * the provider alive here.
 */
#include "Nimbrel/source/payment/PaymentProviders.h"

#include "Nimbrel/source/payment/SimulatorPaymentProvider.h"
#include "Nimbrel/source/payment/StorePaymentProvider.h"

#include <map>
#include <mutex>

namespace hxn::payment
{

namespace
{

struct Registry
{
    std::recursive_mutex mutex;
    // The key is the owning pointer and the value is the name it was asked for by, since one name
    // may have several providers, one for each catalog.
    std::map<std::shared_ptr<PaymentProvider>, std::string> providers; // ordered by address
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The store's payment class exists on this system.
bool storeExists()
{
    return store::StoreStandIn::IsEnabled();
}

} // namespace

std::vector<std::string> getAvailableProviders()
{
    static const std::vector<std::string> available = []
    {
        std::vector<std::string> names;
        if (storeExists())
            names.push_back(StorePaymentProvider::name());
        names.push_back(SimulatorPaymentProvider::name());
        return names;
    }();
    return available;
}

std::shared_ptr<PaymentProvider> getPaymentProvider(const std::string& name,
                                                    const std::shared_ptr<CatalogService>& catalog)
{
    const std::string wanted = name.empty() ? StorePaymentProvider::name() : name;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // Without a catalog the name alone decides, and the first match in address order wins, not the
    // oldest.
    for (const auto& [provider, providerName] : r.providers)
        if (providerName == wanted && (!catalog || provider->getCatalog() == catalog))
            return provider;
    if (!catalog)
        return nullptr;
    std::shared_ptr<PaymentProvider> made;
    if (wanted == StorePaymentProvider::name() && storeExists())
        made = std::make_shared<StorePaymentProvider>(catalog);
    else if (wanted == SimulatorPaymentProvider::name())
        made = std::make_shared<SimulatorPaymentProvider>(catalog);
    if (made)
        r.providers.emplace(made, wanted);
    return made;
}

void releasePaymentProvider(const std::shared_ptr<PaymentProvider>& provider)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.providers.erase(provider);
}

bool isStoreAvailable()
{
    return true;
}

} // namespace hxn::payment
