// Fixed texts of the game flow. Once files hold them they never change.
#pragma once

#include <cstdint>

#include "game/core/ProgressKeys.h"

namespace game
{
// The texts an outside sender passes to GameTime's pause message (ordinal comparison).
inline constexpr const char* kPauseMessageText = "pause";
inline constexpr const char* kResumeMessageText = "resume";

// The game's data files: the pass phrase of layout files, the layout subfolder of the persistent
// folder, the separator of the digest's text form (removed from hashed names) and their extension.
inline constexpr const char* kLayoutPassPhrase = "Torvo-Layouts-18";
inline constexpr const char* kLayoutFolder = "layouts";
inline constexpr const char* kHashedNameSeparator = "-";
inline constexpr const char* kLayoutExtension = ".layout";

// The build configuration: the resource path of its text asset, the text logged before and after
// the build label, and the labels of the two label tests.
inline constexpr const char* kBuildConfigResource = "BuildConfig";
inline constexpr const char* kBuildLabelDecoration = "=====";
inline constexpr const char* kText1Label = "localized";
inline constexpr const char* kText2Label = "restricted";
inline constexpr const char* kText3Label = "demo";

// The configuration sections: the messages of a missing and of a repeated key, and the word that
// reads as true.
inline constexpr const char* kConfigKeyMissing = "The configuration section has no such key.";
inline constexpr const char* kConfigKeyExists = "The configuration section already has this key.";
inline constexpr const char* kConfigTrueWord = "true";

// The item catalog's data file: its name and pass phrase, the JSON member names, the separator of
// an item code's text before the identifier, the texts of an entry's ToString, and the names of the
// category and content-kind enumerations.
inline constexpr const char* kCatalogFileName = "catalog.dat";
inline constexpr const char* kCatalogPassPhrase = "Torvo-Catalog-18";
inline constexpr const char* kCatalogItemsMember = "items";
inline constexpr const char* kCatalogIdMember = "id";
inline constexpr const char* kCatalogNameMember = "name";
inline constexpr const char* kCatalogValueMember = "value";
inline constexpr const char* kCatalogContentsMember = "contents";
inline constexpr const char* kCatalogCategoryMember = "category";
inline constexpr const char* kCatalogCodeSeparator = ":";
inline constexpr const char* kCatalogTextPrefix = "Item ";
inline constexpr const char* kCatalogTextSeparator = " | ";
inline constexpr int32_t kCatalogCategoryCount = 4;
inline constexpr const char* kCatalogCategoryNames[kCatalogCategoryCount] = {"None", "Consumable", "Bundle",
                                                                             "Currency"};
inline constexpr int32_t kCatalogContentCount = 4;
inline constexpr const char* kCatalogContentNames[kCatalogContentCount] = {"Coins", "Gems", "Hints", "Parts"};

// The message relay: the object it reaches by name and the two messages it broadcasts.
inline constexpr const char* kRelayTargetName = "RelayTarget";
inline constexpr const char* kRelayTargetMessage = "OnRelayedAction";
inline constexpr const char* kRelayOwnMessage = "OnActionRelayed";
} // namespace game

namespace game
{
// Asset bundles: the file name is the bundle name, the separator and the extension (the name is found
// again by cutting before the last '.'); built-in copies lie in a sub-folder of the streaming folder,
// downloads in a sub-folder of the persistent folder.
inline constexpr const char* kBundleExtension = "bundle";
inline constexpr const char* kBundleFileSeparator = ".";
inline constexpr const char* kBundleStreamingFolder = "Bundles";
inline constexpr const char* kAssetDownloadFolder = "AssetDownloads";
// The folder under the streaming assets from which the asset service on this machine serves its files.
inline constexpr const char* kAssetServerFolder = "AssetServer";
// The progress keys of a bundle: its name followed by one of these.
inline constexpr const char* kBundlePathKeySuffix = "_bundlePath";
inline constexpr const char* kBundleHashKeySuffix = "_bundleHash";
inline constexpr const char* kBundleBuiltInHashKeySuffix = "_bundleBuiltInHash";
// The local-file URL prefix and the second prefix a bundle URL may already carry.
inline constexpr const char* kFileUrlPrefix = "file://";
inline constexpr const char* kArchiveUrlPrefix = "jar:file://";
// The scene in which the start-up pass of the bundle catalogue runs.
inline constexpr const char* kBundleStartScene = "Start";
// Seconds of real time after which an unanswered check or download counts as failed.
inline constexpr float kBundleAnswerTimeout = 20.0f;
// Asset-name suffixes of references to game objects and to text assets.
inline constexpr const char* kGameObjectAssetSuffix = ".prefab";
inline constexpr const char* kTextAssetSuffix = ".txt";
// The notice prefabs shown when bundles are missing (a required one, or only optional ones).
inline constexpr const char* kRequiredBundleNotice = "UI/BundleMissingRequired";
inline constexpr const char* kOptionalBundleNotice = "UI/BundleMissingOptional";
// The prefix of the episode bundles, unloaded when the game goes to the home or set-selection scene.
inline constexpr const char* kEpisodeBundlePrefix = "episode";
// Log texts of the bundle catalogue.
inline constexpr const char* kLogBundleDownloaded = "Bundle downloaded: ";
inline constexpr const char* kLogBundleDownloadedTo = " at ";
inline constexpr const char* kLogBundleHashMismatch = "Bundle download has the wrong hash, discarded: ";
inline constexpr const char* kLogBundleTimedOut = "Bundle answer timed out: ";
inline constexpr const char* kLogBundlePathRefused = "Bundle path outside the bundle folders ignored: ";
inline constexpr const char* kLogBundleLoadFailed = "Bundle failed to load: ";
inline constexpr const char* kLogBundleNoAssetBundle = "Downloaded file holds no asset bundle";
inline constexpr const char* kLogResetBundle = "Resetting bundle: ";
inline constexpr const char* kLogResetDeleted = "Deleted downloaded bundle: ";
inline constexpr const char* kLogResetBuiltIn = "Bundle reset to the built-in copy: ";
inline constexpr const char* kLogResetNoBuiltIn = "Bundle has no built-in copy: ";
inline constexpr const char* kLogResetNoFile = "Stored bundle file is missing: ";
inline constexpr const char* kLogResetNoKey = "Bundle has no downloaded copy: ";
} // namespace game

namespace game
{
// The scenes of the game modes, the identifiers of modes 10 and 11, and the fallback identifier.
inline constexpr const char* kSceneMode1 = "Splash";
inline constexpr const char* kSceneHome = "Home";
inline constexpr const char* kSceneLevel = "Level";
// The packs' level selection (the pack screen): a pack of the pack selection opens there.
inline constexpr const char* kScenePack = "Pack";
inline constexpr const char* kSceneMode6 = "Credits";
inline constexpr const char* kSceneAlternateLevel = "LevelAlternate";
inline constexpr const char* kSceneEditor8 = "EditorTools";
inline constexpr const char* kSceneSetASelect = "SetASelect";
inline constexpr const char* kSceneMode10 = "Workshop";
inline constexpr const char* kSceneMode11 = "Gallery";
// Mode 12's scene: the cake race's hub.
inline constexpr const char* kSceneMode12 = "CakeRaceHub";
inline constexpr const char* kIdentifierMode10 = "workshop";
inline constexpr const char* kIdentifierMode11 = "gallery";
inline constexpr const char* kFallbackIdentifier = "unknown";
inline constexpr const char* kIdentifierSeparator = "_";
// Progress keys of the flow: a level's stars (level name + suffix), the scene reloaded for a retry,
// the remembered level page (return scene + suffix), a level's open mark (level name + suffix).
// The stars are the progress store's stars key of the level, the same text the totals read.
inline constexpr const char* kStarsKeySuffix = kStarsSuffix;
inline constexpr const char* kRetrySceneKey = "retryScene";
inline constexpr const char* kPageKeySuffix = "_page";
inline constexpr const char* kLevelOpenKeySuffix = "_open";
// The one-shot flag that records that the player tried a level locked by the progressive unlock.
inline constexpr const char* kLockedLevelTriedKey = "lockedLevelTried";
inline constexpr const char* kReturnedHomeKey = "returnedHome";
// The folder prefix of level resource paths, removed before the built-in resources are asked.
inline constexpr const char* kLevelResourcePrefix = "Assets/Resources/";
inline constexpr const char* kLogLevelOutOfRange = "No level at index ";
inline constexpr const char* kLogNoMidScene = "The level selection has no mid scene";
// The name of the game object that carries the marker of a pending mode change.
inline constexpr const char* kModeChangeMarkerName = "ModeChangeMarker";
} // namespace game

namespace game
{
// The name after the last level of set A, the identifiers of the two sets and of an unknown episode,
// and the level name a set-B provider gives for a key it does not know.
inline constexpr const char* kSetAEndName = "setA_end";
inline constexpr const char* kSetAIdentifier = "setA";
inline constexpr const char* kSetBIdentifier = "setB";
inline constexpr const char* kDefaultEpisodeIdentifier = "episode";
inline constexpr const char* kUnknownSetBLevel = "unknown";
inline constexpr const char* kLogNoSetLevel = "No level of that name in the level set: ";
} // namespace game

namespace game
{
// The one-time prompt: its mark in the progress store and the threshold of the play counter.
inline constexpr int32_t kPromptCommand = 46;
inline constexpr const char* kPromptShownKey = "promptShown";
inline constexpr const char* kPromptThresholdName = "promptAfterPlays";
// The configuration section of the thresholds read by name.
inline constexpr const char* kThresholdsSection = "thresholds";
// The player's chosen prefab: the key of its stored name, the resource folder of the choices and the
// resource path of the default one.
inline constexpr const char* kChoiceKey = "chosenPrefab";
inline constexpr const char* kChoiceResourceFolder = "Choices/";
inline constexpr const char* kDefaultChoiceResource = "Choices/Default";
// The analytics screen name of a named scene: the kind's text (set B, an episode's number text, set
// A), the separator, the selection screen's number and the suffix.
inline constexpr const char* kAnalyticsSetB = "SetB";
inline constexpr const char* kAnalyticsSetA = "SetA";
inline constexpr const char* kAnalyticsScreenSeparator = "_screen";
inline constexpr const char* kAnalyticsScreenSuffix = "_selection";
} // namespace game
