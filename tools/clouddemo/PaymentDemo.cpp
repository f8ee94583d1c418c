// The payment scenario of torvo_clouddemo: one purchase through hxn::Payment from an offline catalog and
// the store stand-in, its status changes printed from the buy to the store's finish. It needs no server.
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/payment/StorePaymentProvider.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/MainThread.h"
#include "platform/store/Payments.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using hxn::payment::StorePaymentProvider;

// Turns the main run loop once, then ticks the default event processor by a sixtieth of a second.
// The payment scenario has no background pump: it waits by calling this in loops with a fixed
// number of frames.
void pumpFrame()
{
    ak::RunLoop::Main().RunOnce();
    lang::event::EventProcessor::updateDefault(1.0f / 60.0f);
}

constexpr const char* kCatalog = R"({"products":[
    {"productId":"gem_pack","storeProductId":"com.torvo.gems.small","productType":"CONSUMABLE","referencePrice":0.99},
    {"productId":"unlock_all","storeProductId":"com.torvo.unlock","productType":"NONCONSUMABLE","referencePrice":4.99}]})";

store::StoreProduct storeProduct(const char* id, const char* price, const char* title)
{
    store::StoreProduct p;
    p.productIdentifier = id;
    p.price = price;
    p.priceLocale = "de_DE";
    p.localizedTitle = title;
    p.localizedDescription = std::string(title) + " for the garage";
    return p;
}

int runPayment()
{
    // A private sandbox: the registry, the store's transactions and the app receipt live there.
    char folder[] = "/tmp/torvo-clouddemo-XXXXXX";
    // mkdtemp() writes the chosen name over the X characters, which is why the template is a
    // writable array and is copied to root afterwards.
    if (!::mkdtemp(folder))
    {
        std::fprintf(stderr, "payment: no temporary folder\n");
        return 1;
    }
    const std::string root = folder;
    ::mkdir((root + "/bundle").c_str(), 0777);
    // These settings are all process-wide, so they are in place before the Payment in the block
    // below is created.
    io::setAppDataRoot(root);
    ak::Bundle::SetMainBundlePath(root + "/bundle");
    store::StoreStandIn::SetStateFile(root + "/store.transactions");
    store::StoreStandIn::SetProducts({storeProduct("com.torvo.gems.small", "0.99", "Small gem pack"),
                                      storeProduct("com.torvo.unlock", "4.99", "Everything unlocked")});
    store::StoreStandIn::SetReceipt("demo receipt");

    int exitCode = 1;
    {
        // The link is held for the whole block and declared before payment. Locals are destroyed
        // in reverse order, so payment goes first and the listener outlasts it.
        const lang::Ptr<lang::event::Link> tracking = lang::event::EventProcessor::getDefault().listen(
            StorePaymentProvider::purchaseTrackedEvent(),
            std::function<hxn::PurchaseTrackingSignature>(
                [](std::string price, std::string currency, long, std::vector<uint8_t>, std::string id)
                {
                    std::printf("payment: store transaction %s finished, tracked %s %s\n", id.c_str(),
                                price.c_str(), currency.c_str());
                }));
        hxn::Payment payment(kCatalog);
        // Holds the provider's name on success or an error text on failure. Having a value
        // therefore means "answered", and isInitialized() below tells the two apart.
        std::optional<std::string> ready;
        const auto listener = [](const hxn::Payment::Info& info)
        {
            std::printf("payment: %s status %s\n", info.getProductId().c_str(),
                        hxn::Payment::Info::statusName(info.getStatus()).c_str());
        };
        const int started = payment.initialize(
            [&](const std::string& name) { ready = name; },
            [&](hxn::Payment::ErrorCode code, const std::string& message)
            { ready = "error " + std::to_string(int(code)) + ": " + message; },
            listener);
        // 600 frames of 1/60 s are ten seconds of event-processor time, whatever the wall clock
        // says. A nonzero start code skips the loop, as no answer is waited for then.
        for (int frame = 0; started == 0 && frame < 600 && !ready; ++frame)
            pumpFrame();
        if (payment.isInitialized())
        {
            std::printf("payment: provider %s ready with %zu products\n", ready->c_str(),
                        payment.getProducts().size());
            for (const hxn::Payment::Product& p : payment.getProducts())
                std::printf("payment:   %s \"%s\" %s\n", p.getProductId().c_str(), p.getName().c_str(),
                            p.getLocalizedPrice().c_str());
            const hxn::Payment::Product product = payment.getProducts().front();
            // Three states: empty while the purchase is open, true after the success callback,
            // false after the error callback.
            std::optional<bool> bought;
            std::string id;
            // A nonzero code skips the wait below.
            const int code = payment.buy(
                product, [&](const hxn::Payment::Info&) { bought = true; },
                [&](hxn::Payment::ErrorCode, const hxn::Payment::Info&) { bought = false; }, id);
            std::printf("payment: buy %s, transaction %s\n", product.getProductId().c_str(), id.c_str());
            for (int frame = 0; code == 0 && frame < 600 && !bought; ++frame)
                pumpFrame();
            // The purchase callback and the end of the store transaction are separate events, so
            // ten more frames are turned before the queue is looked at.
            for (int frame = 0; frame < 10; ++frame)
                pumpFrame();
            // An empty optional does not compare equal to true, so a purchase without an answer
            // fails here like a refused one. The store's queue must be empty as well.
            if (bought == true && store::PaymentQueue::DefaultQueue().Transactions().empty())
            {
                std::printf("payment: purchase finished\n");
                exitCode = 0;
            }
            else
                std::printf("payment: failed: the purchase did not finish\n");
        }
        else
            std::printf("payment: failed: %s\n", ready ? ready->c_str() : "no answer");
    }
    // Runs after the block, when payment and its listener are already gone.
    store::StoreStandIn::ResetForTests();
    std::filesystem::remove_all(root);
    return exitCode;
}

} // namespace

// Entry point for main.cpp, which declares it by hand. The thread is marked as main before
// runPayment() turns the main run loop on it.
int runPaymentScenario()
{
    ak::MarkCurrentThreadAsMain();
    return runPayment();
}
