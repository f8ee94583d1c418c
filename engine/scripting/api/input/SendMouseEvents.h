// Pointer messages to scripts: per frame and per hit-test slot (0 the legacy screen-space GUI, 1 the 3D
// physics ray, 2 the 2D physics ray) what lies under the pointer becomes pressed, clicked, released,
// dragged, entered, hovered and left messages on the objects' script components (names in
// PointerMessages.h), sent without requiring a receiver. The player loop drives it by name; the
// immediate-mode GUI calls SetMouseMoved to suppress the frame's hit tests.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Camera.h"

namespace TorvoEngine
{
struct SendMouseEvents : rt::Object
{
    static constexpr int32_t kSlotCount = 3;

    // What one slot hit: the object and the camera that saw it.
    struct HitInfo
    {
        GameObject* target;
        Camera* camera;

        void SendToTarget(rt::String* message);
        static bool op_Implicit(HitInfo exists);
        static bool SameTarget(HitInfo lhs, HitInfo rhs);
    };

    static inline bool s_MouseOverGui = false;
    static inline rt::Array<HitInfo>* s_LastHits = nullptr;
    static inline rt::Array<HitInfo>* s_DownHits = nullptr;
    static inline rt::Array<HitInfo>* s_CurrentHits = nullptr;
    // The all-cameras buffer, reallocated only when the camera count changes.
    static inline rt::Array<Camera*>* s_Cameras = nullptr;

    static void SetMouseMoved();
    // One frame: what each camera under the pointer sees in each slot (a later camera overrides an
    // earlier one), then the slots' messages. Cameras drawing into a texture are skipped unless
    // skipRTCameras is 0.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    // The messages of slot i for this frame's hit, from the first mouse button's state.
    static void SendSlotEvents(int32_t i, HitInfo hit);

private:
    static void StaticCtor();
    friend void RegisterSendMouseEventsClasses(rt::Image* image);
};

void RegisterSendMouseEventsClasses(rt::Image* image);
} // namespace TorvoEngine
