// Reads arbitrary bytes (as UTF-8 text) as the cake race's outside texts. Nothing throws: a record is
// always made (valid only with every required member), its JSON form reads back valid with the same
// score; an identifier lookup either finds a track whose identifier the table finds again or nothing;
// a track table and a season section that are no such documents give no tracks. Capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/GameScriptsFuzz.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data), size);
    CakeRaceRecord* record = CakeRaceRecord::FromJson(text);
    check(record != nullptr);
    if (record->m_isValid)
    {
        CakeRaceRecord* back = CakeRaceRecord::FromJson(record->ToJson());
        check(back->m_isValid);
        check(CakeRaceRecord::TotalScore(back) == CakeRaceRecord::TotalScore(record));
        check(back->get_EntryCount() == record->get_EntryCount());
    }
    CakeRaceTable* table = CakeRaceTable::FromJson(text, nullptr, nullptr);
    check(table != nullptr && table->m_races != nullptr);
    CakeRaceInfo* found = nullptr;
    if (table->FindByIdentifier(text, &found))
    {
        CakeRaceInfo* again = nullptr;
        check(found != nullptr && table->FindByIdentifier(found->get_Identifier(), &again) && again->Equals(found));
    }
    else
        check(found == nullptr);
    for (int32_t i = 0; i < table->m_races->get_Count(); ++i)
    {
        CakeRaceInfo* info = table->m_races->get_Item(i);
        CakeRaceInfo* byIdentifier = nullptr;
        // Every race the table kept is found by its identifier (the first of its identity).
        check(table->FindByIdentifier(info->get_Identifier(), &byIdentifier) && byIdentifier->Equals(info));
    }
    auto* configuration = rt::NewObject<GameConfiguration>();
    configuration->OnDataFileLoaded(text);
    CakeRaceHub::LoadSeasonTracks();
    check(CakeRaceHub::s_seasonTracks != nullptr);
    CakeRaceHub::IndexOfTrack(text, false);
    CakeRaceHub::SeasonIndexFor(static_cast<int32_t>(size), -3);
    GameConfiguration::s_sections = nullptr;
    return 0;
}
