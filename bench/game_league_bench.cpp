// The league standings: one backend answer (50 top places and the player at place 120) filled into the
// dialog's 53 rows, against a hand-written loop that builds the same texts (the name cut at '|' with '<'
// and '>' replaced, the score with thousands separators, the rank) and sets them, the rank scale, the
// medals and the reward group on the same engine objects. Goal: at most 1.5x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/text/TextClasses.h"
#include "game/core/GameProgress.h"
#include "game/liveops/League.h"
#include "game/ui/menus/League.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using gamebench::Held;

constexpr int kEntries = 50;

// One row's parts: the four text meshes and the reward group, as the row's Awake finds them.
struct RowParts
{
    TE::TextMesh* name;
    TE::TextMesh* score;
    TE::TextMesh* rank;
    TE::TextMesh* reward;
    TE::GameObject* rewardGroup;
    TE::GameObject* row;
};

TE::TextMesh* TextChild(TE::GameObject* parent, const char* name)
{
    auto* child = rt::NewObject<TE::GameObject>(rt::StringNew(name));
    child->get_transform()->SetParent(parent->get_transform(), false);
    return child->AddComponent<TE::TextMesh>();
}

// A row prefab's make: rank, name, score and the reward group with its amount.
TE::GameObject* MakeRow(const char* label, RowParts* parts)
{
    auto* row = rt::NewObject<TE::GameObject>(rt::StringNew(label));
    parts->row = row;
    parts->rank = TextChild(row, LeaderboardRow::kRankChild);
    parts->name = TextChild(row, LeaderboardRow::kNameChild);
    parts->score = TextChild(row, LeaderboardRow::kScoreChild);
    auto* group = rt::NewObject<TE::GameObject>(rt::StringNew(LeaderboardRow::kRewardChild));
    group->get_transform()->SetParent(row->get_transform(), false);
    parts->rewardGroup = group;
    parts->reward = TextChild(group, LeaderboardRow::kRewardAmountChild);
    return row;
}

struct Scene
{
    uint32_t dialog = 0;
    uint32_t top = 0;
    uint32_t own = 0;
    std::vector<RowParts> plain;
    std::vector<uint32_t> handles;
    std::vector<std::string> names;
    std::vector<int32_t> values;
};
Scene* g_scene = nullptr;

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.registerClasses = [] { RegisterTextClassCallbacks(); };
        gamebench::StartEngine(start);
        // The progress store the league reads the tier from, as every scene has it.
        rt::NewObject<TE::GameObject>(RT_STR("Game Progress"))->AddComponent<GameProgress>();
        static backend::GameBackend client;
        client.SetPlayer("me", "Me");
        backend::InstallBackend(&client);

        // The dialog stays disabled: its opening would ask the backend; the benchmark fills it directly.
        auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("League Dialog"));
        object->SetActive(false);
        auto* dialog = object->AddComponent<RankedListScreen>();
        auto* topList = rt::NewObject<TE::GameObject>(rt::StringNew("Top List"));
        auto* extraList = rt::NewObject<TE::GameObject>(rt::StringNew("Extra List"));
        dialog->m_topList = topList->get_transform();
        dialog->m_extraList = extraList->get_transform();
        dialog->m_extraPositions = rt::NewArray<int32_t>(2);
        (*dialog->m_extraPositions)[0] = 100;
        (*dialog->m_extraPositions)[1] = 1000;
        RowParts unused{};
        TE::GameObject* prefab = MakeRow("League Row", &unused);
        prefab->AddComponent<LeaderboardRow>();
        dialog->m_topRowPrefab = prefab;
        dialog->m_extraRowPrefab = prefab;
        // The rows as the dialog's first opening makes them.
        dialog->m_rows = rt::NewObject<rt::Dictionary<int32_t, LeaderboardRow*>>();
        dialog->m_scrollLength = -dialog->m_rowSpacing;
        for (int32_t r = 0; r < dialog->get_RowCount(); ++r)
        {
            auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
            copy->get_transform()->SetParent(r < RankedListScreen::kTopRows ? dialog->m_topList : dialog->m_extraList, false);
            LeaderboardRow* row = copy->GetComponent<LeaderboardRow>();
            row->Init(dialog);
            dialog->m_rows->set_Item(r, row);
        }
        scene.dialog = rt::GCHandleNew(dialog);

        auto* top = rt::NewObject<rt::List<LeagueEntry*>>();
        for (int32_t i = 0; i < kEntries; ++i)
        {
            std::string name = i == 3 ? "<quad=1>" : "Racer " + std::to_string(i + 1) + "|team" + std::to_string(i % 3);
            const int32_t value = 9000 - 37 * i;
            top->Add(rt::NewObject<LeagueEntry>(rt::StringNew(("r" + std::to_string(i)).c_str()), rt::StringNew(name.c_str()),
                                                value, i));
            scene.names.push_back(name);
            scene.values.push_back(value);
        }
        auto* own = rt::NewObject<rt::List<LeagueEntry*>>();
        own->Add(rt::NewObject<LeagueEntry>(rt::StringNew("me"), rt::StringNew("Me"), 1200, 119));
        scene.top = rt::GCHandleNew(top);
        scene.own = rt::GCHandleNew(own);

        // The hand-written loop's rows: the same objects, made the same way.
        for (int32_t r = 0; r < kEntries + 3; ++r)
        {
            RowParts parts{};
            TE::GameObject* row = MakeRow("Plain Row", &parts);
            scene.handles.push_back(rt::GCHandleNew(row));
            scene.plain.push_back(parts);
        }
    }
};

void BM_LeagueRowsFill(benchmark::State& state)
{
    auto* dialog = Held<RankedListScreen>(g_scene->dialog);
    auto* top = Held<rt::List<LeagueEntry*>>(g_scene->top);
    auto* own = Held<rt::List<LeagueEntry*>>(g_scene->own);
    for (auto _ : state)
    {
        dialog->m_status = 1;
        dialog->Populate(top, own);
        benchmark::DoNotOptimize(dialog->m_playerRow);
    }
    int32_t shown = 0;
    for (int32_t r = 0; r < dialog->get_RowCount(); ++r)
        if (LeaderboardRow* row = dialog->GetRow(r); row != nullptr && row->get_gameObject()->get_activeSelf())
            ++shown;
    state.counters["rows_shown"] = shown;
}
BENCHMARK(BM_LeagueRowsFill)->Unit(benchmark::kMicrosecond);

std::string Separated(int32_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string Shown(const std::string& name)
{
    std::string text = name.substr(0, name.find('|')), out;
    for (char c : text)
        out += c == '<' ? "\u2039" : c == '>' ? "\u203A" : std::string(1, c);
    return out;
}

void FillByHand(RowParts& row, const std::string& name, int32_t value, int32_t rank, int32_t amount)
{
    row.row->SetActive(true);
    row.name->set_text(rt::StringNew(Shown(name).c_str()));
    row.score->set_text(rt::StringNew(Separated(value).c_str()));
    row.rank->set_text(rt::StringNew(std::to_string(rank).c_str()));
    const float s = rank >= 100 ? 0.09f : 0.12f;
    row.rank->get_transform()->set_localScale(TE::Vector3{s, s, 0.0f});
    row.reward->set_text(rt::StringNew(std::to_string(amount).c_str()));
    row.rewardGroup->SetActive(amount > 0);
}

void BM_HandWrittenLeagueRows(benchmark::State& state)
{
    std::vector<RowParts>& rows = g_scene->plain;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kEntries; ++i)
            FillByHand(rows[i], g_scene->names[i], g_scene->values[i], i + 1, 0);
        // The row of place 100 hidden, the player's in the row of 1000, the last row hidden.
        rows[kEntries].row->SetActive(false);
        FillByHand(rows[kEntries + 1], "LEAGUE_YOU Me", 1200, 120, 0);
        rows[kEntries + 2].row->SetActive(false);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_HandWrittenLeagueRows)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
