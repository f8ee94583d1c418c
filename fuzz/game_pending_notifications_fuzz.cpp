// Reads arbitrary bytes as the pending-notifications file: reading never crashes or allocates past what
// the bytes can hold, and whatever it read writes back to bytes that read to the same records. Inputs
// are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/services/PendingNotifications.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::vector<notify::PendingRecord> records;
    std::string error;
    const bool ok = notify::ReadPending(data, size, records, &error);
    check(ok || !error.empty());
    check(records.size() <= size / 19 + 1);
    const std::vector<uint8_t> again = notify::WritePending(records);
    std::vector<notify::PendingRecord> back;
    check(notify::ReadPending(again.data(), again.size(), back, nullptr));
    check(back.size() == records.size());
    for (size_t i = 0; i < back.size(); ++i)
        check(back[i].body == records[i].body && back[i].userInfo == records[i].userInfo &&
              back[i].fireDate == records[i].fireDate);
    return 0;
}
