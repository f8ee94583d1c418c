/*
 * Turns JSON text from a remote value into loot tables, files them by box type and draws rewards
 * from them. Control starts at IsLoaded, whose EnsureStarted asks for the text; the callback
 * LoadTables then parses the tables and appends them to the static lists that RollContents and
 * GetPreviews read. The weighted choices rest on lists of running sums, where the last entry holds
 * the total and a draw below it selects an entry. The draws go through RewardBox::Range, so a
 * single hook can replace the random source.
 */
#include "game/liveops/RewardBox.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/JsonParser.h"
#include "game/ui/RemoteConfigValue.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
using Pair = PairValue<int32_t, int32_t>;

// An integer field of a table: any JSON number or numeric text, null as 0; a missing one is an error.
int32_t ReadInt(rt::Hashtable* data, const char* key)
{
    rt::String* name = rt::StringNew(key);
    // Tested before the read, so that an absent field is an error while a present null still
    // counts as 0.
    if (!data->ContainsKey(name))
        rt::RaiseFormatException("The loot table has no \"%s\".", key);
    return game::ConfigToInt32(data->get_Item(name));
}

template <class TKey> rt::List<PairValue<TKey, int32_t>*>* ReadItems(rt::Hashtable* data, const char* key)
{
    // An absent key and a value that is no JSON object both end as null here and raise the same
    // error.
    auto* items = rt::As<rt::Hashtable>(data->get_Item(rt::StringNew(key)));
    if (items == nullptr)
        rt::RaiseFormatException("The loot table has no item object \"%s\".", key);
    return BuildWeightTable<TKey, int32_t>(items);
}

// The total of a running-sum list, which is also the exclusive upper bound for a draw from it. A
// null or empty list totals 0, so AppendRunning needs no special case for the first entry.
template <class TKey> int32_t LastWeight(rt::List<PairValue<TKey, int32_t>*>* list)
{
    return list == nullptr || list->get_Count() == 0 ? 0 : list->get_Item(list->get_Count() - 1)->m_second;
}

// (key, weight + the list's last running sum), summed wide so that a total past the int32 range fails.
void AppendRunning(WeightList* list, int32_t key, int32_t weight)
{
    // Weights 50, 30 and 20 are stored as 50, 80 and 100. Callers pass positive weights only,
    // which keeps the sums strictly rising. With 2000000000 stored, adding 500000000 would pass
    // 2147483647 and raises instead of wrapping to a negative sum.
    const int64_t sum = int64_t{weight} + LastWeight(list);
    if (sum > INT32_MAX)
        rt::RaiseOverflowException("The category weights add up to more than an Int32.");
    list->Add(rt::NewObject<Pair>(key, static_cast<int32_t>(sum)));
}

// The key of the entry a draw below the list's total picks; `found` false for an absent or empty list.
template <class TKey> int32_t Pick(rt::List<PairValue<TKey, int32_t>*>* list, bool& found)
{
    found = list != nullptr && list->get_Count() > 0;
    if (!found)
        return 0;
    // Drawn only for a list with entries. The entry's key is the result, so enum keys such as
    // PartRarity come back as their numbers.
    const int32_t r = RewardBox::Range(0, LastWeight(list));
    return static_cast<int32_t>(list->get_Item(PickWeightedIndex(list, r))->m_first);
}
} // namespace

// Reads the integer fields first, then builds an item list for each category with a positive
// weight. The literal keys 1 to 5 given to AppendRunning are RewardCategory numbers, which
// RollWith switches on, so the two must stay in step.
void RewardBoxLootTable::Ctor(rt::Hashtable* data)
{
    m_categoryWeights = rt::NewObject<WeightList>();
    m_categoryWeightsWithoutCollectibles = rt::NewObject<WeightList>();
    if (data == nullptr)
        return;
    // These integers are required even when a category is unused: a table without consumables
    // still has to carry a consumable weight of 0.
    const int32_t w1 = ReadInt(data, kPartWeightKey);
    const int32_t w2 = ReadInt(data, kConsumableWeightKey);
    const int32_t w3 = ReadInt(data, kCollectibleWeightKey);
    const int32_t w4 = ReadInt(data, kCurrencyWeightKey);
    const int32_t w5 = ReadInt(data, kSecondCurrencyWeightKey);
    const int32_t w0 = ReadInt(data, kSpecialCollectibleWeightKey);
    m_variationPercent = ReadInt(data, kVariationKey);
    m_boxTypeMask = ReadInt(data, kBoxTypeMaskKey);
    // A weight of 0 or less leaves the category out of both category lists, and its item object is
    // neither read nor required. The item list then stays null, which Pick and LastWeight accept.
    if (w1 > 0)
    {
        m_partItems = ReadItems<PartRarity>(data, kPartsKey);
        AppendRunning(m_categoryWeights, 1, w1);
        AppendRunning(m_categoryWeightsWithoutCollectibles, 1, w1);
    }
    if (w2 > 0)
    {
        m_consumableItems = ReadItems<ConsumableKind>(data, kConsumablesKey);
        AppendRunning(m_categoryWeights, 2, w2);
        AppendRunning(m_categoryWeightsWithoutCollectibles, 2, w2);
    }
    if (w3 > 0)
    {
        m_collectibleItems = ReadItems<int32_t>(data, kCollectiblesKey);
        // Collectibles enter the full list only. Part 50, collectible 30 and currency 20 give sums
        // 50, 80, 100 there, but 50, 70 in the list without collectibles, so the other categories
        // keep their proportions while collectibles are locked.
        AppendRunning(m_categoryWeights, 3, w3);
    }
    if (w4 > 0)
    {
        m_currencyItems = ReadItems<int32_t>(data, kCurrencyKey);
        AppendRunning(m_categoryWeights, 4, w4);
        AppendRunning(m_categoryWeightsWithoutCollectibles, 4, w4);
    }
    if (w5 > 0)
    {
        m_secondCurrencyItems = ReadItems<int32_t>(data, kSecondCurrencyKey);
        AppendRunning(m_categoryWeights, 5, w5);
        AppendRunning(m_categoryWeightsWithoutCollectibles, 5, w5);
    }
    // The special collectible is an extra item with key 0 at the end of the collectible items.
    // With items totalling 90 and a weight of 10 it becomes (0, 100), so 10 draws in 100 give it.
    // This has to follow the collectible block above, which assigns the list afresh.
    if (w0 >= 1)
    {
        if (m_collectibleItems == nullptr)
            m_collectibleItems = rt::NewObject<WeightList>();
        AppendRunning(m_collectibleItems, 0, w0);
    }
}

bool RewardBoxLootTable::CollectiblesLocked()
{
    // Outside play nothing is locked and the progress flag is not read at all.
    return TE::Application::get_isPlaying() &&
           !GameProgress::GetBool(RT_STR(RewardBox::kCollectiblesUnlockedKey), false, GameProgress::kLocal,
                                  nullptr);
}

WeightList* RewardBoxLootTable::GetCategoryWeights()
{
    return CategoryWeights(CollectiblesLocked());
}

RewardRoll RewardBoxLootTable::Roll()
{
    return RollWith(GetCategoryWeights());
}

// Draws up to three times in a fixed order: the category, an item within it, and for the main
// currency a variation. A replacement for the random source that returns a set sequence depends on
// this order.
RewardRoll RewardBoxLootTable::RollWith(WeightList* categories)
{
    // The category: the first entry above the draw, none (no reward) when no entry is.
    const int32_t r = RewardBox::Range(0, LastWeight(categories));
    int32_t category = 0;
    // With sums 50, 80 and 100, a draw of 79 takes the second entry and a draw of 80 the third.
    // The comparison is strict because the draw starts at 0.
    for (int32_t i = 0; categories != nullptr && i < categories->get_Count(); ++i)
        if (r < categories->get_Item(i)->m_second)
        {
            category = categories->get_Item(i)->m_first;
            break;
        }
    // Pick overwrites this flag, so a chosen category can still end without a reward. The flag is
    // needed because value 0 is a real result: category 3 with value 0 is the special collectible.
    bool found = category != 0;
    int32_t value = 0;
    switch (static_cast<RewardCategory>(category))
    {
    case RewardCategory::Part:
        value = Pick(m_partItems, found);
        break;
    case RewardCategory::Consumable:
        value = Pick(m_consumableItems, found);
        break;
    case RewardCategory::Collectible:
        value = Pick(m_collectibleItems, found);
        break;
    case RewardCategory::SecondCurrency:
        value = Pick(m_secondCurrencyItems, found);
        break;
    case RewardCategory::Currency:
    {
        // The key of a currency item is the base amount itself, which the variation then scales.
        const int32_t amount = Pick(m_currencyItems, found);
        // The lower bound negated without overflow (remote data may hold the smallest int).
        const int32_t low = m_variationPercent == INT32_MIN ? INT32_MAX : -m_variationPercent;
        // The upper bound is excluded, so a variation of 10 draws -10 to 9. A base amount of 200
        // then ends between 180 (200 * 0.90) and 218 (200 * 1.09).
        const int32_t v = RewardBox::Range(low, m_variationPercent);
        value = TE::Mathf::RoundToInt(static_cast<float>(amount) * (1.0f + static_cast<float>(v) / 100.0f));
        break;
    }
    default:
        break;
    }
    // A category whose item list is empty breaks the data's limits: no reward.
    return found ? RewardRoll{category, value} : RewardRoll{0, 0};
}

// The total of the category's item weights, not the weight that decides how often the category is
// drawn. Items weighing 5 and 10 give 15 whatever the category weight is. A category without an
// item list gives 0.
int32_t RewardBoxLootTable::CategoryWeight(int32_t category)
{
    switch (static_cast<RewardCategory>(category))
    {
    case RewardCategory::Part:
        return LastWeight(m_partItems);
    case RewardCategory::Consumable:
        return LastWeight(m_consumableItems);
    case RewardCategory::Collectible:
        return LastWeight(m_collectibleItems);
    case RewardCategory::Currency:
        return LastWeight(m_currencyItems);
    case RewardCategory::SecondCurrency:
        return LastWeight(m_secondCurrencyItems);
    default:
        return 0;
    }
}

int32_t RewardBoxLootTable::TotalWeight()
{
    // Summed in 64 bits because each list's total may come close to the int32 limit by itself. A
    // larger sum is capped here, whereas AppendRunning raises.
    int64_t total = 0;
    for (int32_t category : {1, 2, 4, 5, 3})
        total += CategoryWeight(category);
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Gives the number stored with the rarity, which is a running sum: with Common 60 followed by Rare
// 30, Rare reads as 90. GetPreview only asks whether it is above 0. A rarity that is not listed
// gives 0.
int32_t RewardBoxLootTable::PartEntryWeight(int32_t rarity)
{
    if (m_partItems == nullptr)
        return 0;
    for (int32_t i = 0; i < m_partItems->get_Count(); ++i)
        if (static_cast<int32_t>(m_partItems->get_Item(i)->m_first) == rarity)
            return m_partItems->get_Item(i)->m_second;
    return 0;
}

// Shows a part only when the part items make up the whole total, and then the lowest rarity
// present. In a mixed table the first category with items in the order 3, 4, 2, 5 is shown with
// value 0: part items of 10 beside currency items of 5 give (4, 0).
PairValue<int32_t, int32_t>* RewardBoxLootTable::GetPreview()
{
    if (CategoryWeight(1) == TotalWeight())
    {
        const int32_t rarity = PartEntryWeight(1) > 0 ? 1 : PartEntryWeight(2) > 0 ? 2 : 3;
        return rt::NewObject<Pair>(1, rarity);
    }
    for (int32_t category : {3, 4, 2, 5})
        if (CategoryWeight(category) > 0)
            return rt::NewObject<Pair>(category, 0);
    return nullptr;
}

void RewardBox::Ctor(int32_t type, RewardBoxSource source, int32_t burstCount)
{
    m_type = type;
    m_source = source;
    m_burstCount = burstCount;
}

// Meant for one call per box: the opened flag is not consulted, and each call lowers the stored
// count for the type.
void RewardBox::MarkOpened()
{
    m_opened = true;
    GameProgress::DecrementBoxCount(m_type);
}

int32_t RewardBox::Range(int32_t min, int32_t max)
{
    // A replacement set in s_range must also exclude max. Pick relies on a draw below the list's
    // total, and a draw equal to it would lie past the last entry.
    return s_range != nullptr ? s_range(min, max) : TE::Random::Range(min, max);
}

void RewardBox::EnsureStarted()
{
    // The stored remote value doubles as the started mark, so later calls return at once and the
    // text is requested a single time.
    if (s_remoteValue != nullptr)
        return;
    s_remoteValue = rt::NewObject<RemoteConfigValue>(rt::StringNew(kRemoteKey), rt::StringEmpty());
    s_remoteValue->Load(rt::NewDelegate<RemoteConfigCallback, &RewardBox::LoadTables>());
}

// Asking is what starts the load, so the answer can be false until LoadTables has run.
// RollContents and GetPreviews do not start it themselves.
bool RewardBox::IsLoaded()
{
    EnsureStarted();
    return s_loaded;
}

// Built on first use with an empty list for each type from 0 to 6. LoadTables looks the lists up
// without checking, so a dictionary given to set_Tables needs the same keys with lists that are
// not null.
rt::Dictionary<int32_t, rt::List<RewardBoxLootTable*>*>* RewardBox::get_Tables()
{
    if (s_tables == nullptr)
    {
        s_tables = rt::NewObject<rt::Dictionary<int32_t, rt::List<RewardBoxLootTable*>*>>();
        for (int32_t type = 0; type < static_cast<int32_t>(RewardBoxType::Count); ++type)
            s_tables->Add(type, rt::NewObject<rt::List<RewardBoxLootTable*>>());
    }
    return s_tables;
}

void RewardBox::LoadTables(rt::String* json)
{
    // Tables are collected here first and filed only after the whole text has parsed, so an error
    // in the last table cannot leave the earlier ones filed.
    auto* parsed = rt::NewObject<rt::List<RewardBoxLootTable*>>();
    try
    {
        auto* root = rt::As<rt::Hashtable>(JsonParser::Decode(json));
        if (root == nullptr)
            rt::RaiseFormatException("The loot tables are not a JSON object.");
        auto* list = rt::As<rt::ArrayList>(root->get_Item(rt::StringNew(kListKey)));
        if (list == nullptr)
            rt::RaiseFormatException("The loot tables hold no list \"%s\".", kListKey);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            parsed->Add(rt::NewObject<RewardBoxLootTable>(rt::As<rt::Hashtable>(list->get_Item(i))));
    }
    catch (const rt::ManagedException& e)
    {
        // Remote bytes: a damaged value leaves the tables as they were, and not loaded.
        TE::Debug::LogWarning(rt::StringNew(
            ("RewardBox: the loot tables were not loaded: " + e.Message()).c_str()));
        return;
    }
    constexpr int32_t n = static_cast<int32_t>(RewardBoxType::Count) + 1;
    auto* tables = get_Tables();
    for (int32_t t = 0; t < parsed->get_Count(); ++t)
    {
        RewardBoxLootTable* table = parsed->get_Item(t);
        // Each bit of the mask names a box type. A mask of 36 has bits 2 and 5 set, which files
        // the table under Gold and Wheel; both lists then share the same table object. The loop
        // ends at 6, so a bit for Count is ignored.
        for (int32_t type = 0; type <= n - 2; ++type)
            if (table->HasBoxType(type))
                tables->get_Item(type)->Add(table);
    }
    // Reached for an empty table list too: loaded means that a text was accepted, not that there
    // is something to roll.
    s_loaded = true;
}

rt::Array<RewardRoll>* RewardBox::RollContents(int32_t type)
{
    // Callers must tell two results apart: type -1 gives null, while an unknown type or one
    // without tables gives an empty array. Before the load the lists are empty, so a valid type
    // also gives an empty array.
    if (type == -1)
        return nullptr;
    rt::List<RewardBoxLootTable*>* list = nullptr;
    if (!get_Tables()->TryGetValue(type, &list) || list == nullptr)
        return rt::NewArray<RewardRoll>(0);
    const int32_t count = list->get_Count();
    auto* rolls = rt::NewArray<RewardRoll>(count);
    if (count == 0)
        return rolls;
    // The weights' choice is the same for every table: asked once.
    const bool locked = RewardBoxLootTable::CollectiblesLocked();
    for (int32_t i = 0; i < count; ++i)
    {
        RewardBoxLootTable* table = list->get_Item(i);
        // One roll for each table, in list order. A table that yields nothing still fills its
        // place with category 0, so the array length equals the number of tables and not the
        // number of rewards.
        rolls->Data()[i] = rt::NullCheck(table)->RollWith(table->CategoryWeights(locked));
    }
    return rolls;
}

rt::List<PairValue<int32_t, int32_t>*>* RewardBox::GetPreviews(int32_t type)
{
    auto* previews = rt::NewObject<rt::List<Pair*>>();
    rt::List<RewardBoxLootTable*>* list = nullptr;
    // Before the load, or for an unknown type, the result is an empty list and not null, so
    // callers can loop over it directly.
    if (!s_loaded || !get_Tables()->TryGetValue(type, &list) || list == nullptr)
        return previews;
    // Sorted outside the managed list with a stable sort, so previews that compare equal stay in
    // the order their tables were loaded.
    std::vector<Pair*> sorted;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Pair* preview = list->get_Item(i)->GetPreview())
            sorted.push_back(preview);
    // Parts first, the higher rarity first; the rest compare equal.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](Pair* a, Pair* b) { return PairValueComparer::Compare(a, b) < 0; });
    for (Pair* preview : sorted)
        previews->Add(preview);
    return previews;
}

// The registered field names are the members' names without the m_ prefix, written out as text, so
// renaming a member does not change the name the runtime sees. RollWith and CollectiblesLocked are
// left unregistered and can be called from C++ only.
void RewardBoxLootTable::RegisterClass(rt::Image* image)
{
    using T = RewardBoxLootTable;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "RewardBoxLootTable", rt::TypeAttr::Public)
        .field("partItems", &T::m_partItems, Priv)
        .field("consumableItems", &T::m_consumableItems, Priv)
        .field("collectibleItems", &T::m_collectibleItems, Priv)
        .field("currencyItems", &T::m_currencyItems, Priv)
        .field("secondCurrencyItems", &T::m_secondCurrencyItems, Priv)
        .field("categoryWeights", &T::m_categoryWeights, Priv)
        .field("categoryWeightsWithoutCollectibles", &T::m_categoryWeightsWithoutCollectibles, Priv)
        .field("variationPercent", &T::m_variationPercent, Priv)
        .field("boxTypeMask", &T::m_boxTypeMask, Priv)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Roll)
        .TORVO_RT_METHOD(T, GetCategoryWeights)
        .TORVO_RT_METHOD(T, CategoryWeight)
        .TORVO_RT_METHOD(T, TotalWeight)
        .TORVO_RT_METHOD(T, PartEntryWeight)
        .TORVO_RT_METHOD(T, GetPreview)
        .TORVO_RT_METHOD(T, HasBoxType);
}

// Registers the enums, structs and delegate of the reward boxes along with the loot table class,
// so this one call covers the whole group. Enum values are listed by hand: a new enumerator in the
// header also needs its line here.
void RewardBox::RegisterClass(rt::Image* image)
{
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<RewardBoxType>(image, game::kGameNamespace, "RewardBoxType", rt::TypeAttr::Public)
        .value("Wooden", RewardBoxType::Wooden)
        .value("Silver", RewardBoxType::Silver)
        .value("Gold", RewardBoxType::Gold)
        .value("Daily", RewardBoxType::Daily)
        .value("Race", RewardBoxType::Race)
        .value("Wheel", RewardBoxType::Wheel)
        .value("Special", RewardBoxType::Special)
        .value("Count", RewardBoxType::Count);
    rt::ClassBuilder<RewardCategory>(image, game::kGameNamespace, "RewardCategory", rt::TypeAttr::Public)
        .value("None", RewardCategory::None)
        .value("Part", RewardCategory::Part)
        .value("Consumable", RewardCategory::Consumable)
        .value("Collectible", RewardCategory::Collectible)
        .value("Currency", RewardCategory::Currency)
        .value("SecondCurrency", RewardCategory::SecondCurrency);
    rt::ClassBuilder<PartRarity>(image, game::kGameNamespace, "PartRarity", rt::TypeAttr::Public)
        .value("Common", PartRarity::Common)
        .value("Rare", PartRarity::Rare)
        .value("Epic", PartRarity::Epic);
    rt::ClassBuilder<ConsumableKind>(image, game::kGameNamespace, "ConsumableKind", rt::TypeAttr::Public)
        .value("Glue", ConsumableKind::Glue)
        .value("Magnet", ConsumableKind::Magnet)
        .value("Boost", ConsumableKind::Boost)
        .value("Lamp", ConsumableKind::Lamp)
        .value("Bumper", ConsumableKind::Bumper);
    rt::ClassBuilder<RewardRoll>(image, game::kGameNamespace, "RewardRoll", rt::TypeAttr::Public)
        .field("category", &RewardRoll::m_category, rt::FieldAttr::Public)
        .field("value", &RewardRoll::m_value, rt::FieldAttr::Public);
    rt::ClassBuilder<RewardBoxSource>(image, game::kGameNamespace, "RewardBoxSource", rt::TypeAttr::Public)
        .field("name", &RewardBoxSource::m_name, rt::FieldAttr::Public)
        .field("detail", &RewardBoxSource::m_detail, rt::FieldAttr::Public)
        .field("origin", &RewardBoxSource::m_origin, rt::FieldAttr::Public);
    RewardBoxLootTable::RegisterClass(image);
    rt::RegisterDelegate<RewardTablesCallback>(image, game::kGameNamespace, "RewardTablesCallback");
    using B = RewardBox;
    // The static methods carry the St flags explicitly, while MarkOpened, an instance method,
    // takes the default. The s_range hook, Range and EnsureStarted are not registered.
    rt::ClassBuilder<B>(image, game::kGameNamespace, "RewardBox", rt::TypeAttr::Public)
        .field("type", &B::m_type, rt::FieldAttr::Public)
        .field("source", &B::m_source, rt::FieldAttr::Public)
        .field("opened", &B::m_opened, rt::FieldAttr::Public)
        .field("burstCount", &B::m_burstCount, rt::FieldAttr::Public)
        .staticField("loaded", &B::s_loaded, rt::FieldAttr::Private)
        .staticField("tables", &B::s_tables, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_remoteValue, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, MarkOpened)
        .TORVO_RT_METHOD(B, IsLoaded, St)
        .TORVO_RT_METHOD(B, LoadTables, St)
        .TORVO_RT_METHOD(B, RollContents, St)
        .TORVO_RT_METHOD(B, GetPreviews, St)
        .method<&B::get_Tables>("get_tables", St)
        .method<&B::set_Tables>("set_tables", St);
}
