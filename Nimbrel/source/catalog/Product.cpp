#include "Nimbrel/source/catalog/Product.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <mutex>

namespace hxn
{

namespace
{

using util::JSON;

// An optional text member (absent when of another kind); the reader may take its text.
std::string* optionalString(JSON& root, const char* key)
{
    JSON* member = root.tryGet<JSON::Type::String>(key);
    return member ? &member->getString() : nullptr;
}

// A required text member: absent or of another kind raises the access's JSON error.
std::string& requiredString(JSON& root, const char* key)
{
    JSON& member = root.at(key);
    member.checkType(JSON::Type::String);
    return member.getString();
}

// The members a product reads, in the byte order in which an object keeps its keys, so that one walk
// over the object finds them all.
enum Member
{
    ClientData,
    ClientProductId,
    Consumable,
    CountryCode,
    CurrencyCode,
    LocalizedPrice,
    Name,
    ProductId,
    ProductToken,
    ProductTypeKey,
    ProviderData,
    ProviderInfo,
    ProviderProductId,
    ReferenceName,
    ReferencePrice,
    StoreProductId,
    UnformattedPrice,
    MemberCount
};
constexpr std::string_view kMemberKeys[MemberCount] = {
    "clientData",        "clientProductId", "consumable",     "countryCode",
    "currencyCode",      "localizedPrice",  "name",           "productId",
    "productToken",      "productType",     "providerData",   "providerInfo",
    "providerProductId", "referenceName",   "referencePrice", "storeProductId",
    "unformattedPrice"};

struct Members
{
    explicit Members(JSON& root)
    {
        if (root.type() != JSON::Type::Object)
            return;
        int k = 0;
        for (auto& member : root.getObject())
        {
            const std::string_view key = member.first;
            while (k < MemberCount)
            {
                const int order = compareKeys(kMemberKeys[k], key);
                if (order > 0)
                    break;
                if (order == 0)
                    found[k] = &member.second;
                ++k;
                if (order == 0)
                    break;
            }
            if (k == MemberCount)
                break;
        }
    }
    // Byte order, with the first bytes compared before the rest.
    static int compareKeys(std::string_view a, std::string_view b) noexcept
    {
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
        return a.compare(b);
    }
    JSON* of(Member m, JSON::Type type) const
    {
        return found[m] && found[m]->type() == type ? found[m] : nullptr;
    }
    std::string* text(Member m) const
    {
        JSON* value = of(m, JSON::Type::String);
        return value ? &value->getString() : nullptr;
    }
    JSON* found[MemberCount] = {};
};

} // namespace

namespace productdata
{

// A free-form data object ("providerData", "clientData"): kept as read, its compact text and its map of
// entries (texts as they are, other values as their compact JSON text) made on first use. Products are
// read in bulk from catalog answers and most of them never have their data looked at.
class DataObject
{
public:
    void take(JSON* object)
    {
        if (object)
            m_value = std::move(*object);
    }
    bool present() const noexcept { return m_value.type() == JSON::Type::Object; }
    const JSON& value() const noexcept { return m_value; }
    const std::string& text() const { return views().text; }
    const std::map<std::string, std::string>& entries() const { return views().entries; }

private:
    struct Views
    {
        std::string text;
        std::map<std::string, std::string> entries;
    };
    const Views& views() const
    {
        std::call_once(m_once,
                       [this]
                       {
                           m_views = std::make_unique<Views>();
                           if (!present())
                               return;
                           m_views->text = m_value.toString();
                           for (const auto& member : m_value.getObject())
                               m_views->entries.emplace_hint(m_views->entries.end(), member.first,
                                                             member.second.type() == JSON::Type::String
                                                                 ? member.second.getString()
                                                                 : member.second.toString());
                       });
        return *m_views;
    }

    JSON m_value;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<Views> m_views;
};

} // namespace productdata

class Payment::Product::Impl
{
public:
    std::string productId;
    std::string providerProductId;
    ProductType productType = CONSUMABLE;
    std::string productToken;
    productdata::DataObject clientData;
    productdata::DataObject providerData;
    std::string name;
    std::string referenceName;
    float referencePrice = 0.0f;
    std::string description;
    std::string localizedPrice;
    std::string unformattedPrice;
    std::string currencyCode;
    std::string countryCode;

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
    // Reads the value, taking its texts.
    explicit Impl(JSON&& root) { read(root); }

    void read(JSON& root)
    {
        const Members m(root);
        // "productId" may be read twice: the first read copies it.
        if (std::string* clientId = m.text(ClientProductId))
            productId = std::move(*clientId);
        else
            productId = m.text(ProductId) ? *m.text(ProductId) : requiredString(root, "productId");
        if (std::string* token = m.text(ProductToken))
            productToken = std::move(*token);
        if (std::string* storeId = m.text(StoreProductId))
            providerProductId = std::move(*storeId);
        else if (std::string* providerId = m.text(ProviderProductId))
            providerProductId = std::move(*providerId);
        else
            providerProductId =
                std::move(m.text(ProductId) ? *m.text(ProductId) : requiredString(root, "productId"));
        if (std::string* refName = m.text(ReferenceName))
            referenceName = std::move(*refName);
        else if (std::string* plainName = m.text(Name))
            referenceName = std::move(*plainName);
        if (const JSON* consumable = m.of(Consumable, JSON::Type::Bool))
            productType = consumable->getBool() ? CONSUMABLE : NONCONSUMABLE;
        else
        {
            const std::string& type =
                m.text(ProductTypeKey) ? *m.text(ProductTypeKey) : requiredString(root, "productType");
            productType = type == "NONCONSUMABLE" ? NONCONSUMABLE : CONSUMABLE;
        }
        const std::pair<Member, std::string*> texts[] = {{LocalizedPrice, &localizedPrice},
                                                         {UnformattedPrice, &unformattedPrice},
                                                         {CurrencyCode, &currencyCode},
                                                         {CountryCode, &countryCode}};
        for (const auto& [member, field] : texts)
            if (std::string* value = m.text(member))
                *field = std::move(*value);
        if (const JSON* price = m.of(ReferencePrice, JSON::Type::Number))
            referencePrice = static_cast<float>(price->getNumber().second);
        providerData.take(m.of(ProviderData, JSON::Type::Object));
        clientData.take(m.of(ClientData, JSON::Type::Object));
        if (JSON* info = m.of(ProviderInfo, JSON::Type::Object))
        {
            if (std::string* infoName = optionalString(*info, "name"))
                name = std::move(*infoName);
            if (std::string* price = optionalString(*info, "price"))
                localizedPrice = std::move(*price);
            if (std::string* text = optionalString(*info, "description"))
                description = std::move(*text);
        }
    }

    std::string write() const
    {
        JSON root(JSON::object_type{});
        root["productId"] = productId;
        root["providerProductId"] = providerProductId;
        root["productType"] = productTypeToString(productType);
        root["productToken"] = productToken;
        if (providerData.present())
            root["providerData"] = providerData.value();
        if (clientData.present())
            root["clientData"] = clientData.value();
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

Payment::Product::Product(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Payment::Product Payment::Product::fromValue(const util::JSON& value)
{
    return Product(std::make_unique<Impl>(JSON(value)));
}

Payment::Product Payment::Product::fromValue(util::JSON&& value)
{
    return Product(std::make_unique<Impl>(std::move(value)));
}

Payment::Product::Product(const Product& other) : m_impl(std::make_unique<Impl>(other.toJson())) {}

Payment::Product& Payment::Product::operator=(const Product& other)
{
    Product copy(other);
    m_impl.swap(copy.m_impl);
    return *this;
}

Payment::Product::Product(Product&& other) noexcept : m_impl(std::move(other.m_impl)) {}

Payment::Product& Payment::Product::operator=(Product&& other) noexcept
{
    m_impl.swap(other.m_impl);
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
    return m_impl->providerData.text();
}
const std::string& Payment::Product::getClientDataJson() const
{
    return m_impl->clientData.text();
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
    return m_impl->providerData.entries();
}
const std::map<std::string, std::string>& Payment::Product::getClientData() const
{
    return m_impl->clientData.entries();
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
