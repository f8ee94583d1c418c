#pragma once
// hxn::payment::SimulatorPaymentProvider ("Simulator"): sells the catalog's products without a store.
// Each purchase and each restore is answered through an alert box with "Ok" and "Cancel", or at once
// once the provider is switched to automatic mode. Game thread only; only one simulated purchase is in
// progress at a time (the current product and the alert boxes are shared by every instance).
#include "Nimbrel/source/payment/PaymentProvider.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

namespace pf
{
class AlertBox;
}

namespace hxn::payment
{

class SimulatorPaymentProvider : public PaymentProvider
{
public:
    explicit SimulatorPaymentProvider(std::shared_ptr<CatalogService> catalog);
    ~SimulatorPaymentProvider() override;

    static const char* name() noexcept { return "Simulator"; }

    std::string getName() const override { return name(); }
    // Returns the new purchase's transaction id, or empty text for a product this provider does not hold.
    std::string startPurchase(const std::shared_ptr<PaymentTransaction>& transaction) override;
    void finishTransaction(const PaymentTransaction&) override {}
    int getRestoreMode() override { return 1; }
    bool isRestoreSupported() override { return true; }
    // From now on purchases are confirmed and restores succeed without an alert.
    void setAutoConfirm() override { m_autoConfirm = true; }
    void initializeProducts() override;
    void restorePurchases() override;

    // The answer of one of the two alert boxes: 1 is "Ok".
    void onAlertBoxButtonPressed(pf::AlertBox* box, int result);

private:
    void onConfirmRequested(const std::string& message);
    void confirmPurchase();

    bool m_autoConfirm = false;
    lang::event::Event<void(std::string)> m_confirmEvent;
    lang::Ptr<lang::event::Link> m_confirmLink;
};

} // namespace hxn::payment
