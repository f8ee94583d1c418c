// Reads arbitrary bytes as a wallet answer: the vouchers of its "vouchers" array, the list unchanged
// without one, or error -4; every voucher read has a string id and none of the pending ones.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/wallet/Wallet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const hxn::Payment::Voucher kept("kept", "p", true, "", hxn::Payment::Voucher::Other, "");
    hxn::Wallet::VoucherList list{kept};
    try
    {
        const bool replaced = hxn::wallet::readAnswer(text, [] { return std::vector<std::string>{"pending"}; }, list);
        if (!replaced && (list.size() != 1 || list[0].getId() != "kept"))
            std::abort();
        for (const hxn::Payment::Voucher& v : list)
        {
            if (replaced && v.getId() == "pending")
                std::abort();
            // A copy rebuilds the same map from the stored text.
            if (hxn::Payment::Voucher(v).getClientData() != v.getClientData())
                std::abort();
        }
    }
    catch (const hxn::Exception& e)
    {
        if (e.getErrorCode() != -4)
            std::abort();
    }
    return 0;
}
