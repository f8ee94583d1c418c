#pragma once
// The audio components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_AUDIO_CLASSES(X)                                                                               \
    X(AudioBehaviour, Behaviour, 180, BEHAVIOUR, ABSTRACT_CLASS)                                             \
    X(AudioFilter, Behaviour, 181, BEHAVIOUR, ABSTRACT_CLASS)                                                \
    X(AudioReverbFilter, AudioFilter, 164, PLAIN, CLASS)                                                     \
    X(AudioHighPassFilter, AudioFilter, 165, PLAIN, CLASS)                                                   \
    X(AudioChorusFilter, AudioFilter, 166, PLAIN, CLASS)                                                     \
    X(AudioEchoFilter, AudioFilter, 168, PLAIN, CLASS)                                                       \
    X(AudioLowPassFilter, AudioFilter, 169, PLAIN, CLASS)                                                    \
    X(AudioDistortionFilter, AudioFilter, 170, PLAIN, CLASS)

TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// The audio source (class 82) and listener (class 81) are full components of their own.
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterAudioClassCallbacks();
