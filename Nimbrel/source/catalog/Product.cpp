#include "Nimbrel/source/catalog/Product.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

namespace hxn
{

namespace
{

using util::JSON;

const std::string* optionalString(const JSON& root, const char* key)
{
    const JSON* member = root.tryGetString(key);
    return member ? &member->getString() : nullptr;
}

// A required text member: absent or of another kind raises the access's JSON error.
const std::string& requiredString(const JSON& root, const char* key)
{
    const JSON& member = root.at(key);
    member.checkType(JSON::Type::String);
    return member.getString();
}

// The compact text of an object member and one entry per member: texts as they are, other values as
// their compact JSON text.
void readDataObject(const JSON& root, const char* key, std::string& text,
                    std::map<std::string, std::string>& map)
{
    const JSON* object = root.tryGetObject(key);
    if (!object)
        return;
    text = object->toString();
    for (const auto& member : object->getObject())
        map[member.first] =
            member.second.type() == JSON::Type::String ? member.second.getString() : member.second.toString();
}

} // namespace

class Payment::Product::Impl
{
public:
    std::string productId;
    std::string providerProductId;
    ProductType productType = CONSUMABLE;
    std::string productToken;
    std::string clientDataJson;
    std::string providerDataJson;
    std::string name;
    std::string referenceName;
    float referencePrice = 0.0f;
    std::string description;
    std::string localizedPrice;
    std::string unformattedPrice;
    std::string currencyCode;
    std::string countryCode;
    std::map<std::string, std::string> providerData;
    std::map<std::string, std::string> clientData;

    explicit Impl(const std::string& text)
    {
        JSON root;
        try
        {
            root = JSON::parse(text);
        }
        catch (const JSON::JSONException& e)
        {
            ::lang::log::print("Payment::Product", "catalog/Product", "Impl", __LINE__, lang::log::ERROR,
                               "%s failed to parse: %s", text.c_str(), e.what());
            return;
        }
        read(root);
    }

    void read(const JSON& root)
    {
        if (const std::string* clientId = optionalString(root, "clientProductId"))
            productId = *clientId;
        else
            productId = requiredString(root, "productId");
        if (const std::string* token = optionalString(root, "productToken"))
            productToken = *token;
        if (const std::string* storeId = optionalString(root, "storeProductId"))
            providerProductId = *storeId;
        else if (const std::string* providerId = optionalString(root, "providerProductId"))
            providerProductId = *providerId;
        else
            providerProductId = requiredString(root, "productId");
        if (const std::string* refName = optionalString(root, "referenceName"))
            referenceName = *refName;
        else if (const std::string* plainName = optionalString(root, "name"))
            referenceName = *plainName;
        if (const JSON* consumable = root.tryGet<JSON::Type::Bool>("consumable"))
            productType = consumable->getBool() ? CONSUMABLE : NONCONSUMABLE;
        else
            productType = requiredString(root, "productType") == "NONCONSUMABLE" ? NONCONSUMABLE : CONSUMABLE;
        if (const std::string* price = optionalString(root, "localizedPrice"))
            localizedPrice = *price;
        if (const std::string* price = optionalString(root, "unformattedPrice"))
            unformattedPrice = *price;
        if (const std::string* code = optionalString(root, "currencyCode"))
            currencyCode = *code;
        if (const std::string* code = optionalString(root, "countryCode"))
            countryCode = *code;
        if (const JSON::NumberPair* price = root.tryGetNumber("referencePrice"))
            referencePrice = static_cast<float>(price->second);
        readDataObject(root, "providerData", providerDataJson, providerData);
        readDataObject(root, "clientData", clientDataJson, clientData);
        if (const JSON* info = root.tryGetObject("providerInfo"))
        {
            if (const std::string* infoName = optionalString(*info, "name"))
                name = *infoName;
            if (const std::string* price = optionalString(*info, "price"))
                localizedPrice = *price;
            if (const std::string* text = optionalString(*info, "description"))
                description = *text;
        }
    }

    std::string write() const
    {
        JSON root(JSON::object_type{});
        root["productId"] = productId;
        root["providerProductId"] = providerProductId;
        root["productType"] = productTypeToString(productType);
        root["productToken"] = productToken;
        if (!providerDataJson.empty())
            root["providerData"] = JSON::parse(providerDataJson);
        if (!clientDataJson.empty())
            root["clientData"] = JSON::parse(clientDataJson);
        const std::pair<const char*, const std::string*> optional[] = {
            {"localizedPrice", &localizedPrice},
            {"unformattedPrice", &unformattedPrice},
            {"currencyCode", &currencyCode},
            {"countryCode", &countryCode},
            {"name", &referenceName}};
        for (const auto& [key, value] : optional)
            if (!value->empty())
                root[key] = *value;
        if (referencePrice != 0.0f)
            root["referencePrice"] = referencePrice;
        if (!name.empty())
            root["providerInfo"]["name"] = name;
        if (!description.empty())
            root["providerInfo"]["description"] = description;
        return root.toString();
    }
};

Payment::Product::Product(const std::string& json) : m_impl(std::make_unique<Impl>(json)) {}

Payment::Product::Product(const Product& other) : m_impl(std::make_unique<Impl>(other.toJson())) {}

Payment::Product& Payment::Product::operator=(const Product& other)
{
    Product copy(other);
    m_impl.swap(copy.m_impl);
    return *this;
}

Payment::Product::~Product() = default;

const std::string& Payment::Product::getProductId() const
{
    return m_impl->productId;
}
const std::string& Payment::Product::getProviderProductId() const
{
    return m_impl->providerProductId;
}
const std::string& Payment::Product::getProductToken() const
{
    return m_impl->productToken;
}
const std::string& Payment::Product::getName() const
{
    return m_impl->name;
}
const std::string& Payment::Product::getReferenceName() const
{
    return m_impl->referenceName;
}
const std::string& Payment::Product::getLocalizedPrice() const
{
    return m_impl->localizedPrice;
}
const std::string& Payment::Product::getUnformattedPrice() const
{
    return m_impl->unformattedPrice;
}
const std::string& Payment::Product::getCurrencyCode() const
{
    return m_impl->currencyCode;
}
const std::string& Payment::Product::getCountryCode() const
{
    return m_impl->countryCode;
}
const std::string& Payment::Product::getDescription() const
{
    return m_impl->description;
}
const std::string& Payment::Product::getProviderDataJson() const
{
    return m_impl->providerDataJson;
}
const std::string& Payment::Product::getClientDataJson() const
{
    return m_impl->clientDataJson;
}
Payment::Product::ProductType Payment::Product::getProductType() const
{
    return m_impl->productType;
}
float Payment::Product::getReferencePrice() const
{
    return m_impl->referencePrice;
}
const std::map<std::string, std::string>& Payment::Product::getProviderData() const
{
    return m_impl->providerData;
}
const std::map<std::string, std::string>& Payment::Product::getClientData() const
{
    return m_impl->clientData;
}

std::string Payment::Product::toJson() const
{
    return m_impl->write();
}

std::string Payment::Product::productTypeToString(ProductType type)
{
    return type == NONCONSUMABLE ? "NONCONSUMABLE" : "CONSUMABLE";
}

void Payment::Product::setProviderInfo(const std::string& name, const std::string& localizedPrice,
                                       const std::string& description, const std::string& unformattedPrice,
                                       const std::string& currencyCode, const std::string& countryCode)
{
    m_impl->name = name;
    m_impl->localizedPrice = localizedPrice;
    m_impl->description = description;
    m_impl->unformattedPrice = unformattedPrice;
    m_impl->currencyCode = currencyCode;
    m_impl->countryCode = countryCode;
}

} // namespace hxn
