// One model prefab shown as a child of this object, drawn with a fixed shader and tint in this object's
// layer and sorting, replaced or removed on request.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Material.h"

struct TintedModelHolder : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Shader* m_shader;
    TorvoEngine::Color m_tint;
    TorvoEngine::GameObject* m_instance;

    static constexpr const char* kSortingLayer = "Popup";

    void Ctor() { MonoBehaviour::Ctor(); }
    void ShowModel(TorvoEngine::GameObject* prefab);
    void ClearModel();

    static void RegisterClass(rt::Image* image);
};
