#pragma once
// hxn::Payment::Product: one product the payment service sells. It joins the catalog's description
// (ids, type, reference name and price, provider and client data), the store's data merged in later
// (name, description, prices, currency) and its own JSON form, read back from the registry cache.
// A value: copies go through the JSON form.
#include "Nimbrel/source/payment/Payment.h"

#include <map>
#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class Payment::Product
{
public:
    enum ProductType : int32_t
    {
        CONSUMABLE = 0,
        NONCONSUMABLE = 1
    };

    // Text that is not JSON logs one error and gives an empty product; JSON without a required member
    // ("productId", or "productType" without "consumable") raises the JSON error of the access.
    explicit Product(const std::string& json);
    // The same reading from a value already parsed (a catalog answer's element).
    static Product fromValue(const util::JSON& value);
    // The same, taking the value's texts.
    static Product fromValue(util::JSON&& value);
    Product(const Product& other);
    // A product moved from may only be assigned to or destroyed.
    Product(Product&& other) noexcept;
    Product& operator=(Product&& other) noexcept;
    Product& operator=(const Product& other);
    ~Product();

    const std::string& getProductId() const;
    const std::string& getId() const { return getProductId(); }
    const std::string& getProviderProductId() const;
    const std::string& getProductToken() const;
    const std::string& getName() const;
    const std::string& getReferenceName() const;
    const std::string& getLocalizedPrice() const;
    const std::string& getUnformattedPrice() const;
    const std::string& getCurrencyCode() const;
    const std::string& getCountryCode() const;
    const std::string& getDescription() const;
    const std::string& getProviderDataJson() const;
    const std::string& getClientDataJson() const;
    ProductType getProductType() const;
    float getReferencePrice() const;
    const std::map<std::string, std::string>& getProviderData() const;
    const std::map<std::string, std::string>& getClientData() const;

    // The compact JSON text the JSON constructor reads back field for field.
    std::string toJson() const;
    static std::string productTypeToString(ProductType type);

    // The store's view of the product.
    void setProviderInfo(const std::string& name, const std::string& localizedPrice,
                         const std::string& description, const std::string& unformattedPrice = std::string(),
                         const std::string& currencyCode = std::string(),
                         const std::string& countryCode = std::string());

    class Impl;

private:
    explicit Product(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
