#pragma once
// The bookkeeping of a restore: which purchases of the provider's restore list have not been reported
// yet. A purchase may be reported before the list arrives; it is counted when the list comes. An id listed
// twice needs two reports.
#include <cstdint>
#include <string>
#include <vector>

namespace hxn::payment
{

// Whether a purchase's status counts as its end for a restore: succeeded, failed or restored.
bool endsRestoredPurchase(int32_t status);

// A purchase that ended while restoring. Before the list (pendingRestoreIds empty) it is noted in
// finishedRestoreIds; after it, the first equal listed id goes. True when that emptied the list: the
// restore has ended.
bool countRestoredPurchase(std::vector<std::string>& pendingRestoreIds,
                           std::vector<std::string>& finishedRestoreIds, const std::string& purchaseId);

// The provider's list: the ids already reported are taken off it (one each) and forgotten. True when
// nothing is left pending: the restore has ended.
bool takeRestoreList(std::vector<std::string>& pendingRestoreIds,
                     std::vector<std::string>& finishedRestoreIds, const std::vector<std::string>& listedIds);

} // namespace hxn::payment
