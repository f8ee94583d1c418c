// A store offer widget as the bundle label reads it: two product numbers and the flag that selects the
// second; refreshing it counts only (no panel draws it).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct StoreOffer : TorvoEngine::MonoBehaviour
{
    int32_t m_product;
    int32_t m_secondProduct;
    bool m_useSecond;
    int32_t m_refreshes;

    void Refresh() { ++m_refreshes; }
    int32_t get_Product() { return m_useSecond ? m_secondProduct : m_product; }

    static void RegisterClass(rt::Image* image);
};
