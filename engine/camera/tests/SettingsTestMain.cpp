// The settings-manager tests run against an engine start-up with the game-manager classes and the
// two settings classes registered, and a private preferences folder.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include <cstdlib>
#include <string>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Preferences.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"

namespace
{
// Path of the scratch folder made in BeforeStart. It stays empty when mkdtemp fails, which is why
// the afterStart and afterStop hooks test it for emptiness.
std::string s_Scratch;

void BeforeStart()
{
    // mkdtemp writes the folder's real name over the six X characters in place, so this must be a
    // writable array and not a pointer to a literal.
    char scratch[] = "/tmp/torvo-camera-tests-XXXXXX";
    if (mkdtemp(scratch) != nullptr)
        s_Scratch = scratch;
    // Must come before the reload, so that preferences are read again with the new root in the
    // environment. The final 1 replaces a value that is already set.
    setenv("TORVO_APP_ROOT", s_Scratch.c_str(), 1);
    ReloadPreferencesForTests();
}

void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterQualitySettingsClassCallbacks();
    RegisterGraphicsSettingsClassCallbacks();
    RegisterRenderSettingsClassCallbacks();
    RegisterLightProbesClassCallbacks();
    RegisterLightmapSettingsClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = &BeforeStart;
    startup.registerClasses = &RegisterClasses;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        // Without this test a failed mkdtemp would run rm with no path.
        if (!s_Scratch.empty())
            std::system((std::string("rm -rf ") + s_Scratch).c_str());
    };
    return startup;
}
