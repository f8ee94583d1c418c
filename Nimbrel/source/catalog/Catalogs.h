#pragma once
// The two catalogs the payment service can take its products from:
// - hxn::ApCatalog, the provider catalog ("apcatalog" 1, per application and store provider), which
//   reports the store's view of the products back when its last answer asked for it ("sendUpdate");
// - hxn::Catalog, the shared catalog ("catalog" 3.0, "products?provider="), which never reports back and
//   can also be built offline from JSON text.
// Answers are applied on the game thread and every callback runs there, from the pump; a failed fetch,
// an answer with a status outside 2xx among them, keeps the list of the last good answer.
#include "Nimbrel/source/catalog/CatalogService.h"

#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class IdentitySessionBase;
namespace core
{
class AsyncServiceBase;
}

class ApCatalog : public CatalogService
{
public:
    // Raises hxn::Exception "Catalog: Identity is null." without a session. The service sends the
    // requests and posts the callbacks; it must outlive the catalog's pending work or stop first.
    ApCatalog(std::shared_ptr<IdentitySessionBase> session, const std::string& bundleId,
              core::AsyncServiceBase* service);
    ~ApCatalog() override;

    void fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error) override;
    ProductList getProducts() const override;
    // Reports the store's names, descriptions and prices (and the ids it does not know) when the last
    // answer asked for it.
    void updateCatalog(const std::string& providerName, const ProductList& products,
                       const std::vector<std::string>& notFoundIds) override;
    bool shouldSendUpdate() const override;

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

class Catalog : public CatalogService
{
public:
    Catalog(std::shared_ptr<IdentitySessionBase> session, const std::string& clientBundleId,
            core::AsyncServiceBase* service);
    // Offline: the list of the text (an answer's form) at once; text that is not JSON gives an empty list,
    // JSON of the wrong shape raises its util::JSON error.
    Catalog(const std::string& json, core::AsyncServiceBase* service);
    ~Catalog() override;

    void fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error) override;
    ProductList getProducts() const override;
    void updateCatalog(const std::string&, const ProductList&, const std::vector<std::string>&) override {}
    bool shouldSendUpdate() const override { return false; }

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

namespace catalog
{
// The products of a catalog answer: its "products" array, or the root itself when that is an array.
// Raises util::JSON::BadType for another root and the product's JSON error for a product without its
// required members.
CatalogService::ProductList parseProducts(util::JSON root);
} // namespace catalog

} // namespace hxn
