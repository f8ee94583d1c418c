// A button's asset-bundle request: the bundle its level needs, asked for once when the button opens (the
// level selection starts it as it sets up an open level button), so that the bundle is usually loaded by
// the time the level is pressed. The load itself runs through the bundle catalogue.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct BundleLoader : TorvoEngine::MonoBehaviour
{
    rt::String* m_bundleName; // the bundle to load (set in the prefab or by `Request`)
    bool m_pending;           // a request waits to be started

    void Ctor();
    // Keeps a request for the named bundle; it starts at the next `StartPendingLoad`.
    void Request(rt::String* bundleName);
    bool get_HasPendingLoad();
    // Starts the pending request, when there is one: the bundle catalogue loads the bundle unless it is
    // loaded already. The request is used up either way; without a name nothing starts.
    void StartPendingLoad();
    // Queries and requests by bundle name, through the bundle catalogue.
    static bool IsLoaded(rt::String* bundleName);
    static void EnsureLoaded(rt::String* bundleName);

    static void RegisterClass(rt::Image* image);
};
