// The engine-API tests run against one runtime start with the engine image, the test classes and
// the test-double native bodies registered under the real internal-call names.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
bool AfterStart()
{
    apitest::RegisterFakeBodies();
    TorvoEngine::InstallEngineScriptingApi();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    apitest::RegisterApiTestClasses();
    return true;
}

void BeforeStop()
{
    rt::RuntimeShutdown();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
