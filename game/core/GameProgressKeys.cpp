// The progress key families of GameProgress, its counters, balances and item counts, the first-run
// initialisation, the data-version upgrade and the derived queries. Every accessor works on the
// local store and never saves: the automatic save writes the file.
#include <algorithm>
#include <climits>
#include <string>
#include <mutex>
#include <unordered_map>

#include "engine/scripting/api/core/Logging.h"
#include "game/audio/StatIncrementQueue.h"
#include "game/core/GameProgress.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Time.h"

namespace
{
using G = GameProgress;
// The scope argument that the helpers and accessors below pass with their reads and writes, so a
// value written here is looked up in the same place when it is read back.
constexpr int32_t L = GameProgress::kLocal;

// A null text turns into an empty one, so a key built from a null name is the same key as one
// built from an empty name.
std::string U(rt::String* text)
{
    return text ? rt::StringToUtf8(text) : std::string();
}
// The managed text of a store key, made once per key text and kept for the run: the store is asked the
// same few hundred keys over and over (every level's flags and counts), and a key made afresh from UTF-8
// on every question cost more than the question. Past kMaxCachedKeys distinct texts a key is made afresh
// and not kept, so odd names cannot grow the cache without end. The store sees the same texts either way.
constexpr size_t kMaxCachedKeys = 8192;
rt::String* K(const std::string& key)
{
    // The map is shared by all callers, so the lock is held from the lookup to the insert. Two
    // threads asking for the same new key cannot both add it, and no lookup meets a map that is
    // being rehashed.
    static std::unordered_map<std::string, rt::String*> cache;
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    // This test comes after the lookup, so keys already in a full cache are still answered from
    // it. Only a text not yet seen takes the uncached path.
    if (cache.size() >= kMaxCachedKeys)
        return rt::StringNew(key.c_str());
    rt::String* made = rt::StringInternUtf8(key.c_str());
    cache.emplace(key, made);
    return made;
}
std::string Num(int32_t value)
{
    return std::to_string(value);
}
// A part type in a key is the name of its value; a number outside the names keeps its digits.
std::string TypeText(int32_t type)
{
    const char* name = vehicle::PartTypeName(type);
    return name ? name : Num(type);
}
// Puts a and b into the first {0} and {1} of a key format: "x_{0}_{1}" with "p" and "q" gives
// "x_p_q". A hole that is absent from the format is skipped, which is why one-value formats can
// leave b out.
std::string Fill(const char* format, const std::string& a, const std::string& b = {})
{
    std::string out = format;
    const auto put = [&](const char* hole, const std::string& value)
    {
        const size_t at = out.find(hole);
        // The 3 is the length of a hole such as "{0}", so a longer hole text would need a
        // different count here.
        if (at != std::string::npos)
            out.replace(at, 3, value);
    };
    put("{0}", a);
    put("{1}", b);
    return out;
}

// The default d is what a key without a stored value reads as. With the usual 0, the state
// families below treat "never written" and "state 0" as the same thing.
int32_t I(const std::string& key, int32_t d = 0)
{
    return G::GetInt(K(key), d, L, nullptr);
}
void SetI(const std::string& key, int32_t v)
{
    G::SetInt(K(key), v, L);
}
bool B(const std::string& key, bool d = false)
{
    return G::GetBool(K(key), d, L, nullptr);
}
void SetB(const std::string& key, bool v)
{
    G::SetBool(K(key), v, L);
}
// Hands the whole addition to the store in one call together with the bounds, unlike AddPlain,
// which reads and writes in two steps. A caller that needs a floor, such as DecrementEnumCountB,
// passes its own min.
int32_t AddClamped(const std::string& key, int32_t delta, int32_t min = INT32_MIN, int32_t max = INT32_MAX)
{
    return TorvoEngine::Deref(G::s_store)->AddClamped(K(key), delta, min, max);
}
// Plain read-add-write without bounds (the sum wraps like the game's int arithmetic).
void AddPlain(const std::string& key, int32_t amount)
{
    // The addition is done on unsigned values because signed overflow is undefined in C++.
    // INT32_MAX plus 1 comes out as INT32_MIN instead.
    SetI(key, static_cast<int32_t>(static_cast<uint32_t>(I(key)) + static_cast<uint32_t>(amount)));
}

std::string Flag(const std::string& n)
{
    return game::kFlagPrefix + n;
}
std::string Mark(const std::string& n)
{
    return game::kMarkPrefix + n;
}
std::string State(const std::string& n)
{
    return game::kStatePrefix + n;
}
// One key holds the count of a level or owner. Collect and MarkSandboxItem raise it,
// GetSuffixedInt reads it and SumStars adds it up over a list, so all of them must build the key
// through this helper.
std::string Stars(const std::string& n)
{
    return n + game::kStarsSuffix;
}
// The key of one numbered result of a level. The indexed accessors store 0, 1 or 2 under it, and
// the upgrade from version 4 looks at indexes 1 and 2.
std::string Indexed(const std::string& n, int32_t i)
{
    return n + game::kIndexInfix + Num(i);
}
// The index goes straight into the key table without a range check, so callers must pass a valid
// position in kCounterKeys.
std::string Counter(int32_t i)
{
    return game::kCounterKeys[i];
}

// The delegate is null while nobody is subscribed, hence the test before the call.
void RaiseSecondBalanceChanged()
{
    if (G::s_secondBalanceChanged != nullptr)
        G::s_secondBalanceChanged->Invoke();
}
bool IsText3Matching()
{
    return TorvoEngine::Deref(Singleton<BuildConfig>::get_Instance())->IsText3Matching();
}

// "yyyy-MM-dd" with an optional time after it; false for any other text or an impossible date.
bool ParseDate(const std::string& text, int32_t* year, int32_t* month, int32_t* day)
{
    // The length is tested first, which makes the fixed positions 4 and 7 and the digit positions
    // below readable without going past the end.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    // With all eight positions known to be digits, the std::stoi calls below cannot throw, and
    // signs or blanks that stoi would accept are turned down here.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    // Only the separator after the date is checked; what follows it is ignored. "2020-05-01T"
    // passes and "2020-05-011" does not.
    if (text.size() > 10 && text[10] != ' ' && text[10] != 'T')
        return false;
    *year = std::stoi(text.substr(0, 4));
    *month = std::stoi(text.substr(5, 2));
    *day = std::stoi(text.substr(8, 2));
    // The month range is tested before DaysInMonth is asked, so that call gets a real month. For
    // "2023-02-30" it answers 28, and the date is refused.
    return *year >= 1 && *month >= 1 && *month <= 12 && *day >= 1 &&
           *day <= rt::DateTime::DaysInMonth(*year, *month);
}
} // namespace

// --- key families ------------------------------------------------------------------------------

// --- the cloud sync's sandbox items and prefixed numbers ---
int32_t G::GetSandboxItem(rt::String* name, rt::String* suffix)
{
    return I(U(name) + kSandboxItemInfix + U(suffix));
}
// The item moves from 0 to 1, or to 2 when flag is set, and a later call with flag lifts a 1 to 2.
// The level's star count grows only on the step away from 0, so repeating the call or lifting 1 to
// 2 does not count the item again.
void G::MarkSandboxItem(rt::String* name, rt::String* suffix, bool flag)
{
    const std::string key = U(name) + kSandboxItemInfix + U(suffix);
    const int32_t state = I(key);
    if (state == 0)
    {
        SetI(key, flag ? 2 : 1);
        AddPlain(Stars(U(name)), 1);
    }
    else if (state == 1 && flag)
        SetI(key, 2);
}
int32_t G::GetPrefixedInt(rt::String* name)
{
    return I(kPrefixedIntPrefix + U(name));
}
void G::SetPrefixedInt(rt::String* name, int32_t value)
{
    SetI(kPrefixedIntPrefix + U(name), value);
}
// --- end of the cloud sync's keys ---

int32_t G::GetEntryState(rt::String* name)
{
    return I(kEntryStatePrefix + U(name));
}
// Gives an entry the state 2 when it has none or a stored 0. A state already set, such as 1, is
// left alone, so the call can be repeated freely.
void G::EnsureEntryState(rt::String* name)
{
    if (GetEntryState(name) == 0)
        SetI(kEntryStatePrefix + U(name), 2);
}
int32_t G::GetKindCounter(int32_t kind)
{
    return I(kKindCounterPrefix + std::to_string(kind));
}
void G::AddToKindCounter(int32_t kind, int32_t amount)
{
    AddPlain(kKindCounterPrefix + std::to_string(kind), amount);
}

bool G::GetPrefixedFlag(rt::String* name)
{
    return B(Flag(U(name)));
}
void G::SetPrefixedFlag(rt::String* name, bool value)
{
    SetB(Flag(U(name)), value);
}
bool G::GetMark(rt::String* name)
{
    return B(Mark(U(name)));
}
void G::SetMark(rt::String* name, bool value)
{
    SetB(Mark(U(name)), value);
}
int32_t G::GetState(rt::String* name)
{
    return I(State(U(name)));
}
void G::SetState(rt::String* name, int32_t value)
{
    SetI(State(U(name)), value);
}
// Same rule as EnsureEntryState but on the State keys: 0 becomes 2 and other values stay. SetFlagM
// relies on this to avoid overwriting a state that has already moved on.
void G::EnsureState(rt::String* name)
{
    if (GetState(name) == 0)
        SetState(name, 2);
}
bool G::IsSeen(rt::String* name)
{
    return B(game::kSeenPrefix + U(name));
}
void G::MarkSeen(rt::String* name)
{
    SetB(game::kSeenPrefix + U(name), true);
}
bool G::GetPairFlag(rt::String* first, rt::String* second)
{
    return B(game::kPairPrefix + U(first) + game::kPairInfix + U(second));
}
void G::SetPairFlag(rt::String* first, rt::String* second, bool value)
{
    SetB(game::kPairPrefix + U(first) + game::kPairInfix + U(second), value);
}
// The kind selects a name from kKindNames, and the key is that name, an underscore and the given
// name. A kind outside 0 to 5 has no key and reads as 0; IncrementKindCount ignores it in the same
// way, so the two ranges have to change together.
int32_t G::GetKindCount(int32_t kind, rt::String* name)
{
    if (kind < 0 || kind > 5)
        return 0;
    return I(std::string(kKindNames[kind]) + "_" + U(name));
}
void G::IncrementKindCount(int32_t kind, rt::String* name)
{
    if (kind < 0 || kind > 5)
        return;
    const std::string key = std::string(kKindNames[kind]) + "_" + U(name);
    SetI(key, int32_t(uint32_t(I(key)) + 1u));
}
void G::SetSuffixedValueOne(rt::String* name)
{
    SetI(U(name) + game::kCompletionSuffix, 1);
}
// The comparison is with exactly 1, so a missing key and any other stored number both answer
// false.
bool G::IsSuffixedValueOne(rt::String* name)
{
    return I(U(name) + game::kCompletionSuffix) == 1;
}
void G::SetSecondSuffixedValueOne(rt::String* name)
{
    SetI(U(name) + game::kSecondCompletionSuffix, 1);
}
bool G::IsSecondSuffixedValueOne(rt::String* name)
{
    return I(U(name) + game::kSecondCompletionSuffix) == 1;
}
bool G::GetSuffixedBool(rt::String* name)
{
    return B(U(name) + game::kNamedBoolSuffix);
}
void G::SetSuffixedBool(rt::String* name, bool value)
{
    SetB(U(name) + game::kNamedBoolSuffix, value);
}
int32_t G::GetSuffixedInt(rt::String* name)
{
    return I(Stars(U(name)));
}
// Tells a stored float apart from the kNoStoredFloat that GetSuffixedFloat returns when there is
// no entry.
bool G::HasSuffixedFloat(rt::String* name)
{
    return HasKey(K(U(name) + game::kNamedFloatSuffix), L, nullptr);
}
float G::GetSuffixedFloat(rt::String* name)
{
    return GetFloat(K(U(name) + game::kNamedFloatSuffix), game::kNoStoredFloat, L, nullptr);
}
void G::SetSuffixedFloat(rt::String* name, float value)
{
    SetFloat(K(U(name) + game::kNamedFloatSuffix), value, L);
}
// True for both achieved results, 1 and 2, whereas IsIndexedCountAboveOne leaves out the 1.
bool G::IsIndexedCountAboveZero(rt::String* name, int32_t index)
{
    return I(Indexed(U(name), index)) > 0;
}
bool G::IsIndexedCountAboveOne(rt::String* name, int32_t index)
{
    return I(Indexed(U(name), index)) > 1;
}
void G::SetIndexedCountOne(rt::String* name, int32_t index)
{
    SetI(Indexed(U(name), index), 1);
}
// Writes the result outright instead of merging it with the stored one. Not achieved gives 0 and
// achieved gives 1; achieved with improved gives 2, except when IsText3Matching holds, where the
// result stays at 1.
void G::SetIndexedResult(rt::String* name, int32_t index, bool achieved, bool improved)
{
    int32_t value = 0;
    if (achieved)
        value = IsText3Matching() ? 1 : (improved ? 2 : 1);
    SetI(Indexed(U(name), index), value);
}
bool G::GetCellFlag(int32_t x, int32_t y)
{
    return B(game::kCellPrefix + Num(x) + game::kCellInfix + Num(y));
}
void G::SetCellFlag(int32_t x, int32_t y, bool value)
{
    SetB(game::kCellPrefix + Num(x) + game::kCellInfix + Num(y), value);
}
// Keeps the item at 0, 1 or 2 and never lowers it. A first call with improved false stores 1 and
// adds one star to the owner; a second with improved true stores 2 and adds none; a third changes
// nothing. The star count therefore follows the number of distinct items collected, not the number
// of calls.
void G::Collect(rt::String* owner, rt::String* id, bool improved)
{
    const std::string key = U(owner) + game::kCollectInfix + U(id);
    const int32_t v = I(key);
    if (v == 0)
    {
        SetI(key, improved ? 2 : 1);
        AddPlain(Stars(U(owner)), 1);
    }
    else if (v == 1 && improved)
        SetI(key, 2);
}
int32_t G::GetCollected(rt::String* owner, rt::String* id)
{
    return I(U(owner) + game::kCollectInfix + U(id));
}
bool G::IsCollected(rt::String* owner, rt::String* id)
{
    return GetCollected(owner, id) > 0;
}
// Stores 1 and raises the owner's found count on the first call, and leaves both alone after that.
// The return value is the stored state, so it is 1 on the first call and on repeats alike and does
// not tell the two apart.
int32_t G::MarkFound(rt::String* owner, rt::String* id)
{
    const std::string key = U(owner) + game::kFoundInfix + U(id);
    const int32_t v = I(key);
    if (v != 0)
        return v;
    SetI(key, 1);
    AddPlain(U(owner) + game::kFoundCountSuffix, 1);
    return 1;
}
bool G::IsFound(rt::String* owner, rt::String* id)
{
    return I(U(owner) + game::kFoundInfix + U(id)) > 0;
}
// An index without a stored value reads as kIndexedSettingDefault, not necessarily 0.
int32_t G::GetIndexedSetting(int32_t index)
{
    return I(game::kIndexedSettingPrefix + Num(index), game::kIndexedSettingDefault);
}
void G::SetIndexedSetting(int32_t index, int32_t value)
{
    SetI(game::kIndexedSettingPrefix + Num(index), value);
}
int32_t G::GetExtraParts(int32_t type)
{
    return I(game::kExtraPartsPrefix + TypeText(type));
}
// Writes the extra count alone; the part total changes through AddParts.
void G::SetExtraParts(int32_t type, int32_t value)
{
    SetI(game::kExtraPartsPrefix + TypeText(type), value);
}
int32_t G::GetPartTotal(int32_t type)
{
    return I(game::kPartTotalPrefix + TypeText(type));
}
int32_t G::GetModeExtraParts(rt::String* mode, int32_t type)
{
    return I(U(mode) + game::kModeExtraInfix + TypeText(type));
}
void G::SetModeExtraParts(rt::String* mode, int32_t type, int32_t value)
{
    SetI(U(mode) + game::kModeExtraInfix + TypeText(type), value);
}
// The key has the same shape as the one in MarkFound and IsFound. Those two, called with the mode
// as owner and a part type's name as id, work on this very number.
int32_t G::GetModePartTotal(rt::String* mode, int32_t type)
{
    return I(U(mode) + game::kFoundInfix + TypeText(type));
}
// An extra part counts twice, once as extra and once in the total: with delta 2 and asExtra both
// numbers grow by 2, without it only the total does. The total thus covers both sorts of additions
// made here.
void G::AddParts(int32_t type, int32_t delta, bool asExtra)
{
    if (asExtra)
        AddClamped(game::kExtraPartsPrefix + TypeText(type), delta);
    AddClamped(game::kPartTotalPrefix + TypeText(type), delta);
}
// AddParts for a single mode, with the same rule that extras are also part of the total. The
// numbers without a mode are not touched, so a caller that wants both has to make both calls.
void G::AddModeParts(rt::String* mode, int32_t type, int32_t delta, bool asExtra)
{
    if (asExtra)
        AddClamped(U(mode) + game::kModeExtraInfix + TypeText(type), delta);
    AddClamped(U(mode) + game::kFoundInfix + TypeText(type), delta);
}

// The typed getters and setters below all build their key here, and the type is not part of it. A
// pair therefore has one slot: it should be read with the type it was written with, and
// DeletePairKey clears it whatever that type was.
rt::String* G::PairKey(rt::String* a, rt::String* b)
{
    return K(Fill(game::kPairValueFormat, U(a), U(b)));
}
void G::DeletePairKey(rt::String* a, rt::String* b)
{
    DeleteKey(PairKey(a, b), L);
}
template <> int32_t G::GetPairValue<int32_t>(rt::String* a, rt::String* b)
{
    return GetInt(PairKey(a, b), 0, L, nullptr);
}
template <> float G::GetPairValue<float>(rt::String* a, rt::String* b)
{
    return GetFloat(PairKey(a, b), 0.0f, L, nullptr);
}
template <> bool G::GetPairValue<bool>(rt::String* a, rt::String* b)
{
    return GetBool(PairKey(a, b), false, L, nullptr);
}
// A pair without a stored text gives null, not an empty text, so callers have to test for it.
template <> rt::String* G::GetPairValue<rt::String*>(rt::String* a, rt::String* b)
{
    return GetString(PairKey(a, b), nullptr, L, nullptr);
}
template <> void G::SetPairValue<int32_t>(rt::String* a, rt::String* b, int32_t v)
{
    SetInt(PairKey(a, b), v, L);
}
template <> void G::SetPairValue<float>(rt::String* a, rt::String* b, float v)
{
    SetFloat(PairKey(a, b), v, L);
}
template <> void G::SetPairValue<bool>(rt::String* a, rt::String* b, bool v)
{
    SetBool(PairKey(a, b), v, L);
}
template <> void G::SetPairValue<rt::String*>(rt::String* a, rt::String* b, rt::String* v)
{
    SetString(PairKey(a, b), v, L);
}
int32_t G::GetEnumCountA(rt::String* name, rt::String* kind)
{
    return I(Fill(game::kEnumCountAFormat, U(name), U(kind)));
}
void G::IncrementEnumCountA(rt::String* name, rt::String* kind)
{
    AddPlain(Fill(game::kEnumCountAFormat, U(name), U(kind)), 1);
}
int32_t G::GetEnumCountB(rt::String* value)
{
    return I(Fill(game::kEnumCountBFormat, U(value)));
}
void G::AddEnumCountB(rt::String* value, int32_t delta)
{
    AddClamped(Fill(game::kEnumCountBFormat, U(value)), delta);
}
// The lower bound 0 keeps the count from going negative: at 1 it becomes 0, and at 0 it stays 0.
// AddEnumCountB sets no such floor.
void G::DecrementEnumCountB(rt::String* value)
{
    AddClamped(Fill(game::kEnumCountBFormat, U(value)), -1, 0, INT32_MAX);
}

// --- fixed keys --------------------------------------------------------------------------------

rt::String* G::GetInstallBuild()
{
    // Without a stored build this gives kDefaultBuildText. InitializeNewProgress writes the key.
    return GetString(K(game::kInstallBuildKey), K(game::kDefaultBuildText), L, nullptr);
}
rt::String* G::GetLastBuild()
{
    return GetString(K(game::kLastBuildKey), K(game::kDefaultBuildText), L, nullptr);
}
int32_t G::GetCounter(int32_t which)
{
    return I(Counter(which));
}
void G::SetCounter(int32_t which, int32_t value)
{
    SetI(Counter(which), value);
}
void G::AddToCounter(int32_t which, int32_t amount)
{
    AddPlain(Counter(which), amount);
}
int32_t G::GetBalance()
{
    return I(game::kBalanceKey);
}
void G::SetBalance(int32_t value)
{
    SetI(game::kBalanceKey, value);
}
// Spends all or nothing. With a balance of 5, spending 5 leaves 0 and returns true, while spending
// 6 changes nothing and returns false.
bool G::TrySpendBalance(int32_t amount)
{
    const int32_t balance = GetBalance();
    if (balance < amount)
        return false;
    SetBalance(balance - amount);
    return true;
}
int32_t G::GetStock()
{
    return I(game::kMachineStockKey);
}
// The sum is taken in 64 bits so that it cannot overflow before the clamp. A stock of 3 with
// amount -5 ends at 0, and a sum above INT32_MAX ends at INT32_MAX. Subscribers are told on each
// call, even when the clamp leaves the stock as it was.
void G::AddStock(int32_t amount)
{
    const int64_t sum = static_cast<int64_t>(GetStock()) + amount;
    SetI(game::kMachineStockKey, static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX)));
    if (G::s_progressChanged != nullptr)
        G::s_progressChanged->Invoke();
}
bool G::TrySpendStock(int32_t amount)
{
    const int32_t stock = GetStock();
    // Amounts below 1 are refused, since subtracting a negative amount would raise the stock.
    if (amount < 1 || stock < amount)
        return false;
    SetI(game::kMachineStockKey, stock - amount);
    // Raised after the write, so a handler that asks GetStock sees the reduced number. A refused
    // spend raises nothing.
    if (G::s_progressChanged != nullptr)
        G::s_progressChanged->Invoke();
    return true;
}
void G::add_ProgressChanged(ProgressNotification* handler)
{
    rt::EventAdd(s_progressChanged, handler);
}
void G::remove_ProgressChanged(ProgressNotification* handler)
{
    rt::EventRemove(s_progressChanged, handler);
}
// Adds to the same key that GetBalance reads, and does nothing at all when IsText3Matching holds.
void G::AddToStoredCount(int32_t amount)
{
    if (!IsText3Matching())
        AddPlain(game::kBalanceKey, amount);
}
// Grants are counted for each pair of level and source, the source number being the last part of
// the key. IncrementTierGrantCount builds the same key by hand, so both lines must stay alike.
int32_t G::GetTierGrantCount(int32_t source, rt::String* levelKey)
{
    return I(U(levelKey) + game::kTierGrantInfix + Num(source));
}
void G::IncrementTierGrantCount(int32_t source, rt::String* levelKey)
{
    SetI(U(levelKey) + game::kTierGrantInfix + Num(source), GetTierGrantCount(source, levelKey) + 1);
}
int32_t G::GetSecondBalance()
{
    return I(game::kSecondBalanceKey);
}
// The one place that writes this balance and announces it. Adding and spending go through here as
// well, so each of them raises the event once, after the new value is stored. Setting an unchanged
// value raises it too.
void G::SetSecondBalance(int32_t value)
{
    SetI(game::kSecondBalanceKey, value);
    RaiseSecondBalanceChanged();
}
// The sum is formed on unsigned values and wraps at the int limits, as in AddPlain. AddPlain
// itself is not used because it would skip the change event.
void G::AddToSecondBalance(int32_t amount)
{
    SetSecondBalance(
        static_cast<int32_t>(static_cast<uint32_t>(GetSecondBalance()) + static_cast<uint32_t>(amount)));
}
// A refused spend returns before SetSecondBalance, so listeners hear of successful spends alone.
bool G::TrySpendSecondBalance(int32_t amount)
{
    const int32_t balance = GetSecondBalance();
    if (balance < amount)
        return false;
    SetSecondBalance(balance - amount);
    return true;
}
int32_t G::GetHintCount()
{
    return I(game::kHintCountKey);
}
void G::IncrementHintCount()
{
    AddPlain(game::kHintCountKey, 1);
}
int32_t G::GetCappedCountA()
{
    return I(game::kCappedCountAKey);
}
void G::IncrementCappedCountA()
{
    AddPlain(game::kCappedCountAKey, 1);
}
int32_t G::GetCappedCountB()
{
    return I(game::kCappedCountBKey);
}
void G::IncrementCappedCountB()
{
    AddPlain(game::kCappedCountBKey, 1);
}
// Writes back the value just read. The number stays the same, but a key that did not exist now
// does, with 0 in it.
void G::TouchCappedCountB()
{
    SetI(game::kCappedCountBKey, GetCappedCountB());
}
int32_t G::GetValueI()
{
    return I(game::kValueIKey);
}
void G::SetValueI(int32_t value)
{
    SetI(game::kValueIKey, value);
}
// Falls back to kValueJDefault when nothing is stored; GetValueK does the same with its own
// default.
int32_t G::GetValueJ()
{
    return I(game::kValueJKey, game::kValueJDefault);
}
void G::SetValueJ(int32_t value)
{
    SetI(game::kValueJKey, value);
}
int32_t G::GetValueK()
{
    return I(game::kValueKKey, game::kValueKDefault);
}
void G::SetValueK(int32_t value)
{
    SetI(game::kValueKKey, value);
}
int32_t G::GetItemsInStock()
{
    return I(game::kItemsInStockKey);
}
int32_t G::GetItemsUsed()
{
    return I(game::kItemsUsedKey);
}
void G::SetItemsUsed(int32_t value)
{
    SetI(game::kItemsUsedKey, value);
}
bool G::GetFlagL()
{
    return B(game::kFlagLKey);
}
void G::SetFlagL(bool value)
{
    SetB(game::kFlagLKey, value);
}
bool G::GetFlagM()
{
    return B(game::kFlagMKey);
}
// Flag L is written along while it is still false, and once true it is not reset from here. The
// first call with true also sets a prefixed flag and makes sure its state exists; that flag then
// keeps later calls from repeating the step. Setting false skips that block but still stores flag
// M.
void G::SetFlagM(bool value)
{
    if (!GetFlagL())
        SetFlagL(value);
    if (value && !GetPrefixedFlag(K(game::kFlagMFlagName)))
    {
        SetPrefixedFlag(K(game::kFlagMFlagName), true);
        EnsureState(K(game::kFlagMStateName));
    }
    SetB(game::kFlagMKey, value);
}
bool G::GetFlagN()
{
    return B(game::kFlagNKey);
}
void G::SetFlagN(bool value)
{
    SetB(game::kFlagNKey, value);
}
bool G::IsUnlockAllA()
{
    return B(game::kUnlockAllAKey);
}
bool G::IsUnlockAllB()
{
    return B(game::kUnlockAllBKey);
}

// The list is one text with commas between the names. An empty or missing text returns an array of
// length 0 before the split is reached, so callers get no stray empty name and no null.
rt::Array<rt::String*>* G::GetNameList()
{
    rt::String* text = GetString(K(game::kNameListKey), rt::StringNew(""), L, nullptr);
    if (text == nullptr || text->m_length == 0)
        return rt::NewArray<rt::String*>(0);
    auto* separators = rt::NewArray<char16_t>(1);
    separators->Data()[0] = u',';
    return rt::StringSplit(text, separators);
}
// The comma is the separator and is not escaped, so a name must not contain one: "a,b" would come
// back from GetNameList as two names.
void G::SetNameList(rt::Array<rt::String*>* names)
{
    SetString(K(game::kNameListKey), rt::StringJoin(rt::StringNew(","), names), L);
}

// The caller passes the finished store key; no prefix is added and the key cache is not involved.
int32_t G::GetItemCount(rt::String* key)
{
    return GetInt(key, 0, L, nullptr);
}
void G::SetItemCount(rt::String* key, int32_t value)
{
    SetInt(key, value, L);
}
// Raises the item's own count and the overall stock by the same amount, and sets the first-item
// flag once. Amounts of 0 or less are ignored. UseItems is the counterpart that takes from both.
void G::AddItems(rt::String* key, int32_t amount)
{
    if (amount <= 0)
        return;
    if (!B(game::kFirstItemKey))
        SetB(game::kFirstItemKey, true);
    SetItemCount(key, GetItemCount(key) + amount);
    SetI(game::kItemsInStockKey, GetItemsInStock() + amount);
}
void G::UseItems(rt::String* key, int32_t amount)
{
    if (amount <= 0)
        return;
    const int32_t held = GetItemCount(key);
    int32_t remaining = held - amount;
    if (remaining < 0)
    {
        // Asking for more than is held uses up what there is. With 3 held and 5 requested,
        // remaining goes from -2 to 0 and amount becomes 3, so the totals in MoveToUsed move by
        // the 3 items really taken and not by 5.
        remaining = 0;
        amount = held;
    }
    MoveToUsed(amount);
    SetItemCount(key, remaining);
}
// Shifts a number from the overall stock to the used total. It does not touch the count of any
// single item, so UseItems updates that separately. The stock is kept at 0 or above; the used
// total grows by the full amount.
void G::MoveToUsed(int32_t amount)
{
    SetItemsUsed(GetItemsUsed() + amount);
    SetI(game::kItemsInStockKey, std::max(0, GetItemsInStock() - amount));
}

// --- derived queries ---------------------------------------------------------------------------

int32_t G::SumStars(rt::List<rt::String*>* levelNames)
{
    int32_t total = 0;
    for (int32_t i = 0; levelNames != nullptr && i < levelNames->get_Count(); ++i)
        total += GetSuffixedInt(levelNames->get_Item(i));
    return total;
}

// Adds the stars of the episode, sandbox and third lists. Without level lists the total is 0,
// which then does not mean that no stars are stored.
int32_t G::GetTotalStars()
{
    ProgressLevelLists* levels = LevelLists();
    if (levels == nullptr)
        return 0;
    int32_t total = 0;
    for (int32_t e = 0; levels->m_episodes != nullptr && e < levels->m_episodes->get_Count(); ++e)
        total += SumStars(levels->m_episodes->get_Item(e));
    return total + SumStars(levels->m_sandbox) + SumStars(levels->m_third);
}

// Compares today with the stored date moved on by kAgeGateYears. A missing or unreadable date
// answers true, so only a valid date that lies too close turns the answer to false.
bool G::IsOldEnough()
{
    if (!HasKey(K(game::kAgeGateDateKey), L, nullptr))
        return true;
    int32_t year = 0, month = 0, day = 0;
    if (!ParseDate(U(GetString(K(game::kAgeGateDateKey), nullptr, L, nullptr)), &year, &month, &day))
        return true;
    // A birthday of 29 February counts from 1 March in a year without it.
    const int32_t target = year + game::kAgeGateYears;
    // The day has to be moved before the DateTime is created, because 29 February does not exist
    // in such a year. A date of 2008-02-29 with a target year of 2021 becomes 1 March 2021.
    if (month == 2 && day == 29 && !rt::DateTime::IsLeapYear(target))
        month = 3, day = 1;
    const rt::DateTime now = rt::DateTime::get_Now();
    // Reaching the day itself is enough, since the target is its midnight and any time on that day
    // compares as equal or later.
    return now.CompareTo(rt::DateTime::Create(target, month, day)) >= 0;
}

// --- first run and upgrade ---------------------------------------------------------------------

void G::InitializeNewProgress()
{
    if (!GetMark(K(game::kFirstRunMarkName)))
    {
        SetMark(K(game::kFirstRunMarkName), true);
        SetState(K(game::kFirstRunStateName), 1);
    }
    SetBool(K(game::kProgressInitializedKey), true, L);
    SetString(K(game::kInstallBuildKey), AppVersionText(), L);
}

// Does not return null for a missing configuration or version: it logs a warning and gives an
// empty text, which UpgradeProgress can compare and store like any other.
rt::String* G::AppVersionText()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    rt::String* version = TorvoEngine::Object::RtIsNull(config) || config->m_data == nullptr
                              ? nullptr
                              : config->get_AppVersion();
    if (version != nullptr)
        return version;
    TorvoEngine::Debug::LogWarning(
        rt::StringNew("Progress: the build configuration has no version text; it counts as empty."));
    return rt::StringNew("");
}

namespace
{
// Version 4 -> 5: goal results stored as bools become the int 1.
void ConvertIndexedBools(rt::String* levelName)
{
    for (int32_t k = 1; k <= 2; ++k)
    {
        rt::String* key = K(Indexed(U(levelName), k));
        rt::Object* raw = TorvoEngine::Deref(G::s_store)->GetRaw(key);
        if (raw != nullptr && rt::ObjectGetClass(raw) == rt::ClassOf<bool>() && rt::UnboxValue<bool>(raw))
        {
            // The bool entry is removed before the int is written under the same key, so the old
            // typed value is gone first.
            G::DeleteKey(key, L);
            G::SetInt(key, 1, L);
        }
    }
}

// Covers the episodes and the third list. The episode names come from EpisodeObjectNames for a
// fixed number of episodes, not from the level lists that the next upgrade step walks.
void UpgradeFourToFive()
{
    for (int32_t e = 0; e < game::kUpgradeEpisodeCount; ++e)
    {
        rt::List<rt::String*>* names = G::EpisodeObjectNames(e);
        for (int32_t i = 0; names != nullptr && i < names->get_Count(); ++i)
            ConvertIndexedBools(names->get_Item(i));
    }
    ProgressLevelLists* levels = G::LevelLists();
    rt::List<rt::String*>* third = levels ? levels->m_third : nullptr;
    for (int32_t i = 0; third != nullptr && i < third->get_Count(); ++i)
        ConvertIndexedBools(third->get_Item(i));
}

// Recounts existing progress into a table of statistic increments and queues it in one go. Keys 0
// to 2 hold u, 3 to 5 hold w, 6 the sandbox stars, 9 and 10 belong to capped count A, 11 and 12 to
// B. Entries that would be 0 are left out of the table.
void UpgradeFiveToSix()
{
    int32_t u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    const int32_t a = G::GetCappedCountA(), b = G::GetCappedCountB();
    ProgressLevelLists* levels = G::LevelLists();
    int32_t t = 0;
    if (levels != nullptr)
    {
        for (int32_t e = 0; levels->m_episodes != nullptr && e < levels->m_episodes->get_Count(); ++e)
        {
            rt::List<rt::String*>* episode = levels->m_episodes->get_Item(e);
            for (int32_t l = 0; episode != nullptr && l < episode->get_Count(); ++l)
            {
                // The clamp keeps j inside the three slots of u and w, whatever number is stored.
                const int32_t s = std::clamp(G::GetSuffixedInt(episode->get_Item(l)), 0, 3);
                // A level with s stars adds one to each of the slots 0 to s-1, so slot j counts
                // levels with more than j stars. Every fifth level goes to w, the rest to u: at l
                // = 4 with 2 stars, w[0] and w[1] grow; at l = 3 it would be u[0] and u[1].
                for (int32_t j = 0; j < s; ++j)
                    ++((l + 1) % 5 == 0 ? w : u)[j];
            }
        }
        // Sandbox levels contribute their plain sum of stars without the limit of 3.
        t = G::SumStars(levels->m_sandbox);
        // Levels of the third list always count in u; the every-fifth rule applies to episodes.
        for (int32_t i = 0; levels->m_third != nullptr && i < levels->m_third->get_Count(); ++i)
        {
            const int32_t s = std::clamp(G::GetSuffixedInt(levels->m_third->get_Item(i)), 0, 3);
            for (int32_t j = 0; j < s; ++j)
                ++u[j];
        }
    }
    auto* table = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    for (int32_t j = 0; j < 3; ++j)
    {
        if (u[j] > 0)
            table->set_Item(j, u[j]);
        if (w[j] > 0)
            table->set_Item(j + 3, w[j]);
    }
    if (t > 0)
        table->set_Item(6, t);
    if (a > 0)
    {
        // The count itself goes under one key, and the next key gets a 1 once the maximum is
        // reached. Count B below follows the same pattern.
        table->set_Item(9, a);
        if (a >= game::kCappedCountAMax)
            table->set_Item(10, 1);
    }
    if (b > 0)
    {
        table->set_Item(11, b);
        if (b >= game::kCappedCountBMax)
            table->set_Item(12, 1);
    }
    StatIncrementQueue::Enqueue(table);
}
} // namespace

// Brings the store from its data version to the current one, step by step, and then deals with a
// changed build. Each case falls through to the next, so version 3 runs the cases 3, 4 and 5. The
// version is written after each step, so a step that throws leaves the last finished version
// behind and the next call resumes there.
void G::UpgradeProgress()
{
    // A store without a version counts as version 1 and passes through all steps. A version
    // outside 1 to 5 skips them.
    const int32_t version = GetInt(K(game::kDataVersionKey), 1, L, nullptr);
    if (version >= 1 && version <= 5)
    {
        switch (version)
        {
        case 1:
            for (int32_t i = 1; i <= 4; ++i)
            {
                const std::string n = Num(i);
                // Moves a set flag to its new key for the numbers 1 to 4. The new value is written
                // before the old key is deleted; a flag that is false is not carried over.
                if (B(Flag(n)))
                {
                    SetB(game::kUpgradeBoolPrefix + n, true);
                    DeleteKey(K(Flag(n)), L);
                }
                if (I(State(game::kUpgradeOldStatePrefix + n)) == 1)
                {
                    SetI(State(game::kUpgradeNewStatePrefix + n), 1);
                    DeleteKey(K(game::kUpgradeDroppedPrefix + n), L);
                }
            }
            SetI(game::kDataVersionKey, 2);
            [[fallthrough]];
        case 2:
            UserSettings::SetInt(K(game::kUpgradeSettingsKey), 0);
            SetI(game::kDataVersionKey, 3);
            [[fallthrough]];
        case 3:
            SetI(game::kDataVersionKey, 4);
            [[fallthrough]];
        case 4:
            // A managed exception during the conversion is logged and the upgrade goes on to
            // version 5, so the conversion is not tried again. Results converted before the
            // exception stay converted.
            try
            {
                UpgradeFourToFive();
            }
            catch (const rt::ManagedException& e)
            {
                TorvoEngine::Debug::LogWarning(
                    rt::StringNew(("Progress: converting the goal results failed: " + e.Message()).c_str()));
            }
            SetI(game::kDataVersionKey, 5);
            [[fallthrough]];
        case 5:
            // The increments are queued before the version moves on. Once the new version is
            // stored this case is no longer reached, which keeps the same progress from being
            // queued twice.
            UpgradeFiveToSix();
            SetI(game::kDataVersionKey, game::kCurrentDataVersion);
            break;
        }
    }
    rt::String* current = AppVersionText();
    // The comparison must come before the write below, which replaces the last build. On a store
    // without one, GetLastBuild gives the default text, so the reset is requested unless the
    // current version equals that text.
    if (!rt::StringEquals(current, GetLastBuild()))
        RequestBundleReset();
    SetString(K(game::kLastBuildKey), current, L);
}

void G::RequestBundleReset()
{
    GameAssetBundleManager::RequestReset();
}

// Makes the listed methods known to the runtime class by name, each as public and static. A
// renamed method has to be renamed here too, as the macro uses the name both as the member and as
// its registered text.
void RegisterProgressKeyMethods(rt::ClassBuilder<GameProgress, TorvoEngine::MonoBehaviour>& b)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
#define M(name) b.TORVO_RT_METHOD(G, name, S)
    M(UpgradeProgress);
    M(GetPrefixedFlag);
    M(SetPrefixedFlag);
    M(GetMark);
    M(SetMark);
    M(GetState);
    M(SetState);
    M(EnsureState);
    M(IsSeen);
    M(MarkSeen);
    M(GetPairFlag);
    M(SetPairFlag);
    M(SetSuffixedValueOne);
    M(IsSuffixedValueOne);
    M(SetSecondSuffixedValueOne);
    M(IsSecondSuffixedValueOne);
    M(GetSuffixedBool);
    M(SetSuffixedBool);
    M(GetSuffixedInt);
    M(HasSuffixedFloat);
    M(GetSuffixedFloat);
    M(SetSuffixedFloat);
    M(IsIndexedCountAboveZero);
    M(IsIndexedCountAboveOne);
    M(SetIndexedCountOne);
    M(SetIndexedResult);
    M(GetCellFlag);
    M(SetCellFlag);
    M(Collect);
    M(GetCollected);
    M(IsCollected);
    M(MarkFound);
    M(IsFound);
    M(GetIndexedSetting);
    M(SetIndexedSetting);
    M(GetExtraParts);
    M(SetExtraParts);
    M(GetPartTotal);
    M(GetModeExtraParts);
    M(SetModeExtraParts);
    M(GetModePartTotal);
    M(AddParts);
    M(AddModeParts);
    M(DeletePairKey);
    M(GetEnumCountA);
    M(IncrementEnumCountA);
    M(GetEnumCountB);
    M(AddEnumCountB);
    M(DecrementEnumCountB);
    M(GetInstallBuild);
    M(GetLastBuild);
    M(GetCounterA);
    M(GetCounterB);
    M(GetCounterC);
    M(GetCounterD);
    M(GetCounterE);
    M(GetCounterF);
    M(GetCounterG);
    M(SetCounterA);
    M(SetCounterB);
    M(SetCounterC);
    M(SetCounterD);
    M(SetCounterE);
    M(SetCounterG);
    M(AddToCounterA);
    M(AddToCounterB);
    M(AddToCounterC);
    M(AddToCounterD);
    M(AddToCounterE);
    M(AddToCounterF);
    M(AddToCounterG);
    M(GetBalance);
    M(SetBalance);
    M(TrySpendBalance);
    M(GetStock);
    M(AddStock);
    M(TrySpendStock);
    M(add_ProgressChanged);
    M(remove_ProgressChanged);
    M(AddToStoredCount);
    M(GetTierGrantCount);
    M(IncrementTierGrantCount);
    M(GetSecondBalance);
    M(SetSecondBalance);
    M(AddToSecondBalance);
    M(TrySpendSecondBalance);
    M(GetHintCount);
    M(IncrementHintCount);
    M(GetCappedCountA);
    M(IncrementCappedCountA);
    M(get_CappedCountAMax);
    M(GetCappedCountB);
    M(IncrementCappedCountB);
    M(TouchCappedCountB);
    M(get_CappedCountBMax);
    M(GetValueI);
    M(SetValueI);
    M(GetValueJ);
    M(SetValueJ);
    M(GetValueK);
    M(SetValueK);
    M(GetItemsInStock);
    M(GetItemsUsed);
    M(SetItemsUsed);
    M(GetFlagL);
    M(SetFlagL);
    M(GetFlagM);
    M(SetFlagM);
    M(GetFlagN);
    M(SetFlagN);
    M(IsUnlockAllA);
    M(IsUnlockAllB);
    M(GetNameList);
    M(SetNameList);
    M(GetItemCount);
    M(SetItemCount);
    M(AddItems);
    M(UseItems);
    M(MoveToUsed);
    M(GetTotalStars);
    M(IsOldEnough);
#undef M
}
