// The result of one run on one cake-race track: who drove, at which player level, with or without the
// bonus part, and the race time left (in hundredths of a second) when each cake was collected (keys 0
// and up) and at the end of the run (key -1). It also carries the race's scoring rule and its JSON form,
// in which every value is a JSON string: {"id":"1-3_2","name":"Ann","level":"2","bonus":"0",
// "cakes":{"0":"700","1":"300"}}.
#pragma once

#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct CakeRaceRecord : rt::Object
{
    static constexpr const char* kIdentifierMember = "id";
    static constexpr const char* kNameMember = "name";
    static constexpr const char* kLevelMember = "level";
    static constexpr const char* kBonusMember = "bonus";
    static constexpr const char* kCakesMember = "cakes";
    static constexpr const char* kDefaultName = "Player";
    // The configuration's bonus multiplier (at least 1).
    static constexpr const char* kConfigSection = "cake_race";
    static constexpr const char* kBonusFactorKey = "bonus_factor";
    static constexpr int32_t kMaxLevel = 30;
    static constexpr int32_t kEndKey = -1;

    rt::String* m_raceIdentifier;
    rt::String* m_playerName;
    int32_t m_playerLevel;
    bool m_bonus;
    rt::Dictionary<int32_t, int32_t>* m_cakeTimes;
    bool m_isValid;

    // A valid record of these values; the map is kept as given (null: no entries yet).
    void Ctor(rt::String* identifier, rt::String* name, int32_t level, bool bonus,
              rt::Dictionary<int32_t, int32_t>* cakeTimes);
    void Ctor() {}
    // Always a record; invalid when the text is no such document.
    static CakeRaceRecord* FromJson(rt::String* text);

    rt::String* get_RaceIdentifier() { return m_raceIdentifier; }
    rt::String* get_PlayerName() { return m_playerName; }
    void set_PlayerName(rt::String* value) { m_playerName = value; }
    int32_t get_PlayerLevel() { return m_playerLevel; }
    void set_PlayerLevel(int32_t value) { m_playerLevel = value; }
    bool get_Bonus() { return m_bonus; }
    void set_Bonus(bool value) { m_bonus = value; }
    bool get_IsValid() { return m_isValid; }
    void set_IsValid(bool value) { m_isValid = value; }
    rt::Dictionary<int32_t, int32_t>* get_CakeTimes() { return m_cakeTimes; }

    // The name up to its first `|`; a fixed name for an empty one.
    rt::String* get_DisplayName();
    int32_t get_EntryCount();
    int32_t get_CollectedCakeCount();
    // The stored time, -1 without an entry.
    int32_t GetTime(int32_t key);
    void SetTime(int32_t key, int32_t value);
    static bool IsCakeKey(int32_t key) { return key >= 0; }

    // floor(entry factor (0.1 for the end entry, else 1) × value × level (clamped 1..30) × bonus factor
    // when the bonus applies), in 32-bit floats, saturated to the int range.
    static int32_t EntryScore(bool negativeKey, int32_t value, int32_t level, bool bonus);
    // The sum of the entries' scores; 0 for no record.
    static int32_t TotalScore(CakeRaceRecord* record);

    // The compact document (quotes, backslashes and control characters in the texts escaped).
    rt::String* ToJson();
    // The same members, one per line, for logs.
    rt::String* ToReadableJson();

    static void RegisterClass(rt::Image* image);
};
