#pragma once
// hxn::Wallet: the player's vouchers as the "wallet" service (3.0) reports them for one payment
// provider, and their consumption. The payment service owns the wallet and is its only caller; every
// callback runs on the game thread, from the pump, and never inside the call that starts the request.
//
// A consumption that is started and not yet confirmed is remembered across restarts in the registry
// ("com.tazel.wallet" / "recovery"): the caller records the id before consuming and removes it once the
// service has answered for good. While an id is recorded, the lists the wallet builds leave it out.
#include "Nimbrel/source/wallet/Voucher.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

class Wallet
{
public:
    using VoucherList = std::vector<Payment::Voucher>;
    using FetchCallback = std::function<void(const VoucherList&)>;
    using ConsumeCallback = std::function<void(const std::string& voucherId, const VoucherList&)>;
    // Codes: 500 no answer (fetch), -4 unreadable answer, -5 consume refused (403), -2 not consumable
    // (406), -1 any other consume failure (the message is the body, or the voucher id without an answer);
    // a fetch answered with a status other than 200 reports that status with the body.
    using ErrorCallback = std::function<void(int code, const std::string& message)>;

    // Consume answers below 200 or above 406 are sent again every this many seconds.
    static constexpr float kResendSeconds = 30.0f;

    // The service sends the requests and posts the completions; completions still queued when the wallet
    // or the service goes are dropped.
    Wallet(std::shared_ptr<IdentitySessionBase> session, const std::string& provider,
           core::AsyncServiceBase* service);
    ~Wallet();
    Wallet(const Wallet&) = delete;
    Wallet& operator=(const Wallet&) = delete;

    void fetch(FetchCallback onSuccess, ErrorCallback onError);
    void consumeVoucher(const std::string& voucherId, ConsumeCallback onSuccess, ErrorCallback onError);

    const VoucherList& getVouchers() const;
    const std::string& getProvider() const;

    // The recovery record, shared by every wallet of the process. A record element that is not a
    // string raises util::JSON::BadType.
    std::vector<std::string> getPendingVoucherIds() const;
    void addPendingVoucherId(const std::string& voucherId);
    void removePendingVoucherId(const std::string& voucherId);

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

namespace wallet
{
// Appends the vouchers of a "vouchers" array, leaving out the elements without a string "id" and those
// whose id is among the pending ones. A voucher without its required members raises its util::JSON
// error, the vouchers before it appended.
void parseVouchers(const util::JSON& array, const std::vector<std::string>& pendingIds,
                   Wallet::VoucherList& vouchers);
// Reads a state or consume answer. When it holds a "vouchers" array the list is emptied and rebuilt from
// it, the pending ids asked for then, and the result is true; otherwise the list stays and the result is
// false. Text that is not JSON, or a voucher that breaks the rules, raises hxn::Exception (code -4,
// "Response JSON parsing failed: " and the JSON error's text).
bool readAnswer(const std::string& body, const std::function<std::vector<std::string>()>& pendingIds,
                Wallet::VoucherList& vouchers);
} // namespace wallet

} // namespace hxn
