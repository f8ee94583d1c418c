#include "Nimbrel/source/wallet/Wallet.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace hxn
{

namespace
{

using util::JSON;
using VoucherList = Wallet::VoucherList;

constexpr const char* kService = "wallet";
constexpr const char* kVersion = "3.0";
constexpr const char* kArea = "com.tazel.wallet";
constexpr const char* kRecovery = "recovery";
constexpr int kRecoveryVersion = 1;
constexpr const char* kParseFailed = "Response JSON parsing failed: ";
constexpr int kParseError = -4;
constexpr int kNoAnswer = 500;

// The "consume" array of a version-1 record, or nullptr.
const JSON* recoveryIds(const JSON& root)
{
    const JSON* area = root.tryGetObject(kArea);
    const JSON* record = area ? area->tryGetObject(kRecovery) : nullptr;
    if (!record)
        return nullptr;
    const JSON::NumberPair* version = record->tryGetNumber("version");
    if (!version || version->first != kRecoveryVersion)
        return nullptr;
    return record->tryGetArray("consume");
}

std::vector<std::string> readPending()
{
    util::RegistryAccessor accessor;
    std::vector<std::string> ids;
    if (const JSON* list = recoveryIds(accessor.registry()))
        for (const JSON& element : list->getArray())
            if (!element.getString().empty())
                ids.push_back(element.getString());
    return ids;
}

// Changes the record's id list under one registry scope; edit returns whether it changed anything.
template <class Edit> void editPending(Edit edit)
{
    util::RegistryAccessor accessor;
    JSON& root = accessor.registry();
    JSON::array_type ids;
    if (const JSON* list = recoveryIds(root))
        ids = list->getArray();
    if (!edit(ids))
        return;
    if (root.type() != JSON::Type::Object)
        root = JSON(JSON::object_type{});
    JSON& area = root[kArea];
    if (area.type() != JSON::Type::Object)
        area = JSON(JSON::object_type{});
    JSON& record = area[kRecovery];
    const JSON::NumberPair* version =
        record.type() == JSON::Type::Object ? record.tryGetNumber("version") : nullptr;
    if (!version || version->first != kRecoveryVersion)
        record = JSON(JSON::object_type{});
    record["version"] = kRecoveryVersion;
    record["consume"] = JSON(std::move(ids));
}

bool sameId(const JSON& element, const std::string& id)
{
    return element.getString() == id;
}

// The members a voucher is read from, found in one walk over the element's members (each a pointer only
// when it has the kind the reading takes; productId and consumable whatever their kind).
struct VoucherMembers
{
    const JSON* id = nullptr;
    const JSON* productId = nullptr;
    const JSON* consumable = nullptr;
    const JSON* clientData = nullptr;
    const JSON* sourceType = nullptr;
    const JSON* sourceId = nullptr;
};

VoucherMembers findMembers(const JSON& element)
{
    VoucherMembers found;
    for (const auto& [key, value] : element.getObject())
    {
        const std::string_view name = key;
        const bool isString = value.type() == JSON::Type::String;
        if (name == "id")
            found.id = isString ? &value : nullptr;
        else if (name == "productId")
            found.productId = &value;
        else if (name == "consumable")
            found.consumable = &value;
        else if (name == "clientData")
            found.clientData = value.type() == JSON::Type::Object ? &value : nullptr;
        else if (name == "sourceType")
            found.sourceType = isString ? &value : nullptr;
        else if (name == "sourceId")
            found.sourceId = isString ? &value : nullptr;
    }
    return found;
}

// Writes the vouchers of the array from index `from` of the list on, refilling the vouchers already there
// and appending the others; the list ends after the last one written, also when a voucher breaks the rules.
void fillVouchers(const JSON& array, const std::vector<std::string>& pendingIds, VoucherList& vouchers, size_t from)
{
    size_t next = from;
    vouchers.reserve(from + array.getArray().size());
    try
    {
        for (const JSON& element : array.getArray())
        {
            if (element.type() != JSON::Type::Object)
                continue;
            const VoucherMembers m = findMembers(element);
            if (!m.id || std::find(pendingIds.begin(), pendingIds.end(), m.id->getString()) != pendingIds.end())
                continue;
            // A missing member raises the error its look-up gives.
            const std::string& productId = (m.productId ? *m.productId : element.at("productId")).getString();
            const bool consumable = (m.consumable ? *m.consumable : element.at("consumable")).getBool();
            const int sourceType = m.sourceType ? Payment::Voucher::sourceTypeFromString(m.sourceType->getString())
                                                : Payment::Voucher::Other;
            static const std::string none;
            const std::string& sourceId = m.sourceId ? m.sourceId->getString() : none;
            if (next < vouchers.size())
                vouchers[next].assign(m.id->getString(), productId, consumable, m.clientData, sourceType, sourceId);
            else
                vouchers.emplace_back(m.id->getString(), productId, consumable, m.clientData, sourceType, sourceId);
            ++next;
        }
    }
    catch (...)
    {
        vouchers.erase(vouchers.begin() + static_cast<std::ptrdiff_t>(next), vouchers.end());
        throw;
    }
    vouchers.erase(vouchers.begin() + static_cast<std::ptrdiff_t>(next), vouchers.end());
}

} // namespace

void wallet::parseVouchers(const JSON& array, const std::vector<std::string>& pendingIds, VoucherList& vouchers)
{
    fillVouchers(array, pendingIds, vouchers, vouchers.size());
}

bool wallet::readAnswer(const std::string& body, const std::function<std::vector<std::string>()>& pendingIds,
                        VoucherList& vouchers)
{
    try
    {
        const JSON root = JSON::parse(body);
        const JSON* list = root.type() == JSON::Type::Object ? root.tryGetArray("vouchers") : nullptr;
        if (!list)
            return false;
        std::vector<std::string> pending;
        try
        {
            pending = pendingIds();
        }
        catch (...)
        {
            // As for a list emptied before the ids were asked for.
            vouchers.clear();
            throw;
        }
        // The list is rebuilt in the vouchers it holds: their storage is filled again rather than freed.
        fillVouchers(*list, pending, vouchers, 0);
        return true;
    }
    catch (const JSON::JSONException& e)
    {
        throw Exception(kParseFailed + std::string(e.what()), kParseError);
    }
}

class Wallet::Impl : public std::enable_shared_from_this<Wallet::Impl>
{
public:
    VoucherList vouchers;
    std::string provider;
    std::shared_ptr<IdentitySessionBase> session;
    core::AsyncServiceBase* service = nullptr;
    std::recursive_mutex mutex;
    // Ids whose consume waits for its timed resend: a second one is never scheduled beside it.
    std::set<std::string> resending;

    void post(std::function<void()> fn) const { service->postEvent(std::move(fn)); }

    void postError(const ErrorCallback& onError, int code, const std::string& message) const
    {
        if (onError)
            post([onError, code, message] { onError(code, message); });
    }

    // Replaces the list when the answer holds a "vouchers" array, under the wallet's lock.
    void parseResponse(const std::string& body)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        wallet::readAnswer(body, readPending, vouchers);
    }

    // Posts the success after the list was replaced, so the callback sees the list as it is then.
    template <class Deliver> void applyAnswer(const std::string& body, const ErrorCallback& onError, Deliver deliver)
    {
        try
        {
            parseResponse(body);
        }
        catch (const Exception& e)
        {
            postError(onError, kParseError, e.what());
            return;
        }
        const std::weak_ptr<Impl> weak = weak_from_this();
        post(
            [weak, deliver]
            {
                if (const std::shared_ptr<Impl> self = weak.lock())
                    deliver(self->vouchers);
            });
    }

    // Sends on the owning service; the answer runs on the game thread, and only while this wallet lives.
    template <class Answer, class Failure>
    void send(bool post, const ServiceRequest& request, Answer answer, Failure failure)
    {
        const std::weak_ptr<Impl> weak = weak_from_this();
        core::AsyncServiceBase* owner = service;
        auto onResponse = [weak, owner, answer](const net::HttpResponse&& response)
        {
            owner->postEvent(
                [weak, answer, status = response.statusCode, body = response.body]
                {
                    if (const std::shared_ptr<Impl> self = weak.lock())
                        answer(*self, status, body);
                });
        };
        auto onFailure = [weak, owner, failure](const net::HttpError&& error)
        {
            owner->postEvent(
                [weak, failure, message = error.message]
                {
                    if (const std::shared_ptr<Impl> self = weak.lock())
                        failure(*self, message);
                });
        };
        if (post)
            service->sessionHttpPost(session, request, onResponse, onFailure);
        else
            service->sessionHttpGet(session, request, onResponse, onFailure);
    }

    void fetch(FetchCallback onSuccess, ErrorCallback onError)
    {
        ServiceRequest request(kService, kVersion, "state", false);
        request.addParameter({"provider", provider});
        send(
            false, request,
            [onSuccess, onError](Impl& self, int status, const std::string& body)
            {
                // Only a 200 is the wallet's state: an error page or an error object keeps the list.
                if (status != 200)
                {
                    self.postError(onError, status, body);
                    return;
                }
                self.applyAnswer(body, onError,
                                 [onSuccess](const VoucherList& list)
                                 {
                                     if (onSuccess)
                                         onSuccess(list);
                                 });
            },
            [onError](Impl& self, const std::string& message) { self.postError(onError, kNoAnswer, message); });
    }

    // `resend`: this is the timed resend of the id, which holds the id's place in `resending` until its
    // answer arrives, so a late failure answer of an earlier send schedules no second resend beside it.
    void consumeVoucher(const std::string& voucherId, ConsumeCallback onSuccess, ErrorCallback onError,
                        bool resend = false)
    {
        JSON body(JSON::object_type{});
        body["id"] = voucherId;
        body["provider"] = provider;
        ServiceRequest request(kService, kVersion, "consume", false);
        request.setBody(JsonBody(body));
        send(
            true, request,
            [voucherId, onSuccess, onError, resend](Impl& self, int status, const std::string& answer)
            {
                if (resend)
                    self.resending.erase(voucherId);
                if (status == 200)
                {
                    self.applyAnswer(answer, onError,
                                     [voucherId, onSuccess](const VoucherList& list)
                                     {
                                         if (onSuccess)
                                             onSuccess(voucherId, list);
                                     });
                    return;
                }
                if (status > 200 && status <= 406)
                {
                    self.postError(onError, status == 403 ? -5 : status == 406 ? -2 : -1, answer);
                    return;
                }
                self.scheduleResend(voucherId, onSuccess, onError);
            },
            [voucherId, onError, resend](Impl& self, const std::string&)
            {
                if (resend)
                    self.resending.erase(voucherId);
                self.postError(onError, -1, voucherId);
            });
    }

    // The service has not settled the consume: it is sent again later, for as long as the wallet and its
    // service live, one resend of an id at a time (from its scheduling until its answer).
    void scheduleResend(const std::string& voucherId, ConsumeCallback onSuccess, ErrorCallback onError)
    {
        if (!resending.insert(voucherId).second)
            return;
        const std::weak_ptr<Impl> weak = weak_from_this();
        service->postEventDelay(
            [weak, voucherId, onSuccess, onError]
            {
                const std::shared_ptr<Impl> self = weak.lock();
                if (!self)
                    return;
                self->consumeVoucher(voucherId, onSuccess, onError, true);
            },
            kResendSeconds);
    }
};

Wallet::Wallet(std::shared_ptr<IdentitySessionBase> session, const std::string& provider,
               core::AsyncServiceBase* service)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->session = std::move(session);
    m_impl->provider = provider;
    m_impl->service = service;
}

Wallet::~Wallet() = default;

void Wallet::fetch(FetchCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetch(std::move(onSuccess), std::move(onError));
}

void Wallet::consumeVoucher(const std::string& voucherId, ConsumeCallback onSuccess, ErrorCallback onError)
{
    m_impl->consumeVoucher(voucherId, std::move(onSuccess), std::move(onError));
}

const VoucherList& Wallet::getVouchers() const
{
    return m_impl->vouchers;
}

const std::string& Wallet::getProvider() const
{
    return m_impl->provider;
}

std::vector<std::string> Wallet::getPendingVoucherIds() const
{
    return readPending();
}

void Wallet::addPendingVoucherId(const std::string& voucherId)
{
    editPending(
        [&](JSON::array_type& ids)
        {
            for (const JSON& element : ids)
                if (sameId(element, voucherId))
                    return false;
            ids.emplace_back(voucherId);
            return true;
        });
}

void Wallet::removePendingVoucherId(const std::string& voucherId)
{
    editPending(
        [&](JSON::array_type& ids)
        {
            const auto found =
                std::find_if(ids.begin(), ids.end(), [&](const JSON& element) { return sameId(element, voucherId); });
            if (found == ids.end())
                return false;
            ids.erase(found);
            return true;
        });
}

} // namespace hxn
