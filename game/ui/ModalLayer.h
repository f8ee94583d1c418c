// The root of a dialog or panel that must sit in front of everything else and take the input alone:
// while it is enabled it is on the input manager's modal layer stack, which places it in front of the
// previous top layer, moves the GUI camera in front of it and stops input to the widgets behind it.
// The layer reports its thickness so that the next layer is placed in front of all of its children.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct ModalLayer : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Pushes the layer on the input manager's stack (nothing without an input manager).
    void OnEnable();
    // Pops it again.
    void OnDisable();
    // How far the layer's children reach in front of it: each transform, from the layer down, takes the
    // value its parent hands down (the layer's world z for the layer) minus its own local z; the largest
    // value wins.
    float GetThickness();

    static void RegisterClass(rt::Image* image);
};
