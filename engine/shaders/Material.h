#pragma once
// The material asset as a registered engine class (class ID 21, a named object). Its shader, property
// sheet and saved properties come with the shader subsystem.
#include "engine/objects/NamedObject.h"

class Material : public NamedObject
{
    TORVO_DECLARE_CLASS(Material, NamedObject, 21)

public:
    Material(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
};

void RegisterShadersClassCallbacks();
