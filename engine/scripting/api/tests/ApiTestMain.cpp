// The engine-API tests run against one runtime start with the engine image, the test classes and
// the test-double native bodies registered under the real internal-call names.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/FakeNative.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    apitest::RegisterFakeBodies();
    TorvoEngine::InstallEngineScriptingApi();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    apitest::RegisterApiTestClasses();
    const int result = RUN_ALL_TESTS();
    rt::RuntimeShutdown();
    return result;
}
