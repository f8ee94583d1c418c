/*
 * Fills the purchase dialog's texts, icon offset and panel choice from plain fields, and wraps the
 * base dialog's opening and closing with UI events. Callers first store values through the
 * setters, which redraw nothing; opening, or a call to Refresh, then pushes them to the scene.
 * Confirming notifies the listeners before closing, so a handler still finds the dialog's values
 * and may close it itself.
 */
#include "game/ui/shop/PurchaseDialog.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/InlineIconText.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool DlgAlive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// The format with "{0}" replaced by the decimal value.
rt::String* DlgFormatInt(const char* format, int32_t value)
{
    // Only the first placeholder is replaced, and a format without one comes back unchanged. With
    // "x{0}" and 5, the match is at index 1 and its three characters give way to "5", making "x5".
    std::string text = format;
    if (const size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(value));
    return rt::StringNew(text.c_str());
}
} // namespace

void PurchaseDialog::Awake()
{
    // Keeps the offset set up in the editor before RefreshIcon can overwrite m_iconOffset; taken
    // later, the fallback could be the offset of an earlier icon.
    m_defaultIconOffset = m_iconOffset;
    DialogWindow::Awake();
}

void PurchaseDialog::OnDestroy() {}

void PurchaseDialog::OpenBody()
{
    DialogWindow::OpenBody();
    RefreshIcon();
    RefreshTexts();
    // Sent last, so listeners find the icon offset and texts already refreshed.
    EventManager::Send<UICommandEvent>(UICommandEvent{54});
}

void PurchaseDialog::CloseBody()
{
    // A dialog closed twice (its confirm handler closes it, then the confirm button) announces it once.
    const bool wasOpen = m_isOpen;
    DialogWindow::CloseBody();
    if (wasOpen)
        EventManager::Send<UICommandEvent>(UICommandEvent{55});
}

void PurchaseDialog::RefreshIcon()
{
    TE::Vector2 offset{};
    // A null name skips the lookup, and a name without an entry fails it; both restore the
    // default, so a reused dialog does not keep the previous icon's offset.
    m_iconOffset = m_iconName != nullptr && TryGetNamedVector(m_iconOffsets, m_iconName, &offset)
                       ? offset
                       : m_defaultIconOffset;
}

void PurchaseDialog::RefreshTexts()
{
    // An amount of 0 or less writes an empty text instead of leaving the one from the last use.
    if (DlgAlive(m_amountLabelRoot) && DlgAlive(m_amountLabel))
        m_amountLabel->set_text(m_amount > 0 ? DlgFormatInt(kAmountFormat, m_amount) : rt::StringEmpty());
    // The price is a finished number, so it is not localised but does get inline icons: 250
    // becomes "250 ". It is written even at 0, when SetPanelState picks the other panel.
    SetTextOnAll(m_priceRoot, DlgFormatInt(kPriceFormat, m_price), false, true);
    SetTextOnAll(m_descriptionRoot, m_descriptionKey, true, false);
    SetTextOnAll(m_itemTextRoot, m_itemText, true, false);
    SetPanelState(m_price > 0);
}

void PurchaseDialog::OnConfirm()
{
    NotifyConfirmed();
    Close();
}

void PurchaseDialog::OnKey(int32_t key)
{
    if (key == 27)
        Close();
}

void PurchaseDialog::OpenCurrencyShop()
{
    // Without a shop instance the request is dropped.
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->ForwardToPanel(nullptr, rt::StringNew(kCurrencyPage));
}

void PurchaseDialog::SetTextOnAll(TE::GameObject* root, rt::String* text, bool localise, bool applyIcons)
{
    if (!DlgAlive(root))
        return;
    auto* meshes = root->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
    if (meshes == nullptr)
        return;
    // Null counts as empty, so an unset field clears its meshes rather than leaving old text.
    rt::String* value = text != nullptr ? text : rt::StringEmpty();
    for (int32_t i = 0; i < meshes->Length(); ++i)
    {
        auto* mesh = rt::As<TE::TextMesh>(meshes->operator[](i));
        if (!DlgAlive(mesh))
            continue;
        mesh->set_text(value);
        if (localise)
        {
            // Looking for a helper first lets a repeated refresh reuse the one added earlier
            // instead of stacking another on the object.
            auto* helper = rt::As<TextMeshHelper>(mesh->get_gameObject()->GetComponent<TextMeshHelper>());
            if (!DlgAlive(helper))
                helper = mesh->get_gameObject()->AddComponent<TextMeshHelper>();
            if (DlgAlive(helper))
            {
                // The helper receives null, not the key, so the key must already be on the mesh
                // from set_text above. It is disabled only after this call.
                helper->SetText(nullptr);
                helper->set_enabled(false);
            }
        }
        if (applyIcons)
            InlineIconText::EnsureAndApply(mesh);
    }
}

void PurchaseDialog::RegisterClass(rt::Image* image)
{
    using D = PurchaseDialog;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // These values are filled in at run time and not saved with the prefab; m_iconOffset is public
    // because Awake reads its saved value as the default.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "PurchaseDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_iconOffsets, P)
        .TORVO_RT_FIELD(D, m_itemTextRoot, P)
        .TORVO_RT_FIELD(D, m_amountLabel, P)
        .TORVO_RT_FIELD(D, m_icon, P)
        .TORVO_RT_FIELD(D, m_amountLabelRoot, P)
        .TORVO_RT_FIELD(D, m_priceRoot, P)
        .TORVO_RT_FIELD(D, m_descriptionRoot, P)
        .TORVO_RT_FIELD(D, m_iconName, H)
        .TORVO_RT_FIELD(D, m_secondText, H)
        .TORVO_RT_FIELD(D, m_descriptionKey, H)
        .TORVO_RT_FIELD(D, m_itemText, H)
        .TORVO_RT_FIELD(D, m_amount, H)
        .TORVO_RT_FIELD(D, m_price, H)
        .TORVO_RT_FIELD(D, m_defaultIconOffset, H)
        .TORVO_RT_FIELD(D, m_iconOffset, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnDestroy)
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, Refresh)
        .TORVO_RT_METHOD(D, OnConfirm)
        .TORVO_RT_METHOD(D, OnKey)
        .TORVO_RT_METHOD(D, OpenCurrencyShop)
        .TORVO_RT_METHOD(D, get_Amount)
        .TORVO_RT_METHOD(D, set_Amount)
        .TORVO_RT_METHOD(D, get_Price)
        .TORVO_RT_METHOD(D, set_Price)
        .TORVO_RT_METHOD(D, set_IconName)
        .TORVO_RT_METHOD(D, set_SecondText)
        .TORVO_RT_METHOD(D, set_DescriptionKey)
        .TORVO_RT_METHOD(D, set_ItemText);
}
