// The menu over a running level: it makes itself from the resources' prefab, and its shop button hides
// the menu while the shop is open and shows it again once the shop reports that it closed.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

struct LevelMenu : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kPrefabPath = "UI/LevelMenu";

    void Ctor() { MonoBehaviour::Ctor(); }

    // A new instance of the resources' menu prefab (null when the resource is missing or no game object).
    static TorvoEngine::GameObject* CreateFromResources();
    // Hides the menu and opens the shop (no page), with `OnShopClosed` told when it closes.
    void OpenShop();
    void OnShopClosed();

    static void RegisterClass(rt::Image* image);
};
