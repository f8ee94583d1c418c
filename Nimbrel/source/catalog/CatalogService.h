#pragma once
// hxn::CatalogService: the catalog a payment provider takes its products from. fetch completes later,
// on the game thread, with exactly one of its two callbacks; updateCatalog hands the provider's final
// list (and the ids its store does not offer) back to the catalog.
#include "Nimbrel/source/catalog/Product.h"

#include <functional>
#include <string>
#include <vector>

namespace hxn
{

class CatalogService
{
public:
    using ProductList = std::vector<Payment::Product>;
    using SuccessCallback = std::function<void(const ProductList&)>;
    using ErrorCallback = std::function<void(const std::string&)>;

    virtual ~CatalogService() = default;
    virtual void fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error) = 0;
    // A copy of the list of the last successful answer.
    virtual ProductList getProducts() const = 0;
    virtual void updateCatalog(const std::string& providerName, const ProductList& products,
                               const std::vector<std::string>& notFoundIds) = 0;
    virtual bool shouldSendUpdate() const = 0;
};

} // namespace hxn
