#pragma once
// The provider registry: which payment providers this device offers, one provider per (name, catalog)
// kept alive process-wide until released. The only place that knows the concrete provider classes.
#include <memory>
#include <string>
#include <vector>

namespace hxn
{
class CatalogService;
}

namespace hxn::payment
{

class PaymentProvider;

// "iOSStore" when the platform store exists, then "Simulator"; built once.
std::vector<std::string> getAvailableProviders();
// The registered provider of the name (an empty name is "iOSStore") for the catalog, made when there is
// none; without a catalog the first registered one of the name, or null. Null for an unknown name.
std::shared_ptr<PaymentProvider> getPaymentProvider(const std::string& name,
                                                    const std::shared_ptr<CatalogService>& catalog);
void releasePaymentProvider(const std::shared_ptr<PaymentProvider>& provider);
bool isStoreAvailable();

} // namespace hxn::payment
