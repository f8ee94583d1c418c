// The shop and the parts bar's grid, each against a hand-written loop of the same work in the same binary:
// (a) BM_GridDragFrame: the scrolling item grid of 200 items laid out after a scroll change (the work of one
//     drag frame once the touch point is known); BM_GridCellsByHand places the same 200 cells through the
//     same transforms. Goal: at most 2 times.
// (b) BM_CatalogueQueries: 10,000 queries on the shop's catalogue (a kind's identifier, an identifier's
//     kind, whether a kind is among the loaded products); BM_CatalogueByHand asks the same of a
//     std::unordered_map and a std::unordered_set over the same entries. Goal: at most 2 times.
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
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/ItemButton.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int kItems = 200;
constexpr int kQueries = 10000;

struct Scene
{
    uint32_t grid = 0;
    uint32_t shop = 0;
    std::vector<uint32_t> items; // strong handles of the items' transforms
    std::unordered_map<int32_t, std::string> idsByKind;
    std::unordered_map<std::string, int32_t> kindsById;
    std::unordered_set<std::string> loaded;
    std::vector<uint32_t> idTexts; // strong handles of the identifier texts asked
};
Scene* g_scene = nullptr;

using gamebench::Held;

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::StartEngine(gamebench::EngineStart{});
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
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
