/*
 * Builds and runs a scrolling board of vehicle parts, with one group of columns per part type and
 * one row per tier, tiers 3 and 4 sharing a row. Initialise creates the groups and reads the part
 * order once; enabling the screen then turns them into frames under m_content, and ToggleShowAll
 * later moves or hides those same frames. Each group keeps two parallel lists per tier, variants
 * and icon frames, and an index has to mean the same part in both. SlotFor is the one place where
 * row and column become a tier, a list index and a position, so building and repositioning agree.
 * ResetBoard drops the frames but keeps the groups, and the next enable builds again.
 */
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/BackgroundCover.h"
#include "game/ui/VisibilityNotifier.h"
#include "game/ui/picker/CustomPartButton.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/ui/picker/PartListScrollBar.h"
#include "game/ui/picker/PickerFrameEffect.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/ui/RenderUtil.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Asks the engine's own conversion instead of comparing the pointer with null, because a pointer
// can be non-null and still fail this test. get_Instance allows for that case when it drops a
// stale s_instance.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// A null map and an absent key both come back as null, so callers need one check only. The result
// is the stored list itself, so adding to it or clearing it changes the group.
template <class V> rt::List<V>* ListAt(rt::Dictionary<int32_t, rt::List<V>*>* map, int32_t key)
{
    rt::List<V>* list = nullptr;
    return map != nullptr && map->TryGetValue(key, &list) ? list : nullptr;
}
} // namespace

// --- groups ---

void PartListScreen::PartGroup::Ctor(BasePart* standard, PartListScreen* owner)
{
    // s_owner is a static shared by the groups, so each construction overwrites it with the screen
    // that is creating them.
    s_owner = owner;
    m_variants = rt::NewObject<rt::Dictionary<int32_t, rt::List<BasePart*>*>>();
    m_icons = rt::NewObject<rt::Dictionary<int32_t, rt::List<TE::GameObject*>*>>();
    auto* standardList = rt::NewObject<rt::List<BasePart*>>();
    standardList->Add(standard);
    // The standard part goes in first and therefore takes column 0 of its tier. Custom variants of
    // the same tier are appended behind it.
    m_variants->set_Item(standard->m_tier, standardList);
    m_partType = standard->m_partType;
    m_icons->set_Item(standard->m_tier, rt::NewObject<rt::List<TE::GameObject*>>());
    m_header = nullptr;
    // The owner's m_gameData has to be set before a group is constructed, which is why Initialise
    // fetches it ahead of CreateGroups. With no data or no custom set, the group holds the
    // standard part alone.
    GameData* data = owner != nullptr ? owner->m_gameData : nullptr;
    CustomPartSet* set = data != nullptr ? data->GetCustomPartSet(m_partType) : nullptr;
    rt::List<BasePart*>* parts = set != nullptr ? set->get_Parts() : nullptr;
    for (int32_t i = 0; parts != nullptr && i < parts->get_Count(); ++i)
    {
        BasePart* variant = parts->get_Item(i);
        if (!Alive(variant))
            continue;
        // A variant gets a column if it is collected, or if both availability flags are set. One
        // flag alone is not enough. A variant listed through the flags but not yet collected is
        // the case that CreateGroupIcons draws as locked.
        const bool listed = CollectibleProgress::IsCollected(variant) || (variant->m_availableA && variant->m_availableB);
        if (!listed)
            continue;
        rt::List<BasePart*>* tierList = ListAt(m_variants, variant->m_tier);
        if (tierList == nullptr)
        {
            tierList = rt::NewObject<rt::List<BasePart*>>();
            m_variants->set_Item(variant->m_tier, tierList);
        }
        tierList->Add(variant);
        // Keeps the two dictionaries in step: a tier with a variant list also has an icon list,
        // even an empty one. AddIcon refuses a tier that lacks either.
        if (ListAt(m_icons, variant->m_tier) == nullptr)
            m_icons->set_Item(variant->m_tier, rt::NewObject<rt::List<TE::GameObject*>>());
    }
}

// A tier with no list counts as 0, so ColumnCount and SlotFor can ask for tiers this group does
// not use.
int32_t PartListScreen::PartGroup::TierCount(int32_t tier)
{
    rt::List<BasePart*>* list = ListAt(m_variants, tier);
    return list != nullptr ? list->get_Count() : 0;
}

// The width of a group is its longest row. Tiers 3 and 4 lie side by side in one row, so their
// counts are added: with counts of 1, 0, 0, 2 and 3 for tiers 0 to 4, the loop finds 3 and the sum
// raises it to 5. If only one of the two tiers exists, the loop has already counted it.
int32_t PartListScreen::PartGroup::ColumnCount()
{
    int32_t columns = 0;
    for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
        columns = std::max(columns, TierCount(tier));
    if (m_variants->ContainsKey(3) && m_variants->ContainsKey(4))
        columns = std::max(columns, TierCount(3) + TierCount(4));
    return columns;
}

// Takes the tier and the index within that tier, not the board's row and column; for tier 4 the
// two differ, and SlotFor converts between them. An index out of range gives null.
BasePart* PartListScreen::PartGroup::GetVariant(int32_t tier, int32_t column)
{
    rt::List<BasePart*>* list = ListAt(m_variants, tier);
    return list != nullptr && column >= 0 && column < list->get_Count() ? list->get_Item(column) : nullptr;
}

// The picture is the first child of the variant's own object. CreateGroupIcons instantiates a copy
// of it, so the source stays untouched.
TE::Component* PartListScreen::PartGroup::GetIconSource(int32_t tier, int32_t column)
{
    BasePart* variant = GetVariant(tier, column);
    if (!Alive(variant) || variant->get_transform()->get_childCount() == 0)
        return nullptr;
    return variant->get_transform()->GetChild(0);
}

// The new frame belongs to the variant whose index equals the current icon count, so frames have
// to be added in column order and without gaps. With two icons stored, the next frame takes the
// name of variant 2 and lands at index 2.
bool PartListScreen::PartGroup::AddIcon(int32_t tier, TE::GameObject* frame)
{
    rt::List<TE::GameObject*>* icons = ListAt(m_icons, tier);
    rt::List<BasePart*>* variants = ListAt(m_variants, tier);
    if (icons == nullptr || variants == nullptr)
        return false;
    const int32_t n = icons->get_Count();
    if (n < variants->get_Count() && Alive(variants->get_Item(n)))
        frame->set_name(variants->get_Item(n)->get_name());
    icons->Add(frame);
    return true;
}

// Empties the lists but leaves them in the dictionary, since AddIcon needs them for the next
// board. The frames themselves are not destroyed here; ResetBoard does that by destroying their
// parent.
void PartListScreen::PartGroup::ClearIcons()
{
    for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
        if (rt::List<TE::GameObject*>* icons = ListAt(m_icons, tier))
            icons->Clear();
}

// --- the picker ---

void PartListScreen::Ctor()
{
    HudElement::Ctor();
    m_showAll = true;
}

// Creates the picker from its prefab on first use, and again if the earlier one is no longer
// alive. The result is null when there is no game data, no prefab, or no PartListScreen component
// on the new object, so callers must check it.
PartListScreen* PartListScreen::get_Instance()
{
    if (Alive(s_instance))
        return s_instance;
    s_instance = nullptr;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (data == nullptr || !Alive(data->m_partPickerPrefab))
        return nullptr;
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_partPickerPrefab));
    s_instance = Alive(object) ? object->GetComponent<PartListScreen>() : nullptr;
    return s_instance;
}

bool PartListScreen::IsShownPartType(int32_t partType)
{
    // The unsigned cast sends negative values the same way as those above 49: -1 becomes
    // 4294967295 and returns true. The switch therefore sees 0 to 49 only.
    if (static_cast<uint32_t>(partType) > 49u)
        return true;
    switch (partType)
    {
    case 0:
    case 37:
    case 38:
    case 48:
    case 49:
        return false;
    case 42:
        // This answer depends on saved progress and can change while the screen exists. A type may
        // be shown now although CreateGroups skipped it earlier, so callers also test the lookup
        // in m_groups.
        return GameProgress::HasKey(rt::StringNew(kPartType42Key), GameProgress::kLocal, nullptr);
    default:
        return true;
    }
}

// Runs its body once; Open and ToggleShowAll both call it first because either may be the first
// use. The flag is set at the end, after the collections, groups and part order that the rest of
// the screen reads without null checks.
void PartListScreen::Initialise()
{
    if (m_initialised)
        return;
    m_newBadges = rt::NewObject<rt::List<TE::GameObject*>>();
    m_markerByIcon = rt::NewObject<rt::Dictionary<TE::GameObject*, TE::GameObject*>>();
    m_gameData = rt::As<GameData>(GameBehaviour::get_GameData());
    if (Alive(m_showAllToggle))
        m_showAllToggle->SetActive(false);
    m_pool = rt::NewObject<rt::List<TE::GameObject*>>();
    m_dimmedMaterials = rt::NewObject<rt::Dictionary<rt::String*, TE::Material*>>();
    m_sourceMaterials = rt::NewObject<rt::Dictionary<rt::String*, TE::Material*>>();
    // Places the screen 6 units along z from the main camera. Without a camera it stays where it
    // is.
    if (TE::Camera* camera = GameBehaviour::get_MainCamera(); Alive(camera))
        get_transform()->set_position(camera->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, 6.0f});
    m_snapPositions = rt::NewObject<rt::List<float>>();
    s_instance = this;
    // Both calls read m_gameData. If that is null they still leave an empty dictionary and an
    // empty list, so the board comes out empty instead of failing on a null collection.
    CreateGroups();
    ReadPartOrder();
    m_initialised = true;
}

// Types that are not shown, or have no live prefab, get no entry at all. Lookups by type elsewhere
// go through TryGetValue for that reason.
void PartListScreen::CreateGroups()
{
    m_groups = rt::NewObject<rt::Dictionary<int32_t, PartGroup*>>();
    if (m_gameData == nullptr)
        return;
    for (int32_t type = 0; type < kPartTypeCount; ++type)
    {
        if (!IsShownPartType(type))
            continue;
        BasePart* prefab = m_gameData->GetPartPrefab(type);
        if (!Alive(prefab))
            continue;
        m_groups->set_Item(type, rt::NewObject<PartGroup>(prefab, this));
    }
}

// The text asset holds one type name per line, and the order of the lines is the left-to-right
// order of the groups. A type that has a group but is not named in the text gets no place on the
// board.
void PartListScreen::ReadPartOrder()
{
    m_partOrder = rt::NewObject<rt::List<int32_t>>();
    auto* asset = m_gameData != nullptr ? rt::As<TE::TextAsset>(m_gameData->m_partOrderText) : nullptr;
    if (!Alive(asset))
        return;
    const std::string text = rt::StringToUtf8(asset->get_text());
    size_t start = 0;
    // The bound is inclusive so that the last line needs no newline. For "A\nB", size 3, the lines
    // start at 0 and 2; then end becomes 3 and start 4, which ends the loop. Empty text gives one
    // empty line, which is skipped.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // The enumeration's exact names only (a line with a carriage return or spaces names no type).
        const int32_t type = vehicle::PartTypeFromName(line.c_str());
        if (type >= 0)
            m_partOrder->Add(type);
    }
}

// Turns a board cell into the tier and index to look up, plus its local position. x is the left
// edge of the group, and each row lies m_rowSpacing below the one before, with row 0 shifted by
// m_firstRowOffset as well.
PickerSlot PartListScreen::SlotFor(PartGroup* group, float x, int32_t row, int32_t column)
{
    PickerSlot slot;
    slot.tier = row;
    slot.column = column;
    const float y = m_rowSpacing + (static_cast<float>(kTierCount / 2) - static_cast<float>(row) * m_rowSpacing) +
                    (row == 0 ? m_firstRowOffset : 0.0f);
    slot.position = TE::Vector3{x + static_cast<float>(column) * m_columnSpacing, y, 0.0f};
    if (row == 3)
    {
        const int32_t tier3 = group->TierCount(3);
        // Row 3 shows tier 3 first and carries on with tier 4. With two tier 3 and three tier 4
        // variants, column 1 stays tier 3 index 1, column 3 becomes tier 4 index 1, and column 5
        // has no variant. The position keeps the board column, so the two tiers do not overlap.
        if (column >= tier3)
        {
            slot.tier = 4;
            slot.column = column - tier3;
        }
        slot.hasVariant = column < tier3 + group->TierCount(4);
    }
    else
        slot.hasVariant = column < group->TierCount(row);
    return slot;
}

// Each column is offered once per row, so repeats are normal and are dropped. Exact float
// comparison is enough for them, since the rows of a group compute x from the same inputs with the
// same expression.
void PartListScreen::AddSnapPosition(float x)
{
    for (int32_t i = 0; i < m_snapPositions->get_Count(); ++i)
        if (m_snapPositions->get_Item(i) == x)
            return;
    m_snapPositions->Add(x);
}

// Creates the content object and the frames of each ordered group, without looking at
// m_levelPartTypes; narrowing to a level's types is the work of ToggleShowAll. It needs the
// collections made by Initialise.
void PartListScreen::BuildBoard()
{
    // The new badges of an earlier board go, and with them the scroll bar's markers.
    while (m_newBadges->get_Count() > 0)
    {
        TE::GameObject* badge = m_newBadges->get_Item(0);
        if (Alive(badge))
            TE::Object::Destroy(badge);
        m_newBadges->RemoveAt(0);
    }
    ClearMarkers();
    // A plain parent for the frames. Moving this one transform scrolls the board, and destroying
    // it in ResetBoard removes the frames with it.
    auto* content = rt::NewObject<TE::GameObject>(rt::StringNew(kContentName));
    content->get_transform()->SetParent(get_transform(), false);
    content->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    m_content = content->get_transform();
    int32_t columns = 0, groups = 0;
    rt::String* featuredName = FeaturedPartName();
    for (int32_t i = 0; i < m_partOrder->get_Count(); ++i)
    {
        const int32_t type = m_partOrder->get_Item(i);
        PartGroup* group = nullptr;
        if (!IsShownPartType(type) || !m_groups->TryGetValue(type, &group))
            continue;
        // columns and groups count what has been placed so far. With three columns in one earlier
        // group, a spacing of 2 and a gap of 1, this group starts at 3 * 2 + 1 * 1 = 7.
        const float x = static_cast<float>(columns) * m_columnSpacing + static_cast<float>(groups) * m_groupGap;
        // Measured to the centre line of the last column, hence the minus one: a group of four
        // columns at x = 7 with spacing 2 gives 7 + 6 = 13. Each group overwrites the value, so
        // the last one placed decides it.
        m_contentWidth = x + m_columnSpacing * static_cast<float>(group->ColumnCount() - 1);
        CreateGroupIcons(group, m_content, m_newBadges, x, featuredName);
        columns += group->ColumnCount();
        groups += 1;
    }
    // The content onto its nearest column, which is then the snap target.
    TE::Vector3 p = m_content->get_localPosition();
    // Has to follow the loop, which is what fills in the snap positions. The target is then asked
    // for again after the move, so target and content start out in agreement.
    p.x = NearestSnapX();
    m_content->set_localPosition(p);
    m_targetX = NearestSnapX();
    RebuildMarkers();
}

// Walks the rows and, within each, the columns from left to right, which is the order AddIcon
// depends on. Tier 4 frames are made during row 3, so the row loop stops one short of the tier
// count.
void PartListScreen::CreateGroupIcons(PartGroup* group, TE::Transform* parent,
                                      rt::List<TE::GameObject*>* badges, float x, rt::String* featuredName)
{
    if (kTierCount < 2)
        return;
    for (int32_t row = 0; row <= kTierCount - 2; ++row)
        for (int32_t column = 0; column < group->ColumnCount(); ++column)
        {
            const PickerSlot slot = SlotFor(group, x, row, column);
            // Recorded before the check for a variant, so a column is a snap position even where
            // this row leaves a hole in it.
            AddSnapPosition(slot.position.x);
            if (!slot.hasVariant)
                continue;
            TE::GameObject* prefab = GetFramePrefab(slot.tier);
            // A bare object stands in if the tier has no prefab. Skipping the frame would leave
            // the icon list one short, and later frames of the tier would sit at the wrong
            // variant's index.
            auto* frame = Alive(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab))
                                        : rt::NewObject<TE::GameObject>(rt::StringNew("Frame"));
            frame->get_transform()->SetParent(parent, false);
            frame->get_transform()->set_localPosition(slot.position);
            TE::GameObject* copy = nullptr;
            if (TE::Component* picture = group->GetIconSource(slot.tier, slot.column); Alive(picture))
            {
                copy = rt::As<TE::GameObject>(TE::Object::Instantiate(picture->get_gameObject()));
                copy->get_transform()->SetParent(frame->get_transform(), false);
                // The small negative z puts the picture in front of its frame. OnEnable uses the
                // opposite sign to put the cover behind the picker.
                copy->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.1f});
                copy->get_transform()->set_localScale(TE::Vector3{m_iconScale, m_iconScale, m_iconScale});
            }
            BasePart* variant = group->GetVariant(slot.tier, slot.column);
            // A custom variant not collected yet shows the locked look.
            if (slot.tier != 0 && Alive(variant))
                SetLocked(frame, !CollectibleProgress::IsCollected(variant));
            if (Alive(variant) && IsFeatured(variant, featuredName))
                AddFeaturedMarker(frame);
            if (Alive(variant) && CollectibleProgress::IsNew(variant))
                if (TE::GameObject* badge = AddNewBadge(frame))
                    badges->Add(badge);
            group->AddIcon(slot.tier, frame);
            // The frame's look is refreshed whenever it is enabled again, and its effect shows while the
            // frame is on screen.
            rt::Array<PickerFrameEffect*>* effects = frame->GetComponentsInChildren<PickerFrameEffect>(true);
            PickerFrameEffect* effect = effects != nullptr && effects->Length() > 0 ? (*effects)[0] : nullptr;
            if (auto* notifier = frame->AddComponent<VisibilityNotifier>(); Alive(notifier))
            {
                // The binding remembers which variant this frame shows, so the event handlers need
                // no lookup. It is also stored in m_bindings, where OnPartCollected searches for
                // it.
                auto* binding = rt::NewObject<PickerSlotBinding>(group, slot.tier, slot.column, frame, copy,
                                                                 Alive(effect) ? effect : nullptr);
                if (m_bindings == nullptr)
                    m_bindings = rt::NewObject<rt::List<PickerSlotBinding*>>();
                m_bindings->Add(binding);
                notifier->add_EnabledChanged(
                    rt::NewDelegate<VisibilityEvent, &PickerSlotBinding::RefreshIcon>(binding));
                notifier->add_VisibilityChanged(
                    rt::NewDelegate<VisibilityEvent, &PickerSlotBinding::SetFrameEffectEnabled>(binding));
            }
            // Comes last because the call is recursive: the picture copy has to be a child of the
            // frame by now to receive the layer too.
            if (rt::StringLength(m_sortingLayerName) > 0)
                RenderUtil::SetSortingLayerRecursive(frame, m_sortingLayerName);
        }
}

// Moves the frames that exist instead of creating new ones, using the same SlotFor as the build.
// ToggleShowAll clears the snap positions beforehand, and this method fills them in again for the
// groups that remain visible.
void PartListScreen::PositionGroupIcons(PartGroup* group, float x)
{
    if (kTierCount < 2)
        return;
    for (int32_t row = 0; row <= kTierCount - 2; ++row)
        for (int32_t column = 0; column < group->ColumnCount(); ++column)
        {
            const PickerSlot slot = SlotFor(group, x, row, column);
            AddSnapPosition(slot.position.x);
            rt::List<TE::GameObject*>* icons = ListAt(group->m_icons, slot.tier);
            // Before the first build, and after ResetBoard, the icon lists are empty. The columns
            // then still yield snap positions, but there is nothing to move.
            if (icons == nullptr || slot.column >= icons->get_Count() || !Alive(icons->get_Item(slot.column)))
                continue;
            TE::GameObject* frame = icons->get_Item(slot.column);
            frame->get_transform()->set_localPosition(slot.position);
            // A new variant's frame gets its badge back; seeing the badge clears the variant's new flag.
            BasePart* variant = group->GetVariant(slot.tier, slot.column);
            if (!Alive(variant) || !CollectibleProgress::IsNew(variant))
                continue;
            if (TE::GameObject* badge = AddNewBadge(frame))
            {
                if (auto* notifier =
                        badge->AddComponent<VisibilityNotifier>();
                    Alive(notifier))
                    notifier->add_VisibilityChanged(
                        rt::NewDelegate<VisibilityEvent, &PickerSlotBinding::MarkBadgeSeen>(
                            rt::NewObject<PickerSlotBinding>(group, slot.tier, slot.column, frame, nullptr,
                                                             nullptr)));
                if (m_newBadges != nullptr)
                    m_newBadges->Add(badge);
            }
        }
    // The variant in use stands out.
    if (m_gameData != nullptr)
        if (BasePart* selected = m_gameData->GetPart(group->m_partType,
                                                     CollectibleProgress::GetSelectedCustomPart(group->m_partType));
            Alive(selected))
            group->HighlightSelected(selected->get_name());
}

// Covers tier 4 as well, unlike the row loops, because it goes through icon lists and not board
// rows. The header is null after construction, hence the check.
void PartListScreen::SetGroupActive(PartGroup* group, bool active)
{
    if (Alive(group->m_header))
        group->m_header->get_gameObject()->SetActive(active);
    for (int32_t tier = 0; tier < kTierCount; ++tier)
    {
        rt::List<TE::GameObject*>* icons = ListAt(group->m_icons, tier);
        for (int32_t i = 0; icons != nullptr && i < icons->get_Count(); ++i)
            if (Alive(icons->get_Item(i)))
                icons->get_Item(i)->SetActive(active);
    }
}

void PartListScreen::OnEnable()
{
    // The board survives being disabled and is rebuilt only once its content is gone, as after
    // ResetBoard. Reopening therefore keeps the frames and their bindings.
    if (!Alive(m_content))
        BuildBoard();
    // The screen cover behind the picker.
    BackgroundCover::Show(true, this, m_sortingLayerName, get_transform(), 0, TE::Vector3{0.0f, 0.0f, 0.1f});
    InputListenerHub::Push(this);
    // The handlers are added on each enable, and OnDisable has to remove the same pairs of target
    // and method. A pair left behind would run twice after the next enable.
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &PartListScreen::OnKey>(this));
    CollectibleProgress::add_Collected(rt::NewDelegate<CustomPartEvent, &PartListScreen::OnPartCollected>(this));
}

// Finds the frame by comparing part pointers, so it reacts to the very object the group lists. It
// refreshes what is on the board and adds no frame for a variant that was not listed when the
// group was constructed.
void PartListScreen::OnPartCollected(BasePart* part)
{
    for (int32_t i = 0; m_bindings != nullptr && i < m_bindings->get_Count(); ++i)
        if (PickerSlotBinding* binding = m_bindings->get_Item(i);
            binding->m_group != nullptr && binding->m_group->GetVariant(binding->m_tier, binding->m_column) == part)
            binding->RefreshIcon(true);
}

void PartListScreen::OnDisable()
{
    // Undoes OnEnable's subscription with a newly made delegate, which names the same target and
    // method as the one that was added.
    CollectibleProgress::remove_Collected(
        rt::NewDelegate<CustomPartEvent, &PartListScreen::OnPartCollected>(this));
    if (BackgroundCover::Exists())
        BackgroundCover::Show(false, this, rt::StringNew(""), nullptr, 0, TE::Vector3{});
    // The key handler and the stack entry were added whether or not a hub object exists (both are the
    // hub's statics): they go the same way, or a later key reaches this disabled screen.
    if (Singleton<InputListenerHub>::IsInstantiated() || InputListenerHub::s_listeners != nullptr)
        InputListenerHub::Remove(this);
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &PartListScreen::OnKey>(this));
}

void PartListScreen::OnKey(int32_t key)
{
    if (key == kEscapeKey)
        Close();
}

// Keeps the callback for Close, then prepares the data before activating, so that the groups and
// part order exist by the time OnEnable builds the board.
void PartListScreen::Open(GameAction* onClosed)
{
    m_onClosed = onClosed;
    Initialise();
    get_gameObject()->SetActive(true);
    PartGroup* group = nullptr;
    if (m_groups->TryGetValue(m_selectedPartType, &group) && group != nullptr)
    {
        // Scrolls to the first tier 0 frame of the selected type. This has to follow activation,
        // since the frames may only just have been built. If the type has no group or no frame,
        // the scroll position is left alone.
        rt::List<TE::GameObject*>* frames = ListAt(group->m_icons, 0);
        if (frames != nullptr && frames->get_Count() > 0 && Alive(frames->get_Item(0)))
            ScrollToIcon(frames->get_Item(0)->get_transform());
    }
    ClearMarkers();
    RebuildMarkers();
}

// Clears the level's list first, so the picker opens without a level filter, and passes no
// callback.
void PartListScreen::OpenAll()
{
    SetLevelPartTypes(nullptr);
    Open(nullptr);
}

void PartListScreen::Close()
{
    // Deactivating comes before the callback, so the closing code runs with the screen already
    // switched off. The field is cleared afterwards, and another Close without a new Open calls
    // nothing.
    get_gameObject()->SetActive(false);
    GameAction* closed = m_onClosed;
    if (closed != nullptr)
        closed->Invoke();
    m_onClosed = nullptr;
}

void PartListScreen::SetLevelPartTypes(rt::List<int32_t>* partTypes)
{
    // Keeps the caller's list, not a copy, so later changes to that list affect the next filter
    // pass and SetSelectedPartType.
    m_levelPartTypes = partTypes;
    if (partTypes != nullptr)
    {
        // ToggleShowAll inverts the flag, so it is set to true here in order to end up false. The
        // board is then laid out with the level's types only, whatever the flag was before.
        m_showAll = true;
        if (Alive(m_showAllToggle))
            m_showAllToggle->SetActive(true);
        ToggleShowAll();
        return;
    }
    if (Alive(m_showAllToggle))
        m_showAllToggle->SetActive(false);
    m_showAll = true;
}

// Type 0 is accepted at any time and acts as no selection: IsShownPartType rejects it, so it has
// no group and Open does not scroll. Other types must be in the level's list, so SetLevelPartTypes
// has to come first. A refused type leaves the earlier selection in place.
bool PartListScreen::SetSelectedPartType(int32_t partType)
{
    if (partType != 0 && !(m_levelPartTypes != nullptr && m_levelPartTypes->Contains(partType)))
        return false;
    m_selectedPartType = partType;
    return true;
}

void PartListScreen::ToggleShowAll()
{
    Initialise();
    // The toggle's badge is taken off first and put back in the loop if a group being hidden has
    // new variants. That way it reflects the state after this switch.
    RemoveNewBadge(m_showAllToggle);
    m_showAll = !m_showAll;
    m_snapPositions->Clear();
    HidePooled();
    int32_t columns = 0, groups = 0;
    for (int32_t i = 0; i < m_partOrder->get_Count(); ++i)
    {
        const int32_t type = m_partOrder->get_Item(i);
        PartGroup* group = nullptr;
        if (!IsShownPartType(type) || !m_groups->TryGetValue(type, &group))
            continue;
        if (!m_showAll && (m_levelPartTypes == nullptr || !m_levelPartTypes->Contains(type)))
        {
            if (m_levelPartTypes != nullptr)
            {
                SetGroupActive(group, false);
                // New variants among the hidden types: the toggle tells.
                if (group->HasNewVariants())
                    AddNewBadge(m_showAllToggle);
            }
            continue;
        }
        // Hidden groups are not counted, so the visible ones close up. Take groups of 2, 3 and 1
        // columns with spacing 1 and gap 0.5: showing all, the third starts at 5 + 1 = 6; with the
        // second hidden, it starts at 2 + 0.5 = 2.5.
        const float x = static_cast<float>(columns) * m_columnSpacing + static_cast<float>(groups) * m_groupGap;
        m_contentWidth = x + m_columnSpacing * static_cast<float>(group->ColumnCount() - 1);
        PositionGroupIcons(group, x);
        SetGroupActive(group, true);
        columns += group->ColumnCount();
        groups += 1;
    }
    if (Alive(m_showAllToggle))
    {
        // The toggle's first child is visible while the list is filtered, the second while
        // everything is shown. The count checks allow for a toggle with fewer children.
        TE::Transform* toggle = m_showAllToggle->get_transform();
        if (toggle->get_childCount() > 0)
            toggle->GetChild(0)->get_gameObject()->SetActive(!m_showAll);
        if (toggle->get_childCount() > 1)
            toggle->GetChild(1)->get_gameObject()->SetActive(m_showAll);
    }
    // The snap positions were rebuilt above, so the old target may no longer be one of them. Only
    // the target changes here; unlike BuildBoard, this method does not move the content itself.
    m_targetX = NearestSnapX();
    ClearMarkers();
    RebuildMarkers();
}

// Returns null before Initialise, for a type without a group and for a tier without variants.
// Otherwise it is the group's own list, whose indices match the variants, so callers should not
// reorder it.
rt::List<TE::GameObject*>* PartListScreen::GetIcons(int32_t partType, int32_t tier)
{
    PartGroup* group = nullptr;
    if (m_groups == nullptr || !m_groups->TryGetValue(partType, &group) || group == nullptr)
        return nullptr;
    return ListAt(group->m_icons, tier);
}

// Needs a built board, since the labels become children of m_content; ResetBoard then destroys
// them along with the frames. It makes one label per existing group and does not position them.
void PartListScreen::CreateTypeLabels()
{
    if (m_groups == nullptr || !Alive(m_typeLabelPrefab) || !Alive(m_content))
        return;
    for (int32_t type = 0; type < kPartTypeCount; ++type)
    {
        PartGroup* group = nullptr;
        if (!m_groups->TryGetValue(type, &group))
            continue;
        auto* label = rt::As<TE::GameObject>(TE::Object::Instantiate(m_typeLabelPrefab));
        label->get_transform()->SetParent(m_content, true);
        if (const char* name = vehicle::PartTypeName(type))
            label->set_name(rt::StringNew(name));
        if (rt::StringLength(m_sortingLayerName) > 0)
            RenderUtil::SetSortingLayerRecursive(label, m_sortingLayerName);
    }
}

void PartListScreen::ResetBoard()
{
    if (Alive(m_content))
        TE::Object::Destroy(m_content->get_gameObject());
    // Clearing the pointer makes the next OnEnable build a new board. m_groups and m_partOrder
    // stay, so Initialise need not run again.
    m_content = nullptr;
    // The bindings refer to frames that are being destroyed, so they go too; otherwise
    // OnPartCollected would keep refreshing them.
    if (m_bindings != nullptr)
        m_bindings->Clear();
    if (m_snapPositions != nullptr)
        m_snapPositions->Clear();
    for (int32_t type = 0; m_groups != nullptr && type < kPartTypeCount; ++type)
    {
        PartGroup* group = nullptr;
        // Without this, AddIcon would append behind the old entries. With three old frames the
        // first new one would land at index 3, while its variant is at index 0.
        if (m_groups->TryGetValue(type, &group) && group != nullptr)
            group->ClearIcons();
    }
}

TE::GameObject* PartListScreen::GetFramePrefab(int32_t tier)
{
    switch (tier)
    {
    case 1:
        return m_framePrefab1;
    case 2:
        return m_framePrefab2;
    case 3:
        return m_framePrefab3;
    case 4:
        return m_framePrefab4;
    default:
        return m_framePrefab0; // tier 0 and any tier outside 0 to 4
    }
}

// Hands out the first live pooled object that is inactive, and leaves activating it to the caller.
// If none is free it instantiates the prefab, and returns null when there is no prefab.
TE::GameObject* PartListScreen::GetPooledObject()
{
    for (int32_t i = 0; m_pool != nullptr && i < m_pool->get_Count(); ++i)
        if (TE::GameObject* object = m_pool->get_Item(i); Alive(object) && !object->get_activeSelf())
            return object;
    return Alive(m_pooledPrefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(m_pooledPrefab)) : nullptr;
}

// Switches off the live pooled objects, which makes them available to GetPooledObject again. The
// index stays put after a removal because the next entry moves into that place: removing entry 1
// of three brings the old entry 2 to index 1.
void PartListScreen::HidePooled()
{
    for (int32_t i = 0; m_pool != nullptr && i < m_pool->get_Count();)
    {
        if (!Alive(m_pool->get_Item(i)))
        {
            m_pool->RemoveAt(i);
            continue;
        }
        m_pool->get_Item(i)->SetActive(false);
        ++i;
    }
}

void PartListScreen::PartGroup::RegisterClass(rt::Image* image)
{
    using G = PartListScreen::PartGroup;
    // The group's fields are private and excluded from serialisation, because Ctor fills them at
    // run time from the game data.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<G>(image, game::kGameNamespace, "PartListScreen/PartGroup")
        .TORVO_RT_FIELD(G, m_variants, H)
        .TORVO_RT_FIELD(G, m_icons, H)
        .TORVO_RT_FIELD(G, m_header, H)
        .TORVO_RT_FIELD(G, m_partType, H)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, TierCount)
        .TORVO_RT_METHOD(G, ColumnCount)
        .TORVO_RT_METHOD(G, AddIcon)
        .TORVO_RT_METHOD(G, ClearIcons);
}

void PartListScreen::RegisterClass(rt::Image* image)
{
    using P = PartListScreen;
    // Pub marks the settings that can be supplied from outside, such as spacings and prefabs. H
    // marks run-time state that the screen builds itself and that must not be serialised. A new
    // field belongs in one of the two groups on that basis.
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<PickerScrollEvent>(image, game::kGameNamespace, "PickerScrollEvent");
    // The nested and helper classes are registered along with the screen, so a caller needs to
    // register only this one.
    PartListScreen::PartGroup::RegisterClass(image);
    PartListScrollBar::RegisterClass(image);
    CustomPartButton::RegisterClass(image);
    VisibilityNotifier::RegisterClass(image);
    BackgroundCover::RegisterClass(image);
    PickerSlotBinding::RegisterClass(image);
    PickerFrameEffect::RegisterClass(image);
    FeaturedPartMode::RegisterClass(image);
    FeaturedPartLevel::RegisterClass(image);
    rt::ClassBuilder<P, HudElement>(image, game::kGameNamespace, "PartListScreen",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, ScrollPositionChanged, H)
        .TORVO_RT_FIELD(P, ListDragStarted, H)
        .TORVO_RT_FIELD(P, m_rowSpacing, Pub)
        .TORVO_RT_FIELD(P, m_columnSpacing, Pub)
        .TORVO_RT_FIELD(P, m_groupGap, Pub)
        .TORVO_RT_FIELD(P, m_firstRowOffset, Pub)
        .TORVO_RT_FIELD(P, m_framePrefab0, Pub)
        .TORVO_RT_FIELD(P, m_framePrefab1, Pub)
        .TORVO_RT_FIELD(P, m_framePrefab2, Pub)
        .TORVO_RT_FIELD(P, m_framePrefab3, Pub)
        .TORVO_RT_FIELD(P, m_framePrefab4, Pub)
        .TORVO_RT_FIELD(P, m_pooledPrefab, Pub)
        .TORVO_RT_FIELD(P, m_typeLabelPrefab, Pub)
        .TORVO_RT_FIELD(P, m_scrollBar, Pub)
        .TORVO_RT_FIELD(P, m_glideDamping, Pub)
        .TORVO_RT_FIELD(P, m_overscroll, Pub)
        .TORVO_RT_FIELD(P, m_edgeInset, Pub)
        .TORVO_RT_FIELD(P, m_iconScale, Pub)
        .TORVO_RT_FIELD(P, m_dimTint, Pub)
        .TORVO_RT_FIELD(P, m_dimTintDisabled, Pub)
        .TORVO_RT_FIELD(P, m_defaultLockedMaterial, Pub)
        .TORVO_RT_FIELD(P, m_newBadgePrefab, Pub)
        .TORVO_RT_FIELD(P, m_featuredMarkerPrefab, Pub)
        .TORVO_RT_FIELD(P, m_showAllToggle, Pub)
        .TORVO_RT_FIELD(P, m_sortingLayerName, Pub)
        .TORVO_RT_FIELD(P, m_dimmedMaterials, H)
        .TORVO_RT_FIELD(P, m_sourceMaterials, H)
        .TORVO_RT_FIELD(P, m_pressPosition, H)
        .TORVO_RT_FIELD(P, m_velocity, H)
        .TORVO_RT_FIELD(P, m_contentWidth, H)
        .TORVO_RT_FIELD(P, m_targetX, H)
        .TORVO_RT_FIELD(P, m_dragDistance, H)
        .TORVO_RT_FIELD(P, m_dragging, H)
        .TORVO_RT_FIELD(P, m_content, H)
        .TORVO_RT_FIELD(P, m_snapPositions, H)
        .TORVO_RT_FIELD(P, m_snapVelocity, H)
        .TORVO_RT_FIELD(P, m_initialised, H)
        .TORVO_RT_FIELD(P, m_showAll, H)
        .TORVO_RT_FIELD(P, m_onClosed, H)
        .TORVO_RT_FIELD(P, m_groups, H)
        .TORVO_RT_FIELD(P, m_markerByIcon, H)
        .TORVO_RT_FIELD(P, m_newBadges, H)
        .TORVO_RT_FIELD(P, m_bindings, H)
        .TORVO_RT_FIELD(P, m_partOrder, H)
        .TORVO_RT_FIELD(P, m_levelPartTypes, H)
        .TORVO_RT_FIELD(P, m_pool, H)
        .TORVO_RT_FIELD(P, m_selectedPartType, H)
        .TORVO_RT_FIELD(P, m_gameData, H)
        .TORVO_RT_FIELD(P, m_partTypeValues, H)
        .TORVO_RT_FIELD(P, m_tierValues, H)
        .TORVO_RT_STATIC_FIELD(P, s_instance, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, HighlightVariant)
        .TORVO_RT_METHOD(P, PlayRarityEffect)
        .TORVO_RT_METHOD(P, PlaySelectSounds)
        .TORVO_RT_METHOD(P, ScrollTo)
        .TORVO_RT_METHOD(P, ScrollToIcon)
        .TORVO_RT_METHOD(P, Open)
        .TORVO_RT_METHOD(P, OpenAll)
        .TORVO_RT_METHOD(P, Close)
        .TORVO_RT_METHOD(P, OnKey)
        .TORVO_RT_METHOD(P, ToggleShowAll)
        .TORVO_RT_METHOD(P, SetSelectedPartType)
        .TORVO_RT_METHOD(P, CreateTypeLabels)
        .TORVO_RT_METHOD(P, ResetBoard)
        .TORVO_RT_METHOD(P, GetFramePrefab)
        .TORVO_RT_METHOD(P, GetPooledObject);
}
