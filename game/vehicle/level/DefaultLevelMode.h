// The mode object of ordinary levels: resolves each requested state and performs its entry actions
// (the preview, building with the vehicle being built shown, the run with a running copy cloned from
// the vehicle being built, assembled and saved, the resume rules, the result, the stock intro), runs
// its command pre-hook before the base table, sets up the level's grid from its cell list, and
// answers the part count of a type while the game plays.
#pragma once

#include "game/level/LevelGameMode.h"

struct ContraptionDataset;

struct DefaultLevelMode : LevelGameMode
{
    int32_t m_transitionCount;
    bool m_promptA;
    bool m_promptB;
    bool m_pendingEventA;
    bool m_pendingEventB;
    // The state a snapshot was taken in, where the resume after it returns (0: none taken).
    int32_t m_snapshotFrom;
    // The layout the level set-up found for the vehicle being built: the saved one of the current
    // slot, or an empty one.
    ContraptionDataset* m_savedLayout;

    // The first prompt comes on the third return to building (at most three times), the daily prompt
    // on every fifth (as often as the configuration allows, GameConfiguration::GetDailyPromptLimit; counted
    // under the second daily key, which the daily reset clears).
    static constexpr int32_t kFirstPromptEntry = 3;
    static constexpr int32_t kDailyPromptEvery = 5;
    static constexpr int32_t kFirstPromptLimit = 2;
    static constexpr const char* kFirstPromptCountKey = "firstPromptCount";
    static constexpr const char* kFirstPromptDoneKey = "firstPromptDone";
    static constexpr const char* kRevealAchievement = "achievement_reveal";
    static constexpr const char* kFinishNoticeA = "level_finish_paused";
    static constexpr const char* kFinishNoticeB = "level_finish_building";
    static constexpr const char* kLeaveNotice = "level_leave";
    static constexpr const char* kBuildNotice = "level_build";
    static constexpr const char* kBuildingNotice = "level_building";
    // Desserts put on the level's dessert places at set-up: the progress flag that allows them, the
    // object whose children are the places, and the two separators of the kept text (the level
    // manager reads the text back with the same ones).
    static constexpr const char* kDessertsFlagKey = "desserts_enabled";
    static constexpr const char* kDessertAnchorName = "DessertPlaces";
    static constexpr const char* kEntrySeparator = ":";
    static constexpr const char* kEntryListSeparator = ";";
    // One in this many set-ups (a draw of 0 to 99 hitting kSpecialDessertDraw) one place gets the last
    // dessert of the game data's list.
    static constexpr int32_t kSpecialDessertRange = 100;
    static constexpr int32_t kSpecialDessertDraw = 50;
    // The progress key suffix of the level's saved layout variant, and the name of the empty object the
    // set-up puts under the level manager.
    static constexpr const char* kSavedVariantSuffix = "_variant";
    static constexpr const char* kLevelObjectsName = "LevelObjects";
    // The layout reveal: the progress flag that allows it, the suffix of the level's seen flag, the
    // stored reveal tokens, and the offer dialog opened when the player has neither.
    static constexpr const char* kRevealAllowedKey = "layout_reveal_enabled";
    static constexpr const char* kRevealSeenSuffix = "_reveal_seen";
    static constexpr const char* kRevealTokensKey = "reveal_tokens";
    static constexpr int32_t kRevealOfferDialog = 43;
    static constexpr int32_t kTokenSpentReason = 4;
    // The mode's own command that steps to the next reveal entry, and the one that asks for the reveal.
    static constexpr int32_t kNextRevealCommand = 38;
    static constexpr int32_t kRevealCommand = 37;
    // A waiting event goes out once the camera rests on the build view within this tolerance.
    static constexpr float kSettleRestSeconds = 0.0f;
    static constexpr float kSettleTolerance = 0.1f;

    void Ctor() { LevelGameMode::Ctor(); }

    // The state a request becomes, after the entry actions of the state; requests outside 1 to 21
    // come back unchanged.
    int32_t OnStateRequested(int32_t previous, int32_t requested);
    // The command pre-hook: the mode's part of a command; the base table always runs after it.
    bool OnCommand(int32_t command);
    void UpdateOverride();
    // The grid from the cell list and the stock announced (after the base set-up).
    void SetUpFirstOverride();
    int32_t GetPartCountOverride(int32_t partType);

    // Width and height of the building grid from the cell list: w is one more than the largest
    // width, h one more than the last index of a non-zero entry (both at least 1).
    static void ComputeGridSize(rt::List<int32_t>* cells, int32_t* width, int32_t* height);
    static int32_t FirstColumnOf(int32_t width) { return (1 - width) / 2; }
    static int32_t LastColumnOf(int32_t width) { return width / 2; }

    // The daily keys: a fixed pattern with one word each and the session's mode text.
    static rt::String* GetDailyKeyA();
    static rt::String* GetDailyKeyB();
    // Hides the daily prompt dialog, then deletes both daily keys once the configured daily window has
    // passed on the server's clock since the first one was written.
    static void ResetDailyCounters();
    // The daily prompt dialog: made from the game data's prefab on first use (null without one).
    static TorvoEngine::GameObject* GetDailyPrompt();
    static inline TorvoEngine::GameObject* s_dailyPrompt = nullptr;
    // Entry to the daily prompt state: shows the prompt in front of the main camera (the prefab's
    // position is the offset from the camera) and opens its dialog, whose closing hides it and brings
    // the level back to building. False without a prompt to show.
    bool ShowDailyPrompt();
    void OnDailyPromptClosed();

    // Puts desserts on the level's dessert places: with force always, otherwise only when the progress
    // flag allows it and no kept desserts came back; at most the level's dessert count without force.
    // The places are shuffled, each gets a random dessert of the game data's list, and the level keeps
    // "place:dessert" entries for the next visit.
    void PlaceDecorations(bool force);
    // Scores the level's scored objects: every one whose score is positive adds its points to the level's
    // score list; it becomes the level's best when no threshold is set yet (0) or its scaled score
    // exceeds the threshold, which then takes that scaled score.
    void CollectScores();
    // A kept entry: key, separator, value.
    static rt::String* FormatEntry(rt::String* key, rt::String* value);
    // The progress key of the level's saved layout variant.
    static rt::String* GetSavedVariantKey();
    // An area of the active scene kept in the local store: the next building phase in that scene
    // switches on every prop standing inside it.
    static constexpr const char* kSavedSceneKey = "saved_scene_name";
    static constexpr const char* kSavedAreaXKey = "saved_area_x";
    static constexpr const char* kSavedAreaYKey = "saved_area_y";
    static constexpr const char* kSavedAreaWidthKey = "saved_area_width";
    static constexpr const char* kSavedAreaHeightKey = "saved_area_height";
    static void SaveArea(float x, float y, float width, float height);
    // In the saved scene: switches on the props whose position lies in the saved area (edges
    // included) and forgets the scene name. Nothing in any other scene.
    static void RestoreSavedArea();
    ContraptionDataset* get_SavedLayout() { return m_savedLayout; }
    // The level's layout reveal has been seen (unlocked) by the player.
    static rt::String* GetRevealSeenKey();
    // The reveal of command 37: shown when seen, or when a stored token can be spent; otherwise the
    // input is locked and the offer dialog opens.
    void RequestReveal();

    // The level manager's marker flag follows whether its marker object exists; the marker shows by it.
    void RefreshStartMarker();

    // Makes the running copy: a clone of the vehicle being built, which is deactivated; the glue and
    // the core power-ups come off the vehicle being built; the copy is assembled, follows the part of
    // type 36 or 42 on levels that require one, its boost is settled, and its layout saved under the
    // mode's two keys.
    void StartRunningCopy();
    // Shows the vehicle being built again (kinematic) and removes the running copy.
    void ShowProto();

    static void RegisterClass(rt::Image* image);

private:
    void EnterBuilding(int32_t previous);
};
