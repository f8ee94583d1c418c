#pragma once
// The text module's engine classes: the GUI elements (text and texture), the GUI layer, the text mesh
// and the font.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUIText.h"
#include "engine/text/GUITexture.h"


// Registers the class callbacks of the classes above, the GUI element's, the GUI text's, the text
// mesh's and the font's (before Object::InitializeAllClasses).
void RegisterTextClassCallbacks();
