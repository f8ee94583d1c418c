// The game's data object as the game flow reads it: the episode list, the two stand-alone level sets
// (records by key with their level names) and an index property set to 0 when it starts.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct EpisodeRecord;
struct GameAudioSettings;
struct BasePart;
struct BundleAssetReference;
struct CustomPartSet;
struct PartUnlockTable;
struct ProgressLevelLists;
struct PartMoodRecord;
struct GameSoundTable;
struct MilestoneEntry;
struct CakeRaceTable;
struct LevelTable;
struct LevelPackEntry;

// One level of a stand-alone set: its key, the name of its level, the stars it offers and the resource
// path of its level prefab.
struct LevelSetRecord : rt::Object
{
    rt::String* m_key;
    rt::String* m_levelName;
    int32_t m_starValue;     // 3 unless the data gives another
    rt::String* m_assetPath; // the level prefab's resource path (null when the data gives none)

    void Ctor(rt::String* key, rt::String* levelName);
    rt::String* get_Key() { return m_key; }
    rt::String* get_LevelName() { return m_levelName; }
    int32_t get_StarValue() { return m_starValue; }
    rt::String* get_AssetPath() { return m_assetPath; }
};

struct LevelSetCollection : rt::Object
{
    rt::List<LevelSetRecord*>* m_records;

    void Ctor();
    // The record of the key, or null.
    LevelSetRecord* FindRecord(rt::String* key);
    // The position of the key, -1 when absent.
    int32_t IndexOf(rt::String* key);
    rt::List<LevelSetRecord*>* get_Records() { return m_records; }
};

struct ChallengeVariants;
namespace TorvoEngine
{
struct TextAsset;
}

// The two ratings of a part type that vehicle totals add up.
struct PartRatings : rt::Object
{
    float m_first;
    float m_second;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct GameData : Singleton<GameData>
{
    int32_t m_index;
    rt::List<EpisodeRecord*>* m_episodes;
    LevelSetCollection* m_setA;
    LevelSetCollection* m_setB;
    TorvoEngine::GameObject* m_promptPrefab; // the one-time prompt
    GameAudioSettings* m_audioSettings;
    // The effect of a removed part (the showcase's), the standard part prefabs and the custom-part sets.
    TorvoEngine::GameObject* m_partRemovalEffect;
    rt::List<BasePart*>* m_partPrefabs;
    rt::List<CustomPartSet*>* m_customPartSets;
    // The level themes' looping sounds, seven references to sound prefabs (the level picks one by its
    // theme objects).
    rt::List<BundleAssetReference*>* m_themeSounds;
    // The level's prefabs: the vehicle prefab (a Contraption root: the vehicle being built, and the
    // showcase's vehicles) and a second level prefab under the level.
    TorvoEngine::GameObject* m_contraptionPrefab;
    TorvoEngine::GameObject* m_levelPrefabB;
    // Prefabs of the desserts a level can keep between visits.
    rt::List<TorvoEngine::GameObject*>* m_dessertPrefabs;
    // The sound a collected dessert plays (the other collectibles play m_collectSound).
    TorvoEngine::GameObject* m_dessertCollectSound;
    // The collectibles a collectible box of the shop draws from (its last entry is never drawn), and the
    // purchase sound of the shop, the loot wheel and the part unlock (a sound prefab or an AudioClip: see
    // PlayPurchaseSound).
    rt::List<rt::String*>* m_shopCollectibles;
    TorvoEngine::Object* m_purchaseSound;
    // The goal icons of the in-game menu's result panel: levels that offer part type 36, those that
    // offer part type 42, and the others.
    TorvoEngine::GameObject* m_goalIconPart36;
    TorvoEngine::GameObject* m_goalIconPart42;
    TorvoEngine::GameObject* m_goalIcon;
    // The running sounds of the engine parts, A to D.
    TorvoEngine::GameObject* m_engineSoundA;
    TorvoEngine::GameObject* m_engineSoundB;
    TorvoEngine::GameObject* m_engineSoundC;
    TorvoEngine::GameObject* m_engineSoundD;
    // Shown at the start of the stored counter's hint, before its first step is done.
    TorvoEngine::GameObject* m_counterHintIntroPrefab;
    // The speech bubble a hint trigger spawns next to its object.
    TorvoEngine::GameObject* m_hintBubblePrefab;
    // The canopy part's sounds at the end of a closing and of an opening.
    TorvoEngine::GameObject* m_canopyCloseSound;
    TorvoEngine::GameObject* m_canopyOpenSound;
    // The story book's page-turn sound (an AudioClip).
    TorvoEngine::Object* m_pageTurnSound;
    // The sound set's refusal sound (an AudioClip): a press a locked button refuses.
    TorvoEngine::Object* m_refusalSound;
    // The building screen's sounds (AudioClips): a tap that turns or flips a part, a part picked up
    // from the grid, a part dropped onto a cell (a refused drop plays m_refusalSound).
    TorvoEngine::Object* m_rotateSound;
    TorvoEngine::Object* m_pickUpSound;
    TorvoEngine::Object* m_dropSound;
    // The power-up sounds (AudioClips): glue, boost, core component and core attachment switched on.
    TorvoEngine::Object* m_glueSound;
    TorvoEngine::Object* m_boostSound;
    TorvoEngine::Object* m_coreComponentSound;
    TorvoEngine::Object* m_coreAttachmentSound;
    // The boost power-up's visual, put on every engine part while the boost is on (none: no visual).
    TorvoEngine::GameObject* m_boostEffectPrefab;
    // The three single-instance effect prefabs E1, E2 and E3 (each with an EffectSprite and a renderer)
    // the effect manager instantiates once and replays.
    TorvoEngine::GameObject* m_singleEffect1;
    TorvoEngine::GameObject* m_singleEffect2;
    TorvoEngine::GameObject* m_singleEffect3;
    // The two sounds of a completed level (AudioClips), played one after the other.
    TorvoEngine::Object* m_completionSoundA;
    TorvoEngine::Object* m_completionSoundB;
    // The results screen's star sounds (by the number of stars shown before) and result jingles (by
    // stars - 1), AudioClips.
    rt::List<TorvoEngine::Object*>* m_starSounds;
    rt::List<TorvoEngine::Object*>* m_resultJingles;
    // The level map's unlock sounds (AudioClips): the group's bonus level and the next level set opening.
    TorvoEngine::Object* m_bonusUnlockSound;
    TorvoEngine::Object* m_setUnlockSound;
    // The coin sounds (AudioClips): a coin arriving at the currency counter, a reward pop.
    rt::List<TorvoEngine::Object*>* m_coinSounds;
    // The collection reward's two sound prefabs: the reveal's and the opening's.
    rt::List<TorvoEngine::GameObject*>* m_collectionRewardSounds;
    // The star milestones the results screen checks a run's new stars against.
    rt::List<MilestoneEntry*>* m_milestones;
    // The propellers' loop sounds: part type 22, part type 4 and every other propeller type.
    TorvoEngine::GameObject* m_propellerLoopA;
    TorvoEngine::GameObject* m_propellerLoopB;
    TorvoEngine::GameObject* m_propellerLoopC;
    // The parts' sound lists (sound prefabs, one picked at random): impacts of material class 1 (light,
    // heavy) and class 2 (light, heavy), detaching parts of class 1 and class 2, and the rolling loop.
    rt::List<TorvoEngine::GameObject*>* m_impactLightA;
    rt::List<TorvoEngine::GameObject*>* m_impactHeavyA;
    rt::List<TorvoEngine::GameObject*>* m_impactLightB;
    rt::List<TorvoEngine::GameObject*>* m_impactHeavyB;
    rt::List<TorvoEngine::GameObject*>* m_detachSoundsA;
    rt::List<TorvoEngine::GameObject*>* m_detachSoundsB;
    rt::List<TorvoEngine::GameObject*>* m_rollingSounds;
    // The effect of a detaching part: of the driver and frame parts (types 10 and 5), and of the others.
    TorvoEngine::GameObject* m_detachEffectCore;
    TorvoEngine::GameObject* m_detachEffect;
    // The dust a part raises where it strikes a dust-tagged level object (a particle system prefab).
    TorvoEngine::GameObject* m_dustEffect;
    // The sparkle on a selected part that names the sparkle feature, and the highlight on a selected
    // part of the level's required kind (particle system prefabs).
    TorvoEngine::GameObject* m_sparkleEffect;
    TorvoEngine::GameObject* m_highlightEffect;
    // The tethered lift's pop: its random list, its one clip and its effect.
    rt::List<TorvoEngine::GameObject*>* m_popSounds;
    TorvoEngine::GameObject* m_popSound;
    TorvoEngine::GameObject* m_popEffect;
    // A bird's wake-up call and its launch from the slingshot.
    TorvoEngine::GameObject* m_birdWakeSound;
    TorvoEngine::GameObject* m_birdLaunchSound;
    // The breakable props' sound groups: breaking, and a light and a heavy impact group for each of
    // the two impact kinds.
    rt::List<TorvoEngine::GameObject*>* m_propBreakSounds;
    rt::List<TorvoEngine::GameObject*>* m_propImpactLightA;
    rt::List<TorvoEngine::GameObject*>* m_propImpactHeavyA;
    rt::List<TorvoEngine::GameObject*>* m_propImpactLightB;
    rt::List<TorvoEngine::GameObject*>* m_propImpactHeavyB;
    // The jointed chain's sound when one of its notifiers fires during the run.
    TorvoEngine::GameObject* m_chainSound;
    // The flying debris' sound when it is thrown.
    TorvoEngine::GameObject* m_debrisSound;
    // The spring's sounds: two random lists (for springs with their features) and the plain sound.
    rt::List<TorvoEngine::GameObject*>* m_springSoundsA;
    rt::List<TorvoEngine::GameObject*>* m_springSoundsB;
    TorvoEngine::GameObject* m_springSound;
    // The piston's extend sound, its alternative and its retract sound.
    TorvoEngine::GameObject* m_pistonExtendSound;
    TorvoEngine::GameObject* m_pistonExtendSoundAlt;
    TorvoEngine::GameObject* m_pistonRetractSound;
    // The toggle connector's switch sound.
    TorvoEngine::GameObject* m_toggleSound;
    // The grapple's launch, attach, snap, release, reel loop and ready sounds.
    TorvoEngine::GameObject* m_grappleLaunchSound;
    TorvoEngine::GameObject* m_grappleAttachSound;
    TorvoEngine::GameObject* m_grappleSnapSound;
    TorvoEngine::GameObject* m_grappleReleaseSound;
    TorvoEngine::GameObject* m_grappleReelSound;
    TorvoEngine::GameObject* m_grappleReadySound;
    // The switch's and the decoupler's sounds and the rolling-sound part's loop.
    TorvoEngine::GameObject* m_switchSound;
    TorvoEngine::GameObject* m_decouplerSound;
    TorvoEngine::GameObject* m_rollingPartSound;
    // The pressure switch's release sound (its press is the switch's sound above).
    TorvoEngine::GameObject* m_switchReleaseSound;
    // The bomb launcher's launch sounds, one played at random.
    rt::List<TorvoEngine::GameObject*>* m_bombLaunchSounds;
    // The explosive's blast.
    TorvoEngine::GameObject* m_explosionSound;
    // Collection: the sound and the effect that play where a level item or a collectible object is taken.
    TorvoEngine::GameObject* m_collectSound;
    TorvoEngine::GameObject* m_collectEffect;
    // The cake race: its track table (or the JSON text it is read from, whose cakes are instances of
    // the race cake prefab) and the sound of a finished race.
    CakeRaceTable* m_cakeRaceTable;
    TorvoEngine::Object* m_cakeRaceTableText;
    TorvoEngine::GameObject* m_raceCakePrefab;
    TorvoEngine::GameObject* m_raceFinishSound;
    // The wheels' loops: the motor wheel's and skid wheel's motor, the skid wheel's spin loop and its
    // spin start, and the rolling wheel's three rolling loops (by part type).
    TorvoEngine::GameObject* m_motorWheelLoop;
    TorvoEngine::GameObject* m_wheelSpinLoop;
    TorvoEngine::GameObject* m_wheelSpinStart;
    TorvoEngine::GameObject* m_rollingWheelSoundA;
    TorvoEngine::GameObject* m_rollingWheelSoundB;
    TorvoEngine::GameObject* m_rollingWheelSoundC;
    // The part-disabling zone's capture sound, the bonus pickup's pop (an AudioClip) and burst.
    TorvoEngine::GameObject* m_captureSound;
    TorvoEngine::Object* m_bonusPopSound;
    TorvoEngine::GameObject* m_bonusBurst;
    // The third impact set: one list of sound prefabs that serves as both the light and the heavy list
    // of the engine parts (EnginePart), whatever their material class.
    rt::List<TorvoEngine::GameObject*>* m_impactSoundsC;
    // The joint break forces of strength classes 0 to 4 (a joint between two parts holds the sum of
    // their classes' forces) and the boost power-up's power factor, with the values below unless the
    // data sets others.
    float m_breakForceClass0;
    float m_breakForceClass1;
    float m_breakForceClass2;
    float m_breakForceClass3;
    float m_breakForceClass4;
    float m_boostFactor;
    // The collectible target of a level that sets none.
    int32_t m_defaultCollectibleTarget;
    // The daily prompt dialog of ordinary levels, made on first use.
    TorvoEngine::GameObject* m_dailyPromptPrefab;
    // The shared reward popup's prefab (a `RewardPopup` on its root).
    TorvoEngine::GameObject* m_rewardPopupPrefab;
    // The building intros' looks (particle system prefabs but the presenter): the trail the layout
    // intro's pointer figure leaves, the effect where the layout intro puts a part on the grid, and
    // the presenter the stock intro shows the granted parts with. Each is optional.
    TorvoEngine::GameObject* m_introTrailEffect;
    TorvoEngine::GameObject* m_introPlacementEffect;
    TorvoEngine::GameObject* m_stockIntroPresenter;
    // The building screen the level's grid set-up instantiates at the construction spot (optional: a
    // scene may carry its own).
    TorvoEngine::GameObject* m_buildScreenPrefab;
    // The two popups of the daily-challenge slot cards (the video is on its way; the video could not be
    // shown).
    TorvoEngine::GameObject* m_challengePopupFirst;
    TorvoEngine::GameObject* m_challengePopupSecond;
    // The dialog the rewarded-video offer opens when no video is available (a DialogWindow).
    TorvoEngine::GameObject* m_videoCompanionPrefab;
    // The notifications' permission prompt (a NotificationPromptDialog), opened in front of the camera.
    TorvoEngine::GameObject* m_notificationPromptPrefab;
    // How each part kind changes the driver's two moods (null or absent kinds: no change).
    rt::List<PartMoodRecord*>* m_partMoods;
    // The sound table: the sounds a level scene loads when it is set up.
    GameSoundTable* m_soundTable;
    // The top bar of menu and HUD entries, made on first use.
    TorvoEngine::GameObject* m_topBarPrefab;
    // The daily challenges' dialog, made on first use and kept for the run.
    TorvoEngine::GameObject* m_dailyChallengeDialogPrefab;
    // The rewarded video button's dialogs: no video to show, and a video that closed unwatched.
    TorvoEngine::GameObject* m_videoUnavailableDialogPrefab;
    TorvoEngine::GameObject* m_videoFailedDialogPrefab;
    // The challenge types' prefabs by type (each with the model a challenge card shows).
    rt::List<TorvoEngine::GameObject*>* m_challengePrefabs;
    // The shop screen's purchase dialogs and the special offer's dialog.
    TorvoEngine::GameObject* m_purchaseDialogPrefab;
    TorvoEngine::GameObject* m_simplePurchaseDialogPrefab;
    TorvoEngine::GameObject* m_specialOfferDialogPrefab;
    // The object attractor's visual (a child of each attractor while it is enabled), and the glue
    // markers shown between glued parts: the first for every glue type but 3, the second for type 3.
    TorvoEngine::GameObject* m_attractorEffect;
    TorvoEngine::GameObject* m_glueMarkerA;
    TorvoEngine::GameObject* m_glueMarkerB;
    // The rewards' data: the collectible items boxes and the loot wheel give (by object name), the
    // box-opening screen and the box catalogue made on first use, the box models by type, the loot
    // wheel's sounds (ticks, holder, part reveal, dialog) and the box-opening steps' sounds by list.
    rt::List<TorvoEngine::GameObject*>* m_rewardItems;
    TorvoEngine::GameObject* m_rewardBoxOpenerPrefab;
    TorvoEngine::GameObject* m_rewardBoxCatalogPrefab;
    rt::List<TorvoEngine::GameObject*>* m_boxPrefabs;
    TorvoEngine::GameObject* m_boxUnlockDialogPrefab;
    rt::List<TorvoEngine::GameObject*>* m_wheelTickSounds;
    TorvoEngine::GameObject* m_wheelHolderSound;
    TorvoEngine::GameObject* m_wheelPartRevealSound;
    TorvoEngine::GameObject* m_wheelDialogSound;
    // The box reveal's step sounds: box types 0 and 3 (A), 1 and 5 (B), 2 (C), 4 (D), 6 (E); and the
    // three sound lists of its animation events.
    rt::List<TorvoEngine::GameObject*>* m_boxStepSoundsA;
    rt::List<TorvoEngine::GameObject*>* m_boxStepSoundsB;
    rt::List<TorvoEngine::GameObject*>* m_boxStepSoundsC;
    rt::List<TorvoEngine::GameObject*>* m_boxStepSoundsD;
    rt::List<TorvoEngine::GameObject*>* m_boxStepSoundsE;
    rt::List<TorvoEngine::GameObject*>* m_boxEventSoundsA;
    rt::List<TorvoEngine::GameObject*>* m_boxEventSoundsB;
    rt::List<TorvoEngine::GameObject*>* m_boxEventSoundsC;
    // The daily challenges' piece positions per level and the piece prefabs by challenge type.
    rt::List<ChallengeVariants*>* m_challengeVariants;
    rt::List<TorvoEngine::GameObject*>* m_challengePieces;
    // The wind fans' sounds: the start sound (played once where a fan starts) and the fan's loop.
    TorvoEngine::GameObject* m_windFanStart;
    TorvoEngine::GameObject* m_windFanLoop;
    // The overlay a level's overlay spawner puts under the level controller (none: no overlay).
    TorvoEngine::GameObject* m_levelOverlayPrefab;
    // The social button's login and profile dialog prefabs (each carries a DialogWindow).
    TorvoEngine::GameObject* m_socialLoginDialog;
    TorvoEngine::GameObject* m_socialProfileDialog;
    // The sound of a level bought on the pack screen (a sound prefab).
    TorvoEngine::GameObject* m_unlockSound;
    // The value a vehicle's matching value is compared with, the per-level count a level with a negative
    // one takes, and the part ratings: their text (a header line, then "<part type name> <first>
    // <second>" lines) and the table built from it on enable.
    float m_referenceValue;
    int32_t m_defaultLevelCount;
    TorvoEngine::TextAsset* m_partRatingsText;
    rt::Dictionary<int32_t, PartRatings*>* m_partRatings;
    // The sound set's row-unlock sound (an AudioClip), played as the level selection shows a bought row.
    TorvoEngine::Object* m_rowUnlockSound;
    // The sound set's part-button sound (an AudioClip): a part button without its own press sound
    // clicks with it.
    TorvoEngine::Object* m_partButtonSound;
    // The table of level packs, searched by identifier, and the featured-part dialog's prefab (a
    // FeaturedPartDialog).
    LevelTable* m_levelTable;
    TorvoEngine::GameObject* m_featuredPartDialogPrefab;
    // The look of a row's unlock offer on the level selection (a RowUnlockOfferWidget; none: the offer
    // has no look of its own and is bought through its locked button).
    TorvoEngine::GameObject* m_rowOfferPrefab;
    // The title's locked-feature popup (a LockedPopup), made on first use.
    TorvoEngine::GameObject* m_lockedPopupPrefab;
    // The title's reveal: the pointer that presents the revealed item and its puff effect.
    TorvoEngine::GameObject* m_revealPointerPrefab;
    TorvoEngine::GameObject* m_revealPuffPrefab;
    // The custom part picker's part order (a TextAsset: one part-type name per line) and its prefab (a
    // PartListScreen).
    TorvoEngine::Object* m_partOrderText;
    TorvoEngine::GameObject* m_partPickerPrefab;
    // The picker's feedback on a chosen custom variant: the effect of its tier (1, 2, and 3 for tiers 3
    // and 4), and the sounds its tags play (tag 0 sound A, tag 1 one of the list, tag 2 sound B).
    TorvoEngine::GameObject* m_rarityEffectTier1;
    TorvoEngine::GameObject* m_rarityEffectTier2;
    TorvoEngine::GameObject* m_rarityEffectTier3;
    TorvoEngine::GameObject* m_partTagSoundA;
    TorvoEngine::GameObject* m_partTagSoundB;
    rt::List<TorvoEngine::GameObject*>* m_partTagSoundList;
    // The title's skeleton sound (a sound prefab): played when the title's skeleton animation reaches its
    // sound event.
    TorvoEngine::GameObject* m_menuSkeletonSound;
    // The cake race's unlock popup (shown once in the hub) and the shot beside the finishing vehicle.
    TorvoEngine::GameObject* m_cakeRaceUnlockPopupPrefab;
    TorvoEngine::GameObject* m_finishShotPrefab;
    // The parts bar's unlock tables, one a game mode (PartUnlockTables::Find).
    rt::List<PartUnlockTable*>* m_partUnlockTables;

    void Ctor();
    // Builds the part ratings table from its text; an unparsable number ends the build with its format
    // error (the lines before it stay).
    void OnEnable();
    // The pack entry of the level table with the identifier, or null (also without a table).
    LevelPackEntry* FindLevelReference(rt::String* id);
    // The purchase sound through the audio manager: a one-shot of it when it is a sound prefab, the clip
    // played when it is an AudioClip; nothing without one or without the manager. False when nothing
    // started.
    bool PlayPurchaseSound();
    // The ratings of the part type, or null.
    PartRatings* GetPartRatings(int32_t partType);
    // The part type of the first part prefab whose type prints as the text, 0 when none.
    int32_t GetPartTypeByName(rt::String* name);
    void Awake();
    int32_t get_Index() { return m_index; }
    void set_Index(int32_t index) { m_index = index; }
    rt::List<EpisodeRecord*>* get_Episodes() { return m_episodes; }
    LevelSetCollection* get_SetA() { return m_setA; }
    LevelSetCollection* get_SetB() { return m_setB; }
    GameAudioSettings* get_AudioSettings() { return m_audioSettings; }
    GameSoundTable* get_SoundTable() { return m_soundTable; }
    // The part prefab whose part type is `partType`, or null.
    BasePart* GetPartPrefab(int32_t partType);
    // The progress key (local store) whose presence offers part type 42's custom variants.
    static constexpr const char* kPart42VariantsKey = "part42VariantsUnlocked";
    // The custom-part set of the part type, or null; part type 42 has none until the local progress
    // store holds kPart42VariantsKey.
    CustomPartSet* GetCustomPartSet(int32_t partType);
    // The part of a type and variant: for variant 0 or less the part prefab's, for n the n-th variant of
    // the custom set (counted from 1); null when there is no such prefab or variant.
    BasePart* GetPart(int32_t partType, int32_t variant);
    // The same under the custom parts' name: index 0 or less the default part, n the n-th custom part.
    BasePart* GetCustomPart(int32_t partType, int32_t index) { return GetPart(partType, index); }
    // 0 when the type's default part has the name, the 1-based position of the custom part with that name
    // in the type's set, -1 when none has it.
    int32_t GetCustomPartIndex(int32_t partType, rt::String* name);
    // The driver's mood record of a part kind, or null.
    PartMoodRecord* GetPartMood(int32_t partKind);

    // The level names of this data as the progress totals and the data upgrade walk them: each
    // episode's levels, set B as the sandbox list and set A as the third level list.
    ProgressLevelLists* GetProgressLevelLists();
    // The level names of episode `episode`, null when there is no such episode.
    rt::List<rt::String*>* GetEpisodeLevelNames(int32_t episode);
    // The same of the progress component's game data (null when it has none).
    static ProgressLevelLists* LevelListsOfProgress();
    static rt::List<rt::String*>* EpisodeLevelNamesOfProgress(int32_t episode);

    static void RegisterClass(rt::Image* image);

    static constexpr float kDefaultBreakForces[5] = {500.0f, 1000.0f, 2000.0f, 4000.0f, 1.0e30f};
    static constexpr float kDefaultBoostFactor = 1.5f;
};
