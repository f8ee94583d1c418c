#pragma once
// Shared by the payment tests: products from short JSON, pumping the default event processor in
// virtual time, and a transaction listener that records what its transactions ask for.
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/payment/PaymentTransaction.h"
#include "Vortel/modules/lang/EventProcessor.h"

#include <functional>
#include <string>
#include <vector>

namespace paymenttest
{

inline hxn::Payment::Product product(const std::string& id, const std::string& storeId = std::string(),
                                     const std::string& extra = std::string())
{
    return hxn::Payment::Product("{\"productId\":\"" + id + "\",\"providerProductId\":\"" +
                                 (storeId.empty() ? id : storeId) + "\",\"productType\":\"CONSUMABLE\"" +
                                 extra + "}");
}

// Frames of a tenth of a second for about the given time (one frame of no time for 0).
inline void pumpSeconds(float seconds)
{
    const int frames = int(seconds * 10.0f + 0.5f);
    for (int i = 0; i < frames; ++i)
        lang::event::EventProcessor::updateDefault(0.1f);
    if (frames == 0)
        lang::event::EventProcessor::updateDefault(0.0f);
}

// Records each request as a word: "save", "close", "confirm", "pending", "closePending", "status:N".
class RecordingListener : public hxn::payment::PaymentTransactionListener
{
public:
    void onTransactionSave(const hxn::payment::PaymentTransactionPtr& t) override { note("save", t); }
    void onTransactionClose(const hxn::payment::PaymentTransactionPtr& t) override { note("close", t); }
    void onTransactionConfirm(const hxn::payment::PaymentTransactionPtr& t) override { note("confirm", t); }
    void onTransactionPending(const hxn::payment::PaymentTransactionPtr& t) override { note("pending", t); }
    void onTransactionClosePending(const hxn::payment::PaymentTransactionPtr& t) override
    {
        note("closePending", t);
    }
    void onTransactionStatusChanged(const hxn::payment::PaymentTransactionPtr& t) override
    {
        note("status:" + std::to_string(int(t->getStatus())), t);
    }

    std::string joined() const
    {
        std::string all;
        for (const std::string& c : calls)
            all += (all.empty() ? "" : " ") + c;
        return all;
    }

    std::vector<std::string> calls;
    std::function<void(const std::string&, const hxn::payment::PaymentTransactionPtr&)> hook;

private:
    void note(const std::string& call, const hxn::payment::PaymentTransactionPtr& t)
    {
        calls.push_back(call);
        if (hook)
            hook(call, t);
    }
};

} // namespace paymenttest
