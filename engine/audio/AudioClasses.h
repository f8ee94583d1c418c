#pragma once
// The audio components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_AUDIO_CLASSES(X) X(AudioBehaviour, Behaviour, 180, BEHAVIOUR, ABSTRACT_CLASS)

TORVO_AUDIO_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// The audio source (class 82), the listener (class 81) and the effect filters (the filter base, class
// 181, and classes 164 to 170) are full components of their own.
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterAudioClassCallbacks();
