// The scene manager's lookup of a scene held in a loaded asset bundle, kept apart from the manager so that
// the asset-bundle manager, which installs it, links without the scene manager (the bundle fuzz target).
#include "engine/interfaces/RuntimeSceneManager.h"

namespace
{
SceneBundlePathLookup g_BundlePathLookup = nullptr;
} // namespace

void SetSceneBundlePathLookup(SceneBundlePathLookup lookup)
{
    g_BundlePathLookup = lookup;
}

SceneBundlePathLookup GetSceneBundlePathLookup()
{
    return g_BundlePathLookup;
}
