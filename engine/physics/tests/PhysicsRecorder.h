#pragma once
// A native component that records the 3D collision, trigger and joint-break messages its game object receives,
// with the receiving side's view of each collision. Its supported-message mask is set by the test.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/objects/Component.h"

struct RecordedPhysicsMessage
{
    int step = 0;
    std::string receiver;
    std::string message;
    std::string other; // the other collider's game object
    bool otherHasBody = false;
    Vector3f relativeVelocity{0, 0, 0};
    Vector3f impulse{0, 0, 0};
    Vector3f firstNormal{0, 0, 0};
    size_t points = 0;
    float value = 0; // the float argument ("OnJointBreak")
};

class PhysicsRecorder : public Torvo::Component
{
    TORVO_DECLARE_CLASS(PhysicsRecorder, Torvo::Component, 1991)

public:
    PhysicsRecorder(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    uint32_t GetWantedMessageFlags() const override { return m_Mask; }
    // Sets the supported-message mask and lets the game object tell its components.
    void SetMask(uint32_t mask);

    uint32_t m_Mask = 0;
    static std::vector<RecordedPhysicsMessage>& Log();
    static inline int s_Step = 0;
    // Called after each recorded message.
    static inline std::function<void(PhysicsRecorder&, const std::string&)> s_OnMessage;
};

void RegisterPhysicsRecorderClass();
