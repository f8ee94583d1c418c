/*
 * Shows the price of one store product in a text label, finding the product by its identifier in
 * the store manager's list at each refresh.
 */
#include "game/ui/StoreOffer.h"

#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/StoreManager.h"
#include "platform/runtime/ClassBuilder.h"

void StoreOffer::Refresh()
{
    ++m_refreshes;
    if (!TorvoEngine::Object::op_Implicit(m_priceLabel))
        return;
    // Starting from the empty text means that a refresh while the store is not ready clears a
    // price shown earlier.
    rt::String* price = rt::StringEmpty();
    if (StoreManager::IsInstantiated() && StoreManager::get_Instance()->get_IsReady())
    {
        StoreManager* store = StoreManager::get_Instance();
        rt::String* id = store->GetProductId(get_Product());
        rt::List<StoreProduct*>* products = store->get_Products();
        // An empty identifier skips the search, so it cannot match a record whose own identifier
        // is empty.
        for (int32_t i = 0; rt::StringLength(id) > 0 && products != nullptr && i < products->get_Count(); ++i)
            if (StoreProduct* p = products->get_Item(i);
                p != nullptr && rt::StringEquals(p->m_identifier, id))
            {
                // A local price of "4,99 EUR" wins over a plain "4.99"; with an empty local price
                // the label reads "4.99".
                price = rt::StringLength(p->m_localPrice) > 0 ? p->m_localPrice : p->m_price;
                break;
            }
    }
    // The price taken from the record can be null, and the label then gets the empty text.
    m_priceLabel->set_text(price != nullptr ? price : rt::StringEmpty());
}

void StoreOffer::RegisterClass(rt::Image* image)
{
    using S = StoreOffer;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "StoreOffer",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_product, F)
        .TORVO_RT_FIELD(S, m_secondProduct, F)
        .TORVO_RT_FIELD(S, m_useSecond, F)
        .TORVO_RT_FIELD(S, m_refreshes, F)
        .TORVO_RT_FIELD(S, m_priceLabel, F)
        .TORVO_RT_METHOD(S, Refresh)
        .TORVO_RT_METHOD(S, get_Product);
}
