// The shader tests register two names before start-up (as static property names do), then start the
// engine's static callback list, which starts the property name registry.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/shaders/FastPropertyName.h"

FastPropertyName g_EarlyFirst("early_First");
FastPropertyName g_EarlySecond("early_Second");
FastPropertyName g_EarlyBuiltin("_Time");
int32_t g_EarlyFirstBeforeStartup = g_EarlyFirst.index;

namespace
{
// A name asked for by value before start-up, from text that is overwritten before the registry starts.
int32_t AskForATemporaryName()
{
    char text[] = "early_Temporary";
    const int32_t index = ShaderLab::GetPropertyIndex(text);
    std::memset(text, 'x', sizeof text - 1);
    return index;
}
} // namespace

int32_t g_EarlyTemporaryBeforeStartup = AskForATemporaryName();

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;

    return startup;
}
