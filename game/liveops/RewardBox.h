// Reward box contents: the loot tables a remote configuration value delivers as JSON text, filed under
// the box types they serve; a box of a type rolls each of its tables once into a part of a rarity, a
// consumable, a collectible, an amount of the main currency or of the second currency. Also the preview a
// closed box advertises and the record of one box waiting to be opened.
#pragma once

#include "game/core/WeightTables.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct RemoteConfigValue;

// The seven box types 0 to 6; `Count` is no box type and has no table.
enum class RewardBoxType : int32_t
{
    Wooden = 0,
    Silver = 1,
    Gold = 2,
    Daily = 3,
    Race = 4,
    Wheel = 5,
    Special = 6,
    Count = 7,
};

enum class RewardCategory : int32_t
{
    None = 0,
    Part = 1,
    Consumable = 2,
    Collectible = 3,
    Currency = 4,
    SecondCurrency = 5,
};

// The names the loot tables give part rarities and consumables under.
enum class PartRarity : int32_t
{
    Common = 1,
    Rare = 2,
    Epic = 3,
};
enum class ConsumableKind : int32_t
{
    Glue = 1,
    Magnet = 2,
    Boost = 3,
    Lamp = 4,
    Bumper = 5,
};

// One reward of a roll: a category and its value (rarity, consumable number, collectible count with 0
// the special collectible, or an amount).
struct RewardRoll
{
    int32_t m_category;
    int32_t m_value;

    int32_t ValueOf(RewardCategory category) const
    {
        return m_category == static_cast<int32_t>(category) ? m_value : 0;
    }
    int32_t get_PartRarity() const { return ValueOf(RewardCategory::Part); }
    int32_t get_Consumable() const { return ValueOf(RewardCategory::Consumable); }
    int32_t get_Collectible() const { return ValueOf(RewardCategory::Collectible); }
    int32_t get_Currency() const { return ValueOf(RewardCategory::Currency); }
    int32_t get_SecondCurrency() const { return ValueOf(RewardCategory::SecondCurrency); }
};

// Where an opened box came from: two texts and an origin kind (sent with the box to analytics).
struct RewardBoxSource
{
    rt::String* m_name;
    rt::String* m_detail;
    int32_t m_origin;
};

using WeightList = rt::List<PairValue<int32_t, int32_t>*>;

struct RewardBoxLootTable : rt::Object
{
    rt::List<PairValue<PartRarity, int32_t>*>* m_partItems;
    rt::List<PairValue<ConsumableKind, int32_t>*>* m_consumableItems;
    WeightList* m_collectibleItems;
    WeightList* m_currencyItems;
    WeightList* m_secondCurrencyItems;
    WeightList* m_categoryWeights;
    WeightList* m_categoryWeightsWithoutCollectibles;
    int32_t m_variationPercent;
    int32_t m_boxTypeMask;

    // The JSON keys of a table.
    static constexpr const char* kPartWeightKey = "partWeight";
    static constexpr const char* kConsumableWeightKey = "consumableWeight";
    static constexpr const char* kCollectibleWeightKey = "collectibleWeight";
    static constexpr const char* kCurrencyWeightKey = "currencyWeight";
    static constexpr const char* kSecondCurrencyWeightKey = "secondCurrencyWeight";
    static constexpr const char* kSpecialCollectibleWeightKey = "specialCollectibleWeight";
    static constexpr const char* kVariationKey = "variationPercent";
    static constexpr const char* kBoxTypeMaskKey = "boxTypes";
    static constexpr const char* kPartsKey = "parts";
    static constexpr const char* kConsumablesKey = "consumables";
    static constexpr const char* kCollectiblesKey = "collectibles";
    static constexpr const char* kCurrencyKey = "currency";
    static constexpr const char* kSecondCurrencyKey = "secondCurrency";

    // From a decoded JSON object; a missing integer field, or a missing item object of a category with
    // a positive weight, raises the conversion error (a null object gives an empty table of mask 0).
    void Ctor(rt::Hashtable* data);
    RewardRoll Roll();
    // Roll with the category weights already chosen (one of the table's two lists, as GetCategoryWeights
    // picks them).
    RewardRoll RollWith(WeightList* categories);
    WeightList* GetCategoryWeights();
    // The choice GetCategoryWeights makes, which is the same for every table: whether the collectibles are
    // still locked (the game plays and none was granted yet).
    static bool CollectiblesLocked();
    WeightList* CategoryWeights(bool collectiblesLocked)
    {
        return collectiblesLocked ? m_categoryWeightsWithoutCollectibles : m_categoryWeights;
    }
    int32_t CategoryWeight(int32_t category);
    int32_t TotalWeight();
    int32_t PartEntryWeight(int32_t rarity);
    // (category, value), or null when the table previews nothing.
    PairValue<int32_t, int32_t>* GetPreview();
    bool HasBoxType(int32_t type) { return (m_boxTypeMask >> (type & 31) & 1) != 0; }

    static void RegisterClass(rt::Image* image);
};

struct RewardTablesCallback : rt::TypedDelegate<void(rt::String*)>
{
};

struct RewardBox : rt::Object
{
    int32_t m_type;
    RewardBoxSource m_source;
    bool m_opened;
    int32_t m_burstCount;

    static inline bool s_loaded = false;
    static inline rt::Dictionary<int32_t, rt::List<RewardBoxLootTable*>*>* s_tables = nullptr;
    static inline RemoteConfigValue* s_remoteValue = nullptr;

    // The remote configuration key of the loot tables, its pass phrase and the list key in its text.
    static constexpr const char* kRemoteKey = "reward_box_loot_tables";
    static constexpr const char* kPassPhrase = "Torvo-Loot-Tables-7";
    static constexpr const char* kListKey = "tables";
    // The progress flag set when the first collectible is granted; until then, while the game plays,
    // no table rolls a collectible.
    static constexpr const char* kCollectiblesUnlockedKey = "CollectiblesUnlocked";

    void Ctor(int32_t type, RewardBoxSource source, int32_t burstCount);
    void MarkOpened();

    // The class's first use creates the remote value and asks it for the tables' text.
    static void EnsureStarted();
    static bool IsLoaded();
    static rt::Dictionary<int32_t, rt::List<RewardBoxLootTable*>*>* get_Tables();
    static void set_Tables(rt::Dictionary<int32_t, rt::List<RewardBoxLootTable*>*>* tables) { s_tables = tables; }
    // Appends the tables of the text to their box types' lists and marks the tables loaded; a text that
    // is not an object with a list of well-formed tables logs one line and changes nothing.
    static void LoadTables(rt::String* json);
    static rt::Array<RewardRoll>* RollContents(int32_t type);
    static rt::List<PairValue<int32_t, int32_t>*>* GetPreviews(int32_t type);
    // The draw of every roll: from min up to but excluding max (the engine's integer range).
    static inline int32_t (*s_range)(int32_t min, int32_t max) = nullptr;
    static int32_t Range(int32_t min, int32_t max);

    static void RegisterClass(rt::Image* image);
};
