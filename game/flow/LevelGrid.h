// The container of a level-selection screen's buttons: its column count and the button objects it
// holds, in order. Clear destroys every held object.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

struct LevelGrid : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kDefaultColumns = 5;

    int32_t m_columns;
    rt::List<TorvoEngine::GameObject*>* m_buttons;

    void Ctor();
    int32_t get_ColumnCount() { return m_columns; }
    void Add(TorvoEngine::GameObject* button);
    void Clear();

    static void RegisterClass(rt::Image* image);
};
