#pragma once
// A snapshot of a mixer asset: a complete set of the mixer's parameter values, kept in the mixer's
// constant data at the snapshot's index in the mixer's list. Scripts and the mixer's start move the
// mixer to one.
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"

class AudioMixer;

class AudioMixerSnapshot : public NamedObject
{
    TORVO_DECLARE_CLASS(AudioMixerSnapshot, NamedObject, 272)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerSnapshot(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~AudioMixerSnapshot() override {}

    AudioMixer* GetAudioMixer() const;
    // Moves the mixer to this snapshot over `seconds` from its current values.
    void TransitionTo(float seconds);

    PPtr<AudioMixer> m_AudioMixer;
};
