/*
 * Rolls queued reward boxes, writes their contents to the progress and hands them to a
 * RewardBoxReveal for show. Open puts new boxes into m_queue and, if nothing was waiting there,
 * rolls one, grants its rewards, fills the reveal's slots and logs the tallies. The reveal's
 * finished event leads through OnRevealFinished to EndControls, which sets m_closable. Next then
 * drops opened boxes from the queue and either opens a waiting one or closes the screen. Granting
 * comes before the animation, so what the reveal manages to show has no part in what the player
 * receives.
 */
#include "game/liveops/RewardBoxOpener.h"

#include <string>
#include <vector>

#include "engine/scripting/api/math/Random.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/ConfigData.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/RewardBoxReveal.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/screens/TopBar.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_box_opener
{
using namespace reward_helpers;

// The per-opening tallies.
struct Tally
{
    // Holds rolled currency and the currency paid for duplicate parts together.
    int32_t currency = 0;
    int32_t collectibles = 0;
    // Indexed by rarity, 1 to 3. Index 0 takes rarities above 3, and neither the stored total nor
    // the reports read it.
    int32_t parts[4] = {0, 0, 0, 0};
    int32_t duplicates = 0;
};

// Builds stored keys and labels from a type name: "Gold" with kOpenedSuffix gives "Gold_Opened",
// the key of that type's opened counter. Changing a type name or a suffix therefore starts a new
// counter.
rt::String* Suffixed(rt::String* name, const char* suffix)
{
    return rt::StringNew((rt::StringToUtf8(name) + suffix).c_str());
}

// Passes 0 as the fallback, so that a counter can be raised by reading, adding and writing back
// without a first-time case.
int32_t StoredInt(rt::String* key) { return GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr); }

// The currency a duplicate part converts to: the configuration's value under the rarity's name.
int32_t DuplicateAmount(int32_t rarity)
{
    // Rarity also indexes kRarityNames below, so the range check has to come first. Index 0,
    // "None", has no duplicate value.
    if (rarity < 1 || rarity > 3)
        return 0;
    ConfigData* section = GameConfiguration::GetSection(RT_STR(RewardBoxOpener::kDuplicateSection));
    rt::String* key = rt::StringNew(RewardBoxOpener::kRarityNames[rarity]);
    if (section == nullptr || !section->HasKey(key))
        return 0;
    const std::string text = rt::StringToUtf8(section->GetValue(key));
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a positive number: "250" gives 250, while "", "250x", "0" and "-5"
    // give 0. strtol clamps a number too large for long to its maximum; asking for less than
    // INT32_MAX refuses that clamped value even where long has 32 bits.
    return end != text.c_str() && *end == '\0' && value > 0 && value < INT32_MAX ? static_cast<int32_t>(value) : 0;
}

// Gives null for a missing array or an index outside it. AddRewardItem refuses a null item, so an
// icon that is not set up costs the picture but not the reward.
TE::GameObject* IconAt(rt::Array<TE::GameObject*>* icons, int32_t index)
{
    return icons != nullptr && index >= 0 && index < icons->Length() ? (*icons)[index] : nullptr;
}
} // namespace reward_box_opener

using namespace reward_box_opener;
using namespace reward_helpers;

// The name goes into stored keys and reports, so a type outside 0 to 6 still needs a text and gets
// "Count".
rt::String* RewardBoxOpener::TypeName(int32_t type)
{
    return rt::StringNew(type >= 0 && type < 7 ? kTypeNames[type] : "Count");
}

// Returns the living screen, else clones the prefab from the game data. The result is null without
// game data, without a living prefab or when the clone has no RewardBoxOpener, so callers have to
// test it.
RewardBoxOpener* RewardBoxOpener::get_Instance()
{
    if (Alive(s_instance))
        return s_instance;
    s_instance = nullptr;
    GameData* data = Data();
    if (data == nullptr || !Alive(data->m_rewardBoxOpenerPrefab))
        return nullptr;
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_rewardBoxOpenerPrefab, TE::Vector3{},
                                                                TE::Quaternion::get_identity()));
    s_instance = Alive(made) ? made->GetComponent<RewardBoxOpener>() : nullptr;
    return s_instance;
}

void RewardBoxOpener::add_OnClosed(GameAction* handler) { m_onClosed = rt::Combine(m_onClosed, handler); }
void RewardBoxOpener::remove_OnClosed(GameAction* handler) { m_onClosed = rt::Remove(m_onClosed, handler); }

void RewardBoxOpener::Awake()
{
    // The loot tables load with the screen, before the first box is rolled.
    RewardBox::EnsureStarted();
    // A screen that is already alive keeps the instance slot; a second one does not take it over.
    if (!Alive(s_instance))
        s_instance = this;
    // The reveal is made ahead and kept inactive, so that the first Open just switches it on.
    // Later boxes get a new one, because Next destroys the one that was used.
    if (Alive(m_revealPrefab) && !Alive(m_revealInstance))
    {
        m_revealInstance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(
            m_revealPrefab, TE::Vector3{0.0f, kRevealHeight, 0.0f}, TE::Quaternion::get_identity()));
        m_revealInstance->SetActive(false);
    }
}

void RewardBoxOpener::OnEnable()
{
    SetActive(m_endObjectFirst, false);
    SetActive(m_endObjectSecond, false);
    // m_inputHeld pairs the registrations here with their removal in OnDisable, so that running
    // either method twice in a row does not register or remove twice.
    if (!m_inputHeld)
    {
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); Alive(input))
            input->Register(this);
        InputListenerHub::Push(this);
        InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &RewardBoxOpener::OnKey>(this));
        m_inputHeld = true;
    }
    EventManager::Send<UICommandEvent>(UICommandEvent{kEnabledCode});
    if (game::ObjectRegistry::HasInstance())
    {
        BuildConfig* config = Singleton<BuildConfig>::get_Instance();
        // Entry 0 is left alone when the configuration answers IsText3Matching. OnDisable asks the
        // same question before releasing it; the two conditions have to stay alike, or an override
        // and its release no longer match.
        if (!(Alive(config) && config->IsText3Matching()))
            game::ObjectRegistry::get_Instance()->OverrideEntry(0, true, false, true);
        game::ObjectRegistry::get_Instance()->OverrideEntry(1, true, false, true);
    }
    s_isOpen = true;
}

// Undoes OnEnable step by step: input lock, listener, key handler, registry entries and the open
// flag. Anything new that OnEnable takes has to be given back here.
void RewardBoxOpener::OnDisable()
{
    if (m_inputHeld)
    {
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); Alive(input))
            input->Unregister(this);
        InputListenerHub::Remove(this);
        InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &RewardBoxOpener::OnKey>(this));
        m_inputHeld = false;
    }
    EventManager::Send<UICommandEvent>(UICommandEvent{kDisabledCode});
    if (game::ObjectRegistry::HasInstance())
    {
        BuildConfig* config = Singleton<BuildConfig>::get_Instance();
        if (!(Alive(config) && config->IsText3Matching()))
            game::ObjectRegistry::get_Instance()->ReleaseEntry(0);
        game::ObjectRegistry::get_Instance()->ReleaseEntry(1);
    }
    s_isOpen = false;
}

// Until EndControls has set m_closable the key is dropped, so Escape cannot cut a reveal short.
void RewardBoxOpener::OnKey(int32_t key)
{
    if (key == 27 && m_closable)
        Next();
}

void RewardBoxOpener::EnterLevelState()
{
    if (auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController()); Alive(level))
    {
        // Set just when a level manager was found and put into state 21. Next reads it to decide
        // whether the level has to be moved on to state 7 at closing.
        m_levelStateSet = true;
        level->SetGameState(21);
    }
}

// Searched anew on each call and not kept, because the instance changes from box to box. Null when
// there is no instance.
RewardBoxReveal* RewardBoxOpener::get_Reveal()
{
    return Alive(m_revealInstance) ? reward_helpers::FirstInChildren<RewardBoxReveal>(m_revealInstance, true) : nullptr;
}

// Has two uses. A request from outside queues count boxes and starts one if the queue was empty.
// Next calls with fromQueue set to open the box at the head; count and burstCount are then
// ignored, as the box carries its own burst count.
void RewardBoxOpener::Open(int32_t type, int32_t count, RewardBoxSource source, bool fromQueue, int32_t burstCount)
{
    rt::Frame frame;
    if (m_queue == nullptr)
        m_queue = rt::NewObject<rt::List<RewardBox*>>();
    if (!Alive(m_revealPrefab) && !Alive(m_revealInstance))
        return;
    if (!Alive(m_revealInstance))
        m_revealInstance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(
            m_revealPrefab, TE::Vector3{0.0f, kRevealHeight, 0.0f}, TE::Quaternion::get_identity()));
    else
        m_revealInstance->SetActive(true);
    m_revealInstance->get_transform()->SetParent(get_transform());
    RewardBox* box = nullptr;
    if (fromQueue)
    {
        // The box stays in the queue while it is open. Next removes it later, once it is marked as
        // opened.
        if (m_queue->get_Count() == 0)
            return;
        box = m_queue->get_Item(0);
    }
    else
    {
        // Emptiness is read before adding. An opened box remains queued until Next, so a request
        // made while one is on show finds the queue filled and just waits its turn.
        const bool wasEmpty = m_queue->get_Count() == 0;
        for (int32_t i = 0; i < count; ++i)
        {
            box = rt::NewObject<RewardBox>(type, source, burstCount);
            m_queue->Add(box);
        }
        // A count of 0 or less leaves box null and ends here. Otherwise box is the last one added,
        // which is as good as any since all were made from the same arguments. With three boxes
        // this call opens the third, two calls of Next open the first and second, and another Next
        // clears the queue and closes.
        if (!wasEmpty || box == nullptr)
            return;
    }
    SetActive(m_endObjectFirst, false);
    SetActive(m_endObjectSecond, false);
    // A new box takes back the closable state of the one before it, until its own reveal has
    // finished.
    m_closable = false;
    rt::Array<RewardRoll>* rolls = RewardBox::RollContents(type);
    if (rolls == nullptr)
        return;
    RewardBoxReveal* reveal = get_Reveal();
    if (Alive(reveal))
    {
        reveal->m_burstCount = box->m_burstCount;
        // The reveal is opened before any roll is laid in, because its Open resets m_lastItemIndex
        // to -1 and each counted AddRewardItem raises it by one. Five items must end at 4, the
        // index Tap uses to choose the open animation.
        reveal->Open(type);
        reveal->add_OnRevealFinished(rt::NewDelegate<GameAction, &RewardBoxOpener::OnRevealFinished>(this));
        StartCoroutine(Intro(reveal));
    }
    // The rolls in random order, each into the next slot.
    Tally tally;
    const int32_t n = rolls->Length();
    std::vector<bool> placed(static_cast<size_t>(n), false);
    auto* picked = rt::NewObject<rt::List<BasePart*>>();
    rt::String* typeName = TypeName(type);
    int32_t slot = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        // Draws a roll, then steps forward past those already used, wrapping at the end: with n =
        // 4 and rolls 3 and 0 used, drawing 3 leads to 1. At least one roll is free on each pass,
        // so the search ends and each roll is granted once.
        int32_t j = RewardBox::Range(0, n);
        while (placed[static_cast<size_t>(j)])
            j = (j + 1) % n;
        placed[static_cast<size_t>(j)] = true;
        const RewardRoll& roll = (*rolls)[j];
        // The tests form a chain in which the first match wins: part, consumable, collectible,
        // currency, second currency. A roll is granted as one kind of reward.
        if (const int32_t rarity = roll.get_PartRarity(); rarity > 0)
        {
            BasePart* part = nullptr;
            // Up to ten draws look for a part this box has not given yet. The tenth is kept even
            // if it repeats, so a small pool cannot hold the loop.
            for (int32_t pick = 0; pick < 10; ++pick)
            {
                part = CollectibleProgress::PickFromRewardPool(rarity, 0);
                if (part == nullptr || !picked->Contains(part))
                    break;
            }
            int32_t amount = 0;
            // Has to be read before Unlock, since it decides between unlocking the part and paying
            // currency for it.
            const bool duplicate = part != nullptr && CollectibleProgress::IsCollected(part);
            if (part != nullptr)
            {
                picked->Add(part);
                if (!duplicate)
                {
                    CollectibleProgress::Unlock(part, Suffixed(typeName, kUnlockSuffix));
                    CollectibleProgress::SetNew(part, true);
                }
                else
                {
                    amount = DuplicateAmount(rarity);
                    GameProgress::AddRewardCurrency(amount);
                    tally.currency += amount;
                    ++tally.duplicates;
                }
            }
            if (Alive(reveal) && part != nullptr)
            {
                // The duplicate flag is passed as waitForIdle, which marks the item for
                // RevealItems to collect and turn into currency on screen.
                reveal->AddRewardItem(slot, part->get_gameObject(), rt::StringNew(""), rarity, duplicate, true);
                // Must follow AddRewardItem, as AddHiddenItem refuses a slot that is not below the
                // number of counted items. For a new part the amount is 0 and the hidden item
                // stays hidden, because RevealItems uncovers just the slots of waiting items.
                reveal->AddHiddenItem(slot, IconAt(m_currencyIcons, 0), Decimal(amount));
            }
            ++tally.parts[rarity <= 3 ? rarity : 0];
        }
        else if (const int32_t consumable = roll.get_Consumable(); consumable > 0)
        {
            // The consumable numbers do not follow the counters' letters: 1 goes to C, 2 to B, 3
            // to D, 4 to A and 5 to E. The icon array follows the numbers, with consumable 1 at
            // index 0.
            switch (consumable)
            {
            case 1: GameProgress::AddToCounterC(1); break;
            case 2: GameProgress::AddToCounterB(1); break;
            case 3: GameProgress::AddToCounterD(1); break;
            case 4: GameProgress::AddToCounterA(1); break;
            case 5: GameProgress::AddToCounterE(1); break;
            default: break;
            }
            if (Alive(reveal))
                reveal->AddRewardItem(slot, IconAt(m_consumableIcons, consumable - 1), rt::StringNew(""), 0, false, true);
        }
        else if (roll.m_category == static_cast<int32_t>(RewardCategory::Collectible))
        {
            GameData* data = Data();
            rt::List<TE::GameObject*>* items = data != nullptr ? data->m_rewardItems : nullptr;
            const int32_t itemCount = items != nullptr ? items->get_Count() : 0;
            if (itemCount > 0)
            {
                // A value of 0 stands for one piece of the list's last item. Any other value is an
                // amount of a single item drawn from those before the last, so a value of 5 gives
                // five of the same item. The order of m_rewardItems therefore matters.
                const bool special = roll.m_value == 0;
                TE::GameObject* item = special ? items->get_Item(itemCount - 1)
                                               : items->get_Item(RewardBox::Range(0, itemCount - 1));
                const int32_t itemsGiven = special ? 1 : roll.m_value;
                if (Alive(item))
                    GameProgress::AddItemCount(item->get_name(), itemsGiven);
                if (Alive(reveal))
                    reveal->AddRewardItem(slot, IconAt(m_collectibleIcons, special ? 1 : 0),
                                          special ? rt::StringNew("") : Decimal(itemsGiven), 0, false, true);
            }
            tally.collectibles += roll.m_value;
        }
        else if (const int32_t currency = roll.get_Currency(); currency != 0)
        {
            GameProgress::AddRewardCurrency(currency);
            tally.currency += currency;
            if (Alive(reveal))
                reveal->AddRewardItem(slot, IconAt(m_currencyIcons, 0), Decimal(currency), 0, false, true);
        }
        else if (const int32_t second = roll.get_SecondCurrency(); second != 0)
        {
            GameProgress::AddToSecondBalance(second);
            if (Alive(reveal))
                reveal->AddRewardItem(slot, IconAt(m_secondCurrencyIcons, 0), Decimal(second), 0, false, true);
        }
        // Advances for each roll, also for one that put nothing on show, so slots follow the order
        // of granting.
        ++slot;
    }
    // Every opened box is marked, also one without tables: Next moves on. Only a box that filled a slot
    // counts in the opened statistic.
    box->MarkOpened();
    ++m_openedCount;
    if (slot >= 1)
    {
        rt::String* key = Suffixed(typeName, kOpenedSuffix);
        GameProgress::SetInt(key, StoredInt(key) + 1, GameProgress::kLocal);
    }
    auto* opened = rt::NewObject<RewardBoxOpenedEvent>();
    opened->boxType = type;
    EventManager::Send<RewardBoxOpenedEvent>(opened);
    // Both running totals are stored before the analytics test below, so they keep counting while
    // analytics is off.
    const int32_t duplicatesTotal = StoredInt(RT_STR(kDuplicatesTotalKey)) + tally.duplicates;
    GameProgress::SetInt(RT_STR(kDuplicatesTotalKey), duplicatesTotal, GameProgress::kLocal);
    const int32_t partsTotal = StoredInt(RT_STR(kPartsTotalKey)) + tally.parts[1] + tally.parts[2] + tally.parts[3];
    GameProgress::SetInt(RT_STR(kPartsTotalKey), partsTotal, GameProgress::kLocal);
    if (!AnalyticsOn())
        return;
    auto* event = rt::NewObject<AnalyticsParameters>();
    event->set_Item(RT_STR("box_type"), typeName);
    // Missing source texts are sent as empty strings, which keeps the same set of parameters in
    // each event.
    event->set_Item(RT_STR("source"), source.m_name != nullptr ? source.m_name : rt::StringNew(""));
    event->set_Item(RT_STR("detail"), source.m_detail != nullptr ? source.m_detail : rt::StringNew(""));
    event->set_Item(RT_STR("origin"),
                    rt::StringNew(source.m_origin >= 0 && source.m_origin < 3 ? kOriginNames[source.m_origin] : "Other"));
    event->set_Item(RT_STR("currency"), Decimal(tally.currency));
    event->set_Item(RT_STR("collectibles"), Decimal(tally.collectibles));
    event->set_Item(RT_STR("parts_common"), Decimal(tally.parts[1]));
    event->set_Item(RT_STR("parts_rare"), Decimal(tally.parts[2]));
    event->set_Item(RT_STR("parts_epic"), Decimal(tally.parts[3]));
    event->set_Item(RT_STR("duplicates"), Decimal(tally.duplicates));
    AnalyticsEvents::LogEvent(RT_STR(kOpenedEvent), event);
    // The totals: the stored opened counts of types 0, 1, 2, 0, 1, 2 and 2, their sum, and the two totals.
    static constexpr int32_t kTotalsTypes[7] = {0, 1, 2, 0, 1, 2, 2};
    static constexpr const char* kTotalsKeys[7] = {"opened_a", "opened_b", "opened_c", "opened_d",
                                                   "opened_e", "opened_f", "opened_g"};
    auto* totals = rt::NewObject<AnalyticsParameters>();
    int64_t sum = 0;
    // Each count is read back from storage, so the box just opened is already included. The sum is
    // 64 bits wide because seven 32-bit counts can exceed 32 bits.
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t value = StoredInt(Suffixed(TypeName(kTotalsTypes[i]), kOpenedSuffix));
        sum += value;
        totals->set_Item(rt::StringNew(kTotalsKeys[i]), Decimal(value));
    }
    totals->set_Item(RT_STR("opened_total"), Decimal(sum));
    totals->set_Item(RT_STR("parts_total"), Decimal(partsTotal));
    totals->set_Item(RT_STR("duplicates_total"), Decimal(duplicatesTotal));
    AnalyticsEvents::LogEvent(RT_STR(kTotalsEvent), totals);
    static constexpr const char* kRarityItems[4] = {"", "part_common", "part_rare", "part_epic"};
    // Sends one economy event per rarity that occurred, with the number of parts as its count: two
    // common and one epic part make two events.
    for (int32_t rarity = 1; rarity <= 3; ++rarity)
        if (tally.parts[rarity] > 0)
            ReportEconomyEvent(rt::StringNew(kRarityItems[rarity]), RT_STR(kCurrencySource), tally.parts[rarity]);
}

void RewardBoxOpener::ReportEconomyEvent(rt::String* itemKey, rt::String* source, int32_t count)
{
    if (!AnalyticsOn())
        return;
    auto* table = rt::NewObject<AnalyticsParameters>();
    table->set_Item(RT_STR("item"), itemKey);
    table->set_Item(RT_STR("kind"), RT_STR("gain"));
    table->set_Item(RT_STR("count"), Decimal(count));
    table->set_Item(RT_STR("source"), source);
    GameSession* session = Singleton<GameSession>::get_Instance();
    const int32_t mode = Alive(session) ? session->get_Mode() : 0;
    table->set_Item(RT_STR("mode"), Decimal(mode));
    // The identifier is asked for in mode 4; other modes, and a missing session, which counts as
    // mode 0, report "none".
    table->set_Item(RT_STR("mode_id"), mode == 4 && Alive(session) ? session->GetModeIdentifier() : RT_STR("none"));
    AnalyticsEvents::LogEvent(RT_STR(kEconomyEvent), table);
}

// Runs beside the rest of Open: the items are laid in during the same call, while the intro waits
// for the first resume. The reveal is tested after each wait because Next may have destroyed it
// meanwhile.
rt::Iterator RewardBoxOpener::Intro(RewardBoxReveal* reveal)
{
    co_yield nullptr;
    if (Alive(reveal))
        reveal->PlayIntro();
    co_yield nullptr;
    // Until here the reveal sits at kRevealHeight, where it was created. The move comes one step
    // after the intro has been started.
    if (Alive(reveal))
        reveal->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -1.0f});
}

void RewardBoxOpener::OnRevealFinished()
{
    // Unsubscribes first, so that one opening starts the end controls once even if the reveal
    // reports again.
    if (RewardBoxReveal* reveal = get_Reveal(); Alive(reveal))
        reveal->remove_OnRevealFinished(rt::NewDelegate<GameAction, &RewardBoxOpener::OnRevealFinished>(this));
    StartCoroutine(EndControls());
}

rt::Iterator RewardBoxOpener::EndControls()
{
    SetActive(m_endObjectFirst, true);
    if (Alive(m_endSkeleton))
        m_endSkeleton->AddAnimation(0, RT_STR(kEndAnimation), false, 0.0f);
    // Set before the wait, so Escape works as soon as the first end object shows; the second
    // object follows one step later.
    m_closable = true;
    co_yield nullptr;
    SetActive(m_endObjectSecond, true);
}

// Does not look at m_closable itself. OnKey does so before calling, and other callers can ask
// get_IsClosable.
void RewardBoxOpener::Next()
{
    if (Alive(m_revealInstance))
        TE::Object::Destroy(m_revealInstance);
    // Cleared at once, so that the Open below builds a fresh reveal with empty slots and does not
    // reuse the one being destroyed.
    m_revealInstance = nullptr;
    while (m_queue != nullptr && m_queue->get_Count() > 0)
    {
        RewardBox* head = m_queue->get_Item(0);
        // Opened boxes at the head are removed until an unopened one turns up. That one is opened
        // in place and goes at a later call.
        if (!head->m_opened)
        {
            Open(head->m_type, 1, head->m_source, true, 0);
            return;
        }
        m_queue->RemoveAt(0);
    }
    if (m_levelStateSet)
        if (auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController()); Alive(level))
            level->SetGameState(7);
    m_levelStateSet = false;
    get_gameObject()->SetActive(false);
    // Comes last, when the queue is empty, the level state is set and the screen is inactive, so a
    // handler meets a finished screen.
    if (m_onClosed != nullptr)
        m_onClosed->Invoke();
}

void RewardBoxOpener::RegisterClass(rt::Image* image)
{
    using O = RewardBoxOpener;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Runtime state is registered as not serialized, unlike the public prefab, object and icon
    // fields that are filled from outside the code.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "RewardBoxOpener", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_revealPrefab, Pub)
        .TORVO_RT_FIELD(O, m_endSkeleton, Pub)
        .TORVO_RT_FIELD(O, m_endObjectFirst, Pub)
        .TORVO_RT_FIELD(O, m_endObjectSecond, Pub)
        .TORVO_RT_FIELD(O, m_consumableIcons, Pub)
        .TORVO_RT_FIELD(O, m_currencyIcons, Pub)
        .TORVO_RT_FIELD(O, m_collectibleIcons, Pub)
        .TORVO_RT_FIELD(O, m_secondCurrencyIcons, Pub)
        .TORVO_RT_FIELD(O, m_queue, Priv)
        .TORVO_RT_FIELD(O, m_revealInstance, Priv)
        .TORVO_RT_FIELD(O, m_closable, Priv)
        .TORVO_RT_FIELD(O, m_levelStateSet, Priv)
        .field("OnClosed", &O::m_onClosed, Priv)
        .TORVO_RT_FIELD(O, m_inputHeld, Priv)
        .TORVO_RT_FIELD(O, m_openedCount, Priv)
        .staticField("Instance", &O::s_instance, rt::FieldAttr::Private)
        .staticField("IsOpen", &O::s_isOpen, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, get_Instance, S)
        .TORVO_RT_METHOD(O, get_IsOpen, S)
        .TORVO_RT_METHOD(O, add_OnClosed)
        .TORVO_RT_METHOD(O, remove_OnClosed)
        .TORVO_RT_METHOD(O, Awake)
        .TORVO_RT_METHOD(O, OnEnable)
        .TORVO_RT_METHOD(O, OnDisable)
        .TORVO_RT_METHOD(O, Open)
        .TORVO_RT_METHOD(O, Next)
        .TORVO_RT_METHOD(O, EnterLevelState)
        .TORVO_RT_METHOD(O, OnKey)
        .TORVO_RT_METHOD(O, OnRevealFinished)
        .TORVO_RT_METHOD(O, get_QueueCount)
        .TORVO_RT_METHOD(O, get_IsClosable)
        .TORVO_RT_METHOD(O, ReportEconomyEvent, S);
}
