/*
 * Turns a kind text and an amount, both set beforehand, into what the popup shows each time it
 * opens. Opening looks the kind up in a table shared by the dialogs, switches on the matching
 * icon, writes the amount and then hands over to the base window. The setters store values without
 * redrawing, so a change made while the dialog is open needs ShowKindIcon or ShowAmount to be
 * called.
 */
#include "game/ui/level/ItemAmountDialog.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace item_amount_dialog
{
// The kind table, two texts a slot: the power-ups' item kind names and their numbers.
constexpr const char* kKindTexts[ItemAmountDialog::kIconSlots][2] = {
    {"PowerUp1", "1"}, {"PowerUp2", "2"}, {"PowerUp3", "3"}, {"PowerUp4", "4"}, {"PowerUp5", "5"}};

// Both texts of a row lead to the same slot: "PowerUp3" and "3" each give 2. The field is set
// after the table is filled, and later calls return that same table.
rt::Dictionary<rt::String*, int32_t>* KindTable()
{
    if (ItemAmountDialog::s_kindTable == nullptr)
    {
        auto* table = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
        for (int32_t slot = 0; slot < ItemAmountDialog::kIconSlots; ++slot)
            for (const char* text : kKindTexts[slot])
                table->Add(rt::StringNew(text), slot);
        ItemAmountDialog::s_kindTable = table;
    }
    return ItemAmountDialog::s_kindTable;
}
} // namespace item_amount_dialog

void ItemAmountDialog::Ctor()
{
    DialogWindow::Ctor();
    m_kindIcons = rt::NewArray<TE::GameObject*>(kIconSlots);
}

int32_t ItemAmountDialog::SlotOfKind(rt::String* kind)
{
    if (kind == nullptr)
        return -1;
    int32_t slot = -1;
    // The lookup's result decides, not what is left in slot, so a miss gives -1.
    return item_amount_dialog::KindTable()->TryGetValue(kind, &slot) ? slot : -1;
}

void ItemAmountDialog::OpenBody()
{
    // The icon and the amount are brought up to date before the base opens the window, so no
    // values from an earlier opening remain.
    ShowKindIcon();
    ShowAmount();
    DialogWindow::OpenBody();
}

void ItemAmountDialog::ShowKindIcon()
{
    rt::Frame frame;
    // Every icon is switched off first, since an earlier opening may have left another kind's icon
    // on. A null kind then leaves them all off.
    for (int32_t i = 0; m_kindIcons != nullptr && i < m_kindIcons->Length(); ++i)
        if (TE::GameObject* icon = (*m_kindIcons)[i]; TE::Object::op_Implicit(icon))
            icon->SetActive(false);
    if (m_itemKind == nullptr)
        return;
    const int32_t slot = SlotOfKind(m_itemKind);
    // The slot is checked against the array's real length as well as kIconSlots, because the array
    // is a public field and may be shorter than the one Ctor made.
    if (slot >= 0 && slot < kIconSlots && m_kindIcons != nullptr && slot < m_kindIcons->Length())
        if (TE::GameObject* icon = (*m_kindIcons)[slot]; TE::Object::op_Implicit(icon))
            icon->SetActive(true);
}

void ItemAmountDialog::ShowAmount()
{
    rt::Frame frame;
    if (!TE::Object::op_Implicit(m_amountTextRoot))
        return;
    rt::String* text = rt::StringFormat(rt::StringNew(kAmountFormat), {rt::BoxValue(m_amount)}, true);
    PurchaseDialog::SetTextOnAll(m_amountTextRoot->get_gameObject(), text, false, true);
}

void ItemAmountDialog::RegisterClass(rt::Image* image)
{
    using D = ItemAmountDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "ItemAmountDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_kindIcons, Pub)
        .TORVO_RT_FIELD(D, m_itemKind, Priv)
        .TORVO_RT_FIELD(D, m_amount, Priv)
        .TORVO_RT_FIELD(D, m_amountTextRoot, Pub)
        .TORVO_RT_STATIC_FIELD(D, s_kindTable, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_ItemKind)
        .TORVO_RT_METHOD(D, set_ItemKind)
        .TORVO_RT_METHOD(D, get_Amount)
        .TORVO_RT_METHOD(D, set_Amount)
        .TORVO_RT_METHOD(D, Awake)
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, OnConfirmButton)
        .TORVO_RT_METHOD(D, OnShopButton)
        .TORVO_RT_METHOD(D, ShowKindIcon)
        .TORVO_RT_METHOD(D, ShowAmount);
}
