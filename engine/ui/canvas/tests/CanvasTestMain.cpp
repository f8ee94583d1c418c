// The canvas tests: the engine core's start-up with the transform, rect transform, behaviour, tag manager,
// camera, texture, material, mesh, canvas, canvas group and canvas renderer classes, and a listener of group changes.
#include "engine/camera/CameraClasses.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/tests/CanvasTestSupport.h"

namespace canvas_test
{
TORVO_IMPLEMENT_CLASS(GroupListener, "GroupListener")

void RegisterGroupListenerClass()
{
    RegisterClassCallbacks(
        GroupListener::kClassID, &GroupListener::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(GroupListener::kClassID, kOnCanvasGroupChanged,
                                    &MemberMessageHandler<GroupListener, &GroupListener::OnGroupChanged>, 0);
        },
        nullptr, nullptr);
}
} // namespace canvas_test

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
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterUIClassCallbacks();
        canvas_test::RegisterGroupListenerClass();
    };
    return startup;
}
