// The vehicle: its parts in a list and in a cell map of the building grid (key x + 1000 y), placing,
// stacking, orienting, finding and removing parts, counters, the power factor, the framing
// rectangle, part groups, the layout fingerprint, the joint records and the connected components
// computed a few parts per step.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "game/core/GameBehaviour.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"

struct BasePart;
struct GameData;
struct GlueEffect;
struct Rope;

// The vehicle's controller: a mode the vehicle sets and a state it reports.
struct ContraptionController : TorvoEngine::MonoBehaviour
{
    int32_t m_mode;
    int32_t m_state;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_mode = 0;
        m_state = 0;
    }
    static void RegisterClass(rt::Image* image);
};

struct Contraption : GameBehaviour
{
    BasePart* m_focusPart;
    BasePart* m_driverPart;
    int32_t m_runningActionCount;
    rt::List<BasePart*>* m_parts;
    rt::Dictionary<int32_t, BasePart*>* m_partGrid;
    rt::List<BasePart*>* m_listedParts;
    rt::Dictionary<TorvoEngine::Component*, TorvoEngine::Vector3>* m_savedVelocities;
    TorvoEngine::Component* m_camera;
    bool m_isRunning;
    rt::List<JointConnectionStruct*>* m_jointConnections;
    GlueEffect* m_glueEffect;
    float m_powerFactor;
    ContraptionDataset* m_dataset;
    rt::List<Rope*>* m_ropes;
    float m_totalPowerNeed;
    float m_stillTime;
    rt::List<ConnectedComponent*>* m_connectedComponents;
    rt::List<int32_t>* m_coreComponents;
    rt::Dictionary<int32_t, rt::Array<int32_t>*>* m_activeCounts;
    rt::Dictionary<int32_t, rt::Array<int32_t>*>* m_activatableCountsWithUnits;
    rt::Dictionary<int32_t, rt::Array<int32_t>*>* m_activatableCountsNoUnits;
    int32_t m_ignoreTouchLayer;
    bool m_partsDetached;
    rt::List<PartGroup*>* m_partGroups;
    int32_t m_lostPartCount;
    ComponentBuilder* m_componentBuilder;
    ComponentSearch* m_componentSearch;
    bool m_coreComponentEnabled;
    bool m_glueEnabled;
    bool m_boostEnabled;
    bool m_coreAttachmentEnabled;
    TorvoEngine::GameObject* m_attachmentPrefab;
    TorvoEngine::GameObject* m_attachmentInstance;
    bool m_attachedGroundContact;
    rt::Dictionary<int32_t, bool>* m_partFlags;
    int32_t m_sharedCounter;
    rt::String* m_layoutHash;
    float m_timeStamp;
    bool m_isValid;
    bool m_validityDirty;
    // The part the level's goal waits for next (set by the level's mode object).
    BasePart* m_goalTarget;
    // The engine parts of the running vehicle (their sound's pitch rises with it).
    int32_t m_enginePartCount;
    // The vehicle's second flag (a reinforcing or director part leaves the vehicle alone while it is set)
    // and its controller component, added by the first SetControllerMode.
    bool m_secondFlag;
    ContraptionController* m_controller;

    // Cell keys are x + 1000 y; columns must stay within |x| < 500 or two cells share a key.
    static constexpr int32_t kRowStride = 1000;
    static constexpr int32_t kColumnLimit = 500;
    // Rows stay within |y| < 1,000,000 so that the key fits an int.
    static constexpr int32_t kRowLimit = 1000000;
    static bool IsInGrid(int32_t x, int32_t y)
    {
        return x > -kColumnLimit && x < kColumnLimit && y > -kRowLimit && y < kRowLimit;
    }
    static int32_t CellKey(int32_t x, int32_t y);

    static constexpr const char* kIgnoreTouchLayer = "IgnoreTouch";
    // A driver held in another part's cell goes to this layer at assembly when the level hides such
    // drivers.
    static constexpr const char* kHiddenDriverLayer = "HiddenDriver";

    void Ctor();
    void Awake();

    // --- part list and cell map ---
    rt::List<BasePart*>* get_Parts() { return m_parts; }
    BasePart* FindPartAt(int32_t x, int32_t y);
    void SetPartPosition(int32_t x, int32_t y, BasePart* part);
    // Puts the part in the cell and answers the part that lost its place there (the displaced
    // occupant, or null). A cell outside the grid is refused: nothing changes and `part` itself
    // comes back, unplaced.
    BasePart* PlacePart(int32_t x, int32_t y, BasePart* part, bool autoOrient);
    BasePart* AddPartAt(int32_t x, int32_t y, BasePart* part) { return PlacePart(x, y, part, false); }
    BasePart* PlacePartAutoOrient(int32_t x, int32_t y, BasePart* part)
    {
        return PlacePart(x, y, part, true);
    }
    void AutoOrientPart(BasePart* part);
    void AddPart(BasePart* part) { m_parts->Add(part); }
    void RemoveAllParts();
    void RecheckAllConnections();
    BasePart* GetNeighbour(BasePart* part, int32_t direction);
    BasePart* TakePartAt(int32_t x, int32_t y);
    BasePart* RemovePartAt(int32_t x, int32_t y);
    void RemovePart(BasePart* part);
    void RecheckNeighbours(int32_t x, int32_t y);
    void NotifyNeighboursConnectionChanged(int32_t x, int32_t y);
    void DestroyAllPartObjects();

    // --- building-screen operations ---
    // Whether the part may go onto the cell: an empty cell, or an occupant that stacks with it.
    bool CanPlacePartAt(int32_t x, int32_t y, BasePart* part);
    // Whether every part can move by (dx, dy) and keep |x| < 500.
    bool CanShiftParts(int32_t dx, int32_t dy);
    // Moves every part by (dx, dy), rebuilding the cell map.
    void ShiftParts(int32_t dx, int32_t dy);
    // A tap on a placed part: the rotate kind tries up to four orientations until the part connects,
    // the flip kind flips it (at most twice, until it connects); true when the part changed.
    bool TapPartAt(int32_t x, int32_t y);
    // Takes the part out of the vehicle (with its stacked partner) and answers it.
    BasePart* ReleasePartAt(int32_t x, int32_t y) { return TakePartAt(x, y); }
    // "N parts" with the count of every part type, in part-list order of first appearance.
    rt::String* GetSummaryText();
    // Clears the running state so that the vehicle can be edited again.
    void PrepareForEditing();

    // --- grid queries ---
    rt::List<BasePart*>* FindNeighbours(int32_t x, int32_t y);
    bool IsPartAt(int32_t x, int32_t y, int32_t partType, int32_t rotation);
    BasePart* FindAnyPartOfType(int32_t partType);
    bool CanConnectToward(int32_t x, int32_t y, int32_t direction);
    int32_t GetNeighbourSupportAt(int32_t x, int32_t y);
    bool IsConnectedForCode(BasePart* part, int32_t code);

    // --- queries ---
    BasePart* FindPartByType(int32_t partType);
    BasePart* FindPartOfType10() { return FindPartByType(10); }
    bool HasPartOfType(int32_t partType);
    bool HasPartOfTypeWithKey(int32_t partType, int32_t key);
    int32_t CountPartsOfType(int32_t partType);
    int32_t get_RemainingPartCount() { return m_parts->get_Count() - m_lostPartCount; }
    void IncrementLostParts() { ++m_lostPartCount; }
    int32_t get_ListedPartCount() { return m_listedParts->get_Count(); }
    float get_TotalPowerNeed() { return m_totalPowerNeed; }
    bool get_StateFlag() { return m_isRunning; }
    bool IsStill() { return m_stillTime > 0.5f; }
    bool IsRunOver() { return IsStill(); }
    bool HasRunningActions() { return m_runningActionCount > 0; }
    bool get_PartsDetached() { return m_partsDetached; }
    void MarkPartsDetached() { m_partsDetached = true; }
    rt::List<PartGroup*>* get_PartGroups() { return m_partGroups; }
    ContraptionDataset* get_Dataset() { return m_dataset; }
    void set_FocusPart(BasePart* part) { m_focusPart = part; }
    BasePart* get_GoalTarget() { return m_goalTarget; }
    void set_GoalTarget(BasePart* part) { m_goalTarget = part; }
    int32_t get_EnginePartCount() { return m_enginePartCount; }
    void AddEnginePartCount(int32_t delta) { m_enginePartCount += delta; }

    // --- counters, components and measures ---
    void AddActiveCount(int32_t key, int32_t index, int32_t delta);
    void AddActivatableCountWithUnits(int32_t key, int32_t index, int32_t delta);
    void AddActivatableCountNoUnits(int32_t key, int32_t index, int32_t delta);
    bool HasActiveCount(int32_t key, int32_t index);
    bool HasActivatableCountWithUnits(int32_t key, int32_t index);
    bool HasActivatableCountNoUnits(int32_t key, int32_t index);
    bool HasAnyCount(int32_t key, int32_t index);
    void StampComponentContact(BasePart* part);
    // The gearbox of the part's component (false and null for a part outside the components).
    bool ComponentHasGearbox(BasePart* part);
    BasePart* GetComponentGearbox(BasePart* part);
    float GetComponentContactTime(int32_t index);
    float GetPowerFactor(BasePart* part);
    TorvoEngine::Rect GetBoundingRect();
    static void EncapsulateRect(TorvoEngine::Rect* rect, float xMin, float yMin, float xMax, float yMax);
    void ComputePartGroups();
    void AddToPartGroup(BasePart* part);
    rt::String* ComputeLayoutHash();
    static rt::Array<uint8_t>* StringToBytes(rt::String* text);
    static int32_t GroupKeyOfType(int32_t type);

    // --- shared run state ---
    // The game data's break force of joint strength class 0..4 (0 for any other class); without game
    // data, the data's own defaults.
    static float GetBreakForce(int32_t strengthClass);
    void set_AttachedGroundContact(bool value) { m_attachedGroundContact = value; }
    bool get_AttachedGroundContact() { return m_attachedGroundContact; }
    void SetPartFlag(bool value, int32_t instanceId) { m_partFlags->set_Item(instanceId, value); }
    bool AnyPartFlagSet();
    void set_SharedCounter(int32_t value) { m_sharedCounter = value; }
    int32_t get_SharedCounter() { return m_sharedCounter; }
    bool IsTimeStampRecent();
    // The glue effect: the kept one while it lives, else the root object's own (kept from then on).
    GlueEffect* get_GlueEffect();
    void RemoveGlue();
    // The glue power-up: adds the glue effect when missing (reporting the glue achievement) and
    // applies it with the kind.
    void ApplyGlue(int32_t kind);
    bool HasGlueKind2() { return HasGlueKind(2); }
    bool HasGlueKind3() { return HasGlueKind(3); }
    bool HasGlueKind(int32_t kind);
    void set_GlueEffect(GlueEffect* effect) { m_glueEffect = effect; }
    bool get_GlueEnabled() { return m_glueEnabled; }
    // Whether some frame part carries the glue visual (false while the glue is off).
    bool HasGluedPart();
    // The other three power-ups as the building screen switches them.
    bool get_CoreComponentEnabled() { return m_coreComponentEnabled; }
    // Adds the core behaviour to every driver part (on) or removes it (off).
    void SetCoreComponentEnabled(bool on);
    bool get_BoostEnabled() { return m_boostEnabled; }
    void SetBoostEnabled(bool on);
    // The boost factor on the vehicle and the boost visual on every engine part.
    void ApplyBoost();
    // Factor 1.0 and the boost visuals gone, whatever the factor was.
    void RemoveBoost();
    bool get_CoreAttachmentEnabled() { return m_coreAttachmentEnabled; }
    void SetCoreAttachmentEnabled(bool on);
    // The one attachment instance on the first driver part while the flag is set, gone otherwise.
    void UpdateCoreAttachment();
    // The boost visual prefab (its name marks a part that already carries it): the game data's, else
    // this one (a vehicle without game data); the core attachment's resource path and the child of the
    // driver part that holds it.
    static inline TorvoEngine::GameObject* s_boostEffectPrefab = nullptr;
    static TorvoEngine::GameObject* GetBoostEffectPrefab();
    static constexpr const char* kCoreAttachmentPath = "CoreAttachment";
    static constexpr const char* kCoreAttachmentChild = "Face";
    static constexpr const char* kGlueAchievement = "achievement_glue";
    static constexpr const char* kBoostAchievement = "achievement_boost";

    // --- freezing, cloning and hierarchy activation ---
    // Every active body kinematic with its velocity stored; the vehicle stops running.
    void Freeze();
    // Every body non-kinematic again with its stored velocity; a body without a stored velocity keeps
    // its own. The vehicle runs again.
    void Unfreeze();
    // A copy of the vehicle's game object with the same active flags in its whole hierarchy.
    Contraption* Clone();
    void SkipDestroyedParts(TorvoEngine::GameObject* copy);
    static void CopyActiveStates(TorvoEngine::GameObject* source, TorvoEngine::GameObject* target);
    void SetHierarchyActive(bool active);
    // Switching on runs from the root down, switching off from the leaves up.
    static void SetTreeActive(TorvoEngine::Transform* root, bool active);
    // The boost visual under the target, once.
    static void AttachBoostEffect(TorvoEngine::GameObject* target);

    // --- activation groups and power switching ---
    int32_t CountActivationGroups();
    bool IsAnyPoweredPartActive();
    bool ArePoweredPartsActive();
    bool IsGroupActive(int32_t partType, int32_t direction);
    bool IsKeyedGroupActive(int32_t partType, int32_t groupKey, int32_t direction);
    // The button of a group: types 1 and 9 press the part farthest from the driver's component,
    // type 16 toggles every power part, otherwise the group's toggling parts move together and its
    // one-shot parts are pressed every time.
    void ActivateGroup(int32_t partType, int32_t direction);
    void ActivateFarthestOfType(int32_t partType);
    // Presses every live part that the predicate accepts, walking a copy of the part list.
    template <class Pred> void ActivateMatching(Pred predicate);
    void ToggleAllPowerParts();
    int32_t ToggleComponentPowerParts(int32_t component);
    void RefreshGroupState(int32_t component);
    void SetEnginesPowered(int32_t component, bool on);
    bool ComponentHasActivePowerPart(int32_t component);
    void SwitchOffAll();

    // --- per-frame update and validity ---
    // The running vehicle's frame: one component step, the still timer, touches turned into presses.
    void Update();
    // Presses the first suitable part within reach of the world point; true when one was pressed.
    bool PressPartAt(TorvoEngine::Vector3 point);
    // Whether the vehicle being built may run; cached until a cell changes.
    bool CheckValidity();
    static constexpr float kStillSpeed = 0.2f;

    // --- layout ---
    void SaveLayout(rt::String* flagKey, rt::String* fileKey);
    // A new dataset with one unit per part of the part list (its cell, type, variant, rotation and
    // flip) in the hierarchy's pre-order, as assembly records them, for a vehicle being built, which
    // is never assembled.
    void RecordLayout();
    // The layout file of a key: the dataset's XML in UTF-8 under the layout cipher, in the layout
    // folder of the persistent data path; a missing file reads as an empty dataset.
    static ContraptionDataset* LoadLayoutFile(rt::String* fileKey);

    // --- part graph and components ---
    void StartComponentRebuild();
    void StepComponentRebuild(ComponentBuilder* builder);
    void EnqueueLinkedNeighbours(BasePart* part, rt::Queue<BasePart*>* frontier);
    // Steps the computation until it commits or `maxSteps` steps have run (below 0: no limit), with
    // the parts' joints looked up in an index made once, as the joint list stays as it is meanwhile.
    void StepComponentRebuildInOneGo(ComponentBuilder* builder, int32_t maxSteps);
    rt::List<BasePart*>* GetConnectedParts(BasePart* part);
    bool HasJointConnection(BasePart* part);
    void DestroyAllJoints();
    void DestroyJoints() { DestroyAllJoints(); }
    // Drops the records whose joint or part died, separates cell partners across them and starts a
    // new component computation; with waitFrame the caller's coroutine waits one frame first.
    rt::IEnumerator* RemoveBrokenConnections(bool waitFrame);
    void RemoveBrokenConnectionsNow();
    // After a committed computation: part hooks, the activation counters and the driver attachment.
    void OnComponentsCommitted();
    // Steps the computation until it commits or 101 steps have run; without a commit the builder is
    // dropped and the previous components stay.
    void FinishComponentRebuild();
    void UpdateCoreComponents();
    void EnqueueRopeNeighbours(int32_t component, rt::Queue<int32_t>* queue, rt::HashSet<int32_t>* visited);
    bool AreComponentsRopeLinked(BasePart* from, BasePart* to);
    bool IsLinkedTo(BasePart* part, TorvoEngine::Component* hitCollider, BasePart* other);
    bool IsAttachedToCore(BasePart* part, TorvoEngine::Component* hitCollider);
    bool ComponentHasEngine(int32_t index);
    int32_t GetPartLinkCount(int32_t index);

    // --- assembly ---
    // The game data's boost factor (the power factor of a boosted vehicle); without game data, the
    // data's own default.
    static float GetBoostFactor();
    // One power-up sound of the game data (glue, boost, core component or core attachment) through the
    // audio manager; nothing without game data, clip or audio manager.
    static void PlayPowerUpSound(TorvoEngine::Object* GameData::*clip);
    void AssembleForRun();
    static bool CanConnect(BasePart* a, BasePart* b, int32_t dir);
    bool CanConnectToNeighbour(BasePart* part, int32_t dir);
    void JoinParts(BasePart* a, BasePart* b);
    // The part's CreateRigidbody, once per assembly: every later call of the same assembly would
    // set the same values again on a body nothing else has changed since.
    void PreparePartBody(BasePart* part);
    void JoinWithCustomJoint(BasePart* owner, BasePart* other);
    void AddJointConnection(BasePart* a, BasePart* b, TorvoEngine::Component* joint);
    void BuildComponentsNow();
    void NotifyComponentsBuilt();
    void CountActivatableParts();
    void MakeJointsUnbreakable();
    bool get_SecondFlag() { return m_secondFlag; }
    void set_SecondFlag(bool value) { m_secondFlag = value; }
    // The controller is there, the second flag is set and the controller reports state 2.
    bool IsControllerInState2();
    // Adds the controller when missing (with the core component's sound and its achievement at 100
    // percent), then sets its mode.
    void SetControllerMode(int32_t mode);
    // The power record of the component with that index: whether one of its parts is switched on, as the
    // last recount found it (false for an index the vehicle has no component of).
    bool GetGroupFlag(int32_t index);
    // Recounts that record from the component's parts (their active state).
    void RecountGroupPower(int32_t index);
    static constexpr const char* kControllerAchievement = "vehicle_controller";
    // The joints of the standard kinds that hold the part or its cell partner.
    rt::List<TorvoEngine::Component*>* GetAttachedJoints(BasePart* part);

    static void RegisterClass(rt::Image* image);
};
