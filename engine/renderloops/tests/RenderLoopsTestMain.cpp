// The render-loop tests run against an engine start-up with the object model, the texture, shader and
// camera classes registered.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/camera/CameraClasses.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterCameraClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
        // The camera depth textures read the player settings.
        RegisterPlayerSettingsClassCallbacks();
    };
    return startup;
}
