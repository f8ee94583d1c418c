/*
 * Names purchase statuses and implements Payment::Info, a copyable handle on one
 * payment::Purchase. Each Info owns its own record behind Impl, and the string getters return
 * references into it, so those references end when the Info is assigned from another one or
 * destroyed.
 */
#include "Nimbrel/source/payment/Purchase.h"

#include "Nimbrel/source/payment/PaymentInfo.h"

namespace hxn
{

std::string payment::statusName(int32_t status)
{
    static const char* const names[] = {"PURCHASE_SUCCEEDED", "PURCHASE_FAILED",   "PURCHASE_CANCELED",
                                        "PURCHASE_PENDING",   "PURCHASE_RESTORED", "PURCHASE_WAITING"};
    // The status value is the index: 2 gives PURCHASE_CANCELED, while -1 and 6 give
    // PURCHASE_UNDEFINED.
    if (status < 0 || status >= int32_t(std::size(names)))
        return "PURCHASE_UNDEFINED";
    return names[status];
}

class Payment::Info::Impl
{
public:
    explicit Impl(const payment::Purchase& purchase) : purchase(std::make_unique<payment::Purchase>(purchase))
    {
    }
    std::unique_ptr<payment::Purchase> purchase;
};

Payment::Info::Info(const payment::Purchase& purchase) : m_impl(std::make_unique<Impl>(purchase)) {}

// Copies the record itself, so two Info objects never share one.
Payment::Info::Info(const Info& other) : m_impl(std::make_unique<Impl>(*other.m_impl->purchase)) {}

Payment::Info& Payment::Info::operator=(const Info& other)
{
    // The new Impl is complete before the old one is released, so an exception while copying
    // leaves this object unchanged.
    if (this != &other)
        m_impl = std::make_unique<Impl>(*other.m_impl->purchase);
    return *this;
}

// Defaulted here, where Impl is a complete type; unique_ptr cannot delete it otherwise.
Payment::Info::~Info() = default;

int32_t Payment::Info::getStatus() const
{
    return m_impl->purchase->status;
}
const std::string& Payment::Info::getTransactionId() const
{
    return m_impl->purchase->transactionId;
}
const std::string& Payment::Info::getProductId() const
{
    return m_impl->purchase->productId;
}
const std::string& Payment::Info::getReceiptId() const
{
    return m_impl->purchase->receiptId;
}
const std::string& Payment::Info::getPurchaseId() const
{
    return m_impl->purchase->purchaseId;
}
const std::string& Payment::Info::getVoucherId() const
{
    return m_impl->purchase->voucherId;
}

std::string Payment::Info::statusName(int32_t status)
{
    return payment::statusName(status);
}

} // namespace hxn
