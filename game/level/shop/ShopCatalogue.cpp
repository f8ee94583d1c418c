// The shop's catalogue: identifiers by kind, the queries on kinds and amounts, the identifiers sent to the
// store and the item lists of the remote configuration.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace shopcatalogue
{
rt::String* CatalogueText(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The count of an item list or a catalogue content: a whole number as text (or as a JSON number);
// false for anything else.
bool CountOf(rt::Object* value, int32_t* count)
{
    if (auto* text = rt::As<rt::String>(value))
        return rt::Int32TryParse(text, count, true);
    if (value != nullptr && rt::ObjectGetClass(value) == rt::ClassOf<double>())
    {
        const double number = *static_cast<double*>(rt::Unbox(value));
        // A count outside the 32-bit range (or not a number) is no count: the cast would be undefined.
        if (!(number >= -2147483648.0 && number <= 2147483647.0) ||
            number != static_cast<double>(static_cast<int32_t>(number)))
            return false;
        *count = static_cast<int32_t>(number);
        return true;
    }
    return false;
}

bool OptionEight()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_Option08();
}

bool OptionTen()
{
    return BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_Option10();
}

constexpr int32_t kRegistrationOrder[] = {43, 3,  4,  5,  6,  44, 8,  9,  10, 11, 45, 13, 14, 15, 16, 46,
                                          18, 19, 20, 21, 47, 31, 32, 33, 34, 36, 37, 38, 39, 40, 55, 56,
                                          57, 58, 59, 24, 25, 26, 41, 48, 49, 50, 51, 52, 53, 54};
constexpr int32_t kOptionEightKinds[] = {27, 30, 28, 29};
constexpr int32_t kOneTimeKinds[] = {2, 23, 42};
} // namespace shopcatalogue

using namespace shopcatalogue;

void ShopManager::Ctor()
{
    Singleton<ShopManager>::Ctor();
    m_kindsById = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    m_idsByKind = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    m_bundleKinds = rt::NewObject<rt::Dictionary<int32_t, rt::Object*>>();
    m_productAmounts = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_purchaseLimits = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_idTable = rt::NewArray<rt::String*>(shop::kKindCount);
    m_kindCache = rt::NewArray<int32_t>(64);
    m_productTable = rt::NewArray<ProductRecord*>(shop::kKindCount);
}

void ShopManager::Register(int32_t kind, rt::String* platformPart)
{
    const std::string id =
        std::string(kIdPrefix) + rt::StringToUtf8(platformPart) + kIdSeparator + Lower(shop::KindName(kind));
    rt::String* identifier = CatalogueText(id);
    m_kindsById->Add(identifier, kind); // a duplicate identifier raises the dictionary's error
    m_idsByKind->Add(kind, identifier);
    if (kind >= 0 && kind < m_idTable->Length())
        (*m_idTable)[kind] = identifier;
    m_productTableList = nullptr; // the records' kinds are taken anew
}

void ShopManager::BuildCatalogue()
{
    m_kindsById->Clear();
    m_idsByKind->Clear();
    m_bundleKinds->Clear();
    for (int32_t kind = 0; kind < m_idTable->Length(); ++kind)
        (*m_idTable)[kind] = nullptr;
    m_productTableList = nullptr;
    rt::String* platform = CatalogueText(std::string(kPlatformPart) + (OptionTen() ? kPlatformSuffix : ""));
    for (int32_t kind : kRegistrationOrder)
        Register(kind, platform);
    if (OptionEight())
        for (int32_t kind : kOptionEightKinds)
            Register(kind, platform);
    for (int32_t kind : kOneTimeKinds)
        Register(kind, platform);
    for (int32_t kind : {24, 25, 26, 41})
        m_bundleKinds->Add(kind, nullptr);
}

bool ShopManager::get_IsPanelActive()
{
    if (!IsInstantiated())
        return false;
    TorvoEngine::GameObject* panel = s_instance->m_shopPanel;
    return !TorvoEngine::Object::RtIsNull(panel) && panel->get_activeSelf();
}

rt::String* ShopManager::GetProductId(int32_t kind)
{
    if (kind >= 0 && kind < m_idTable->Length())
    {
        rt::String* id = (*m_idTable)[kind];
        return id != nullptr ? id : rt::StringEmpty();
    }
    rt::String* id = nullptr;
    return m_idsByKind->TryGetValue(kind, &id) && id != nullptr ? id : rt::StringEmpty();
}

namespace
{
size_t KindCacheSlot(const rt::String* identifier)
{
    return (reinterpret_cast<uintptr_t>(identifier) >> 4) & 63u;
}
} // namespace

ProductRecord* ShopManager::FindProduct(int32_t kind)
{
    rt::List<ProductRecord*>* products = m_products;
    if (products == nullptr || kind < 0 || kind >= m_productTable->Length())
        return nullptr;
    if (products != m_productTableList || products->m_version != m_productTableVersion ||
        products->get_Count() != m_productTableCount)
    {
        for (int32_t k = 0; k < m_productTable->Length(); ++k)
            (*m_productTable)[k] = nullptr;
        // Each kind's first record, in list order (the scan the question made before, once per list).
        for (int32_t i = 0; i < products->get_Count(); ++i)
        {
            ProductRecord* record = products->get_Item(i);
            if (record == nullptr || rt::StringLength(record->m_id) == 0)
                continue;
            const int32_t recordKind = GetKind(record->m_id);
            if (recordKind > 0 && recordKind < m_productTable->Length() && (*m_productTable)[recordKind] == nullptr)
                (*m_productTable)[recordKind] = record;
        }
        m_productTableList = products;
        m_productTableVersion = products->m_version;
        m_productTableCount = products->get_Count();
    }
    ProductRecord* record = (*m_productTable)[kind];
    rt::String* id = (*m_idTable)[kind];
    if (record == nullptr || id == nullptr)
        return nullptr;
    // A record whose identifier was changed in place since is looked at again.
    if (record->m_id != id && !rt::StringEquals(record->m_id, id))
    {
        m_productTableList = nullptr;
        return FindProduct(kind);
    }
    return record;
}

int32_t ShopManager::GetKind(rt::String* identifier)
{
    int32_t kind = 0;
    if (identifier == nullptr || identifier->m_length == 0)
        return 0;
    int32_t& cached = (*m_kindCache)[static_cast<int32_t>(KindCacheSlot(identifier))];
    if (cached > 0 && cached < m_idTable->Length() && (*m_idTable)[cached] == identifier)
        return cached;
    if (!m_kindsById->TryGetValue(identifier, &kind))
        return 0;
    if (kind > 0 && kind < m_idTable->Length() && (*m_idTable)[kind] == identifier)
        cached = kind;
    return kind;
}

bool ShopManager::IsStoreKind(int32_t kind)
{
    return shop::IsStoreKind(kind);
}

bool ShopManager::IsPowerUpKind(int32_t kind)
{
    return shop::IsPowerUpKind(kind);
}

bool ShopManager::IsCoinPackKind(int32_t kind)
{
    return shop::IsCoinPackKind(kind);
}

bool ShopManager::IsStoreRewardOffer(int32_t kind)
{
    return shop::IsStoreRewardOffer(kind);
}

bool ShopManager::HasBundleContents(int32_t kind)
{
    rt::Object* contents = nullptr;
    return m_bundleKinds->TryGetValue(kind, &contents) && contents != nullptr;
}

rt::Object* ShopManager::GetBundleContents(int32_t kind)
{
    rt::Object* contents = nullptr;
    return m_bundleKinds->TryGetValue(kind, &contents) ? contents : nullptr;
}

rt::String* ShopManager::CatalogueEntryName(int32_t kind)
{
    const std::string id = rt::StringToUtf8(GetProductId(kind));
    const size_t at = id.rfind(kIdSeparator);
    return CatalogueText(at == std::string::npos ? id : id.substr(at + 1));
}

int32_t ShopManager::GetAmount(int32_t kind)
{
    if (shop::IsStoreKind(kind))
    {
        int32_t amount = 0;
        if (m_productAmounts->TryGetValue(kind, &amount))
            return amount;
        return shop::IsStoreRewardOffer(kind) ? 1 : 0;
    }
    ItemCatalog* catalogue = ItemCatalog::get_Instance();
    if (TE::Object::RtIsNull(catalogue))
        return 0;
    return AmountOfContents(catalogue->GetContents(CatalogueEntryName(kind)));
}

int32_t ShopManager::AmountOfContents(rt::Dictionary<rt::String*, rt::Object*>* contents)
{
    if (contents == nullptr)
        return 0;
    for (auto entry : *contents)
    {
        const int32_t itemKind =
            entry.Key != nullptr ? shop::ParseItemKind(rt::StringToUtf8(entry.Key).c_str()) : -1;
        if (itemKind <= 0)
            continue;
        int32_t count = 0;
        // A count that is not a whole number gives nothing rather than an error.
        return CountOf(entry.Value, &count) ? count : 0;
    }
    return 0;
}

bool ShopManager::IsProductAvailable(int32_t kind)
{
    if (!IsInstantiated())
        return false;
    ShopManager* shopInstance = s_instance;
    rt::List<ProductRecord*>* products = shopInstance->m_products;
    if (products == nullptr)
        return false;
    if (kind < 0 || kind >= shopInstance->m_idTable->Length())
    {
        // A kind outside the table: the list scanned for its identifier.
        rt::String* id = shopInstance->GetProductId(kind);
        for (int32_t i = 0; id->m_length > 0 && i < products->get_Count(); ++i)
        {
            ProductRecord* record = products->get_Item(i);
            if (record != nullptr && rt::StringEquals(record->m_id, id))
                return true;
        }
        return false;
    }
    return shopInstance->FindProduct(kind) != nullptr;
}

rt::Array<rt::String*>* ShopManager::GetIdentifiersToLoad()
{
    const std::string store = BuildConfig::IsInstantiated()
                                  ? Lower(rt::StringToUtf8(BuildConfig::get_Instance()->get_Text3()))
                                  : std::string();
    const std::string platform = Lower(std::string(kPlatformPart) + (OptionTen() ? kPlatformSuffix : ""));
    const bool editor = TE::Application::get_isEditor();
    auto* ids = rt::NewObject<rt::List<rt::String*>>();
    for (auto entry : *m_idsByKind)
    {
        const bool suffixed = !editor && ((entry.Key == 56 && store == kStoreSuffixingCoinPack56 &&
                                           platform == kPlatformSuffixingCoinPack56) ||
                                          (entry.Key == 58 && store == kStoreSuffixingCoinPack58));
        ids->Add(suffixed ? CatalogueText(rt::StringToUtf8(entry.Value) + kTrueText) : entry.Value);
    }
    return ids->ToArray();
}

rt::Dictionary<rt::String*, bool>* ShopManager::GetDeliveryMap()
{
    auto* map = rt::NewObject<rt::Dictionary<rt::String*, bool>>();
    for (auto entry : *m_idsByKind)
        map->set_Item(entry.Value, GetAmount(entry.Key) > 0);
    return map;
}

rt::String* ShopManager::GetCatalogueText()
{
    if (TE::Object::RtIsNull(m_catalogueText))
        return rt::StringNew("");
    auto* text = rt::As<TE::TextAsset>(m_catalogueText);
    return text != nullptr ? text->get_text() : rt::StringNew("");
}

rt::Array<ItemPair>* ShopManager::ParseItemList(rt::String* text)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    rt::Object* decoded = text != nullptr ? JsonParser::Decode(text) : nullptr;
    if (auto* list = rt::As<rt::ArrayList>(decoded))
    {
        rt::String* kindKey = rt::StringNew(kItemKindKey);
        rt::String* countKey = rt::StringNew(kItemCountKey);
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            auto* element = rt::As<rt::Hashtable>(list->get_Item(i));
            if (element == nullptr || !element->ContainsKey(kindKey) || !element->ContainsKey(countKey))
                continue;
            auto* kindName = rt::As<rt::String>(element->get_Item(kindKey));
            const int32_t itemKind =
                kindName != nullptr ? shop::ParseItemKind(rt::StringToUtf8(kindName).c_str()) : -1;
            int32_t count = 0;
            if (itemKind <= 0 || !CountOf(element->get_Item(countKey), &count))
                continue;
            pairs.push_back({itemKind, count});
        }
    }
    auto* out = rt::NewArray<rt::KeyValuePair<int32_t, int32_t>>(static_cast<int32_t>(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i)
        (*out)[static_cast<int32_t>(i)] = rt::KeyValuePair<int32_t, int32_t>{pairs[i].first, pairs[i].second};
    return out;
}

void ShopManager::ProcessProduct(ProductRecord* record)
{
    if (record == nullptr)
        return;
    const int32_t kind = GetKind(record->m_id);
    if (kind == 0 || shop::IsBundleKind(kind) || !shop::IsStoreKind(kind) ||
        m_productAmounts->ContainsKey(kind))
        return;
    rt::String* key = rt::StringNew(OptionEight() ? kAmountKey : kAmountKeyWithoutOption8);
    rt::String* amountText = nullptr;
    if (record->m_providerData != nullptr && record->m_providerData->TryGetValue(key, &amountText))
    {
        int32_t amount = 0;
        if (amountText != nullptr && rt::Int32TryParse(amountText, &amount, true))
            m_productAmounts->Add(kind, amount);
        return; // an amount key that is no number gives none, and the product type no longer applies
    }
    if (record->m_productType == 1)
        m_productAmounts->Add(kind, 1);
}

void ShopManager::RegisterClass(rt::Image* image)
{
    using M = ShopManager;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<ShopKindEvent>(image, game::kGameNamespace, "ShopKindEvent");
    rt::RegisterDelegate<ShopProductsEvent>(image, game::kGameNamespace, "ShopProductsEvent");
    rt::RegisterDelegate<ShopBoolEvent>(image, game::kGameNamespace, "ShopBoolEvent");
    rt::RegisterDelegate<ShopNotification>(image, game::kGameNamespace, "ShopNotification");
    rt::RegisterDelegate<ShopMessageEvent>(image, game::kGameNamespace, "ShopMessageEvent");
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, game::kGameNamespace, "ShopManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_overlayPrefab, P)
        .TORVO_RT_FIELD(M, m_overlay, H)
        .TORVO_RT_FIELD(M, m_messageDialogPrefab, P)
        .TORVO_RT_FIELD(M, m_messageDialog, H)
        .TORVO_RT_FIELD(M, m_shopPanelPrefab, P)
        .TORVO_RT_FIELD(M, m_shopPanel, H)
        .TORVO_RT_FIELD(M, m_shopPanelScreen, H)
        .TORVO_RT_FIELD(M, m_catalogueText, P)
        .TORVO_RT_FIELD(M, m_kindsById, H)
        .TORVO_RT_FIELD(M, m_idsByKind, H)
        .TORVO_RT_FIELD(M, m_bundleKinds, H)
        .TORVO_RT_FIELD(M, m_productAmounts, H)
        .TORVO_RT_FIELD(M, m_purchaseLimits, H)
        .TORVO_RT_FIELD(M, m_state, H)
        .TORVO_RT_FIELD(M, m_pendingKind, H)
        .TORVO_RT_FIELD(M, m_purchaseSerial, H)
        .TORVO_RT_FIELD(M, m_products, H)
        .TORVO_RT_FIELD(M, m_purchaseManager, H)
        .TORVO_RT_FIELD(M, m_lastMessage, H)
        .TORVO_RT_FIELD(M, m_messagesClosed, H)
        .TORVO_RT_FIELD(M, m_awake, H)
        .TORVO_RT_FIELD(M, m_pendingCode, H)
        .TORVO_RT_FIELD(M, m_redeeming, H)
        .TORVO_RT_FIELD(M, m_idTable, H)
        .TORVO_RT_FIELD(M, m_kindCache, H)
        .TORVO_RT_FIELD(M, m_productTable, H)
        .TORVO_RT_FIELD(M, m_productTableList, H)
        .TORVO_RT_FIELD(M, m_productTableVersion, H)
        .TORVO_RT_FIELD(M, m_productTableCount, H)
        .TORVO_RT_STATIC_FIELD(M, s_purchaseSucceeded, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_purchaseFailed, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_productsReceived, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_restoreCompleted, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_codeChecked, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_redeemFailed, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_productRefused, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_screen, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_productsUpdated, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_shopMessageA, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_shopMessageB, rt::FieldAttr::Public)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnSceneLoaded)
        .TORVO_RT_METHOD(M, BuildCatalogue)
        .TORVO_RT_METHOD(M, GetProductId)
        .TORVO_RT_METHOD(M, get_IsPanelActive, S)
        .TORVO_RT_METHOD(M, GetKind)
        .TORVO_RT_METHOD(M, IsStoreKind, S)
        .TORVO_RT_METHOD(M, IsPowerUpKind, S)
        .TORVO_RT_METHOD(M, IsCoinPackKind, S)
        .TORVO_RT_METHOD(M, IsStoreRewardOffer, S)
        .TORVO_RT_METHOD(M, IsCoinOnlyKind, S)
        .TORVO_RT_METHOD(M, GetAmount)
        .TORVO_RT_METHOD(M, IsProductAvailable, S)
        .TORVO_RT_METHOD(M, GetIdentifiersToLoad)
        .TORVO_RT_METHOD(M, GetCatalogueText)
        .TORVO_RT_METHOD(M, ParseItemList, S)
        .TORVO_RT_METHOD(M, PassThroughText, S)
        .TORVO_RT_METHOD(M, Buy)
        .TORVO_RT_METHOD(M, AbandonPurchase)
        .TORVO_RT_METHOD(M, RequestProducts)
        .TORVO_RT_METHOD(M, OnProductsLoaded)
        .TORVO_RT_METHOD(M, OnProductsFailed)
        .TORVO_RT_METHOD(M, Restore)
        .TORVO_RT_METHOD(M, OnRestoreFinished)
        .TORVO_RT_METHOD(M, OnRestoreFailed)
        .TORVO_RT_METHOD(M, RefreshAfterResult)
        .TORVO_RT_METHOD(M, OnPurchaseStateChanged)
        .TORVO_RT_METHOD(M, OnCodeResult)
        .TORVO_RT_METHOD(M, OnShopMessageA)
        .TORVO_RT_METHOD(M, OnShopMessageB)
        .TORVO_RT_METHOD(M, ValidateCode)
        .TORVO_RT_METHOD(M, RedeemCode)
        .TORVO_RT_METHOD(M, OnReadyChanged)
        .TORVO_RT_METHOD(M, DeliverProduct)
        .TORVO_RT_METHOD(M, OnProductDelivered)
        .TORVO_RT_METHOD(M, BindPurchaseManager)
        .TORVO_RT_METHOD(M, ShowMessage)
        .TORVO_RT_METHOD(M, OnMessageClosed)
        .TORVO_RT_METHOD(M, Deliver)
        .TORVO_RT_METHOD(M, IsOneTimeOwned, S)
        .TORVO_RT_METHOD(M, GetShopPanelScreen)
        .TORVO_RT_METHOD(M, IsShopPanelOpen)
        .TORVO_RT_METHOD(M, CloseShopPanel)
        .TORVO_RT_METHOD(M, PlaceInFrontOfHudCamera);
}
