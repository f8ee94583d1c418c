// Feeds outside bytes to the shop's two readers of remote data: with a first byte below 128 the rest is
// an item list (ShopManager.ParseItemList: every pair it gives has a known non-zero item kind), otherwise
// the remote catalogue's JSON, after which every entry's contents are read as an amount and as bundle items.
// No input may throw or abort. Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/GameScriptsFuzz.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopGoods.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
uint32_t g_catalogueHandle = 0;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    g_catalogueHandle = rt::GCHandleNew(rt::NewObject<ItemCatalog>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] < 128)
    {
        rt::Array<ItemPair>* pairs = ShopManager::ParseItemList(text);
        check(pairs != nullptr);
        for (int32_t i = 0; i < pairs->Length(); ++i)
            check((*pairs)[i].Key > 0 && (*pairs)[i].Key < shop::kItemKindCount);
        return 0;
    }
    auto* catalogue = static_cast<ItemCatalog*>(rt::GCHandleGetTarget(g_catalogueHandle));
    try
    {
        catalogue->OnDataLoaded(text);
    }
    catch (const rt::ManagedException&)
    {
        // The item catalogue refuses a malformed entry with a managed error; the shop reads what it kept.
    }
    if (catalogue->m_catalog == nullptr)
        return 0;
    for (auto entry : *catalogue->m_catalog)
    {
        if (entry.Value == nullptr)
            continue;
        ShopManager::AmountOfContents(entry.Value->m_contents);
        rt::Array<ItemPair>* items = ShopGoods::ItemsOfContents(entry.Value->m_contents);
        for (int32_t i = 0; i < items->Length(); ++i)
            check((*items)[i].Key > 0 && (*items)[i].Key < shop::kItemKindCount);
    }
    return 0;
}
