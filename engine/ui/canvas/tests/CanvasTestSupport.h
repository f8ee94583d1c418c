#pragma once
// A component that counts the "OnCanvasGroupChanged" messages its game object receives.
#include "engine/objects/Component.h"
#include "engine/objects/MessageRegistry.h"

namespace canvas_test
{
class GroupListener : public Torvo::Component
{
    TORVO_DECLARE_CLASS(GroupListener, Torvo::Component, 1312)

public:
    GroupListener(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void OnGroupChanged(MessageData&) { ++calls; }
    int calls = 0;
};

// Registers the listener class with its handler (in the test start-up).
void RegisterGroupListenerClass();
} // namespace canvas_test
