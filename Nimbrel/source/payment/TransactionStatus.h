#pragma once
// The status of a purchase, of its transaction and of every report about it.
#include <cstdint>
#include <string>

namespace hxn::payment
{

enum TransactionStatus : int32_t
{
    PURCHASE_SUCCEEDED = 0,
    PURCHASE_FAILED = 1, // also the status of a new transaction
    PURCHASE_CANCELED = 2,
    PURCHASE_PENDING = 3,
    PURCHASE_RESTORED = 4,
    PURCHASE_WAITING = 5 // reserved
};

// "PURCHASE_SUCCEEDED" ... "PURCHASE_WAITING"; any other value "PURCHASE_UNDEFINED".
std::string statusName(int32_t status);

} // namespace hxn::payment
