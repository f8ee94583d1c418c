#pragma once
// hxn::Payment::Info: the game's read-only, copyable view of one status report of a purchase.
#include "Nimbrel/source/payment/Payment.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hxn
{

namespace payment
{
struct Purchase;
}

class Payment::Info
{
public:
    explicit Info(const payment::Purchase& purchase);
    Info(const Info& other);
    Info& operator=(const Info& other);
    ~Info();

    int32_t getStatus() const;
    const std::string& getTransactionId() const;
    const std::string& getProductId() const;
    const std::string& getReceiptId() const;
    const std::string& getPurchaseId() const;
    const std::string& getVoucherId() const;

    static std::string statusName(int32_t status);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
