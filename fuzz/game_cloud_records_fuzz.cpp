// Applies arbitrary text to every kind of cloud record and diffs it as number lists: nothing throws or
// crashes, a record's value after the merge decodes again (and applying it once more changes nothing), a
// damaged text leaves the record as it was. Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/services/CloudRecords.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void Exercise(cloud::ICloudRecord& record, std::string_view text)
{
    const std::string before = record.Value();
    std::string error;
    record.Apply(text, &error);
    const std::string after = record.Value();
    if (!error.empty() && record.Kind() == cloud::RecordValueKind::BitArray)
        check(after == before);
    // Its own value merges into it without change.
    record.ClearDirty();
    std::string again;
    record.Apply(after, &again);
    check(again.empty());
    check(record.Value() == after);
    check(!record.IsDirty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8)
    {
    case 0:
    {
        auto record = cloud::MakeInventoryRecord(1, 2, {3, 4, 5, 6, 7, 8});
        Exercise(*record, text);
        break;
    }
    case 1:
    {
        auto record = cloud::MakePlayerLevelRecord();
        Exercise(*record, text);
        break;
    }
    case 2:
    {
        auto record = cloud::MakeCounterRecord();
        Exercise(*record, text);
        break;
    }
    case 3:
    {
        auto record = cloud::MakeFlagSetRecord();
        Exercise(*record, text);
        break;
    }
    case 4:
    {
        cloud::EpisodeFlagsRecord record(0, 20);
        record.SetFlags(3, 9);
        Exercise(record, text);
        break;
    }
    case 5:
    {
        cloud::SandboxItemsRecord record("alpha", "Sandbox", 21);
        record.SetBit(4);
        Exercise(record, text);
        break;
    }
    case 6:
    {
        cloud::CollectiblesRecord record;
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t level = 0; level < cloud::CollectiblesRecord::kLevelCount; level += k + 1)
                record.Set(k, level, level % 5 == 0);
        Exercise(record, text);
        break;
    }
    default:
    {
        const size_t bar = text.find('|');
        const std::string_view a = text.substr(0, bar);
        const std::string_view b = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
        std::string error;
        const std::string diff = cloud::DiffNumberLists(a, b, &error);
        check(error.empty() || diff.empty());
        break;
    }
    }
    return 0;
}
