/*
 * Registers the game's script classes with the runtime, in one fixed order. InstallGameScripts
 * gives the runtime a callback; when the runtime calls it, the callback fetches the game's image
 * and passes it to RegisterGameClasses, which runs the registrations one after another on that
 * same image. The first step also stores the generic Singleton definition in a file-level pointer,
 * which SingletonDefinition returns to code elsewhere. Classes that others build on go in before
 * the classes that need them, so the order of the calls is part of the behaviour. The order of the
 * includes has no such effect.
 */
#include "game/GameScripts.h"

#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/DriverFace.h"
#include "game/audio/ExperienceBar.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/FlyOffDecoration.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/GameSoundTable.h"
#include "game/audio/IdleBlinker.h"
#include "game/audio/InternetReachability.h"
#include "game/audio/IntroAnimator.h"
#include "game/audio/LevelLock.h"
#include "game/audio/MusicManager.h"
#include "game/audio/NotificationScheduler.h"
#include "game/audio/ObjectDataReader.h"
#include "game/audio/OfferPrompt.h"
#include "game/audio/PlayCounter.h"
#include "game/audio/SoundComponents.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/audio/VolumeFader.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GenericRecords.h"
#include "game/core/JsonParser.h"
#include "game/core/PostEffects.h"
#include "game/core/SaveCipher.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/Singleton.h"
#include "game/core/WeightTables.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BuildConfigData.h"
#include "game/flow/ConfigData.h"
#include "game/flow/CounterHintController.h"
#include "game/flow/DragScrollList.h"
#include "game/flow/EffectManager.h"
#include "game/flow/EpisodeButton.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/FadingPopText.h"
#include "game/flow/FeatureAvailability.h"
#include "game/flow/FrameRateDisplay.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/JointAttachPart.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/MenuDialogs.h"
#include "game/flow/OnlineRewardObject.h"
#include "game/flow/PagedSelectionView.h"
#include "game/flow/PressButton.h"
#include "game/flow/PressedSprite.h"
#include "game/flow/ProductButton.h"
#include "game/flow/RewardedOfferProp.h"
#include "game/flow/SceneComponents.h"
#include "game/flow/SortingOrderSetter.h"
#include "game/flow/SwipeCarousel.h"
#include "game/flow/TimedMessageDialog.h"
#include "game/flow/ViewportController.h"
#include "game/level/AdPlacements.h"
#include "game/level/AdState.h"
#include "game/level/AnimatedCastScreen.h"
#include "game/level/AtlasQuadSprite.h"
#include "game/level/BannerAdController.h"
#include "game/level/BuildModeController.h"
#include "game/level/CameraPath.h"
#include "game/level/CounterWidget.h"
#include "game/level/DebugMenuActions.h"
#include "game/level/DiscMesh.h"
#include "game/level/DragHandle.h"
#include "game/level/EventTimer.h"
#include "game/level/EyeTracker.h"
#include "game/level/FeatureGroupToggle.h"
#include "game/level/FloatingMotion.h"
#include "game/level/GameReadyState.h"
#include "game/level/GameStateCueReceiver.h"
#include "game/level/KeyListRequest.h"
#include "game/level/KeyedDataTable.h"
#include "game/level/KnobSwitch.h"
#include "game/level/LevelConditions.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelGoals.h"
#include "game/level/LevelGridFrame.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelNeighbours.h"
#include "game/level/LevelNumbering.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelOverlaySpawner.h"
#include "game/level/LoadingSpinner.h"
#include "game/level/MeshPropBehaviour.h"
#include "game/level/MethodReference.h"
#include "game/level/NoiseEmitter.h"
#include "game/level/ObjectAttractor.h"
#include "game/level/OffscreenPointer.h"
#include "game/level/OptionSelectorPanel.h"
#include "game/level/OverlayPanel.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/PropController.h"
#include "game/level/PropStateSwitch.h"
#include "game/level/ProximityActivator.h"
#include "game/level/RewardedAdOffer.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/level/SceneMeshBatcher.h"
#include "game/level/SlideShowSequence.h"
#include "game/level/Slingshot.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/StoreManager.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/TapToContinue.h"
#include "game/level/TextRecords.h"
#include "game/level/UpdateCheck.h"
#include "game/level/cakerace/CakeRaceRegistration.h"
#include "game/level/camera/GoalMarker.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/creatures/Bird.h"
#include "game/level/creatures/BirdIndicator.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/goals/LevelHelpers.h"
#include "game/level/goals/PartGoalTrigger.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/CustomizationButton.h"
#include "game/level/hud/HudZoomFit.h"
#include "game/level/hud/RunControlVisibility.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/hud/RewardSlotIndicator.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/hud/ScrollingItemStrip.h"
#include "game/level/hud/StackedListContent.h"
#include "game/level/parts/BombLauncherPart.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/parts/EnginePart.h"
#include "game/level/parts/ForceArea.h"
#include "game/level/parts/ForceZone.h"
#include "game/level/parts/PreferredRewardPicker.h"
#include "game/level/parts/RewardPartSequence.h"
#include "game/level/parts/StickyAttachment.h"
#include "game/level/parts/SwitchablePropPart.h"
#include "game/level/parts/WindFan.h"
#include "game/level/pickups/Collectibles.h"
#include "game/level/pickups/HiddenCoin.h"
#include "game/level/pickups/HiddenPartPickup.h"
#include "game/level/pickups/PartFoundReward.h"
#include "game/level/pickups/LevelDecorations.h"
#include "game/level/pickups/LevelPickups.h"
#include "game/level/pickups/NightVision.h"
#include "game/level/pickups/TimeStopPickup.h"
#include "game/level/props/Bomb.h"
#include "game/level/props/CarrierTarget.h"
#include "game/level/props/CollectibleObject.h"
#include "game/level/props/CollisionEffectTrigger.h"
#include "game/level/props/ExplosiveLevelProp.h"
#include "game/level/props/HingedGate.h"
#include "game/level/props/PressureSwitch.h"
#include "game/level/results/CompletionRewardAnimation.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/LockableButton.h"
#include "game/level/results/PackEndPanel.h"
#include "game/level/results/PromoPanelHost.h"
#include "game/level/results/StarSlot.h"
#include "game/level/results/TierCompletionDisplay.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/BoostTimer.h"
#include "game/liveops/ChallengeSchedule.h"
#include "game/liveops/ChallengeTypeIcons.h"
#include "game/liveops/CoinBoost.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/DailyChallengeSlot.h"
#include "game/liveops/DailyRewardDay.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/DeviceInfo.h"
#include "game/liveops/DragScrollView.h"
#include "game/liveops/EffectSprite.h"
#include "game/liveops/ItemIconFactory.h"
#include "game/liveops/League.h"
#include "game/liveops/RewardBox.h"
#include "game/liveops/RewardPopup.h"
#include "game/liveops/RewardReveal.h"
#include "game/liveops/RewardScreens.h"
#include "game/liveops/RewardVisualSpawner.h"
#include "game/liveops/SeededPick.h"
#include "game/liveops/ServerTimeRequest.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/SkeletonBoneController.h"
#include "game/liveops/SmallBehaviours.h"
#include "game/liveops/StretchFrame.h"
#include "game/liveops/TimedBoost.h"
#include "game/liveops/TintedModelHolder.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/map/DailyChallengeCard.h"
#include "game/map/DailyChallengeDialog.h"
#include "game/map/DailyChallengeMapButton.h"
#include "game/map/DebugOverlay.h"
#include "game/map/VariantConfig.h"
#include "game/map/MapCarousel.h"
#include "game/map/UnlockNode.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/SceneryClasses.h"
#include "game/services/AdOverlayController.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/BackendServices.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/BirdEyes.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/CloudStorage.h"
#include "game/services/CrashReporterSetup.h"
#include "game/services/CrossPromoButton.h"
#include "game/services/CrossPromoDrawer.h"
#include "game/services/CrossPromoSprite.h"
#include "game/services/DictionaryPairs.h"
#include "game/services/FacebookButton.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/GameBackendSession.h"
#include "game/services/InertServiceProvider.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/LocalAdsBannerView.h"
#include "game/services/LocalNotifications.h"
#include "game/services/NativeMessageReceiver.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/services/PromoBannerRegistry.h"
#include "game/services/PromoFont.h"
#include "game/services/PurchaseManager.h"
#include "game/services/RemoteFileCache.h"
#include "game/services/ReplayRecording.h"
#include "game/services/RewardUnlock.h"
#include "game/services/ScreenResolutionSettings.h"
#include "game/services/SocialNetworkManager.h"
#include "game/services/StoredCounter.h"
#include "game/services/TypeNineBehaviour.h"
#include "game/services/UnlockableLevelButton.h"
#include "game/services/WebViewOverlay.h"
#include "game/sprites/SpriteClasses.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/terrain/generator/TerrainGeneratorClasses.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/AmbientAnimations.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/BuildTutorial.h"
#include "game/ui/ChannelDialog.h"
#include "game/ui/ChildGridLayout.h"
#include "game/ui/ChildLayouts.h"
#include "game/ui/ChildPoseResetter.h"
#include "game/ui/CountNoticeDialog.h"
#include "game/ui/CounterLabelBase.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/DailyChallengeScreen.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/ExperienceDisplay.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/GridSpriteQuad.h"
#include "game/ui/HintBubble.h"
#include "game/ui/HudButton.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/InertAchievementBackend.h"
#include "game/ui/ItemButton.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/LevelBook.h"
#include "game/ui/LevelResult.h"
#include "game/ui/MainMenuScreen.h"
#include "game/ui/MenuButtons.h"
#include "game/ui/ModalLayer.h"
#include "game/ui/NewItemMarker.h"
#include "game/ui/NoticeDialogs.h"
#include "game/ui/OfferButton.h"
#include "game/ui/OfferDialog.h"
#include "game/ui/PopupDialog.h"
#include "game/ui/PopupSpawner.h"
#include "game/ui/PrefabSpawner.h"
#include "game/ui/PriceDialog.h"
#include "game/ui/PricedDialogButton.h"
#include "game/ui/PromoRewardScreen.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/ui/RemoteConfigValue.h"
#include "game/ui/RemoteContentLoader.h"
#include "game/ui/RewardMachineParts.h"
#include "game/ui/RewardMachineScreen.h"
#include "game/ui/RewardVideoDialog.h"
#include "game/ui/RewardedOfferPanel.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScenePromptDialog.h"
#include "game/ui/ScreenComponents.h"
#include "game/ui/ScreenOverlay.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/SetBProvider.h"
#include "game/ui/SettingToggle.h"
#include "game/ui/SpriteSize.h"
#include "game/ui/StoreOffer.h"
#include "game/ui/StoryBook.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/ToggleBox.h"
#include "game/ui/TrackedItem.h"
#include "game/ui/TransformUtil.h"
#include "game/ui/TutorialPointer.h"
#include "game/ui/UIElement.h"
#include "game/ui/UserSettings.h"
#include "game/ui/level/CollectionCounterPopup.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/ExtraTimeOffer.h"
#include "game/ui/level/GameDataRecord.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/ui/level/HudScreenFit.h"
#include "game/ui/ScreenViewFit.h"
#include "game/ui/level/ItemAmountDialog.h"
#include "game/ui/level/ItemOfferPanel.h"
#include "game/ui/level/LevelTimerDisplay.h"
#include "game/ui/level/ModeContentLoader.h"
#include "game/ui/level/NewItemsBadge.h"
#include "game/ui/level/PartButton.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/ui/level/PartControlScreen.h"
#include "game/ui/level/PartCountLabel.h"
#include "game/ui/level/PullHandle.h"
#include "game/ui/level/TimeLeftDisplay.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "game/ui/menus/DailyRewardScreen.h"
#include "game/ui/menus/FeaturedPart.h"
#include "game/ui/menus/League.h"
#include "game/ui/menus/LevelRangePopup.h"
#include "game/ui/menus/MenuClasses.h"
#include "game/ui/menus/MenuSceneController.h"
#include "game/ui/menus/ServerTimeSync.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/screens/ScreenBlocks.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/vehicle/GhostPlayer.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/common/SmallVisuals.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/BreakableProp.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/level/DessertPlace.h"
#include "game/vehicle/level/JointChain.h"
#include "game/vehicle/level/PrefabMatch.h"
#include "game/vehicle/level/RoundedCapMesh.h"
#include "game/vehicle/level/SmallLevelBehaviours.h"
#include "game/vehicle/level/SmallSceneComponents.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/CanopyPart.h"
#include "game/vehicle/parts/CharacterPart.h"
#include "game/vehicle/parts/CorePart.h"
#include "game/vehicle/parts/ElasticLinkPart.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/parts/LiftForce.h"
#include "game/vehicle/parts/LiftPart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/SpringPart.h"
#include "game/vehicle/parts/SwitchPart.h"
#include "game/vehicle/parts/TetheredLiftPart.h"
#include "game/vehicle/parts/TetheredPart.h"
#include "game/vehicle/parts/ThrustPart.h"
#include "game/vehicle/parts/ToggleConnectorPart.h"
#include "game/vehicle/parts/TogglePart.h"
#include "game/vehicle/parts/WheelParts.h"
#include "game/vehicle/parts/WingPart.h"
#include "game/vehicle/screens/BackgroundOverlay.h"
#include "game/vehicle/screens/CreditsScreen.h"
#include "game/vehicle/screens/LevelMenu.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "game/vehicle/screens/OffscreenMarker.h"
#include "game/vehicle/screens/PartRotationHint.h"
#include "game/vehicle/screens/PromoBanner.h"
#include "game/vehicle/screens/StartupSequence.h"
#include "game/vehicle/screens/VideoOfferDialog.h"
// The level side's small components: the recording toggle, the described events, the closable and
// counter panels, the notification effect, the panel's close button, the menu button spawner and the
// collect-set achievement; the latching prop part and the marker (beside the switchable prop part);
// the slingshot's bands; the off-screen indicators of the secondary collectibles; the tap collectible and
// its hanging motion; the required-part prop; the prop director and the reinforcing and director-mode
// parts.
#include "game/level/EventDescription.h"
#include "game/level/HangingMotion.h"
#include "game/level/LevelPanels.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/OffscreenIndicators.h"
#include "game/level/RecordingToggle.h"
// The level's goals panel.
#include "game/level/LevelGoalsPanel.h"
// The scene shortcut button and the plain part type.
#include "game/ui/SceneShortcutButton.h"
#include "game/ui/SmallHudComponents.h"
#include "game/ui/menus/AnimatedUi.h"
#include "game/vehicle/parts/PlainPart.h"
#include "game/level/SlingshotBands.h"
#include "game/level/props/CollectSetAchievement.h"
#include "game/scenery/SmallComponents.h"
#include "game/ui/screens/RequiredPartProp.h"
#include "game/ui/screens/TapCollectible.h"
#include "platform/runtime/Runtime.h"

namespace game
{
namespace
{
// Null until RegisterGameClasses first runs, then whatever its first step returned. The null is a
// constant initialiser, so a read during another file's static initialisation finds null too, not
// an unset value. This file stores the pointer without freeing it, and a further registration pass
// replaces it with the newer definition.
rt::Class* s_singletonDefinition = nullptr;

// Has no parameters and no result, so InstallGameScripts can pass it on as a plain function
// address. It can stay in the unnamed namespace because the runtime reaches it through that
// address and not by name. Code that wants the same classes in an image of its own choice calls
// RegisterGameClasses directly.
void RegisterIntoGameImage()
{
    // The image is asked for when the callback runs, by the name in kGameImage, and made if it is
    // not there yet, so none has to exist at the time the callback is installed.
    // RegisterGameClasses is defined further down; this call compiles because an included header
    // declares it.
    RegisterGameClasses(rt::ImageGetOrCreate(kGameImage));
}
} // namespace

// Gives other code the Singleton definition without exposing the variable. It registers nothing by
// itself: a caller that runs before the first step of RegisterGameClasses gets null, so ask from a
// class registration below that step, or later.
rt::Class* SingletonDefinition()
{
    return s_singletonDefinition;
}

// The one list of the game's classes, the foundations first (later classes derive from them).
void RegisterGameClasses(rt::Image* image)
{
    // Comes first so that a later registration which asks SingletonDefinition() gets this pointer
    // and not null. The 1 after the backtick is the .NET metadata convention for a generic type
    // with one type parameter, and it has to agree with the 1 passed as the next argument; a
    // generic with two parameters would carry 2 in both places. The type is marked abstract, so it
    // serves as a base and is not created itself. The MonoBehaviour slot is passed by address, so
    // this statement does not read what the slot holds.
    s_singletonDefinition = rt::detail::RegisterGenericDefinition(
        image, kGameNamespace, "Singleton`1", 1, rt::TypeAttr::Public | rt::TypeAttr::Abstract,
        &rt::detail::g_classSlot<TorvoEngine::MonoBehaviour>, nullptr);
    // From here on two forms of call alternate: a free function that registers a family of
    // classes, and a static RegisterClass on a single named class. Both receive the unchanged
    // image pointer. This function passes no result from one call to the next, so what a later
    // class needs from an earlier one must already lie in the image or in the classes' own static
    // state. If a call throws, those below it do not run.
    RegisterEventClasses(image);
    // To move a registration, compare its class with those it would pass: it may go up as far as
    // just below its base, and down as far as just above the first class that derives from it.
    // GameBehaviour is placed this high so that such derived classes have the rest of the list to
    // stand in.
    GameBehaviour::RegisterClass(image);
    RegisterGenericRecordClasses(image);
    RegisterWeightTableClasses(image);
    // Adding a class takes a visible declaration, normally an include above, and a call in this
    // function. A call without the declaration stops the compile. An include without the call does
    // not, since a class that is declared but not registered is still valid C++, so the runtime
    // would simply not learn of it from here.
    SaveCipher::RegisterClass(image);
    JsonParser::RegisterClass(image);
    SecureKeyValueStore::RegisterClass(image);
    DeviceInfo::RegisterClass(image);
    GameProgress::RegisterClass(image);
    GameTime::RegisterClass(image);
    GameDataFiles::RegisterClass(image);
    // Goes in before BuildConfig, with SortingOrderSetter in between. If BuildConfig's
    // registration looks up the data class, for a field or otherwise, it finds it. Calls that
    // stand between two such classes do no harm, as only their relative order counts.
    BuildConfigData::RegisterClass(image);
    SortingOrderSetter::RegisterClass(image);
    BuildConfig::RegisterClass(image);
    ConfigData::RegisterClass(image);
    ItemCatalog::RegisterClass(image);
    // Class names and header names do not always match. There is no PlatformVariantFilter.h or
    // MessageRelay.h among the includes, for example, although both classes are registered here.
    // Before dropping an include that looks unused, search that header for the classes and
    // functions it declares and compare them with the calls in this function.
    PlatformVariantFilter::RegisterClass(image);
    MessageRelay::RegisterClass(image);
    InputLockRegistry::RegisterClass(image);
    MethodReference::RegisterClass(image);
    // The part classes are not gathered in one block: EnginePart, LiftPart, CanopyPart and
    // PlainPart are registered far below the families that follow here. They are still after
    // BasePart, and that is what matters for a class derived from it; it does not have to be next
    // to its base.
    BasePart::RegisterClass(image);
    RegisterPartStubClasses(image);
    RegisterRopeClasses(image);
    RegisterElasticLinkClasses(image);
    RegisterTetheredLiftClasses(image);
    // When RegisterTetheredLiftClasses runs, just above, this pass has not registered TetheredPart
    // yet. If a class of that family comes to need TetheredPart as its base, the two calls have to
    // change places.
    TetheredPart::RegisterClass(image);
    PromoFrame::RegisterClass(image);
    PromoAtlas::RegisterClass(image);
    // PromoFrame, PromoAtlas and PromoFont go in before CrossPromoSprite, CrossPromoDrawer and
    // CrossPromoButton, so a registration among the last three that refers to one of the first
    // three finds it in place.
    PromoFont::RegisterClass(image);
    RemoteFileCache::RegisterClass(image);
    CrossPromoSprite::RegisterClass(image);
    CrossPromoDrawer::RegisterClass(image);
    CrossPromoButton::RegisterClass(image);
    RegisterPropellerClasses(image);
    RegisterSpringClasses(image);
    RegisterPistonClasses(image);
    RegisterToggleConnectorClasses(image);
    RegisterGrappleClasses(image);
    RegisterSwitchClasses(image);
    RegisterExplosiveClasses(image);
    RegisterThrustClasses(image);
    TogglePart::RegisterClass(image);
    RegisterWingClasses(image);
    // LiftForce and LiftPart are registered far apart, LiftForce first. LiftPart's registration
    // may therefore refer to LiftForce, while in a first pass nothing done here can count on
    // LiftPart being known.
    LiftForce::RegisterClass(image);
    ExplosiveLevelProp::RegisterClass(image);
    RegisterCharacterClasses(image);
    CorePart::RegisterClass(image);
    RegisterWheelPartClasses(image);
    RegisterLevelPickupClasses(image);
    RegisterTimeStopClasses(image);
    RegisterNightVisionClasses(image);
    // CollectibleObject is not covered by this family and has a call of its own further down,
    // among the switches and gates. The dessert classes, which need a collectible base, come after
    // both, so neither of these two calls may be moved below them without checking which class
    // they build on.
    RegisterCollectibleClasses(image);
    RegisterLevelDecorationClasses(image);
    RegisterDriverCharacterClasses(image);
    DriverFace::RegisterClass(image);
    // Contraption waits until this family and GhostPlayer are in. A new type that Contraption's
    // registration itself refers to belongs in RegisterContraptionTypeClasses or higher; a type
    // that refers to Contraption belongs below the Contraption call.
    RegisterContraptionTypeClasses(image);
    GhostPlayer::RegisterClass(image);
    Contraption::RegisterClass(image);
    // Game flow and content delivery.
    RegisterAssetBundleRecordClasses(image);
    OnlineServicesManager::RegisterClass(image);
    LocalAdsBannerView::RegisterClass(image);
    AdOverlayController::RegisterClass(image);
    // The record classes registered at the head of this section are in place by the time this call
    // runs. The three service and overlay classes between them and the manager are separate
    // registrations, so taking one of them out does not disturb that order.
    GameAssetBundleManager::RegisterClass(image);
    RegisterLevelReferenceClasses(image);
    EpisodeView::RegisterClass(image);
    EpisodeRecord::RegisterClass(image);
    GameAudioSettings::RegisterClass(image);
    GameSoundTable::RegisterClass(image);
    CustomPartSet::RegisterClass(image);
    // GameData follows GameAudioSettings, GameSoundTable and CustomPartSet, so its registration
    // can refer to any of the three. The reverse does not hold: in a first pass GameData is still
    // unknown while those three are being registered.
    GameData::RegisterClass(image);
    SetBProvider::RegisterClass(image);
    LevelBook::RegisterClass(image);
    CounterLabelBase::RegisterClass(image);
    PromoRewardScreen::RegisterClass(image);
    BoostTimer::RegisterClass(image);
    // Goes in long before PopupDialog, DialogWindow and VideoOfferDialog, so this registration
    // cannot expect to find their classes in a first pass. Code that looks them up once the whole
    // function has returned is not bound by this order.
    DialogManager::RegisterClass(image);
    LevelObjectBusyFlag::RegisterClass(image);
    PlayCounter::RegisterClass(image);
    GameConfiguration::RegisterClass(image);
    ExperienceSystem::RegisterClass(image);
    LevelLock::RegisterClass(image);
    MuteButton::RegisterClass(image);
    // Do not sort the calls by name. Sorted, AudioLoudness, LibrarySound and RandomPitchSound
    // would all land above SoundBehaviour, and any of them that derives from it would then be
    // registered before its base. As the list stands, these classes and TriggerZoneSound follow
    // it, and RandomIntervalSound comes a few calls later.
    SoundBehaviour::RegisterClass(image);
    RandomPitchSound::RegisterClass(image);
    AudioLoudness::RegisterClass(image);
    LibrarySound::RegisterClass(image);
    TriggerZoneSound::RegisterClass(image);
    IdleBlinker::RegisterClass(image);
    RegisterFlyOffClasses(image);
    RandomIntervalSound::RegisterClass(image);
    VolumeFader::RegisterClass(image);
    TimedBoost::RegisterClass(image);
    UserSettings::RegisterClass(image);
    GameSession::RegisterClass(image);
    SceneLoader::RegisterClass(image);
    ModeChangeMarker::RegisterClass(image);
    EffectManager::RegisterClass(image);
    // Terrain and the level file.
    TerrainMeshBuilder::RegisterClass(image);
    ObjectDataReader::RegisterClass(image);
    // TerrainMeshBuilder and ObjectDataReader are registered by this point, so the loader's
    // registration may refer to both. The order settles only when the classes become known to the
    // runtime; it does not say in which order their instances do their work while a level loads.
    LevelDataLoader::RegisterClass(image);
    SoundEffectPlayer::RegisterClass(image);
    // Stands above GoalMarker, GoalTrigger and LevelGoalsPanel. A further goal class that derives
    // from LevelGoal can go anywhere below this call, for instance beside the goal triggers,
    // without a change to the rest of the list.
    LevelGoal::RegisterClass(image);
    LevelEndScreen::RegisterClass(image);
    // The procedural terrain generator.
    RegisterTerrainGeneratorClasses(image);
    ViewportController::RegisterClass(image);
    // Written with its full namespace because the function lives in game::scenery, which plain
    // lookup from namespace game does not search. RegisterSpriteClasses and the other unqualified
    // family functions need no such prefix.
    game::scenery::RegisterSceneryClasses(image);
    GoalMarker::RegisterClass(image);
    TouchCameraInput::RegisterClass(image);
    // ForceZone and ForceArea are two classes with separate headers and separate calls; ForceArea
    // goes in near the end of the list. The calls are not duplicates, and neither replaces the
    // other.
    ForceZone::RegisterClass(image);
    RegisterSpriteClasses(image);
    // The level: its states, mode objects, build screen and level objects.
    GameAudioManager::RegisterClass(image);
    MusicManager::RegisterClass(image);
    ResettableObject::RegisterClass(image);
    ConstructionSpot::RegisterClass(image);
    KeepPositionObject::RegisterClass(image);
    EffectSprite::RegisterClass(image);
    // Goes in before ContraptionStateChallenge and TimedChallenge, with ChallengeNameComparer in
    // between. A new kind of challenge that derives from LevelChallenge belongs below this call.
    LevelChallenge::RegisterClass(image);
    ChallengeNameComparer::RegisterClass(image);
    ContraptionStateChallenge::RegisterClass(image);
    TimedChallenge::RegisterClass(image);
    ScoredObject::RegisterClass(image);
    InGameMenu::RegisterClass(image);
    PartCount::RegisterClass(image);
    InputListenerHub::RegisterClass(image);
    CoroutineRunner::RegisterClass(image);
    PartRotationHint::RegisterClass(image);
    // The position of StartupSequence and of BootLoader after it says nothing about when they act
    // in the game. Registration only makes the classes known, so they may stand after classes
    // whose instances appear much later, as long as their own bases are above them.
    StartupSequence::RegisterClass(image);
    BootLoader::RegisterClass(image);
    LevelGrid::RegisterClass(image);
    LevelSelectScreen::RegisterClass(image);
    PrefabMatch::RegisterClass(image);
    CreditsSection::RegisterClass(image);
    CreditsTitle::RegisterClass(image);
    CreditsScroller::RegisterClass(image);
    CreditsActions::RegisterClass(image);
    LevelMenu::RegisterClass(image);
    MainMenuScreen::RegisterClass(image);
    NewItemsButton::RegisterClass(image);
    PromoBanner::RegisterClass(image);
    PromoBannerSource::RegisterClass(image);
    BackgroundOverlay::RegisterClass(image);
    LevelCameraLink::RegisterClass(image);
    // Small entry types in this list often stand just above the class that follows them:
    // PartStockEntry before BuildModeController, CameraPathPoint before CameraPath, SlideShowSlide
    // and SlideShowCue before SlideShowSequence, PoseRecord before ChildPoseResetter. A new entry
    // type that another class names in its fields fits the same place, since it is then known when
    // that class is registered.
    PartStockEntry::RegisterClass(image);
    BuildModeController::RegisterClass(image);
    // DefaultLevelMode, the cake race classes and LevelManager come after this call. A new mode
    // class that derives from LevelGameMode has to go below it, and if it goes above LevelManager
    // it is also known when the manager's registration runs.
    LevelGameMode::RegisterClass(image);
    DefaultLevelMode::RegisterClass(image);
    // Dessert itself is registered far below, so in a first pass its class is unknown at this
    // point. DessertPlace can look it up once registration is over, for example from a running
    // instance, but not while it is being registered here.
    DessertPlace::RegisterClass(image);
    ThresholdReporter::RegisterClass(image);
    RegisterCakeRaceClasses(image);
    LevelManager::RegisterClass(image);
    LevelMilestones::RegisterClass(image);
    // FeatureToggle, FeatureCondition and FeatureGroupToggle follow directly, but FeatureWidget
    // goes in much lower, after the level HUD panel. A base shared by these classes therefore has
    // to stay up here, above the first of them that uses it.
    FeatureAvailability::RegisterClass(image);
    FeatureToggle::RegisterClass(image);
    FeatureCondition::RegisterClass(image);
    FeatureGroupToggle::RegisterClass(image);
    // The name marks this class as a base, and AntialiasingEffect comes straight after it. Another
    // effect that derives from PostEffectBase goes below this call; where its header stands in the
    // include list makes no difference to that.
    PostEffectBase::RegisterClass(image);
    AntialiasingEffect::RegisterClass(image);
    GridFrameOutline::RegisterClass(image);
    LevelGridFrame::RegisterClass(image);
    ReplayRecording::RegisterClass(image);
    RewardUnlock::RegisterClass(image);
    AchievementManager::RegisterClass(image);
    InertAchievementBackend::RegisterClass(image);
    LevelResult::RegisterClass(image);
    CameraPathPoint::RegisterClass(image);
    CameraPath::RegisterClass(image);
    SnapshotCamera::RegisterClass(image);
    GameStateCueReceiver::RegisterClass(image);
    ReferenceHolder::RegisterClass(image);
    DragHandle::RegisterClass(image);
    TotalStarsLabel::RegisterClass(image);
    TapToContinue::RegisterClass(image);
    IntQuad::RegisterClass(image);
    AtlasQuadSprite::RegisterClass(image);
    CameraSpaceFollower::RegisterClass(image);
    ChildPrefabSpawner::RegisterClass(image);
    DebugCounterRecord::RegisterClass(image);
    DebugMenuActions::RegisterClass(image);
    SlideShowSlide::RegisterClass(image);
    SlideShowCue::RegisterClass(image);
    SlideShowSequence::RegisterClass(image);
    SettingToggle::RegisterClass(image);
    KnobSwitch::RegisterClass(image);
    CounterWidget::RegisterClass(image);
    PartSelectorPanel::RegisterClass(image);
    IntroAnimator::RegisterClass(image);
    StoredCounter::RegisterClass(image);
    // Text meshes' localised texts, the goals and their helpers.
    TextMeshHelper::RegisterClass(image);
    TextLocalization::RegisterClass(image);
    PropController::RegisterClass(image);
    PropTriggerHandler::RegisterClass(image);
    LevelNumbering::RegisterClass(image);
    SceneMeshBatcher::RegisterClass(image);
    // Pressure switches and the gates that answer them.
    PressureSwitch::RegisterClass(image);
    // Follows PressureSwitch, so the gate's registration may refer to the switch that it answers.
    // If the switch ever has to name the gate's class while it is being registered, the two calls
    // need the opposite order.
    HingedGate::RegisterClass(image);
    Bomb::RegisterClass(image);
    CollectibleObject::RegisterClass(image);
    CollisionEffectTrigger::RegisterClass(image);
    // CarriableObject, CarriedObjectKeeper and CarrierTarget are three different classes whose
    // names differ by a few letters. Check the spelling when editing here: a slip from one to
    // another still compiles, calls one registration twice and leaves the other class out.
    CarriableObject::RegisterClass(image);
    CarriedObjectKeeper::RegisterClass(image);
    CarrierTarget::RegisterClass(image);
    SwitchablePropPart::RegisterClass(image);
    BombLauncherPart::RegisterClass(image);
    // Custom parts: what the player owns and the preferred reward draw.
    CollectibleProgress::RegisterClass(image);
    PreferredRewardPicker::RegisterClass(image);
    RewardPartSequence::RegisterClass(image);
    // The shop: its catalogue, delivery and reports, and the reward popup it shows.
    ShopManager::RegisterClass(image);
    HiddenPartPickup::RegisterClass(image);
    PartFoundReward::RegisterClass(image);
    HiddenCoinCollectible::RegisterClass(image);
    FoundCounter::RegisterClass(image);
    RewardVisuals::RegisterClass(image);
    RewardSlotIndicator::RegisterClass(image);
    // RewardVisuals and RewardSlotIndicator are already in when the popup is registered. Other
    // reward classes, such as RewardBox, RewardReveal and RewardVisualSpawner, follow much lower,
    // so a direct reference to one of those from the popup's registration would come too early.
    RewardPopup::RegisterClass(image);
    AnalyticsReporter::RegisterClass(image);
    Slingshot::RegisterClass(image);
    RegisterProximityClasses(image);
    ObjectAttractor::RegisterClass(image);
    NoiseEmitter::RegisterClass(image);
    AnimatedCastScreen::RegisterClass(image);
    // Goes in directly before OptionSelectorPanel. PartSelectorPanel, despite its similar name,
    // stands much higher, above this base, and would have to move below this call before it could
    // derive from PanelPropBase.
    PanelPropBase::RegisterClass(image);
    OptionSelectorPanel::RegisterClass(image);
    BirdEyes::RegisterClass(image);
    // Placed between BirdEyes and the bird indicator family, so Bird's registration can refer to
    // BirdEyes, and the indicator classes can refer to Bird.
    Bird::RegisterClass(image);
    RegisterBirdIndicatorClasses(image);
    RegisterBreakablePropClasses(image);
    RegisterJointChainClasses(image);
    DiscMesh::RegisterClass(image);
    RoundedCapMesh::RegisterClass(image);
    TrackedItem::RegisterClass(image);
    ItemIconFactory::RegisterClass(image);
    RegisterOffscreenMarkerClasses(image);
    RegisterSmallVisualClasses(image);
    StoreManager::RegisterClass(image);
    StoreOffer::RegisterClass(image);
    RegisterSmallSceneClasses(image);
    RegisterSmallLevelBehaviourClasses(image);
    KeyedDataTable::RegisterClass(image);
    // AltGoalTrigger follows at once and PartGoalTrigger near the end of the list. Both stand
    // below GoalTrigger, so either can have it as its base without a change to the order here.
    GoalTrigger::RegisterClass(image);
    AltGoalTrigger::RegisterClass(image);
    VanishOnPartHit::RegisterClass(image);
    GoalComponentHolder::RegisterClass(image);
    GoalBurst::RegisterClass(image);
    RankedTextEntry::RegisterClass(image);
    RankedTextFiller::RegisterClass(image);
    GizmoArrows::RegisterClass(image);
    DirectionFlags::RegisterClass(image);
    MilestoneTier::RegisterClass(image);
    MilestoneEntry::RegisterClass(image);
    ResultRecord::RegisterClass(image);
    StarItem::RegisterClass(image);
    ScheduledScreenStep::RegisterClass(image);
    CoreRunStatistics::RegisterClass(image);
    GoalDescription::RegisterClass(image);
    StarSlot::RegisterClass(image);
    LockableButton::RegisterClass(image);
    ExperienceDisplay::RegisterClass(image);
    CoinBoost::RegisterClass(image);
    OfferButton::RegisterClass(image);
    RegisterCounterClasses(image);
    PromoPanelHost::RegisterClass(image);
    PackEndPanel::RegisterClass(image);
    // The screen's own class goes in first, and the three free functions after it add further
    // classes that may refer to the screen. Types that the screen's registration itself refers to
    // have to stand above this call, as MilestoneEntry, ResultRecord, StarItem and StarSlot do.
    LevelCompleteScreen::RegisterClass(image);
    RegisterLevelCompleteSequence(image);
    RegisterLevelCompleteRoutines(image);
    RegisterLevelCompleteUnlocks(image);
    NotificationScheduler::RegisterClass(image);
    GameReadyState::RegisterClass(image);
    // The daily challenge classes are registered in three places: DailyChallenge here, the screen
    // and slot some forty calls later, and the dialog, map button and card after UnlockNode.
    // DailyChallenge is the first of them, so the others may refer to it; a change to the feature
    // has to look at all three places.
    DailyChallenge::RegisterClass(image);
    ServerTimeRequest::RegisterClass(image);
    ServerTimeSync::RegisterClass(image);
    DailyRewardDay::RegisterClass(image);
    // LeagueRules stands between DailyRewardDay and DailyRewardManager, so classes next to each
    // other here are not always related. Read the base class in the header, and not the
    // neighbouring calls, to find what a class depends on.
    LeagueRules::RegisterClass(image);
    DailyRewardManager::RegisterClass(image);
    DailyRewardScreen::RegisterClass(image);
    LeaderboardRow::RegisterClass(image);
    FeaturedPartDialog::RegisterClass(image);
    LevelRangePopup::RegisterClass(image);
    VideoRewardTimer::RegisterClass(image);
    SessionTimerManager::RegisterClass(image);
    RemoteConfigValue::RegisterClass(image);
    RewardBox::RegisterClass(image);
    RegisterRewardScreens(image);
    RemoteContentLoader::RegisterClass(image);
    ChallengeSchedule::RegisterClass(image);
    StretchFrame::RegisterClass(image);
    MeshPropBehaviour::RegisterClass(image);
    DestroyAfterDelay::RegisterClass(image);
    SeededPick::RegisterClass(image);
    TintedModelHolder::RegisterClass(image);
    ChallengeTypeIcons::RegisterClass(image);
    SpriteSize::RegisterClass(image);
    DragScrollView::RegisterClass(image);
    RewardedVideoRequest::RegisterClass(image);
    AdPlacements::RegisterClass(image);
    AdState::RegisterClass(image);
    RewardedAdOffer::RegisterClass(image);
    KeyedTextRecord::RegisterClass(image);
    UpdateCheck::RegisterClass(image);
    // UpdateCheck and UpdateChecker are separate classes, and both calls are needed; this one is
    // not a repeat of the one before it.
    UpdateChecker::RegisterClass(image);
    RewardVideoDialog::RegisterClass(image);
    CountNoticeDialog::RegisterClass(image);
    // The spawner goes in one call ahead of PopupDialog, so during its registration in a first
    // pass the dialog's class is not yet known. Instances that work after registration see both
    // classes, so this matters only to a reference made while registering.
    PopupSpawner::RegisterClass(image);
    PopupDialog::RegisterClass(image);
    LabelGroup::RegisterClass(image);
    TemplateChildren::RegisterClass(image);
    PoseRecord::RegisterClass(image);
    ChildPoseResetter::RegisterClass(image);
    LanguageButtonRow::RegisterClass(image);
    BannerAdController::RegisterClass(image);
    ScreenResolutionSettings::RegisterClass(image);
    DailyChallengeScreen::RegisterClass(image);
    DailyChallengeSlot::RegisterClass(image);
    TypeNineBehaviour::RegisterClass(image);
    // VideoOfferDialog and ListenerDialog come straight after DialogWindow, whereas
    // RewardVideoDialog, CountNoticeDialog and PopupDialog stand above it. Any of those three that
    // is to derive from DialogWindow has to be registered below this call.
    DialogWindow::RegisterClass(image);
    VideoOfferDialog::RegisterClass(image);
    ListenerDialog::RegisterClass(image);
    EnginePart::RegisterClass(image);
    PurchaseManager::RegisterClass(image);
    // CounterWidget went in much earlier, so the owner's registration can refer to the widget's
    // class. The distance between the two does not matter, but moving CounterWidget below this
    // call would take that away.
    CounterWidgetOwner::RegisterClass(image);
    LevelHudPanel::RegisterClass(image);
    FeatureWidget::RegisterClass(image);
    // The menus' components: analytics and the return-visit report.
    AnalyticsEvents::RegisterClass(image);
    DragScrollList::RegisterClass(image);
    ProductButton::RegisterClass(image);
    SocialNetworkManager::RegisterClass(image);
    RegisterScreenServiceClasses(image);
    QuitPopup::RegisterClass(image);
    RegisterTutorialPointerClasses(image);
    CounterHintController::RegisterClass(image);
    RegisterUIElementClasses(image);
    RegisterPressButtonClasses(image);
    PressedSprite::RegisterClass(image);
    // The running vehicle's part buttons (touch buttons) and their bar.
    PartButton::RegisterClass(image);
    PartButtonBar::RegisterClass(image);
    // The running vehicle's controls are registered from the piece to the whole: the button, then
    // the bar, then this screen. Each step can therefore refer to the one before it, and a new
    // button type that the bar has to know goes above the bar.
    PartControlScreen::RegisterClass(image);
    GameDataRecord::RegisterClass(image);
    ScreenEdgeAnchor::RegisterClass(image);
    ScreenStripAnchor::RegisterClass(image);
    CameraScissorRect::RegisterClass(image);
    ScreenViewFit::RegisterClass(image);
    HudViewFit::RegisterClass(image);
    PrefabSpawner::RegisterClass(image);
    InputEvent::RegisterClass(image);
    CountdownBlinker::RegisterClass(image);
    TimeLeftDisplay::RegisterClass(image);
    NewItemsBadge::RegisterClass(image);
    ModeContentLoader::RegisterClass(image);
    ExtraTimeOffer::RegisterClass(image);
    // The level screens' hints, shared-switch links and slot-2 screen.
    RegisterHudNeighbourClasses(image);
    ItemOfferPanel::RegisterClass(image);
    ItemAmountDialog::RegisterClass(image);
    LevelTimerDisplay::RegisterClass(image);
    PartCountLabel::RegisterClass(image);
    RegisterPullHandleClasses(image);
    RegisterCollectionCounterClasses(image);
    FeaturedPartProvider::RegisterClass(image);
    // The custom part picker (its groups and scroll event with it).
    PartListScreen::RegisterClass(image);
    RegisterAmbientAnimationClasses(image);
    PartPanelItem::RegisterClass(image);
    // The HUD's selectable items and the scrolling grid that holds them.
    ItemGridListener::RegisterClass(image);
    HudWidget::RegisterClass(image);
    // Stands after ItemGridListener and HudWidget, and before the grid that holds such items. A
    // new item class that derives from ItemButton fits between this call and ScrollingItemGrid,
    // where its base is known and the grid can already refer to it.
    ItemButton::RegisterClass(image);
    ScrollingItemGrid::RegisterClass(image);
    RegisterScrollingItemStripClasses(image);
    StackedListContent::RegisterClass(image);
    HudZoomFit::RegisterClass(image);
    RunControlVisibility::RegisterClass(image);
    ConstructionScreen::RegisterClass(image);
    CustomizationButton::RegisterClass(image);
    PartsBar::RegisterClass(image);
    // Directly precedes MapCarousel, so that class can build on this one. Another carousel derived
    // from SwipeCarousel goes anywhere below this call.
    SwipeCarousel::RegisterClass(image);
    MapCarousel::RegisterClass(image);
    UnlockNode::RegisterClass(image);
    DailyChallengeDialog::RegisterClass(image);
    DailyChallengeMapButton::RegisterClass(image);
    DailyChallengeCard::RegisterClass(image);
    DebugOverlay::RegisterClass(image);
    VariantConfig::RegisterClass(image);
    FadingPopText::RegisterClass(image);
    PagedSelectionView::RegisterClass(image);
    BackendSyncComponent::RegisterClass(image);
    OnlineSessionInfo::RegisterClass(image);
    GameBackendSession::RegisterClass(image);
    LeaderboardService::RegisterClass(image);
    CloudScriptService::RegisterClass(image);
    CloudProgressSync::RegisterClass(image);
    NotificationSettings::RegisterClass(image);
    LocalNotifications::RegisterClass(image);
    // No platform condition surrounds this call, so the class goes into the image on other
    // platforms as well, and its registration has to compile and link there. The same holds for
    // the rest of the function: it contains no conditional compilation, so the sequence of calls
    // written here is the same for each build.
    LocalNotificationsIOS::RegisterClass(image);
    PlatformServices::RegisterClass(image);
    ScriptUtil::RegisterClass(image);
    JointAttachPart::RegisterClass(image);
    EpisodeButton::RegisterClass(image);
    InternetReachability::RegisterClass(image);
    TaggedObjectLookup::RegisterClass(image);
    RewardReveal::RegisterClass(image);
    OnlineRewardObject::RegisterClass(image);
    EventTimer::RegisterClass(image);
    TimedMessageDialog::RegisterClass(image);
    LayerUtil::RegisterClass(image);
    TransformUtil::RegisterClass(image);
    ChildGridLayout::RegisterClass(image);
    GridSpriteQuad::RegisterClass(image);
    OfferPrompt::RegisterClass(image);
    PropStateSwitch::RegisterClass(image);
    RewardVisualSpawner::RegisterClass(image);
    RewardedOfferProp::RegisterClass(image);
    FrameRateDisplay::RegisterClass(image);
    DictionaryPairs::RegisterClass(image);
    CloudStorage::RegisterClass(image);
    FacebookIntegration::RegisterClass(image);
    FacebookButton::RegisterClass(image);
    GameNativeMessageReceiver::RegisterClass(image);
    CrashReportClient::RegisterClass(image);
    CrashReporterSetup::RegisterClass(image);
    CrashReporterSpawner::RegisterClass(image);
    WebViewOverlay::RegisterClass(image);
    RegisterScreenBlockClasses(image);
    // Desserts are collectibles: after the collectible base.
    Dessert::RegisterClass(image);
    // Dessert, registered just above, is known to DessertCounter and DessertCollector. The group
    // shows that order by base outranks order by subject: it stands here, after both collectible
    // registrations, and not with the pickup families near the top.
    DessertCounter::RegisterClass(image);
    DessertCollector::RegisterClass(image);
    RegisterShopScreenClasses(image);
    RegisterMenuClasses(image);
    // The input manager's modal layers, the level's force parts and the reward machine.
    ModalLayer::RegisterClass(image);
    ForceArea::RegisterClass(image);
    WindFan::RegisterClass(image);
    EyeTracker::RegisterClass(image);
    StickyAttachment::RegisterClass(image);
    // One call covers whatever classes the layout namespace's function registers, so a new class
    // of that group is added inside that function and not here. The same goes for the other family
    // functions. The prefix is needed because the plain name RegisterClasses does not say which
    // group is meant.
    layout::RegisterClasses(image);
    PartGoalTrigger::RegisterClass(image);
    OffscreenPointer::RegisterClass(image);
    // FloatingMotion is named through the level namespace, while most classes in this list are
    // found without a prefix. The prefix is part of finding the class and has no influence on
    // where the call may stand.
    level::FloatingMotion::RegisterClass(image);
    LiftPart::RegisterClass(image);
    RegisterUnlockableLevelButtonClasses(image);
    // Here the screen goes in before RewardCatalog, MachineCompanion and the rest of its group,
    // the reverse of the order used for the part buttons. Should its registration come to refer to
    // one of those classes directly, the screen's call has to move below that class.
    RewardMachineScreen::RegisterClass(image);
    RewardCatalog::RegisterClass(image);
    MachineCompanion::RegisterClass(image);
    MachineUnlockNotifier::RegisterClass(image);
    RewardMachineButton::RegisterClass(image);
    BonusPointsDialog::RegisterClass(image);
    CollectiblePreview::RegisterClass(image);
    MachineStatusDisplay::RegisterClass(image);
    ScreenOverlay::RegisterClass(image);
    HudButton::RegisterClass(image);
    EventAnimationToggle::RegisterClass(image);
    SwipeTrigger::RegisterClass(image);
    PriceDialog::RegisterClass(image);
    ScenePromptDialog::RegisterClass(image);
    MenuSceneController::RegisterClass(image);
    RewardedOfferPanel::RegisterClass(image);
    LevelOverlaySpawner::RegisterClass(image);
    // The building screen's tutorial neighbours: the notice and info dialogs, the open-and-close box
    // and the small screen components.
    RegisterNoticeDialogClasses(image);
    RegisterToggleBoxClasses(image);
    RegisterScreenComponentClasses(image);
    RegisterHintClasses(image);
    PricedDialogButton::RegisterClass(image);
    RegisterOfferDialogClasses(image);
    ExternalLinks::RegisterClass(image);
    InertServiceProvider::RegisterClass(image);
    RegisterLevelConditionClasses(image);
    CanopyPart::RegisterClass(image);
    // The level side's small components.
    RecordingToggle::RegisterClass(image);
    EventDescription::RegisterClass(image);
    ClosablePanel::RegisterClass(image);
    CounterPanel::RegisterClass(image);
    NotificationEffect::RegisterClass(image);
    PanelCloseButton::RegisterClass(image);
    PrefabButtonSpawner::RegisterClass(image);
    CollectSetAchievement::RegisterClass(image);
    LatchingPropPart::RegisterClass(image);
    PulsingLightPart::RegisterClass(image);
    MarkerBehaviour::RegisterClass(image);
    SlingshotBands::RegisterClass(image);
    OffscreenIndicatorManager::RegisterClass(image);
    // The indicator follows its manager. The two calls differ only by a suffix, so take care not
    // to delete one as a repeat of the other: each registers a class of its own.
    OffscreenIndicator::RegisterClass(image);
    HangingMotion::RegisterClass(image);
    OverlayPanel::RegisterClass(image);
    TapCollectible::RegisterClass(image);
    RequiredPartProp::RegisterClass(image);
    // The level's goals panel; the hopper part.
    LevelGoalsPanel::RegisterClass(image);
    HopperPart::RegisterClass(image);
    // The scene shortcut button and the plain part type.
    SceneShortcutButton::RegisterClass(image);
    // Being this late is no problem for a part class, since BasePart went in near the top. It does
    // mean that no class registered above can use PlainPart as its base; a part that derives from
    // it has to be added below.
    PlainPart::RegisterClass(image);
    RegisterAnimatedUiClasses(image);
    RegisterSmallHudClasses(image);
    // The collection's reward moment, the tier completion display and its skeleton bone controller.
    SkeletonBoneController::RegisterClass(image);
    // The bone controller goes in just before the display it belongs to, so the display's
    // registration can refer to it. CompletionRewardAnimation comes last of the three and may
    // refer to both.
    TierCompletionDisplay::RegisterClass(image);
    CompletionRewardAnimation::RegisterClass(image);
    // The HUD's experience bar (with its count gate).
    ExperienceBar::RegisterClass(image);
    // The building tutorial, the story book, the channel screen and the new-item marker.
    BuildTutorial::RegisterClass(image);
    RegisterStoryBookClasses(image);
    RegisterChannelDialogClasses(image);
    RegisterNewItemMarkerClasses(image);
    LevelPropDirector::RegisterClass(image);
    // LevelPropDirector is registered just above, so this class and DirectorModePart can both
    // refer to the director while they are being registered. Keep the director first if more parts
    // of this kind are added.
    ReinforcingPart::RegisterClass(image);
    DirectorModePart::RegisterClass(image);
    // The loading spinner and the start effects.
    LoadingSpinner::RegisterClass(image);
    KeyListRequest::RegisterClass(image);
    // With this call the pass is complete, and pairs of classes that could not refer to each other
    // while registering can now do so. A new class that no other depends on can be added at the
    // end; a class that others in the list derive from has to go above the first of them.
    PropRebuildRequest::RegisterClass(image);
}

// Has to be called before the runtime works through its startup registrations, or the game's
// classes will not be among them. Call it once: the function keeps no record of earlier calls and
// hands over the same address each time.
void InstallGameScripts()
{
    // Passes the function's address and does not call it, so this statement neither fetches the
    // image nor registers a class. What registration needs, such as the engine's MonoBehaviour
    // slot, therefore has to be ready when the callback runs, not when it is installed. A
    // function's address stays valid for the whole run, so nothing has to be kept alive for it.
    rt::RuntimeAddStartupRegistration(&RegisterIntoGameImage);
}
} // namespace game
