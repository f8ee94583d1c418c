// The payment scenario of torvo_clouddemo: one purchase from an offline catalog through the store
// stand-in, its states printed from the buy to the store's finish. It needs no server.
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Nimbrel/source/payment/PaymentQueue.h"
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

using namespace hxn::payment;

// The payment service's place: it owns the queue's posting and hears the queue's reports.
class DemoService : public hxn::core::AsyncServiceBase, public PaymentQueueListener
{
public:
    DemoService() : AsyncServiceBase(true) {}
    ~DemoService() override { stopThread(); }
    void onPaymentQueueStarted() override { std::printf("payment: queue started\n"); }
    void onPaymentTransactionUpdated(const Purchase& p) override
    {
        std::printf("payment: %s status %s\n", p.productId.c_str(), statusName(p.status).c_str());
    }
};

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
    if (!::mkdtemp(folder))
    {
        std::fprintf(stderr, "payment: no temporary folder\n");
        return 1;
    }
    const std::string root = folder;
    ::mkdir((root + "/bundle").c_str(), 0777);
    io::setAppDataRoot(root);
    ak::Bundle::SetMainBundlePath(root + "/bundle");
    store::StoreStandIn::SetStateFile(root + "/store.transactions");
    store::StoreStandIn::SetProducts({storeProduct("com.torvo.gems.small", "0.99", "Small gem pack"),
                                      storeProduct("com.torvo.unlock", "4.99", "Everything unlocked")});
    store::StoreStandIn::SetReceipt("demo receipt");

    int exitCode = 1;
    {
        const auto owner = std::make_shared<DemoService>();
        DemoService& service = *owner;
        const std::shared_ptr<hxn::CatalogService> catalog =
            std::make_shared<hxn::Catalog>(kCatalog, &service);
        const std::shared_ptr<PaymentProvider> provider = getPaymentProvider("", catalog);
        const auto queue = std::make_shared<PaymentQueue>(&service, provider, &service);
        const lang::Ptr<lang::event::Link> tracking = lang::event::EventProcessor::getDefault().listen(
            StorePaymentProvider::purchaseTrackedEvent(),
            std::function<hxn::PurchaseTrackingSignature>(
                [](std::string price, std::string currency, long, std::vector<uint8_t>, std::string id)
                {
                    std::printf("payment: store transaction %s finished, tracked %s %s\n", id.c_str(),
                                price.c_str(), currency.c_str());
                }));
        queue->loadTransactions();
        provider->setPurchaseListener(queue);
        std::optional<PaymentProvider::PaymentProviderStatus> status;
        provider->initialize(owner, nullptr, [&](PaymentProvider::PaymentProviderStatus s) { status = s; });
        for (int frame = 0; frame < 600 && !status; ++frame)
            pumpFrame();
        if (status == PaymentProvider::STATUS_INITIALIZED)
        {
            std::printf("payment: provider %s ready with %zu products\n", provider->getName().c_str(),
                        provider->getProducts().size());
            for (const hxn::Payment::Product& p : provider->getProducts())
                std::printf("payment:   %s \"%s\" %s\n", p.getProductId().c_str(), p.getName().c_str(),
                            p.getLocalizedPrice().c_str());
            queue->resumeTransactions();
            const hxn::Payment::Product product = provider->getProducts().front();
            const std::string id = queue->buy(product);
            std::printf("payment: buy %s, transaction %s\n", product.getProductId().c_str(), id.c_str());
            // The state is looked at after each half of a frame: the store's turn and the posted calls.
            std::string lastState;
            const auto show = [&]
            {
                const auto& transactions = queue->getTransactions();
                if (transactions.empty() || transactions.front()->isInTransition())
                    return;
                const PaymentTransactionPtr& t = transactions.front();
                const std::string state = t->getStateName();
                if (state != lastState)
                    std::printf("payment: %s %s\n", t->getProduct().getProductId().c_str(), state.c_str());
                lastState = state;
            };
            for (int frame = 0; frame < 600 && !queue->getTransactions().empty(); ++frame)
            {
                show();
                ak::RunLoop::Main().RunOnce();
                show();
                lang::event::EventProcessor::updateDefault(1.0f / 60.0f);
            }
            for (int frame = 0; frame < 10; ++frame)
                pumpFrame();
            if (queue->getTransactions().empty() &&
                store::PaymentQueue::DefaultQueue().Transactions().empty())
            {
                std::printf("payment: purchase finished\n");
                exitCode = 0;
            }
            else
                std::printf("payment: failed: the purchase did not finish\n");
        }
        else
            std::printf("payment: failed: provider status %d\n", status ? int(*status) : -1);
        releasePaymentProvider(provider);
    }
    store::StoreStandIn::ResetForTests();
    std::filesystem::remove_all(root);
    return exitCode;
}

} // namespace

int runPaymentScenario()
{
    ak::MarkCurrentThreadAsMain();
    return runPayment();
}
