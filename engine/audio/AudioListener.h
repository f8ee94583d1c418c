#pragma once
// The audio listener component: the ears of the scene. Each frame (or each fixed step, when a rigid body
// moves it) it hands the kit its position, velocity and orientation as listener 0, and it connects the
// filters of its game object to the audio manager's "FX_IgnoreVol" group, so that they process
// everything that plays through that group.
#include <cstdint>

#include "engine/audio/AudioClasses.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

namespace FMOD
{
class DSP;
}

class AudioListener : public AudioBehaviour
{
    TORVO_DECLARE_CLASS(AudioListener, AudioBehaviour, 81)

public:
    AudioListener(MemoryLabel label, CreationRegistration mode) : AudioBehaviour(label, mode) {}

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // Hands the kit the listener's attributes and remembers its position and matrix.
    void DoUpdate();
    // Connects the game object's filter DSPs, in component order, each at the head of "FX_IgnoreVol".
    void ApplyFilters();

    // Registers the "OnDidAddComponent" handler: a component added to the listener's object (a filter)
    // is connected at once.
    static void PostInitializeClass();

    // 1 when the game object or one of its ancestors has a rigid body (the fixed step moves it), else 2.
    static int32_t ResolveVelocityUpdateMode(const GameObject& gameObject);

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

private:
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    int32_t m_VelocityUpdateMode = 0;
    Matrix4x4f m_ListenerMatrix{Matrix4x4f::kIdentity};
};
