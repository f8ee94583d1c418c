/*
 * Settles reported purchase ids against a restore list, one entry per report, whichever of the two
 * comes first. Both vectors belong to the caller; nothing is kept here between calls.
 */
#include "Nimbrel/source/payment/RestoreBookkeeping.h"

#include "Nimbrel/source/payment/TransactionStatus.h"

#include <algorithm>

namespace hxn::payment
{

namespace
{

bool removeFirst(std::vector<std::string>& ids, const std::string& id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end())
        return false;
    ids.erase(found);
    return true;
}

} // namespace

bool endsRestoredPurchase(int32_t status)
{
    return status == PURCHASE_SUCCEEDED || status == PURCHASE_FAILED || status == PURCHASE_RESTORED;
}

bool countRestoredPurchase(std::vector<std::string>& pendingRestoreIds,
                           std::vector<std::string>& finishedRestoreIds, const std::string& purchaseId)
{
    if (pendingRestoreIds.empty())
    {
        finishedRestoreIds.push_back(purchaseId);
        return false;
    }
    // An id that is not on the list gives false and changes nothing. With {a, a} pending, the
    // first a leaves {a} and gives false; the second gives true.
    return removeFirst(pendingRestoreIds, purchaseId) && pendingRestoreIds.empty();
}

bool takeRestoreList(std::vector<std::string>& pendingRestoreIds,
                     std::vector<std::string>& finishedRestoreIds, const std::vector<std::string>& listedIds)
{
    pendingRestoreIds = listedIds;
    // A list {a, b, b} with a and b already noted leaves {b} pending.
    for (const std::string& id : finishedRestoreIds)
        removeFirst(pendingRestoreIds, id);
    finishedRestoreIds.clear();
    return pendingRestoreIds.empty();
}

} // namespace hxn::payment
