// The shop screen's item view on the real engine across two refreshes, with the view's hierarchy changed
// in between: the parts it found at the first refresh are kept only while they still stand, so a label
// put in place of the priced one gets the price, a sale tag added to the view is hidden, and a marker that
// was destroyed is made again. The currency page open without its screen follows a purchase a frame later.
// While the screen shows, the main camera under it draws no layer.
// Product 42's offer dialog is made once and its labels, not yet awake, tell the offer's amount; a coin
// product's purchase dialog names the item by its catalogue record.
#include <gtest/gtest.h>

#include <string>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameData.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/ui/shop/ShopItemView.h"

namespace shop_screen_on_engine_tests
{
namespace TE = TorvoEngine;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string Text(TE::TextMesh* mesh)
{
    return rt::StringToUtf8(mesh->get_text());
}

class ShopScreenOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStore = GameProgress::s_store;
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(nullptr, false, S("test"));
        auto* shop = Make("Shop")->AddComponent<ShopManager>();
        shop->BuildCatalogue();
        Singleton<ShopManager>::s_instance = shop;
        shop->m_products = rt::NewObject<rt::List<ProductRecord*>>();
        for (int32_t kind = 0; kind < shop::kKindCount && m_kind < 0; ++kind)
            if (ShopManager::IsStoreKind(kind) && shop->GetProductId(kind)->m_length > 0)
                m_kind = kind;
        ASSERT_GE(m_kind, 0);
        auto* record = rt::NewObject<ProductRecord>();
        record->m_id = shop->GetProductId(m_kind);
        record->m_price = S("1,99 EUR");
        shop->m_products->Add(record);

        TE::GameObject* screenObject = Make("Shop Screen");
        m_screen = screenObject->AddComponent<ItemListScreen>();
        m_screen->m_loadingMarkerPrefab = Prefab("Loading");
        m_screen->m_unavailableMarkerPrefab = Prefab("Unavailable");
        m_screen->m_ownedMarkerPrefab = Prefab("Owned");
        TE::GameObject* item = Make("Item", screenObject);
        m_view = item->AddComponent<ShopItemView>();
        m_view->m_productId = m_kind;
        m_view->m_priceKind = 0;
        m_view->m_markerMode = true;
        m_anchor = Make(ItemListScreen::kPriceAnchor, item)->get_transform();
    }
    void TearDown() override
    {
        if (m_screen != nullptr)
            m_screen->UnsubscribeStoreEvents(); // the shop's events are static: no handler outlives the test
        Singleton<ShopManager>::s_instance = nullptr;
        GameProgress::s_store = m_savedStore;
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
    }
    TE::GameObject* Make(const char* name, TE::GameObject* parent = nullptr)
    {
        auto* go = rt::NewObject<TE::GameObject>(S(name));
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        m_made.push_back(go);
        return go;
    }
    TE::GameObject* Prefab(const char* name)
    {
        TE::GameObject* go = Make(name);
        go->SetActive(false);
        return go;
    }
    TE::TextMesh* Label(const char* name)
    {
        return Make(name, m_anchor->get_gameObject())->AddComponent<TE::TextMesh>();
    }
    TE::Transform* Child(TE::Transform* parent, const char* name) { return parent->Find(S(name)); }

    SecureKeyValueStore* m_savedStore = nullptr;
    std::vector<TE::GameObject*> m_made;
    int32_t m_kind = -1;
    ItemListScreen* m_screen = nullptr;
    ShopItemView* m_view = nullptr;
    TE::Transform* m_anchor = nullptr;
};

TEST_F(ShopScreenOnEngine, ARefreshKeepsOnlyThePartsThatStillStand)
{
    TE::TextMesh* label = Label("Label");
    m_screen->RefreshItems(0, true);
    ASSERT_EQ(Text(label), "1,99 EUR");
    ASSERT_EQ(m_anchor->get_childCount(), 4); // the label and the three markers made
    TE::Transform* loading = Child(m_anchor, ItemListScreen::kLoadingMarker);
    ASSERT_NE(loading, nullptr);

    // Nothing changed: the same markers, nothing made again.
    label->set_text(S("stale"));
    m_screen->RefreshItems(0, true);
    EXPECT_EQ(Text(label), "1,99 EUR");
    EXPECT_EQ(m_anchor->get_childCount(), 4);
    EXPECT_TRUE(Child(m_anchor, ItemListScreen::kLoadingMarker) == loading);

    // The label replaced by another one (the anchor's child count as before).
    TE::Object::DestroyImmediate(label->get_gameObject());
    TE::TextMesh* replacement = Label("Replacement");
    ASSERT_EQ(m_anchor->get_childCount(), 4);
    m_screen->RefreshItems(0, true);
    EXPECT_EQ(Text(replacement), "1,99 EUR");

    // A sale tag added to the view after its first refresh is hidden.
    TE::GameObject* tag = Make(ItemListScreen::kSaleTag, m_view->get_gameObject());
    m_screen->RefreshItems(0, true);
    EXPECT_FALSE(tag->get_activeSelf());

    // A destroyed marker is made again.
    TE::Object::DestroyImmediate(loading->get_gameObject());
    ASSERT_EQ(m_anchor->get_childCount(), 3);
    m_screen->RefreshItems(0, true);
    EXPECT_EQ(m_anchor->get_childCount(), 4);
    TE::Transform* remade = Child(m_anchor, ItemListScreen::kLoadingMarker);
    ASSERT_NE(remade, nullptr);
    EXPECT_FALSE(remade->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Text(replacement), "1,99 EUR");
}

// The markers are made on their item's layer, the one the shop's own camera draws (the GUI camera leaves
// it out), their children too, whatever layer their prefab was stored on.
TEST_F(ShopScreenOnEngine, TheMarkersAreMadeOnTheLayerOfTheirItem)
{
    constexpr int32_t kItemLayer = 15, kPrefabLayer = 9;
    Make("Dots", m_screen->m_loadingMarkerPrefab);
    for (TE::GameObject* prefab : {m_screen->m_loadingMarkerPrefab, m_screen->m_unavailableMarkerPrefab})
        prefab->set_layer(kPrefabLayer);
    m_anchor->get_gameObject()->set_layer(kItemLayer);
    m_screen->RefreshItems(0, true);
    for (const char* name :
         {ItemListScreen::kLoadingMarker, ItemListScreen::kUnavailableMarker, ItemListScreen::kOwnedMarker})
    {
        TE::Transform* marker = Child(m_anchor, name);
        ASSERT_NE(marker, nullptr) << name;
        EXPECT_EQ(marker->get_gameObject()->get_layer(), kItemLayer) << name;
        for (int32_t i = 0; i < marker->get_childCount(); ++i)
            EXPECT_EQ(marker->GetChild(i)->get_gameObject()->get_layer(), kItemLayer) << name << " " << i;
    }
    ASSERT_EQ(Child(m_anchor, ItemListScreen::kLoadingMarker)->get_childCount(), 1);
    EXPECT_EQ(m_screen->m_loadingMarkerPrefab->get_layer(), kPrefabLayer) << "the prefab itself stays";
}

// The screen shown over the whole view, on the shop's own layer, leaves the engine's main camera under it
// drawing no layer, and hiding it gives the camera its own layers back; a main camera that draws the
// screen's layer itself (a scene whose shop has no camera of its own) keeps its layers.
TEST_F(ShopScreenOnEngine, TheMainCameraDrawsNoLayerWhileTheScreenShows)
{
    constexpr int32_t kShopLayer = 15;
    m_screen->get_gameObject()->SetActive(false);
    m_screen->get_gameObject()->set_layer(kShopLayer);
    ItemListScreen::s_covers = 0;
    auto* camera = Make("Main Camera")->AddComponent<TE::Camera>();
    GameBehaviour::s_mainCamera = camera;
    for (const int32_t own : {0x7bff, 0xffff})
    {
        SCOPED_TRACE(own);
        camera->set_cullingMask(own);
        ASSERT_EQ(camera->get_cullingMask(), own);
        m_screen->get_gameObject()->SetActive(true);
        EXPECT_EQ(camera->get_cullingMask(), (own & (1 << kShopLayer)) != 0 ? own : 0);
        m_screen->get_gameObject()->SetActive(false);
        EXPECT_EQ(camera->get_cullingMask(), own);
    }
    EXPECT_EQ(ItemListScreen::s_covers, 0);
    GameBehaviour::s_mainCamera = nullptr;
}

// The currency page (the sub panel) opened from another screen while the shop screen itself stays
// hidden: the one-off product bought there shows as owned one frame later, without reopening the page.
TEST_F(ShopScreenOnEngine, TheCurrencyPageOpenWithoutItsScreenShowsAPurchaseAFrameLater)
{
    constexpr int32_t kFullGame = 2;
    ShopManager* shop = ShopManager::get_Instance();
    ASSERT_GT(shop->GetProductId(kFullGame)->m_length, 0);
    if (m_kind != kFullGame)
    {
        auto* record = rt::NewObject<ProductRecord>();
        record->m_id = shop->GetProductId(kFullGame);
        record->m_price = S("1,99 EUR");
        shop->m_products->Add(record);
    }

    TE::GameObject* pageObject = Make(ItemListScreen::kCurrencyPage);
    auto* page = pageObject->AddComponent<ShopSubPanel>();
    TE::GameObject* item = Make("Packs", pageObject);
    auto* view = item->AddComponent<ShopItemView>();
    view->m_productId = kFullGame;
    view->m_markerMode = true;
    TE::Transform* anchor = Make(ItemListScreen::kPriceAnchor, item)->get_transform();
    TE::TextMesh* label = Make("Label", anchor->get_gameObject())->AddComponent<TE::TextMesh>();
    m_screen->m_subPanel = page;
    page->RefreshItems(m_screen);
    m_screen->get_gameObject()->SetActive(false);
    ASSERT_EQ(Text(label), "1,99 EUR");
    TE::Transform* owned = Child(anchor, ItemListScreen::kOwnedMarker);
    ASSERT_NE(owned, nullptr);
    ASSERT_FALSE(owned->get_gameObject()->get_activeSelf());

    m_screen->SubscribeStoreEvents();
    GameProgress::SetPrefixedFlag(S(game::kFullGameName), true);
    ASSERT_NE(ShopManager::s_purchaseSucceeded, nullptr);
    ShopManager::s_purchaseSucceeded->Invoke(kFullGame);
    EXPECT_FALSE(owned->get_gameObject()->get_activeSelf()) << "the refresh waits a frame";
    bindtest::RunFrame();
    bindtest::RunFrame();
    EXPECT_TRUE(owned->get_gameObject()->get_activeSelf()) << "bought: the page shows it owned";
    EXPECT_FALSE(Child(anchor, ItemListScreen::kUnavailableMarker)->get_gameObject()->get_activeSelf());
}
// A coin product the balance does not cover is not bought in silence: the currency page opens with its
// notice saying what the product needs and what the player has (the coins stay); a page opened by its own
// button has no notice.
TEST_F(ShopScreenOnEngine, AnUnaffordableCoinProductOpensTheCurrencyPageSayingWhatItNeeds)
{
    constexpr int32_t kPowerUpPack = 3;
    ASSERT_FALSE(ShopManager::IsStoreKind(kPowerUpPack));
    ShopManager* shop = ShopManager::get_Instance();
    auto* catalogue = Make("Catalogue")->AddComponent<ItemCatalog>();
    Singleton<ItemCatalog>::s_instance = catalogue;
    rt::String* entry = shop->CatalogueEntryName(kPowerUpPack);
    catalogue->m_catalog->set_Item(entry, rt::NewObject<ItemCatalogEntry>(entry, S("Pack"), 0, 100, nullptr));
    ASSERT_EQ(shop->GetCoinPrice(kPowerUpPack), 100);

    TE::GameObject* pageObject = Make(ItemListScreen::kCurrencyPage);
    auto* page = pageObject->AddComponent<ShopSubPanel>();
    TE::TextMesh* notice = Make(ItemListScreen::kNoticeChild, pageObject)->AddComponent<TE::TextMesh>();
    pageObject->SetActive(false);
    m_screen->m_subPanelPrefab = pageObject;
    m_screen->m_subPanel = page;
    GameProgress::SetBalance(40);

    try
    {
        m_screen->BuyProduct(S(shop::KindName(kPowerUpPack)));
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
    EXPECT_TRUE(pageObject->get_activeSelf()) << "the currency page is the way to get coins";
    EXPECT_EQ(Text(notice), "Not enough coins: 100 needed, you have 40. Get more here!");
    EXPECT_EQ(GameProgress::GetBalance(), 40);

    // Coins that come while the page shows (a video's reward) move the notice, and it goes once the
    // price is covered.
    GameProgress::SetBalance(65);
    page->Update();
    EXPECT_EQ(Text(notice), "Not enough coins: 100 needed, you have 65. Get more here!");
    GameProgress::SetBalance(100);
    page->Update();
    EXPECT_EQ(Text(notice), "") << "the balance covers the price now";
    GameProgress::SetBalance(20);
    page->Update();
    EXPECT_EQ(Text(notice), "") << "a notice gone stays gone";

    pageObject->SetActive(false);
    m_screen->Open(nullptr, S(ItemListScreen::kCurrencyPage));
    EXPECT_TRUE(pageObject->get_activeSelf());
    EXPECT_EQ(Text(notice), "") << "opened by its button: nothing to explain";
    Singleton<ItemCatalog>::s_instance = nullptr;
}
// Product 42's offer dialog is made once from the game data's prefab, under the screen's parent, and
// opened at every press; each formatted label under its offer text tells the offer's amount.
TEST_F(ShopScreenOnEngine, TheSpecialOfferDialogIsMadeOnceAndOpensAtEveryPress)
{
    constexpr int32_t kSpecialOffer = 42;
    ASSERT_NE(shop::KindName(kSpecialOffer), nullptr);
    auto* localization = Prefab("Localization")->AddComponent<LocalizationManager>(); // asleep: no tables
    Singleton<LocalizationManager>::s_instance = localization;
    auto* data = Make("Data")->AddComponent<GameData>();
    TE::Object* savedData = GameBehaviour::s_gameData;
    GameBehaviour::s_gameData = data;
    TE::GameObject* prefab = Prefab("Offer");
    prefab->AddComponent<DialogWindow>();
    TE::GameObject* offerText = Make(ItemListScreen::kOfferTextChild, prefab);
    TE::GameObject* labels[2] = {Make("Line", offerText), Make("Line", offerText)};
    for (TE::GameObject* line : labels)
    {
        line->AddComponent<TE::TextMesh>();
        line->AddComponent<FormattedTextLabel>();
    }
    data->m_specialOfferDialogPrefab = prefab;
    TE::GameObject* parent = Make("Screens");
    m_screen->get_transform()->SetParent(parent->get_transform(), false);

    m_screen->BuyProduct(S(shop::KindName(kSpecialOffer)));
    DialogWindow* first = m_screen->m_specialOfferDialog;
    ASSERT_TRUE(TE::Object::op_Implicit(first));
    m_made.push_back(first->get_gameObject());
    EXPECT_TRUE(first->get_IsOpen());
    EXPECT_EQ(first->get_transform()->get_parent(), parent->get_transform());
    const int32_t amount = ShopManager::get_Instance()->GetAmount(kSpecialOffer);
    std::string told = ItemListScreen::kOfferTextKey;
    told.append(1, ' ').append(std::to_string(amount));
    rt::Array<TE::Component*>* made = first->get_gameObject()->GetComponentsInChildren(
        TE::TypeOf<FormattedTextLabel>(), true);
    ASSERT_EQ(made->Length(), 2);
    for (int32_t i = 0; i < made->Length(); ++i)
        EXPECT_EQ(Text(rt::Cast<FormattedTextLabel>((*made)[i])->m_textMesh), told) << i;

    first->Close();
    m_screen->BuyProduct(S(shop::KindName(kSpecialOffer)));
    EXPECT_EQ(m_screen->m_specialOfferDialog, first) << "made once";
    EXPECT_TRUE(first->get_IsOpen()) << "opened again";
    GameBehaviour::s_gameData = savedData;
    Singleton<LocalizationManager>::s_instance = nullptr;
}
// A coin product's purchase dialog is set up from the catalogue: its price, the description key of its
// kind and the record's text as the item's name; a name that is no product opens nothing.
TEST_F(ShopScreenOnEngine, ThePurchaseDialogNamesTheItemByItsCatalogueRecord)
{
    constexpr int32_t kPowerUpPack = 3;
    ShopManager* shop = ShopManager::get_Instance();
    auto* catalogue = Make("Catalogue")->AddComponent<ItemCatalog>();
    Singleton<ItemCatalog>::s_instance = catalogue;
    rt::String* entry = shop->CatalogueEntryName(kPowerUpPack);
    catalogue->m_catalog->set_Item(entry, rt::NewObject<ItemCatalogEntry>(entry, S("Pack"), 0, 100, nullptr));
    auto* data = Make("Data")->AddComponent<GameData>();
    TE::Object* savedData = GameBehaviour::s_gameData;
    GameBehaviour::s_gameData = data;
    TE::GameObject* prefab = Prefab("Dialog");
    prefab->AddComponent<PurchaseDialog>();
    data->m_purchaseDialogPrefab = prefab;

    m_screen->OpenPurchaseDialog(S("NoSuchProduct"), S("icon"), S(""), 0, nullptr);
    EXPECT_FALSE(TE::Object::op_Implicit(m_screen->m_purchaseDialog)) << "no product of that name";
    m_screen->OpenPurchaseDialog(S(shop::KindName(kPowerUpPack)), S("icon"), S("second"), 2, nullptr);
    PurchaseDialog* dialog = m_screen->m_purchaseDialog;
    ASSERT_TRUE(TE::Object::op_Implicit(dialog));
    m_made.push_back(dialog->get_gameObject());
    EXPECT_EQ(rt::StringToUtf8(dialog->get_ItemText()), "Pack");
    EXPECT_EQ(dialog->get_Price(), 100);
    EXPECT_EQ(dialog->get_Amount(), 2);
    EXPECT_EQ(rt::StringToUtf8(dialog->get_DescriptionKey()), ItemListScreen::kDescriptionKeys[0]);
    GameBehaviour::s_gameData = savedData;
    Singleton<ItemCatalog>::s_instance = nullptr;
}
} // namespace shop_screen_on_engine_tests
