#pragma once
// The audio components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class AudioBehaviour : public Behaviour
{
    TORVO_DECLARE_CLASS(AudioBehaviour, Behaviour, 180)

public:
    AudioBehaviour(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class AudioSource : public AudioBehaviour
{
    TORVO_DECLARE_CLASS(AudioSource, AudioBehaviour, 82)

public:
    AudioSource(MemoryLabel label, CreationRegistration mode) : AudioBehaviour(label, mode) {}
};

class AudioListener : public AudioBehaviour
{
    TORVO_DECLARE_CLASS(AudioListener, AudioBehaviour, 81)

public:
    AudioListener(MemoryLabel label, CreationRegistration mode) : AudioBehaviour(label, mode) {}
};

class AudioFilter : public Behaviour
{
    TORVO_DECLARE_CLASS(AudioFilter, Behaviour, 181)

public:
    AudioFilter(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class AudioReverbFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioReverbFilter, AudioFilter, 164)

public:
    AudioReverbFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

class AudioHighPassFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioHighPassFilter, AudioFilter, 165)

public:
    AudioHighPassFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

class AudioChorusFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioChorusFilter, AudioFilter, 166)

public:
    AudioChorusFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

class AudioEchoFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioEchoFilter, AudioFilter, 168)

public:
    AudioEchoFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

class AudioLowPassFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioLowPassFilter, AudioFilter, 169)

public:
    AudioLowPassFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

class AudioDistortionFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioDistortionFilter, AudioFilter, 170)

public:
    AudioDistortionFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode) {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterAudioClassCallbacks();
