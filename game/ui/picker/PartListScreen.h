// The custom part picker of the vehicle-building screen: a wide board in front of the camera with one group
// of frames per part type, in rows by the variants' tier (row 0 the standard part, rows 1 to 3 the custom
// tiers, tiers 3 and 4 sharing the last row), each frame holding a copy of its variant's picture. A toggle
// switches between the level's part types and all of them. One picker per scene, made from the game data's
// prefab on first request. This file holds the board: its groups, building and laying it out, opening and
// closing and the show-all toggle.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameConstants.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Component;
struct GameObject;
struct Material;
struct Transform;
} // namespace TorvoEngine
struct BasePart;
struct GameAction;
struct GameData;
struct PartListScreen;
struct PartListScrollBar;
struct PickerFrameEffect;

struct PickerScrollEvent : rt::TypedDelegate<void(float)>
{
};

// Where a slot of a group's rows is and what it shows.
struct PickerSlot
{
    int32_t tier = 0;
    int32_t column = 0; // within the tier
    TorvoEngine::Vector3 position{};
    bool hasVariant = false;
};

struct PartListScreen : HudElement
{
    struct PartGroup;
    static constexpr int32_t kPartTypeCount = 50;
    static constexpr int32_t kTierCount = 5;
    static constexpr const char* kContentName = "Content";
    // Part type 42 shows with the same unlock key that opens its custom set (GameData).
    static constexpr const char* kPartType42Key = "part42VariantsUnlocked";
    static constexpr int32_t kEscapeKey = game::kEscapeKey;

    // --- fields, in declaration order ---
    PickerScrollEvent* ScrollPositionChanged;
    GameAction* ListDragStarted;
    float m_rowSpacing;
    float m_columnSpacing;
    float m_groupGap;
    float m_firstRowOffset;
    TorvoEngine::GameObject* m_framePrefab0;
    TorvoEngine::GameObject* m_framePrefab1;
    TorvoEngine::GameObject* m_framePrefab2;
    TorvoEngine::GameObject* m_framePrefab3;
    TorvoEngine::GameObject* m_framePrefab4;
    TorvoEngine::GameObject* m_pooledPrefab;
    TorvoEngine::GameObject* m_typeLabelPrefab;
    PartListScrollBar* m_scrollBar;
    int32_t m_glideDamping;
    float m_overscroll;
    float m_edgeInset;
    float m_iconScale;
    TorvoEngine::Color m_dimTint;
    TorvoEngine::Color m_dimTintDisabled;
    TorvoEngine::Material* m_defaultLockedMaterial;
    TorvoEngine::GameObject* m_newBadgePrefab;
    TorvoEngine::GameObject* m_featuredMarkerPrefab;
    TorvoEngine::GameObject* m_showAllToggle;
    rt::String* m_sortingLayerName;
    rt::Dictionary<rt::String*, TorvoEngine::Material*>* m_dimmedMaterials;
    rt::Dictionary<rt::String*, TorvoEngine::Material*>* m_sourceMaterials;
    TorvoEngine::Vector2 m_pressPosition;
    float m_velocity;
    float m_contentWidth;
    float m_targetX;
    float m_dragDistance;
    bool m_dragging;
    TorvoEngine::Transform* m_content;
    rt::List<float>* m_snapPositions;
    float m_snapVelocity;
    bool m_initialised;
    bool m_showAll;
    GameAction* m_onClosed;
    rt::Dictionary<int32_t, PartGroup*>* m_groups;
    rt::Dictionary<TorvoEngine::GameObject*, TorvoEngine::GameObject*>* m_markerByIcon;
    rt::List<TorvoEngine::GameObject*>* m_newBadges;
    // Every frame's binding, refreshed when its variant is collected while the picker is open.
    rt::List<struct PickerSlotBinding*>* m_bindings;
    rt::List<int32_t>* m_partOrder;
    rt::List<int32_t>* m_levelPartTypes;
    rt::List<TorvoEngine::GameObject*>* m_pool;
    int32_t m_selectedPartType;
    GameData* m_gameData;
    rt::Array<int32_t>* m_partTypeValues;
    rt::Array<int32_t>* m_tierValues;

    static inline PartListScreen* s_instance = nullptr;

    void Ctor();
    void Awake() { Initialise(); }
    void OnEnable();
    void OnDisable();
    // A variant collected while the picker is open: its frames take their collected look at once.
    void OnPartCollected(BasePart* part);

    // The picker of the scene: made from the game data's picker prefab when there is none (or it was
    // destroyed).
    static PartListScreen* get_Instance();
    // Part types 0, 37, 38, 48 and 49 are never shown; 42 only with its unlock key; any other is.
    static bool IsShownPartType(int32_t partType);

    void Initialise();
    void CreateGroups();
    // The part order text of the game data: one part-type name per line; lines naming no type skipped.
    void ReadPartOrder();
    // A slot of a group starting at x: row `row` (0 to TierCount - 2), column `column`.
    PickerSlot SlotFor(PartGroup* group, float x, int32_t row, int32_t column);
    void BuildBoard();
    // featuredName: the featured part's name (FeaturedPartName, asked once per board) or null.
    void CreateGroupIcons(PartGroup* group, TorvoEngine::Transform* parent,
                          rt::List<TorvoEngine::GameObject*>* badges, float x, rt::String* featuredName);
    void PositionGroupIcons(PartGroup* group, float x);
    void SetGroupActive(PartGroup* group, bool active);
    void AddSnapPosition(float x);

    void Open(GameAction* onClosed);
    void OpenAll();
    void Close();
    void OnKey(int32_t key);
    void SetLevelPartTypes(rt::List<int32_t>* partTypes);
    bool SetSelectedPartType(int32_t partType);
    void ToggleShowAll();
    rt::List<TorvoEngine::GameObject*>* GetIcons(int32_t partType, int32_t tier);
    void CreateTypeLabels();
    void ResetBoard();
    TorvoEngine::GameObject* GetFramePrefab(int32_t tier);
    TorvoEngine::GameObject* GetPooledObject();
    void HidePooled();
    float get_DragDistance() { return m_dragDistance; }

    // --- scrolling (PartListScrolling.cpp): positions along the picker's local x; content x is the
    // content's local x ---
    static constexpr float kTouchAreaBottom = -6.0f;
    static constexpr float kTouchAreaTop = 6.5f;
    static constexpr float kGlideStop = 0.1f;
    static constexpr float kSnapTime = 0.2f;
    // Half the visible width (the main camera's orthographic size times the screen's aspect) less the
    // edge inset.
    float VisibleHalfWidth();
    float MaxScrollX() { return -VisibleHalfWidth(); }
    float MinScrollX() { return MinScrollXFor(VisibleHalfWidth()); }
    float MinScrollXFor(float halfWidth);
    // 0 at the left end, 1 at the right end.
    float ScrollRatio(float x) { return ScrollRatioFor(VisibleHalfWidth(), x); }
    float ScrollRatioFor(float halfWidth, float x);
    // The content x that brings the column nearest to the left limit there (see the search's rule).
    float SnapTarget(float x) { return SnapTargetFor(VisibleHalfWidth(), x); }
    float SnapTargetFor(float halfWidth, float x);
    float NearestSnapX();
    float ContentX();
    void Move(bool clamp, float dx);
    void ScrollTo(float ratio);
    void ScrollToIcon(TorvoEngine::Transform* icon);
    bool IsInsideTouchArea(TorvoEngine::Vector3 screen);
    // The drag, the glide after a release and the easing onto the snap target.
    void Update();
    // The glide, else the easing (the frame's work once no drag runs).
    void GlideOrSnap();
    // The scroll bar's markers anew: one per live new badge shown on a frame, at the frame's ratio.
    void ClearMarkers();
    void RebuildMarkers();

    // --- icon states (PartListIcons.cpp) ---
    static constexpr const char* kBadgeHolderName = "BadgeHolder";
    static constexpr const char* kNewBadgeName = "NewBadge";
    static constexpr const char* kFeaturedMarkerName = "FeaturedMarker";
    static constexpr const char* kDisabledFragment = "_disabled";
    static constexpr const char* kUntintedOverlayName = "Overlay";
    // The material a renderer showed before it was tinted or locked (itself when it was neither).
    TorvoEngine::Material* GetSourceMaterial(TorvoEngine::Material* material);
    // The registry's locked look of the material (its entry in the base list, else in the active list,
    // gives the disabled list's entry), else the default locked material; the result remembers the first
    // material it stood for.
    TorvoEngine::Material* GetLockedMaterial(TorvoEngine::Material* material);
    static bool IsDisabledMaterial(TorvoEngine::Material* material);
    // The material's dimmed copy (one per source material name, tinted by the disabled or the plain dim
    // tint, registered with the material registry), remembering its source.
    TorvoEngine::Material* GetDimmedMaterial(TorvoEngine::Material* material);
    // The frame's renderers (the untinted badge and marker objects excepted) in the locked look or back
    // in their source material; the dimmed copies likewise (active renderers only).
    void SetLocked(TorvoEngine::GameObject* frame, bool locked);
    void SetDimmed(TorvoEngine::GameObject* frame, bool dimmed);
    static bool IsUntinted(TorvoEngine::GameObject* object);
    // The three feedback questions of a part type's group; false without a group.
    bool HighlightVariant(int32_t partType, rt::String* variantName);
    bool PlayRarityEffect(int32_t partType, rt::String* variantName);
    bool PlaySelectSounds(int32_t partType, rt::String* variantName);
    void OnDestroy();
    // A badge (or the featured marker) in the frame's empty badge holder: none when the holder is missing
    // or holds one already.
    TorvoEngine::GameObject* AddNewBadge(TorvoEngine::GameObject* frame);
    TorvoEngine::GameObject* AddFeaturedMarker(TorvoEngine::GameObject* frame);
    static void RemoveNewBadge(TorvoEngine::GameObject* frame);
    // The variant is the featured part: in a level, only in the featured-part mode; the local flag must
    // allow it and the provider's current part must bear the variant's name.
    static bool IsFeaturedPart(BasePart* variant);
    // The name a featured variant bears, by the rules above; null when no variant is featured now.
    static rt::String* FeaturedPartName();
    static bool IsFeatured(BasePart* variant, rt::String* featuredName);
    static void RemoveFeaturedMarker(TorvoEngine::GameObject* frame);
    TorvoEngine::GameObject* AddToBadgeHolder(TorvoEngine::GameObject* frame, TorvoEngine::GameObject* prefab,
                                              const char* name);
    static void RemoveFromBadgeHolder(TorvoEngine::GameObject* frame, const char* name);

    static void RegisterClass(rt::Image* image);
};

// One slot's frame callbacks: the frame's look refreshed when it is enabled, its effect shown while it is
// visible, a new badge seen.
struct PickerSlotBinding : rt::Object
{
    PartListScreen::PartGroup* m_group;
    int32_t m_tier;
    int32_t m_column;
    TorvoEngine::GameObject* m_frame;
    TorvoEngine::GameObject* m_picture;
    PickerFrameEffect* m_effect;

    void Ctor(PartListScreen::PartGroup* group, int32_t tier, int32_t column, TorvoEngine::GameObject* frame,
              TorvoEngine::GameObject* picture, PickerFrameEffect* effect);
    // The frame became enabled: the featured marker follows the variant; tiers 1 and up show the locked
    // look, a disabled collider and no effect until the variant is collected (tier 4 also hides its
    // picture and shows its locked overlay); the group's selected variant is highlighted; the new badge
    // follows the variant's new flag.
    void RefreshIcon(bool enabled);
    // The frame became visible or invisible: its effect is enabled exactly while it is visible.
    void SetFrameEffectEnabled(bool visible);
    // The badge became visible: the variant is no longer new.
    void MarkBadgeSeen(bool visible);

    static constexpr const char* kTier4OverlayName = "LockedOverlay";
    static void RegisterClass(rt::Image* image);
};

// One part type's variants and frames.
struct PartListScreen::PartGroup : rt::Object
{
    rt::Dictionary<int32_t, rt::List<BasePart*>*>* m_variants;
    rt::Dictionary<int32_t, rt::List<TorvoEngine::GameObject*>*>* m_icons;
    TorvoEngine::Component* m_header;
    int32_t m_partType;

    // The picker the groups belong to (set by every group made).
    static inline PartListScreen* s_owner = nullptr;

    // The standard part under its tier, then the listed custom variants of its type's set (a variant is
    // listed when collected, or when both its listing flags are set) under theirs, in the set's order.
    void Ctor(BasePart* standard, PartListScreen* owner);
    int32_t get_PartType() { return m_partType; }
    TorvoEngine::Component* get_Header() { return m_header; }
    void SetHeader(TorvoEngine::Component* header) { m_header = header; }
    // The number of variants of the tier (0 when the group has none of it).
    int32_t TierCount(int32_t tier);
    // The most variants of any one tier; with tiers 3 and 4 both there, at least the sum of their counts
    // (they share one row).
    int32_t ColumnCount();
    BasePart* GetVariant(int32_t tier, int32_t column);
    // The variant's picture: its part's first child (the looks every part prefab carries).
    TorvoEngine::Component* GetIconSource(int32_t tier, int32_t column);
    // The frame named after the tier's next variant and kept; false when the group lacks the tier.
    bool AddIcon(int32_t tier, TorvoEngine::GameObject* frame);
    void ClearIcons();
    // Whether any variant of the group is new.
    bool HasNewVariants();
    // The frame of that name undimmed, its new badge and scroll-bar marker gone; every other frame dimmed.
    void HighlightSelected(rt::String* name);
    // The game data's effect of the tier of the first frame of that name (tiers 1, 2, then 3 for 3 and
    // 4; none for the standard part) at the frame, a unit nearer the camera, in the frame's layer and
    // sorting layer at order 1, destroyed once its particles have lived; the effect or null.
    TorvoEngine::GameObject* PlayRarityEffect(rt::String* name);
    // For every variant of that name, each of its known tags in order plays its sound at the main
    // camera; the number of sounds played.
    int32_t PlaySelectSounds(rt::String* name);
    // The tag texts the select sounds know: 0, 1 and 2, or -1.
    static constexpr const char* kSoundTagA = "Chime";
    static constexpr const char* kSoundTagList = "Fanfare";
    static constexpr const char* kSoundTagB = "Sparkle";
    static int32_t SoundTagIndex(rt::String* tag);

    static void RegisterClass(rt::Image* image);
};
