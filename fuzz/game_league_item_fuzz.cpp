// Reads arbitrary bytes (as UTF-8 text) as a league item record: the parse never throws, a valid item's
// descriptor holds only the allowed characters and its level stays within 0 to 999, an invalid one has an
// empty descriptor, and the slot rule answers for every slot. Inputs are capped at 4 KiB.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/GameScriptsFuzz.h"
#include "game/liveops/League.h"

namespace
{
constexpr size_t kMaxInput = 4 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data), size);
    auto* item = rt::NewObject<LeagueItem>(text);
    const std::string descriptor = rt::StringToUtf8(item->get_Descriptor());
    if (item->get_IsValid())
    {
        check(!descriptor.empty() && descriptor.size() <= static_cast<size_t>(LeagueItem::kMaxDescriptor));
        for (const char c : descriptor)
            check(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
        check(item->get_Level() >= 0 && item->get_Level() <= 999);
    }
    else
        check(descriptor.empty() && item->get_Level() == 0);
    for (int32_t slot = -1; slot <= LeagueBackend::kItemSlots; ++slot)
    {
        const bool fits = LeagueRules::IsItemForSlot(slot, item->get_Descriptor(), true);
        check(!fits || (slot >= 0 && slot < LeagueBackend::kItemSlots && descriptor[0] == 'A' + slot));
    }
    return 0;
}
