// The level camera's snapshot effect: an image effect that, once switched on, saves the frame being drawn
// into the photo album through the photo plug-in, plays the shutter sound, and then fades a flash over the
// screen for the flash duration (real time, so a paused game flashes too). When the flash is over it
// switches itself off, which tells the handlers that subscribed after it was switched on, once.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct Material;
struct RenderTexture;
struct Shader;
} // namespace TorvoEngine

struct SnapshotTakenHandler : rt::TypedDelegate<void()>
{
};

// The operation the effect runs on a frame: the capture on the first frame, the flash after it.
struct SnapshotFrameHandler : rt::TypedDelegate<void(TorvoEngine::RenderTexture*, TorvoEngine::RenderTexture*)>
{
};

struct SnapshotCamera : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Shader* m_shader;          // the flash shader (scene)
    TorvoEngine::GameObject* m_shutterSound; // an audio prefab (scene; none: no sound)
    float m_flashDuration;                  // seconds (scene)
    TorvoEngine::Material* m_material;      // made from the shader on wake-up, never saved
    float m_flashTimer;                     // seconds of flash left
    SnapshotFrameHandler* m_frameHandler;
    SnapshotTakenHandler* m_snapshotFinished;
    // Pictures taken since the component was made.
    int32_t m_takenCount;
    // The reward effect's last request (its object and counts) and the requests so far.
    TorvoEngine::GameObject* m_rewardTarget;
    int32_t m_rewardCount;
    float m_rewardAmount;
    int32_t m_rewardEffects;

    // The scene's snapshot camera (the first to wake), or null.
    static inline SnapshotCamera* s_instance = nullptr;

    static constexpr const char* kPhotoText = "snapshot";
    // The flash shader's two blend weights: the frame's (1 - r) and the flash's (r), r the flash left.
    static constexpr const char* kFrameWeightProperty = "_FrameWeight";
    static constexpr const char* kFlashWeightProperty = "_FlashWeight";
    // Hidden and never saved.
    static constexpr int32_t kHideAndDontSave = 61;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The material from the shader; then off until a caller switches it on.
    void Awake();
    // The snapshot button's press: switches the effect on, so the next frame is captured (a snapshot
    // still flashing is left to end).
    void Take();
    // The next frame captures; handlers of an earlier snapshot are dropped: a caller subscribes after
    // switching it on.
    void OnEnable();
    // The engine's image-effect call after the camera has drawn: handed to the frame's operation.
    void OnRenderImage(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination);
    // Tells the handlers (the flash has ended or the effect was switched off), once.
    void OnDisable();
    void OnDestroy();
    // Saves the frame through the photo plug-in, plays the shutter sound, copies the frame on and starts
    // the flash.
    void CaptureFrame(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination);
    // Blends the flash over the frame by the flash left and counts it down; off when it is over.
    void FadeFlash(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination);
    // The flash's share of the frame now: timer / duration, 0 for a duration of 0 or less.
    float FlashShare();
    static void SaveToPhotoLibrary();
    void add_SnapshotFinished(SnapshotTakenHandler* handler) { rt::EventAdd(m_snapshotFinished, handler); }
    void remove_SnapshotFinished(SnapshotTakenHandler* handler) { rt::EventRemove(m_snapshotFinished, handler); }
    int32_t get_TakenCount() { return m_takenCount; }
    static SnapshotCamera* get_Instance();
    // The reward effect over an object: `count` reward items thrown from the object's place into the
    // currency display, 20 a second (the request is kept and counted); `amount` is the caller's.
    void PlayRewardEffect(TorvoEngine::GameObject* target, int32_t count, float amount);
    static constexpr const char* kRewardSourceName = "RewardEffectSource";
    static constexpr float kRewardRate = 20.0f;

    static void RegisterClass(rt::Image* image);
};
