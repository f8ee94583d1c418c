// The driver character's face and voice on a vehicle part of any kind: the eight expressions from the
// part's motion, its moods and timed expressions, the voice each change speaks in level play (coloured
// with copies of the filters on the part's object), the wandering and staring eyes and the blink, as the
// driver character shows them, on the part whose object carries this component. It has no body of its
// own: the part keeps its rigid body, drag and collisions as they are, and the face only reads its
// velocity and its contraption's contact record.
#pragma once

#include "game/audio/DriverCharacter.h"
#include "game/core/GameBehaviour.h"

struct DriverFace : GameBehaviour
{
    // The face's fields, as the driver character holds them (with the face's transform, m_face, found
    // under its child name), and the speed of this frame and the last.
#define DRIVER_FACE_FIELD(type, name, access) type name;
#include "game/audio/DriverFaceFields.def"
    float m_speed;
    float m_lastSpeed;
    // The part on the same object whose motion the face shows.
    BasePart* m_part;

    void Ctor();
    // The part, the face parts under the driver character's child names, the first glance and stare
    // radius, and the six filter templates on its own object.
    void Start();
    // The face's frame step: moods and eyes, gaze, blink, and while the part's contraption runs the
    // speed jump's startled face or the automatic expression.
    void Update();
    void SetExpression(int32_t expression);
    // The automatic expression for the part's motion (its rigid body's velocity; at rest without one).
    int32_t ChooseExpression();
    void StartTimedExpression(int32_t expression, float seconds);
    rt::Iterator CreateTimedExpression(int32_t expression, float seconds);
    void UpdateMood();
    void UpdateEyes();
    void OnEnable();
    void OnDisable();
    void OnPartRemoved(PartRemovedEvent event);
    void OnPartAdded(PartPlacedEvent event);
    void OnLookAtPoint(PartDraggedEvent event);
    void OnCheer(ObjectTriggeredEvent event);
    void OnPickStareRadius(PointerPressEvent event);

    static void RegisterClass(rt::Image* image);

private:
    bool Running();
    TorvoEngine::Vector3 Velocity();
    float ContactTime();
};
