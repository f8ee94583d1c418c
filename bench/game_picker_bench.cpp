// The custom part picker's board, against a hand-written loop of the same work in the same binary:
// BM_PickerBoardBuild builds the board for 40 part types with one variant in each of the tiers 0 to 3
// (160 frames from their tier's prefab, each with a copy of its variant's picture, in rows by tier);
// BM_PickerFramesByHand instantiates and places the same frames and copies under a content object of its
// own. The board of the run before is taken down outside the measure on both sides. Goal: at most 1.5
// times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int32_t kTypes = 40;
// Tier 0 is the plain part and tiers 1 to 3 are its variants, which makes 40 * 4 = 160 frames.
constexpr int32_t kTiers = 4;

// Managed objects are kept here as GC handles, not as raw pointers, and Held turns a handle back
// into its object. Zero means no object yet. Only handRoot is replaced during the run; the others
// stay as Setup made them.
struct Scene
{
    uint32_t picker = 0;
    std::vector<uint32_t> framePrefabs;          // tiers 0 to 4
    std::vector<std::vector<uint32_t>> pictures; // per type, per tier: the variant's picture
    uint32_t handRoot = 0;
};
Scene* g_scene = nullptr;

using gamebench::Held;

// A part (of `type`, `tier`) with the picture child every part prefab carries.
BasePart* MakePart(int32_t type, int32_t tier, std::vector<uint32_t>* pictures)
{
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(("Part" + std::to_string(type) + "_" + std::to_string(tier)).c_str()));
    auto* part = object->AddComponent<BasePart>();
    part->m_partType = type;
    part->m_tier = tier;
    part->m_availableA = part->m_availableB = true;
    auto* picture = rt::NewObject<TE::GameObject>(rt::StringNew("Picture"));
    picture->get_transform()->SetParent(object->get_transform(), false);
    // Pictures are found by position, so the caller must make the parts of a type in rising tier
    // order.
    pictures->push_back(rt::GCHandleNew(picture->get_transform()));
    return part;
}

struct Setup
{
    Setup()
    {
        // Static, so g_scene stays valid after the constructor returns and the benchmarks can use
        // it.
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        gamebench::StartEngine(start);
        rt::NewObject<TE::GameObject>(RT_STR("Game Progress"))->AddComponent<GameProgress>();
        auto* data = rt::NewObject<TE::GameObject>(RT_STR("Game Data"))->AddComponent<GameData>();
        GameBehaviour::s_gameData = data;
        auto* order = rt::NewObject<rt::List<int32_t>>();
        // Types that the picker does not show are skipped, so the loop runs until 40 are accepted
        // and the type numbers may go beyond 40.
        for (int32_t type = 1; order->get_Count() < kTypes; ++type)
        {
            if (!PartListScreen::IsShownPartType(type))
                continue;
            order->Add(type);
            // Added only for an accepted type, which keeps pictures in step with the order list:
            // its index is the position in that list, not the type number.
            scene.pictures.emplace_back();
            // The tier 0 part goes into the general prefab list, while tiers 1 to 3 go into the
            // type's CustomPartSet. All four push their picture into the same row, tier 0 first.
            data->m_partPrefabs->Add(MakePart(type, 0, &scene.pictures.back()));
            auto* set = rt::NewObject<CustomPartSet>();
            set->m_partType = type;
            for (int32_t tier = 1; tier < kTiers; ++tier)
                set->m_variants->Add(MakePart(type, tier, &scene.pictures.back()));
            data->m_customPartSets->Add(set);
        }
        auto* pickerObject = rt::NewObject<TE::GameObject>(RT_STR("Picker"));
        pickerObject->SetActive(false);
        auto* picker = pickerObject->AddComponent<PartListScreen>();
        picker->m_rowSpacing = 1.5f;
        picker->m_columnSpacing = 2.0f;
        picker->m_groupGap = 1.0f;
        picker->m_firstRowOffset = 0.25f;
        picker->m_iconScale = 0.8f;
        // Addresses of the five prefab fields, so that the loop below can fill them by tier. Tier
        // 4 gets a frame as well, though no part of that tier is made.
        TE::GameObject** frames[] = {&picker->m_framePrefab0, &picker->m_framePrefab1, &picker->m_framePrefab2,
                                     &picker->m_framePrefab3, &picker->m_framePrefab4};
        for (int32_t tier = 0; tier < 5; ++tier)
        {
            auto* frame = rt::NewObject<TE::GameObject>(rt::StringNew(("Frame" + std::to_string(tier)).c_str()));
            rt::NewObject<TE::GameObject>(RT_STR("Glow"))->get_transform()->SetParent(frame->get_transform(), false);
            *frames[tier] = frame;
            scene.framePrefabs.push_back(rt::GCHandleNew(frame));
        }
        picker->Initialise();
        // Set after Initialise, so the board is built from exactly these 40 types whatever
        // Initialise left in the field.
        picker->m_partOrder = order;
        scene.picker = rt::GCHandleNew(picker);
    }
    // Clears the static pointer to the game data made in the constructor.
    ~Setup() { GameBehaviour::s_gameData = nullptr; }
};

void TakeDownBoard(PartListScreen* picker)
{
    // There may be no content to destroy, as before the first build, so it is tested first. The
    // content is destroyed before ResetBoard, while the picker's field is still at hand.
    if (TE::Object::op_Implicit(picker->m_content))
        TE::Object::DestroyImmediate(picker->m_content->get_gameObject());
    picker->ResetBoard();
}

void BM_PickerBoardBuild(benchmark::State& state)
{
    PartListScreen* picker = Held<PartListScreen>(g_scene->picker);
    int32_t frames = 0;
    for (auto _ : state)
    {
        // The old board is taken down at the start of a pass and not at its end, so the last board
        // still stands when the counters below read it.
        state.PauseTiming();
        TakeDownBoard(picker);
        state.ResumeTiming();
        picker->BuildBoard();
    }
    for (int32_t tier = 0; tier < kTiers; ++tier)
    {
        // Counts the frames of type 1 alone; a tier without a list adds nothing.
        rt::List<TE::GameObject*>* icons = picker->GetIcons(1, tier);
        frames += icons != nullptr ? icons->get_Count() : 0;
    }
    state.counters["framesOfType1"] = frames;
    state.counters["content"] = picker->m_content->get_childCount();
}
BENCHMARK(BM_PickerBoardBuild)->Unit(benchmark::kMicrosecond);

// The same frames by hand: per type, the four tiers' frames in rows 0 to 3 of one column, each with a
// copy of its picture.
void BM_PickerFramesByHand(benchmark::State& state)
{
    PartListScreen* picker = Held<PartListScreen>(g_scene->picker);
    int32_t placed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // handRoot outlives this function, so when the benchmark is run again its first pass
        // removes the tree left by the run before. The freed handle is replaced at the end of the
        // same pass.
        if (g_scene->handRoot != 0)
        {
            TE::Object::DestroyImmediate(Held<TE::GameObject>(g_scene->handRoot));
            rt::GCHandleFree(g_scene->handRoot);
        }
        state.ResumeTiming();
        auto* content = rt::NewObject<TE::GameObject>(RT_STR("Content"));
        content->get_transform()->SetParent(picker->get_transform(), false);
        content->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
        // Reset on each pass, so the counter reports one board, 160 frames.
        placed = 0;
        for (int32_t g = 0; g < kTypes; ++g)
        {
            // The spacings come from the picker, so both sides share the same settings: a column
            // is 2.0 + 1.0 = 3.0 wide, which puts g = 2 at x = 6 and the last type at x = 117.
            const float x = static_cast<float>(g) * (picker->m_columnSpacing + picker->m_groupGap);
            for (int32_t tier = 0; tier < kTiers; ++tier)
            {
                auto* frame = rt::As<TE::GameObject>(TE::Object::Instantiate(Held<TE::GameObject>(g_scene->framePrefabs[static_cast<size_t>(tier)])));
                frame->get_transform()->SetParent(content->get_transform(), false);
                // With a row spacing of 1.5, tiers 0 to 3 land at y = 3.75, 2.0, 0.5 and -1.0.
                // Only tier 0 gets the extra 0.25 of the first row.
                const float y = picker->m_rowSpacing + (2.0f - static_cast<float>(tier) * picker->m_rowSpacing) +
                                (tier == 0 ? picker->m_firstRowOffset : 0.0f);
                frame->get_transform()->set_localPosition(TE::Vector3{x, y, 0.0f});
                // Indexed by the type's position g and the tier, which relies on the order in
                // which Setup filled the rows.
                auto* picture = Held<TE::Transform>(g_scene->pictures[static_cast<size_t>(g)][static_cast<size_t>(tier)]);
                auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(picture->get_gameObject()));
                copy->get_transform()->SetParent(frame->get_transform(), false);
                // The small z offset keeps the picture off the plane of its frame.
                copy->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.1f});
                copy->get_transform()->set_localScale(TE::Vector3{picker->m_iconScale, picker->m_iconScale, picker->m_iconScale});
                ++placed;
            }
        }
        state.PauseTiming();
        // The handle is made with the clock stopped, as it serves only the next pass's removal.
        g_scene->handRoot = rt::GCHandleNew(content);
        state.ResumeTiming();
    }
    state.counters["frames"] = placed;
}
BENCHMARK(BM_PickerFramesByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
