// The object rules that name the camera and renderer classes, against the real classes as the player
// registers them: their IDs and bases, the requirements and conflicts that reach them, and the
// main-camera search. The objects layer's own rule tests stand those classes in, since the camera and
// renderer libraries lie above that layer; these run in the scene and culling group's player start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraClasses.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/TagManager.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/text/TextMesh.h"

namespace
{
// The component list holds nothing but its terminating null, so the object starts without even a
// Transform. What the tests find on it later was put there by AddComponent.
GameObject* MakeBareGameObject(const char* name)
{
    const char* const none[] = {nullptr};
    GameObject* gameObject = CreateGameObject(name, none);
    EXPECT_NE(nullptr, gameObject);
    return gameObject;
}

// The names come in component order, so comparing two of these lists also checks the order in
// which components were added.
std::vector<std::string> ClassNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::ClassIdToName(gameObject.GetComponentAtIndex(i).GetClassID()));
    return names;
}
} // namespace

TEST(CameraAndRendererClasses, RegisteredUnderTheIDsAndBasesTheObjectRulesName)
{
    struct Case
    {
        int32_t classID;
        int32_t base;
    };
    const Case cases[] = {
        {Renderer::kClassID, kClassComponent},
        {MeshRenderer::kClassID, Renderer::kClassID},
        {SpriteRenderer::kClassID, Renderer::kClassID},
        {SkinnedMeshRenderer::kClassID, Renderer::kClassID},
        {Camera::kClassID, kClassBehaviour},
        {FlareLayer::kClassID, kClassBehaviour},
    };
    // The answer is wanted for the base named in the row. MeshRenderer is checked against
    // Renderer, and Renderer in its own row against the component class.
    for (const Case& c : cases)
        EXPECT_TRUE(IsClassDerivedFrom(c.classID, c.base)) << c.classID << " from " << c.base;
    // The IDs are compared with plain numbers, because the table above uses the constants on both
    // sides and would still pass if one of them changed.
    EXPECT_EQ(25, Renderer::kClassID);
    EXPECT_EQ(23, MeshRenderer::kClassID);
    EXPECT_EQ(20, Camera::kClassID);
    EXPECT_FALSE(IsClassDerivedFrom(Camera::kClassID, Renderer::kClassID));
}

TEST(CameraAndRendererClasses, RequirementsAndConflictsReachTheRealClasses)
{
    // Required components come first, in rule order.
    struct Added
    {
        int32_t classID;
        std::vector<std::string> components;
    };
    // Requirements chain: adding FlareLayer to a bare object brings in Transform and Camera before
    // it, and TextMesh brings in Transform and MeshRenderer.
    const Added added[] = {
        {Camera::kClassID, {"Transform", "Camera"}},
        {FlareLayer::kClassID, {"Transform", "Camera", "FlareLayer"}},
        {MeshRenderer::kClassID, {"Transform", "MeshRenderer"}},
        {TextRenderingPrivate::TextMesh::kClassID, {"Transform", "MeshRenderer", "TextMesh"}},
    };
    for (const Added& a : added)
    {
        GameObject* gameObject = MakeBareGameObject("Ruled");
        std::string error;
        // The error text is streamed into the failure message, so a refused component says why it
        // was refused.
        EXPECT_NE(nullptr, AddComponent(*gameObject, a.classID, nullptr, &error)) << error;
        EXPECT_EQ(a.components, ClassNames(*gameObject));
        // The next row starts from a new bare object, so components of this row cannot satisfy or
        // block its rules.
        DestroyObject(gameObject);
    }

    // Refusals leave the game object as it was.
    struct Refused
    {
        int32_t present;
        int32_t added;
        const char* message;
    };
    // Sprite and mesh renderer are tried in both orders, since a conflict has to hold whichever
    // came first. In the messages the component being added is named first and the one already
    // present second. The abstract class is refused with a text that does not name the game
    // object.
    const Refused refused[] = {
        {SpriteRenderer::kClassID, MeshFilter::kClassID,
         "Can't add component 'MeshFilter' to Ruled because it conflicts with the existing 'SpriteRenderer' "
         "derived component!"},
        {SpriteRenderer::kClassID, MeshRenderer::kClassID,
         "Can't add component 'MeshRenderer' to Ruled because it conflicts with the existing "
         "'SpriteRenderer' derived component!"},
        {MeshRenderer::kClassID, SpriteRenderer::kClassID,
         "Can't add component 'SpriteRenderer' to Ruled because it conflicts with the existing "
         "'MeshRenderer' derived component!"},
        {Camera::kClassID, Camera::kClassID,
         "Can't add component 'Camera' to Ruled because such a component is already added to the game "
         "object!"},
        {kClassTransform, Renderer::kClassID,
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is "
         "derived from 'Renderer' instead."},
    };
    for (const Refused& r : refused)
    {
        GameObject* gameObject = MakeBareGameObject("Ruled");
        // A row means something only when its first component is really there, so a null here ends
        // the test.
        ASSERT_NE(nullptr, AddComponent(*gameObject, r.present, nullptr, nullptr));
        // Taken after the first component went in, so it includes whatever that component
        // required. The refused addition has to leave this exact list, with no half-added
        // requirement.
        const std::vector<std::string> before = ClassNames(*gameObject);
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(*gameObject, r.added, nullptr, &error));
        EXPECT_EQ(r.message, error);
        EXPECT_EQ(before, ClassNames(*gameObject));
        DestroyObject(gameObject);
    }
}

// The main-camera search takes the first enabled camera on an active game object tagged "MainCamera".
TEST(CameraAndRendererClasses, MainCameraSearchFindsTheEnabledTaggedCamera)
{
    // This also needs earlier tests in the same process to have left no enabled, tagged camera
    // behind, which is why the tests here destroy what they make.
    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject* untagged = MakeBareGameObject("Untagged");
    GameObject* first = MakeBareGameObject("CameraA");
    GameObject* second = MakeBareGameObject("CameraB");
    AddComponent(*untagged, Camera::kClassID, nullptr, nullptr);
    auto* disabled = static_cast<Camera*>(AddComponent(*first, Camera::kClassID, nullptr, nullptr));
    auto* enabled = static_cast<Camera*>(AddComponent(*second, Camera::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, disabled);
    ASSERT_NE(nullptr, enabled);
    // Three cameras exist and none has been switched off yet, so the missing tag alone keeps them
    // from being found.
    EXPECT_EQ(nullptr, FindMainCamera()) << "no tagged camera";
    // The camera on the first object is switched off before both objects get the tag. A search
    // that stopped at the first tagged object would return it or nothing, instead of going on to
    // the second.
    disabled->SetEnabled(false);
    first->SetTag(kMainCameraTag);
    second->SetTag(kMainCameraTag);
    EXPECT_EQ(enabled, FindMainCamera());
    // Now one camera is disabled on an active object and the other is enabled on an inactive one.
    // Neither state is enough, so the result is null.
    second->SetActive(false);
    EXPECT_EQ(nullptr, FindMainCamera()) << "an inactive game object's camera does not count";
    // Enabling the first camera is enough to have it found, although the second object still
    // carries the tag and is still inactive.
    disabled->SetEnabled(true);
    EXPECT_EQ(disabled, FindMainCamera());
    for (GameObject* gameObject : {untagged, first, second})
        DestroyObject(gameObject);
}

// Older stored names of the camera and renderer fields are found under their classes once the player has
// registered them.
TEST(CameraAndRendererClasses, FormerFieldNamesAreRegisteredAtStartUp)
{
    struct Case
    {
        const char* type;
        const char* current;
        const char* stored;
    };
    // Each row gives the class, the field's present name and the older name that may stand in
    // stored data.
    const Case cases[] = {
        {"Camera", "orthographic", "is ortho graphic"},
        {"RenderSettings", "m_AmbientLight", "m_Ambient"},
        {"RenderSettings", "m_AmbientIntensity", "m_AmbientSkyboxAmount"},
        {"MeshFilter", "m_Mesh", "m_LodMesh"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(IsFormerFieldName(c.type, c.current, c.stored)) << c.type << " " << c.stored;
    // The same pair of names is asked for under another class: a former name counts for its own
    // class and not for others.
    EXPECT_FALSE(IsFormerFieldName("MeshFilter", "orthographic", "is ortho graphic"));
}
