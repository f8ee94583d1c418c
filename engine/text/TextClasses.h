#pragma once
// The GUI texture and the GUI layer as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"
#include "engine/text/GUIText.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_TEXT_CLASSES(X)                                                                                \
    X(GUITexture, TextRenderingPrivate::GUIElement, 131, PLAIN, CLASS)                                       \
    X(GUILayer, Behaviour, 92, BEHAVIOUR, CLASS)

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above, the GUI element's, the GUI text's, the text
// mesh's and the font's (before Object::InitializeAllClasses).
void RegisterTextClassCallbacks();
