#include "game/services/PurchaseManager.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/ScreenConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace purchase_manager
{
rt::String* OwnedKey(int32_t product)
{
    return rt::StringNew((std::string(game::kOwnedProductPrefix) + std::to_string(product)).c_str());
}
bool IsFlagged(int32_t product)
{
    for (int32_t flagged : PurchaseManager::kFlaggedProducts)
        if (flagged == product)
            return true;
    return false;
}
} // namespace purchase_manager

void PurchaseManager::Ctor()
{
    m_productIds = rt::NewObject<rt::List<rt::String*>>();
    m_purchaseProduct = -1;
    m_firstEventListeners = rt::NewList<TorvoEngine::MonoBehaviour*>();
    Singleton<PurchaseManager>::Ctor();
}

rt::String* PurchaseManager::GetProductId(int32_t product)
{
    if (m_productIds == nullptr || product < 0 || product >= m_productIds->get_Count() ||
        m_productIds->get_Item(product) == nullptr)
        return rt::StringNew("");
    return m_productIds->get_Item(product);
}

void PurchaseManager::Buy(int32_t product)
{
    if (!m_storeReady)
        return;
    m_state = 3;
    m_purchaseProduct = product;
}

void PurchaseManager::RefreshProducts()
{
    if (m_state == 2)
        return;
    m_state = 2;
    ++m_listRequests;
}

void PurchaseManager::ReceiveProducts(ProductList* products)
{
    m_products = products;
    m_state = 0;
    if (s_productsReceived != nullptr)
        s_productsReceived->Invoke(products);
}

void PurchaseManager::FinishPurchase(bool succeeded)
{
    const int32_t product = m_purchaseProduct;
    m_purchaseProduct = -1;
    m_state = 0;
    if (succeeded)
        SetOwned(product);
    PurchaseEvent* event = succeeded ? s_purchaseFinished : s_purchaseFailed;
    if (event != nullptr)
        event->Invoke(product);
}

bool PurchaseManager::IsOwned(int32_t product)
{
    if (!purchase_manager::IsFlagged(product))
        return false;
    return GameProgress::GetBool(purchase_manager::OwnedKey(product), false, 1, nullptr);
}

void PurchaseManager::SetOwned(int32_t product)
{
    if (purchase_manager::IsFlagged(product))
        GameProgress::SetBool(purchase_manager::OwnedKey(product), true, 1);
}

void PurchaseManager::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<PurchaseEvent>(image, ns, "PurchaseEvent");
    rt::RegisterDelegate<ProductListEvent>(image, ns, "ProductListEvent");
    rt::ClassBuilder<ProductRecord>(image, ns, "ProductRecord", rt::TypeAttr::Public)
        .field("m_id", &ProductRecord::m_id, rt::FieldAttr::Public)
        .field("m_name", &ProductRecord::m_name, rt::FieldAttr::Public)
        .field("m_price", &ProductRecord::m_price, rt::FieldAttr::Public)
        .field("m_priceValue", &ProductRecord::m_priceValue, rt::FieldAttr::Public)
        .field("m_providerData", &ProductRecord::m_providerData, rt::FieldAttr::Public)
        .field("m_productType", &ProductRecord::m_productType, rt::FieldAttr::Public);
    using M = PurchaseManager;
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, ns, "PurchaseManager",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_productIds", &M::m_productIds, P)
        .field("m_products", &M::m_products, P)
        .field("m_state", &M::m_state, P)
        .field("m_storeReady", &M::m_storeReady, P)
        .field("m_listRequests", &M::m_listRequests, P)
        .field("m_purchaseProduct", &M::m_purchaseProduct, P)
        .field("m_firstEventListeners", &M::m_firstEventListeners, P)
        .staticField("s_purchaseFinished", &M::s_purchaseFinished, P)
        .staticField("s_purchaseFailed", &M::s_purchaseFailed, P)
        .staticField("s_productsReceived", &M::s_productsReceived, P)
        .constructor<&M::Ctor>()
        .method<&M::Awake>("Awake")
        .method<&M::GetProductId>("GetProductId")
        .method<&M::get_Products>("get_Products")
        .method<&M::Buy>("Buy")
        .method<&M::RefreshProducts>("RefreshProducts")
        .method<&M::ReceiveProducts>("ReceiveProducts")
        .method<&M::FinishPurchase>("FinishPurchase")
        .method<&M::IsOwned>("IsOwned", S)
        .method<&M::SetOwned>("SetOwned", S)
        .method<&M::AddFirstEventListener>("AddFirstEventListener")
        .method<&M::RemoveFirstEventListener>("RemoveFirstEventListener")
        .method<&M::get_FirstEventListenerCount>("get_FirstEventListenerCount")
        .method<&M::add_PurchaseFinished>("add_PurchaseFinished", S)
        .method<&M::remove_PurchaseFinished>("remove_PurchaseFinished", S)
        .method<&M::add_PurchaseFailed>("add_PurchaseFailed", S)
        .method<&M::remove_PurchaseFailed>("remove_PurchaseFailed", S)
        .method<&M::add_ProductsReceived>("add_ProductsReceived", S)
        .method<&M::remove_ProductsReceived>("remove_ProductsReceived", S);
}
