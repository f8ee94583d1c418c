// Frame animation of an atlas sprite: named animations of frames that name atlas sprites with durations.
// Each frame's quad is built once through the sprite component; playback only swaps meshes on the mesh
// filter.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Mesh;
struct MeshFilter;
} // namespace TorvoEngine
struct ScreenRelativeSprite;
struct SharedLookupTable;

struct SpriteAnimation : TorvoEngine::MonoBehaviour
{
    struct Frame : rt::Object
    {
        rt::String* m_spriteId;
        // Seconds.
        float m_duration;
        float m_endTime; // from the start of the animation
        rt::Array<TorvoEngine::Vector2>* m_uvs;
        rt::String* m_durationText;
        // Filled by Initialize, not by the constructors.
        TorvoEngine::Mesh* m_mesh;

        void Ctor();
        void Ctor(rt::String* spriteId, float duration, TorvoEngine::Rect uv);
    };
    struct Animation : rt::Object
    {
        rt::String* m_name;
        // When false, the animation stays on its last frame until another one is queued.
        bool m_loop;
        rt::List<Frame*>* m_frames;

        void Ctor();
        void Ctor(rt::String* name);
    };
    struct AnimationStartedHandler : rt::TypedDelegate<void(rt::String*)>
    {
    };

    AnimationStartedHandler* m_animationStarted;
    rt::List<Animation*>* m_animations;
    // Started by name, at once, whenever this animator starts an animation; may be null.
    rt::List<SpriteAnimation*>* m_linkedAnimators;
    bool m_playOnEnable;
    // Used by OnEnable when m_playOnEnable is set and the name is not empty.
    rt::String* m_defaultAnimation;
    bool m_debugKeys;
    ScreenRelativeSprite* m_sprite;
    // Seconds since the current pass of m_current began.
    float m_time;
    int32_t m_frameIndex;
    // Null lets Play start at once; stays set after an animation that does not loop has ended.
    Animation* m_current;
    // Waits for the last frame of m_current to run out.
    Animation* m_next;
    TorvoEngine::MeshFilter* m_meshFilter;
    // Set at the end of Initialize.
    bool m_initialised;

    void Ctor();
    void Awake();
    void OnEnable();
    void Update();
    void Play(rt::String* name);
    void PlayNow(rt::String* name);
    void PlayAnimation(Animation* animation);
    Animation* FindAnimation(rt::String* name);
    void CopyFrom(SpriteAnimation* other);
    void Initialize(SharedLookupTable* table);
    rt::List<Animation*>* get_Animations() { return m_animations; }
    rt::List<Animation*>* get_AnimationList() { return m_animations; }
    // Only swaps the list: frames new to this animator need Initialize before they can be played.
    void set_AnimationList(rt::List<Animation*>* value) { m_animations = value; }
    void add_AnimationStarted(AnimationStartedHandler* handler);
    void remove_AnimationStarted(AnimationStartedHandler* handler);

    static void RegisterClass(rt::Image* image);
};
