/*
 * Plays the part of a store: it prices products from the catalog and lets an alert box, or
 * automatic mode, decide how a purchase or restore ends. startPurchase records the product in the
 * shared state and queues a confirm event; its handler confirms at once or shows the alert, whose
 * answer comes back through AlertAnswer to onAlertBoxButtonPressed. Restores take the same road
 * without the event. The outcome leaves through the base class's purchaseDone, purchaseFailed,
 * restoreDone and restoreFailed.
 */
#include "Nimbrel/source/payment/SimulatorPaymentProvider.h"

#include "Nimbrel/source/payment/PaymentTransaction.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/AlertBox.h"
#include "Vortel/modules/pf/Device.h"

#include <sstream>

namespace hxn::payment
{

namespace
{

constexpr const char* kTitle = "Payment Simulator";
// Equal to kOk by value only: this one is passed to show() to choose the buttons, kOk is compared
// with the code of the pressed one.
constexpr int kOkCancel = 1;
constexpr int kOk = 1;

// Forwards an alert's answer to the provider that showed it, while that provider is alive: the alert
// boxes outlive any one provider.
class AlertAnswer : public pf::AlertBoxListener
{
public:
    explicit AlertAnswer(std::weak_ptr<PaymentProvider> provider) : m_provider(std::move(provider)) {}
    void onAlertBoxButtonPressed(pf::AlertBox* box, int code) override
    {
        // The lock also keeps the provider alive for the whole call. The cast holds because show()
        // is only given the weak pointer of a SimulatorPaymentProvider.
        if (const std::shared_ptr<PaymentProvider> provider = m_provider.lock())
            static_cast<SimulatorPaymentProvider&>(*provider).onAlertBoxButtonPressed(box, code);
    }

private:
    std::weak_ptr<PaymentProvider> m_provider;
};

// One set for all instances: starting another purchase replaces currentProduct, and an alert
// answered later applies to the new product.
struct Shared
{
    std::shared_ptr<Payment::Product> currentProduct;
    lang::Ptr<pf::AlertBox> purchaseAlert;
    lang::Ptr<pf::AlertBox> restoreAlert;
    lang::Ptr<AlertAnswer> purchaseAnswer;
    lang::Ptr<AlertAnswer> restoreAnswer;
    // Stays empty: a simulated restore succeeds without bringing back a purchase.
    const std::vector<std::string> noRestoredIds;
};

Shared& shared()
{
    static Shared s;
    return s;
}

void show(lang::Ptr<pf::AlertBox>& box, lang::Ptr<AlertAnswer>& answer, const std::string& message,
          std::weak_ptr<PaymentProvider> provider)
{
    // The box is made once and reused, but each showing gets a new listener, bound to the provider
    // that asks now. The box is handed a plain pointer; the Ptr in Shared keeps the listener
    // alive.
    if (!box)
        box = lang::Ptr<pf::AlertBox>(new pf::AlertBox);
    answer = lang::Ptr<AlertAnswer>(new AlertAnswer(std::move(provider)));
    box->show(kTitle, message, kOkCancel, answer.get());
}

} // namespace

SimulatorPaymentProvider::SimulatorPaymentProvider(std::shared_ptr<CatalogService> catalog)
    : PaymentProvider(std::move(catalog)),
      m_confirmEvent(lang::event::EventBase::nextId(), "hxn::payment::SimulatorPaymentProvider")
{
    // The handler captures a plain this, so the link must not outlive the provider; the destructor
    // drops it.
    m_confirmLink = lang::event::EventProcessor::getDefault().listen(
        m_confirmEvent,
        std::function<void(std::string)>([this](std::string message) { onConfirmRequested(message); }));
}

SimulatorPaymentProvider::~SimulatorPaymentProvider()
{
    m_confirmLink = nullptr;
}

void SimulatorPaymentProvider::initializeProducts()
{
    ProductList products;
    for (const Payment::Product& source : getProducts())
    {
        Payment::Product product(source);
        std::ostringstream price;
        // Default stream formatting: 4.99 gives "4.99" and 5.0 gives "5", without a currency.
        price << product.getReferencePrice();
        std::string priceText = price.str();
        std::string name = product.getName();
        const auto& data = product.getProviderData();
        // A "price" or "name" in the product's provider data wins over the catalog's value.
        if (const auto p = data.find("price"); p != data.end())
            priceText = p->second;
        if (const auto n = data.find("name"); n != data.end())
            name = n->second;
        product.setProviderInfo(name, priceText, product.getName());
        products.push_back(product);
    }
    // Set before initializationDone, so whoever reacts to that finds the priced products.
    setProducts(products);
    initializationDone(STATUS_INITIALIZED);
}

std::string SimulatorPaymentProvider::startPurchase(const std::shared_ptr<PaymentTransaction>& transaction)
{
    Shared& s = shared();
    s.currentProduct = std::make_shared<Payment::Product>(transaction->getProduct());
    lang::Ptr<pf::UUID> uuid(new pf::UUID);
    // Identifies the purchase to the caller only; confirmPurchase reports its result with an empty
    // purchase id.
    const std::string transactionId = uuid->generate();
    const std::string& productId = s.currentProduct->getProductId();
    bool held = false;
    for (const Payment::Product& product : getProducts())
        held = held || product.getProductId() == productId;
    if (!held)
    {
        ::lang::log::print("PaymentSimulator", "Nimbrel/source/payment/SimulatorPaymentProvider",
                           "startPurchase", __LINE__, lang::log::ERROR, "ProductId: %s not found",
                           productId.c_str());
        // The failure is reported before this call returns its empty id.
        purchaseFailed(*s.currentProduct, PURCHASE_FAILED);
        return std::string();
    }
    // Queued rather than asked here, so that the caller can have the transaction id before the
    // purchase is answered.
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, m_confirmEvent,
                                                      std::string("Confirm purchase of ") + productId);
    return transactionId;
}

void SimulatorPaymentProvider::onConfirmRequested(const std::string& message)
{
    if (m_autoConfirm)
    {
        confirmPurchase();
        return;
    }
    Shared& s = shared();
    show(s.purchaseAlert, s.purchaseAnswer, message, weak_from_this());
}

void SimulatorPaymentProvider::confirmPurchase()
{
    // This own reference keeps the product alive if a purchase started during purchaseDone
    // replaces currentProduct. It is null when no purchase was ever started.
    const std::shared_ptr<Payment::Product> product = shared().currentProduct;
    if (product)
        purchaseDone(*product, PURCHASE_SUCCEEDED, std::string(),
                     {{"productId", product->getProviderProductId()}});
}

void SimulatorPaymentProvider::restorePurchases()
{
    Shared& s = shared();
    if (m_autoConfirm)
    {
        restoreDone(s.noRestoredIds);
        return;
    }
    show(s.restoreAlert, s.restoreAnswer, "Restore non-consumable items", weak_from_this());
}

void SimulatorPaymentProvider::onAlertBoxButtonPressed(pf::AlertBox* box, int result)
{
    Shared& s = shared();
    // Any box other than the purchase alert, null included, is taken as the restore alert.
    if (box && box == s.purchaseAlert.get())
    {
        // On cancel the temporary shared_ptr holds the product until purchaseFailed returns, even
        // if currentProduct is replaced meanwhile.
        if (result == kOk)
            confirmPurchase();
        else if (s.currentProduct)
            purchaseFailed(*std::shared_ptr<Payment::Product>(s.currentProduct), PURCHASE_CANCELED);
        return;
    }
    if (result == kOk)
        restoreDone(s.noRestoredIds);
    else
        restoreFailed();
}

} // namespace hxn::payment
