// Reads arbitrary bytes (as UTF-8 text) as the loot wheel's reward sections and as stored slot texts: a
// table that loads has a positive total worth and slots whose weights lie in [0, 1]; one that does not
// load logged why; every slot text reads to a state 0..3 and a box type -1..6. Inputs are capped at
// 16 KiB.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "fuzz/GameScriptsFuzz.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/RewardBoxSlots.h"
#include "game/ui/GameConfiguration.h"

namespace
{
constexpr size_t kMaxInput = 16 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    // No scene here: searches for scene objects (the build configuration) find none.
    // No objects ever: the versions never move.
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Object_GetStructureVersion>([]() -> int64_t { return 0; });
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Object_GetActivationVersion>([]() -> int64_t { return 0; });
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Object_FindObjectsOfType>(
        [](rt::Object* type) -> rt::Array<TorvoEngine::Object*>*
        {
            (void)type;
            return rt::NewArray<TorvoEngine::Object*>(0);
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::Frame frame;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    rt::String* text = rt::StringNewWithLength(bytes.data(), size);
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    for (const char* name : {LootWheelRewardTable::kAmountsSection, LootWheelRewardTable::kValuesSection,
                             LootWheelRewardTable::kPriceSection})
        GameConfiguration::s_sections->Add(rt::StringNew(name),
                                           LootWheelRewardTable::SectionFromText(rt::StringNew(name), text));
    GameConfiguration::s_isReady = true;
    LootWheelRewardTable::s_intRange = [](int32_t min, int32_t) { return min; };
    const int before = fuzz::g_gameLogLines;
    auto* table = rt::NewObject<LootWheelRewardTable>();
    if (!table->get_IsLoaded())
        check(fuzz::g_gameLogLines > before);
    else
    {
        check(table->m_totalWorth > 0);
        check(std::isfinite(table->m_averageWorth) && table->m_averageWorth > 0.0f);
        for (int32_t type = 1; type <= 6; ++type)
        {
            auto* slot = rt::NewObject<LootWheelSlot>();
            slot->SlotType = type;
            slot->Setup(table);
            const float weight = slot->GetWeight();
            check(std::isfinite(weight) && weight >= 0.0f && weight <= 1.0001f);
            LootWheelReward reward;
            check(slot->TryTakeReward(&reward) && slot->IsExhausted() && slot->GetWeight() == 0.0f);
        }
    }
    // Each line as a stored slot text.
    size_t at = 0;
    while (at <= bytes.size())
    {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        const size_t comma = line.find(',');
        const int32_t state = RewardBoxSlotManager::ParseState(line.substr(0, comma));
        const int32_t type =
            comma == std::string::npos ? -1 : RewardBoxSlotManager::ParseType(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
        check(state >= -1 && state <= 3);
        check(type >= -1 && type <= 6);
    }
    return 0;
}
