// The level's mode object: owns the vehicle being built and its running copy, turns HUD and menu
// commands into state requests on the level manager, keeps the goal bookkeeping and the camera values
// of the level. The concrete modes supply the state resolution (with each state's entry actions), a
// command pre-hook, the three set-up phases and the part count while the game plays.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "platform/runtime/List.h"

struct BuildModeController;
struct ContraptionDataset;
struct Contraption;
struct GameAudioSettings;
struct GameSession;
struct LevelManager;

struct LevelGameMode : rt::Object
{
    LevelManager* m_levelManager;
    float m_elapsed;
    bool m_hintShown;
    TorvoEngine::Component* m_constructionSpot;
    Contraption* m_contraptionProto;
    Contraption* m_contraptionRunning;
    int32_t m_slot;
    rt::List<int32_t>* m_gridMask;
    rt::List<rt::Object*>* m_extraList;
    TorvoEngine::Vector3 m_cameraViewA;
    TorvoEngine::Vector3 m_previewTargetOffset;
    TorvoEngine::Vector3 m_buildViewOffset;
    rt::Object* m_cameraLimits;
    rt::Object* m_cameraObjectB;
    rt::Object* m_cameraObjectC;

    // Above this many seconds of play, going back to building unloads unused assets once.
    static constexpr float kAssetUnloadAge = 600.0f;
    // Objects of a run that must not survive it carry this tag.
    static constexpr const char* kRunObjectTag = "RunObject";

    void Ctor() {}

    void Initialize(LevelManager* levelManager);

    // Virtual operations; the bodies are the base behaviour.
    void Shutdown() { rt::Virtual<&LevelGameMode::ShutdownBody>(this); }
    void ShutdownBody();
    void Update() { rt::Virtual<&LevelGameMode::UpdateBody>(this); }
    void UpdateBody();
    bool OnPartReachedGoal(int32_t partType)
    {
        return rt::Virtual<&LevelGameMode::OnPartReachedGoalBody>(this, partType);
    }
    bool OnPartReachedGoalBody(int32_t partType);
    bool IsGoalComplete() { return rt::Virtual<&LevelGameMode::IsGoalCompleteBody>(this); }
    bool IsGoalCompleteBody();
    void CompleteLevel() { rt::Virtual<&LevelGameMode::CompleteLevelBody>(this); }
    void CompleteLevelBody();
    void OnBuildEvent(rt::Object* event) { rt::Virtual<&LevelGameMode::OnBuildEventBody>(this, event); }
    void OnBuildEventBody(rt::Object* event);
    void SetUpFirst() { rt::Virtual<&LevelGameMode::SetUpFirstBody>(this); }
    void SetUpFirstBody() {}
    void SetUpSecond() { rt::Virtual<&LevelGameMode::SetUpSecondBody>(this); }
    void SetUpSecondBody() {}
    void SetUpThird() { rt::Virtual<&LevelGameMode::SetUpThirdBody>(this); }
    void SetUpThirdBody() {}
    // The state that a request becomes, after the entry actions of that state.
    int32_t ResolveState(int32_t current, int32_t requested)
    {
        return rt::Virtual<&LevelGameMode::ResolveStateBody>(this, current, requested);
    }
    int32_t ResolveStateBody(int32_t, int32_t requested) { return requested; }
    // True when the concrete mode handled the command and the base table must not run.
    bool PreHandleCommand(int32_t command)
    {
        return rt::Virtual<&LevelGameMode::PreHandleCommandBody>(this, command);
    }
    bool PreHandleCommandBody(int32_t) { return false; }
    int32_t GetPartCount(int32_t partType)
    {
        return rt::Virtual<&LevelGameMode::GetPartCountBody>(this, partType);
    }
    int32_t GetPartCountBody(int32_t) { return 0; }
    // The level's allowance of the part type: the count of the first entry of the level manager's
    // part counts that names it, 0 when none does (or without a level manager).
    int32_t GetPartLimit(int32_t partType);

    void OnUICommand(UICommandEvent event);
    // The listener of the tracked object leaving the level's bounds: the mode's build reaction.
    void OnTrackedObjectOutOfBounds(TrackedObjectOutOfBoundsEvent* event) { OnBuildEvent(event); }
    // Power-up A to D (0 to 3): switches it on the vehicle being built, giving a unit back when it
    // goes off and taking one when it goes on; with none left the level offers more instead.
    void UsePowerUp(int32_t which);
    bool IsPowerUpPermitted(int32_t which);
    bool IsPowerUpActive(int32_t which);
    void SwitchPowerUpOff(int32_t which);
    // Saves the vehicle being built into the current slot, then builds the chosen slot's layout.
    void LoadSlot(int32_t slot);
    void DestroyRunningContraption();
    // Commands 11 and 12 on the running copy: every tethered part is pressed; the first grapple is
    // pressed, or the key part when the copy has none. Nothing without a running copy.
    void PressTetheredParts();
    void PressGrappleOrKeyPart();
    // One shot of one of the audio settings' single sounds; nothing when the settings have none.
    static void PlayLibrarySound(TorvoEngine::GameObject* (GameAudioSettings::*sound)());
    // Places every unit whose part type has a stock entry and a part template; the rest are skipped.
    void BuildFromDataset(ContraptionDataset* dataset);
    // Places every unit whose part type has a part template in the game data (stock or not) as a preset
    // part the player cannot pick up, then lets the vehicle being built recheck its connections.
    void BuildPrototypeFromDataset(ContraptionDataset* dataset);

    rt::String* GetSlotKey(int32_t slot);
    rt::String* GetCurrentSlotKey() { return GetSlotKey(m_slot); }
    rt::String* GetLayoutKey();
    rt::String* GetCurrentLayoutKey() { return GetLayoutKey(); }
    bool HasSavedLayout(int32_t slot);

    static GameSession* get_Session();
    static TorvoEngine::Object* get_GameData();
    static void DestroyObject(TorvoEngine::Object* object) { TorvoEngine::Object::Destroy(object); }

    Contraption* get_ContraptionProto() { return m_contraptionProto; }
    void set_ContraptionProto(Contraption* value) { m_contraptionProto = value; }
    Contraption* get_ContraptionRunning() { return m_contraptionRunning; }
    void set_ContraptionRunning(Contraption* value) { m_contraptionRunning = value; }
    int32_t get_Slot() { return m_slot; }
    void set_Slot(int32_t value) { m_slot = value; }
    rt::List<int32_t>* get_GridMask() { return m_gridMask; }
    void set_GridMask(rt::List<int32_t>* value) { m_gridMask = value; }
    rt::List<rt::Object*>* get_ExtraList() { return m_extraList; }
    void set_ExtraList(rt::List<rt::Object*>* value) { m_extraList = value; }
    TorvoEngine::Vector3 get_CameraViewA() { return m_cameraViewA; }
    void set_CameraViewA(TorvoEngine::Vector3 value) { m_cameraViewA = value; }
    TorvoEngine::Vector3 get_PreviewTargetOffset() { return m_previewTargetOffset; }
    void set_PreviewTargetOffset(TorvoEngine::Vector3 value) { m_previewTargetOffset = value; }
    TorvoEngine::Vector3 get_BuildViewOffset() { return m_buildViewOffset; }
    void set_BuildViewOffset(TorvoEngine::Vector3 value) { m_buildViewOffset = value; }
    rt::Object* get_CameraLimits() { return m_cameraLimits; }
    void set_CameraLimits(rt::Object* value) { m_cameraLimits = value; }
    rt::Object* get_CameraObjectB() { return m_cameraObjectB; }
    void set_CameraObjectB(rt::Object* value) { m_cameraObjectB = value; }
    rt::Object* get_CameraObjectC() { return m_cameraObjectC; }
    void set_CameraObjectC(rt::Object* value) { m_cameraObjectC = value; }

    static void RegisterClass(rt::Image* image);

    // The game data's vehicle prefab instantiated at the construction spot (null without a prefab).
    Contraption* InstantiateContraptionPrefab();
    TorvoEngine::Vector3 ConstructionPoint();

private:
    int32_t State();
    void Request(int32_t state);
};
