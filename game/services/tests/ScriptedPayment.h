// A payment service whose answers the test gives: it records every call and keeps the callbacks of the
// last one of each kind, so a test answers them when it wants, in the order it wants.
#pragma once

#include <string>
#include <vector>

#include "game/services/Payment.h"

namespace gametest
{
// Stands in for the store by recording each request and answering none by itself. A request method
// appends to calls, moves its callbacks into public members and returns a result code; the test
// later invokes those members as the store's reply. A new request of the same kind replaces the
// callbacks of the one before, so an earlier reply has to be given first.
class ScriptedPayment : public game::Payment
{
public:
    struct Call
    {
        std::string kind;
        std::string arg;
    };
    ~ScriptedPayment() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    bool* destroyed = nullptr; // set when the services drop this object
    // In order of arrival, so back() is the latest request; tests clear it to count afresh.
    std::vector<Call> calls;
    std::vector<game::PaymentProduct> products;
    std::vector<game::PaymentVoucher> vouchers;
    int32_t initResult = kStarted;
    int32_t fetchResult = kStarted;
    // Drives canBuy and getStatus together, so the two cannot disagree.
    bool buyable = true;
    TextCallback initSuccess;
    ErrorCallback initError;
    DoneCallback walletSuccess;
    ErrorCallback walletError;
    TextCallback buySuccess;
    ErrorCallback buyError;
    FlagCallback buyFinished;
    // Shared by restore, redeemCode and verifyCode through Keep: only the latest of the three can
    // be answered.
    DoneCallback done;
    ErrorCallback failed;

    int32_t Count(const std::string& kind) const
    {
        int32_t n = 0;
        // Matches the recorded word exactly, which is not always the method's name: redeemCode is
        // counted as "redeem".
        for (const Call& c : calls)
            n += c.kind == kind ? 1 : 0;
        return n;
    }
    // The third callback is not kept, so a test cannot call it.
    int32_t initialize(TextCallback success, ErrorCallback error, TextCallback) override
    {
        calls.push_back({"initialize", ""});
        initSuccess = std::move(success);
        initError = std::move(error);
        return initResult;
    }
    int32_t getStatus() const override { return buyable ? kStatusProviderAvailable : 0; }
    std::string getProviderName() const override { return "scripted"; }
    bool canBuy() const override { return buyable; }
    std::vector<game::PaymentProduct> getProducts() const override { return products; }
    std::vector<game::PaymentVoucher> getVouchers() const override { return vouchers; }
    int32_t fetchWallet(DoneCallback success, ErrorCallback error) override
    {
        calls.push_back({"fetchWallet", ""});
        walletSuccess = std::move(success);
        walletError = std::move(error);
        // The call is counted and its callbacks kept whatever result is set here.
        return fetchResult;
    }
    int32_t buy(const std::string& id, TextCallback success, ErrorCallback error, FlagCallback finished) override
    {
        calls.push_back({"buy", id});
        buySuccess = std::move(success);
        buyError = std::move(error);
        buyFinished = std::move(finished);
        return kStarted;
    }
    // Drops both callbacks and leaves vouchers as it is, so a consumed voucher is still listed at
    // the next fetch.
    int32_t consumeVoucher(const std::string& id, DoneCallback, ErrorCallback) override
    {
        calls.push_back({"consume", id});
        return kStarted;
    }
    int32_t restore(DoneCallback success, ErrorCallback error) override { return Keep("restore", "", success, error); }
    int32_t redeemCode(const std::string& code, DoneCallback success, ErrorCallback error) override
    {
        return Keep("redeem", code, success, error);
    }
    int32_t verifyCode(const std::string& code, DoneCallback success, ErrorCallback error) override
    {
        return Keep("verify", code, success, error);
    }

private:
    int32_t Keep(const char* kind, const std::string& arg, DoneCallback success, ErrorCallback error)
    {
        calls.push_back({kind, arg});
        done = std::move(success);
        failed = std::move(error);
        return kStarted;
    }
};

} // namespace gametest
