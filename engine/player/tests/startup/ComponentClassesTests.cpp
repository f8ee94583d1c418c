// The component classes of the engine's subsystems, registered together as the player registers them:
// each class has its ID, name, base and abstract flag, and the add-component rules between them hold.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include <string>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/audio/AudioClasses.h"
#include "engine/camera/CameraClasses.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/network/NetworkClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/text/TextClasses.h"
#include "engine/ui/UIClasses.h"

TEST(ComponentClasses, IdsNamesBasesAndAbstractFlags)
{
    // Each row names its direct base by ID, so a chain can be followed through the table:
    // HingeJoint2D 233 has base 229, which has base 230, which has base 8.
    const struct
    {
        int32_t id;
        const char* name;
        int32_t base;
        bool isAbstract;
    } cases[] = {
        {25, "Renderer", 2, true},         {23, "MeshRenderer", 25, false},   {212, "SpriteRenderer", 25, false},
        {33, "MeshFilter", 2, false},      {20, "Camera", 8, false},          {102, "TextMesh", 2, false},
        {133, "GUIElement", 8, true},      {132, "GUIText", 133, false},      {54, "Rigidbody", 2, false},
        {56, "Collider", 2, true},         {65, "BoxCollider", 56, false},    {57, "Joint", 2, true},
        {75, "ConstantForce", 8, false},   {50, "Rigidbody2D", 2, false},     {53, "Collider2D", 8, true},
        {230, "Joint2D", 8, true},         {229, "AnchoredJoint2D", 230, true}, {233, "HingeJoint2D", 229, false},
        {180, "AudioBehaviour", 8, true},  {82, "AudioSource", 180, false},   {181, "AudioFilter", 8, true},
        {169, "AudioLowPassFilter", 181, false}, {88, "ParticleEmitter", 2, true},
        {15, "EllipsoidParticleEmitter", 88, false}, {199, "ParticleSystemRenderer", 25, false},
        {148, "NetworkView", 8, false},    {223, "Canvas", 8, false},         {320, "DirectorPlayer", 8, true},
        {21, "Material", 130, false},
    };
    for (const auto& c : cases)
    {
        const ClassInfo* info = Object::FindClassInfo(c.id);
        // An assertion, not an expectation, because info is dereferenced in the next line. An
        // unregistered class therefore ends the test at its first missing row.
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_STREQ(c.name, info->name);
        // The name has to lead back to the same ID, which also catches two classes registered
        // under one name.
        EXPECT_EQ(c.id, Object::ClassNameToId(c.name));
        EXPECT_EQ(c.base, Object::GetBaseClassId(c.id)) << c.name;
        EXPECT_EQ(c.isAbstract, info->isAbstract) << c.name;
    }
    // These walk more than one step. 233 reaches 8 through 229 and 230, and 65 reaches 2 through
    // 56; 8 is not on that second path, so the last check must be false.
    EXPECT_TRUE(Object::IsDerivedFrom(233, 8));
    EXPECT_TRUE(Object::IsDerivedFrom(65, 2));
    EXPECT_FALSE(Object::IsDerivedFrom(65, 8));
}

TEST(ComponentClasses, TextMeshBringsTransformThenMeshRenderer)
{
    GameObject* gameObject = CreateGameObject("Label", nullptr);
    ASSERT_NE(nullptr, gameObject);
    std::string error;
    // The error text is printed if the component is refused, giving the reason along with the
    // failure.
    ASSERT_NE(nullptr, AddComponentByName(*gameObject, "TextMesh", &error)) << error;
    std::vector<std::string> names;
    for (int32_t i = 0; i != gameObject->GetComponentCount(); ++i)
        names.push_back(Object::GetClassName(&gameObject->GetComponentAtIndex(i)));
    // The order matters as well as the content: what TextMesh depends on stands ahead of it in the
    // component list, and nothing is added twice.
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}), names);
    // Destroys the object together with its components, so that nothing from this test stays alive
    // for the next one.
    DestroyObject(gameObject);
}


namespace
{
// Registers base classes ahead of the groups that derive from them. Material, for example, has
// base 130, and its group comes last, long after the named objects. A new group belongs below the
// one that holds its bases.
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterCameraClassCallbacks();
    RegisterTextClassCallbacks();
    RegisterPhysicsClassCallbacks();
    RegisterPhysics2DClassCallbacks();
    RegisterAudioClassCallbacks();
    RegisterParticlesClassCallbacks();
    RegisterNetworkClassCallbacks();
    RegisterUIClassCallbacks();
    RegisterAnimationClassCallbacks();
    RegisterTextAssetClassCallbacks();   // the base of shaders
    RegisterGameManagerClassCallbacks(); // the base of the ScriptMapper
    RegisterShadersClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // The test main receives this function as a pointer and runs it during start-up, before the
    // tests look up a class. The other fields keep their defaults; unlike StartupTests.cpp, this
    // file does not turn engineCore off, and its tests make no engine initialisation calls of
    // their own.
    startup.registerClasses = &RegisterClasses;
    return startup;
}
