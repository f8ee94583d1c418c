// The base of the level's panel props: a list of child names and the children found under them. Its
// start step places the named children (found at any depth) in the second list, in name order.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct PanelPropBase : GameBehaviour
{
    rt::List<rt::String*>* m_childNames;
    rt::List<TorvoEngine::GameObject*>* m_namedChildren;

    void Ctor();
    void Start();
    static void RegisterClass(rt::Image* image);
};
