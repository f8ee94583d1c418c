/*
 * Keeps the product lists of payment providers in the registry, one entry for each pair of bundle
 * id and provider name. cacheProducts replaces an entry as a whole, getCachedProducts reads it
 * back, and both hold a RegistryAccessor while they touch the record.
 */
#include "Nimbrel/source/payment/ProductCache.h"

#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

namespace hxn::payment
{

namespace
{
constexpr const char* kOwnerKey = "com.tazel.payment";
constexpr const char* kProductsKey = "products";

std::string entryKey(const std::string& bundleId, const std::string& providerName)
{
    // "app" and "store" give "app:store"; writer and reader must build the key the same way.
    return bundleId + ":" + providerName;
}
} // namespace

using util::JSON;

JSON& registryRecord(JSON& root)
{
    if (root.type() != JSON::Type::Object && root.type() != JSON::Type::Null)
        root = JSON();
    // A missing member, or one of another type, becomes an empty object; an existing object keeps
    // its other entries.
    JSON& owner = root[kOwnerKey];
    if (owner.type() != JSON::Type::Object)
        owner = JSON(JSON::object_type{});
    return owner;
}

void cacheProducts(const std::string& bundleId, const std::string& providerName,
                   const std::vector<Payment::Product>& products)
{
    JSON::array_type list;
    list.reserve(products.size());
    // Parsed before the registry is opened, so a product that fails to parse leaves the old entry
    // in place.
    for (const Payment::Product& product : products)
        list.push_back(JSON::parse(product.toJson()));
    JSON entry(JSON::object_type{});
    entry[kProductsKey] = JSON(std::move(list));

    util::RegistryAccessor accessor;
    registryRecord(accessor.registry())[entryKey(bundleId, providerName)] = std::move(entry);
}

std::vector<Payment::Product> getCachedProducts(const std::string& bundleId, const std::string& providerName)
{
    std::string name = providerName;
    if (name.empty())
    {
        const std::vector<std::string> available = getAvailableProviders();
        if (!available.empty())
            name = available.front();
    }
    std::vector<Payment::Product> products;
    util::RegistryAccessor accessor;
    const JSON& root = accessor.registry();
    const JSON* owner = root.tryGetObject(kOwnerKey);
    // These lookups are const and add nothing to the registry; a missing entry yields an empty
    // list.
    const JSON* entry = owner ? owner->tryGetObject(entryKey(bundleId, name)) : nullptr;
    if (!entry || !entry->hasKey(kProductsKey))
        return products;
    for (const JSON& element : entry->at(kProductsKey).getArray())
        products.emplace_back(element.toString());
    return products;
}

} // namespace hxn::payment
