// The title screen: its main page, a second page made from a prefab, the quit prompt, the news panel and
// the loading overlay; the operations its buttons name (play, the pages, the outside links, the shop);
// the back-key chain (news panel, then second page, then quit prompt, then the level selection, then the
// main page's quit prompt), Return quitting while the quit prompt shows; the episode's level selection
// that its pages cover and its Levels button opens; the page it comes back to from another scene; the notification badge; and the cross-app reward answer,
// which spawns the reward effect when a reward is pending.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Animation;
struct GameObject;
} // namespace TorvoEngine

// The background of a badge: its width in units of its transform's x scale.
struct BadgeBackground : TorvoEngine::MonoBehaviour
{
    int32_t m_width;
    void Ctor();
    void SetWidth(int32_t width);
    int32_t get_Width() { return m_width; }
    static void RegisterClass(rt::Image* image);
};

struct UnlockThreshold;

// The popup of a locked feature: opening shows it; its requirement text (the localised text of its key)
// takes the unlock count for "{0}", wrapped in lines, and its count text the count itself.
struct LockedPopup : TorvoEngine::MonoBehaviour
{
    // The requirement's text key (its localised text, else the key itself as the text), "{0}" the count;
    // null: the count alone.
    rt::String* m_requirementFormat;
    static constexpr const char* kRequirementChild = "Requirement";
    static constexpr const char* kCountChild = "Count";
    // The requirement's lines: of 8 characters in a language written without spaces, else of 16.
    static constexpr int32_t kLineLengthSpecial = 8;
    static constexpr int32_t kLineLength = 16;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Opens the popup (virtual: a popup class of its own may open otherwise); the base one shows it.
    void Open() { rt::Virtual<&LockedPopup::OpenBody>(this); }
    void OpenBody();
    void SetRequirement(int32_t count);
    static void RegisterClass(rt::Image* image);
};

// The stored-state prompt's own panel (the prompt prefab's root): it shows the text the prompt is told,
// hides its extra part at each new text, shows it when told "ShowExtra" and, told "PrepareExtra" first,
// with its detail; its two buttons answer the prompt (accept, decline), which hides it and runs the
// caller's callback.
struct StatePromptPanel : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_text;
    TorvoEngine::GameObject* m_extra;
    TorvoEngine::GameObject* m_extraDetail;
    bool m_prepared;

    void Ctor() { MonoBehaviour::Ctor(); }
    void SetText(rt::String* text);
    void PrepareExtra();
    void ShowExtra();
    void OnAccept();
    void OnDecline();
    static void RegisterClass(rt::Image* image);
};

struct GameAction;
struct SkeletonAnimationEvent;
struct PressButton;
struct ActionSequence;
struct TutorialPointer;

// An item whose animation plays once per installation (its flag, "one_shot_<key>", in the local store)
// unless forced; it tells its finished handlers when the animation has ended.
struct OneShotReveal : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Animation* m_animation;
    rt::String* m_key;
    bool m_playing;
    GameAction* m_finished;

    void Ctor() { MonoBehaviour::Ctor(); }
    void add_Finished(GameAction* handler);
    void remove_Finished(GameAction* handler);
    // True when it started the animation.
    bool Play(bool force);
    void Update();
    static void RegisterClass(rt::Image* image);
};

// The panel the title's info button opens: opening shows it (with its animation when asked to and it has
// one), closing hides it.
struct InfoPanel : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Open(bool animate);
    void Close();
    static void RegisterClass(rt::Image* image);
};

// A row of social buttons: lays its active children side by side, `m_spacing` apart, centred on the row.
struct SocialRow : TorvoEngine::MonoBehaviour
{
    float m_spacing;

    void Ctor();
    void Arrange();
    static void RegisterClass(rt::Image* image);
};

// The stored-state prompt: the prompt object of the given name (made from the resources' prefab 1.5 units
// in front of the HUD camera, or of the main camera in a scene without one, when the scene has none) is shown
// and told its text; kinds 2 and 3 are told one more thing (kind 3 after a preparation); the accept and
// decline callbacks are kept for its buttons.
struct StatePrompt : rt::Object
{
    static constexpr const char* kPrefabPath = "Prompts/StatePrompt";
    static inline GameAction* s_accept = nullptr;
    static inline GameAction* s_decline = nullptr;
    static inline TorvoEngine::GameObject* s_prompt = nullptr;
    static inline rt::String* s_text = nullptr; // the text it was last told

    void Ctor() {}
    static void Show(int32_t kind, rt::String* objectName, rt::String* text, GameAction* accept,
                     GameAction* decline);
    // The prompt's buttons: the callback runs and the prompt hides.
    static void Accept() { Answer(s_accept); }
    static void Decline() { Answer(s_decline); }
    // Hides the prompt, then runs the answer's callback (read before the hide).
    static void Answer(GameAction* callback);
    static void RegisterClass(rt::Image* image);
};

struct LevelSelectScreen;

struct MainMenu : TorvoEngine::MonoBehaviour
{
    // The page the title opens on when its scene next starts: a screen the player leaves for another
    // scene asks to come back to it (the pack screen's Back to the pack selection, a level to the
    // episode's level selection it was picked on). Taken once, by the next title that starts.
    static constexpr int32_t kReturnMain = 0, kReturnSecondPage = 1, kReturnLevels = 2;
    static inline int32_t s_returnPage = kReturnMain;
    // The second mode's intro scene (loaded as scene kind 5) and its progress flag.
    static constexpr const char* kSecondModeIntroScene = "ArenaIntro";
    static constexpr const char* kIntroSeenKey = "second_mode_intro_seen";
    // The scene the play button loads (the pack selection), the method the cross-app reward plug-in
    // answers, and the fixed object names.
    static constexpr const char* kPlayScene = "PackSelect";
    static constexpr const char* kRewardMethod = "OnRewardMessage";
    static constexpr const char* kBuildOptionButtonName = "BuildOptionButton";
    // The button of builds with option 10 (not on platform variant 2), and the device generation whose
    // recordings run at 20 frames a second in low-memory mode.
    static constexpr const char* kOption10ButtonName = "Option10Button";
    static constexpr int32_t kSlowRecordingGeneration = 3;
    static constexpr int32_t kSlowRecordingFrameRate = 20;
    static constexpr const char* kBadgeName = "Badge";
    static constexpr const char* kBadgeBackgroundName = "Background";
    static constexpr const char* kAdTargetName = "AdTarget";
    // The account button of the social services and its animation's object (found by name).
    static constexpr const char* kAccountButtonName = "AccountButton";
    static constexpr const char* kAccountAnimationName = "AccountButtonAnimation";
    // The social row on the main page and the two of its buttons that need the online services.
    static constexpr const char* kSocialRowName = "SocialRow";
    static constexpr const char* kSocialOnlineButtons[2] = {"AccountButton", "FriendsButton"};
    // The method the linked button is bound to on the component other screens hand over, the update
    // page's link number and the resources' panel.
    static constexpr const char* kLinkedButtonMethod = "OnLinkedButton";
    static constexpr int32_t kUpdateLink = 16;
    static constexpr const char* kResourcePanelPath = "Panels/ResourcePanel";
    // The one fixed outside address of the title (the maker's page of games).
    static constexpr const char* kFixedUrl = "https://www.torvo.example/games";
    // The two-object animation toggle: its objects and clips, and the child (and its child) of the toggle
    // root that the social row's reset turns back.
    static constexpr const char* kToggleFirstName = "ToggleFirst";
    static constexpr const char* kToggleSecondName = "ToggleSecond";
    static constexpr const char* kToggleFirstClip = "toggle_open";
    static constexpr const char* kToggleSecondClip = "toggle_slide";
    static constexpr const char* kToggleChildName = "ToggleArm";
    static constexpr const char* kToggleInnerName = "ToggleHand";
    // The analytics events of the play, news, recording and shop buttons (the news event names the build's
    // distribution text under its key).
    static constexpr const char* kPlayEvent = "menu_play";
    static constexpr const char* kNewsEvent = "menu_news";
    static constexpr const char* kNewsChannelKey = "channel";
    static constexpr const char* kRecordingEvent = "menu_recording";
    static constexpr const char* kShopEvent = "menu_shop";
    // The reveal flag: when it exists and is false, the title plays the reveal as it comes up.
    static constexpr const char* kRevealFlagKey = "menu_reveal_done";
    // The stored-state prompt: the state (-1 when absent), the per-version flag's prefix (followed by the
    // build's version text), the prompt object's name and its three texts (state 2, state 3, any other;
    // each also the key of its localised text).
    static constexpr const char* kPromptStateKey = "state_prompt";
    static constexpr const char* kPromptVersionPrefix = "state_prompt_version_";
    static constexpr const char* kPromptObjectName = "StatePrompt";
    static constexpr const char* kPromptText2 = "Sign in again to bring your progress back?";
    static constexpr const char* kPromptText3 = "Progress from another device was found. Play with it here?";
    static constexpr const char* kPromptText = "Sign in to keep your progress safe?";
    // The event key of the title's skeleton animations that plays the game data's title skeleton sound.
    static constexpr const char* kSkeletonSoundEvent = "menu_sound";

    TorvoEngine::GameObject* m_mainPage;
    TorvoEngine::GameObject* m_secondPagePrefab;
    TorvoEngine::GameObject* m_secondPage;
    TorvoEngine::GameObject* m_quitPrompt;
    TorvoEngine::GameObject* m_startHiddenPanel;
    TorvoEngine::GameObject* m_rewardEffectPrefab;
    TorvoEngine::GameObject* m_newsPanel;
    TorvoEngine::GameObject* m_loadingOverlay;
    TorvoEngine::GameObject* m_buildOptionButton;
    TorvoEngine::GameObject* m_conditionalBadge;
    TorvoEngine::GameObject* m_rewardEffect;
    // While this animation plays the shop button does nothing (optional).
    TorvoEngine::Animation* m_blockingAnimation;
    // The gameplay-recording button, shown only where recording is supported.
    TorvoEngine::GameObject* m_recordingButton;
    // Whether the second game mode is locked and the count that unlocks it; the popup that says so.
    UnlockThreshold* m_featureLock;
    LockedPopup* m_lockedPopup;
    TorvoEngine::GameObject* m_accountButton;
    bool m_animateAccountButton;
    PressButton* m_linkedButton;
    TorvoEngine::GameObject* m_infoPanel;
    bool m_togglePlayed;
    TorvoEngine::GameObject* m_toggleRoot;
    TorvoEngine::GameObject* m_revealBackdrop;
    OneShotReveal* m_revealItem;
    TutorialPointer* m_revealActor;
    ActionSequence* m_revealSequence;
    // Run time: the episode's level selection of the title's scene (found at start; null without one),
    // which the title's pages cover, and whether the title has opened it.
    LevelSelectScreen* m_levelSelection;
    bool m_levelsOpen;

    void Ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    // Takes the handlers of Awake and Start off the services' and the game centre's events.
    void OnDestroy();

    // Button operations.
    void OnPlay();
    void OpenSecondPage();
    void RecreateSecondPage();
    void BackToMainPage();
    void ShowMainPage();
    void ShowQuitPrompt();
    void HideQuitPrompt();
    // The back key over the info panel (the credits): it closes as its Back button does.
    void CloseInfoPanel();
    // The quit prompt's Quit button (and Return while it shows): the application quits.
    void QuitGame();
    // The title's Levels button: the main page gives way to the episode's level selection, which takes
    // the pointer until its Back (or the back key) shows the main page again; a level started from it
    // comes back to it.
    void OpenLevelSelection();
    void CloseLevelSelection();
    static void ReturnTo(int32_t page) { s_returnPage = page; }
    void OnNews();
    void CloseNews();
    void OpenLink1();
    void OpenLink2();
    void OpenLink3();
    void OpenLink4();
    void OpenLink5();
    void OpenLink6();
    void ShowLoadingOverlay();
    void HideLoadingOverlay();
    // In builds with option 7 (and unless the blocking animation plays): the main page gives way to the
    // shop, which shows it again when it closes; there is no shop, the page stays. Either way the
    // advertising overlay is held back.
    void OpenShop();
    // The recording button: plays back the session's recording when one was started.
    void OnRecording();
    // The second mode: the locked popup while locked, else its intro scene once, then its scene.
    void OnSecondMode();
    static bool GetIntroSeen();
    static void SetIntroSeen(bool seen);
    void OnRestorePurchases();
    // The shop panel button: the shop opens its panel at its first page (nothing without a shop).
    void OnShopPanelButton();
    void OnFullScreenButton();
    // The account button: switches the social services off when active, else on.
    void OnAccount();
    // The game centre's sign-in ended: the account button follows (false when signed in, else the social
    // services' state).
    void OnAccountStateChanged(bool signedIn);
    // The button is active on platform variant 0 when enabled; its renderer and collider follow `enabled`
    // (else the social services' state), and a change of the collider plays its animation when asked to.
    void RefreshAccountButton(bool enabled);
    // The stored prompt state: 1 marks this version's flag; from 1 up, with the internet reachable, the
    // prompt shows with the state as its kind.
    void ShowStoredStatePrompt();
    void ResetPromptState();
    void OnPromptAccepted();
    void OnPromptDeclined() {}
    // Without the online services (or on platform variant 5) the social row hides its two online buttons
    // and arranges the others.
    void ArrangeOfflineSocialRow();
    // Rebinds the linked button to the component's fixed method (nothing without the button).
    void SetLinkedButtonTarget(TorvoEngine::Component* component);
    void OpenUpdatePageAndQuit();
    // Plays both toggle objects' clips forwards from the start, or backwards from the end after a forward
    // play (not while the first one's animation plays), and flips the direction.
    void OnToggleAnimation();
    // The toggle back at rest: the root's arm's hand unrotated, the direction forwards, the root's and the
    // arm's animations stopped and rewound.
    void ResetToggleAnimation();
    // The reveal: the backdrop shown, the item moved in front of it and its animation forced, and the
    // pointer's demonstration (a glide up to the item, a press with the puff, a release, then hidden)
    // repeated every frame for as long as the menu lives.
    void PlayReveal();
    rt::Iterator RunReveal();
    // The item's animation has ended: the reveal flag is set.
    void OnRevealFinished();
    void OpenResourcePanel();
    void OpenFixedUrl();
    // The continue button: the game flow's continue (nothing without a session).
    void OnContinue();
    // Opens the info panel (animated).
    void OnInfo();

    void OnKey(int32_t key);
    // A skeleton animation reached an event key: the one named kSkeletonSoundEvent plays the game data's
    // title skeleton sound once through the audio manager; any other does nothing.
    void OnSkeletonEvent(SkeletonAnimationEvent* event);
    void SetBadgeCount(int32_t count);
    // The cross-app reward plug-in's answer: stored when valid; a pending reward spawns the effect.
    void OnRewardMessage(rt::String* text);
    void RefreshButtons();
    // Whether the title is in view for a full-screen ad: the main page is active and a ray from the level's
    // controller towards the scene's fixed ad target first hits the target's own collider.
    bool IsTargetVisible();

    static void RegisterClass(rt::Image* image);

private:
    // The title's pages cover the level selection again (its paging ignores the pointer).
    void CoverLevelSelection();
    static bool IsActive(TorvoEngine::GameObject* go);
    // Sends the event (with the parameter when given) when the build has analytics on.
    static void Report(const char* name, const char* key = nullptr, rt::String* value = nullptr);
    static TorvoEngine::GameObject* NewHiddenCopy(TorvoEngine::GameObject* prefab);
};

void RegisterMainMenuClasses(rt::Image* image);
