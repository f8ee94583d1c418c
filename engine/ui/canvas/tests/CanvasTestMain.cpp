// The canvas tests: the engine core's start-up with the transform, rect transform, behaviour, tag manager,
// camera and canvas classes.
#include "engine/camera/CameraClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/ui/UIClasses.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterRectTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterTagManagerClassCallbacks();
        RegisterCameraClassCallbacks();
        RegisterUIClassCallbacks();
    };
    return startup;
}
