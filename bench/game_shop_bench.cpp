// The shop and the parts bar's grid, each against a hand-written loop of the same work in the same binary:
// (a) BM_GridDragFrame: the scrolling item grid of 200 items laid out after a scroll change (the work of one
//     drag frame once the touch point is known); BM_GridCellsByHand places the same 200 cells through the
//     same transforms. Goal: at most 2 times.
// (b) BM_CatalogueQueries: 10,000 queries on the shop's catalogue (a kind's identifier, an identifier's
//     kind, whether a kind is among the loaded products); BM_CatalogueByHand asks the same of a
//     std::unordered_map and a std::unordered_set over the same entries. Goal: at most 2 times.
// (c) BM_ShopPageOpen: the shop screen opening on a page of 40 item views (the pages laid out, every view's
//     price text from the store's answer, the unavailable and owned markers); BM_ShopPageByHand sets the
//     same page position, markers, renderers and texts directly. Goal: at most 1.5 times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/camera/CameraClasses.h"
#include "engine/text/TextClasses.h"
#include "game/core/GameProgress.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "game/sprites/IconRegistry.h"
#include "game/ui/ItemButton.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/ShopItemView.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int kItems = 200;
constexpr int kQueries = 10000;
constexpr int kViews = 40;

// One item view's parts as the screen finds them: the price anchor with its label, and its three markers.
struct ViewParts
{
    uint32_t view = 0;
    uint32_t label = 0;
    uint32_t renderer = 0;
    uint32_t loading = 0;
    uint32_t unavailable = 0;
    uint32_t owned = 0;
    int32_t kind = 0;
};

struct Scene
{
    uint32_t grid = 0;
    uint32_t shop = 0;
    std::vector<uint32_t> items; // strong handles of the items' transforms
    std::unordered_map<int32_t, std::string> idsByKind;
    std::unordered_map<std::string, int32_t> kindsById;
    std::unordered_set<std::string> loaded;
    std::vector<uint32_t> idTexts; // strong handles of the identifier texts asked
    uint32_t screen = 0;
    uint32_t page = 0;
    std::vector<ViewParts> views;
    std::unordered_map<int32_t, uint32_t> priceTexts; // the store's price text of each priced kind
};
Scene* g_scene = nullptr;

using gamebench::Held;

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.registerClasses = []
        {
            RegisterTextClassCallbacks();
            RegisterCameraClassCallbacks();
        };
        gamebench::StartEngine(start);
        // The progress store the owned one-offs are read from.
        rt::NewObject<TE::GameObject>(RT_STR("Game Progress"))->AddComponent<GameProgress>();
        auto* gridObject = rt::NewObject<TE::GameObject>(RT_STR("Grid"));
        auto* grid = gridObject->AddComponent<ScrollingItemGrid>();
        grid->m_fitToScreenWidth = false;
        grid->m_cachedViewWidth = 30.0f; // no arrows: the view's width is given
        grid->m_cellSize = TE::Vector2{2.0f, 2.0f};
        for (int i = 0; i < kItems; ++i)
        {
            auto* item = rt::NewObject<TE::GameObject>(RT_STR("Item"));
            auto* button = item->AddComponent<ItemButton>();
            grid->AddItem(button);
            scene.items.push_back(rt::GCHandleNew(item->get_transform()));
        }
        grid->Start();
        scene.grid = rt::GCHandleNew(grid);

        auto* shopObject = rt::NewObject<TE::GameObject>(RT_STR("Shop"));
        auto* shopManager = shopObject->AddComponent<ShopManager>();
        shopManager->BuildCatalogue();
        Singleton<ShopManager>::s_instance = shopManager;
        shopManager->m_products = rt::NewObject<rt::List<ProductRecord*>>();
        for (int32_t kind = 0; kind < shop::kKindCount; ++kind)
        {
            rt::String* id = shopManager->GetProductId(kind);
            if (id->m_length == 0)
                continue;
            scene.idsByKind[kind] = rt::StringToUtf8(id);
            scene.kindsById[rt::StringToUtf8(id)] = kind;
            scene.idTexts.push_back(rt::GCHandleNew(id));
            if (kind % 2 == 0) // half the catalogue came back from the store
            {
                auto* record = rt::NewObject<ProductRecord>();
                record->m_id = id;
                shopManager->m_products->Add(record);
                scene.loaded.insert(rt::StringToUtf8(id));
            }
        }
        scene.shop = rt::GCHandleNew(shopManager);
        BuildShopPage(scene, shopManager);
    }
    // A page of 40 views over the store's kinds (every other one priced by the store, the first one-off
    // owned), under a screen whose first open made the views' markers.
    static void BuildShopPage(Scene& scene, ShopManager* shopManager)
    {
        std::vector<int32_t> storeKinds;
        for (int32_t kind = 0; kind < shop::kKindCount; ++kind)
            if (ShopManager::IsStoreKind(kind) && shopManager->GetProductId(kind)->m_length > 0)
                storeKinds.push_back(kind);
        for (int32_t r = 0; r < shopManager->m_products->get_Count(); ++r)
        {
            ProductRecord* record = shopManager->m_products->get_Item(r);
            const int32_t kind = shopManager->GetKind(record->m_id);
            record->m_price = rt::StringNew((std::to_string(kind % 5) + ",99 EUR").c_str());
            scene.priceTexts[kind] = rt::GCHandleNew(record->m_price);
        }
        GameProgress::SetPrefixedFlag(RT_STR(ShopManager::kUnlockAName), true);
        // The main camera every game scene holds: the pages are laid out a screen's width apart.
        auto* cameraObject = rt::NewObject<TE::GameObject>(RT_STR("Main Camera"));
        cameraObject->set_tag(RT_STR("MainCamera"));
        auto* camera = cameraObject->AddComponent<TE::Camera>();
        camera->set_orthographic(true);
        camera->set_orthographicSize(5.0f);
        // The icon registry every game scene holds (from its prefab): the price labels ask it for icons.
        rt::NewObject<TE::GameObject>(RT_STR("Icon Registry"))->AddComponent<IconRegistry>();
        auto* screenObject = rt::NewObject<TE::GameObject>(RT_STR("Shop Screen"));
        screenObject->SetActive(false);
        auto* screen = screenObject->AddComponent<ItemListScreen>();
        auto marker = [](const char* name) {
            auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(name));
            object->SetActive(false);
            return object;
        };
        screen->m_loadingMarkerPrefab = marker("Loading");
        screen->m_unavailableMarkerPrefab = marker("Unavailable");
        screen->m_ownedMarkerPrefab = marker("Owned");
        auto* page = rt::NewObject<TE::GameObject>(RT_STR("Page"));
        page->get_transform()->SetParent(screenObject->get_transform(), false);
        screen->m_pages = rt::NewArray<TE::GameObject*>(1);
        (*screen->m_pages)[0] = page;
        for (int i = 0; i < kViews; ++i)
        {
            auto* item = rt::NewObject<TE::GameObject>(RT_STR("Item"));
            item->get_transform()->SetParent(page->get_transform(), false);
            item->get_transform()->set_localPosition(TE::Vector3{2.0f * static_cast<float>(i % 8), -2.0f * (i / 8), 0});
            auto* view = item->AddComponent<ShopItemView>();
            view->m_productId = storeKinds[static_cast<size_t>(i) % storeKinds.size()];
            view->m_priceKind = 0;
            view->m_markerMode = true;
            auto* anchor = rt::NewObject<TE::GameObject>(RT_STR(ItemListScreen::kPriceAnchor));
            anchor->get_transform()->SetParent(item->get_transform(), false);
            auto* label = rt::NewObject<TE::GameObject>(RT_STR("Label"));
            label->get_transform()->SetParent(anchor->get_transform(), false);
            auto* mesh = label->AddComponent<TE::TextMesh>();
            ViewParts parts;
            parts.view = rt::GCHandleNew(view);
            parts.label = rt::GCHandleNew(mesh);
            auto* renderer = label->GetComponent<TE::Renderer>();
            parts.renderer = renderer != nullptr ? rt::GCHandleNew(renderer) : 0;
            parts.kind = view->m_productId;
            scene.views.push_back(parts);
        }
        screenObject->SetActive(true);
        screen->LayoutPages();
        screen->RefreshItems(0, true); // the first open makes the markers
        for (ViewParts& parts : scene.views)
        {
            TE::Transform* anchor = Held<ShopItemView>(parts.view)->get_transform()->Find(RT_STR(ItemListScreen::kPriceAnchor));
            auto child = [&](const char* name) {
                TE::Transform* t = anchor->Find(rt::StringNew(name));
                return t != nullptr ? rt::GCHandleNew(t->get_gameObject()) : 0u;
            };
            parts.loading = child(ItemListScreen::kLoadingMarker);
            parts.unavailable = child(ItemListScreen::kUnavailableMarker);
            parts.owned = child(ItemListScreen::kOwnedMarker);
        }
        scene.screen = rt::GCHandleNew(screen);
        scene.page = rt::GCHandleNew(page);
    }
    ~Setup()
    {
        for (uint32_t handle : g_scene->items)
            rt::GCHandleFree(handle);
        for (uint32_t handle : g_scene->idTexts)
            rt::GCHandleFree(handle);
        rt::GCHandleFree(g_scene->grid);
        rt::GCHandleFree(g_scene->shop);
        Singleton<ShopManager>::s_instance = nullptr;
    }
};

void BM_GridDragFrame(benchmark::State& state)
{
    ScrollingItemGrid* grid = Held<ScrollingItemGrid>(g_scene->grid);
    float scroll = 0.0f;
    for (auto _ : state)
    {
        scroll = scroll > 100.0f ? -100.0f : scroll + 0.5f;
        grid->set_Scroll(scroll);
        grid->Layout(false);
        grid->RefreshArrows();
    }
    benchmark::DoNotOptimize(grid->get_Scroll());
    state.counters["items"] = kItems;
}
BENCHMARK(BM_GridDragFrame)->Unit(benchmark::kMicrosecond);

void BM_GridCellsByHand(benchmark::State& state)
{
    float scroll = 0.0f;
    for (auto _ : state)
    {
        scroll = scroll > 100.0f ? -100.0f : scroll + 0.5f;
        const float x0 = -(scroll + 2.0f * static_cast<float>(kItems - 1) * 0.5f);
        for (int i = 0; i < kItems; ++i)
            Held<TE::Transform>(g_scene->items[static_cast<size_t>(i)])
                ->set_position(TE::Vector3{x0 + 2.0f * static_cast<float>(i), 0.0f, 0.0f});
    }
    benchmark::DoNotOptimize(scroll);
    state.counters["items"] = kItems;
}
BENCHMARK(BM_GridCellsByHand)->Unit(benchmark::kMicrosecond);

void BM_CatalogueQueries(benchmark::State& state)
{
    ShopManager* shopManager = Held<ShopManager>(g_scene->shop);
    const size_t ids = g_scene->idTexts.size();
    int64_t sum = 0;
    for (auto _ : state)
        for (int q = 0; q < kQueries; ++q)
        {
            const int32_t kind = q % shop::kKindCount;
            sum += shopManager->GetProductId(kind)->m_length;
            sum += shopManager->GetKind(Held<rt::String>(g_scene->idTexts[static_cast<size_t>(q) % ids]));
            sum += ShopManager::IsProductAvailable(kind) ? 1 : 0;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["queries"] = kQueries;
}
BENCHMARK(BM_CatalogueQueries)->Unit(benchmark::kMicrosecond);

void BM_CatalogueByHand(benchmark::State& state)
{
    std::vector<std::string> idTexts;
    for (uint32_t handle : g_scene->idTexts)
        idTexts.push_back(rt::StringToUtf8(Held<rt::String>(handle)));
    int64_t sum = 0;
    for (auto _ : state)
        for (int q = 0; q < kQueries; ++q)
        {
            const int32_t kind = q % shop::kKindCount;
            auto id = g_scene->idsByKind.find(kind);
            sum += id != g_scene->idsByKind.end() ? static_cast<int64_t>(id->second.size()) : 0;
            auto found = g_scene->kindsById.find(idTexts[static_cast<size_t>(q) % idTexts.size()]);
            sum += found != g_scene->kindsById.end() ? found->second : 0;
            sum += id != g_scene->idsByKind.end() && g_scene->loaded.count(id->second) != 0 ? 1 : 0;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["queries"] = kQueries;
}
BENCHMARK(BM_CatalogueByHand)->Unit(benchmark::kMicrosecond);

// The screen's open on its page: the pages laid out, then every view's price, markers and label.
void BM_ShopPageOpen(benchmark::State& state)
{
    ItemListScreen* screen = Held<ItemListScreen>(g_scene->screen);
    for (auto _ : state)
    {
        screen->LayoutPages();
        screen->RefreshItems(0, true);
    }
    int owned = 0, unavailable = 0;
    for (const ViewParts& parts : g_scene->views)
    {
        owned += parts.owned != 0 && Held<TE::GameObject>(parts.owned)->get_activeSelf() ? 1 : 0;
        unavailable += parts.unavailable != 0 && Held<TE::GameObject>(parts.unavailable)->get_activeSelf() ? 1 : 0;
    }
    state.counters["views"] = kViews;
    state.counters["anchorChildren"] = Held<ShopItemView>(g_scene->views[0].view)
                                           ->get_transform()
                                           ->Find(RT_STR(ItemListScreen::kPriceAnchor))
                                           ->get_childCount();
    state.counters["owned"] = owned;
    state.counters["unavailable"] = unavailable;
}
BENCHMARK(BM_ShopPageOpen)->Unit(benchmark::kMicrosecond);

// The same page by hand: its position and activation, each view's three markers set once (the owned one
// shown, else the unavailable one, else none), then a priced view's label renderer and price text.
void BM_ShopPageByHand(benchmark::State& state)
{
    TE::GameObject* page = Held<TE::GameObject>(g_scene->page);
    for (auto _ : state)
    {
        TE::Transform* pt = page->get_transform();
        const TE::Vector3 p = pt->get_localPosition();
        pt->set_localPosition(TE::Vector3{0.0f, p.y, p.z});
        page->SetActive(true);
        for (const ViewParts& parts : g_scene->views)
        {
            auto* loading = Held<TE::GameObject>(parts.loading);
            auto* unavailable = Held<TE::GameObject>(parts.unavailable);
            auto* owned = Held<TE::GameObject>(parts.owned);
            // Each marker set once to what the view shows.
            const bool isOwned = ShopManager::IsOwned(parts.kind);
            const auto price = g_scene->priceTexts.find(parts.kind);
            const bool priced = price != g_scene->priceTexts.end();
            loading->SetActive(false);
            unavailable->SetActive(!isOwned && !priced);
            owned->SetActive(isOwned);
            if (isOwned || !priced)
                continue;
            if (parts.renderer != 0)
                Held<TE::Renderer>(parts.renderer)->set_enabled(true);
            Held<TE::TextMesh>(parts.label)->set_text(Held<rt::String>(price->second));
        }
    }
    state.counters["views"] = kViews;
}
BENCHMARK(BM_ShopPageByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
