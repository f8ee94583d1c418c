// What the player sees of the loot wheel: the dialog that carries it (spin and close buttons with their
// disabled looks, the price text), and the reveal popup that shows each won reward with the reveal
// character's skeletal animation, a particle burst and confetti.
#pragma once

#include "engine/scripting/api/core/ParticleSystem.h"
#include "game/core/GameBehaviour.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct GameAction;
struct LootWheel;
struct SkeletonAnimation;
namespace TorvoEngine
{
struct Renderer;
struct Material;
}

struct LootWheelDialog : DialogWindow
{
    // The renderers under the spin button's parent and their shared materials, as at Awake.
    rt::List<TorvoEngine::Renderer*>* m_savedRenderers;
    rt::List<rt::Array<TorvoEngine::Material*>*>* m_savedMaterials;
    LootWheel* m_wheel;
    TorvoEngine::GameObject* m_closeButton;
    TorvoEngine::GameObject* m_closeButtonDisabled;
    TorvoEngine::GameObject* m_spinButton;
    TorvoEngine::GameObject* m_spinButtonDisabled;
    bool m_hidObjectOne;

    static inline LootWheelDialog* s_instance = nullptr;
    static constexpr int32_t kOpenedCode = 45;
    static constexpr int32_t kClosedCode = 46;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnDestroy();
    void OpenBody();
    void OpenModalBody();
    void CloseModalBody();
    void HideCloseButtons(bool hide);
    void SetSpinEnabled(bool enabled);
    void SetCloseEnabled(bool enabled);
    bool IsSpinEnabled();
    bool IsCloseEnabled();
    bool AreBothCloseObjectsShown();
    void SetPriceText(rt::String* text);
    // The price text on show (the first text mesh under the spin button's parent; "" without one).
    rt::String* GetPriceText();
    void RestoreMaterials();
    void RefreshTexts();
    void RequestOpen() { Open(); }
    // The spin and close buttons' presses.
    void PressSpin();
    void PressClose();
    static bool get_IsOpen();
    static LootWheelDialog* get_Instance() { return s_instance; }

    static void RegisterClass(rt::Image* image);
};

struct LootWheelRewardReveal : GameBehaviour
{
    SkeletonAnimation* m_character;
    TorvoEngine::GameObject* m_burstPrefab;
    TorvoEngine::GameObject* m_confettiPrefab;
    rt::String* m_revealAnimation;
    rt::String* m_extraAnimation;
    TorvoEngine::GameObject* m_modelPrefab0;
    TorvoEngine::GameObject* m_modelPrefab1;
    TorvoEngine::GameObject* m_modelPrefab2;
    TorvoEngine::GameObject* m_modelPrefab3;
    TorvoEngine::Transform* m_modelAnchor;
    TorvoEngine::GameObject* m_extraEffect;
    TorvoEngine::GameObject* m_model;
    TorvoEngine::ParticleSystem* m_burst;
    TorvoEngine::ParticleSystem* m_confettiLeft;
    TorvoEngine::ParticleSystem* m_confettiRight;
    GameAction* m_onClosed;
    bool m_isModal;
    // Shows so far, and the model index and amount of the last one (the pilots and tests read them).
    int32_t m_shownCount;
    int32_t m_lastModelIndex;
    int32_t m_lastAmount;

    static constexpr const char* kExtraEffectChild = "ExtraEffect";
    static constexpr const char* kModelAmountChild = "Amount";
    static constexpr const char* kModelLabelChild = "Label";
    static constexpr const char* kEventNames[4] = {"sound_a", "confetti_left", "confetti_right", "sound_b"};

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnEnable();
    void OnDisable();
    void Show(bool isPartSlot, int32_t amount, TorvoEngine::GameObject* rewardCopy, int32_t modelIndex,
              GameAction* onClosed);
    void Close();
    void OnKey(int32_t key);
    void OnRevealEnd(int32_t track, rt::String* animation);
    void OnSpineEvent(int32_t track, rt::String* animation, rt::String* eventName);
    bool get_IsShowing();
    rt::Iterator CloseAfter(float seconds);

    static void RegisterClass(rt::Image* image);
};

void RegisterLootWheelClasses(rt::Image* image);
