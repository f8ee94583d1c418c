// The confirmation dialog of a purchase paid with the game's own currency: its user fills in an icon
// name, texts, a price and an amount and opens it; the confirm button raises Confirmed and closes it, the
// back key and the close button close it. Opening and closing send UI events 54 and 55. The amount shows
// only when above 0; a positive price shows the buy panel, else the secondary panel.
#pragma once

#include "game/ui/DialogWindow.h"

namespace TorvoEngine
{
struct TextMesh;
}

struct PurchaseDialog : DialogWindow
{
    static constexpr const char* kPriceFormat = "{0} ";
    static constexpr const char* kAmountFormat = "x{0}";
    static constexpr const char* kCurrencyPage = "Coins";

    rt::Array<NamedVector*>* m_iconOffsets;
    TorvoEngine::GameObject* m_itemTextRoot;
    TorvoEngine::TextMesh* m_amountLabel;
    TorvoEngine::Component* m_icon; // the atlas sprite, optional
    TorvoEngine::GameObject* m_amountLabelRoot;
    TorvoEngine::GameObject* m_priceRoot;
    TorvoEngine::GameObject* m_descriptionRoot;
    rt::String* m_iconName;
    rt::String* m_secondText;
    rt::String* m_descriptionKey;
    rt::String* m_itemText;
    int32_t m_amount;
    int32_t m_price;
    TorvoEngine::Vector2 m_defaultIconOffset;
    TorvoEngine::Vector2 m_iconOffset; // the icon's anchor offset now

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnDestroy();
    // Open and Close of the dialog base (its virtual slots), with the texts refreshed and the UI events.
    void OpenBody();
    void CloseBody();
    void Refresh()
    {
        RefreshIcon();
        RefreshTexts();
    }
    void RefreshIcon();
    void RefreshTexts();
    void OnConfirm();
    void OnKey(int32_t key);
    static void OpenCurrencyShop();
    // Every text mesh under the root, inactive ones too: the text, localised once through its localised
    // text component when asked (one is added when missing), then inline icons when asked.
    static void SetTextOnAll(TorvoEngine::GameObject* root, rt::String* text, bool localise, bool applyIcons);

    rt::String* get_IconName() { return m_iconName; }
    void set_IconName(rt::String* v) { m_iconName = v; }
    rt::String* get_SecondText() { return m_secondText; }
    void set_SecondText(rt::String* v) { m_secondText = v; }
    rt::String* get_DescriptionKey() { return m_descriptionKey; }
    void set_DescriptionKey(rt::String* v) { m_descriptionKey = v; }
    rt::String* get_ItemText() { return m_itemText; }
    void set_ItemText(rt::String* v) { m_itemText = v; }
    int32_t get_Amount() { return m_amount; }
    void set_Amount(int32_t v) { m_amount = v; }
    int32_t get_Price() { return m_price; }
    void set_Price(int32_t v) { m_price = v; }

    static void RegisterClass(rt::Image* image);
};
