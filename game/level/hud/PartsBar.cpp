/*
 * Fills a scrolling grid with one slot per part and turns grid input into calls on the
 * construction screen. Start reads the part order, then the entries come either from the game
 * data, when there is no level controller, or from SetParts; both paths sort them and end in
 * Refresh, which rebuilds the slots from scratch. In levels that unlock parts by progress, stars
 * plus bought progress are compared with the current mode's thresholds, and locked slots may get a
 * purchase offer. Entries, offers and the dialog are shared state: a purchase changes the stored
 * count and calls Refresh again.
 */
#include "game/level/hud/PartsBar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/PartUnlockPurchase.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameData.h"
#include "game/ui/RenderUtil.h"
#include "game/ui/level/PartCountLabel.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace parts_bar
{
// The engine's own test, used next to plain null checks because a pointer can be non-null while
// the object behind it is no longer alive.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// A part's look: its first child, which every part prefab carries.
TE::GameObject* VisualOf(BasePart* part)
{
    if (!Alive(part) || part->get_transform()->get_childCount() == 0)
        return nullptr;
    return part->get_transform()->GetChild(0)->get_gameObject();
}

// Writes a number into the named child of a slot. A slot prefab without that child is left as it
// is, so the label is optional.
void SetLabel(TE::GameObject* slot, const char* child, int32_t value)
{
    TE::Transform* label = slot->get_transform()->Find(rt::StringNew(child));
    if (!Alive(label))
        return;
    if (auto* text = rt::As<TE::TextMesh>(label->GetComponent<TE::TextMesh>()); Alive(text))
        text->set_text(rt::StringNew(std::to_string(value).c_str()));
    RenderUtil::SetSortingOrderRecursive(label->get_gameObject(), 1);
}

// A new icon of the look under the slot, at the bar's icon scale in front of the slot.
TE::Transform* MakeIcon(TE::GameObject* look, TE::Transform* slot)
{
    auto* icon = rt::As<TE::GameObject>(TE::Object::Instantiate(look));
    if (!Alive(icon))
        return nullptr;
    // Parenting comes first, without keeping the world position, so that the scale and position
    // set next are relative to the slot.
    icon->get_transform()->SetParent(slot, false);
    icon->get_transform()->set_localScale(TE::Vector3{PartsBar::kIconScale, PartsBar::kIconScale, 1.0f});
    icon->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.5f});
    RenderUtil::SetSortingOrderRecursive(icon, 1);
    return icon->get_transform();
}
} // namespace parts_bar

// The first row of the type wins. A null result means that the table sets no threshold for the
// part, which callers treat as unlocked.
PartUnlockRow* PartUnlockTable::FindRow(int32_t partType)
{
    for (int32_t i = 0; m_rows != nullptr && i < m_rows->get_Count(); ++i)
        if (PartUnlockRow* row = m_rows->get_Item(i); row != nullptr && row->m_partType == partType)
            return row;
    return nullptr;
}

// Orders by unlock threshold, then by place in the part order. Parts without a row have threshold
// -1 and so come before those with threshold 0. Both entries must have a part; the bar's two fill
// methods drop entries without a live one.
int32_t PartOrderComparer::Compare(PartEntry* a, PartEntry* b)
{
    const int32_t ta = m_bar->UnlockThreshold(a->m_part->m_partType);
    const int32_t tb = m_bar->UnlockThreshold(b->m_part->m_partType);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    return a->m_order < b->m_order ? -1 : a->m_order > b->m_order ? 1 : 0;
}

// The collections exist from construction on, which is why the other methods use them without null
// checks. The grid, in contrast, is looked up in Start and is tested wherever it is used.
void PartsBar::Ctor()
{
    ItemGridListener::Ctor();
    m_entries = rt::NewObject<rt::List<PartEntry*>>();
    m_orderTable = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_offers = rt::NewObject<rt::List<PartUnlockPurchase*>>();
}

// The order of steps matters: the game data is needed to read the part order, and the grid and the
// order table are needed before the bar is built.
void PartsBar::Start()
{
    // A level scene's bar reads the game's persistent data when its own scene holds none.
    if (m_gameData == nullptr || !parts_bar::Alive(m_gameData))
        m_gameData = rt::As<GameData>(GameBehaviour::get_GameData());
    if (TE::Transform* child = get_transform()->Find(rt::StringNew(kGridName)); parts_bar::Alive(child))
        m_grid = child->GetComponent<ScrollingItemGrid>();
    // Drops a reference that is not alive, so the rest of Start needs only the null check.
    if (m_grid != nullptr && !parts_bar::Alive(m_grid))
        m_grid = nullptr;
    if (m_grid != nullptr)
        m_grid->SetListener(this);
    // With the option on, the grid gets up to two rows at its own scale. Otherwise, or without a
    // build configuration, the items are enlarged to 1.5 and the bar is raised by 0.5.
    const bool twoRows = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_Option10();
    if (m_grid != nullptr && twoRows)
        m_grid->SetMaxRows(2);
    else
    {
        if (m_grid != nullptr)
            m_grid->SetItemScale(1.5f);
        get_transform()->set_localPosition(get_transform()->get_localPosition() +
                                           TE::Vector3{0.0f, 0.5f, 0.0f});
    }
    ReadPartOrder();
    // Under a level controller the bar stays empty here and is filled through SetParts, which
    // brings the level's own entries.
    if (!parts_bar::Alive(GameBehaviour::get_LevelController()))
        BuildFromGameData();
    EventManager::AddListener<CustomPartChangedEvent>(
        EventManager::Handler<CustomPartChangedEvent, &PartsBar::OnCustomPartChanged>(this));
}

void PartsBar::OnDestroy()
{
    // Pairs with the registration at the end of Start; without it the event manager would keep a
    // handler to a destroyed bar.
    EventManager::RemoveListener<CustomPartChangedEvent>(
        EventManager::Handler<CustomPartChangedEvent, &PartsBar::OnCustomPartChanged>(this));
}

// Runs each frame because the arrows' height can change with the grid. Each bound is paired with
// one arrow and is only ever raised: with the arrow at y = -3, a bound at -4 moves to -3 and one
// at -2 stays. Its x and z are kept.
void PartsBar::Update()
{
    if (m_grid == nullptr || !parts_bar::Alive(m_grid))
        return;
    const std::pair<TE::Transform*, TE::GameObject*> bounds[] = {{m_lowerBoundA, m_grid->m_leftArrow},
                                                                 {m_lowerBoundB, m_grid->m_rightArrow}};
    for (auto [bound, arrow] : bounds)
    {
        if (!parts_bar::Alive(bound) || !parts_bar::Alive(arrow))
            continue;
        TE::Vector3 at = bound->get_position();
        const float arrowY = arrow->get_transform()->get_position().y;
        if (at.y < arrowY)
        {
            at.y = arrowY;
            bound->set_position(at);
        }
    }
}

// Maps part types to their line position in the order text, one type name per line. Names are
// resolved through the part prefabs, so those must be loaded in the game data. Without a text
// asset the table stays empty.
void PartsBar::ReadPartOrder()
{
    m_orderTable->Clear();
    auto* asset = m_gameData != nullptr ? rt::As<TE::TextAsset>(m_gameData->m_partOrderText) : nullptr;
    if (!parts_bar::Alive(asset))
        return;
    const std::string text = rt::StringToUtf8(asset->get_text());
    int32_t index = 0;
    size_t start = 0;
    // The comparison includes the text's size so that a last line without a line break is still
    // read. For "A\nB", of size 3, start goes 0, 2, 4 and the loop ends; a trailing break only
    // yields one more blank line, which is skipped.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        // Blank lines take no index, so they can separate groups in the text without leaving gaps
        // in the order.
        if (first == std::string::npos)
            continue;
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // make the name comparison fail.
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        int32_t type = 0;
        for (int32_t i = 0;
             m_gameData->m_partPrefabs != nullptr && i < m_gameData->m_partPrefabs->get_Count(); ++i)
            if (BasePart* part = m_gameData->m_partPrefabs->get_Item(i); parts_bar::Alive(part))
                if (const char* name = vehicle::PartTypeName(part->m_partType);
                    name != nullptr && line == name)
                {
                    type = part->m_partType;
                    break;
                }
        m_orderTable->set_Item(type, index);
        ++index;
    }
}

// Fills the bar with one entry per live part prefab, with a random number from the engine as the
// second constructor argument. Types that are not in the order table get order 0. The full refresh
// also gives the buttons their preview objects.
void PartsBar::BuildFromGameData()
{
    m_entries = rt::NewObject<rt::List<PartEntry*>>();
    for (int32_t i = 0; m_gameData != nullptr && m_gameData->m_partPrefabs != nullptr &&
                        i < m_gameData->m_partPrefabs->get_Count();
         ++i)
    {
        BasePart* part = m_gameData->m_partPrefabs->get_Item(i);
        if (!parts_bar::Alive(part))
            continue;
        auto* entry = rt::NewObject<PartEntry>(part, TE::Random::RandomRangeInt(0, 20));
        int32_t order = 0;
        m_orderTable->TryGetValue(part->m_partType, &order);
        entry->m_order = order;
        m_entries->Add(entry);
    }
    Sort();
    Refresh(true);
}

// Replaces the bar's entries with the given ones. The list is new but the entry objects are the
// caller's, and their order is written here. Start must have read the part order first, or each
// type would be reported as missing. Null entries and those without a live part are dropped.
void PartsBar::SetParts(rt::List<PartEntry*>* entries)
{
    m_entries = rt::NewObject<rt::List<PartEntry*>>();
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
    {
        PartEntry* entry = entries->get_Item(i);
        if (entry == nullptr || !parts_bar::Alive(entry->m_part))
            continue;
        int32_t order = 0;
        if (!m_orderTable->TryGetValue(entry->m_part->m_partType, &order))
        {
            const std::string line = "PartsBar: part type " + std::to_string(entry->m_part->m_partType) +
                                     " is missing from the part order";
            TE::Debug::LogError(rt::StringNew(line.c_str()));
            // Puts an unlisted type behind the listed ones: with 30 distinct types read, the last
            // has index 29 and this one gets 30. The error is only logged and the part still
            // appears.
            order = m_orderTable->get_Count();
        }
        entry->m_order = order;
        m_entries->Add(entry);
    }
    Sort();
    Refresh(false);
}

void PartsBar::Sort()
{
    auto* comparer = rt::NewObject<PartOrderComparer>(m_gameData, this);
    std::vector<PartEntry*> sorted;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        sorted.push_back(m_entries->get_Item(i));
    // The sort works on a copy, and the managed list is refilled afterwards. Being stable, it
    // leaves entries with equal threshold and order in the sequence in which they arrived.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [comparer](PartEntry* a, PartEntry* b) { return comparer->Compare(a, b) < 0; });
    m_entries->Clear();
    for (PartEntry* entry : sorted)
        m_entries->Add(entry);
}

// The result is non-null even without a session, so callers can compare it and build storage keys
// from it directly.
rt::String* PartsBar::ModeIdentifier()
{
    rt::String* mode =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : nullptr;
    return mode != nullptr ? mode : rt::StringNew("");
}

// Returns the first table whose mode matches exactly, or null when there is no game data or no
// match. Without a table no part of that mode is locked.
PartUnlockTable* PartUnlockTables::Find(rt::String* mode)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<PartUnlockTable*>* tables = data != nullptr ? data->m_partUnlockTables : nullptr;
    for (int32_t i = 0; tables != nullptr && i < tables->get_Count(); ++i)
        if (PartUnlockTable* table = tables->get_Item(i);
            table != nullptr && rt::StringEquals(table->m_mode, mode))
            return table;
    return nullptr;
}

PartUnlockTable* PartsBar::CurrentTable()
{
    return PartUnlockTables::Find(ModeIdentifier());
}

// The value -1 stands for no threshold. It is below any real progress total, and Compare relies on
// it to put such parts first.
int32_t PartsBar::UnlockThreshold(int32_t partType)
{
    PartUnlockTable* table = CurrentTable();
    PartUnlockRow* row = table != nullptr ? table->FindRow(partType) : nullptr;
    return row != nullptr ? row->m_threshold : -1;
}

// Both conditions are needed: the level's controller carries the PartUnlockLevel component, and
// its mode is one that unlocks by progress. If either fails, Refresh shows all parts unlocked and
// records nothing as seen.
bool PartsBar::IsPartUnlockLevel()
{
    TE::MonoBehaviour* controller = GameBehaviour::get_LevelController();
    if (!parts_bar::Alive(controller) || !parts_bar::Alive(controller->GetComponent<PartUnlockLevel>()))
        return false;
    auto* level = rt::As<LevelManager>(controller);
    return level != nullptr && IsPartUnlockMode(level->get_GameModeData());
}

bool PartsBar::IsPartUnlockMode(LevelGameMode* mode)
{
    // The standard levels (and the featured-part levels built on them) unlock parts by progress; a cake
    // race hands out its own vehicle.
    return rt::As<DefaultLevelMode>(mode) != nullptr && rt::As<CakeRaceMode>(mode) == nullptr;
}

// Coins per missing unit of progress. Without a catalog it is -1, and Refresh makes an offer only
// for a price above 0, so the locked slot then just shows what is missing.
int32_t PartsBar::UnitPrice()
{
    ItemCatalog* catalog = Singleton<ItemCatalog>::get_Instance();
    return TE::Object::RtIsNull(catalog) ? -1 : catalog->GetEntryValue(rt::StringNew(kPriceName));
}

int32_t PartsBar::GetBoughtCount()
{
    return GameProgress::GetInt(rt::StringNew(kBoughtKey), 0, GameProgress::kLocal, nullptr);
}

// The count is stored under one key for all modes and parts, so bought progress raises the total
// everywhere. Going from 30 to 40 for one part also unlocks another part with a threshold of 35.
void PartsBar::AddBoughtCount(int32_t count)
{
    GameProgress::SetInt(rt::StringNew(kBoughtKey), GetBoughtCount() + count, GameProgress::kLocal);
}

namespace parts_bar
{
// The flag is kept per mode and part name, so the same part can be newly unlocked once in each
// mode.
rt::String* SeenKey(rt::String* mode, int32_t partType)
{
    const char* name = vehicle::PartTypeName(partType);
    const std::string key = rt::StringToUtf8(mode) + PartsBar::kSeenInfix + (name != nullptr ? name : "");
    return rt::StringNew(key.c_str());
}
} // namespace parts_bar

bool PartsBar::IsPartUnlockSeen(rt::String* mode, int32_t partType)
{
    return GameProgress::GetBool(parts_bar::SeenKey(mode, partType), false, GameProgress::kLocal, nullptr);
}

void PartsBar::SetPartUnlockSeen(rt::String* mode, int32_t partType)
{
    GameProgress::SetBool(parts_bar::SeenKey(mode, partType), true, GameProgress::kLocal);
}

// Works out a part's state and, on the first call that finds it unlocked, stores the seen flag. It
// is therefore not a pure query: a second call no longer reports justUnlocked, and an extra call
// before Refresh would swallow the unlock effect. The paths that leave the state untouched rely on
// its defaults meaning unlocked.
PartUnlockState PartsBar::UnlockStateOf(int32_t partType, int32_t total, rt::String* mode)
{
    PartUnlockState state;
    PartUnlockTable* table = CurrentTable();
    PartUnlockRow* row = table != nullptr ? table->FindRow(partType) : nullptr;
    if (row == nullptr)
        return state;
    // A threshold equal to the total is already unlocked. With a threshold of 40, a total of 30
    // gives missing 10 and required 40, while a total of 40 passes on.
    if (row->m_threshold > total)
    {
        state.unlocked = false;
        state.missing = row->m_threshold - total;
        state.required = row->m_threshold;
        return state;
    }
    if (!IsPartUnlockSeen(mode, partType))
    {
        SetPartUnlockSeen(mode, partType);
        state.justUnlocked = true;
    }
    return state;
}

// Created on first use and then reused, so the offers of this bar share one delegate.
DialogPanelSelector* PartsBar::ConfirmCondition()
{
    if (m_confirmCondition == nullptr)
        m_confirmCondition = rt::NewDelegate<DialogPanelSelector, &PartUnlockPurchase::AlwaysHolds>();
    return m_confirmCondition;
}

// Creates the purchase dialog when the first locked slot needs it and keeps it over later
// refreshes. A dialog that is no longer alive is replaced. If the prefab or its component is
// missing, the member stays null and SetupPurchase connects no press handler.
void PartsBar::EnsureUnlockDialog()
{
    if (m_unlockDialog != nullptr && parts_bar::Alive(m_unlockDialog))
        return;
    m_unlockDialog = nullptr;
    if (m_gameData == nullptr || !parts_bar::Alive(m_gameData->m_purchaseDialogPrefab))
        return;
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(m_gameData->m_purchaseDialogPrefab));
    auto* dialog = parts_bar::Alive(object) ? object->GetComponent<PurchaseDialog>() : nullptr;
    if (!parts_bar::Alive(dialog))
        return;
    m_unlockDialog = dialog;
    if (TE::Camera* camera = GameBehaviour::get_MainCamera(); parts_bar::Alive(camera))
        object->get_transform()->set_position(camera->get_transform()->get_position() +
                                              TE::Vector3{0.0f, 0.0f, 10.0f});
    // The fresh dialog is closed before the handlers are attached, so this first Close does not
    // reach the construction screen.
    dialog->Close();
    dialog->add_Opened(rt::NewDelegate<DialogNotification, &PartsBar::OnUnlockDialogOpened>(this));
    dialog->add_Closed(rt::NewDelegate<DialogNotification, &PartsBar::OnUnlockDialogClosed>(this));
}

// Together with the closed handler this keeps the construction screen informed whether the dialog
// is up; the two calls must stay paired or the screen would keep a stale state.
void PartsBar::OnUnlockDialogOpened()
{
    if (m_constructionScreen != nullptr && parts_bar::Alive(m_constructionScreen))
        m_constructionScreen->SetDialogOpen(true);
}

void PartsBar::OnUnlockDialogClosed()
{
    if (m_constructionScreen != nullptr && parts_bar::Alive(m_constructionScreen))
        m_constructionScreen->SetDialogOpen(false);
}

// The offer is put in the bar's list even if there is no button or dialog to connect. The list
// holds the current offers and is emptied with the slots on the next refresh.
void PartsBar::SetupPurchase(PressButton* button, PurchaseDialog* dialog, int32_t required, int32_t total,
                             int32_t price)
{
    auto* offer = rt::NewObject<PartUnlockPurchase>(this, dialog, required, total, price);
    m_offers->Add(offer);
    if (!parts_bar::Alive(button) || dialog == nullptr || !parts_bar::Alive(dialog))
        return;
    button->add_Pressed(rt::NewDelegate<PressedHandler, &PartUnlockPurchase::OnLockedSlotPressed>(offer));
}

// Throws away the slots and builds them again from the entries, the stored progress and the
// current mode, so it can be called after any change to these. The full flag only decides whether
// the buttons get a preview object.
void PartsBar::Refresh(bool full)
{
    if (m_grid == nullptr || !parts_bar::Alive(m_grid))
        return;
    // Slots and offers go together, since each connected offer belongs to the press of a slot that
    // is being removed.
    m_grid->ClearItems();
    m_offers->Clear();
    const bool unlockLevel = IsPartUnlockLevel();
    rt::String* mode = ModeIdentifier();
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartEntry* entry = m_entries->get_Item(i);
        const int32_t type = entry->m_part->m_partType;
        const int32_t total = GameProgress::GetTotalStars() + GetBoughtCount();
        // Outside an unlock level the default state is used and UnlockStateOf is not called, so no
        // seen flag is written there.
        const PartUnlockState state = unlockLevel ? UnlockStateOf(type, total, mode) : PartUnlockState{};
        const bool unlocked = state.unlocked, justUnlocked = state.justUnlocked;
        const int32_t missing = state.missing, required = state.required;
        // This must come before SetupPurchase below, which takes the dialog from the member.
        if (!unlocked)
            EnsureUnlockDialog();
        TE::GameObject* prefab = unlocked ? m_slotPrefab : m_lockedSlotPrefab;
        auto* slot =
            parts_bar::Alive(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
        if (!parts_bar::Alive(slot))
            continue;
        slot->get_transform()->SetParent(m_grid->get_transform(), false);
        RenderUtil::SetSortingOrderRecursive(slot, 1);
        auto* button = rt::As<ItemButton>(slot->GetComponent<ItemButton>());
        if (unlocked)
        {
            if (parts_bar::Alive(button))
            {
                // The entry becomes the button's data; it is the object that the selection and
                // take callbacks later turn back into an entry.
                button->set_Data(entry);
                if (full)
                    button->m_previewObject = parts_bar::VisualOf(entry->m_part);
                button->m_scale = kIconScale;
            }
            // Shows what is left to place: 5 available with 2 used gives 3.
            parts_bar::SetLabel(slot, kCountLabelName, entry->m_availableCount - entry->m_usedCount);
            // The count's part-type holder: the label follows the part's stock as parts are placed.
            if (TE::Transform* count = slot->get_transform()->Find(rt::StringNew(kCountLabelName));
                parts_bar::Alive(count) && parts_bar::Alive(entry->m_part))
                if (auto* holder = rt::As<PartCountLabel>(count->GetComponent<PartCountLabel>());
                    parts_bar::Alive(holder))
                    holder->m_partType = entry->m_part->m_partType;
        }
        else
        {
            parts_bar::SetLabel(slot, kMissingLabelName, missing);
            const bool blocked =
                BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching();
            // The price covers the whole gap: at 3 coins per unit, a threshold of 40 and a total
            // of 30, it is 3 * 10 = 30.
            if (const int32_t unitPrice = UnitPrice(); unitPrice > 0 && !blocked)
                SetupPurchase(rt::As<PressButton>(slot->GetComponent<PressButton>()), m_unlockDialog,
                              required, total, unitPrice * (required - total));
        }
        if (TE::GameObject* look = parts_bar::VisualOf(entry->m_part))
            entry->m_icon = parts_bar::MakeIcon(look, slot->get_transform());
        if (unlocked)
        {
            // Set only now because the icon did not exist when the button was first filled above.
            if (parts_bar::Alive(button))
                button->m_icon = entry->m_icon;
            // Plays once per part and mode, as the seen flag was stored when the state was read.
            if (justUnlocked && parts_bar::Alive(m_unlockEffectPrefab))
            {
                auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(m_unlockEffectPrefab));
                effect->get_transform()->SetParent(slot->get_transform(), false);
                effect->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.6f, -1.0f});
            }
        }
        m_grid->AddItem(slot->get_transform());
    }
    // A second pass puts the chosen custom parts back, as the loop above made icons from the
    // entries' current parts. It needs the finished slots, because the handler finds a slot
    // through the entry's icon. An index of 0 or less leaves the part alone.
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        const int32_t type = m_entries->get_Item(i)->m_part->m_partType;
        if (const int32_t index = CollectibleProgress::GetSelectedCustomPart(type); index > 0)
            OnCustomPartChanged(CustomPartChangedEvent{type, index});
    }
}

// Swaps the part and icon of matching entries without rebuilding the grid. It serves both the game
// event and the end of Refresh. An index for which the game data has no live part changes nothing.
void PartsBar::OnCustomPartChanged(CustomPartChangedEvent event)
{
    if (m_gameData == nullptr)
        return;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartEntry* entry = m_entries->get_Item(i);
        if (!parts_bar::Alive(entry->m_part) || entry->m_part->m_partType != event.partType)
            continue;
        BasePart* part = m_gameData->GetCustomPart(event.partType, event.customPartIndex);
        if (!parts_bar::Alive(part))
            continue;
        // The part is replaced before the icon is looked at, so the entry hands out the custom
        // part even when there is no icon to update.
        entry->m_part = part;
        part->m_customPartIndex = event.customPartIndex;
        TE::GameObject* look = parts_bar::VisualOf(part);
        if (!parts_bar::Alive(entry->m_icon) || look == nullptr)
            continue;
        // The slot is known only as the parent of the old icon, so it must be read before that
        // icon is destroyed.
        TE::Transform* slot = entry->m_icon->get_parent();
        TE::Transform* icon = parts_bar::MakeIcon(look, slot);
        TE::Object::Destroy(entry->m_icon->get_gameObject());
        entry->m_icon = icon;
        // The button holds its own reference to the icon and would otherwise keep pointing to the
        // destroyed one.
        if (parts_bar::Alive(slot))
            if (auto* button = rt::As<ItemButton>(slot->GetComponent<ItemButton>()); parts_bar::Alive(button))
                button->m_icon = icon;
    }
}

// Gives 0 when there is no live level, so callers can compare the result without checking for a
// level themselves.
int32_t PartsBar::GameState()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return level != nullptr && parts_bar::Alive(level) ? level->get_GameState() : 0;
}

// Null stays null, meaning no entry. Anything else must be a PartEntry, which holds for the data
// that Refresh puts on the buttons.
PartEntry* PartsBar::EntryOf(rt::Object* data)
{
    return data == nullptr ? nullptr : rt::Cast<PartEntry>(data);
}

// This and the grid calls below do nothing, or return 0 or null, while there is no live grid, so
// they may be called before Start.
int32_t PartsBar::GetRows()
{
    return m_grid != nullptr && parts_bar::Alive(m_grid) ? m_grid->GetRows() : 0;
}

void PartsBar::SetMaxRows(int32_t rows)
{
    if (m_grid != nullptr && parts_bar::Alive(m_grid))
        m_grid->SetMaxRows(rows);
}

TE::GameObject* PartsBar::FindItem(rt::Object* data)
{
    return m_grid != nullptr && parts_bar::Alive(m_grid) ? m_grid->FindItem(data) : nullptr;
}

void PartsBar::ResetItems()
{
    if (m_grid != nullptr && parts_bar::Alive(m_grid))
        m_grid->ResetItems();
}

// Only the selection-blocked state stops a selection here; the relay-blocked state still lets the
// grid select, but the callback below does not pass it on.
void PartsBar::SelectItem(rt::Object* data)
{
    if (m_grid != nullptr && parts_bar::Alive(m_grid) && GameState() != kSelectionBlockedState)
        m_grid->SelectItem(data);
}

// The grid reports a selected item here, and the entry goes to the construction screen unless the
// level is in one of the two blocked states.
void PartsBar::OnItemSelectedBody(HudWidget*, rt::Object* data)
{
    PartEntry* entry = EntryOf(data);
    const int32_t state = GameState();
    if (m_constructionScreen != nullptr && parts_bar::Alive(m_constructionScreen) &&
        state != kSelectionBlockedState && state != kRelayBlockedState)
        m_constructionScreen->OnPartEntrySelected(entry);
}

// Has the same state checks as the selection, so a part cannot be taken from the bar while
// choosing one is blocked.
void PartsBar::OnItemTakenBody(rt::Object*, rt::Object* data)
{
    PartEntry* entry = EntryOf(data);
    const int32_t state = GameState();
    if (m_constructionScreen != nullptr && parts_bar::Alive(m_constructionScreen) &&
        state != kSelectionBlockedState && state != kRelayBlockedState)
        m_constructionScreen->TakePart(entry);
}

// Has no state check, unlike the two methods above, so a selection made before the level entered a
// blocked state can still be cleared.
void PartsBar::OnItemReleasedBody(rt::Object*, rt::Object*)
{
    if (m_constructionScreen != nullptr && parts_bar::Alive(m_constructionScreen))
        m_constructionScreen->ClearPartSelection();
}

// The row and table classes are serializable with public fields, so their thresholds can be stored
// as data.
void PartUnlockRow::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartUnlockRow>(image, game::kGameNamespace, "PartUnlockRow",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartUnlockRow, m_partType, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartUnlockRow, m_threshold, rt::FieldAttr::Public)
        .constructor<&PartUnlockRow::Ctor>();
}

void PartUnlockTable::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartUnlockTable>(image, game::kGameNamespace, "PartUnlockTable",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartUnlockTable, m_mode, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartUnlockTable, m_rows, rt::FieldAttr::Public)
        .constructor<&PartUnlockTable::Ctor>();
}

// Registers no fields or methods besides the constructor: the component's presence on a level
// controller is its whole meaning.
void PartUnlockLevel::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartUnlockLevel, TE::MonoBehaviour>(image, game::kGameNamespace, "PartUnlockLevel",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&PartUnlockLevel::Ctor>();
}

// Registers the bar together with its helper classes, the helpers first.
void PartsBar::RegisterClass(rt::Image* image)
{
    PartUnlockRow::RegisterClass(image);
    PartUnlockTable::RegisterClass(image);
    PartUnlockLevel::RegisterClass(image);
    PartUnlockPurchase::RegisterClass(image);
    rt::ClassBuilder<PartOrderComparer>(image, game::kGameNamespace, "PartOrderComparer")
        .TORVO_RT_FIELD(PartOrderComparer, m_gameData, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(PartOrderComparer, m_bar, rt::FieldAttr::Private)
        .constructor<&PartOrderComparer::Ctor>()
        .TORVO_RT_METHOD(PartOrderComparer, Compare);
    using B = PartsBar;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Used for state that is built at run time; the fields marked public instead are the ones set
    // on the bar's object from outside.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // Used for the four grid callbacks, which are registered under the listener's method names,
    // without the Body suffix of the functions here.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, ItemGridListener>(image, game::kGameNamespace, "PartsBar",
                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_gameData, P)
        .TORVO_RT_FIELD(B, m_slotPrefab, P)
        .TORVO_RT_FIELD(B, m_lockedSlotPrefab, P)
        .TORVO_RT_FIELD(B, m_unlockEffectPrefab, P)
        .TORVO_RT_FIELD(B, m_lowerBoundA, P)
        .TORVO_RT_FIELD(B, m_lowerBoundB, P)
        .TORVO_RT_FIELD(B, m_grid, H)
        .TORVO_RT_FIELD(B, m_entries, H)
        .TORVO_RT_FIELD(B, m_constructionScreen, H)
        .TORVO_RT_FIELD(B, m_orderTable, H)
        .TORVO_RT_FIELD(B, m_unlockDialog, H)
        .TORVO_RT_FIELD(B, m_offers, H)
        .TORVO_RT_FIELD(B, m_confirmCondition, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, SetParts)
        .TORVO_RT_METHOD(B, SetConstructionScreen)
        .TORVO_RT_METHOD(B, Refresh)
        .TORVO_RT_METHOD(B, OnUnlockDialogOpened)
        .TORVO_RT_METHOD(B, OnUnlockDialogClosed)
        .method<&B::OnItemSelectedBody>("OnItemSelected", V)
        .method<&B::OnItemTakenBody>("OnItemTaken", V)
        .method<&B::OnItemReleasedBody>("OnItemReleased", V)
        .method<&B::OnItemDroppedBody>("OnItemDropped", V);
}
