// Tomorrow's challenge types on the menu: for each slot the icon of the slot's type tomorrow (an icon
// and a front piece per type) at a marker the designer placed, rebuilt when the daily set changes.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"

struct ChallengeTypeIcons : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::GameObject*>* m_anchors;
    // One prefab per challenge type 0 to 6.
    rt::Array<TorvoEngine::GameObject*>* m_frontPrefabs;
    rt::Array<TorvoEngine::GameObject*>* m_iconPrefabs;
    TorvoEngine::Transform* m_container;

    static constexpr const char* kContainerName = "TomorrowIcons";
    static constexpr const char* kSortingLayer = "Popup";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void OnChallengesInitialized();
    void OnDestroy();
    void Rebuild();
    // A clone of the prefab of the type, under the container, in this object's layer and the icons'
    // sorting layer.
    TorvoEngine::GameObject* Place(TorvoEngine::GameObject* prefab);

    static void RegisterClass(rt::Image* image);
};
