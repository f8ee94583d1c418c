// A store offer widget: two product numbers and the flag that selects the second; a refresh writes the
// selected product's price (its local price when the store gives one) into the widget's price label.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct StoreOffer : TorvoEngine::MonoBehaviour
{
    int32_t m_product;
    int32_t m_secondProduct;
    bool m_useSecond;
    int32_t m_refreshes;
    // The label the price shows in (scene setting; none: a refresh only counts).
    TorvoEngine::TextMesh* m_priceLabel;

    // The price of the selected product from a ready store; the empty text without one, for a number
    // without a product or a product without a record.
    void Refresh();
    int32_t get_Product() { return m_useSecond ? m_secondProduct : m_product; }

    static void RegisterClass(rt::Image* image);
};
