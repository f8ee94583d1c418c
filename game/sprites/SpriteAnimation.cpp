/*
 * Plays named animations by swapping prebuilt meshes on the mesh filter. Initialize has to come
 * before playback: it runs each frame's sprite through the sprite component, keeps the resulting
 * mesh and sums the durations into end times. Play queues an animation in m_next, and
 * PlayAnimation makes it m_current and resets the clock. Update advances the clock, steps through
 * the frames and, at the end of the last one, goes to the queued animation, loops or stays on that
 * frame. Starting an animation also starts the linked animators and then raises the started event.
 */
#include "game/sprites/SpriteAnimation.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/GameConstants.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// m_endTime and m_mesh are left to Initialize, in this constructor and in the other one.
void SpriteAnimation::Frame::Ctor()
{
    m_spriteId = rt::StringNew("");
    m_duration = 0.2f;
    m_durationText = rt::StringNew("");
    m_uvs = rt::NewArray<TE::Vector2>(4);
}

// The UV corners go lower left, upper left, upper right, lower right. The duration text is made
// once here and does not follow later changes of m_duration.
void SpriteAnimation::Frame::Ctor(rt::String* spriteId, float duration, TE::Rect uv)
{
    m_spriteId = spriteId;
    m_duration = duration;
    m_uvs = rt::NewArray<TE::Vector2>(4);
    m_uvs->Data()[0] = TE::Vector2{uv.x, uv.y};
    m_uvs->Data()[1] = TE::Vector2{uv.x, uv.y + uv.height};
    m_uvs->Data()[2] = TE::Vector2{uv.x + uv.width, uv.y + uv.height};
    m_uvs->Data()[3] = TE::Vector2{uv.x + uv.width, uv.y};
    m_durationText = rt::SingleToString(duration);
}

void SpriteAnimation::Animation::Ctor()
{
    m_name = rt::StringNew("");
    m_frames = rt::NewObject<rt::List<Frame*>>();
}

void SpriteAnimation::Animation::Ctor(rt::String* name)
{
    m_name = name;
    m_frames = rt::NewObject<rt::List<Frame*>>();
}

void SpriteAnimation::Ctor()
{
    MonoBehaviour::Ctor();
    m_animations = rt::NewObject<rt::List<Animation*>>();
}

// Play, PlayAnimation or CopyFrom may have run Initialize before this; running it again would
// rebuild every frame's mesh.
void SpriteAnimation::Awake()
{
    if (m_initialised)
        return;
    m_sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    m_meshFilter = get_gameObject()->GetComponent<TE::MeshFilter>();
    m_time = 0.0f;
    m_frameIndex = 0;
    Initialize(SharedLookupTable::get_Instance());
}

// Applies on each enabling, not just the first. If an animation is still current from before, Play
// only queues the default one behind it.
void SpriteAnimation::OnEnable()
{
    if (m_playOnEnable && rt::StringLength(m_defaultAnimation) > 0)
        Play(m_defaultAnimation);
}

// Needs the sprite component and the table, and raises without either. It works by applying each
// frame's entry to the sprite component in turn and collecting the mesh that results.
void SpriteAnimation::Initialize(SharedLookupTable* table)
{
    m_time = 0.0f;
    m_frameIndex = 0;
    m_sprite = get_gameObject()->GetComponent<ScreenRelativeSprite>();
    m_meshFilter = get_gameObject()->GetComponent<TE::MeshFilter>();
    if (m_sprite == nullptr || table == nullptr)
        rt::RaiseNullReferenceException("%s", m_sprite == nullptr ? "no sprite component" : "no atlas table");
    // Read before the loop, which puts other entries on the component; the last SetSprite uses it
    // to bring the object's own sprite back.
    rt::String* shown = m_sprite->m_spriteId;
    for (int32_t a = 0; a < m_animations->get_Count(); ++a)
    {
        Animation* animation = m_animations->get_Item(a);
        float t = 0.0f;
        for (int32_t f = 0; f < animation->m_frames->get_Count(); ++f)
        {
            Frame* frame = animation->m_frames->get_Item(f);
            t += frame->m_duration;
            // End times add up over the animation: durations 0.2, 0.2 and 0.3 give 0.2, 0.4 and
            // 0.7.
            frame->m_endTime = t;
            // Forced, so that each frame gets a mesh of its own. Unforced, a frame of the same
            // size and shift as the one before would only rewrite the UVs of that frame's mesh,
            // and both would show the same picture.
            m_sprite->SetSprite(table->TryGet(frame->m_spriteId), true);
            frame->m_mesh = m_sprite->get_Mesh();
        }
    }
    // Forced for the same reason: otherwise this could write the object's own UVs into the mesh
    // kept by the last frame.
    m_sprite->SetSprite(table->TryGet(shown), true);
    m_initialised = true;
}

// The first animation with the name wins; null when there is none.
SpriteAnimation::Animation* SpriteAnimation::FindAnimation(rt::String* name)
{
    for (int32_t i = 0; i < m_animations->get_Count(); ++i)
        if (rt::StringEquals(m_animations->get_Item(i)->m_name, name))
            return m_animations->get_Item(i);
    return nullptr;
}

// Queues rather than interrupts: while an animation is current, the new one waits until its last
// frame has run out, and a second call before then replaces the first. A finished animation that
// does not loop stays current, so the next Update picks the queued one up.
void SpriteAnimation::Play(rt::String* name)
{
    if (!m_initialised)
        Initialize(SharedLookupTable::get_Instance());
    m_next = nullptr;
    m_next = FindAnimation(name);
    // An unknown name falls back to the first animation in the list; with an empty list nothing is
    // queued.
    if (m_next == nullptr && m_animations->get_Count() > 0)
        m_next = m_animations->get_Item(0);
    if (m_current == nullptr && m_next != nullptr)
        PlayAnimation(m_next);
}

// Clearing m_current makes Play start the animation at once instead of queuing it.
void SpriteAnimation::PlayNow(rt::String* name)
{
    m_current = nullptr;
    Play(name);
}

// Starts the animation immediately and drops whatever was queued. The animation needs at least one
// frame, because its first mesh is shown here.
void SpriteAnimation::PlayAnimation(Animation* animation)
{
    if (!m_initialised)
        Initialize(SharedLookupTable::get_Instance());
    m_current = animation;
    m_next = nullptr;
    m_time = 0.0f;
    m_frameIndex = 0;
    if (animation->m_frames->get_Count() == 0)
        rt::RaiseIndexOutOfRangeException("%s", "the animation has no frames");
    m_meshFilter->set_sharedMesh(animation->m_frames->get_Item(0)->m_mesh);
    if (m_linkedAnimators != nullptr)
    {
        // Each linked animator looks the name up in its own list, with Play's fallback to its
        // first animation. Clearing its m_current makes it start now, in step with this one. Links
        // must not form a cycle, since a linked animator passes the start on to its own links.
        for (int32_t i = 0; i < m_linkedAnimators->get_Count(); ++i)
        {
            SpriteAnimation* linked = m_linkedAnimators->get_Item(i);
            linked->m_current = nullptr;
            linked->Play(animation->m_name);
        }
    }
    // Raised last, when the mesh is set and the linked animators have started. A loop restart in
    // Update does not come through here and raises nothing.
    if (m_animationStarted != nullptr)
        m_animationStarted->Invoke(animation->m_name);
}

void SpriteAnimation::Update()
{
    if (TE::Application::get_isEditor() && m_debugKeys)
    {
        // Keys 1 to 9 stand for the first nine animations, key 1 for index 0. They go through
        // Play, so they queue as well.
        const int32_t keys = m_animations->get_Count() < 9 ? m_animations->get_Count() : 9;
        for (int32_t k = 1; k <= keys; ++k)
            if (TE::Input::GetKeyUpString(rt::Int32ToString(k)))
                Play(m_animations->get_Item(k - 1)->m_name);
    }
    if (m_current == nullptr)
        return;
    // The clock runs on across frames and is compared with end times counted from the animation's
    // start.
    m_time += TE::Time::get_deltaTime();
    rt::List<Frame*>* frames = m_current->m_frames;
    if (m_time < frames->get_Item(m_frameIndex)->m_endTime)
        return;
    // At most one frame per call, even after a long delta: with end times 0.2, 0.4 and 0.7, a jump
    // from 0.1 to 0.45 shows frame 1 now and frame 2 on the next call.
    if (m_frameIndex < frames->get_Count() - 1)
    {
        ++m_frameIndex;
        m_meshFilter->set_sharedMesh(frames->get_Item(m_frameIndex)->m_mesh);
        return;
    }
    // A queued animation goes before looping, so even a looping one gives way at the end of its
    // pass.
    if (m_next != nullptr)
        PlayAnimation(m_next);
    else if (m_current->m_loop)
    {
        // The time past the last end time is dropped, so each pass starts from exactly 0.
        m_time = 0.0f;
        m_frameIndex = 0;
        m_meshFilter->set_sharedMesh(frames->get_Item(0)->m_mesh);
    }
}

// Copies the two lists but not what they hold: the Animation objects and their frames are shared
// with the other animator.
void SpriteAnimation::CopyFrom(SpriteAnimation* other)
{
    m_animations = rt::NewObject<rt::List<Animation*>>();
    for (int32_t i = 0; i < other->m_animations->get_Count(); ++i)
        m_animations->Add(other->m_animations->get_Item(i));
    m_linkedAnimators = rt::NewObject<rt::List<SpriteAnimation*>>();
    if (other->m_linkedAnimators != nullptr)
        for (int32_t i = 0; i < other->m_linkedAnimators->get_Count(); ++i)
            m_linkedAnimators->Add(other->m_linkedAnimators->get_Item(i));
    // Called directly, whatever m_initialised says, because the frames taken over need end times
    // and meshes for this object's sprite.
    Initialize(SharedLookupTable::get_Instance());
}

void SpriteAnimation::add_AnimationStarted(AnimationStartedHandler* handler)
{
    // Combining yields the delegate to keep, so the result has to be stored back.
    m_animationStarted =
        static_cast<AnimationStartedHandler*>(rt::DelegateCombine(m_animationStarted, handler));
}

void SpriteAnimation::remove_AnimationStarted(AnimationStartedHandler* handler)
{
    m_animationStarted =
        static_cast<AnimationStartedHandler*>(rt::DelegateRemove(m_animationStarted, handler));
}

void SpriteAnimation::RegisterClass(rt::Image* image)
{
    using S = SpriteAnimation;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Marks state that Initialize and playback fill in at run time, among it each frame's end time
    // and mesh, so it is not serialized.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteAnimation",
                                           rt::TypeAttr::Public)
        .field("animationStarted", &S::m_animationStarted, H)
        .field("animations", &S::m_animations, P)
        .field("linkedAnimators", &S::m_linkedAnimators, P)
        .field("playOnEnable", &S::m_playOnEnable, P)
        .field("defaultAnimation", &S::m_defaultAnimation, P)
        .field("debugKeys", &S::m_debugKeys, P)
        .field("sprite", &S::m_sprite, H)
        .field("time", &S::m_time, H)
        .field("frameIndex", &S::m_frameIndex, H)
        .field("current", &S::m_current, H)
        .field("next", &S::m_next, H)
        .field("meshFilter", &S::m_meshFilter, H)
        .field("initialised", &S::m_initialised, H)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, Play)
        .TORVO_RT_METHOD(S, PlayNow)
        .TORVO_RT_METHOD(S, PlayAnimation)
        .TORVO_RT_METHOD(S, FindAnimation)
        .TORVO_RT_METHOD(S, CopyFrom)
        .TORVO_RT_METHOD(S, Initialize)
        .TORVO_RT_METHOD(S, get_Animations)
        .TORVO_RT_METHOD(S, get_AnimationList)
        .TORVO_RT_METHOD(S, set_AnimationList)
        .TORVO_RT_METHOD(S, add_AnimationStarted)
        .TORVO_RT_METHOD(S, remove_AnimationStarted);
    using F = Frame;
    // The nested types come after the outer class, which nestedIn refers to. The casts choose
    // between the two Ctor overloads.
    rt::ClassBuilder<F>(image, game::kGameNamespace, "Frame",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .nestedIn<S>()
        .field("spriteId", &F::m_spriteId, P)
        .field("duration", &F::m_duration, P)
        .field("endTime", &F::m_endTime, H)
        .field("uvs", &F::m_uvs, P)
        .field("durationText", &F::m_durationText, P)
        .field("mesh", &F::m_mesh, H)
        .constructor<static_cast<void (F::*)()>(&F::Ctor)>()
        .constructor<static_cast<void (F::*)(rt::String*, float, TE::Rect)>(&F::Ctor)>();
    using A = Animation;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "Animation",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .nestedIn<S>()
        .field("name", &A::m_name, P)
        .field("loop", &A::m_loop, P)
        .field("frames", &A::m_frames, P)
        .constructor<static_cast<void (A::*)()>(&A::Ctor)>()
        .constructor<static_cast<void (A::*)(rt::String*)>(&A::Ctor)>();
    rt::ClassBuilder<AnimationStartedHandler, rt::MulticastDelegate> handler(
        image, game::kGameNamespace, "AnimationStartedHandler", rt::TypeAttr::Public | rt::TypeAttr::Sealed);
    handler.nestedIn<S>().delegateClass().TORVO_RT_METHOD(AnimationStartedHandler, Invoke,
        rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    handler.Commit();
}
