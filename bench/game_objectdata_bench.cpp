// The object-data reader against hand-written field stores. The text is one object with one component
// (the level manager, on an inactive object, so nothing wakes) and 5,000 member records in turn an int, a
// float, a vector (three component lines) and a reference into a list of two objects. The reader finds
// the component by its type name and every member through the runtime's reflection; the reference reads
// the same lines with the same tab and word rules and stores each value into the field its name selects,
// written out by hand. Both sides are checked to leave the same values. Goal: at most 3 times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/GameScripts.h"
#include "game/audio/ObjectDataReader.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kRecords = 5000;

std::string g_text;
TE::GameObject* g_target = nullptr;
LevelManager* g_level = nullptr;
rt::List<TE::Object*>* g_references = nullptr;

void RegisterNoClasses() {}

std::string MakeText()
{
    std::string text = "object Target\n\tcomponent LevelManager\n";
    char line[160];
    for (int i = 0; i < kRecords; ++i)
    {
        switch (i % 4)
        {
        case 0:
            std::snprintf(line, sizeof line, "\t\tint m_settingInt = %d\n", i);
            break;
        case 1:
            std::snprintf(line, sizeof line, "\t\tfloat m_settingFloatA = %d.25\n", i);
            break;
        case 2:
            std::snprintf(line, sizeof line, "\t\tvector m_viewSetting\n\t\t\tfloat x = %d\n\t\t\tfloat y = 0.5\n\t\t\tfloat z = -%d\n", i, i);
            break;
        default:
            std::snprintf(line, sizeof line, "\t\tref m_menuPrefab = %d\n", i % 2);
            break;
        }
        text += line;
    }
    return text;
}

// The hand-written reader: per line its tab depth, then "kind name = value"; a vector's three component
// lines follow it one tab deeper.
struct Line
{
    int depth;
    const char* kind;
    size_t kindLength;
    const char* name;
    size_t nameLength;
    const char* value; // null without one
};

bool NextLine(const char*& at, const char* end, Line& out)
{
    if (at >= end)
        return false;
    const char* eol = static_cast<const char*>(std::memchr(at, '\n', end - at));
    if (eol == nullptr)
        eol = end;
    int depth = 0;
    while (at < eol && *at == '\t')
    {
        ++depth;
        ++at;
    }
    out.depth = depth;
    out.kind = at;
    const char* space = static_cast<const char*>(std::memchr(at, ' ', eol - at));
    out.kindLength = (space != nullptr ? space : eol) - at;
    out.name = space != nullptr ? space + 1 : eol;
    const char* nameEnd = static_cast<const char*>(std::memchr(out.name, ' ', eol - out.name));
    out.nameLength = (nameEnd != nullptr ? nameEnd : eol) - out.name;
    out.value = nameEnd != nullptr && nameEnd + 3 <= eol ? nameEnd + 3 : nullptr;
    at = eol + 1;
    return true;
}

bool Is(const char* text, size_t length, const char* word)
{
    return std::strlen(word) == length && std::memcmp(text, word, length) == 0;
}

void HandWrittenApply(LevelManager* level, const std::string& text, rt::List<TE::Object*>* references)
{
    const char* at = text.data();
    const char* end = at + text.size();
    Line line{};
    NextLine(at, end, line); // the object line
    NextLine(at, end, line); // the component line
    while (NextLine(at, end, line))
    {
        if (line.depth != 2 || line.kindLength == 0)
            continue;
        if (Is(line.name, line.nameLength, "m_settingInt") && line.value != nullptr)
            level->m_settingInt = static_cast<int32_t>(std::strtol(line.value, nullptr, 10));
        else if (Is(line.name, line.nameLength, "m_settingFloatA") && line.value != nullptr)
            level->m_settingFloatA = std::strtof(line.value, nullptr);
        else if (Is(line.name, line.nameLength, "m_menuPrefab") && line.value != nullptr)
        {
            const long index = std::strtol(line.value, nullptr, 10);
            level->m_menuPrefab = index >= 0 && index < references->get_Count()
                                      ? rt::As<TE::GameObject>(references->get_Item(static_cast<int32_t>(index)))
                                      : nullptr;
        }
        else if (Is(line.name, line.nameLength, "m_viewSetting"))
        {
            TE::Vector3 v{};
            for (int c = 0; c < 3 && NextLine(at, end, line); ++c)
            {
                const float f = line.value != nullptr ? std::strtof(line.value, nullptr) : 0.0f;
                if (Is(line.name, line.nameLength, "x"))
                    v.x = f;
                else if (Is(line.name, line.nameLength, "y"))
                    v.y = f;
                else if (Is(line.name, line.nameLength, "z"))
                    v.z = f;
            }
            level->m_viewSetting = v;
        }
    }
}

void Reset()
{
    g_level->m_settingInt = 0;
    g_level->m_settingFloatA = 0.0f;
    g_level->m_viewSetting = TE::Vector3{};
    g_level->m_menuPrefab = nullptr;
}

std::string Values()
{
    char text[200];
    std::snprintf(text, sizeof text, "int %d, float %g, vector %g %g %g, ref %s", g_level->m_settingInt,
                  g_level->m_settingFloatA, g_level->m_viewSetting.x, g_level->m_viewSetting.y,
                  g_level->m_viewSetting.z,
                  g_level->m_menuPrefab != nullptr ? rt::StringToUtf8(g_level->m_menuPrefab->get_name()).c_str()
                                                   : "none");
    return text;
}

void BM_ObjectDataReader(benchmark::State& state)
{
    for (auto _ : state)
    {
        rt::Frame frame;
        objectdata::ObjectDataReaderContext context(g_text, g_references);
        benchmark::DoNotOptimize(objectdata::Apply(g_target, context));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ObjectDataReader)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenStores(benchmark::State& state)
{
    for (auto _ : state)
    {
        HandWrittenApply(g_level, g_text, g_references);
        benchmark::DoNotOptimize(g_level->m_settingInt);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_HandWrittenStores)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        game::InstallGameScripts();
        uibench::StartEngine("ObjectDataBench", &RegisterNoClasses);
        g_text = MakeText();
        g_references = rt::NewObject<rt::List<TE::Object*>>();
        rt::GCHandleNew(g_references);
        g_references->Add(rt::NewObject<TE::GameObject>(rt::StringNew("First")));
        g_references->Add(rt::NewObject<TE::GameObject>(rt::StringNew("Second")));
        g_target = rt::NewObject<TE::GameObject>(rt::StringNew("Target"));
        rt::GCHandleNew(g_target);
        g_target->SetActive(false);
        g_level = g_target->AddComponent<LevelManager>();
        // Both sides leave the same values.
        objectdata::ObjectDataReaderContext context(g_text, g_references);
        if (!objectdata::Apply(g_target, context) || context.Warnings() != 0)
        {
            std::fprintf(stderr, "game_objectdata_bench: the reader did not apply the text\n");
            std::abort();
        }
        const std::string byReader = Values();
        Reset();
        HandWrittenApply(g_level, g_text, g_references);
        const std::string byHand = Values();
        std::printf("reader: %s\nby hand: %s\n", byReader.c_str(), byHand.c_str());
        if (byReader != byHand)
        {
            std::fprintf(stderr, "game_objectdata_bench: the two sides differ\n");
            std::abort();
        }
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
