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

#include "Nimbrel/source/catalog/CatalogService.h"
#include "Nimbrel/source/payment/PaymentProvider.h"
#include "Nimbrel/source/payment/PaymentQueue.h"
#include "platform/appkit/Foundation.h"
#include "platform/store/Payments.h"

#include <memory>
#include <sys/stat.h>

namespace paymenttest
{

// The store stand-in and the main bundle in a scratch folder: a fresh store whose transactions and app
// receipt live there. end() resets the store again and puts the bundle path back.
class StoreSandbox
{
public:
    void begin(const std::string& dir, const std::string& receipt)
    {
        ak::RunLoop::Main().ResetForTests();
        store::StoreStandIn::ResetForTests();
        store::StoreStandIn::SetStateFile(dir + "/store.transactions");
        m_savedBundle = ak::Bundle::Main().BundlePath();
        ::mkdir((dir + "/bundle").c_str(), 0777);
        ak::Bundle::SetMainBundlePath(dir + "/bundle");
        store::StoreStandIn::SetReceipt(receipt);
    }
    void end()
    {
        store::StoreStandIn::ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::Bundle::SetMainBundlePath(m_savedBundle);
    }

private:
    std::string m_savedBundle;
};

// A catalog with a fixed list: fetch answers at once (or fails), updateCatalog is recorded.
class ListCatalog : public hxn::CatalogService
{
public:
    explicit ListCatalog(ProductList products = {}) : products(std::move(products)) {}
    void fetch(const std::string& providerName, SuccessCallback success, ErrorCallback error) override
    {
        fetchedFor.push_back(providerName);
        if (fails)
        {
            if (error)
                error("catalog down");
        }
        else if (success)
            success(products);
    }
    ProductList getProducts() const override { return products; }
    void updateCatalog(const std::string& providerName, const ProductList& list,
                       const std::vector<std::string>& notFound) override
    {
        updates.push_back({providerName, list, notFound});
    }
    bool shouldSendUpdate() const override { return false; }

    struct Update
    {
        std::string provider;
        ProductList products;
        std::vector<std::string> notFound;
    };
    ProductList products;
    bool fails = false;
    std::vector<std::string> fetchedFor;
    std::vector<Update> updates;
};

// Turns of the main run loop (the store's answers) and of the default event processor (posted calls).
inline void pumpFrames(int frames = 6)
{
    for (int i = 0; i < frames; ++i)
    {
        ak::RunLoop::Main().RunOnce();
        lang::event::EventProcessor::updateDefault(0.0f);
    }
}

// What the payment service hears from its queue.
class QueueReports : public hxn::payment::PaymentQueueListener
{
public:
    void onPaymentQueueStarted() override { ++started; }
    void onPaymentTransactionUpdated(const hxn::payment::Purchase& p) override { purchases.push_back(p); }
    std::string statuses() const
    {
        std::string all;
        for (const hxn::payment::Purchase& p : purchases)
            all += (all.empty() ? "" : " ") + p.productId + ":" + std::to_string(int(p.status));
        return all;
    }
    int started = 0;
    std::vector<hxn::payment::Purchase> purchases;
};

// A product as the store stand-in sells it: its title and description follow from its id.
inline store::StoreProduct storeProduct(const std::string& id, const std::string& price = "0.99",
                                        const std::string& locale = "de_DE")
{
    store::StoreProduct p;
    p.productIdentifier = id;
    p.price = price;
    p.priceLocale = locale;
    p.localizedTitle = "Title " + id;
    p.localizedDescription = "About " + id;
    return p;
}

} // namespace paymenttest
