// Reads arbitrary bytes (as UTF-8 text) as the reward boxes' loot tables, then rolls every box type with
// draws taken from the input: a load never throws and either loads or logs one line, and every roll is
// no reward or a reward of a category 1 to 5. Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/scripting/api/core/InternalCalls.h"
#include "fuzz/GameScriptsFuzz.h"
#include "game/liveops/RewardBox.h"
#include "game/ui/RemoteConfigValue.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
const uint8_t* g_bytes = nullptr;
size_t g_size = 0;
size_t g_next = 0;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The draws: the input's bytes in turn, folded into [min, max) as the engine's range would answer.
int32_t InputRange(int32_t min, int32_t max)
{
    if (max <= min || g_size == 0)
        return min;
    const uint32_t b = g_bytes[g_next++ % g_size];
    return min + static_cast<int32_t>(b % static_cast<uint32_t>(int64_t{max} - min > 256 ? 256 : max - min));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    // Outside play every category counts, without the progress store.
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool { return false; });
    RewardBox::s_range = &InputRange;
    // The remote value is not asked here: the input is the value.
    RewardBox::s_remoteValue = rt::NewObject<RemoteConfigValue>(rt::StringNew(RewardBox::kRemoteKey), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    g_bytes = data;
    g_size = size;
    g_next = 0;
    RewardBox::s_loaded = false;
    RewardBox::s_tables = nullptr;
    const int before = fuzz::g_gameLogLines;
    RewardBox::LoadTables(rt::StringNewWithLength(reinterpret_cast<const char*>(data), size));
    check(RewardBox::IsLoaded() != (fuzz::g_gameLogLines == before + 1));
    for (int32_t type = -1; type < static_cast<int32_t>(RewardBoxType::Count); ++type)
    {
        rt::Array<RewardRoll>* rolls = RewardBox::RollContents(type);
        check((type == -1) == (rolls == nullptr));
        if (rolls != nullptr)
            for (const RewardRoll& roll : *rolls)
                check((roll.m_category == 0 && roll.m_value == 0) || (roll.m_category >= 1 && roll.m_category <= 5));
        RewardBox::GetPreviews(type);
    }
    return 0;
}
