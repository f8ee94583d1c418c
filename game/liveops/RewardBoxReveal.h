// The animated reward box of the box-opening screen and the reward items around it. The box of the
// opened type comes up with its intro animation, idles and waits for taps (a tap hint shows after a
// quiet while); each tap plays the next step animation with its sound, the tap after the last step
// plays the opening animation chosen by the number of rewards, and when it ends the items that wait for
// it (duplicate parts) are collected one by one. The screen lays the rewards into eight slots first.
#pragma once

#include "engine/scripting/api/core/ParticleSystem.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct GameAction;
struct GameData;
struct RewardBoxReveal;
struct SkeletonAnimation;
namespace TorvoEngine
{
struct TextAsset;
struct Collider;
}

struct RewardBoxItem : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_reference;
    bool m_waitForIdle;
    TorvoEngine::GameObject* m_effectPrefab;
    RewardBoxReveal* m_owner;
    TorvoEngine::ParticleSystem* m_particles;
    int32_t m_revealStyle;
    GameAction* m_onShown;
    bool m_busy;
    SkeletonAnimation* m_skeleton;
    SkeletonAnimation* m_effectSkeleton;
    TorvoEngine::GameObject* m_effectInstance; // the spawned copy that carries m_effectSkeleton
    // Whether Collect ran (the screens' pilots read it).
    bool m_collected;

    static constexpr const char* kStyleAnimations[2] = {"style_a", "style_b"};
    static constexpr const char* kCollectAnimation = "collect";
    static constexpr const char* kEffectAnimations[2] = {"effect_in", "effect_out"};

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnEnable();
    void Init(RewardBoxReveal* owner);
    rt::Iterator WaitUntilIdle();
    void Collect();
    void OnSignal();
    void OnStyleEnd(int32_t track, rt::String* animation);
    void OnEffectEnd(int32_t track, rt::String* animation);
    rt::Iterator ShowRoutine();
    rt::Iterator CollectSound();
    TorvoEngine::Transform* get_Reference() { return m_reference; }
    bool get_WaitForIdle() { return m_waitForIdle; }
    void set_WaitForIdle(bool value) { m_waitForIdle = value; }
    TorvoEngine::ParticleSystem* get_Particles() { return m_particles; }
    int32_t get_RevealStyle() { return m_revealStyle; }
    void add_OnShown(GameAction* handler);

    static void RegisterClass(rt::Image* image);
};

struct RewardBoxReveal : HudElement
{
    rt::Array<TorvoEngine::TextAsset*>* m_skeletonAssets;
    TorvoEngine::GameObject* m_hintPrefab;
    TorvoEngine::GameObject* m_hintSecondPrefab;
    TorvoEngine::Transform* m_hintAnchor;
    TorvoEngine::GameObject* m_burstPrefab;
    rt::Array<TorvoEngine::GameObject*>* m_slotBackgrounds;
    TorvoEngine::GameObject* m_slotDecorationPrefab;
    float m_hintDelay;
    rt::String* m_introAnimation;
    rt::String* m_idleAnimation;
    rt::Array<rt::String*>* m_stepAnimations;
    rt::Array<rt::String*>* m_openAnimations;
    int32_t m_slotCount;
    TorvoEngine::ParticleSystem* m_eventParticlesA;
    TorvoEngine::ParticleSystem* m_eventParticlesB;
    rt::Array<TorvoEngine::GameObject*>* m_eventSounds;

    SkeletonAnimation* m_skeleton;
    TorvoEngine::Collider* m_tapCollider;
    GameData* m_gameData;
    rt::Array<TorvoEngine::Transform*>* m_slotAnchors;
    rt::Array<TorvoEngine::Transform*>* m_slotSecondAnchors;
    rt::List<RewardBoxItem*>* m_rewardItems;
    TorvoEngine::GameObject* m_hintFirst;
    TorvoEngine::GameObject* m_hintSecond;
    bool m_hintRunning;
    bool m_ready;
    int32_t m_step;
    int32_t m_lastItemIndex;
    int32_t m_boxType;
    int32_t m_burstCount;
    GameAction* m_onRevealFinished;
    GameAction* m_onOpenStarted;
    // The open animation played last (-1 before any) and the items collected so far.
    int32_t m_openedWith;
    int32_t m_collectedItems;

    static constexpr const char* kSlotFormat = "Slot%d%s";
    static constexpr const char* kTextChild = "Text";
    static constexpr const char* kSortingLayer = "Popups";
    static constexpr int32_t kHintSortingOrder = 3002;
    static constexpr const char* kEventNames[4] = {"whoosh", "burst", "sparkle", "thud"};

    void Ctor();
    void Awake();
    void OnDisable();
    void Open(int32_t boxType);
    void PlayIntro();
    TorvoEngine::GameObject* AddRewardItem(int32_t slot, TorvoEngine::GameObject* itemPrefab, rt::String* text,
                                           int32_t background, bool waitForIdle, bool counted);
    void AddHiddenItem(int32_t slot, TorvoEngine::GameObject* itemPrefab, rt::String* text);
    // The tap message: acts on release only, while ready.
    void Tap(bool pressed);
    void OnRefreshBody() { Tap(true); }
    void OnReleaseBody() { Tap(false); }
    void ResetReady() { m_ready = false; }
    void OnIntroComplete(int32_t track, rt::String* animation);
    void OnOpenEnd(int32_t track, rt::String* animation);
    void OnAnimationEvent(int32_t track, rt::String* animation, rt::String* eventName);
    void PlayStepSound(int32_t index);
    rt::Iterator HintRoutine();
    rt::Iterator RevealItems();
    void ShowHint(bool shown);
    bool get_IsReady() { return m_ready; }
    int32_t get_Step() { return m_step; }
    int32_t get_BurstCount() { return m_burstCount; }
    void set_BurstCount(int32_t count) { m_burstCount = count; }
    void add_OnRevealFinished(GameAction* handler);
    void remove_OnRevealFinished(GameAction* handler);
    void add_OnOpenStarted(GameAction* handler);
    void remove_OnOpenStarted(GameAction* handler);
    static rt::Iterator PlayAnimationDelayed(SkeletonAnimation* skeleton, rt::String* name, float delay);

    static void RegisterClass(rt::Image* image);
};
