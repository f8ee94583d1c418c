/*
 * Keeps one shop item's amount label, collider and button arguments in step with the product it
 * currently stands for. Start reads the child texts and then either refreshes at once or waits for
 * the event that says its price group's data has arrived; both ways lead to RefreshAmount, which
 * feeds SetAmountLabel and BindButton. RefreshSale sets m_useSaleProduct, the switch behind
 * get_CurrentProduct, so the amount, the button arguments and a press follow it from their next
 * run. FindActiveSale picks the sale key that OnPurchaseSucceeded later marks as bought in
 * GameProgress. OnDestroy takes the event handlers off again.
 */
#include "game/ui/shop/ShopItemView.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/InlineIconText.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace shop_item_view
{
rt::String* ViewS(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

inline bool ViewAlive(TE::Object* object)
{
    return !TE::Object::RtIsNull(object);
}

// Replaces the first {0} and the first {1}, each three characters long; a placeholder the format
// lacks is skipped and its number dropped. "{0}d {1}h" with 2 and 5 gives "2d 5h", while "{0}h"
// ignores b.
std::string ViewFill(std::string format, int32_t a, int32_t b)
{
    if (const size_t at = format.find("{0}"); at != std::string::npos)
        format.replace(at, 3, std::to_string(a));
    if (const size_t at = format.find("{1}"); at != std::string::npos)
        format.replace(at, 3, std::to_string(b));
    return format;
}
} // namespace shop_item_view

using namespace shop_item_view;

// Whole units only, the rest is cut off: 100000 seconds give 1 day and, from the remaining 13600,
// 3 hours. Less than an hour gives 0 and 0, which Format shows as "0h".
SaleTimeLeft* SaleTimeLeft::FromSeconds(int32_t seconds)
{
    auto* left = rt::NewObject<SaleTimeLeft>();
    left->m_days = seconds / 86400;
    left->m_hours = seconds % 86400 / 3600;
    return left;
}

rt::String* SaleTimeLeft::Format()
{
    return m_days <= 0 ? ViewS(ViewFill(kHoursFormat, m_hours, 0))
                       : ViewS(ViewFill(kDaysFormat, m_days, m_hours));
}

void SaleTimeLeft::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SaleTimeLeft>(image, game::kGameNamespace, "SaleTimeLeft")
        .TORVO_RT_FIELD(SaleTimeLeft, m_days, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SaleTimeLeft, m_hours, rt::FieldAttr::Public)
        .constructor<&SaleTimeLeft::Ctor>()
        .TORVO_RT_METHOD(SaleTimeLeft, Format);
}

void ShopItemView::Ctor()
{
    MonoBehaviour::Ctor();
    m_priceKind = 1;
    m_markerMode = true;
    m_purchasable = true;
    // The found counts start at -1 because 0 is a real child count and would read as an earlier
    // search.
    m_saleTagMissingAt = -1;
    m_foundPartsChildren = -1;
    m_buyHintMissingAt = -1;
    m_foundStructure = -1;
}

void ShopItemView::Start()
{
    TE::Transform* t = get_transform();
    auto textOf = [&](const char* child) -> rt::String*
    {
        TE::Transform* c = t->Find(ViewS(child));
        if (!ViewAlive(c))
            return nullptr;
        auto* mesh = c->get_gameObject()->GetComponent<TE::TextMesh>();
        return ViewAlive(mesh) ? mesh->get_text() : nullptr;
    };
    // A missing child, or one without a text mesh, leaves the field as it was; BindButton turns a
    // null text into an empty string.
    if (rt::String* title = textOf(kTitleChild))
        m_title = title;
    if (rt::String* description = textOf(kDescriptionChild))
        m_description = description;
    m_amountLabel = t->Find(ViewS(kAmountChild));
    if (auto* collider = get_gameObject()->GetComponent<TE::Collider>(); ViewAlive(collider))
        collider->set_enabled(false);
    // An amount of 0 blanks the label. In price group 1 it also keeps the collider off until
    // RefreshAmount brings a positive amount; in group 0 the collider follows m_purchasable from
    // here on.
    SetAmountLabel(0, m_amountLabel);
    // Gives the button its name and texts before the amount is known; RefreshAmount binds again
    // once it is.
    BindButton();
    ShopManager* shop = ShopManager::get_Instance();
    // Group 0 waits for the store's products, any other group for the item catalogue. The handler
    // is added only when the data is not there yet, otherwise the amount is read right away.
    if (m_priceKind == 0)
    {
        if (!TE::Object::RtIsNull(shop) && shop->HasProductAmounts())
            RefreshAmount();
        else
            ShopManager::add_ProductsReceived(
                rt::NewDelegate<ShopProductsEvent, &ShopItemView::OnProductsReceived>(this));
    }
    else
    {
        ItemCatalog* catalog = ItemCatalog::get_Instance();
        if (!TE::Object::RtIsNull(catalog) && catalog->IsLoaded())
            RefreshAmount();
        else
            ItemCatalog::add_Loaded(rt::NewDelegate<ItemCatalogLoaded, &ShopItemView::RefreshAmount>(this));
    }
    ShopManager::add_ProductGranted(rt::NewDelegate<ShopKindEvent, &ShopItemView::OnPurchaseSucceeded>(this));
}

void ShopItemView::OnDestroy()
{
    ++s_generation;
    // Both data events are removed without asking which one Start added. The delegates are built
    // anew here, so removal depends on them matching by target and method, not by identity.
    ShopManager::remove_ProductsReceived(
        rt::NewDelegate<ShopProductsEvent, &ShopItemView::OnProductsReceived>(this));
    ItemCatalog::remove_Loaded(rt::NewDelegate<ItemCatalogLoaded, &ShopItemView::RefreshAmount>(this));
    if (m_saleCountdown != nullptr)
        m_saleCountdown->Dispose();
    ShopManager::remove_ProductGranted(
        rt::NewDelegate<ShopKindEvent, &ShopItemView::OnPurchaseSucceeded>(this));
}

void ShopItemView::SetAmountLabel(int32_t amount, TE::Transform* label)
{
    auto* collider = get_gameObject()->GetComponent<TE::Collider>();
    rt::String* text = rt::StringEmpty();
    // Only price group 1 treats a missing amount as not for sale. A group 0 item stays pressable
    // with an amount of 0 and merely shows no text.
    if (amount <= 0 && m_priceKind == 1)
    {
        if (ViewAlive(collider))
            collider->set_enabled(false);
    }
    else
    {
        // SetPurchasable only stores its flag; the collider takes it over here, at the next
        // SetAmountLabel.
        if (ViewAlive(collider))
            collider->set_enabled(m_purchasable);
        // An amount of 5 reads "x5"; 0 leaves the text empty.
        if (amount != 0)
            text = ViewS(std::string(kAmountPrefix) + std::to_string(amount));
    }
    if (!ViewAlive(label))
        return;
    // The text is set only when it differs, so repeated refreshes leave an unchanged label alone.
    if (auto* mesh = label->get_gameObject()->GetComponent<TE::TextMesh>(); ViewAlive(mesh))
        if (!rt::StringEquals(mesh->get_text(), text))
            mesh->set_text(text);
}

void ShopItemView::RefreshAmount()
{
    // Without a shop the last amount, label and button arguments stay as they are.
    ShopManager* shop = ShopManager::get_Instance();
    if (TE::Object::RtIsNull(shop))
        return;
    const int32_t product = get_CurrentProduct();
    m_amount = shop->GetAmount(product);
    SetAmountLabel(m_amount, m_amountLabel);
    // Must come after m_amount is set, since the button gets a boxed copy of the number and not
    // the field itself.
    BindButton();
}

void ShopItemView::BindButton()
{
    auto* button = get_gameObject()->GetComponent<PressButton>();
    MethodReference* binding = ViewAlive(button) ? button->get_Target() : nullptr;
    // Arguments are bound only while the button has a method reference with a living target.
    if (binding == nullptr || !ViewAlive(binding->get_Target()))
        return;
    rt::List<MethodParameterSlot*>* slots = binding->GetParameterSlots();
    const int32_t count = slots != nullptr ? slots->get_Count() : 0;
    // A slot counts only if it exists and has a declared type. The choice below tests just the
    // last slot of each length, longest first: with three slots whose third has no type, the
    // two-argument form is used.
    auto typed = [&](int32_t i) { return count > i && (*slots)[i]->m_declaredType != nullptr; };
    const char* kind = shop::KindName(get_CurrentProduct());
    rt::Object* name = kind != nullptr ? ViewS(kind) : rt::StringEmpty();
    rt::Object* title = m_title != nullptr ? m_title : rt::StringEmpty();
    rt::Object* description = m_description != nullptr ? m_description : rt::StringEmpty();
    rt::Object* amount = rt::BoxValue<int32_t>(m_amount);
    auto arguments = [](std::initializer_list<rt::Object*> values)
    {
        auto* array = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (rt::Object* value : values)
            (*array)[i++] = value;
        return array;
    };
    if (count >= 4 && typed(3))
        binding->SetArguments(arguments({name, title, description, amount}));
    else if (count >= 3 && typed(2))
        binding->SetArguments(arguments({name, title, amount}));
    else if (count >= 2 && typed(1))
        binding->SetArguments(arguments({name, title}));
    else if (count >= 1 && typed(0))
        binding->SetArgument(name);
}

// Hiding moves the parent right by m_shiftDistance and showing moves it back left: with a distance
// of 2, a parent at x 5 goes to 7 and returns to 5. The shift is relative and no state is checked,
// so calls have to alternate; showing twice in a row would move the parent twice.
void ShopItemView::SetShown(bool shown)
{
    get_gameObject()->SetActive(shown);
    if (TE::Transform* parent = get_transform()->get_parent(); ViewAlive(parent))
        parent->set_position(parent->get_position() +
                             TE::Vector3::get_right() * (shown ? -m_shiftDistance : m_shiftDistance));
}

void ShopItemView::OnPressed()
{
    EventManager::Send<ShopItemPressedEvent>(ShopItemPressedEvent{get_CurrentProduct()});
}

void ShopItemView::OnPurchaseSucceeded(int32_t product)
{
    // The event reports whichever product was granted, so it is compared with the sale product.
    // The flag goes under the key FindActiveSale kept, with the suffix it checks, which is what
    // stops that sale from being offered again.
    if (rt::StringLength(m_saleKey) > 0 && product == m_saleProductId)
        GameProgress::SetBool(ViewS(rt::StringToUtf8(m_saleKey) + ItemListScreen::kBoughtSuffix), true,
                              GameProgress::kLocal);
}

bool ShopItemView::FindActiveSale(rt::String* productName, int32_t* seconds)
{
    *seconds = -1;
    ConfigData* section = ItemListScreen::SalesSection();
    ShopManager* shop = ShopManager::get_Instance();
    if (section == nullptr || rt::StringLength(productName) == 0)
        return false;
    // A store sale product must be among the store's products.
    if (ShopManager::IsStoreKind(m_saleProductId) &&
        (TE::Object::RtIsNull(shop) || rt::StringLength(ItemListScreen::GetPriceText(m_saleProductId)) == 0))
        return false;
    // A key belongs to the product when it starts with the product's name, so one product can have
    // several entries; rfind with position 0 tests just the start. The first entry in section
    // order that has time left and no bought flag wins.
    const std::string prefix = rt::StringToUtf8(productName);
    for (int32_t i = 0; i < section->get_Count(); ++i)
    {
        rt::String* key = (*section->m_keys)[i];
        if (rt::StringToUtf8(key).rfind(prefix, 0) != 0)
            continue;
        rt::String *start = nullptr, *end = nullptr;
        int32_t parts = 0;
        ItemListScreen::SplitSaleValue((*section->m_values)[i], &start, &end, &parts);
        const int32_t left = ItemListScreen::GetSaleSecondsLeft(start, end);
        if (left <= 0)
            continue;
        if (GameProgress::GetBool(ViewS(rt::StringToUtf8(key) + ItemListScreen::kBoughtSuffix), false,
                                  GameProgress::kLocal, nullptr))
            continue;
        *seconds = left;
        // The key is kept only for a sale that is really chosen, because OnPurchaseSucceeded
        // builds the bought flag from it.
        m_saleKey = key;
        return true;
    }
    return false;
}

// Decides whether the sale product replaces the normal one and returns that decision. The amount
// and button arguments are not touched here; they follow at the next RefreshAmount.
bool ShopItemView::RefreshSale()
{
    if (m_saleProductId == 0) // no sale product: no sale to look for
    {
        m_useSaleProduct = false;
        return false;
    }
    const char* name = shop::KindName(m_saleProductId);
    int32_t seconds = -1;
    m_useSaleProduct = m_saleProductId != 0 && name != nullptr && FindActiveSale(ViewS(name), &seconds);
    if (!m_useSaleProduct)
        return false;
    // The countdown text hangs under the grandparent, not under this view. From here on a missing
    // object still returns true: the sale runs whether or not there is a label to show it.
    TE::Transform* parent = get_transform()->get_parent();
    TE::Transform* grand = ViewAlive(parent) ? parent->get_parent() : nullptr;
    if (!ViewAlive(grand))
        return true;
    TE::Transform* saleText = grand->Find(ViewS(kSaleTextChild));
    auto* mesh = ViewAlive(saleText) ? saleText->get_gameObject()->GetComponent<TE::TextMesh>() : nullptr;
    if (!ViewAlive(mesh))
        return true;
    // Made once, on the mesh found first, and reused by later refreshes until OnDestroy disposes
    // of it.
    if (m_saleCountdown == nullptr)
        m_saleCountdown = rt::NewObject<LocalizedFormatText>(mesh);
    // The time left is a snapshot that does not count down by itself, so the text moves on only
    // when RefreshSale runs again. The provider is set before UpdateText so that the new values
    // are the ones formatted.
    m_saleTimeLeft = SaleTimeLeft::FromSeconds(seconds);
    m_saleCountdown->set_ValueProvider(
        rt::NewDelegate<FormatValueProvider, &SaleTimeLeft::Format>(m_saleTimeLeft));
    m_saleCountdown->UpdateText();
    return true;
}

void ShopItemView::RegisterClass(rt::Image* image)
{
    using V = ShopItemView;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Working state that Start and the refreshes fill at run time, so it is kept out of
    // serialization; the public fields are the item's settings.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "ShopItemView",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_productId, P)
        .TORVO_RT_FIELD(V, m_saleProductId, P)
        .TORVO_RT_FIELD(V, m_priceKind, P)
        .TORVO_RT_FIELD(V, m_markerMode, P)
        .TORVO_RT_FIELD(V, m_useSaleProduct, H)
        .TORVO_RT_FIELD(V, m_shiftDistance, P)
        .TORVO_RT_FIELD(V, m_amount, H)
        .TORVO_RT_FIELD(V, m_title, H)
        .TORVO_RT_FIELD(V, m_description, H)
        .TORVO_RT_FIELD(V, m_amountLabel, H)
        .TORVO_RT_FIELD(V, m_purchasable, H)
        .TORVO_RT_FIELD(V, m_saleCountdown, H)
        .TORVO_RT_FIELD(V, m_saleKey, H)
        .TORVO_RT_FIELD(V, m_saleTimeLeft, H)
        .TORVO_RT_FIELD(V, m_foundAnchor, H)
        .TORVO_RT_FIELD(V, m_foundLoading, H)
        .TORVO_RT_FIELD(V, m_foundUnavailable, H)
        .TORVO_RT_FIELD(V, m_foundOwned, H)
        .TORVO_RT_FIELD(V, m_foundSaleTag, H)
        .TORVO_RT_FIELD(V, m_saleTagMissingAt, H)
        .TORVO_RT_FIELD(V, m_foundRenderers, H)
        .TORVO_RT_FIELD(V, m_foundLabels, H)
        .TORVO_RT_FIELD(V, m_foundIcons, H)
        .TORVO_RT_FIELD(V, m_foundPartsAnchor, H)
        .TORVO_RT_FIELD(V, m_foundPartsChildren, H)
        .TORVO_RT_FIELD(V, m_foundBuyHint, H)
        .TORVO_RT_FIELD(V, m_buyHintMissingAt, H)
        .TORVO_RT_FIELD(V, m_foundStructure, H)
        .TORVO_RT_FIELD(V, m_priceSource, H)
        .TORVO_RT_FIELD(V, m_pricePlain, H)
        .TORVO_RT_FIELD(V, m_ownTransform, H)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, OnEnable)
        .TORVO_RT_METHOD(V, OnDisable)
        .TORVO_RT_METHOD(V, OnDestroy)
        .TORVO_RT_METHOD(V, RefreshAmount)
        .TORVO_RT_METHOD(V, BindButton)
        .TORVO_RT_METHOD(V, OnProductsReceived)
        .TORVO_RT_METHOD(V, OnPressed)
        .TORVO_RT_METHOD(V, OnPurchaseSucceeded)
        .TORVO_RT_METHOD(V, RefreshSale);
}
