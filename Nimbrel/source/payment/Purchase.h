/*
 * Value records that own copies of their strings and product, so they outlive whatever they were
 * built from. ProviderPurchase can be read but not edited after construction, while the fields of
 * Purchase are open.
 */
#pragma once
// The records that carry a purchase through the payment layer: ProviderPurchase (provider to queue) and
// hxn::payment::Purchase (queue to payment service).
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/payment/TransactionStatus.h"

#include <map>
#include <string>

namespace hxn::payment
{

using PurchaseData = std::map<std::string, std::string>;

// The getters return references to members: they are good only while this record lives and is not
// assigned to.
class ProviderPurchase
{
public:
    ProviderPurchase(TransactionStatus status, const Payment::Product& product, std::string purchaseId,
                     PurchaseData data)
        : m_status(status), m_product(product), m_purchaseId(std::move(purchaseId)), m_data(std::move(data))
    {
    }
    // Leaves the purchase id and the data empty, so readers of either must accept empty values.
    ProviderPurchase(TransactionStatus status, const Payment::Product& product)
        : m_status(status), m_product(product)
    {
    }

    TransactionStatus getStatus() const noexcept { return m_status; }
    const Payment::Product& getProduct() const noexcept { return m_product; }
    const std::string& getPurchaseId() const noexcept { return m_purchaseId; }
    const PurchaseData& getData() const noexcept { return m_data; }

private:
    TransactionStatus m_status;
    Payment::Product m_product;
    std::string m_purchaseId;
    PurchaseData m_data;
};

// The five ids are all plain strings, so the compiler does not notice two swapped arguments; check
// calls against the constructor's order.
struct Purchase
{
    // The product id comes before the transaction id here, unlike the fields.
    Purchase(TransactionStatus status, std::string productId, std::string transactionId,
             std::string receiptId, std::string purchaseId, std::string voucherId)
        : status(status), transactionId(std::move(transactionId)), productId(std::move(productId)),
          receiptId(std::move(receiptId)), purchaseId(std::move(purchaseId)), voucherId(std::move(voucherId))
    {
    }
    // The transaction, receipt, purchase and voucher ids stay empty.
    Purchase(TransactionStatus status, std::string productId)
        : status(status), productId(std::move(productId))
    {
    }

    TransactionStatus status;
    std::string transactionId;
    std::string productId;
    std::string receiptId;
    std::string purchaseId;
    std::string voucherId;
};

} // namespace hxn::payment
