// A spot of a level where the default mode may put a dessert when the level loads. The spots are the
// direct children of the level's dessert anchor object; a spot's object name is the name a kept dessert
// is saved under, so a later visit finds the same spot again.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct DessertPlace : TorvoEngine::MonoBehaviour
{
    // Only the colour of the editor's marker.
    bool m_highlight;

    // The editor's marker: a cube of size 1 standing on the spot.
    void OnDrawGizmos();
    static void RegisterClass(rt::Image* image);
};
