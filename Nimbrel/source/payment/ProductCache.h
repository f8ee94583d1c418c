#pragma once
// The registry cache of the payment service's product lists: the last list each provider offered, kept
// per bundle id so that the game can show prices before the service is initialised (or offline).
// Layout: root["com.tazel.payment"][bundleId + ":" + provider]["products"], an array of the products'
// JSON forms in the provider's order.
#include "Nimbrel/source/catalog/Product.h"

#include <string>
#include <vector>

namespace util
{
class JSON;
}

namespace hxn::payment
{

// The payment service's object in the registry root ("com.tazel.payment"), made (and the root with it)
// when missing or of another kind. Call it while a registry accessor is open.
util::JSON& registryRecord(util::JSON& root);

// Replaces the entry of the bundle id and provider name with the products.
void cacheProducts(const std::string& bundleId, const std::string& providerName,
                   const std::vector<Payment::Product>& products);
// The stored list; an empty provider name reads the first available provider. Empty when the owner
// object, the entry or its "products" is missing; "products" of another type raises util::JSON::BadType.
std::vector<Payment::Product> getCachedProducts(const std::string& bundleId,
                                                const std::string& providerName = std::string());

} // namespace hxn::payment
