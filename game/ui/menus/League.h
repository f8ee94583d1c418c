// The league standings dialog and its parts. `LeaderboardRow` is one row of the standings (rank, name,
// score, a medal for the first three places, the place's reward and the own row's highlight);
// `LeagueTierIndicator` lights the player's tier among six and plays a promotion; `RankedListScreen`
// is the dialog: it asks the league backend for the tier's top places and the player's entry, fills
// 50 rows, the further fixed places and the player's own row, and scrolls to the player's row.
//
// Names come from the backend: they are cut at their first '|' and their '<' and '>' are neutralised
// before they reach a text mesh, which would read them as markup.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Renderer;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine
struct LeagueEntry;
struct LeagueItem;
struct RankedListScreen;
struct DragScrollArea;

struct LeaderboardRow : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::Renderer*>* m_medalBackgrounds;
    rt::Array<TorvoEngine::Renderer*>* m_medalFrames;
    rt::Array<TorvoEngine::GameObject*>* m_rewardIcons;
    rt::String* m_playerId;
    rt::String* m_displayName;
    int32_t m_position;
    int32_t m_value;
    rt::Array<TorvoEngine::TextMesh*>* m_nameTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_scoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_rankTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_rewardTexts;
    TorvoEngine::Renderer* m_normalBackground;
    TorvoEngine::Renderer* m_ownBackground;
    TorvoEngine::Renderer* m_ownMarker;
    TorvoEngine::Transform* m_rewardGroup;
    RankedListScreen* m_dialog;
    bool m_countedInScroll;
    TorvoEngine::Transform* m_container;
    // Looked up once at Awake: the row's own object, the reward group's object and the first rank mesh's
    // transform (the fill of the standings sets them for every row).
    TorvoEngine::GameObject* m_rowObject;
    TorvoEngine::GameObject* m_rewardGroupObject;
    TorvoEngine::Transform* m_rankTransform;

    static constexpr const char* kNameChild = "Name";
    static constexpr const char* kScoreChild = "Score";
    static constexpr const char* kRankChild = "Rank";
    static constexpr const char* kNormalChild = "Background";
    static constexpr const char* kOwnChild = "OwnBackground";
    static constexpr const char* kOwnMarkerChild = "OwnMarker";
    static constexpr const char* kRewardChild = "Reward";
    static constexpr const char* kRewardAmountChild = "Amount";
    static constexpr const char* kOwnLabelKey = "LEAGUE_YOU";
    static constexpr const char* kPlaceholder = "-";

    void Ctor();
    void Awake();
    void Init(RankedListScreen* dialog);
    TorvoEngine::Transform* get_Container() { return m_container; }
    void set_Container(TorvoEngine::Transform* container) { m_container = container; }
    void SetEntry(rt::String* playerId, rt::String* displayName, int32_t value, int32_t position);
    void SetRank(int32_t rank);
    void SetReward(int32_t kind, int32_t amount);
    void SetVisible(bool visible);
    void OnPressed();
    bool get_IsOwn();

    // The shown texts, apart from the engine: a name cut at its first '|' with its markup neutralised,
    // a score with thousands separators, a rank's text, scale and medal (1 to 4).
    static rt::String* ShownName(rt::String* name);
    static rt::String* ScoreText(int32_t value);
    // A whole number's decimal text (the rank and the reward amount).
    static rt::String* NumberText(int32_t value);
    static float RankScale(int32_t rank) { return rank >= 100 ? 0.09f : 0.12f; }
    static int32_t MedalOf(int32_t rank) { return rank < 0 ? 4 : rank < 1 ? 1 : rank > 4 ? 4 : rank; }

    static void RegisterClass(rt::Image* image);
};

// One slot of the player panel: the item of the slot's index (its descriptor on the name meshes, the
// item look shown) or its empty state.
struct LeagueItemSlot : TorvoEngine::MonoBehaviour
{
    RankedListScreen* m_owner;
    int32_t m_index;
    LeagueItem* m_item;
    rt::Array<TorvoEngine::TextMesh*>* m_nameTexts;
    TorvoEngine::GameObject* m_itemLook;
    TorvoEngine::GameObject* m_emptyLook;

    static constexpr const char* kNameChild = "Name";
    static constexpr const char* kItemChild = "Item";
    static constexpr const char* kEmptyChild = "Empty";
    static constexpr const char* kEmptyText = "-";

    void Ctor();
    void SetOwner(RankedListScreen* owner) { m_owner = owner; }
    // Shows the item for that index; a missing or invalid item shows the empty state.
    void ShowItem(int32_t index, LeagueItem* item);
    bool get_HasItem() { return m_item != nullptr; }

    static void RegisterClass(rt::Image* image);
};

// The panel of one player: rank with medal, score, the place's reward, the player's league items in
// the registered slots and, for the signed-in player only, a block of the player's own league
// statistics from the progress store. The scroll offset is where the panel's drag area rests: above
// the statistics block for the own player, below it for anyone else.
struct LeaguePlayerPanel : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::TextMesh*>* m_rankTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_scoreTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_rewardTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_ownStatsTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_ownCountTexts;
    TorvoEngine::Transform* m_ownStats;
    rt::Array<TorvoEngine::Transform*>* m_statIcons;
    rt::Array<TorvoEngine::Renderer*>* m_rankMedals;
    rt::List<rt::Array<TorvoEngine::TextMesh*>*>* m_statTexts;
    TorvoEngine::Transform* m_rewardIcons;
    rt::Dictionary<int32_t, LeagueItemSlot*>* m_slots;
    float m_scrollOffset;
    float m_contentLength;
    bool m_initialized;

    static constexpr const char* kRankChild = "Rank";
    static constexpr const char* kScoreChild = "Score";
    static constexpr const char* kRewardChild = "Reward";
    static constexpr const char* kMedalPrefix = "Medal";
    static constexpr const char* kMedalSuffixes[4] = {"First", "Second", "Third", "Other"};
    static constexpr const char* kRewardIconsChild = "RewardIcons";
    static constexpr const char* kOwnStatsChild = "OwnStats";
    static constexpr const char* kOwnSummaryChild = "Summary";
    static constexpr const char* kOwnCountChild = "Count";
    static constexpr const char* kStatIconFormat = "StatIcon{0}";
    static constexpr const char* kStatTextFormat = "StatText{0}";
    static constexpr const char* kPlaceholder = "-";
    // Progress keys (local store) of the own statistics: three counts, the best place and the weeks.
    static constexpr const char* kStatKeys[3] = {"league_wins", "league_podiums", "league_promotions"};
    static constexpr const char* kBestPlaceKey = "league_best_place";
    static constexpr const char* kWeeksKey = "league_weeks";
    static constexpr const char* kBestPlaceFormat = "#{0}";
    static constexpr float kOwnOffset = 2.0f;
    static constexpr float kOtherOffset = -5.5f;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Init();
    void SetPlayer(int32_t rank, int32_t score, bool own);
    void SetRewards(int32_t kind, int32_t amount);
    void RegisterSlot(int32_t index, LeagueItemSlot* slot);
    void SetSlot(int32_t index, LeagueItem* item);
    int32_t get_SlotCount() { return m_slots != nullptr ? m_slots->get_Count() : 0; }
    LeagueItemSlot* GetSlot(int32_t index);
    void AddContentLength(float length) { m_contentLength += length; }

    static void RegisterClass(rt::Image* image);
};

// The done callback of a promotion.
struct TierChangeDone : rt::TypedDelegate<void()>
{
};

struct LeagueTierIndicator : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::Transform*>* m_tierSlots;
    RankedListScreen* m_dialog;
    bool m_initialized;

    static constexpr const char* kSlotFormat = "Tier{0}";
    static constexpr const char* kLitChild = "Lit";
    static constexpr const char* kPopChild = "Pop";
    static constexpr const char* kShineChild = "Shine";
    static constexpr float kLitSeconds = 0.75f;
    static constexpr float kTweenSeconds = 0.5f;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Init(RankedListScreen* dialog);
    void Start();
    void OnDisable();
    void SetTierLit(int32_t tier, bool lit);
    bool IsTierLit(int32_t tier);
    rt::Iterator AnimateTier(int32_t tier, bool lit);
    rt::Iterator ShowTierChange(int32_t tier, TierChangeDone* done);
    void StartTierChange(int32_t tier, TierChangeDone* done) { StartCoroutine(ShowTierChange(tier, done)); }
    TorvoEngine::Transform* Slot(int32_t tier);

    static void RegisterClass(rt::Image* image);
};

struct RankedListScreen : DialogWindow
{
    TorvoEngine::GameObject* m_topRowPrefab;
    TorvoEngine::GameObject* m_extraRowPrefab;
    TorvoEngine::GameObject* m_tierItemPrefab;
    rt::Array<TorvoEngine::GameObject*>* m_statusObjects;
    TorvoEngine::GameObject* m_listRoot;
    rt::Array<TorvoEngine::TextMesh*>* m_titleTexts;
    rt::String* m_titleKey;
    int32_t m_topCount;
    rt::Array<int32_t>* m_extraPositions;
    TorvoEngine::Transform* m_topList;
    TorvoEngine::Transform* m_extraList;
    TorvoEngine::Transform* m_slotList;
    float m_rowSpacing;
    float m_slotSpacing;
    float m_viewHeight;
    rt::String* m_previousStatusText;
    rt::String* m_statusText;
    int32_t m_previousStatus;
    int32_t m_status;
    int32_t m_pending;
    rt::Dictionary<int32_t, LeaderboardRow*>* m_rows;
    LeaguePlayerPanel* m_playerPanel;
    LeagueTierIndicator* m_tierIndicator;
    rt::Array<TorvoEngine::TextMesh*>* m_statusTexts;
    int32_t m_tierAnimationState;
    int32_t m_playerPosition;
    float m_scrollLength;
    rt::List<LeagueEntry*>* m_topEntries;
    rt::List<LeagueEntry*>* m_playerEntries;
    LeaderboardRow* m_playerRow;
    int32_t m_loads;     // standings loads completed (the sample's pilot counts them)
    float m_listOrigin;  // the top list's local height at rest (not scrolled)
    int32_t m_shownTopRows; // the top list's active rows at the last arrangement
    // The top list's drag-scroll area, when it has one: a finger drags the list, the list's length and
    // the scroll to the player's row go through it.
    DragScrollArea* m_scrollArea;
    // The league whose board the screen shows; 0 for the player's current tier.
    int32_t m_shownLeague;

    static constexpr int32_t kTopRows = 50;
    static constexpr const char* kStatusChild = "Status";
    static constexpr const char* kTierChild = "Tiers";
    static constexpr const char* kPanelChild = "PlayerPanel";
    static constexpr const char* kSlotListChild = "Slots";
    static constexpr const char* kRowNameFormat = "Row{0}";
    static constexpr const char* kStatusPrefix = "RankedListScreen: status ";
    static constexpr const char* kStatusNames[5] = {"failure", "loading", "list", "player", "tier information"};
    static constexpr const char* kPlaceholderName = "-";
    static constexpr const char* kTierInfoKey = "LEAGUE_TIER_INFO";
    static constexpr const char* kTitleFormat = "{0} #{1}";
    static constexpr const char* kTierKeyFormat = "LEAGUE_TIER_{0}";
    static constexpr const char* kDaysLeftFormat = "{0}d";

    void Ctor();
    void OpenModalBody();
    void CloseModalBody();
    void CloseBody();
    rt::Iterator LoadStandings();
    void OnTopEntriesLoaded(rt::List<LeagueEntry*>* entries) { m_topEntries = entries; }
    void OnPlayerEntriesLoaded(rt::List<LeagueEntry*>* entries) { m_playerEntries = entries; }
    void OnLeaderboardFailed();
    void OnPlayerDataLoaded(rt::Dictionary<rt::String*, rt::String*>* records);
    void OnPlayerDataFailed() { OnPlayerDataLoaded(nullptr); }
    void Populate(rt::List<LeagueEntry*>* top, rt::List<LeagueEntry*>* player);
    void ShowPlayerInfo(rt::String* name, int32_t score, int32_t position, rt::String* playerId);
    // The player panel and its slots, made on the first opening.
    void BuildPlayerPanel();
    void ArrangeSlots();
    void AnimateTierChange(int32_t tier);
    void OnTierAnimationDone() { m_tierAnimationState = 1; }
    void ShowTierInfo();
    bool get_IsTierAnimationPending() { return m_tierAnimationState >= 0; }
    int32_t get_RowCount() { return m_topCount + ExtraCount() + 1; }
    int32_t get_LastListedPosition();
    int32_t GetRowPosition(int32_t row);
    int32_t GetPositionRow(int32_t place);
    void AddScrollLength(float length);
    void RemoveScrollLength(float length);
    void SetStatus(int32_t status, rt::String* text);
    void SetStatusIfIdle(int32_t status);
    // Panels that open over the dialog (codes 45 and 47) hide its contents; their closing (46, 48) shows
    // them again.
    void OnUiEvent(int32_t code);
    void OnCommand(UICommandEvent event) { OnUiEvent(event.command); }
    void ArrangeRows();
    // The extra list just below the top list's last active row.
    void PlaceExtraList();
    void ScrollToRow(LeaderboardRow* row);
    LeaderboardRow* GetRow(int32_t row);
    int32_t ExtraCount();
    rt::String* TitleText();
    static int32_t DaysLeft(int64_t serverSeconds);
    // Shows the given league's board (the standings load again when the screen is open).
    void ShowLeague(int32_t league);
    int32_t ShownTier();

    static void RegisterClass(rt::Image* image);
};

// The button that opens the league standings: the dialog is made from its prefab on first use, then
// opened again each time.
struct RankedListOpener : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_dialogPrefab;
    RankedListScreen* m_dialog;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Open();
    RankedListScreen* get_Dialog() { return m_dialog; }

    static void RegisterClass(rt::Image* image);
};

// A top-50 query of the current tier's standings whose answer is not kept (it warms the backend's
// leaderboard before the dialog opens).
struct LeaderboardProbe : rt::Object
{
    static void RequestTopEntries();
    static void OnEntriesLoaded(rt::List<LeagueEntry*>*) {}
    static void OnRequestFailed() {}

    static void RegisterClass(rt::Image* image);
};
