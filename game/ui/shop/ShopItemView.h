// One purchasable item of the shop: a button naming a product (and the product used while a sale of it
// runs) and its price group (0 the store, 1 the coin catalogue). It shows the amount the product grants,
// switches to its sale product while a configured sale runs (with a days-and-hours countdown), remembers a
// bought sale, and a press sends ShopItemPressedEvent with the product it stands for.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Renderer;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine
struct InlineIconText;
struct LocalizedFormatText;
struct ProductRecord;

// The time a sale has left, in days and hours; shown as hours alone when no whole day is left.
struct SaleTimeLeft : rt::Object
{
    static constexpr const char* kHoursFormat = "{0}h";
    static constexpr const char* kDaysFormat = "{0}d {1}h";

    int32_t m_days;
    int32_t m_hours;

    void Ctor() {}
    static SaleTimeLeft* FromSeconds(int32_t seconds);
    rt::String* Format();
    static void RegisterClass(rt::Image* image);
};

struct ShopItemView : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kTitleChild = "Title";
    static constexpr const char* kDescriptionChild = "Description";
    static constexpr const char* kAmountChild = "Amount";
    static constexpr const char* kSaleTextChild = "SaleCountdown";
    static constexpr const char* kAmountPrefix = "x";
    static constexpr const char* kSingleUnitKey = "unlock";

    int32_t m_productId;
    int32_t m_saleProductId;
    int32_t m_priceKind;
    bool m_markerMode;
    bool m_useSaleProduct;
    float m_shiftDistance;
    int32_t m_amount;
    rt::String* m_title;
    rt::String* m_description;
    TorvoEngine::Transform* m_amountLabel;
    bool m_purchasable;
    LocalizedFormatText* m_saleCountdown;
    rt::String* m_saleKey;
    SaleTimeLeft* m_saleTimeLeft;
    // The screen's finds under this view, kept between refreshes: the price anchor and its three markers
    // (each kept while it is alive and still under its parent).
    TorvoEngine::Transform* m_foundAnchor;
    TorvoEngine::GameObject* m_foundLoading;
    TorvoEngine::GameObject* m_foundUnavailable;
    TorvoEngine::GameObject* m_foundOwned;
    // The sale tag found under the view (kept while it is still the view's child); when there was none,
    // the view's child count then (looked for again once the count changed), else -1.
    TorvoEngine::Transform* m_foundSaleTag;
    int32_t m_saleTagMissingAt;
    // The anchor's own renderers and labels (the markers' excluded, in hierarchy order) and each label's
    // icon text once it was given one, taken anew when the anchor or its child count changed or one of
    // them is gone.
    rt::Array<TorvoEngine::Renderer*>* m_foundRenderers;
    rt::Array<TorvoEngine::TextMesh*>* m_foundLabels;
    rt::Array<InlineIconText*>* m_foundIcons;
    TorvoEngine::Transform* m_foundPartsAnchor;
    int32_t m_foundPartsChildren;
    // The buy hint, kept as the sale tag is.
    TorvoEngine::Transform* m_foundBuyHint;
    int32_t m_buyHintMissingAt;
    // The engine's structure version once the finds above were last made or confirmed (-1 before): while
    // it has not moved, every one of them still stands and the screen asks the engine nothing again.
    int64_t m_foundStructure;
    // The store's price text shown last (its plain text beside it: strings never change).
    rt::String* m_priceSource;
    rt::String* m_pricePlain;
    // The view's own transform, asked of the engine once (a component keeps its object for life).
    TorvoEngine::Transform* m_ownTransform;
    TorvoEngine::Transform* OwnTransform()
    {
        if (m_ownTransform == nullptr)
            m_ownTransform = get_transform();
        return m_ownTransform;
    }

    void Ctor();
    void Start();
    void OnEnable() { ++s_generation; }
    void OnDisable() { ++s_generation; }
    void OnDestroy();
    // Counts the views' enables, disables and destructions: a screen keeps the views it found under it
    // while no view came or went since.
    static inline int32_t s_generation = 1;
    void SetAmountLabel(int32_t amount, TorvoEngine::Transform* label);
    // The button's method reference gets the product's name and the view's texts and amount as its
    // arguments, as many as the bound method takes (four, three, two, one or none).
    void BindButton();
    void RefreshAmount();
    void OnProductsReceived(rt::List<ProductRecord*>*, rt::String*) { RefreshAmount(); }
    void SetPurchasable(bool purchasable) { m_purchasable = purchasable; }
    void SetShown(bool shown);
    void OnPressed();
    void OnPurchaseSucceeded(int32_t product);
    bool RefreshSale();
    // The first running sale of the product's name that is not bought yet: its seconds left (and the
    // sale key kept), else -1 and false.
    bool FindActiveSale(rt::String* productName, int32_t* seconds);
    // The product this view buys now (the sale product while a sale runs).
    int32_t get_CurrentProduct() { return m_useSaleProduct ? m_saleProductId : m_productId; }

    static void RegisterClass(rt::Image* image);
};
