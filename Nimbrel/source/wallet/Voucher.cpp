#include "Nimbrel/source/wallet/Voucher.h"

#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/JsonWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string_view>
#include <utility>

namespace hxn
{

namespace
{

constexpr const char* kWords[] = {"purchase", "reward", "donation", "codes"};

Payment::Voucher::ClientData splitClientData(const util::JSON& root)
{
    Payment::Voucher::ClientData map;
    if (root.type() != util::JSON::Type::Object)
        return map;
    for (const auto& [key, value] : root.getObject())
    {
        if (key.empty())
            continue;
        map.emplace(key, value.type() == util::JSON::Type::String ? value.getString() : value.toString(false));
    }
    return map;
}

Payment::Voucher::ClientData splitClientData(const std::string& text)
{
    return text.empty() ? Payment::Voucher::ClientData() : splitClientData(util::JSON::parse(text));
}

// An object of scalar members, the usual clientData, written as util::JSON writes it compact, without a
// writer and a walk of its own. False (the text left for the general path) for any other value.
bool writeFlatClientData(const util::JSON& root, std::string& text)
{
    using util::JSON;
    using util::JSONWriter;
    if (root.type() != JSON::Type::Object)
        return false;
    text.push_back('{');
    bool first = true;
    for (const auto& [key, value] : root.getObject())
    {
        if (!first)
            text.push_back(',');
        first = false;
        text.push_back('"');
        JSONWriter::appendEscaped(text, key);
        text.append("\":");
        switch (value.type())
        {
        case JSON::Type::String:
            text.push_back('"');
            JSONWriter::appendEscaped(text, value.getString());
            text.push_back('"');
            break;
        case JSON::Type::Number:
            if (!JSONWriter::appendNumber(text, value.getNumber().first, value.getNumber().second))
                return false;
            break;
        case JSON::Type::Bool:
            text.append(value.getBool() ? "true" : "false");
            break;
        case JSON::Type::Null:
            text.append("null");
            break;
        default:
            return false;
        }
    }
    text.push_back('}');
    return true;
}

} // namespace

class Payment::Voucher::Impl
{
public:
    std::string id;
    std::string productId;
    bool consumable = false;
    // The map is made once: at construction from a text or a nested object, at first use for an object of
    // scalar members (read back from the text written for it, which gives the same map). A wallet answer
    // of many vouchers so makes no map the game does not look at. Ready is set, under the mutex, once the
    // map is made; assign clears both.
    mutable std::mutex clientDataMutex;
    mutable std::atomic<bool> clientDataReady{false};
    mutable ClientData clientData;
    std::string clientDataJson;
    int sourceType = Other;
    std::string sourceId;

    void setClientData(ClientData map) const
    {
        clientData = std::move(map);
        clientDataReady.store(true, std::memory_order_release);
    }
};

Payment::Voucher::Voucher(const std::string& id, const std::string& productId, bool consumable,
                          const std::string& clientDataJson, int sourceType, const std::string& sourceId)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->id = id;
    m_impl->productId = productId;
    m_impl->consumable = consumable;
    m_impl->clientDataJson = clientDataJson;
    m_impl->sourceType = sourceType;
    m_impl->sourceId = sourceId;
    m_impl->setClientData(splitClientData(clientDataJson));
}

Payment::Voucher::Voucher(const std::string& id, const std::string& productId, bool consumable,
                          const util::JSON* clientData, int sourceType, const std::string& sourceId)
    : m_impl(std::make_unique<Impl>())
{
    assign(id, productId, consumable, clientData, sourceType, sourceId);
}

void Payment::Voucher::assign(const std::string& id, const std::string& productId, bool consumable,
                              const util::JSON* clientData, int sourceType, const std::string& sourceId)
{
    Impl& impl = *m_impl;
    // Copies into the strings' own buffers, which keep their capacity.
    impl.id = id;
    impl.productId = productId;
    impl.consumable = consumable;
    impl.sourceType = sourceType;
    impl.sourceId = sourceId;
    if (impl.clientDataReady.load(std::memory_order_relaxed))
    {
        impl.clientData.clear();
        impl.clientDataReady.store(false, std::memory_order_relaxed);
    }
    impl.clientDataJson.clear();
    if (!clientData || writeFlatClientData(*clientData, impl.clientDataJson))
        return;
    impl.clientDataJson = clientData->toString(false);
    impl.setClientData(splitClientData(*clientData));
}

Payment::Voucher::Voucher(const Voucher& other)
    : Voucher(other.getId(), other.getProductId(), other.isConsumable(), other.getClientDataJson(),
              other.getSourceType(), other.getSourceId())
{
}

Payment::Voucher::Voucher(Voucher&& other) noexcept : m_impl(std::make_unique<Impl>())
{
    swap(other);
}

Payment::Voucher& Payment::Voucher::operator=(Voucher other) noexcept
{
    swap(other);
    return *this;
}

Payment::Voucher::~Voucher() = default;

void Payment::Voucher::swap(Voucher& other) noexcept
{
    m_impl.swap(other.m_impl);
}

const std::string& Payment::Voucher::getId() const
{
    return m_impl->id;
}

const std::string& Payment::Voucher::getProductId() const
{
    return m_impl->productId;
}

bool Payment::Voucher::isConsumable() const
{
    return m_impl->consumable;
}

const Payment::Voucher::ClientData& Payment::Voucher::getClientData() const
{
    const Impl& impl = *m_impl;
    if (impl.clientDataReady.load(std::memory_order_acquire))
        return impl.clientData;
    std::lock_guard<std::mutex> lock(impl.clientDataMutex);
    if (!impl.clientDataReady.load(std::memory_order_relaxed))
    {
        // The text was written by util::JSON, which reads back whatever it writes.
        try
        {
            impl.setClientData(splitClientData(impl.clientDataJson));
        }
        catch (const std::exception&)
        {
            impl.setClientData({});
        }
    }
    return impl.clientData;
}

const std::string& Payment::Voucher::getClientDataJson() const
{
    return m_impl->clientDataJson;
}

int Payment::Voucher::getSourceType() const
{
    return m_impl->sourceType;
}

const std::string& Payment::Voucher::getSourceId() const
{
    return m_impl->sourceId;
}

std::string Payment::Voucher::sourceTypeToString(int type)
{
    return type >= Purchase && type <= Codes ? kWords[type] : "other";
}

Payment::Voucher::SourceType Payment::Voucher::sourceTypeFromString(const std::string& word)
{
    const auto sameLetters = [&](std::string_view known)
    {
        return word.size() == known.size() &&
               std::equal(word.begin(), word.end(), known.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    for (int type = Purchase; type <= Codes; ++type)
        if (sameLetters(kWords[type]))
            return static_cast<SourceType>(type);
    return Other;
}

} // namespace hxn
