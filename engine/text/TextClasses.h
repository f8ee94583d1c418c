#pragma once
// The screen-space GUI elements as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_TEXT_CLASSES(X)                                                                                \
    X(GUIElement, Behaviour, 133, BEHAVIOUR, ABSTRACT_CLASS)                                                 \
    X(GUIText, GUIElement, 132, PLAIN, CLASS)                                                                \
    X(GUITexture, GUIElement, 131, PLAIN, CLASS)                                                             \
    X(GUILayer, Behaviour, 92, BEHAVIOUR, CLASS)

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above, the text mesh's and the font's (before
// Object::InitializeAllClasses).
void RegisterTextClassCallbacks();
