// A store offer's refresh: the selected product's price from a ready store (its local price first),
// the empty text when the store is not ready or the product is unknown.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/StoreManager.h"
#include "game/ui/StoreOffer.h"

namespace store_offer_tests
{
namespace TE = TorvoEngine;

// Sets up a store with two products and checks the text a StoreOffer writes to its price label. A
// refresh picks the first or second product number, which leads through the store's id table to
// the record carrying the prices. The store is reached through its static instance, so that is set
// before the first refresh and cleared at the end.
TEST(StoreOfferTest, ARefreshShowsTheSelectedProductsPrice)
{
    static std::string shown;
    gametest::ResetEngine();
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>([](TE::TextMesh*, rt::String* text)
                                                            { shown = rt::StringToUtf8(text); });
    auto* store = gametest::Create<StoreManager>();
    store->Ctor();
    StoreManager::s_instance = store;
    const struct
    {
        int32_t number;
        const char* id;
        const char* price;
        const char* localPrice;
    } products[] = {{36, "coins.small", "2.49", ""}, {40, "coins.bundle", "9.99", "4.99"}};
    for (const auto& p : products)
    {
        // The number and the record are linked only by this id, so both must carry the same one.
        store->m_productIds->set_Item(p.number, rt::StringNew(p.id));
        auto* record = rt::NewObject<StoreProduct>();
        record->m_identifier = rt::StringNew(p.id);
        record->m_price = rt::StringNew(p.price);
        record->m_localPrice = rt::StringNew(p.localPrice);
        store->m_products->Add(record);
    }
    auto* offer = gametest::Create<StoreOffer>();
    offer->m_priceLabel = gametest::Create<TE::TextMesh>();
    offer->m_product = 36;
    offer->m_secondProduct = 40;
    // Product 36 shows its regular 2.49, while 40 shows the local 4.99 rather than 9.99. Number 7
    // has no id in the table.
    const struct
    {
        bool ready, second;
        int32_t first;
        const char* shown;
    } cases[] = {
        {true, false, 36, "2.49"}, {true, true, 36, "4.99"}, {false, false, 36, ""}, {true, false, 7, ""}};
    for (const auto& c : cases)
    {
        store->m_ready = c.ready;
        offer->m_useSecond = c.second;
        offer->m_product = c.first;
        // No case expects this mark, so a refresh that leaves the label untouched fails.
        shown = "-";
        offer->Refresh();
        EXPECT_EQ(shown, c.shown) << c.first << c.second;
    }
    // Refreshes without a price to show are counted too, one for each of the four cases.
    EXPECT_EQ(offer->m_refreshes, 4);
    StoreManager::s_instance = nullptr;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace store_offer_tests
