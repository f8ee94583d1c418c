// The snapshot component of the level camera: switched on by whoever wants a picture through the
// camera, it takes the picture during the next frame it is on (the photo plug-in saves the frame into
// the photo album), switches itself off and tells the handlers that subscribed after it was switched
// on, once.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct SnapshotTakenHandler : rt::TypedDelegate<void()>
{
};

struct SnapshotCamera : TorvoEngine::MonoBehaviour
{
    SnapshotTakenHandler* m_snapshotTaken;
    // Pictures taken since the component was made.
    int32_t m_takenCount;

    static constexpr const char* kPhotoText = "snapshot";

    void Ctor() { MonoBehaviour::Ctor(); }
    // Off until a caller switches it on.
    void Awake();
    // Handlers of an earlier snapshot are dropped: a caller subscribes after switching it on.
    void OnEnable();
    // The picture of this frame: saved through the photo plug-in, counted, the component off, then the
    // handlers told once.
    void Update();
    static void SaveToPhotoLibrary();
    void add_SnapshotTaken(SnapshotTakenHandler* handler) { rt::EventAdd(m_snapshotTaken, handler); }
    void remove_SnapshotTaken(SnapshotTakenHandler* handler) { rt::EventRemove(m_snapshotTaken, handler); }
    int32_t get_TakenCount() { return m_takenCount; }

    static void RegisterClass(rt::Image* image);
};
