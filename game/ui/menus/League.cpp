/*
 * Runs the league standings dialog, from asking the backend for entries to placing the rows on
 * screen. LoadStandings sends two requests and waits until both answers are there, then Populate
 * hands the entries to row objects that are built at the first opening and reused afterwards. A
 * row reports its showing and hiding back to the dialog, which keeps the scroll length and the
 * positions in step. Pressing a row switches to the player panel and starts a further request for
 * that player's records. m_status says what is on screen and m_pending which answer is awaited;
 * SetStatus resets m_pending to 1, so code that waits must set its own value after that call.
 */
#include "game/ui/menus/League.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/League.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/menus/DragScrollArea.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace league_view
{
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
// Asks the engine's own null test instead of comparing the pointer. Code here uses it before
// touching an engine object that may be missing or gone.
bool Alive(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}
// Replaces the first "{0}" and then the first "{1}"; a repeated placeholder stays as it is, and a
// format without placeholders comes back unchanged. With "{0} {1}", "You" and "Ann" the result is
// "You Ann".
std::string Format(const char* format, const std::string& a, const std::string& b = "")
{
    std::string text = format;
    if (size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, a);
    if (size_t at = text.find("{1}"); at != std::string::npos)
        text.replace(at, 3, b);
    return text;
}
// The result is never null: a missing parent or child gives an empty array. Callers rely on this,
// LeaderboardRow::Awake by reading Length() directly and LeagueItemSlot::ShowItem by using a null
// array as its sign that nothing was looked up yet.
rt::Array<TE::TextMesh*>* MeshesUnder(TE::Transform* parent, const char* child)
{
    TE::Transform* found = Alive(parent) ? parent->Find(S(child)) : nullptr;
    if (!Alive(found))
        return rt::NewArray<TE::TextMesh*>(0);
    rt::Array<TE::Component*>* all = found->get_gameObject()->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
    const int32_t count = all != nullptr ? all->Length() : 0;
    auto* meshes = rt::NewArray<TE::TextMesh*>(count);
    for (int32_t i = 0; i < count; ++i)
        (*meshes)[i] = rt::Cast<TE::TextMesh>((*all)[i]);
    return meshes;
}
// May return null, for a missing child as well as for one without a renderer, so the result is
// meant to go through SetEnabled, which tests it.
TE::Renderer* RendererOf(TE::Transform* parent, const char* child)
{
    TE::Transform* found = Alive(parent) ? parent->Find(S(child)) : nullptr;
    return Alive(found) ? found->get_gameObject()->GetComponent<TE::Renderer>() : nullptr;
}
// Accepts a null array and skips dead meshes, so callers needn't know which labels a prefab really
// has.
void SetTexts(rt::Array<TE::TextMesh*>* meshes, rt::String* text)
{
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        if (Alive((*meshes)[i]))
            (*meshes)[i]->set_text(text);
}
void SetEnabled(TE::Renderer* renderer, bool on)
{
    if (Alive(renderer))
        renderer->set_enabled(on);
}
// Falls back to the key itself when there is no localisation manager, no entry or no text in the
// entry, so the caller gets a string to show in each of these cases.
rt::String* Localised(const std::string& key)
{
    LocalizationManager* localization = Singleton<LocalizationManager>::s_instance;
    if (league_view::Alive(localization))
        if (LocalizationEntry* entry = localization->GetEntry(S(key), nullptr); entry != nullptr && entry->m_text != nullptr)
            return entry->m_text;
    return S(key);
}
} // namespace league_view


// The position stays at INT32_MAX until SetEntry gives a real one; 0 would already mean the first
// place.
void LeaderboardRow::Ctor()
{
    MonoBehaviour::Ctor();
    m_playerId = league_view::S("");
    m_displayName = league_view::S("");
    m_position = INT32_MAX;
}

// Looks up the row's parts by child name once and keeps them, so that filling a row later needs no
// search. Parts that a prefab lacks become empty arrays or null, which the setters tolerate.
void LeaderboardRow::Awake()
{
    TE::Transform* self = get_transform();
    m_nameTexts = league_view::MeshesUnder(self, kNameChild);
    m_scoreTexts = league_view::MeshesUnder(self, kScoreChild);
    m_rankTexts = league_view::MeshesUnder(self, kRankChild);
    m_normalBackground = league_view::RendererOf(self, kNormalChild);
    m_ownBackground = league_view::RendererOf(self, kOwnChild);
    m_ownMarker = league_view::RendererOf(self, kOwnMarkerChild);
    m_rewardGroup = self->Find(league_view::S(kRewardChild));
    m_rewardTexts = league_view::MeshesUnder(m_rewardGroup, kRewardAmountChild);
    m_rowObject = get_gameObject();
    m_rewardGroupObject = league_view::Alive(m_rewardGroup) ? m_rewardGroup->get_gameObject() : nullptr;
    // The reward group starts hidden; SetReward brings it up when there is an amount above zero.
    if (m_rewardGroupObject != nullptr)
        m_rewardGroupObject->SetActive(false);
    TE::TextMesh* rank = m_rankTexts->Length() > 0 ? (*m_rankTexts)[0] : nullptr;
    m_rankTransform = league_view::Alive(rank) ? rank->get_transform() : nullptr;
}

// Called right after the row is instantiated. The row starts inactive and uncounted, without going
// through SetVisible, because its spacing was not yet added to the dialog's scroll length and so
// must not be taken off.
void LeaderboardRow::Init(RankedListScreen* dialog)
{
    m_dialog = dialog;
    get_gameObject()->SetActive(false);
    m_countedInScroll = false;
}

// An empty own id matches nothing. Without the length test, a row with an empty id would count as
// the player's own while no id is known.
bool LeaderboardRow::get_IsOwn()
{
    rt::String* own = LeagueBackend::get_PlayerId();
    return m_playerId != nullptr && rt::StringLength(own) > 0 && rt::StringEquals(m_playerId, own);
}

// Example: "Ann|7" stops at index 3 and gives "Ann". The scan ends at the bar, so a '<' or '>'
// behind it doesn't count as markup; null gives an empty string.
rt::String* LeaderboardRow::ShownName(rt::String* name)
{
    if (name == nullptr)
        return RT_STR("");
    // The name before its first '|'; without markup characters it is the stored text itself (or a part
    // of it), with them the characters are put out of reach as LeagueBackend::NeutraliseMarkup does.
    const char16_t* chars = rt::StringChars(name);
    const int32_t length = rt::StringLength(name);
    int32_t end = length;
    bool markup = false;
    for (int32_t i = 0; i < length; ++i)
    {
        if (chars[i] == u'|')
        {
            end = i;
            break;
        }
        markup = markup || chars[i] == u'<' || chars[i] == u'>';
    }
    rt::String* cut = end == length ? name : rt::StringSubstring(name, 0, end);
    return markup ? LeagueBackend::NeutraliseMarkup(cut) : cut;
}

// Example: 1234567 is written from the right as 7, 6, 5, a comma, 4, 3, 2, a comma and 1, giving
// "1,234,567". The longest result, "-2,147,483,648", takes 14 of the 16 characters.
rt::String* LeaderboardRow::ScoreText(int32_t value)
{
    // Digits from the right with a ',' before every further group of three, in a buffer of its own (the
    // managed text made from its characters directly).
    char16_t text[16];
    char16_t* const end = text + 16;
    char16_t* at = end;
    // The magnitude is formed in unsigned arithmetic because negating INT32_MIN as a signed value
    // would overflow.
    uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int32_t digits = 0;
    // The loop runs at least once, so 0 gives "0" and not an empty text. The comma is put in
    // before the next digit is written, which keeps a three-digit number from starting with one.
    do
    {
        if (digits > 0 && digits % 3 == 0)
            *--at = u',';
        *--at = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
        ++digits;
    } while (rest != 0);
    if (value < 0)
        *--at = u'-';
    return rt::StringNewUtf16(at, static_cast<int32_t>(end - at));
}

// Works like ScoreText but without grouping. The longest text, "-2147483648", is 11 characters and
// fits the 12 in the buffer.
rt::String* LeaderboardRow::NumberText(int32_t value)
{
    char16_t text[12];
    char16_t* const end = text + 12;
    char16_t* at = end;
    uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do
    {
        *--at = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        *--at = u'-';
    return rt::StringNewUtf16(at, static_cast<int32_t>(end - at));
}

// Fills the row from one entry. The position counts from 0, and a negative one means that the
// player has no place. Rewards are not touched here; Populate sets them with a separate SetReward
// call.
void LeaderboardRow::SetEntry(rt::String* playerId, rt::String* displayName, int32_t value, int32_t position)
{
    m_playerId = playerId != nullptr ? playerId : league_view::S("");
    m_displayName = displayName;
    m_position = position;
    m_value = value;
    // An empty id is how Populate hides a row. The labels keep their former texts, since nobody
    // sees them until the next entry with an id overwrites them.
    if (rt::StringLength(m_playerId) == 0)
    {
        SetVisible(false);
        return;
    }
    SetVisible(true);
    const bool own = get_IsOwn();
    rt::String* shown = ShownName(displayName);
    // The own row gets the localised own label in front of the name. m_displayName keeps the
    // finished text, which OnPressed later passes on to the player panel.
    m_displayName = own ? league_view::S(league_view::Format("{0} {1}", rt::StringToUtf8(league_view::Localised(kOwnLabelKey)),
                                                             rt::StringToUtf8(shown)))
                        : shown;
    league_view::SetTexts(m_nameTexts, m_displayName);
    league_view::SetTexts(m_scoreTexts, ScoreText(value));
    // Turns the position into a rank: position 0 shows as 1, while -1 passes through unchanged so
    // that SetRank shows the placeholder.
    SetRank(position >= 0 ? position + 1 : position);
    league_view::SetEnabled(m_normalBackground, !own);
    league_view::SetEnabled(m_ownBackground, own);
    league_view::SetEnabled(m_ownMarker, own);
}

// Takes a rank counted from 1, or a negative number for no rank. It writes the text, scales the
// label by RankScale and switches the medal art that MedalOf picks.
void LeaderboardRow::SetRank(int32_t rank)
{
    rt::String* text = rank < 0 ? RT_STR(kPlaceholder) : NumberText(rank);
    if (m_rankTexts != nullptr && m_rankTexts->Length() > 0)
    {
        // A rank of four or more digits wraps after its third; a shorter one has nothing to break.
        if (rank < 1000)
            league_view::SetTexts(m_rankTexts, text);
        else
            TextLocalization::SetTextWithBreaks(m_rankTexts, text, 3);
        TE::TextMesh* first = (*m_rankTexts)[0];
        // The transform looked up at Awake, else the first mesh's own (a row never woken).
        TE::Transform* scaled = league_view::Alive(m_rankTransform) ? m_rankTransform
                                : league_view::Alive(first)        ? first->get_transform()
                                                                   : nullptr;
        if (scaled != nullptr)
        {
            const float s = RankScale(rank);
            scaled->set_localScale(TE::Vector3{s, s, 0.0f});
        }
    }
    // Rows without both medal arrays still get their rank text and scale, which is why this test
    // comes after them.
    if (m_medalBackgrounds == nullptr || m_medalFrames == nullptr)
        return;
    // Medals are numbered from 1 to 4 and stored at index 0 to 3. Each is switched on or off in
    // the same pass, so a reused row can't keep the medal of its previous entry; arrays shorter
    // than four are allowed.
    const int32_t medal = MedalOf(rank);
    for (int32_t k = 1; k <= 4; ++k)
    {
        if (k - 1 < m_medalBackgrounds->Length())
            league_view::SetEnabled((*m_medalBackgrounds)[k - 1], k == medal);
        if (k - 1 < m_medalFrames->Length())
            league_view::SetEnabled((*m_medalFrames)[k - 1], k == medal);
    }
}

// The kind selects one icon and is held within 0 to 6, so kind 9 lights icon 6. Kind -1 is the
// exception and turns the icons off. The amount decides on its own whether the group shows:
// Populate passes -1 and 0 for a player without a place, and both disappear.
void LeaderboardRow::SetReward(int32_t kind, int32_t amount)
{
    const int32_t shown = std::clamp(kind, 0, 6);
    for (int32_t i = 0; m_rewardIcons != nullptr && i < m_rewardIcons->Length(); ++i)
        if (league_view::Alive((*m_rewardIcons)[i]))
            (*m_rewardIcons)[i]->SetActive(kind != -1 && i == shown);
    if (!league_view::Alive(m_rewardGroup))
        return;
    league_view::SetTexts(m_rewardTexts, NumberText(amount));
    (m_rewardGroupObject != nullptr ? m_rewardGroupObject : m_rewardGroup->get_gameObject())->SetActive(amount > 0);
}

// Switches the row object and keeps the dialog's scroll length in step. m_countedInScroll makes
// the change happen once per switch: showing a row twice adds one spacing, and hiding a row that
// was never shown removes none. ArrangeRows reads the same flag to tell which rows take up space,
// so activate rows through this method and not directly.
void LeaderboardRow::SetVisible(bool visible)
{
    (m_rowObject != nullptr ? m_rowObject : get_gameObject())->SetActive(visible);
    // A row without a dialog has no scroll length to report to, and its flag stays unchanged.
    if (!league_view::Alive(m_dialog))
        return;
    if (visible && !m_countedInScroll)
    {
        m_dialog->AddScrollLength(m_dialog->m_rowSpacing);
        m_countedInScroll = true;
    }
    else if (!visible && m_countedInScroll)
    {
        m_dialog->RemoveScrollLength(m_dialog->m_rowSpacing);
        m_countedInScroll = false;
    }
}

// Rows without an id are ignored, because the player data request needs one.
void LeaderboardRow::OnPressed()
{
    if (league_view::Alive(m_dialog) && m_playerId != nullptr && !rt::StringToUtf8(m_playerId).empty())
        m_dialog->ShowPlayerInfo(m_displayName, m_value, m_position, m_playerId);
}

// The index is -1 until ShowItem gives the slot its place.
void LeagueItemSlot::Ctor()
{
    MonoBehaviour::Ctor();
    m_index = -1;
}

// Shows either the item look or the empty look, never both. A null item and an invalid one are
// treated alike, and m_item is then null.
void LeagueItemSlot::ShowItem(int32_t index, LeagueItem* item)
{
    TE::Transform* self = get_transform();
    // The children are looked up at the first call. MeshesUnder returns an array even when it
    // finds nothing, so the lookup is not repeated for a prefab without name labels.
    if (m_nameTexts == nullptr)
    {
        m_nameTexts = league_view::MeshesUnder(self, kNameChild);
        TE::Transform* look = self->Find(league_view::S(kItemChild));
        m_itemLook = league_view::Alive(look) ? look->get_gameObject() : nullptr;
        TE::Transform* empty = self->Find(league_view::S(kEmptyChild));
        m_emptyLook = league_view::Alive(empty) ? empty->get_gameObject() : nullptr;
    }
    m_index = index;
    m_item = item != nullptr && item->get_IsValid() ? item : nullptr;
    if (league_view::Alive(m_itemLook))
        m_itemLook->SetActive(m_item != nullptr);
    if (league_view::Alive(m_emptyLook))
        m_emptyLook->SetActive(m_item == nullptr);
    league_view::SetTexts(m_nameTexts, m_item != nullptr ? m_item->get_Descriptor() : league_view::S(kEmptyText));
}

// BuildPlayerPanel adds this component at run time, and the setters call Init themselves, so
// nobody has to call it first. The flag makes repeated calls cost nothing.
void LeaguePlayerPanel::Init()
{
    if (m_initialized)
        return;
    TE::Transform* self = get_transform();
    m_rankTexts = league_view::MeshesUnder(self, kRankChild);
    m_scoreTexts = league_view::MeshesUnder(self, kScoreChild);
    m_rewardTexts = league_view::MeshesUnder(self, kRewardChild);
    m_rankMedals = rt::NewArray<TE::Renderer*>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*m_rankMedals)[i] = league_view::RendererOf(self, (std::string(kMedalPrefix) + kMedalSuffixes[i]).c_str());
    TE::Transform* icons = self->Find(league_view::S(kRewardIconsChild));
    m_rewardIcons = league_view::Alive(icons) ? icons : nullptr;
    // m_ownStats is a true null when the child is missing, which lets the code below and SetPlayer
    // test it with a plain comparison.
    TE::Transform* own = self->Find(league_view::S(kOwnStatsChild));
    m_ownStats = league_view::Alive(own) ? own : nullptr;
    m_ownStatsTexts = league_view::MeshesUnder(m_ownStats, kOwnSummaryChild);
    m_ownCountTexts = league_view::MeshesUnder(m_ownStats, kOwnCountChild);
    m_statIcons = rt::NewArray<TE::Transform*>(3);
    m_statTexts = rt::NewObject<rt::List<rt::Array<TE::TextMesh*>*>>();
    // The icon array has three fixed places with null for a missing icon, whereas the text list
    // gets an entry only for a child that exists. The list can therefore be shorter than three,
    // and SetPlayer checks its count before reading.
    for (int32_t j = 1; j <= 3; ++j)
    {
        TE::Transform* icon =
            m_ownStats != nullptr ? m_ownStats->Find(league_view::S(league_view::Format(kStatIconFormat, std::to_string(j)))) : nullptr;
        (*m_statIcons)[j - 1] = league_view::Alive(icon) ? icon : nullptr;
        const std::string textName = league_view::Format(kStatTextFormat, std::to_string(j));
        if (TE::Transform* text = m_ownStats != nullptr ? m_ownStats->Find(league_view::S(textName)) : nullptr; league_view::Alive(text))
            m_statTexts->Add(league_view::MeshesUnder(m_ownStats, textName.c_str()));
    }
    m_initialized = true;
}

// Takes a rank counted from 1. ShowPlayerInfo passes position + 1, so a player without a place
// (-1) arrives as rank 0 and gets the placeholder; a score of 0 or less gets it too.
void LeaguePlayerPanel::SetPlayer(int32_t rank, int32_t score, bool own)
{
    Init();
    if (m_ownStats != nullptr)
        m_ownStats->get_gameObject()->SetActive(own);
    m_scrollOffset = own ? kOwnOffset : kOtherOffset;
    league_view::SetTexts(m_rankTexts, rank <= 0 ? league_view::S(kPlaceholder) : league_view::S(std::to_string(rank)));
    league_view::SetTexts(m_scoreTexts, score <= 0 ? league_view::S(kPlaceholder) : LeaderboardRow::ScoreText(score));
    // Ranks 1 to 3 light medals 0 to 2. Medal 3 stands for the rest, rank 4 and beyond, and also
    // for rank 0, the player without a place. A negative rank lights none.
    for (int32_t i = 0; i < 4; ++i)
        league_view::SetEnabled((*m_rankMedals)[i], rank == i + 1 || (i == 3 && (rank > 3 || rank == 0)));
    // The statistics come from the local store of this device, so they describe the own player
    // alone. For others the whole group was switched off above.
    if (!own)
        return;
    // The own statistics (local store, 0 when never written).
    for (int32_t j = 0; j < 3; ++j)
    {
        // A value of 0 hides the icon and empties the text, so a statistic that was never written
        // leaves no "0" on the panel.
        const int32_t v = GameProgress::GetInt(league_view::S(kStatKeys[j]), 0, 1, nullptr);
        if (TE::Transform* icon = (*m_statIcons)[j]; league_view::Alive(icon))
            icon->get_gameObject()->SetActive(v > 0);
        if (j < m_statTexts->get_Count())
            league_view::SetTexts(m_statTexts->get_Item(j), league_view::S(v > 0 ? std::to_string(v) : ""));
    }
    const int32_t best = GameProgress::GetInt(league_view::S(kBestPlaceKey), 0, 1, nullptr);
    league_view::SetTexts(m_ownStatsTexts, league_view::S(league_view::Format(kBestPlaceFormat, std::to_string(best))));
    const int32_t weeks = GameProgress::GetInt(league_view::S(kWeeksKey), 0, 1, nullptr);
    league_view::SetTexts(m_ownCountTexts, weeks <= 0 ? league_view::S(kPlaceholder) : league_view::S(std::to_string(weeks)));
}

// Finds the icon by comparing object names with the name of the reward kind. The icon objects in
// the prefab must therefore be named exactly like the kinds.
void LeaguePlayerPanel::SetRewards(int32_t kind, int32_t amount)
{
    Init();
    league_view::SetTexts(m_rewardTexts, league_view::S(std::to_string(amount)));
    if (m_rewardIcons == nullptr)
        return;
    rt::String* name = LeagueRules::GetRewardKindName(kind);
    const std::string wanted = name != nullptr ? rt::StringToUtf8(name) : "";
    for (int32_t i = 0; i < m_rewardIcons->get_childCount(); ++i)
    {
        TE::Transform* icon = m_rewardIcons->GetChild(i);
        // One pass switches the matching icon on and the others off. A null or empty kind name, or
        // one that no icon carries, leaves them dark.
        if (league_view::Alive(icon))
            icon->get_gameObject()->SetActive(!wanted.empty() && rt::StringToUtf8(icon->get_gameObject()->get_name()) == wanted);
    }
}

// The first slot registered for an index stays; a later one for the same index is ignored.
void LeaguePlayerPanel::RegisterSlot(int32_t index, LeagueItemSlot* slot)
{
    if (m_slots == nullptr)
        m_slots = rt::NewObject<rt::Dictionary<int32_t, LeagueItemSlot*>>();
    if (!m_slots->ContainsKey(index))
        m_slots->set_Item(index, slot);
}

// Gives null for an index that was never registered and for a slot that has been destroyed, so
// callers need one test for both.
LeagueItemSlot* LeaguePlayerPanel::GetSlot(int32_t index)
{
    LeagueItemSlot* slot = nullptr;
    if (m_slots != nullptr)
        m_slots->TryGetValue(index, &slot);
    return league_view::Alive(slot) ? slot : nullptr;
}

// An index without a slot is ignored. Passing null empties the slot, which is how items of the
// player shown before are cleared.
void LeaguePlayerPanel::SetSlot(int32_t index, LeagueItem* item)
{
    LeagueItemSlot* slot = GetSlot(index);
    if (slot == nullptr)
        return;
    slot->ShowItem(index, item != nullptr && item->get_IsValid() ? item : nullptr);
}

// The first call decides: later ones return at once, so a dialog handed over after an
// Init(nullptr) would not be stored. OpenModalBody therefore calls this directly after adding the
// component, before Start can make its own call with null.
void LeagueTierIndicator::Init(RankedListScreen* dialog)
{
    if (m_initialized)
        return;
    if (dialog != nullptr)
        m_dialog = dialog;
    if (m_tierSlots == nullptr)
    {
        m_tierSlots = rt::NewArray<TE::Transform*>(6);
        for (int32_t k = 1; k <= 6; ++k)
        {
            TE::Transform* slot = get_transform()->Find(league_view::S(league_view::Format(kSlotFormat, std::to_string(k))));
            (*m_tierSlots)[k - 1] = league_view::Alive(slot) ? slot : nullptr;
        }
    }
    m_initialized = true;
}

// Tiers count from 1, the array from 0. Out of range gives null, which callers treat as nothing to
// do; ShowTierChange depends on that for tier 1, whose predecessor would be tier 0.
TE::Transform* LeagueTierIndicator::Slot(int32_t tier)
{
    if (m_tierSlots == nullptr || tier < 1 || tier > m_tierSlots->Length())
        return nullptr;
    TE::Transform* slot = (*m_tierSlots)[tier - 1];
    return league_view::Alive(slot) ? slot : nullptr;
}

// Lights the current tier and darkens the rest. While a tier animation is pending it leaves the
// slots alone, because ShowTierChange sets their starting state itself and this would overwrite
// it.
void LeagueTierIndicator::Start()
{
    Init(nullptr);
    if (league_view::Alive(m_dialog) && m_dialog->get_IsTierAnimationPending())
        return;
    const int32_t tier = LeagueRules::GetCurrentTier();
    for (int32_t k = 1; k <= 6; ++k)
        SetTierLit(k, k == tier);
}

// Switches both parts at once without a transition. AnimateTier is the gradual counterpart and
// ends in the same state for the lit part.
void LeagueTierIndicator::SetTierLit(int32_t tier, bool lit)
{
    TE::Transform* slot = Slot(tier);
    if (slot == nullptr)
        return;
    for (const char* child : {kLitChild, kPopChild})
        if (TE::Transform* part = slot->Find(league_view::S(child)); league_view::Alive(part))
            part->get_gameObject()->SetActive(lit);
}

bool LeagueTierIndicator::IsTierLit(int32_t tier)
{
    TE::Transform* slot = Slot(tier);
    TE::Transform* lit = slot != nullptr ? slot->Find(league_view::S(kLitChild)) : nullptr;
    return league_view::Alive(lit) && lit->get_gameObject()->get_activeSelf();
}

// Stops the shine animation that AnimateTier may have started, in whichever of the six slots it
// is.
void LeagueTierIndicator::OnDisable()
{
    for (int32_t k = 1; k <= 6; ++k)
        if (TE::Transform* slot = Slot(k))
            if (TE::Transform* shine = slot->Find(league_view::S(kShineChild)); league_view::Alive(shine))
                if (TE::Animation* animation = shine->get_gameObject()->GetComponent<TE::Animation>(); league_view::Alive(animation))
                    animation->Stop();
}

// Grows the pop part from 0 to 1 when lighting a slot, or shrinks it from 1 to 0 when darkening
// it. The lit marker changes at the very end, so during the tween it still shows the old state. A
// slot without a pop part just has its marker switched.
rt::Iterator LeagueTierIndicator::AnimateTier(int32_t tier, bool lit)
{
    Init(nullptr);
    TE::Transform* slot = Slot(tier);
    if (slot == nullptr)
        co_return;
    TE::Transform* litMarker = slot->Find(league_view::S(kLitChild));
    TE::Transform* pop = slot->Find(league_view::S(kPopChild));
    // A slot already in the wanted state ends here without a tween. ShowTierChange clears the
    // slots first, so the new tier's growth isn't skipped by this test.
    if (league_view::Alive(litMarker) && litMarker->get_gameObject()->get_activeSelf() == lit)
        co_return;
    if (league_view::Alive(pop))
    {
        const float from = lit ? 0.0f : 1.0f, to = lit ? 1.0f : 0.0f;
        // The part must be active to be seen, also when it is about to shrink. Setting the start
        // scale before the first yield keeps it from appearing at an old size for a frame.
        pop->get_gameObject()->SetActive(true);
        pop->set_localScale(TE::Vector3{from, from, from});
        // The remaining fraction r runs from just below 1 down to 0 over the tween's scaled time.
        for (float elapsed = 0.0f;;)
        {
            co_yield nullptr;
            // The object can be destroyed between two frames, so it is tested again after each
            // yield before it is touched.
            if (!league_view::Alive(pop))
                co_return;
            elapsed += TE::Time::get_deltaTime();
            // After a quarter of the tween r is 0.75, which gives a scale of 0.25 when lighting
            // and 0.75 when darkening. A long frame can't overshoot: r is held at 0, and the scale
            // then lands exactly on its end value.
            const float r = std::max(0.0f, 1.0f - elapsed / kTweenSeconds);
            const float s = from + (to - from) * (1.0f - r);
            pop->set_localScale(TE::Vector3{s, s, s});
            if (r <= 0.0f)
                break;
        }
        // A shrunk part is switched off again, to match what SetTierLit(false) leaves. A grown one
        // stays on and the slot's shine plays.
        if (!lit)
            pop->get_gameObject()->SetActive(false);
        else if (TE::Transform* shine = slot->Find(league_view::S(kShineChild)); league_view::Alive(shine))
            if (TE::Animation* animation = shine->get_gameObject()->GetComponent<TE::Animation>(); league_view::Alive(animation))
                animation->Play();
    }
    if (league_view::Alive(litMarker))
        litMarker->get_gameObject()->SetActive(lit);
}

// Shows the step from tier - 1 up to tier. For tier 4, slot 3 is lit alone, stays so for
// kLitSeconds, shrinks away, and then slot 4 grows. The callback comes after both transitions and
// is optional.
rt::Iterator LeagueTierIndicator::ShowTierChange(int32_t tier, TierChangeDone* done)
{
    for (int32_t k = 1; k <= 6; ++k)
        SetTierLit(k, false);
    SetTierLit(tier - 1, true);
    co_yield rt::NewObject<TE::WaitForSeconds>(kLitSeconds);
    // Each slot's transition runs to its end here, one after the other.
    for (int32_t step = 0; step < 2; ++step)
    {
        // The inner coroutine is stepped by hand and what it yields is passed on, so each step
        // waits for the same thing as if it ran by itself, and the second transition can't start
        // before the first has ended.
        rt::Iterator transition = AnimateTier(step == 0 ? tier - 1 : tier, step == 1);
        while (transition.GetIterator()->MoveNext())
            co_yield transition.GetIterator()->get_Current();
    }
    if (done != nullptr)
        done->Invoke();
}

// Status 2 is the plain list. The tier animation state is -1 when idle, 0 while it runs and 1 once
// it is over and the dialog waits to be closed. The sizes set here are defaults for fields that
// are stored with the prefab.
void RankedListScreen::Ctor()
{
    DialogWindow::Ctor();
    m_topCount = kTopRows;
    m_rowSpacing = 1.2f;
    m_slotSpacing = 1.5f;
    m_viewHeight = 12.0f;
    m_previousStatusText = league_view::S("");
    m_statusText = league_view::S("");
    m_previousStatus = 2;
    m_status = 2;
    m_pending = 2;
    m_tierAnimationState = -1;
    m_playerPosition = -1;
}

int32_t RankedListScreen::ExtraCount()
{
    return m_extraPositions != nullptr ? m_extraPositions->Length() : 0;
}

// The last rank with a fixed row: the final extra position, or the size of the top list when there
// are no extra ones. Populate compares the player's position with it.
int32_t RankedListScreen::get_LastListedPosition()
{
    return ExtraCount() > 0 ? (*m_extraPositions)[ExtraCount() - 1] : m_topCount;
}

// With 50 top rows and the extra positions 100 and 200, row 7 gives 7, row 51 gives 200 and row 52
// gives -1. A negative row gives the number of listed rows, 52 here.
int32_t RankedListScreen::GetRowPosition(int32_t row)
{
    if (row < 0)
        return m_topCount + ExtraCount();
    if (row < m_topCount)
        return row;
    return row - m_topCount < ExtraCount() ? (*m_extraPositions)[row - m_topCount] : -1;
}

// Takes a place counted from 1. With 50 top rows and the extra positions 100 and 200, place 1
// gives row 0, place 200 gives row 51, and place 150, which has no fixed row, gives -1.
int32_t RankedListScreen::GetPositionRow(int32_t place)
{
    if (place <= m_topCount)
        return place - 1;
    for (int32_t k = 0; k < ExtraCount(); ++k)
        if ((*m_extraPositions)[k] == place)
            return m_topCount + k;
    return -1;
}

// Rows can be missing when a prefab or list was absent at building time, so callers must expect
// null.
LeaderboardRow* RankedListScreen::GetRow(int32_t row)
{
    LeaderboardRow* found = nullptr;
    if (m_rows != nullptr)
        m_rows->TryGetValue(row, &found);
    return league_view::Alive(found) ? found : nullptr;
}

// Switches the dialog to one of its states: 0 for a failed load, 1 while waiting, 2 for the list,
// 3 for a player's items and 4 for the tier information. An empty text keeps the one already on
// screen. The former status and text are saved for CloseBody, which returns to them when a wait is
// broken off.
void RankedListScreen::SetStatus(int32_t status, rt::String* text)
{
    const char* name = status >= 0 && status < 5 ? kStatusNames[status] : "unknown";
    TE::Debug::LogWarning(league_view::S(std::string(kStatusPrefix) + name + "."));
    // Any change of status ends the wait for an answer. LoadStandings and ShowPlayerInfo therefore
    // set m_pending after their call; set before, it would be lost here.
    m_pending = 1;
    m_previousStatusText = m_statusText;
    m_previousStatus = m_status;
    const bool hasText = text != nullptr && !rt::StringToUtf8(text).empty();
    if (hasText)
        m_statusText = text;
    m_status = status;
    // The index in the array is the status number, so the order of the objects in the prefab
    // matters.
    for (int32_t i = 0; m_statusObjects != nullptr && i < m_statusObjects->Length(); ++i)
        if (league_view::Alive((*m_statusObjects)[i]))
            (*m_statusObjects)[i]->SetActive(status == i);
    if (hasText)
        league_view::SetTexts(m_statusTexts, text);
    // The list stays visible behind a player's items (3) and after a failure (0), and is hidden
    // while waiting and under the tier information.
    if (league_view::Alive(m_listRoot))
        m_listRoot->SetActive(status != 4 && status != 1);
}

// Holds back while a tier animation runs or its result is still on screen, so that standings
// arriving meanwhile don't replace the tier display.
void RankedListScreen::SetStatusIfIdle(int32_t status)
{
    if (m_tierAnimationState < 0)
        SetStatus(status, league_view::S(""));
}

// A league chosen through ShowLeague comes first; with 0 or less the dialog follows the player's
// current tier.
int32_t RankedListScreen::ShownTier()
{
    return m_shownLeague > 0 ? m_shownLeague : LeagueRules::GetCurrentTier();
}

// On a closed dialog the choice is only stored, because OpenModalBody sets the title and loads the
// standings itself.
void RankedListScreen::ShowLeague(int32_t league)
{
    m_shownLeague = league;
    if (!m_isOpen)
        return;
    league_view::SetTexts(m_statusTexts, TitleText());
    StartCoroutine(LoadStandings());
}

rt::String* RankedListScreen::TitleText()
{
    const std::string tier = rt::StringToUtf8(
        league_view::Localised(league_view::Format(kTierKeyFormat, std::to_string(ShownTier()))));
    return league_view::S(league_view::Format(kTitleFormat, tier, std::to_string(LeagueRules::GetLeagueCounter())));
}

// Counts whole days to the next Sunday, with 0 on Sunday itself. Example: 0 seconds is day 0,
// weekday 4, and (7 - 4) % 7 gives 3 days. Negative times are rounded down, so -1 second belongs
// to day -1.
int32_t RankedListScreen::DaysLeft(int64_t serverSeconds)
{
    // Days from Sunday = 0: 1970-01-01 was a Thursday (4).
    const int64_t days = serverSeconds >= 0 ? serverSeconds / 86400 : (serverSeconds - 86399) / 86400;
    // The remainder of a negative number is negative in C++, so 7 is added before the second % to
    // bring the weekday into 0 to 6.
    const int32_t weekday = static_cast<int32_t>(((days + 4) % 7 + 7) % 7);
    // The outer % turns the 7 that a Sunday would give into 0.
    return (7 - weekday) % 7;
}

// The first opening builds the rows, the player panel and the tier indicator; later openings find
// them and just load fresh standings. The title and the days left are worked out at each opening.
void RankedListScreen::OpenModalBody()
{
    DialogWindow::OpenModalBody();
    TE::Transform* self = get_transform();
    if (m_statusTexts == nullptr)
        m_statusTexts = league_view::MeshesUnder(self, kStatusChild);
    if (m_rows == nullptr)
    {
        // The rest height must be read before anything scrolls the list, because ScrollToRow
        // measures from it.
        if (league_view::Alive(m_topList))
            m_listOrigin = m_topList->get_localPosition().y;
        m_rows = rt::NewObject<rt::Dictionary<int32_t, LeaderboardRow*>>();
        if (league_view::Alive(m_topList))
        {
            DragScrollArea* area = m_topList->GetComponent<DragScrollArea>();
            m_scrollArea = league_view::Alive(area) ? area : nullptr;
        }
        // The extra list follows the top list as a finger drags it.
        if (m_scrollArea != nullptr)
            m_scrollArea->add_Scrolled(rt::NewDelegate<GameAction, &RankedListScreen::PlaceExtraList>(this));
        // The length starts one spacing below zero because n rows have n - 1 gaps between them.
        // With a spacing of 1.2, three shown rows give -1.2 + 3.6 = 2.4.
        m_scrollLength = 0.0f;
        RemoveScrollLength(m_rowSpacing);
        for (int32_t r = 0; r < get_RowCount(); ++r)
        {
            TE::GameObject* prefab = r < kTopRows ? m_topRowPrefab : m_extraRowPrefab;
            TE::Transform* list = r < kTopRows ? m_topList : m_extraList;
            // A missing prefab or list leaves this row number without an entry; the other rows are
            // still built.
            if (!league_view::Alive(prefab) || !league_view::Alive(list))
                continue;
            auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
            if (!league_view::Alive(copy))
                continue;
            copy->get_transform()->SetParent(list, false);
            copy->get_transform()->SetAsLastSibling();
            copy->set_name(league_view::S(league_view::Format(kRowNameFormat, std::to_string(r))));
            LeaderboardRow* row = copy->GetComponent<LeaderboardRow>();
            if (!league_view::Alive(row))
                continue;
            // Init comes before the row is stored: it hides the row and gives it the dialog that
            // SetVisible later reports to.
            row->Init(this);
            // ScrollToRow uses the container to tell whether the row's position is relative to the
            // top list or to the extra list.
            row->set_Container(list);
            m_rows->set_Item(r, row);
            // A drag that starts on a row scrolls the list.
            if (DragScrollTouch* touch = copy->GetComponent<DragScrollTouch>(); league_view::Alive(touch))
                touch->set_ScrollArea(m_scrollArea);
        }
    }
    ArrangeRows();
    if (m_playerPanel == nullptr)
        BuildPlayerPanel();
    ArrangeSlots();
    if (m_tierIndicator == nullptr)
        if (TE::Transform* tiers = self->Find(league_view::S(kTierChild)); league_view::Alive(tiers))
        {
            m_tierIndicator = rt::Cast<LeagueTierIndicator>(tiers->get_gameObject()->AddComponent(TE::TypeOf<LeagueTierIndicator>()));
            if (league_view::Alive(m_tierIndicator))
                m_tierIndicator->Init(this);
        }
    StartCoroutine(LoadStandings());
    league_view::SetTexts(m_statusTexts, TitleText());
    SessionTimerManager* timers = Singleton<SessionTimerManager>::s_instance;
    const int64_t now = league_view::Alive(timers) ? SessionTimerManager::DateToUnixTime(timers->GetCurrentServerTime()) : 0;
    const std::string days = league_view::Format(kDaysLeftFormat, std::to_string(DaysLeft(now)));
    // Without a title key the format is a bare "{0}", so the title is just the days text.
    const std::string title = m_titleKey != nullptr ? rt::StringToUtf8(league_view::Localised(rt::StringToUtf8(m_titleKey))) : "{0}";
    league_view::SetTexts(m_titleTexts, league_view::S(league_view::Format(title.c_str(), days)));
    // CloseModalBody removes this listener again, so each opening must be matched by one closing.
    EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &RankedListScreen::OnCommand>(this));
}

// Codes 45 and 47 hide the dialog's contents, 46 and 48 bring them back. The checks are needed
// because covers can lie over one another, and the end of one doesn't mean that the dialog is in
// view.
void RankedListScreen::OnUiEvent(int32_t code)
{
    if (code == 45 || code == 47)
        HideContents();
    // The shop closed: its panel, or the shop's second panel, may still cover the dialog.
    else if (code == 46 && !ShopManager::get_IsPanelActive() && !ShopSubPanel::get_IsOpen())
        ShowContents();
    // The shop's second panel closed: a reward box being opened over it still covers the dialog.
    else if (code == 48 && !RewardBoxOpener::get_IsOpen())
        ShowContents();
}

void RankedListScreen::CloseModalBody()
{
    DialogWindow::CloseModalBody();
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &RankedListScreen::OnCommand>(this));
    // Answers still out for this load go nowhere once the dialog is closed.
    LeagueBackend::DropRequests();
}

// Waits frame by frame until both lists are there, because the two answers can arrive in either
// order and Populate needs them together.
rt::Iterator RankedListScreen::LoadStandings()
{
    SetStatus(1, league_view::S(""));
    // Set after SetStatus, which puts m_pending to 1. The value 2 marks this wait as one for
    // standings, which the failure handler and CloseBody check.
    m_pending = 2;
    // The former answers must go first, or the loop below would take them for the new ones and
    // finish at once.
    m_topEntries = nullptr;
    m_playerEntries = nullptr;
    const int32_t tier = ShownTier();
    LeagueFailure* failed = rt::NewDelegate<LeagueFailure, &RankedListScreen::OnLeaderboardFailed>(this);
    LeagueBackend::RequestLeaderboard(
        tier, rt::NewDelegate<LeagueEntriesAnswer, &RankedListScreen::OnTopEntriesLoaded>(this), failed, false, 0,
        m_topCount);
    LeagueBackend::RequestLeaderboardAroundPlayer(
        tier, rt::NewDelegate<LeagueEntriesAnswer, &RankedListScreen::OnPlayerEntriesLoaded>(this), failed, false, 1);
    for (;;)
    {
        if (m_topEntries != nullptr && m_playerEntries != nullptr)
        {
            // The dialog may have moved on meanwhile, to a failure, a player's data or the tier
            // information. The answers are then dropped instead of pulling the user back to the
            // list.
            if (m_status == 1 && m_pending == 2)
                Populate(m_topEntries, m_playerEntries);
            co_return;
        }
        co_yield nullptr;
    }
}

// Both requests share this handler. The first failure changes the status and m_pending, so a
// second one finds nothing to do, and neither disturbs a dialog that has moved on.
void RankedListScreen::OnLeaderboardFailed()
{
    if (m_status == 1 && m_pending == 2)
        SetStatus(0, league_view::S(""));
}

// Fills the rows in three passes: the top rows, the extra rows at fixed positions, and the last
// row for a player beyond them. Rows without an entry are hidden through an empty id. At the end
// the list scrolls to the player's row if there is one.
void RankedListScreen::Populate(rt::List<LeagueEntry*>* top, rt::List<LeagueEntry*>* player)
{
    if (!league_view::Alive(m_topRowPrefab) || !league_view::Alive(m_extraRowPrefab) || !league_view::Alive(m_topList) || m_extraPositions == nullptr)
        SetStatusIfIdle(0);
    const int32_t tier = LeagueRules::GetCurrentTier();
    LeagueEntry* own = player != nullptr && player->get_Count() > 0 ? player->get_Item(0) : nullptr;
    // A score of 0 counts as having no place, even if the backend sent a position, and is kept as
    // -1.
    m_playerPosition = own != nullptr && own->m_value > 0 ? own->m_position : -1;
    const int32_t topCount = top != nullptr ? top->get_Count() : 0;
    rt::String* ownId = LeagueBackend::get_PlayerId();
    // Rows are reused, so the player's row of the previous load has to be forgotten before this
    // one is searched.
    m_playerRow = nullptr;
    // Takes a place counted from 1, so callers holding a position add 1 first.
    auto reward = [tier](LeaderboardRow* row, int32_t place)
    { row->SetReward(LeagueRules::GetRewardKind(tier, place), LeagueRules::GetRewardAmount(tier, place)); };
    for (int32_t i = 0; i < m_topCount; ++i)
    {
        LeaderboardRow* row = GetRow(i);
        if (row == nullptr)
            continue;
        if (i < topCount)
        {
            LeagueEntry* e = top->get_Item(i);
            row->SetEntry(e->m_playerId, e->m_displayName, e->m_value, e->m_position);
            // The own row in the top list is recognised by its id, not by m_playerPosition, which
            // comes from the other request.
            if (rt::StringLength(ownId) > 0 && e->m_playerId != nullptr && rt::StringEquals(e->m_playerId, ownId))
                m_playerRow = row;
        }
        else
            row->SetEntry(RT_STR(""), RT_STR(kPlaceholderName), 0, i);
        reward(row, i + 1);
    }
    // First hides the extra rows, so that those the next pass doesn't fill keep nothing from an
    // earlier load.
    const int32_t extras = ExtraCount();
    for (int32_t k = 0; k < extras; ++k)
        if (LeaderboardRow* row = GetRow(m_topCount + k))
            row->SetEntry(RT_STR(""), RT_STR(kPlaceholderName), 0, (*m_extraPositions)[k]);
    // Puts the player into the first extra row whose position lies beyond theirs. With the extra
    // positions 100 and 200, rank 121 (position 120) is not below 100 but below 200, so it takes
    // the second row; rank 61 takes the first. A player among the top rows needs no such row, and
    // the extra ones then stay hidden.
    if (m_playerPosition < 0 || m_playerPosition >= m_topCount)
        for (int32_t k = 0; k < extras; ++k)
        {
            const int32_t e = (*m_extraPositions)[k];
            LeaderboardRow* row = GetRow(m_topCount + k);
            if (row == nullptr)
                continue;
            if (m_playerPosition >= 0 && m_playerPosition < e)
            {
                row->SetEntry(own->m_playerId, own->m_displayName, own->m_value, m_playerPosition);
                reward(row, m_playerPosition + 1);
                m_playerRow = row;
                // Stops here, so extra rows after the player's stay hidden.
                break;
            }
            // The top answer may be long enough to contain the extra position itself. Positions
            // here count from 1, hence index e - 1.
            if (topCount >= e)
            {
                LeagueEntry* entry = top->get_Item(e - 1);
                row->SetEntry(entry->m_playerId, entry->m_displayName, entry->m_value, entry->m_position);
                reward(row, e);
            }
        }
    const int32_t lastIndex = get_RowCount() - 1;
    // A player without a place is still shown, with a placeholder rank and no reward: in the first
    // row when the board is empty, otherwise in the last one.
    if (m_playerPosition == -1)
    {
        LeaderboardRow* row = GetRow(topCount == 0 ? 0 : lastIndex);
        if (row != nullptr)
        {
            row->SetEntry(LeagueBackend::get_PlayerId(), LeagueBackend::get_PlayerName(), 0, -1);
            row->SetReward(-1, 0);
            m_playerRow = row;
        }
    }
    else if (LeaderboardRow* last = GetRow(lastIndex))
    {
        // A player inside the listed range already has a row, so the last one is hidden. With 200
        // as the last listed position, rank 200 (position 199) is inside, while rank 201 (position
        // 200) goes into the last row.
        if (m_playerPosition < get_LastListedPosition())
            last->SetEntry(RT_STR(""), RT_STR(kPlaceholderName), 0, -1);
        else
        {
            last->SetEntry(own->m_playerId, own->m_displayName, own->m_value, m_playerPosition);
            reward(last, m_playerPosition + 1);
            m_playerRow = last;
        }
    }
    SetStatusIfIdle(2);
    ++m_loads;
    // Scrolling to the player's row arranges the rows first.
    if (m_playerRow != nullptr && league_view::Alive(m_topList))
        ScrollToRow(m_playerRow);
    else
        ArrangeRows();
}

// Closes the gaps of hidden rows: with a spacing of 1.2 and row 1 hidden, row 0 sits at 0 and row
// 2 at -1.2. It has to run again after rows were shown or hidden.
void RankedListScreen::ArrangeRows()
{
    // The top list's shown rows one spacing apart downwards; the extra list just below its last one. A row
    // of this dialog is shown exactly while it counts in the scroll length (LeaderboardRow::SetVisible).
    int32_t shown = 0;
    const int32_t count = get_RowCount();
    for (int32_t r = 0; r < kTopRows && r < count; ++r)
        if (LeaderboardRow* row = GetRow(r); row != nullptr && row->m_countedInScroll)
            row->get_transform()->set_localPosition(TE::Vector3{0.0f, -m_rowSpacing * static_cast<float>(shown++), 0.0f});
    // Counting starts anew because these rows are placed relative to the extra list, not to the
    // top list.
    int32_t extra = 0;
    for (int32_t r = kTopRows; r < count; ++r)
        if (LeaderboardRow* row = GetRow(r); row != nullptr && row->m_countedInScroll)
            row->get_transform()->set_localPosition(TE::Vector3{0.0f, -m_rowSpacing * static_cast<float>(extra++), 0.0f});
    // PlaceExtraList needs this count, so it is stored before the call.
    m_shownTopRows = shown;
    PlaceExtraList();
}

// Keeps the extra list attached below the shown top rows. With the top list at height 2, ten shown
// rows and a spacing of 1.2 it goes to 2 - 12 = -10. It must follow each move of the top list, and
// so it is also the scroll area's callback.
void RankedListScreen::PlaceExtraList()
{
    if (league_view::Alive(m_extraList) && league_view::Alive(m_topList))
    {
        const TE::Vector3 top = m_topList->get_localPosition();
        m_extraList->set_localPosition(TE::Vector3{top.x, top.y - m_rowSpacing * static_cast<float>(m_shownTopRows), top.z});
    }
}

// The length is kept here as well as in the scroll area, because ScrollToRow needs it when there
// is no area.
void RankedListScreen::AddScrollLength(float length)
{
    m_scrollLength += length;
    if (league_view::Alive(m_scrollArea))
        m_scrollArea->AddContentLength(length);
}

void RankedListScreen::RemoveScrollLength(float length)
{
    m_scrollLength -= length;
    if (league_view::Alive(m_scrollArea))
        m_scrollArea->RemoveContentLength(length);
}

void RankedListScreen::ScrollToRow(LeaderboardRow* row)
{
    if (row == nullptr || !league_view::Alive(m_topList))
        return;
    ArrangeRows();
    // The row's depth below the top of the list.
    float y = -row->get_transform()->get_localPosition().y;
    // A row of the extra list is measured from that list, so the distance between the lists is
    // added. Example: the second extra row is 1.2 deep, and ten top rows put the lists 12 apart,
    // which makes 13.2 in all.
    if (row->get_Container() == m_extraList && league_view::Alive(m_extraList))
        y += m_topList->get_localPosition().y - m_extraList->get_localPosition().y;
    if (league_view::Alive(m_scrollArea))
    {
        // The row to the middle between the area's limits, held within them (the area clamps).
        const float top = m_scrollArea->get_UpperLimit();
        const float bottom = m_scrollArea->get_LowerLimit();
        // With limits 0 and -12 and a row 13.2 deep this gives 0 + 13.2 - 6 = 7.2.
        m_scrollArea->SetContentOffset(top + y - (std::fabs(top) + std::fabs(bottom)) / 2.0f);
        PlaceExtraList();
        return;
    }
    // The row to the middle of the view, the list not scrolled above its rest place nor past its length.
    const float target = std::clamp(y - m_viewHeight / 2.0f, 0.0f, std::max(0.0f, m_scrollLength));
    // With a view 12 high, a row 13.2 deep gives a target of 7.2, and one 3.6 deep gives -2.4,
    // which is held at 0. The upper bound was raised to at least 0 because the scroll length is
    // negative while no row is shown, and std::clamp needs its bounds in order.
    const TE::Vector3 p = m_topList->get_localPosition();
    m_topList->set_localPosition(TE::Vector3{p.x, m_listOrigin + target, p.z});
    // The rows keep their places in the lists; only the extra list follows the top list.
    PlaceExtraList();
}

// Adds the panel component to an existing child and fills its slot list. Without that child
// m_playerPanel stays null, the dialog works without a panel, and the next opening tries again.
void RankedListScreen::BuildPlayerPanel()
{
    TE::Transform* holder = get_transform()->Find(league_view::S(kPanelChild));
    if (!league_view::Alive(holder))
        return;
    TE::Transform* slots = holder->Find(league_view::S(kSlotListChild));
    m_slotList = league_view::Alive(slots) ? slots : nullptr;
    m_playerPanel = rt::Cast<LeaguePlayerPanel>(holder->get_gameObject()->AddComponent(TE::TypeOf<LeaguePlayerPanel>()));
    if (!league_view::Alive(m_playerPanel))
    {
        // OpenModalBody tests with a plain comparison, so a dead object is replaced by a true
        // null.
        m_playerPanel = nullptr;
        return;
    }
    for (int32_t i = 0; i < LeagueBackend::kItemSlots; ++i)
    {
        if (!league_view::Alive(m_tierItemPrefab) || m_slotList == nullptr)
            break;
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_tierItemPrefab));
        if (!league_view::Alive(copy))
            continue;
        copy->get_transform()->SetParent(m_slotList, false);
        copy->get_transform()->SetAsLastSibling();
        copy->set_name(league_view::S(league_view::Format(kRowNameFormat, std::to_string(i))));
        LeagueItemSlot* slot = copy->GetComponent<LeagueItemSlot>();
        if (!league_view::Alive(slot))
            continue;
        slot->SetOwner(this);
        // The index registered here is the one under which ArrangeSlots and OnPlayerDataLoaded
        // find the slot again.
        m_playerPanel->RegisterSlot(i, slot);
        // The first slot adds no length, since n slots have n - 1 gaps.
        if (i > 0)
            m_playerPanel->AddContentLength(m_slotSpacing);
    }
}

// A slot's place follows from its index alone: with a spacing of 1.5, slot 2 sits at 3. Unlike in
// ArrangeRows, a missing slot leaves its gap open.
void RankedListScreen::ArrangeSlots()
{
    // The slots one spacing apart across, in index order.
    for (int32_t i = 0; m_playerPanel != nullptr && i < LeagueBackend::kItemSlots; ++i)
        if (LeagueItemSlot* slot = m_playerPanel->GetSlot(i))
            slot->get_transform()->set_localPosition(TE::Vector3{m_slotSpacing * static_cast<float>(i), 0.0f, 0.0f});
}

// Shows what the row already knows (rank, score, reward) at once and asks for the player's
// records. The items follow in OnPlayerDataLoaded.
void RankedListScreen::ShowPlayerInfo(rt::String* name, int32_t score, int32_t position, rt::String* playerId)
{
    SetStatus(1, LeaderboardRow::ShownName(name));
    // The value 3 marks the wait as one for player data. It has to follow SetStatus, which resets
    // m_pending.
    m_pending = 3;
    if (league_view::Alive(m_playerPanel))
    {
        const std::string own = rt::StringToUtf8(LeagueBackend::get_PlayerId());
        // An unknown own id matches nobody, so the own statistics stay hidden rather than appear
        // under another player.
        const bool isOwn = playerId != nullptr && !own.empty() && rt::StringToUtf8(playerId) == own;
        const int32_t tier = LeagueRules::GetCurrentTier();
        m_playerPanel->SetPlayer(position + 1, score, isOwn);
        m_playerPanel->SetRewards(LeagueRules::GetRewardKind(tier, position + 1),
                                  LeagueRules::GetRewardAmount(tier, position + 1));
    }
    LeagueBackend::RequestPlayerData(playerId,
                                     rt::NewDelegate<LeagueRecordsAnswer, &RankedListScreen::OnPlayerDataLoaded>(this),
                                     rt::NewDelegate<LeagueFailure, &RankedListScreen::OnPlayerDataFailed>(this));
}

// Takes the answer only while the dialog still waits for it. If the user has gone back meanwhile,
// m_pending is no longer 3 and the records are dropped.
void RankedListScreen::OnPlayerDataLoaded(rt::Dictionary<rt::String*, rt::String*>* records)
{
    if (m_status != 1 || m_pending != 3)
        return;
    // An answer without records leads back to the list.
    if (records == nullptr)
    {
        SetStatus(2, league_view::S(""));
        return;
    }
    const int32_t slots = league_view::Alive(m_playerPanel) ? m_playerPanel->get_SlotCount() : 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        rt::String* value = nullptr;
        LeagueItem* item = nullptr;
        if (records->TryGetValue(LeagueBackend::GetRecordKey(i), &value) && value != nullptr)
        {
            item = rt::NewObject<LeagueItem>(value);
            TE::Debug::LogWarning(league_view::S("RankedListScreen: record " + rt::StringToUtf8(LeagueBackend::GetRecordKey(i)) +
                                    " = " + rt::StringToUtf8(LeagueBackend::NeutraliseMarkup(value)) + "."));
            // A record that can't be read as an item, or whose item doesn't belong in this slot,
            // is shown as an empty slot.
            if (!item->get_IsValid() || !LeagueRules::IsItemForSlot(i, item->get_Descriptor(), true))
                item = nullptr;
        }
        // Called for slots without a record too, so that items of the player shown before
        // disappear.
        m_playerPanel->SetSlot(i, item);
    }
    // The empty text leaves the player's name standing, which ShowPlayerInfo put there.
    SetStatus(3, league_view::S(""));
}

// Closing goes one step back before it closes the dialog. A running tier animation ignores it, and
// a finished one closes at once. From a player's items or the tier information it returns to the
// list, and from a wait for player data to the status before. The list, a failure and a wait for
// standings close the dialog.
void RankedListScreen::CloseBody()
{
    if (m_tierAnimationState == 0)
        return;
    if (m_tierAnimationState == 1)
    {
        // Back to idle before closing, so that the next opening can change its status normally
        // again.
        m_tierAnimationState = -1;
        DialogWindow::CloseBody();
        return;
    }
    if (m_status != 2 && m_status != 0 && m_pending != 2)
    {
        if (m_status == 3 || m_status == 4)
            SetStatus(2, TitleText());
        else
            SetStatus(m_previousStatus, m_previousStatusText);
        return;
    }
    DialogWindow::CloseBody();
}

// State 0 is set first: from then on CloseBody refuses to close and SetStatusIfIdle holds back.
// Without an indicator nothing would report the end, so the state goes straight to 1 and the
// dialog can be closed.
void RankedListScreen::AnimateTierChange(int32_t tier)
{
    m_tierAnimationState = 0;
    SetStatus(4, league_view::Localised(kTierInfoKey));
    if (league_view::Alive(m_tierIndicator))
        m_tierIndicator->StartTierChange(tier, rt::NewDelegate<TierChangeDone, &RankedListScreen::OnTierAnimationDone>(this));
    else
        m_tierAnimationState = 1;
}

// Shows the same status as AnimateTierChange but leaves the animation state alone, so closing
// returns to the list.
void RankedListScreen::ShowTierInfo()
{
    SetStatus(4, league_view::Localised(kTierInfoKey));
}

// Creates the dialog at the first call and opens the same instance later, which keeps its rows. If
// it was destroyed in between, a new one is made.
void RankedListOpener::Open()
{
    if (!league_view::Alive(m_dialog))
    {
        if (!league_view::Alive(m_dialogPrefab))
            return;
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_dialogPrefab));
        m_dialog = league_view::Alive(copy) ? copy->GetComponent<RankedListScreen>() : nullptr;
        if (!league_view::Alive(m_dialog))
            return;
    }
    m_dialog->Open();
}

// Asks for the current tier's top entries without a dialog. The handlers are static, so the
// delegates are created without a target object.
void LeaderboardProbe::RequestTopEntries()
{
    LeagueBackend::RequestLeaderboard(LeagueRules::GetCurrentTier(),
                                      rt::NewDelegate<LeagueEntriesAnswer, &LeaderboardProbe::OnEntriesLoaded>(),
                                      rt::NewDelegate<LeagueFailure, &LeaderboardProbe::OnRequestFailed>(), false, 0,
                                      RankedListScreen::kTopRows);
}

// Registers the opener and the probe. LeaderboardRow::RegisterClass calls this at its end, so it
// needs no call of its own.
void RankedListOpener::RegisterClass(rt::Image* image)
{
    using O = RankedListOpener;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "RankedListOpener",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_dialogPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_dialog, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Open)
        .TORVO_RT_METHOD(O, get_Dialog);
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using L = LeaderboardProbe;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LeaderboardProbe", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(L, RequestTopEntries, St)
        .TORVO_RT_METHOD(L, OnEntriesLoaded, St)
        .TORVO_RT_METHOD(L, OnRequestFailed, St);
}

// Registers the scroll area, the row, the tier indicator, the slot, the panel, the dialog and,
// through the last call, the opener. A new field or method has to be added to its list here before
// the runtime can find it by name.
void LeaderboardRow::RegisterClass(rt::Image* image)
{
    // P marks state built while running, which is not saved with the prefab; Stored marks fields
    // whose values come from it. Moving a field between the two changes what prefabs carry.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using R = LeaderboardRow;
    DragScrollArea::RegisterClass(image);
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "LeaderboardRow",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_medalBackgrounds, Stored)
        .TORVO_RT_FIELD(R, m_medalFrames, Stored)
        .TORVO_RT_FIELD(R, m_rewardIcons, Stored)
        .TORVO_RT_FIELD(R, m_playerId, P)
        .TORVO_RT_FIELD(R, m_displayName, P)
        .TORVO_RT_FIELD(R, m_position, P)
        .TORVO_RT_FIELD(R, m_value, P)
        .TORVO_RT_FIELD(R, m_nameTexts, P)
        .TORVO_RT_FIELD(R, m_scoreTexts, P)
        .TORVO_RT_FIELD(R, m_rankTexts, P)
        .TORVO_RT_FIELD(R, m_rewardTexts, P)
        .TORVO_RT_FIELD(R, m_normalBackground, P)
        .TORVO_RT_FIELD(R, m_ownBackground, P)
        .TORVO_RT_FIELD(R, m_ownMarker, P)
        .TORVO_RT_FIELD(R, m_rewardGroup, P)
        .TORVO_RT_FIELD(R, m_dialog, P)
        .TORVO_RT_FIELD(R, m_countedInScroll, P)
        .TORVO_RT_FIELD(R, m_container, P)
        .TORVO_RT_FIELD(R, m_rowObject, P)
        .TORVO_RT_FIELD(R, m_rewardGroupObject, P)
        .TORVO_RT_FIELD(R, m_rankTransform, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Init)
        .TORVO_RT_METHOD(R, get_Container)
        .TORVO_RT_METHOD(R, set_Container)
        .TORVO_RT_METHOD(R, SetEntry)
        .TORVO_RT_METHOD(R, SetRank)
        .TORVO_RT_METHOD(R, SetReward)
        .TORVO_RT_METHOD(R, SetVisible)
        .TORVO_RT_METHOD(R, OnPressed)
        .TORVO_RT_METHOD(R, ShownName, St);
    rt::RegisterDelegate<TierChangeDone>(image, game::kGameNamespace, "TierChangeDone");
    using T = LeagueTierIndicator;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "LeagueTierIndicator",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_tierSlots, P)
        .TORVO_RT_FIELD(T, m_dialog, P)
        .TORVO_RT_FIELD(T, m_initialized, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Init)
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnDisable)
        .TORVO_RT_METHOD(T, SetTierLit)
        .TORVO_RT_METHOD(T, AnimateTier)
        .TORVO_RT_METHOD(T, ShowTierChange)
        .TORVO_RT_METHOD(T, StartTierChange);
    using S = LeagueItemSlot;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "LeagueItemSlot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_owner, P)
        .TORVO_RT_FIELD(S, m_index, P)
        .TORVO_RT_FIELD(S, m_item, P)
        .TORVO_RT_FIELD(S, m_nameTexts, P)
        .TORVO_RT_FIELD(S, m_itemLook, P)
        .TORVO_RT_FIELD(S, m_emptyLook, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, SetOwner)
        .TORVO_RT_METHOD(S, ShowItem);
    using L = LeaguePlayerPanel;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LeaguePlayerPanel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_rankTexts, P)
        .TORVO_RT_FIELD(L, m_scoreTexts, P)
        .TORVO_RT_FIELD(L, m_rewardTexts, P)
        .TORVO_RT_FIELD(L, m_ownStatsTexts, P)
        .TORVO_RT_FIELD(L, m_ownCountTexts, P)
        .TORVO_RT_FIELD(L, m_ownStats, P)
        .TORVO_RT_FIELD(L, m_statIcons, P)
        .TORVO_RT_FIELD(L, m_rankMedals, P)
        .TORVO_RT_FIELD(L, m_statTexts, P)
        .TORVO_RT_FIELD(L, m_rewardIcons, P)
        .TORVO_RT_FIELD(L, m_slots, P)
        .TORVO_RT_FIELD(L, m_scrollOffset, P)
        .TORVO_RT_FIELD(L, m_contentLength, P)
        .TORVO_RT_FIELD(L, m_initialized, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Init)
        .TORVO_RT_METHOD(L, SetPlayer)
        .TORVO_RT_METHOD(L, SetRewards)
        .TORVO_RT_METHOD(L, RegisterSlot)
        .TORVO_RT_METHOD(L, SetSlot)
        .TORVO_RT_METHOD(L, get_SlotCount);
    // OpenModalBody, CloseModalBody and CloseBody are registered as virtual under the names
    // OpenModal, CloseModal and Close, so a lookup by name must use these and not the C++ names.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    using D = RankedListScreen;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "RankedListScreen",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_topRowPrefab, Stored)
        .TORVO_RT_FIELD(D, m_extraRowPrefab, Stored)
        .TORVO_RT_FIELD(D, m_tierItemPrefab, Stored)
        .TORVO_RT_FIELD(D, m_statusObjects, Stored)
        .TORVO_RT_FIELD(D, m_listRoot, Stored)
        .TORVO_RT_FIELD(D, m_titleTexts, Stored)
        .TORVO_RT_FIELD(D, m_titleKey, Stored)
        .TORVO_RT_FIELD(D, m_topCount, Stored)
        .TORVO_RT_FIELD(D, m_extraPositions, Stored)
        .TORVO_RT_FIELD(D, m_topList, Stored)
        .TORVO_RT_FIELD(D, m_extraList, Stored)
        .TORVO_RT_FIELD(D, m_slotList, P)
        .TORVO_RT_FIELD(D, m_rowSpacing, Stored)
        .TORVO_RT_FIELD(D, m_slotSpacing, Stored)
        .TORVO_RT_FIELD(D, m_viewHeight, Stored)
        .TORVO_RT_FIELD(D, m_previousStatusText, P)
        .TORVO_RT_FIELD(D, m_statusText, P)
        .TORVO_RT_FIELD(D, m_previousStatus, P)
        .TORVO_RT_FIELD(D, m_status, P)
        .TORVO_RT_FIELD(D, m_pending, P)
        .TORVO_RT_FIELD(D, m_rows, P)
        .TORVO_RT_FIELD(D, m_playerPanel, P)
        .TORVO_RT_FIELD(D, m_tierIndicator, P)
        .TORVO_RT_FIELD(D, m_statusTexts, P)
        .TORVO_RT_FIELD(D, m_tierAnimationState, P)
        .TORVO_RT_FIELD(D, m_playerPosition, P)
        .TORVO_RT_FIELD(D, m_scrollLength, P)
        .TORVO_RT_FIELD(D, m_topEntries, P)
        .TORVO_RT_FIELD(D, m_playerEntries, P)
        .TORVO_RT_FIELD(D, m_playerRow, P)
        .TORVO_RT_FIELD(D, m_loads, P)
        .TORVO_RT_FIELD(D, m_listOrigin, P)
        .TORVO_RT_FIELD(D, m_shownTopRows, P)
        .TORVO_RT_FIELD(D, m_scrollArea, P)
        .TORVO_RT_FIELD(D, m_shownLeague, P)
        .constructor<&D::Ctor>()
        .method<&D::OpenModalBody>("OpenModal", V)
        .method<&D::CloseModalBody>("CloseModal", V)
        .method<&D::CloseBody>("Close", V)
        .TORVO_RT_METHOD(D, LoadStandings)
        .TORVO_RT_METHOD(D, OnTopEntriesLoaded)
        .TORVO_RT_METHOD(D, OnPlayerEntriesLoaded)
        .TORVO_RT_METHOD(D, OnLeaderboardFailed)
        .TORVO_RT_METHOD(D, OnPlayerDataLoaded)
        .TORVO_RT_METHOD(D, OnPlayerDataFailed)
        .TORVO_RT_METHOD(D, ShowPlayerInfo)
        .TORVO_RT_METHOD(D, AnimateTierChange)
        .TORVO_RT_METHOD(D, ShowLeague)
        .TORVO_RT_METHOD(D, OnTierAnimationDone)
        .TORVO_RT_METHOD(D, ShowTierInfo)
        .TORVO_RT_METHOD(D, get_IsTierAnimationPending)
        .TORVO_RT_METHOD(D, get_RowCount)
        .TORVO_RT_METHOD(D, get_LastListedPosition)
        .TORVO_RT_METHOD(D, GetRowPosition)
        .TORVO_RT_METHOD(D, GetPositionRow)
        .TORVO_RT_METHOD(D, AddScrollLength)
        .TORVO_RT_METHOD(D, PlaceExtraList)
        .TORVO_RT_METHOD(D, RemoveScrollLength)
        .TORVO_RT_METHOD(D, SetStatus)
        .TORVO_RT_METHOD(D, OnUiEvent)
        .TORVO_RT_METHOD(D, OnCommand);
    RankedListOpener::RegisterClass(image);
}
