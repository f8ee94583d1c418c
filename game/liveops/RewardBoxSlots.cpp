/*
 * Keeps a row of reward box slots whose truth is text in local progress storage: one key per slot
 * holding state and type, and one further key naming the slot being unlocked. The static
 * operations work on that storage with or without a row on screen, while the row builds its slots
 * in Awake and each slot reads its own text back in Setup. A box goes from locked to unlocking to
 * ready, either through a server-time timer filed under the slot's own key or by payment, and
 * opening it deletes the key. Taps reach the player through one shared dialog, whose confirm
 * callback leads back into the slot that opened it. Because storage, timers and visuals are
 * separate, each transition has to update them in the order shown.
 */
#include "game/liveops/RewardBoxSlots.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/ChildGridLayout.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Time.h"

namespace TE = TorvoEngine;

namespace reward_box_slots
{
using namespace reward_helpers;

// Lowercases a copy byte by byte, which is what makes the stored names compare without regard to
// case.
std::string Lower(std::string s)
{
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips blanks, tabs and line ends from both ends and keeps inner ones, so " a b " gives "a b".
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    const size_t e = s.find_last_not_of(" \t\r\n");
    // Text with nothing but whitespace has no first character to keep; without this test substr
    // would throw on npos.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits at commas and keeps empty pieces: "a,,b" gives three parts, and an empty text gives one
// empty part. Setup relies on this when it tests for at least two parts.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;)
    {
        const size_t comma = text.find(',', at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return parts;
}

// The empty default lets Setup treat a slot that was not saved like any other text that does not
// read.
rt::String* Stored(rt::String* key) { return GameProgress::GetString(key, rt::StringNew(""), GameProgress::kLocal, nullptr); }
void Store(rt::String* key, const std::string& text) { GameProgress::SetString(key, rt::StringNew(text.c_str()), GameProgress::kLocal); }
int32_t StoredInt(const char* key) { return GameProgress::GetInt(rt::StringNew(key), 0, GameProgress::kLocal, nullptr); }

// The int under a key of a configuration section; false when the section, the key or a number is missing.
bool ConfigInt(const char* section, rt::String* key, int32_t* value)
{
    ConfigData* data = GameConfiguration::GetSection(rt::StringNew(section));
    if (data == nullptr || !data->HasKey(key))
        return false;
    // The number is read strictly: surrounding blanks are dropped, but "90s" fails because parsing
    // stops before the end. On failure the caller's value stays untouched, so callers can preset a
    // default.
    const std::string text = Trim(rt::StringToUtf8(data->GetValue(key)));
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll saturates on overflow, so a number too long even for 64 bits lands outside the int
    // range and is rejected here too.
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Builds the "state,type" text that Setup splits again. The state indexes the name table directly,
// so it must be 0 to 3.
std::string StateText(int32_t state, int32_t type)
{
    return std::string(RewardBoxSlotManager::kStateNames[state]) + "," + rt::StringToUtf8(RewardBoxSlotManager::TypeName(type));
}

// Turns a timer manager that is missing or no longer alive into nullptr, so callers need only a
// null test.
SessionTimerManager* Timers()
{
    SessionTimerManager* timers = Singleton<SessionTimerManager>::get_Instance();
    return Alive(timers) ? timers : nullptr;
}

// Falls back to the key itself when the manager, the entry or its text is missing, so a label
// shows something readable instead of failing.
rt::String* Localized(const char* key)
{
    LocalizationManager* texts = Singleton<LocalizationManager>::get_Instance();
    if (!Alive(texts))
        return rt::StringNew(key);
    LocalizationEntry* entry = texts->GetEntry(rt::StringNew(key), texts->get_CurrentLanguage());
    return entry != nullptr && entry->m_text != nullptr ? entry->m_text : rt::StringNew(key);
}

// Accepts a null array and skips texts that are gone, because a slot prefab may lack some of the
// labels.
void SetTexts(rt::Array<TE::TextMesh*>* texts, rt::String* text)
{
    for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
        if (Alive((*texts)[i]))
            (*texts)[i]->set_text(text);
}

void SetRendererEnabled(TE::Renderer* renderer, bool on)
{
    if (Alive(renderer))
        renderer->set_enabled(on);
}
} // namespace reward_box_slots

using namespace reward_box_slots;
using namespace reward_helpers;

// ---------------------------------------------------------------------------------------------------------
// The row's static operations

rt::String* RewardBoxSlotManager::TypeName(int32_t type) { return RewardBoxOpener::TypeName(type); }

// Reads a type by name first, ignoring case and outer blanks, then as a single digit from 0 to 6.
// " 3 " gives 3, while "7" and "12" give -1 unless they are names.
int32_t RewardBoxSlotManager::ParseType(const std::string& name)
{
    const std::string n = Lower(Trim(name));
    for (int32_t t = 0; t < 7; ++t)
        if (n == Lower(RewardBoxOpener::kTypeNames[t]))
            return t;
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '6')
        return n[0] - '0';
    return -1;
}

// Works like ParseType for the four states: a name or a digit from 0 to 3, otherwise -1.
int32_t RewardBoxSlotManager::ParseState(const std::string& name)
{
    const std::string n = Lower(Trim(name));
    for (int32_t s = 0; s < 4; ++s)
        if (n == Lower(kStateNames[s]))
            return s;
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '3')
        return n[0] - '0';
    return -1;
}

// The same key serves three purposes: it holds the slot's saved text, identifies its timer, and is
// the value stored under the unlocking key. Changing its format would cut existing saves off from
// their slots.
rt::String* RewardBoxSlotManager::SlotKey(int32_t index)
{
    char key[48];
    std::snprintf(key, sizeof key, kSlotKeyFormat, index);
    return rt::StringNew(key);
}

// Only the presence of the key counts here. It is what limits the row to one timed unlock at once.
bool RewardBoxSlotManager::IsAnyUnlocking() { return GameProgress::HasKey(RT_STR(kUnlockingKey), GameProgress::kLocal, nullptr); }

// Tests for presence without reading the text, which is why Setup deletes the key of a slot whose
// text turns out unreadable.
bool RewardBoxSlotManager::IsSlotOccupied(int32_t index)
{
    return GameProgress::HasKey(SlotKey(index), GameProgress::kLocal, nullptr);
}

// With a slot count of zero the loop finds no free slot and the row counts as full.
bool RewardBoxSlotManager::AreAllSlotsFull()
{
    const int32_t count = SearchCount();
    for (int32_t i = 0; i < count; ++i)
        if (!IsSlotOccupied(i))
            return false;
    return true;
}

// Multiplies in double before rounding down; 1.5 hours gives 5400 seconds.
int32_t RewardBoxSlotManager::HoursToSeconds(float hours)
{
    return static_cast<int32_t>(std::floor(static_cast<double>(hours) * 3600.0));
}

// A positive configured value is taken as seconds; a missing, malformed or non-positive one falls
// back to the table of hours. Type 0 then takes 8 hours, or 28800 seconds, and a type outside 0 to
// 6 takes 72 hours.
int32_t RewardBoxSlotManager::UnlockSeconds(int32_t type)
{
    int32_t configured = 0;
    if (ConfigInt(kUnlockTimeSection, TypeName(type), &configured) && configured > 0)
        return configured;
    static constexpr float kHours[7] = {8, 24, 48, 2, 4, 16, 28};
    return HoursToSeconds(type >= 0 && type < 7 ? kHours[type] : 72.0f);
}

// Prices the remaining wait at an hourly rate, 15 when none is configured. Eight hours left at 15
// costs 120, and 5400 seconds cost 22 because 22.5 is cut down by the final cast.
int32_t RewardBoxSlotManager::SkipCost(int32_t type, float secondsLeft)
{
    int32_t rate = 0;
    if (!ConfigInt(kSkipCostSection, TypeName(type), &rate) || rate <= 0)
        rate = 15;
    float cost = secondsLeft / 3600.0f * static_cast<float>(rate);
    // Written as a negated comparison so that a NaN also ends up at the minimum. Five minutes at
    // rate 15 come to 1.25 and are raised to 2.
    if (!(cost >= 2.0f))
        cost = 2.0f;
    // Capping before the cast keeps a huge time left from overflowing the int.
    if (cost > 9999.0f)
        cost = 9999.0f;
    return static_cast<int32_t>(cost);
}

// Returns null when there is no game data, no list, or no entry for the type, so callers have to
// check the prefab before making a copy.
TE::GameObject* RewardBoxSlotManager::GetBoxPrefab(int32_t type)
{
    GameData* data = Data();
    rt::List<TE::GameObject*>* boxes = data != nullptr ? data->m_boxPrefabs : nullptr;
    return boxes != nullptr && type >= 0 && type < boxes->get_Count() ? boxes->get_Item(type) : nullptr;
}

// Writes a locked slot with the marker as a third part. Setup looks for that marker to play the
// arrival animation once and then rewrites the text without it.
void RewardBoxSlotManager::SaveSlot(int32_t index, int32_t type)
{
    Store(SlotKey(index), StateText(static_cast<int32_t>(RewardBoxSlotState::Locked), type) + "," + kNewMarker);
}

void RewardBoxSlotManager::AddBox(int32_t type)
{
    // Before any row was made the stored slots are searched over the default count, so a box won then
    // lands in a free stored slot; the pending offer is only for a full row.
    const int32_t count = SearchCount();
    int32_t free = -1;
    for (int32_t i = 0; i < count && free < 0; ++i)
        if (!IsSlotOccupied(i))
            free = i;
    if (free < 0)
    {
        // Only one offer is kept, so a second box won with a full row replaces the first. The next
        // row to wake up picks it up in Awake.
        s_pendingBoxType = type;
        return;
    }
    SaveSlot(free, type);
    // The running total is kept in storage even when analytics is off, so later events carry the
    // full count.
    const int32_t received = StoredInt(kReceivedKey) + 1;
    GameProgress::SetInt(RT_STR(kReceivedKey), received, GameProgress::kLocal);
    if (AnalyticsOn())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(RT_STR("box_type"), TypeName(type));
        parameters->set_Item(RT_STR("received"), Decimal(received));
        AnalyticsEvents::LogEvent(RT_STR(kReceivedEvent), parameters);
    }
    RefreshFullIndicator();
}

// Does nothing without a living row; Awake computes the indicator itself when the next row
// appears.
void RewardBoxSlotManager::RefreshFullIndicator()
{
    if (Alive(s_instance))
        s_instance->ShowFullIndicator(AreAllSlotsFull());
}

// Tries to begin a timed unlock. Returns -1 when another slot is already unlocking, with nothing
// changed; 1 when a timer already exists under this slot's key; and 0 otherwise.
int32_t RewardBoxSlotManager::TryStartUnlock(int32_t index, int32_t type, rt::Object* callback)
{
    if (IsAnyUnlocking())
        return -1;
    rt::String* key = SlotKey(index);
    Store(key, StateText(static_cast<int32_t>(RewardBoxSlotState::Unlocking), type));
    SessionTimerManager* timers = Timers();
    // An existing timer keeps its end time, and the passed callback is not attached to it.
    // StartUnlock handles this result by running OnTimersLoaded, which adds the listener.
    if (timers != nullptr && timers->HasTimer(key))
        return 1;
    // The end is computed from server time, so changing the device clock does not shorten the
    // wait.
    if (timers != nullptr)
        timers->CreateTimer(key, timers->ServerNow().AddSeconds(UnlockSeconds(type)),
                            rt::As<TimerSecondsCallback>(callback));
    // The value is the slot's key and not just a flag, so that OnBoxUnlocked can tell whose unlock
    // has ended.
    GameProgress::SetString(RT_STR(kUnlockingKey), key, GameProgress::kLocal);
    RefreshFullIndicator();
    return 0;
}

void RewardBoxSlotManager::OnBoxUnlocked(rt::String* slotKey, int32_t type, int32_t cost)
{
    rt::String* unlocking = GameProgress::GetString(RT_STR(kUnlockingKey), nullptr, GameProgress::kLocal, nullptr);
    // The unlocking key is released only if it names this slot. Paying to open slot 2 while slot 0
    // counts down must leave slot 0's claim in place, or a second timed unlock could start beside
    // it.
    if (unlocking != nullptr && rt::StringEquals(unlocking, slotKey))
        GameProgress::DeleteKey(RT_STR(kUnlockingKey), GameProgress::kLocal);
    if (Alive(s_instance))
        LogBoxUnlocked(type, cost, RT_STR(kTimerSource));
}

void RewardBoxSlotManager::LogBoxUnlocked(int32_t type, int32_t cost, rt::String* source)
{
    // As with received boxes, the total grows before the analytics check and so does not depend on
    // it.
    const int32_t unlocked = StoredInt(kUnlockedKey) + 1;
    GameProgress::SetInt(RT_STR(kUnlockedKey), unlocked, GameProgress::kLocal);
    if (!AnalyticsOn())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(RT_STR("box_type"), TypeName(type));
    parameters->set_Item(RT_STR("unlocked"), Decimal(unlocked));
    parameters->set_Item(RT_STR("cost"), Decimal(cost));
    parameters->set_Item(RT_STR("source"), source);
    AnalyticsEvents::LogEvent(RT_STR(kUnlockedEvent), parameters);
}

// ---------------------------------------------------------------------------------------------------------
// The row

void RewardBoxSlotManager::Ctor()
{
    GameBehaviour::Ctor();
    m_slotCount = kDefaultSlotCount;
}

void RewardBoxSlotManager::Awake()
{
    // Set before the slots are built, so static calls such as RefreshFullIndicator already find
    // this row.
    s_instance = this;
    auto* slots = rt::NewObject<rt::List<RewardBoxSlot*>>();
    for (int32_t i = 0; i < m_slotCount && Alive(m_slotPrefab); ++i)
    {
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_slotPrefab));
        if (!Alive(copy))
            continue;
        char name[32];
        std::snprintf(name, sizeof name, kSlotNameFormat, i + 1);
        copy->set_name(rt::StringNew(name));
        copy->get_transform()->SetParent(get_transform(), false);
        RewardBoxSlot* slot = copy->GetComponent<RewardBoxSlot>();
        if (!Alive(slot))
            continue;
        slot->m_manager = this;
        // Passes false and no type, so the slot takes both state and type from what is stored
        // under its index.
        slot->Setup(false, i, -1);
        slots->Add(slot);
    }
    m_slots = slots->ToArray();
    // Counts the slots really built, which is fewer than m_slotCount when a copy fails or carries
    // no RewardBoxSlot.
    s_slotCount = m_slots->Length();
    if (ChildGridLayout* grid = get_gameObject()->GetComponent<ChildGridLayout>(); Alive(grid))
        grid->Layout();
    // Comes after the grid layout because it copies the last slot's position, which the layout may
    // still change.
    if (Alive(m_fullIndicator) && m_slots->Length() > 0)
        m_fullIndicator->get_transform()->set_position((*m_slots)[m_slots->Length() - 1]->get_transform()->get_position());
    ShowFullIndicator(AreAllSlotsFull());
    if (s_pendingBoxType != -1)
    {
        const int32_t type = s_pendingBoxType;
        // Cleared before the dialog is made, so a pending box is offered once and not again by a
        // later row.
        s_pendingBoxType = -1;
        GameData* data = Data();
        if (data != nullptr && Alive(data->m_boxUnlockDialogPrefab))
        {
            BoxUnlockPopup* popup = BoxUnlockPopup::Make(data->m_boxUnlockDialogPrefab);
            popup->Open();
            popup->SetMode(3);
            popup->SetConfirmCallback(
                rt::NewDelegate<GameAction, &RewardBoxSlotManager::OnPendingPurchase>(this));
            // The pending box has no timer, so its price covers the full unlock time: a type that
            // takes 8 hours costs 120 at the default rate of 15.
            const float seconds = static_cast<float>(UnlockSeconds(type));
            popup->Configure(SkipCost(type, seconds), seconds, GetBoxPrefab(type), type);
            m_unlockDialog = popup;
        }
    }
}

void BoxUnlockPopup::Open()
{
    m_isOpen = true;
    get_gameObject()->SetActive(true);
}

void BoxUnlockPopup::Configure(int32_t cost, float seconds, TE::GameObject* boxPrefab, int32_t type)
{
    m_cost = cost;
    m_seconds = seconds;
    m_boxPrefab = boxPrefab;
    m_type = type;
}

void BoxUnlockPopup::Confirm()
{
    if (!m_isOpen)
        return;
    // Cleared before the callback runs, so a second confirm, even one made from inside the
    // callback, does nothing until Open is called again.
    m_isOpen = false;
    if (m_confirm != nullptr)
        m_confirm->Invoke();
}

// Copies the prefab and adds the popup component if the copy has none, so the prefab may be pure
// artwork. The prefab itself must be valid; both callers check that first.
BoxUnlockPopup* BoxUnlockPopup::Make(TE::GameObject* prefab)
{
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    auto* popup = made->GetComponent<BoxUnlockPopup>();
    return Alive(popup) ? popup : made->AddComponent<BoxUnlockPopup>();
}

void RewardBoxSlotManager::OnDestroy()
{
    // Clears the shared pointer only if it still points here; a newer row may have taken it over
    // in its own Awake.
    if (s_instance == this)
        s_instance = nullptr;
}

// Returns null before Awake has built the row and for an index outside it.
RewardBoxSlot* RewardBoxSlotManager::GetSlot(int32_t index)
{
    return m_slots != nullptr && index >= 0 && index < m_slots->Length() ? (*m_slots)[index] : nullptr;
}

void RewardBoxSlotManager::ShowFullIndicator(bool shown) { SetActive(m_fullIndicator, shown); }

// One dialog serves every slot. A dialog still held is reused and its callback, price and type are
// all replaced, so a confirm goes to the slot that asked last.
void RewardBoxSlotManager::ShowUnlockDialog(int32_t type, int32_t cost, float seconds, GameAction* confirm, int32_t mode)
{
    if (IsVariantBuild() || !Alive(m_unlockDialogPrefab))
        return;
    if (m_unlockDialog == nullptr)
        m_unlockDialog = BoxUnlockPopup::Make(m_unlockDialogPrefab);
    m_unlockDialog->Open();
    m_unlockDialog->SetMode(mode);
    m_unlockDialog->SetConfirmCallback(confirm);
    m_unlockDialog->Configure(cost, seconds, GetBoxPrefab(type), type);
}

void RewardBoxSlotManager::ConfirmUnlockDialog()
{
    BoxUnlockPopup* popup = m_unlockDialog;
    if (popup == nullptr)
        return;
    // The callback runs while m_unlockDialog is still set, because PayAndOpen and
    // OnPendingPurchase read the price from it. Closing first would take that price away.
    popup->Confirm();
    DeclineUnlockDialog();
}

void RewardBoxSlotManager::DeclineUnlockDialog()
{
    if (m_unlockDialog == nullptr)
        return;
    // The object may already be gone while the pointer is still set, so destruction is conditional
    // but the pointer is cleared either way.
    if (Alive(m_unlockDialog))
        TE::Object::Destroy(m_unlockDialog->get_gameObject());
    m_unlockDialog = nullptr;
}

// Confirm callback of the pending offer: it pays the price in the dialog and shows the box
// straight away, without using a slot. Nothing is shown or logged if the balance does not cover
// the cost.
void RewardBoxSlotManager::OnPendingPurchase()
{
    if (m_unlockDialog == nullptr)
        return;
    const int32_t cost = m_unlockDialog->get_Cost();
    const int32_t type = m_unlockDialog->m_type;
    if (!GameProgress::TrySpendBalance(cost))
        return;
    if (GameData* data = Data())
        PlayOneShot(rt::As<TE::GameObject>(data->m_purchaseSound));
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    DailyChallengeBox::ShowRewardBox(type, 1, Alive(camera) ? camera->get_transform() : nullptr, nullptr,
                                     RewardBoxSource{RT_STR(kPendingSource), Decimal(cost), 2});
    LogBoxUnlocked(type, cost, RT_STR(kPendingSource));
}

// ---------------------------------------------------------------------------------------------------------
// One slot

void RewardBoxSlot::Ctor()
{
    GameBehaviour::Ctor();
    m_boxType = -1;
}

void RewardBoxSlot::CacheReferences()
{
    // The lookup runs once per slot. Later Setup calls keep the references found the first time.
    if (m_referencesCached)
        return;
    m_referencesCached = true;
    if (Alive(m_occupiedRoot))
    {
        TE::Transform* root = m_occupiedRoot->get_transform();
        m_costGroup = ChildObject(root, kCostGroupChild);
        m_timeGroup = ChildObject(root, kTimeGroupChild);
        m_boxHolder = ChildObject(root, kBoxHolderChild);
        if (TE::GameObject* status = ChildObject(root, kStatusChild))
            m_statusTexts = status->GetComponentsInChildren<TE::TextMesh>(true);
    }
    if (Alive(m_timeGroup))
    {
        TE::Transform* time = m_timeGroup->get_transform();
        if (TE::GameObject* locked = ChildObject(time, kLockedIconChild))
            m_lockedIcon = locked->GetComponent<TE::Renderer>();
        if (TE::GameObject* unlocking = ChildObject(time, kUnlockingIconChild))
            m_unlockingIcon = unlocking->GetComponent<TE::Renderer>();
        if (TE::GameObject* label = ChildObject(time, kLabelChild))
            m_timeTexts = label->GetComponentsInChildren<TE::TextMesh>(true);
    }
    if (Alive(m_costGroup))
        m_costTexts = m_costGroup->GetComponentsInChildren<TE::TextMesh>(true);
    // Puts the visuals into a known state before any save is read. This also sets m_boxType to -1,
    // so Setup assigns its type only after this method returns.
    SetState(static_cast<int32_t>(RewardBoxSlotState::Empty));
}

// Ties the slot to an index and gives it a state. A new box is saved as locked at once; otherwise
// the stored text decides, so "2,3" gives state 2 and type 3 when read through the digit form.
void RewardBoxSlot::Setup(bool isNew, int32_t index, int32_t type)
{
    CacheReferences();
    m_boxType = type;
    m_slotIndex = index;
    m_saveKey = RewardBoxSlotManager::SlotKey(index);
    m_timerFoundAtLoad = false;
    if (isNew)
    {
        RewardBoxSlotManager::SaveSlot(index, type);
        SetState(static_cast<int32_t>(RewardBoxSlotState::Locked));
        return;
    }
    const std::string text = rt::StringToUtf8(Stored(m_saveKey));
    const std::vector<std::string> parts = Split(text);
    int32_t state = static_cast<int32_t>(RewardBoxSlotState::Empty);
    if (parts.size() >= 2)
    {
        m_boxType = RewardBoxSlotManager::ParseType(parts[1]);
        const int32_t parsed = RewardBoxSlotManager::ParseState(parts[0]);
        state = parsed >= 0 ? parsed : state;
        if (parts.size() > 2 && Lower(Trim(parts[2])) == RewardBoxSlotManager::kNewMarker && m_boxType >= 0)
        {
            // The animation plays while the marker is present, and the text is then stored without
            // it, so reloading the row does not replay it.
            PlayNewBoxAnimation();
            Store(m_saveKey, StateText(state, m_boxType));
        }
    }
    // A type or state that does not read empties the slot, even if the other half was fine.
    if (m_boxType < 0 || (parts.size() >= 2 && RewardBoxSlotManager::ParseState(parts[0]) < 0))
        state = static_cast<int32_t>(RewardBoxSlotState::Empty);
    SetState(state);
    if (state == static_cast<int32_t>(RewardBoxSlotState::Empty))
    {
        // An empty text is the normal case of an unused slot and is not worth a warning.
        if (!text.empty())
            TE::Debug::LogWarning(rt::StringNew(("RewardBoxSlot: the stored slot text \"" + text +
                                                 "\" does not read; the slot is empty")
                                                    .c_str()));
        // Removing the key keeps storage in step with the screen; otherwise IsSlotOccupied would
        // still count this slot as taken.
        GameProgress::DeleteKey(m_saveKey, GameProgress::kLocal);
        return;
    }
    // Timers may load later than the row. Until they do, the slot shows its stored state, and the
    // event brings it up to date.
    if (SessionTimerManager* timers = Timers(); timers != nullptr && timers->get_TimersLoaded())
        OnTimersLoaded();
    else if (timers != nullptr)
        timers->add_TimersLoadedEvent(rt::NewDelegate<GameAction, &RewardBoxSlot::OnTimersLoaded>(this));
}

// Reconnects the slot to a timer from an earlier session: it listens for the end again and makes
// both storage and visuals say unlocking. Without a timer the stored state stands. StartUnlock
// also calls this when a timer already exists.
void RewardBoxSlot::OnTimersLoaded()
{
    SessionTimerManager* timers = Timers();
    if (timers == nullptr)
        return;
    timers->remove_TimersLoadedEvent(rt::NewDelegate<GameAction, &RewardBoxSlot::OnTimersLoaded>(this));
    m_timerFoundAtLoad = timers->HasTimer(m_saveKey);
    if (!m_timerFoundAtLoad)
        return;
    timers->AddTimerListener(m_saveKey, rt::NewDelegate<TimerSecondsCallback, &RewardBoxSlot::MarkReady>(this));
    Store(m_saveKey, StateText(static_cast<int32_t>(RewardBoxSlotState::Unlocking), m_boxType));
    SetState(static_cast<int32_t>(RewardBoxSlotState::Unlocking));
}

// Takes back both subscriptions so that the timer manager does not call a destroyed slot. The
// timer itself keeps running for the next row to find.
void RewardBoxSlot::OnDestroy()
{
    if (SessionTimerManager* timers = Timers(); timers != nullptr && m_saveKey != nullptr)
    {
        timers->remove_TimersLoadedEvent(rt::NewDelegate<GameAction, &RewardBoxSlot::OnTimersLoaded>(this));
        if (timers->HasTimer(m_saveKey))
            timers->RemoveTimerListener(m_saveKey, rt::NewDelegate<TimerSecondsCallback, &RewardBoxSlot::MarkReady>(this));
    }
}

// A running timer comes first, with negative values raised to zero. A locked slot without a timer
// reports its full unlock time, which is what its label and price are based on; other states
// report zero.
float RewardBoxSlot::GetTimeLeft()
{
    SessionTimerManager* timers = Timers();
    // m_saveKey is still null when CacheReferences sets the first state and the labels ask for the
    // time, so the null test is needed.
    if (m_saveKey != nullptr && timers != nullptr && timers->HasTimer(m_saveKey))
        return std::min(std::max(timers->GetTimeLeft(m_saveKey), 0.0f), FLT_MAX);
    if (m_state == static_cast<int32_t>(RewardBoxSlotState::Locked))
        return static_cast<float>(RewardBoxSlotManager::UnlockSeconds(m_boxType));
    return 0.0f;
}

void RewardBoxSlot::OnTap()
{
    SessionTimerManager* timers = Timers();
    // Taps are ignored until server time is known, since timers are created from it.
    if (timers == nullptr || timers->ServerNowSeconds() == 0)
        return;
    char line[96];
    // The mask keeps the lookup inside the four state names whatever m_state holds.
    std::snprintf(line, sizeof line, "RewardBoxSlot: tap on slot %d in state %s", m_slotIndex,
                  RewardBoxSlotManager::kStateNames[m_state & 3]);
    TE::Debug::Log(rt::StringNew(line));
    switch (static_cast<RewardBoxSlotState>(m_state))
    {
    case RewardBoxSlotState::Ready:
    {
        const int32_t index = m_slotIndex;
        OpenBox();
        // Cancels the reminder scheduled in StartUnlock, using the same base and slot index, since
        // the box is already open.
        NotificationScheduler::Cancel(RewardBoxSlotManager::kNotificationBase, index);
        break;
    }
    case RewardBoxSlotState::Unlocking: ShowUnlockPopup(0); break;
    // A locked slot offers a timed start (2) when nothing else is unlocking, and otherwise only
    // immediate payment (1). Mode 0 pays off the rest of this slot's own wait.
    case RewardBoxSlotState::Locked: ShowUnlockPopup(RewardBoxSlotManager::IsAnyUnlocking() ? 1 : 2); break;
    default: break;
    }
}

void RewardBoxSlot::ShowUnlockPopup(int32_t mode)
{
    // Forgets any earlier payment, so a box that is later unlocked by waiting is reported with
    // cost 0.
    m_paidCost = 0;
    const float left = GetTimeLeft();
    const int32_t cost = RewardBoxSlotManager::SkipCost(m_boxType, left);
    GameAction* confirm = mode == 2   ? rt::NewDelegate<GameAction, &RewardBoxSlot::OnUnlockConfirmed2>(this)
                          : mode == 1 ? rt::NewDelegate<GameAction, &RewardBoxSlot::OnUnlockConfirmed1>(this)
                                      : rt::NewDelegate<GameAction, &RewardBoxSlot::OnUnlockConfirmed0>(this);
    if (Alive(m_manager))
        m_manager->ShowUnlockDialog(m_boxType, cost, left, confirm, mode);
}

void RewardBoxSlot::OnUnlockConfirmed0() { PayAndOpen(); }
void RewardBoxSlot::OnUnlockConfirmed1() { PayAndOpen(); }
void RewardBoxSlot::OnUnlockConfirmed2() { StartUnlock(); }

void RewardBoxSlot::PayAndOpen()
{
    // Charges the price held by the dialog, because the time left keeps falling while it is open
    // and a fresh calculation could differ from what the player saw. Without a dialog the price is
    // worked out now.
    const int32_t cost = Alive(m_manager) && m_manager->m_unlockDialog != nullptr
                             ? m_manager->m_unlockDialog->get_Cost()
                             : RewardBoxSlotManager::SkipCost(m_boxType, GetTimeLeft());
    if (!GameProgress::TrySpendBalance(cost))
        return;
    // Must be set before MarkReady and OpenBox, which both pass it on as the cost.
    m_paidCost = cost;
    if (GameData* data = Data())
        PlayOneShot(rt::As<TE::GameObject>(data->m_purchaseSound));
    // Has to precede OpenBox: it needs the save key to still exist, and it releases the unlocking
    // key if this slot held it.
    MarkReady(0);
    OpenBox();
}

// Starts the timed unlock. A refusal leaves the slot as it was, and an existing timer is adopted
// without scheduling another notification.
void RewardBoxSlot::StartUnlock()
{
    const int32_t result = RewardBoxSlotManager::TryStartUnlock(
        m_slotIndex, m_boxType, rt::NewDelegate<TimerSecondsCallback, &RewardBoxSlot::MarkReady>(this));
    if (result < 0)
        return;
    if (result == 1)
    {
        OnTimersLoaded();
        return;
    }
    SetState(static_cast<int32_t>(RewardBoxSlotState::Unlocking));
    // GetTimeLeft now reads the timer just created, and adding it to the device's own clock gives
    // the local time for the reminder.
    NotificationScheduler::Schedule(Localized(kNotificationTitle), Localized(kNotificationBody),
                                    rt::DateTime::get_Now().AddSeconds(GetTimeLeft()),
                                    RewardBoxSlotManager::kNotificationBase, m_slotIndex);
}

// Runs when the timer ends or after a payment; the argument is unused and only fits the timer
// callback's signature.
void RewardBoxSlot::MarkReady(int32_t)
{
    // A slot emptied in the meantime has no key and must not be written back as ready. The unlock
    // is still reported below, which also frees the unlocking key.
    if (GameProgress::HasKey(m_saveKey, GameProgress::kLocal, nullptr))
    {
        Store(m_saveKey, StateText(static_cast<int32_t>(RewardBoxSlotState::Ready), m_boxType));
        SetState(static_cast<int32_t>(RewardBoxSlotState::Ready));
    }
    RewardBoxSlotManager::OnBoxUnlocked(m_saveKey, m_boxType, m_paidCost);
}

// Ends the box's life in this slot: the timer goes first, then the saved text, then the reward box
// is shown and the visuals are emptied.
void RewardBoxSlot::OpenBox()
{
    if (SessionTimerManager* timers = Timers(); timers != nullptr && timers->HasTimer(m_saveKey))
        timers->RemoveTimer(m_saveKey);
    GameProgress::DeleteKey(m_saveKey, GameProgress::kLocal);
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // Uses m_boxType before SetState resets it to -1; swapping the two would show a box of no
    // type.
    DailyChallengeBox::ShowRewardBox(m_boxType, 1, Alive(camera) ? camera->get_transform() : nullptr, nullptr,
                                     RewardBoxSource{RT_STR(kOpenSource), Decimal(m_paidCost), 2});
    SetState(static_cast<int32_t>(RewardBoxSlotState::Empty));
    // Runs after the key is deleted, since fullness is judged from storage.
    RewardBoxSlotManager::RefreshFullIndicator();
}

// Changes the slot's memory and visuals only; callers write storage themselves. It can be called
// repeatedly with the same state.
void RewardBoxSlot::SetState(int32_t state)
{
    m_state = state;
    const auto s = static_cast<RewardBoxSlotState>(state);
    if (s == RewardBoxSlotState::Empty)
        m_boxType = -1;
    SetActive(m_occupiedRoot, s != RewardBoxSlotState::Empty);
    SetActive(m_emptyRoot, s == RewardBoxSlotState::Empty);
    SetActive(m_readyMarker, s == RewardBoxSlotState::Ready);
    SetActive(m_costGroup, s == RewardBoxSlotState::Unlocking);
    SetActive(m_timeGroup, s != RewardBoxSlotState::Ready);
    SetRendererEnabled(m_lockedIcon, s == RewardBoxSlotState::Locked);
    SetRendererEnabled(m_unlockingIcon, s == RewardBoxSlotState::Unlocking);
    if (Alive(m_boxHolder))
    {
        TE::Transform* holder = m_boxHolder->get_transform();
        const bool big = s == RewardBoxSlotState::Locked || s == RewardBoxSlotState::Ready;
        // The box is enlarged and centred when locked or ready, and drawn at normal size and 0.1
        // higher while unlocking, when the cost group is also visible.
        holder->set_localScale(big ? TE::Vector3{1.2f, 1.2f, 1.2f} : TE::Vector3{1.0f, 1.0f, 1.0f});
        holder->set_localPosition(big ? TE::Vector3{0.0f, 0.0f, 0.0f} : TE::Vector3{0.0f, 0.1f, 0.0f});
        // A model is created only in an empty holder, so going from locked to unlocking to ready
        // keeps the same one instead of stacking copies.
        if (m_boxType >= 0 && holder->get_childCount() == 0 && s != RewardBoxSlotState::Empty)
        {
            if (TE::GameObject* prefab = RewardBoxSlotManager::GetBoxPrefab(m_boxType); Alive(prefab))
            {
                auto* box = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
                box->get_transform()->SetParent(holder, false);
                box->get_transform()->set_localPosition(TE::Vector3{});
                box->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
                box->get_transform()->set_localRotation(TE::Quaternion::get_identity());
            }
        }
        else if (s == RewardBoxSlotState::Empty)
            for (int32_t i = holder->get_childCount() - 1; i >= 0; --i)
                TE::Object::Destroy(holder->GetChild(i)->get_gameObject());
    }
    SetTexts(m_statusTexts, s == RewardBoxSlotState::Unlocking && m_unlockingTextKey != nullptr
                                ? Localized(rt::StringToUtf8(m_unlockingTextKey).c_str())
                                : rt::StringNew(""));
    RefreshLabels();
}

// Reads the time left once for both labels, so the price matches the time shown, then sets the
// next refresh one second ahead.
void RewardBoxSlot::RefreshLabels()
{
    const float left = GetTimeLeft();
    SetTexts(m_timeTexts, FormatTimeLeft(static_cast<int32_t>(left)));
    char cost[16];
    std::snprintf(cost, sizeof cost, kCostFormat, RewardBoxSlotManager::SkipCost(m_boxType, left));
    SetTexts(m_costTexts, rt::StringNew(cost));
    m_nextRefresh = TE::Time::get_realtimeSinceStartup() + 1.0f;
}

// Limits the text rebuilding to about once a second; state changes refresh the labels at once
// through SetState.
void RewardBoxSlot::Update()
{
    if (TE::Time::get_realtimeSinceStartup() >= m_nextRefresh)
        RefreshLabels();
}

void RewardBoxSlot::PlayNewBoxAnimation()
{
    m_playedNewBox = true;
    if (!Alive(m_newBoxAnimation))
        return;
    // Moves the animation out of the slot first, while get_parent still returns the row. Once the
    // slot itself moves below, that call would give the new parent instead.
    m_newBoxAnimation->get_transform()->SetParent(get_transform()->get_parent(), true);
    if (Alive(m_newBoxParent))
        get_transform()->SetParent(m_newBoxParent, true);
    m_newBoxAnimation->AddAnimation(0, RT_STR(kNewBoxAnimation), false, 0.0f);
    // Advances the animation right away, so the slot does not wait for the next regular update to
    // show its start.
    m_newBoxAnimation->UpdateState(TE::Time::get_deltaTime());
}

// Shows at most two units and leaves out a zero second one: 5400 gives "1h 30m", 7200 gives "2h",
// 90 gives "1m 30s" and 0 gives "0s". Seconds are dropped once there are hours, so 3605 gives
// "1h".
rt::String* RewardBoxSlot::FormatTimeLeft(int32_t x)
{
    const int32_t h = x / 3600;
    const int32_t m = (x % 3600) / 60;
    const int32_t s = x % 60;
    char text[32];
    if (h > 0 && m > 0)
        std::snprintf(text, sizeof text, "%dh %dm", h, m);
    else if (h > 0)
        std::snprintf(text, sizeof text, "%dh", h);
    else if (m > 0 && s > 0)
        std::snprintf(text, sizeof text, "%dm %ds", m, s);
    else if (m > 0)
        std::snprintf(text, sizeof text, "%dm", m);
    else
        std::snprintf(text, sizeof text, "%ds", s);
    return rt::StringNew(text);
}

// ---------------------------------------------------------------------------------------------------------
// Registration

void RewardBoxSlotManager::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Fields holding runtime state are marked as not serialized, which keeps them apart from the
    // public ones set up on the prefab.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<RewardBoxSlotState>(image, game::kGameNamespace, "RewardBoxSlotState", rt::TypeAttr::Public)
        .value("Empty", RewardBoxSlotState::Empty)
        .value("Locked", RewardBoxSlotState::Locked)
        .value("Unlocking", RewardBoxSlotState::Unlocking)
        .value("Ready", RewardBoxSlotState::Ready);
    using Q = BoxUnlockPopup;
    rt::ClassBuilder<Q, GameBehaviour>(image, game::kGameNamespace, "BoxUnlockPopup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(Q, m_type, Pub)
        .TORVO_RT_FIELD(Q, m_cost, Pub)
        .TORVO_RT_FIELD(Q, m_seconds, Pub)
        .TORVO_RT_FIELD(Q, m_mode, Pub)
        .TORVO_RT_FIELD(Q, m_boxPrefab, Pub)
        .TORVO_RT_FIELD(Q, m_confirm, Pub)
        .TORVO_RT_FIELD(Q, m_isOpen, Pub)
        .constructor<&Q::Ctor>()
        .TORVO_RT_METHOD(Q, Open)
        .TORVO_RT_METHOD(Q, SetMode)
        .TORVO_RT_METHOD(Q, SetConfirmCallback)
        .TORVO_RT_METHOD(Q, Configure)
        .TORVO_RT_METHOD(Q, get_Cost)
        .TORVO_RT_METHOD(Q, Confirm);
    using M = RewardBoxSlotManager;
    // The static fields are registered along with the instance ones because the pending box, the
    // current row and its count outlive any single row object.
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "RewardBoxSlotManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_slotPrefab, Pub)
        .TORVO_RT_FIELD(M, m_slotCount, Pub)
        .TORVO_RT_FIELD(M, m_unlockDialogPrefab, Pub)
        .TORVO_RT_FIELD(M, m_fullIndicator, Pub)
        .TORVO_RT_FIELD(M, m_unlockDialog, Priv)
        .TORVO_RT_FIELD(M, m_slots, Priv)
        .TORVO_RT_STATIC_FIELD(M, s_pendingBoxType, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(M, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(M, s_slotCount, rt::FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, AddBox, S)
        .TORVO_RT_METHOD(M, AddReward, S)
        .TORVO_RT_METHOD(M, IsAnyUnlocking, S)
        .TORVO_RT_METHOD(M, IsSlotOccupied, S)
        .TORVO_RT_METHOD(M, AreAllSlotsFull, S)
        .TORVO_RT_METHOD(M, SlotKey, S)
        .TORVO_RT_METHOD(M, GetSlotKey, S)
        .TORVO_RT_METHOD(M, UnlockSeconds, S)
        .TORVO_RT_METHOD(M, SkipCost, S)
        .TORVO_RT_METHOD(M, HoursToSeconds, S)
        .TORVO_RT_METHOD(M, GetBoxPrefab, S)
        .TORVO_RT_METHOD(M, SaveSlot, S)
        .TORVO_RT_METHOD(M, TryStartUnlock, S)
        .TORVO_RT_METHOD(M, OnBoxUnlocked, S)
        .TORVO_RT_METHOD(M, LogBoxUnlocked, S)
        .TORVO_RT_METHOD(M, RefreshFullIndicator, S)
        .TORVO_RT_METHOD(M, IsShowingBoxDialog)
        .TORVO_RT_METHOD(M, get_IsBusy)
        .TORVO_RT_METHOD(M, ShowFullIndicator)
        .TORVO_RT_METHOD(M, ShowUnlockDialog)
        .TORVO_RT_METHOD(M, ConfirmUnlockDialog)
        .TORVO_RT_METHOD(M, DeclineUnlockDialog)
        .TORVO_RT_METHOD(M, OnPendingPurchase)
        .TORVO_RT_METHOD(M, get_SlotCount)
        .TORVO_RT_METHOD(M, GetSlot);
    using L = RewardBoxSlot;
    // The three confirm handlers are registered separately, matching the dialog modes 0, 1 and 2
    // that ShowUnlockPopup picks between.
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "RewardBoxSlot", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_unlockingTextKey, Pub)
        .TORVO_RT_FIELD(L, m_occupiedRoot, Pub)
        .TORVO_RT_FIELD(L, m_emptyRoot, Pub)
        .TORVO_RT_FIELD(L, m_readyMarker, Pub)
        .TORVO_RT_FIELD(L, m_newBoxParent, Pub)
        .TORVO_RT_FIELD(L, m_newBoxAnimation, Pub)
        .TORVO_RT_FIELD(L, m_costGroup, Priv)
        .TORVO_RT_FIELD(L, m_timeGroup, Priv)
        .TORVO_RT_FIELD(L, m_boxHolder, Priv)
        .TORVO_RT_FIELD(L, m_lockedIcon, Priv)
        .TORVO_RT_FIELD(L, m_unlockingIcon, Priv)
        .TORVO_RT_FIELD(L, m_timeTexts, Priv)
        .TORVO_RT_FIELD(L, m_costTexts, Priv)
        .TORVO_RT_FIELD(L, m_statusTexts, Priv)
        .TORVO_RT_FIELD(L, m_state, Priv)
        .TORVO_RT_FIELD(L, m_boxType, Priv)
        .TORVO_RT_FIELD(L, m_slotIndex, Priv)
        .TORVO_RT_FIELD(L, m_saveKey, Priv)
        .TORVO_RT_FIELD(L, m_paidCost, Priv)
        .TORVO_RT_FIELD(L, m_manager, Priv)
        .TORVO_RT_FIELD(L, m_nextRefresh, Priv)
        .TORVO_RT_FIELD(L, m_referencesCached, Priv)
        .TORVO_RT_FIELD(L, m_timerFoundAtLoad, Priv)
        .TORVO_RT_FIELD(L, m_playedNewBox, Priv)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Update)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, Setup)
        .TORVO_RT_METHOD(L, OnTimersLoaded)
        .TORVO_RT_METHOD(L, SetState)
        .TORVO_RT_METHOD(L, GetTimeLeft)
        .TORVO_RT_METHOD(L, IsOccupied)
        .TORVO_RT_METHOD(L, OnTap)
        .TORVO_RT_METHOD(L, OnRelease)
        .TORVO_RT_METHOD(L, OnUnlockConfirmed0)
        .TORVO_RT_METHOD(L, OnUnlockConfirmed1)
        .TORVO_RT_METHOD(L, OnUnlockConfirmed2)
        .TORVO_RT_METHOD(L, StartUnlock)
        .TORVO_RT_METHOD(L, MarkReady)
        .TORVO_RT_METHOD(L, MarkReadyNow)
        .TORVO_RT_METHOD(L, OpenBox)
        .TORVO_RT_METHOD(L, get_State)
        .TORVO_RT_METHOD(L, get_BoxType)
        .TORVO_RT_METHOD(L, FormatTimeLeft, S);
}
