#pragma once
// The text meshes and screen-space GUI elements as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class TextMesh : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TextMesh, Torvo::Component, 102)

public:
    TextMesh(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class GUIElement : public Behaviour
{
    TORVO_DECLARE_CLASS(GUIElement, Behaviour, 133)

public:
    GUIElement(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class GUIText : public GUIElement
{
    TORVO_DECLARE_CLASS(GUIText, GUIElement, 132)

public:
    GUIText(MemoryLabel label, CreationRegistration mode) : GUIElement(label, mode) {}
};

class GUITexture : public GUIElement
{
    TORVO_DECLARE_CLASS(GUITexture, GUIElement, 131)

public:
    GUITexture(MemoryLabel label, CreationRegistration mode) : GUIElement(label, mode) {}
};

class GUILayer : public Behaviour
{
    TORVO_DECLARE_CLASS(GUILayer, Behaviour, 92)

public:
    GUILayer(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterTextClassCallbacks();
