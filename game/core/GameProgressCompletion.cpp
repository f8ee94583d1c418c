// The progress records that a completed level writes: counters by key number, level flags and a key
// marked once, all in the store the storage flags choose.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"

namespace
{
constexpr const char* kIndexedCounterPrefix = "indexed_counter_";
constexpr const char* kLevelFlagSuffix = "_level_flag";
constexpr const char* kRowUnlockedFormat = "row_just_unlocked_%d_%d";

// The underscore between the numbers keeps pairs apart: episode 1, row 12 ends in 1_12, while
// episode 11, row 2 ends in 11_2.
rt::String* RowKey(int32_t episode, int32_t row)
{
    char key[64];
    std::snprintf(key, sizeof key, kRowUnlockedFormat, episode, row);
    return rt::StringNew(key);
}

rt::String* CounterKey(int32_t key)
{
    return rt::StringNew((kIndexedCounterPrefix + std::to_string(key)).c_str());
}
} // namespace

void GameProgress::AddToIndexedCounter(int32_t key, int32_t amount, int32_t storage)
{
    rt::String* name = CounterKey(key);
    // Adding in 64 bits keeps the sum from overflowing before the clamp: 2147483647 plus 1 is
    // stored as 2147483647 again.
    const int64_t sum = static_cast<int64_t>(GetInt(name, 0, storage, nullptr)) + amount;
    SetInt(name, static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)), storage);
}

int32_t GameProgress::GetIndexedCounter(int32_t key, int32_t storage)
{
    return GetInt(CounterKey(key), 0, storage, nullptr);
}

void GameProgress::SetLevelFlag(rt::String* key, bool value)
{
    // The suffix separates this flag from a value stored under the bare key, so IsLevelFlagSet
    // must build the same name.
    SetBool(rt::StringNew((rt::StringToUtf8(key) + kLevelFlagSuffix).c_str()), value, kLocal);
}

bool GameProgress::IsLevelFlagSet(rt::String* key)
{
    return GetBool(rt::StringNew((rt::StringToUtf8(key) + kLevelFlagSuffix).c_str()), false, kLocal, nullptr);
}

void GameProgress::MarkKeyIfUnset(rt::String* key)
{
    // Tests presence, not value: a key already stored as false stays false. The key is used bare,
    // without the level flag suffix.
    if (!HasKey(key, kLocal, nullptr))
        SetBool(key, true, kLocal);
}

bool GameProgress::IsRowJustUnlocked(int32_t episode, int32_t row)
{
    return GetBool(RowKey(episode, row), false, kLocal, nullptr);
}

void GameProgress::SetRowJustUnlocked(int32_t episode, int32_t row, bool value)
{
    SetBool(RowKey(episode, row), value, kLocal);
}

bool GameProgress::GetStoredFlag()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // The order matters: the option is read only once the config and its data are known to exist.
    // If either is missing, the option counts as off.
    const bool option11 =
        !TorvoEngine::Object::RtIsNull(config) && config->m_data != nullptr && config->get_Option11();
    // With the option off the answer is true and the store isn't read; with it on, a flag never
    // stored gives false.
    return !option11 || GetBool(rt::StringNew(kStoredFlagKey), false, kLocal, nullptr);
}
