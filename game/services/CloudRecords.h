// The seven cloud records that mirror parts of the player's progress into the game backend's user data:
// each holds the state last agreed with the backend, encodes it as one value text, and merges a value
// text (from the progress store, the backend or the mirror file) into itself by its kind's rule,
// answering the difference since the old state. Values from the backend and the mirror are outside
// bytes: whatever does not decode changes nothing, and the reason goes to the caller's error text.
// Native and main-thread only; the sync component owns its records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cloud
{
// The value kind a difference report names (backend::names's kind texts).
enum class RecordValueKind : int32_t
{
    NumberList = 1,
    BitArray = 2,
    LevelBitSets = 3
};
const char* KindName(RecordValueKind kind);

// The user-data keys of the records (also the mirror's keys: they never change once data exists).
inline constexpr char kInventoryKey[] = "inventory";
inline constexpr char kPlayerLevelKey[] = "playerLevel";
inline constexpr char kCounterKey[] = "counters";
inline constexpr char kFlagSetKey[] = "flags";
inline constexpr char kCollectiblesKey[] = "collectibles";
inline constexpr char kSpecialLevelsKey[] = "episodeSpecial";
// "episode%d" with the episode index; "sandbox_%s" with the sandbox identifier.
std::string EpisodeKey(int32_t episode);
std::string SandboxKey(const std::string& identifier);
// A counter or flag index without an entry.
inline constexpr char kPlaceholder[] = "x";
inline constexpr int32_t kCounterCount = 5;
inline constexpr int32_t kFlagCount = 7;

std::string ToBase64(const std::vector<uint8_t>& bytes);
// False for text that is not standard Base64 (length a multiple of 4, '=' only as the last one or two).
bool FromBase64(std::string_view text, std::vector<uint8_t>& bytes);
std::vector<uint8_t> IntsToBytes(const std::vector<int32_t>& words);
// The comma pieces of a text ("" is one empty piece).
std::vector<std::string> SplitPieces(std::string_view text);
// A decimal int32 ("-12"; no spaces, no plus sign), false otherwise.
bool ParseInt32(std::string_view text, int32_t& value);
// For each position where both pieces parse: b - a, preceded by "," at every position but the first; an
// empty text or another piece count gives "" and the reason in `error`.
std::string DiffNumberLists(std::string_view a, std::string_view b, std::string* error = nullptr);

class ICloudRecord
{
public:
    virtual ~ICloudRecord() = default;
    virtual std::string Key() const = 0;
    virtual std::string Value() const = 0;
    virtual RecordValueKind Kind() const = 0;
    bool IsDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }
    // Merges the value text by the kind's rule (dirty when anything changed) and answers the difference;
    // an empty text changes nothing. Damage changes nothing and sets `error`.
    virtual std::string Apply(std::string_view text, std::string* error = nullptr) = 0;

protected:
    bool m_dirty = false;
};

// A fixed list of int32 values written as decimal texts joined by ","; each piece of an applied text
// that parses overwrites its position (the inventory: two amounts then six item counts; the player
// level: three values).
class NumberListRecord : public ICloudRecord
{
public:
    NumberListRecord(std::string key, std::vector<int32_t> values) : m_key(std::move(key)), m_values(std::move(values)) {}
    std::string Key() const override { return m_key; }
    std::string Value() const override;
    RecordValueKind Kind() const override { return RecordValueKind::NumberList; }
    std::string Apply(std::string_view text, std::string* error = nullptr) override;
    const std::vector<int32_t>& Values() const { return m_values; }

private:
    std::string m_key;
    std::vector<int32_t> m_values;
};

std::unique_ptr<NumberListRecord> MakeInventoryRecord(int32_t amountA, int32_t amountB, std::vector<int32_t> counts);
std::unique_ptr<NumberListRecord> MakePlayerLevelRecord(int32_t a = 1, int32_t b = 0, int32_t c = -1);

// A map from index to int32 over a fixed index count, written with the placeholder for an index without
// entry. Counters overwrite; the flag set keeps the larger number.
class IndexedNumbersRecord : public ICloudRecord
{
public:
    IndexedNumbersRecord(std::string key, int32_t count, bool keepMaximum)
        : m_key(std::move(key)), m_count(count), m_keepMaximum(keepMaximum)
    {
    }
    std::string Key() const override { return m_key; }
    std::string Value() const override;
    RecordValueKind Kind() const override { return RecordValueKind::NumberList; }
    std::string Apply(std::string_view text, std::string* error = nullptr) override;
    // The entry, or 0 when absent.
    int32_t Get(int32_t index) const;
    bool Has(int32_t index) const { return m_entries.count(index) != 0; }
    void Set(int32_t index, int32_t value) { m_entries[index] = value; }

private:
    std::string m_key;
    int32_t m_count;
    bool m_keepMaximum;
    std::map<int32_t, int32_t> m_entries;
};

std::unique_ptr<IndexedNumbersRecord> MakeCounterRecord();
std::unique_ptr<IndexedNumbersRecord> MakeFlagSetRecord();

// One word of level flags per level of an episode (-1: the special-level list), Base64 of the words'
// little-endian bytes. Bits 0-2 the goals reached, 3-5 their higher states, 6 a level mark, 7-9 the
// three kind counts.
class EpisodeFlagsRecord : public ICloudRecord
{
public:
    EpisodeFlagsRecord(int32_t episode, int32_t levelCount)
        : m_episode(episode), m_words(size_t(levelCount < 0 ? 0 : levelCount), 0)
    {
    }
    std::string Key() const override { return m_episode < 0 ? std::string(kSpecialLevelsKey) : EpisodeKey(m_episode); }
    std::string Value() const override { return ToBase64(IntsToBytes(m_words)); }
    RecordValueKind Kind() const override { return RecordValueKind::BitArray; }
    std::string Apply(std::string_view text, std::string* error = nullptr) override;
    int32_t Episode() const { return m_episode; }
    size_t Length() const { return m_words.size(); }
    // ORs flags into a level's word; an index outside the array is ignored.
    void SetFlags(int32_t index, int32_t flags);
    // A level's word; a level past the array (a shorter value from the backend) reads 0.
    int32_t Flags(int32_t index) const;

private:
    int32_t m_episode;
    std::vector<int32_t> m_words;
};

// The items found in a sandbox level: bit d for item d (d below n), bit n for the level's extra flag,
// lowest bit first, ceil((n + 1) / 8) bytes. Merges by OR: a value never clears a local bit.
class SandboxItemsRecord : public ICloudRecord
{
public:
    SandboxItemsRecord(std::string identifier, std::string levelName, int32_t itemCount);
    std::string Key() const override { return SandboxKey(m_identifier); }
    std::string Value() const override { return ToBase64(m_bytes); }
    RecordValueKind Kind() const override { return RecordValueKind::BitArray; }
    std::string Apply(std::string_view text, std::string* error = nullptr) override;
    const std::string& Identifier() const { return m_identifier; }
    const std::string& LevelName() const { return m_levelName; }
    int32_t ItemCount() const { return m_itemCount; }
    bool Bit(int32_t index) const;
    void SetBit(int32_t index);

private:
    std::string m_identifier, m_levelName;
    int32_t m_itemCount;
    std::vector<uint8_t> m_bytes;
    bool m_hasBytes = false;
};

// Per collectible index k, one bool per level number: Base64 bit sets joined by ",", piece k for index k.
class CollectiblesRecord : public ICloudRecord
{
public:
    // Levels 0 to 48 carry collectibles.
    static constexpr int32_t kLevelCount = 49;
    std::string Key() const override { return kCollectiblesKey; }
    std::string Value() const override;
    RecordValueKind Kind() const override { return RecordValueKind::LevelBitSets; }
    std::string Apply(std::string_view text, std::string* error = nullptr) override;
    // Creates the list of k when absent; past the list's end appends false up to the level (a change
    // from false when the value is true).
    void Set(int32_t k, int32_t level, bool value);
    bool Get(int32_t k, int32_t level) const;
    size_t Count() const { return m_sets.size(); }

private:
    std::map<int32_t, std::vector<bool>> m_sets;
};
} // namespace cloud
