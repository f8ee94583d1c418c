// A popup showing one item kind as an icon and an amount, with a confirm button and a button to the
// shop's page. The screen that raises it keeps it, sets the kind and the amount and opens it; every
// opening shows the kind's icon (one of five; a kind outside the table shows none) and writes the amount
// into every text below the amount root, inactive ones too, with inline icons applied.
#pragma once

#include <cstdint>

#include "game/ui/DialogWindow.h"
#include "platform/runtime/lib/Collections.h"

struct ItemAmountDialog : DialogWindow
{
    static constexpr int32_t kIconSlots = 5;
    // The amount's format: "x" and the amount.
    static constexpr const char* kAmountFormat = "x{0}";

    // The icon objects of slots 0 to 4 (all five set by the prefab).
    rt::Array<TorvoEngine::GameObject*>* m_kindIcons;
    rt::String* m_itemKind;
    int32_t m_amount;
    TorvoEngine::Component* m_amountTextRoot;
    // The kind table (kind text to icon slot), built once on first use and shared by every dialog.
    static inline rt::Dictionary<rt::String*, int32_t>* s_kindTable = nullptr;

    void Ctor();
    rt::String* get_ItemKind() { return m_itemKind; }
    void set_ItemKind(rt::String* kind) { m_itemKind = kind; }
    int32_t get_Amount() { return m_amount; }
    void set_Amount(int32_t amount) { m_amount = amount; }
    void Awake() { DialogWindow::Awake(); }
    // The dialog's open and close slots: the icon and the amount refreshed, then the base open; the base
    // close.
    void OpenBody();
    void CloseBody() { DialogWindow::CloseBody(); }
    void OnConfirmButton() { NotifyConfirmed(); }
    void OnShopButton() { OpenHostPanel(); }
    void ShowKindIcon();
    void ShowAmount();
    // The slot of a kind text (the shop's item kind name or its number, power-ups 1 to 5), -1 when the
    // table has no such text.
    static int32_t SlotOfKind(rt::String* kind);

    static void RegisterClass(rt::Image* image);
};
