/*
 * Runs one snapshot as a small state machine whose switch is the component's enabled flag. Take
 * turns the component on, OnEnable installs CaptureFrame as the frame handler, and OnRenderImage
 * passes the drawn frame to whichever handler is installed. CaptureFrame replaces itself with
 * FadeFlash, which counts the flash down and turns the component off, and OnDisable then tells the
 * subscribers. PlayRewardEffect stands apart from this cycle and shares only the component.
 */
#include "game/level/SnapshotCamera.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/services/CameraRoll.h"
#include "game/ui/AnimatedCounter.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void SnapshotCamera::Awake()
{
    // The test goes through get_Instance, so a stored pointer that fails the engine's object test
    // counts as no camera and is replaced. While the first camera passes it, later ones leave
    // s_instance alone.
    if (get_Instance() == nullptr)
        s_instance = this;
    // Without a shader the material stays null, and FadeFlash then copies the frame plainly.
    if (TE::Object::op_Implicit(m_shader))
    {
        m_material = rt::NewObject<TE::Material>(m_shader);
        m_material->set_hideFlags(static_cast<TE::HideFlags>(kHideAndDontSave));
    }
    // Being enabled means a capture is due, so leaving the component on here would save a picture
    // nobody asked for.
    set_enabled(false);
}

void SnapshotCamera::Take()
{
    // A press during a running flash changes nothing: no second picture is taken and the waiting
    // handlers stay subscribed.
    if (!get_enabled())
        set_enabled(true);
}

void SnapshotCamera::OnEnable()
{
    // The previous snapshot left FadeFlash installed; without this reset the next one would flash
    // without saving a picture.
    m_frameHandler = rt::NewDelegate<SnapshotFrameHandler, &SnapshotCamera::CaptureFrame>(this);
    m_snapshotFinished = nullptr;
}

void SnapshotCamera::OnRenderImage(TE::RenderTexture* source, TE::RenderTexture* destination)
{
    // Switched on without its enable call having run yet, the frame is still the capture frame.
    if (m_frameHandler != nullptr)
        m_frameHandler->Invoke(source, destination);
    else
        CaptureFrame(source, destination);
}

void SnapshotCamera::OnDisable()
{
    // The list is moved out and the field cleared before the call, so a handler that subscribes
    // again while it runs is kept for the next snapshot instead of being wiped afterwards.
    SnapshotTakenHandler* handlers = m_snapshotFinished;
    m_snapshotFinished = nullptr;
    if (handlers != nullptr)
        handlers->Invoke();
}

SnapshotCamera* SnapshotCamera::get_Instance()
{
    return TE::Object::op_Implicit(s_instance) ? s_instance : nullptr;
}

void SnapshotCamera::PlayRewardEffect(TE::GameObject* target, int32_t count, float amount)
{
    // The request is stored and counted before the checks below, so a call with a count of 0 or no
    // target still raises m_rewardEffects.
    m_rewardTarget = target;
    m_rewardCount = count;
    m_rewardAmount = amount;
    ++m_rewardEffects;
    // The reward items burst from the target and fly into the currency display; without one nothing shows.
    CurrencyCounter* counter = CurrencyCounter::get_Instance();
    if (!TE::Object::op_Implicit(target) || count < 1 || counter == nullptr ||
        !TE::Object::op_Implicit(counter->m_flyIn))
        return;
    auto* source = rt::NewObject<TE::GameObject>(rt::StringNew(kRewardSourceName));
    // Only the target's present position is taken; the source is not attached to the target and
    // does not follow it from here.
    source->get_transform()->set_position(target->get_transform()->get_position());
    auto* emitter = source->AddComponent<FlyingRewardEmitter>();
    emitter->m_targetCounter = counter;
    emitter->Configure(count, true, kRewardRate);
}

void SnapshotCamera::OnDestroy()
{
    // Only the registered camera clears the pointer; destroying a second one must not unregister
    // the first.
    if (s_instance == this)
        s_instance = nullptr;
    // Awake made this material for this component alone, so it is released here along with it.
    if (TE::Object::op_Implicit(m_material))
        TE::Object::Destroy(m_material);
    m_material = nullptr;
}

void SnapshotCamera::SaveToPhotoLibrary()
{
    // The photo plug-in does not read its text.
    CameraRollSaveSnapshot(kPhotoText);
}

void SnapshotCamera::CaptureFrame(TE::RenderTexture* source, TE::RenderTexture* destination)
{
    // The plug-in reads the pixels of the frame being drawn.
    SaveToPhotoLibrary();
    // Counted whether or not a sound is set or an audio manager exists.
    ++m_takenCount;
    if (TE::Object::op_Implicit(m_shutterSound))
        if (GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
            !TE::Object::RtIsNull(audio))
            audio->SpawnOneShot(m_shutterSound);
    TE::Graphics::Blit(source, destination);
    // The timer starts full, so the first FadeFlash frame has a share of 1. The new handler takes
    // effect with the next frame; this one has already been copied on without a flash.
    m_flashTimer = m_flashDuration;
    m_frameHandler = rt::NewDelegate<SnapshotFrameHandler, &SnapshotCamera::FadeFlash>(this);
}

float SnapshotCamera::FlashShare()
{
    // A flash of no length has nothing left to show (timer / 0 would give the shader NaN weights).
    return m_flashDuration > 0.0f ? m_flashTimer / m_flashDuration : 0.0f;
}

void SnapshotCamera::FadeFlash(TE::RenderTexture* source, TE::RenderTexture* destination)
{
    // With a duration of 0.5 and 0.4 seconds left, r is 0.8: the flash weighs 0.8 and the frame
    // 0.2. The two weights add up to 1.
    const float r = FlashShare();
    if (TE::Object::op_Implicit(m_material))
    {
        m_material->SetFloat(rt::StringNew(kFrameWeightProperty), 1.0f - r);
        m_material->SetFloat(rt::StringNew(kFlashWeightProperty), r);
        TE::Graphics::Blit(source, destination, m_material);
    }
    else
        TE::Graphics::Blit(source, destination);
    // Counted down after drawing, so the full flash is seen once. A duration of 0 still passes
    // through here for one frame, then switches off. The countdown also runs without a material,
    // so subscribers are told in that case too.
    m_flashTimer -= GameTime::get_RealDeltaTime();
    // Written as a negated comparison so that a NaN timer ends the flash as well instead of
    // keeping it on.
    if (!(m_flashTimer > 0.0f))
        set_enabled(false);
}

void SnapshotCamera::RegisterClass(rt::Image* image)
{
    using S = SnapshotCamera;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<SnapshotTakenHandler>(image, game::kGameNamespace, "SnapshotTakenHandler");
    rt::RegisterDelegate<SnapshotFrameHandler>(image, game::kGameNamespace, "SnapshotFrameHandler");
    // The names listed here are what the runtime knows of the class, so a renamed or added member
    // needs its entry changed too. FlashShare is a plain C++ helper and has none.
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "SnapshotCamera",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_shader, Pub)
        .TORVO_RT_FIELD(S, m_shutterSound, Pub)
        .TORVO_RT_FIELD(S, m_flashDuration, Pub)
        .TORVO_RT_FIELD(S, m_material, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(S, m_flashTimer, P)
        .TORVO_RT_FIELD(S, m_frameHandler, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(S, m_snapshotFinished, P)
        .TORVO_RT_FIELD(S, m_takenCount, P)
        .TORVO_RT_FIELD(S, m_rewardTarget, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(S, m_rewardCount, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(S, m_rewardAmount, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(S, m_rewardEffects, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(S, s_instance, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Take)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnRenderImage)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, CaptureFrame)
        .TORVO_RT_METHOD(S, FadeFlash)
        .TORVO_RT_METHOD(S, SaveToPhotoLibrary, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, add_SnapshotFinished)
        .TORVO_RT_METHOD(S, remove_SnapshotFinished)
        .TORVO_RT_METHOD(S, get_TakenCount)
        .TORVO_RT_METHOD(S, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, PlayRewardEffect);
}
