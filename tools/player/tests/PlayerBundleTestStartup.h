// The start-up of a test group that builds a sample bundle and runs it through the player's start-up on
// the software rasteriser: a scratch application folder made from `ScratchTemplate` (its path kept in
// `*Scratch`), the group's environment that builds and loads the bundle, and the folder removed after the
// engine stops.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/opengles/tests/GlesDeviceTest.h"
#include "engine/objects/tests/support/EngineTestMain.h"

template <class Environment, std::string* Scratch, const char* ScratchTemplate>
EngineTestStartup PlayerBundleTestStartup()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        gles_test::UseSoftwareRasterizer();
        setenv("LP_NUM_THREADS", "2", 0);
        std::string folder = ScratchTemplate;
        if (mkdtemp(folder.data()) == nullptr)
            return;
        *Scratch = folder;
        setenv("TORVO_APP_ROOT", Scratch->c_str(), 1);
        ::testing::AddGlobalTestEnvironment(new Environment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !Scratch->empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!Scratch->empty())
            std::filesystem::remove_all(*Scratch);
    };
    return startup;
}
