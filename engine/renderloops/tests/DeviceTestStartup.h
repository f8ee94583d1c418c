#pragma once
// The start-up of the render-loop test groups that draw on the OpenGL ES device (software rasteriser): Mesa's
// llvmpipe without its shader cache, and the classes of shaders, textures and meshes.
#include <cstdlib>

#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"

inline EngineTestStartup RenderLoopsDeviceTestStartup()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    };
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterMeshClassCallbacks();
    };
    return startup;
}
