#include "Nimbrel/source/catalog/Catalogs.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <mutex>

namespace hxn
{

namespace catalogstate
{

// The state both catalogs share: the list, its lock and the service that carries their work.
struct CatalogState
{
    std::shared_ptr<IdentitySessionBase> session;
    CatalogService::ProductList products;
    mutable std::recursive_mutex mutex;
    core::AsyncServiceBase* service = nullptr;

    CatalogService::ProductList copy() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return products;
    }
};

} // namespace catalogstate

namespace
{

using util::JSON;
using ProductList = CatalogService::ProductList;

constexpr const char* kFailed = "Failed to fetch catalog: ";

std::string statusFailure(int status)
{
    return "HTTP status " + std::to_string(status);
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

void postSuccess(core::AsyncServiceBase* service, const CatalogService::SuccessCallback& success,
                 ProductList list)
{
    if (success && service)
        service->postEvent([success, list = std::move(list)] { success(list); });
}

void postError(core::AsyncServiceBase* service, const CatalogService::ErrorCallback& error,
               const std::string& what)
{
    if (error && service)
        service->postEvent([error, message = kFailed + what] { error(message); });
}

// Sends the GET; the answer is applied on the game thread by apply, which returns the new list or raises.
template <class Impl, class Apply>
void sendFetch(const std::shared_ptr<Impl>& impl, const ServiceRequest& request,
               CatalogService::SuccessCallback success, CatalogService::ErrorCallback error, Apply apply)
{
    core::AsyncServiceBase* service = impl->service;
    const std::weak_ptr<Impl> weak = impl;
    service->sessionHttpGet(
        impl->session, request,
        [weak, service, success, error, apply](const net::HttpResponse&& response)
        {
            const int status = response.statusCode;
            std::string body = response.body;
            service->postEvent(
                [weak, service, success, error, apply, status, body = std::move(body)]
                {
                    const std::shared_ptr<Impl> self = weak.lock();
                    if (!self)
                        return;
                    if (!isSuccess(status))
                    {
                        postError(service, error, statusFailure(status));
                        return;
                    }
                    std::lock_guard<std::recursive_mutex> lock(self->mutex);
                    try
                    {
                        self->products = apply(*self, body);
                    }
                    catch (const std::exception& e)
                    {
                        postError(service, error, e.what());
                        return;
                    }
                    postSuccess(service, success, self->products);
                });
        },
        [service, error](const net::HttpError&& failure) { postError(service, error, failure.message); });
}

void requireSession(const std::shared_ptr<IdentitySessionBase>& session)
{
    if (!session)
        throw Exception("Catalog: Identity is null.");
}

// The shared catalog's reading: text that is not JSON is an empty list.
ProductList readCatalogText(const std::string& text)
{
    JSON root;
    try
    {
        root = JSON::parse(text);
    }
    catch (const JSON::ParseError&)
    {
        return {};
    }
    return catalog::parseProducts(std::move(root));
}

} // namespace

ProductList catalog::parseProducts(JSON root)
{
    JSON* list = root.tryGetArray("products");
    if (!list)
    {
        root.checkType(JSON::Type::Array);
        list = &root;
    }
    ProductList products;
    products.reserve(list->getArray().size());
    // Each element reads as the product's JSON text would; the answer's texts move into the products.
    for (JSON& element : list->getArray())
        products.push_back(Payment::Product::fromValue(std::move(element)));
    return products;
}

class ApCatalog::Impl : public catalogstate::CatalogState
{
public:
    std::string bundleId;
    bool sendUpdate = false;
};

ApCatalog::ApCatalog(std::shared_ptr<IdentitySessionBase> session, const std::string& bundleId,
                     core::AsyncServiceBase* service)
    : m_impl(std::make_shared<Impl>())
{
    requireSession(session);
    m_impl->session = std::move(session);
    m_impl->bundleId = bundleId;
    m_impl->service = service;
}

ApCatalog::~ApCatalog() = default;

void ApCatalog::fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error)
{
    ServiceRequest request("apcatalog", "1", "providers/" + providerName + "/products", true);
    if (!m_impl->bundleId.empty())
        request.addParameter({"bundleId", m_impl->bundleId});
    sendFetch(m_impl, request, std::move(success), std::move(error),
              [](Impl& self, const std::string& body)
              {
                  const JSON root = JSON::parse(body);
                  if (const JSON* flag = root.tryGet<JSON::Type::Bool>("sendUpdate"))
                      self.sendUpdate = flag->getBool();
                  return catalog::parseProducts(std::move(root));
              });
}

ProductList ApCatalog::getProducts() const
{
    return m_impl->copy();
}

bool ApCatalog::shouldSendUpdate() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->sendUpdate;
}

void ApCatalog::updateCatalog(const std::string& providerName, const ProductList& products,
                              const std::vector<std::string>& notFoundIds)
{
    if (products.empty())
        return;
    const Payment::Product& first = products.front();
    const bool currencyMode = !first.getCurrencyCode().empty() && !first.getUnformattedPrice().empty();
    const bool countryMode =
        !currencyMode && !first.getCountryCode().empty() && !first.getLocalizedPrice().empty();
    if ((!currencyMode && !countryMode) || !shouldSendUpdate())
        return;
    try
    {
        JSON body(JSON::object_type{});
        if (!m_impl->bundleId.empty())
            body["bundleId"] = m_impl->bundleId;
        if (currencyMode)
            body["currencyCode"] = first.getCurrencyCode();
        else
            body["countryCode"] = first.getCountryCode();
        JSON list(JSON::array_type{});
        for (const Payment::Product& p : products)
        {
            JSON entry(JSON::object_type{});
            entry["storeProductId"] = p.getProviderProductId();
            entry["storeProductName"] = p.getName();
            entry["storeProductDescription"] = p.getDescription();
            entry["consumable"] = p.getProductType() == Payment::Product::CONSUMABLE;
            entry["storeProductPrice"] = currencyMode ? p.getUnformattedPrice() : p.getLocalizedPrice();
            list.getArray().push_back(std::move(entry));
        }
        body["products"] = std::move(list);
        JSON notFound(JSON::array_type{});
        for (const std::string& id : notFoundIds)
            notFound.getArray().emplace_back(id);
        body["notFoundStoreProductIds"] = std::move(notFound);
        ServiceRequest request("apcatalog", "1", "providers/" + providerName + "/products", true);
        request.setBody(JsonBody(body));
        m_impl->service->sessionHttpPost(
            m_impl->session, request, [](const net::HttpResponse&&) {}, [](const net::HttpError&&) {});
    }
    catch (const std::exception&)
    {
        // The report is a courtesy to the service: nothing depends on it.
    }
}

class Catalog::Impl : public catalogstate::CatalogState
{
public:
    std::string clientBundleId;
};

Catalog::Catalog(std::shared_ptr<IdentitySessionBase> session, const std::string& clientBundleId,
                 core::AsyncServiceBase* service)
    : m_impl(std::make_shared<Impl>())
{
    requireSession(session);
    m_impl->session = std::move(session);
    m_impl->clientBundleId = clientBundleId;
    m_impl->service = service;
}

Catalog::Catalog(const std::string& json, core::AsyncServiceBase* service) : m_impl(std::make_shared<Impl>())
{
    m_impl->products = readCatalogText(json);
    m_impl->service = service;
}

Catalog::~Catalog() = default;

void Catalog::fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error)
{
    if (!m_impl->session)
    {
        postSuccess(m_impl->service, success, m_impl->copy());
        return;
    }
    ServiceRequest request("catalog", "3.0", "products", false);
    request.addParameter({"provider", providerName});
    if (!m_impl->clientBundleId.empty())
        request.addParameter({"clientBundleId", m_impl->clientBundleId});
    sendFetch(m_impl, request, std::move(success), std::move(error),
              [](Impl&, const std::string& body) { return readCatalogText(body); });
}

ProductList Catalog::getProducts() const
{
    return m_impl->copy();
}

} // namespace hxn
