// Camera rendering through the player's own start-up on the OpenGL ES device (software rasteriser,
// 256 x 256 render-texture targets): clears with the background colour inside each camera's rectangle,
// the six-face skybox and the sky sphere of a one-pass material, the rendering-path, HDR and
// anti-aliasing decisions, the render-recursion warning and the render-target activation rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CanvasBatchIntermediateRenderer.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LODGroupManager.h"
#include "engine/camera/Light.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/IEnlighten.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/Skybox.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/Texture2D.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
// Side length of the square targets. MakeTarget, Read and ExpectPixel all build on it, so an image
// of another size would be indexed wrongly.
constexpr int32_t kSize = 256;
// The temporary folder of this run. It stays empty when the folder could not be made, and the
// start-up at the end of the file takes that as failure.
std::string s_Scratch;
// Set before the environment is registered, because the environment writes the player's files here
// and then starts the player from them.
std::string s_DataFolder;
} // namespace

// Runs a function inside "OnPreRender" of its camera.
class PreRenderAction : public Torvo::Component
{
    TORVO_DECLARE_CLASS(PreRenderAction, Torvo::Component, 1311)

public:
    PreRenderAction(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    void OnPreRender(MessageData&)
    {
        // Counted before the action runs, so a nested render that sent the message again would
        // show as a second call.
        ++m_Calls;
        if (m_Action)
            m_Action();
    }
    // May stay empty, in which case the component just counts. A test sets it when it needs code
    // to run in the middle of a camera's rendering.
    std::function<void()> m_Action;
    int32_t m_Calls = 0;
};

TORVO_IMPLEMENT_CLASS(PreRenderAction, "PreRenderAction")

namespace
{
// Takes over the objects in the entries: they are written to bytes and then deleted, so a caller's
// pointers to them are dead after this call.
void WriteDataFile(const std::string& name, const std::vector<ObjectFileEntry>& objects)
{
    // The bytes have to be complete before the loop below deletes the objects they are made from.
    const dynamic_array<uint8_t> written = WriteObjectFile(name, objects);
    for (const ObjectFileEntry& entry : objects)
        Object::DeleteInstance(entry.object);
    std::ofstream out(s_DataFolder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), (std::streamsize)written.size());
}

// Writes a manager with its default values. Slot s becomes object s + 1 of the file, and the entry
// and the made object have to carry the same number.
template <class T> void AddManager(std::vector<ObjectFileEntry>& managers, int32_t slot)
{
    managers.push_back({slot + 1, MakeObjectAt<T>("globalgamemanagers", slot + 1)});
}

// A player with one first scene holding a root object, written with the engine's own writer; the
// scene's render settings are made by the scene load.
void WriteStartupFiles()
{
    // The entries are gathered first and written in one call, since the writer takes a file's
    // whole list of objects at once.
    std::vector<ObjectFileEntry> managers;
    AddManager<PlayerSettings>(managers, kPlayerSettings);
    AddManager<InputManager>(managers, kInputManager);
    AddManager<GraphicsSettings>(managers, kGraphicsSettings);
    AddManager<TimeManager>(managers, kTimeManager);
    // Made by hand and not through AddManager, because its scene list and level list have to be
    // filled before it is written.
    BuildSettings* build = MakeObjectAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    // The two lists run side by side: scene 0 has its path in the first and its file name in the
    // second. That file name has to match the level file written below.
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    AddManager<QualitySettings>(managers, kQualitySettings);
    AddManager<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManager);
    WriteDataFile("globalgamemanagers", managers);
    // Each of the two asset files holds a single preload object as object 1.
    WriteDataFile("globalgamemanagers.assets", {{1, MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1)}});
    WriteDataFile("sharedassets0.assets", {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}});
    GameObject* root = MakeObjectAt<GameObject>("level0", 1);
    Transform* transform = MakeObjectAt<Transform>("level0", 2);
    // The transform is attached before writing, so the stored game object refers to it. The entry
    // numbers 1 and 2 below repeat the numbers given when the two objects were made.
    root->AddComponentInternal(transform);
    WriteDataFile("level0", {{1, root}, {2, transform}});
}

// The device made as the player makes it, then the player's start-up stages.
class PlayerEnvironment : public ::testing::Environment
{
public:
    // The order matters. The files are written before the player is started on their folder, the
    // device is made between the two halves of the start-up, and the first scene is loaded once
    // graphics are up. A failed assertion stops the later steps, which rely on the earlier ones.
    void SetUp() override
    {
        RegisterClassCallbacks(
            PreRenderAction::kClassID, &PreRenderAction::RegisterClassInfoStatic,
            []
            {
                // Connects the message to the member function. Without this a camera's pre-render
                // message would not reach the component, and the call counts in the tests would
                // stay 0.
                RegisterMessageCallback(PreRenderAction::kClassID, kOnPreRender,
                                        &MemberMessageHandler<PreRenderAction, &PreRenderAction::OnPreRender>, 0);
            },
            nullptr, nullptr);
        ASSERT_TRUE(InitializeEngine());
        InitPersistentManager();
        WriteStartupFiles();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(s_DataFolder, s_DataFolder + "/.."));
        InstallGfxDeviceGLES();
        ASSERT_NE(nullptr, CreateGfxDevice(kGfxCreateDirect));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        // Loads the one scene written above. Its load makes the render settings that the skybox
        // tests change.
        LoadFirstSceneEntry();
        ASSERT_NE(nullptr, GetRenderManager());
    }
    void TearDown() override
    {
        // These buffers belong to the graphics device, so they are released while it still exists.
        // The device itself goes last.
        ReleaseSkyboxBuffers();
        PlayerStop(true);
        DestroyGfxDevice();
    }
};

GameObject* MakeObject(const char* name, std::initializer_list<const char*> components)
{
    // CreateGameObject reads names up to a null pointer, which the initializer list does not have,
    // so the list is copied and the null is added.
    std::vector<const char*> names(components);
    names.push_back(nullptr);
    return CreateGameObject(name, names.data());
}

RenderTexture* MakeTarget()
{
    // Size comes first and Create last, because Create makes the device surfaces from the values
    // set by then.
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(kSize);
    texture->SetHeight(kSize);
    EXPECT_TRUE(texture->Create());
    return texture;
}

// Makes a camera with the counting component beside it. In these tests clear flag 1 stands for the
// skybox and 2 for the background colour, and of two cameras on one target the one with the higher
// depth draws later.
Camera* MakeCamera(const char* name, RenderTexture& target, float depth, uint32_t clearFlags,
                   const ColorRGBAf& background)
{
    GameObject* gameObject = MakeObject(name, {"Transform", "PreRenderAction", "Camera"});
    Camera* camera = gameObject->QueryComponent<Camera>();
    camera->SetDepth(depth);
    camera->SetClearFlags(clearFlags);
    camera->SetBackgroundColor(background);
    // The target is given by instance ID, and it moves the camera to the render manager's list of
    // off-screen cameras, which several tests check.
    camera->SetTargetTextureID(target.GetInstanceID());
    return camera;
}

// Reads a target's pixels into an image whose first row is the top. Afterwards the back buffer is
// active, so a test that goes on drawing into the target has to activate it again.
imagediff::Image Read(RenderTexture& target)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kSize, kSize, pixels.data()));
    imagediff::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(pixels.size());
    // The device returns rows from the bottom up and the image wants them from the top down, so
    // image row 0 is copied from read row 255 and row 255 from row 0.
    for (int32_t y = 0; y < kSize; ++y)
        std::memcpy(&image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                    (size_t)kSize * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

// Compares one pixel, with x from the left and y from the top. Channels may differ by 2 to allow
// for rounding on the device, and alpha is not compared.
void ExpectPixel(const imagediff::Image& image, int32_t x, int32_t y, int r, int g, int b, const char* what)
{
    // Four bytes per pixel: pixel (128, 128) starts at byte (128 * 256 + 128) * 4 = 131584.
    const uint8_t* p = &image.rgba[((size_t)y * kSize + x) * 4];
    EXPECT_NEAR(r, p[0], 2) << what << " at " << x << ", " << y;
    EXPECT_NEAR(g, p[1], 2) << what << " at " << x << ", " << y;
    EXPECT_NEAR(b, p[2], 2) << what << " at " << x << ", " << y;
}

// Outside the tolerances (or without a stored image) the test fails and writes the actual and the
// difference image; with TORVO_UPDATE_GOLDENS=1 the stored image is written instead.
void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_CAMERA_TEST_DATA, name, 8, 0.5, "camera-golden-failures");
}

// A flat-colour program (GLSL ES 3.00, vertex and fragment in one source).
std::string FlatGlsl(float r, float g, float b)
{
    // A colour within 0 to 1 takes 33 characters, for example vec4(0.2500, 0.5000, 0.7500, 1.0),
    // so the buffer leaves plenty of room.
    char colour[96];
    std::snprintf(colour, sizeof(colour), "vec4(%.4f, %.4f, %.4f, 1.0)", r, g, b);
    // The version line has to come first in GLSL ES. The two blocks are chosen by the VERTEX and
    // FRAGMENT macros, so one string serves as both programs of a pass.
    return std::string("#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = ") +
           colour + "; }\n#endif\n";
}

// A baked sky shader of one pass per program (each the whole GLSL file), read from its stored record; with
// `sphereMark` the bake marks it as no box.
Shader* MakeSkyShaderFromPrograms(const char* name, const std::vector<std::string>& programs, bool sphereMark,
                                  const char* leadingPasses = "")
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader { Tags { \"Queue\"=\"Background\" }\n";
    // Leading passes go in front of the colour passes, so a grab pass given here runs before the
    // sky is drawn.
    text += leadingPasses;
    std::vector<std::vector<uint8_t>> records;
    // Each source yields two records, the vertex one and then the fragment one. The text refers to
    // them by position, so pushing and numbering must stay in step: source 2 uses records 4 and 5.
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const std::string& glsl = programs[i];
        records.push_back(shader_bake::MakeProgramRecord(4, {}, glsl));
        records.push_back(shader_bake::MakeProgramRecord(4, {}, glsl));
        text += "Pass { Cull Off ZWrite Off\n  Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex " +
                std::to_string(2 * i) + " } }\n  Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex " +
                std::to_string(2 * i + 1) + " } } }\n";
    }
    text += "} }\n";
    if (sphereMark)
        text = shader_bake::MarkSkyboxSphere(text);
    // The text and the program records are packed into one stored shader record, so the test
    // shader takes the same reading path as a shader from a data file.
    const std::vector<uint8_t> record =
        shader_bake::WriteShaderRecord(std::string(name) + ".shader", text, shader_bake::MakeSubProgramBlob(records), {});
    Shader* shader = static_cast<Shader*>(Object::CreateByClassId(Shader::kClassID, 0, kMemBaseObject, kRegisterNow));
    dynamic_array<uint8_t> data;
    // The reader works on this copy, which therefore has to live until EndReading below.
    data.assign(record.data(), record.data() + record.size());
    MemoryCacheReader cache(data);
    StreamedBinaryReader reader(0, kMemDefault);
    // The reader is given the whole record, from byte 0 to its size, before the shader pulls its
    // fields from it.
    reader.GetCachedReader().BeginReading(&cache, 0, data.size());
    shader->TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
    // No file load stands behind this shader, so the step that follows reading is called by hand
    // before the shader is used.
    shader->AfterLoad(0);
    return shader;
}

// A baked sky shader of one flat-colour pass per colour.
Shader* MakeSkyShader(const char* name, const std::vector<ColorRGBAf>& colours, bool sphereMark = false)
{
    // Pass i draws colour i. The box tests rely on this order when they tell from a pixel which
    // pass drew it.
    std::vector<std::string> programs;
    for (const ColorRGBAf& c : colours)
        programs.push_back(FlatGlsl(c.r, c.g, c.b));
    return MakeSkyShaderFromPrograms(name, programs, sphereMark);
}

// Owns the objects of one test. They are destroyed when it goes out of scope, also when a failed
// assertion leaves the test early.
struct TestScene
{
    std::vector<Object*> objects;
    ~TestScene()
    {
        // Destroyed in the reverse order of keeping, so a material goes before its shader and a
        // camera before its target when they were kept in the order they were made.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        // The settings outlive the test and would go on naming a destroyed sky material. The
        // pointer is checked because there may be no settings at this point.
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetSkyboxMaterialID(0);
    }
    // Hands the pointer back, so making and keeping an object fit in one expression.
    template <class T> T* Keep(T* object)
    {
        objects.push_back(object);
        return object;
    }
    Camera* KeepCamera(Camera* camera)
    {
        // The game object is stored, not the camera, so that its transform and other components go
        // with it.
        objects.push_back(&camera->GetGameObject());
        return camera;
    }
};

// Runs the whole player loop and not just the cameras, so messages, camera order and the clean-up
// at the end of a frame happen as they do in the player.
void RenderOneFrame()
{
    PlayerLoop();
}
} // namespace

// Two cameras into one target: the first clears it all with its background, the second (higher depth,
// a centred half-size rectangle) clears only its rectangle.
TEST(ForwardFrameClear, BackgroundColoursFillEachCamerasRectangle)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* full = scene.KeepCamera(MakeCamera("Full", *target, 0, 2, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f)));
    Camera* inner = scene.KeepCamera(MakeCamera("Inner", *target, 1, 2, ColorRGBAf(0.0f, 0.25f, 1.0f, 1.0f)));
    // In pixels the rectangle runs from 0.25 * 256 = 64 up to 192 on both axes. The points checked
    // below lie on both sides of the edge at 64: 60 is outside and 70 inside.
    inner->SetNormalizedViewportRect(Rectf{0.25f, 0.25f, 0.5f, 0.5f});
    // Both cameras have a target texture. A larger number would mean that a camera of an earlier
    // test was still registered.
    EXPECT_EQ(2u, GetRenderManager()->GetOffScreenCameraIDs().size());
    RenderOneFrame();
    // One frame gives one pre-render message to each of the two cameras, although they share a
    // target.
    EXPECT_EQ(1, full->GetGameObject().QueryComponent<PreRenderAction>()->m_Calls);
    EXPECT_EQ(1, inner->GetGameObject().QueryComponent<PreRenderAction>()->m_Calls);
    const imagediff::Image image = Read(*target);
    CompareWithGolden(image, "ForwardFrameClear.png");
    // Half intensity is 0.5 * 255 = 127.5, stored as 128 or close to it. A quarter gives 64 in the
    // same way.
    ExpectPixel(image, 10, 10, 255, 128, 0, "outer camera");
    ExpectPixel(image, 245, 128, 255, 128, 0, "outer camera");
    ExpectPixel(image, 128, 128, 0, 64, 255, "inner camera");
    ExpectPixel(image, 70, 70, 0, 64, 255, "inner camera");
    ExpectPixel(image, 60, 128, 255, 128, 0, "outside the inner rectangle");
}

// Clear flag 1 with a skybox leaves colour to the skybox, unless the device must clear colour before a
// skybox: then even the colour-only clear of the render loops fills the background.
TEST(ForwardFrameClear, ASkyboxCameraClearsColourOnlyWhereTheDeviceNeedsIt)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings);
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    // The background is cyan, the sky pass yellow and the prefill red, so the colour of a pixel
    // tells who wrote it last.
    Camera* camera = scene.KeepCamera(MakeCamera("SkyClear", *target, 0, 1, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f)));
    const int32_t savedSky = settings->GetSkyboxMaterialID();
    // A sky material has to be in place, because the question is what the camera's clear does when
    // a skybox will follow. The sky is not drawn here, so yellow is not expected in either case.
    Shader* one = scene.Keep(MakeSkyShader("Test/ClearSky", {ColorRGBAf(1.0f, 1.0f, 0.0f)}));
    Material* sky = scene.Keep(Material::CreateMaterial(one, 0));
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    ASSERT_EQ(sky, camera->GetSkyboxMaterial());
    // A reference to the engine's own capabilities: a change acts on the camera at once and has to
    // be undone at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedFlag = caps.mustClearColorBeforeSkybox;
    struct ClearCase
    {
        bool mustClear;
        int r, g, b;
        const char* what;
    };
    // Red left in place means that the clear did not touch colour. Cyan means that it filled the
    // background.
    const ClearCase cases[] = {
        {false, 255, 0, 0, "the skybox alone covers colour"},
        {true, 0, 255, 255, "colour cleared before the skybox"},
    };
    GfxDevice& device = GetGfxDevice();
    for (const ClearCase& c : cases)
    {
        caps.mustClearColorBeforeSkybox = c.mustClear;
        // Needed for each case, because Read leaves the back buffer active.
        ASSERT_TRUE(RenderTexture::SetActive(target));
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        // Fills the target with a colour that neither the camera nor the sky uses.
        device.Clear(kGfxClearAll, red, 1.0f, 0);
        // Reset after the red fill, so that the time measured below comes from the camera's clear
        // and not from the fill.
        device.GetFrameStats().ResetFrameStats();
        camera->Clear(true);
        ExpectPixel(Read(*target), 128, 128, c.r, c.g, c.b, c.what);
        // The camera's clear counts its device time; a clear that clears nothing counts none.
        EXPECT_EQ(device.GetFrameStats().GetOtherTicks() > 0, c.mustClear) << c.what;
    }
    // The capability and the sky are put back, because later tests run on the same device and the
    // same settings.
    caps.mustClearColorBeforeSkybox = savedFlag;
    settings->SetSkyboxMaterialID(savedSky);
    RenderTexture::SetActive(nullptr);
}

namespace
{
// Indexed by pass and, for the box, by face. The six colours differ from each other, so a swapped
// pair of faces is noticed.
const std::vector<ColorRGBAf> kFaceColours = {
    ColorRGBAf(1.0f, 0.0f, 0.0f), ColorRGBAf(0.0f, 1.0f, 0.0f), ColorRGBAf(0.0f, 0.0f, 1.0f),
    ColorRGBAf(1.0f, 1.0f, 0.0f), ColorRGBAf(0.0f, 1.0f, 1.0f), ColorRGBAf(1.0f, 0.0f, 1.0f),
};

// A view direction, the up vector that goes with it and the index of the face it should show.
struct FaceView
{
    Vector3f forward;
    Vector3f up;
    int32_t face;
};
} // namespace

// A perspective camera with clear flag 1 and a six-pass sky material: each view axis shows its face's
// colour, a diagonal view three faces; a one-pass material draws the sphere around the camera instead.
TEST(ForwardFrameSkybox, SixPassMaterialDrawsOneFacePerPassAndOnePassDrawsTheSphere)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings) << "the scene load makes the scene's render settings";
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Sky", *target, 0, 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    // With 60 degrees the view reaches tan 30 = 0.58 to each side at distance 1, while a box face
    // reaches 1. A view along an axis therefore sees one face, up to the corners of the image.
    camera->SetFieldOfView(60.0f);
    Shader* six = scene.Keep(MakeSkyShader("Test/SixFaces", kFaceColours));
    ASSERT_EQ(6, six->GetPassCount());
    Material* sky = scene.Keep(Material::CreateMaterial(six, 0));
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    ASSERT_EQ(sky, camera->GetSkyboxMaterial());

    Transform* transform = camera->GetGameObject().GetTransform();
    // The camera stands away from the origin, so a box that did not follow the camera would show
    // in the wrong place.
    transform->SetPosition(Vector3f(3.0f, -2.0f, 5.0f));
    // The faces come in the order +z, -z, +x, -x, +y, -y. The two vertical views use z as up,
    // because an up vector parallel to the view direction gives no rotation.
    const FaceView views[] = {
        {Vector3f(0, 0, 1), Vector3f(0, 1, 0), 0}, {Vector3f(0, 0, -1), Vector3f(0, 1, 0), 1},
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), 2}, {Vector3f(-1, 0, 0), Vector3f(0, 1, 0), 3},
        {Vector3f(0, 1, 0), Vector3f(0, 0, 1), 4}, {Vector3f(0, -1, 0), Vector3f(0, 0, 1), 5},
    };
    for (const FaceView& view : views)
    {
        Quaternionf rotation;
        ASSERT_TRUE(LookRotationToQuaternion(view.forward, view.up, &rotation));
        transform->SetRotation(rotation);
        RenderOneFrame();
        // The centre and a point near a corner are both checked, so a face that is too small or
        // shifted fails even when the middle is right.
        const imagediff::Image image = Read(*target);
        const ColorRGBAf& c = kFaceColours[(size_t)view.face];
        const int r = (int)std::lround(c.r * 255), g = (int)std::lround(c.g * 255), b = (int)std::lround(c.b * 255);
        ExpectPixel(image, 128, 128, r, g, b, ("face " + std::to_string(view.face)).c_str());
        ExpectPixel(image, 20, 20, r, g, b, ("face " + std::to_string(view.face)).c_str());
    }

    // Towards a corner of the box: three faces meet in the middle.
    Quaternionf corner;
    // The direction (1, 1, 1) points at the corner shared by +x, +y and +z, so passes 2, 4 and 0
    // meet there: blue, cyan and red.
    ASSERT_TRUE(LookRotationToQuaternion(Normalize(Vector3f(1, 1, 1)), Vector3f(0, 1, 0), &corner));
    transform->SetRotation(corner);
    RenderOneFrame();
    CompareWithGolden(Read(*target), "ForwardFrameSkyboxCorner.png");

    // One pass: the sphere, in that pass's colour everywhere.
    Shader* one = scene.Keep(MakeSkyShader("Test/OnePass", {ColorRGBAf(0.25f, 0.5f, 0.75f)}));
    Material* sphere = scene.Keep(Material::CreateMaterial(one, 0));
    // Naming another material is enough. The next frame decides between box and sphere from the
    // material it finds here.
    settings->SetSkyboxMaterialID(sphere->GetInstanceID());
    RenderOneFrame();
    const imagediff::Image image = Read(*target);
    CompareWithGolden(image, "ForwardFrameSkyboxSphere.png");
    // Three points along the diagonal show that the sphere has no gap there. The colour 0.25, 0.5,
    // 0.75 becomes 64, 128, 191.
    for (int32_t p : {8, 128, 247})
        ExpectPixel(image, p, p, 64, 128, 191, "sky sphere");
}

// A six-pass material whose compiled shader carries the sky-sphere mark is drawn as the sphere with every
// eligible pass: the last pass's colour everywhere, in every view direction.
TEST(ForwardFrameSkybox, ASixPassShaderMarkedAsNoBoxDrawsTheSphere)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings);
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Sky", *target, 0, 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    Shader* six = scene.Keep(MakeSkyShader("Test/SixPassSphere", kFaceColours, true));
    // The mark must not take passes away. With six of them and a sphere still drawn, the choice is
    // shown to depend on more than the pass count.
    ASSERT_EQ(6, six->GetPassCount());
    Material* sky = scene.Keep(Material::CreateMaterial(six, 0));
    EXPECT_FALSE(DrawsSkyboxFaces(*sky));
    // The same six passes without the mark serve as the control.
    Shader* box = scene.Keep(MakeSkyShader("Test/SixPassBox", kFaceColours));
    Material* boxSky = scene.Keep(Material::CreateMaterial(box, 0));
    EXPECT_TRUE(DrawsSkyboxFaces(*boxSky)) << "without the mark six passes are the box";
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    Transform* transform = camera->GetGameObject().GetTransform();
    // As a box these views would show red, blue and green. As a sphere they all show magenta, the
    // colour of the sixth pass.
    for (const Vector3f& forward : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 0, -1)})
    {
        Quaternionf rotation;
        ASSERT_TRUE(LookRotationToQuaternion(forward, Vector3f(0, 1, 0), &rotation));
        transform->SetRotation(rotation);
        RenderOneFrame();
        const imagediff::Image image = Read(*target);
        // The passes are opaque and cover the same sphere one after another, so the last one is
        // what remains.
        for (int32_t p : {8, 128, 247})
            ExpectPixel(image, p, p, 255, 0, 255, "the last pass over the whole sphere");
    }
}

// A sun-driven sky: the render settings' sun gives "_WorldSpaceLightPos0" (its transform applied to
// (0, 0, -1)) and "_LightColor0" (its final colour), so the sky is brightest towards the sun in its colour;
// without a sun the light is black and the sky keeps only its own base.
TEST(ForwardFrameSkybox, TheSunLightsASunDrivenSky)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings);
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Sky", *target, 0, 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    camera->SetFieldOfView(90.0f);
    // The vertex position serves as the view direction. The light enters as the squared cosine of
    // the angle to the sun, with directions facing away cut to 0, and a small bluish base is
    // added.
    const std::string sunSky =
        "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\nout vec3 "
        "dir;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; dir = _glesVertex.xyz; }\n#endif\n"
        "#ifdef FRAGMENT\nprecision highp float;\nuniform vec4 _WorldSpaceLightPos0;\nuniform vec4 "
        "_LightColor0;\n"
        "in vec3 dir;\nout vec4 fragColor;\nvoid main() {\n"
        "  float s = max(dot(normalize(dir), _WorldSpaceLightPos0.xyz), 0.0);\n"
        "  fragColor = vec4(_LightColor0.rgb * s * s + vec3(0.05, 0.05, 0.15), 1.0); }\n#endif\n";
    Shader* shader = scene.Keep(MakeSkyShaderFromPrograms("Test/SunSky", {sunSky}, false));
    Material* sky = scene.Keep(Material::CreateMaterial(shader, 0));
    settings->SetSkyboxMaterialID(sky->GetInstanceID());

    // Without a sun: the base colour only.
    ASSERT_EQ(nullptr, settings->GetSun());
    RenderOneFrame();
    // With a black light the base alone is left: 0.05 * 255 = 12.75 gives 13, and 0.15 * 255 =
    // 38.25 gives 38.
    ExpectPixel(Read(*target), 128, 128, 13, 13, 38, "no sun");

    GameObject* sunObject = MakeObject("Sun", {"Transform", "Light"});
    scene.Keep(sunObject);
    Light* sun = sunObject->QueryComponent<Light>();
    sun->SetType(kLightDirectional);
    sun->SetColor(ColorRGBAf(1.0f, 0.75f, 0.25f, 1.0f));
    // The colour that reaches the shader is the light's colour times this, so (1, 0.75, 0.25)
    // becomes (0.8, 0.6, 0.2), as checked further down.
    sun->SetIntensity(0.8f);
    // Turned so that its transform takes (0, 0, -1) to the camera's view axis, a little up and right.
    Quaternionf rotation;
    ASSERT_TRUE(
        LookRotationToQuaternion(Normalize(Vector3f(-0.3f, -0.2f, -1.0f)), Vector3f(0, 1, 0), &rotation));
    sunObject->GetTransform()->SetRotation(rotation);
    // No sun named: the brightest directional light of the scene is the sun.
    ASSERT_EQ(0, settings->GetSunID());
    // Checked before the frame is drawn, so a wrong choice of light fails here and not only as a
    // differing image.
    ASSERT_EQ(sun, settings->GetSun());
    RenderOneFrame();
    CompareWithGolden(Read(*target), "ForwardFrameSkyboxSun.png");

    // A named sun wins over a brighter directional light.
    GameObject* lampObject = MakeObject("Lamp", {"Transform", "Light"});
    scene.Keep(lampObject);
    Light* lamp = lampObject->QueryComponent<Light>();
    lamp->SetType(kLightDirectional);
    lamp->SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // At intensity 4 the green lamp outshines the sun, so without the ID set below it would be
    // chosen as the brightest.
    lamp->SetIntensity(4.0f);
    settings->SetSunID(sun->GetInstanceID());
    ASSERT_EQ(sun, settings->GetSun());
    RenderOneFrame();
    const imagediff::Image image = Read(*target);
    // The same stored image as before the lamp was added: the lamp must not change the sky.
    CompareWithGolden(image, "ForwardFrameSkyboxSun.png");
    // The value is read from the device after the frame, at the slot found by name, so it is what
    // the sky pass was given.
    const Vector4f& lightColor = GetGfxDevice()
                                     .GetBuiltinParamValues()
                                     .vectors[FindBuiltinShaderParam(kBuiltinVector, "_LightColor0")];
    EXPECT_NEAR(lightColor.x, 0.8f, 1e-5f);
    EXPECT_NEAR(lightColor.y, 0.6f, 1e-5f);
    EXPECT_NEAR(lightColor.z, 0.2f, 1e-5f);

    // While a reflection probe renders its faces the sky's light is black (the sun keeps its direction).
    static Vector4f s_ProbeLight, s_ProbeDirection;
    // The three probe steps are replaced, so no cube is rendered. The first one records what the
    // sky lighting would be while faces render, using statics because the lambda captures nothing.
    ReflectionProbeStepHooks hooks;
    hooks.renderFaces = [](ReflectionProbe&, int32_t)
    {
        GfxDevice& device = GetGfxDevice();
        SetupSkyboxLighting(device);
        const auto& values = device.GetBuiltinParamValues();
        s_ProbeLight = values.vectors[FindBuiltinShaderParam(kBuiltinVector, "_LightColor0")];
        s_ProbeDirection = values.vectors[FindBuiltinShaderParam(kBuiltinVector, "_WorldSpaceLightPos0")];
    };
    hooks.convolve = [](ReflectionProbe&) {};
    hooks.finish = [](ReflectionProbe&) {};
    SetReflectionProbeStepHooks(hooks);
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    // A reference into the current quality level. Its realtime probe switch is turned on for this
    // check and put back afterwards.
    QualitySetting& level = quality->GetLevels()[(size_t)quality->GetCurrentIndex()];
    const bool realtime = level.realtimeReflectionProbes;
    level.realtimeReflectionProbes = true;
    GameObject* probeObject = MakeObject("Probe", {"Transform", "ReflectionProbe"});
    scene.Keep(probeObject);
    ReflectionProbe* probe = probeObject->QueryComponent<ReflectionProbe>();
    probe->m_Mode = 1;
    // Filled with a value that lighting would not give. Zeros below then prove that the step ran
    // and wrote black.
    s_ProbeLight = Vector4f(9, 9, 9, 9);
    GetReflectionProbesPtr()->RenderProbe(*probe, 2, 0, false);
    // By the end of this update the replaced step has run, and its recorded values can be checked.
    GetReflectionProbesPtr()->Update();
    // The default steps are put back, so later probes do not call the lambdas of this test.
    SetReflectionProbeStepHooks(ReflectionProbeStepHooks());
    level.realtimeReflectionProbes = realtime;
    EXPECT_EQ(s_ProbeLight.x, 0.0f);
    EXPECT_EQ(s_ProbeLight.y, 0.0f);
    EXPECT_EQ(s_ProbeLight.z, 0.0f);
    // The probe turns off the light's colour and not its direction. The expected z is 1 /
    // sqrt(0.09 + 0.04 + 1), about 0.94.
    EXPECT_NEAR(s_ProbeDirection.z, Normalize(Vector3f(0.3f, 0.2f, 1.0f)).z, 1e-4f);
    EXPECT_FALSE(ReflectionProbes::IsRenderingFaces());
    // The scene's clean-up resets the sky material but not the sun, so the ID is cleared here
    // before the sun is destroyed.
    settings->SetSunID(0);
}

// A grab pass takes its texture from the temporary render-texture pool and gives it back when the camera's
// rendering ends: the next frame's grab of the same size reuses it, and no device surface is made per grab.
TEST(ForwardFrameSkybox, AGrabPassBorrowsItsTextureFromThePool)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(nullptr, settings);
    ASSERT_NE(nullptr, pool);
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    scene.KeepCamera(MakeCamera("Grab", *target, 0, 1, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f)));
    // The grab comes first in the shader text and takes the image as it is before the sky pass
    // covers it.
    Shader* shader = scene.Keep(MakeSkyShaderFromPrograms("Test/GrabSky", {FlatGlsl(0.0f, 0.5f, 1.0f)}, false,
                                                          "GrabPass { }\n"));
    Material* sky = scene.Keep(Material::CreateMaterial(shader, 0));
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    const FastPropertyName grabName("_GrabTexture");
    // Finds the grabbed texture through the global shader property and gives null when the
    // property is not set or names something other than a render texture. It is called after each
    // frame to compare the two.
    auto grabbed = [&]() -> RenderTexture*
    {
        const ShaderPropertySheet& globals = GetGlobalShaderState().properties;
        const int32_t i = globals.FindProperty(kShaderPropTexture, grabName);
        if (i < 0)
            return nullptr;
        // The property holds a texture ID and not a pointer, so the object is looked up from it.
        const auto* value = static_cast<const ShaderSheetTextureValue*>(globals.GetValue(i));
        return dynamic_cast<RenderTexture*>(FindTextureByID(TextureID(value->textureID)));
    };
    RenderOneFrame();
    RenderTexture* first = grabbed();
    ASSERT_NE(nullptr, first) << "the grab's texture is a pooled render texture";
    EXPECT_STREQ("GrabPass Temp", first->GetName());
    EXPECT_EQ(kSize, first->GetDataWidth());
    // The global property still names the texture at this point. Giving it back to the pool frees
    // it for reuse without destroying it.
    EXPECT_FALSE(pool->IsTaken(first->GetInstanceID())) << "given back at the end of the camera's rendering";
    // Noted after the first frame, which may have had to make the texture. The second frame must
    // not add to it.
    const int32_t created = pool->GetCreatedCount();
    RenderOneFrame();
    EXPECT_EQ(first, grabbed()) << "the next frame's grab reuses the same texture";
    EXPECT_EQ(created, pool->GetCreatedCount());
    // A colour of 0, 0.5, 1 shows that the pass after the grab still reached the camera's target
    // and not the grab texture.
    ExpectPixel(Read(*target), 128, 128, 0, 128, 255, "the sky pass after the grab");
}

// The sphere is the subdivided octahedron with extra rows near the horizon, every vertex on the unit sphere.
TEST(ForwardFrameSkybox, SphereVerticesLieOnTheUnitSphere)
{
    // Room for 30000 vertices of three floats. The capacity is passed along with the pointer and
    // is counted in vertices.
    std::vector<float> positions(30000 * 3);
    uint32_t count = 0;
    BuildSkyboxSpherePositions(positions.data(), 30000, count);
    // Eight octahedron faces split three times give 8 * 64 triangles of three vertices, 1536 in
    // all. The count has to be larger, because the rows near the horizon are added to that.
    ASSERT_GT(count, 8u * 64u * 3u);
    // The vertices form a plain triangle list, so a remainder would mean a broken triangle.
    EXPECT_EQ(0u, count % 3u);
    int32_t nearHorizon = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x = positions[i * 3], y = positions[i * 3 + 1], z = positions[i * 3 + 2];
        EXPECT_NEAR(1.0f, std::sqrt(x * x + y * y + z * z), 1e-4f);
        // On a sphere the band between y = -0.25 and 0.25 holds exactly a quarter of the surface.
        // More than a quarter of the vertices in it means that they are denser there than an even
        // spread.
        nearHorizon += std::fabs(y) < 0.25f ? 1 : 0;
    }
    EXPECT_GT(nearHorizon, (int32_t)count / 4) << "the horizon has the most detail";
}

// A camera that renders itself again from "OnPreRender" gets the warning and the nested render does nothing.
TEST(ForwardFrameCamera, RenderingFromARenderingCameraWarnsAndDoesNothing)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Recursive", *target, 0, 2, ColorRGBAf(0, 0, 0, 1)));
    PreRenderAction* action = camera->GetGameObject().QueryComponent<PreRenderAction>();
    // Starts a second cull and render of the same camera while the outer one is still in its
    // pre-render message.
    action->m_Action = [camera] { RenderManager::CullAndRender(*camera); };
    // The capture starts after the set-up, so the count below covers the messages of this one
    // frame.
    objects_test::LogCapture log;
    RenderOneFrame();
    EXPECT_EQ(1, action->m_Calls) << "the nested render sends no messages";
    const char* warning = "Attempting to render from a camera that is currently rendering. Create a copy of the "
                          "camera (Camera.CopyFrom) if you wish to do this.";
    ASSERT_EQ(1u, log.CountExact(warning));
    // The warning is logged with the camera as its object, so it can be traced to the camera that
    // caused it.
    EXPECT_EQ(camera->GetInstanceID(), log.Find(warning)->instanceID);
    // The nested attempt must not leave the camera marked as rendering, or its next frame would be
    // refused too.
    EXPECT_FALSE(camera->IsRendering());
}

namespace
{
struct PathCase
{
    const char* name;
    // As the rows show, 0 is vertex lit, 1 forward, 2 legacy deferred and 3 deferred shading.
    int32_t path;
    bool orthographic;
    bool deferredSupport;
    int32_t expected;
};
// A wanted combination of path, HDR and quality anti-aliasing, with the two answers that the
// camera should give for it.
struct HDRCase
{
    const char* name;
    int32_t path;
    bool hdr;
    int32_t antiAliasing;
    // Whether the device is made to offer the half-float render-texture format that HDR needs.
    bool halfFormat;
    bool expected;
    int32_t samples;
};
} // namespace

TEST(ForwardFrameCamera, RenderingPathHDRAndAntiAliasingDecisions)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Decisions", *target, 0, 4, ColorRGBAf(0, 0, 0, 1)));
    // The target is taken away again, because a target texture brings its own sample count and
    // would hide the decisions made from the quality level.
    camera->SetTargetTextureID(0);
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, since the test changes many fields. The last line of the test puts them back in
    // one step.
    const GraphicsCaps saved = caps;
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    QualitySetting& level = quality->GetLevels()[(size_t)quality->GetCurrentIndex()];
    const int32_t savedAntiAliasing = level.antiAliasing;

    // A deferred path falls back to forward when the device lacks support or the camera is
    // orthographic, and so does a number outside the known paths. Vertex lit and forward stay as
    // asked.
    const PathCase paths[] = {
        {"vertex lit stays", 0, false, true, 0},
        {"forward stays", 1, false, true, 1},
        {"deferred shading with support", 3, false, true, 3},
        {"deferred shading without support renders forward", 3, false, false, 1},
        {"legacy deferred without support renders forward", 2, false, false, 1},
        {"orthographic deferred renders forward", 3, true, true, 1},
        {"out of range renders forward", 7, false, true, 1},
    };
    for (const PathCase& c : paths)
    {
        // One value sets both flags, so the same column serves the two deferred kinds.
        caps.hasDeferredShading = caps.hasLightPrepass = c.deferredSupport;
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        EXPECT_EQ(c.expected, camera->CalculateRenderingPath()) << c.name;
    }
    camera->SetOrthographic(false);
    // The player settings' default path for -1.
    camera->SetRenderingPath(-1);
    // The support flags are still on from the last row, so a default of 3 is kept. Other defaults
    // give forward.
    EXPECT_EQ(GetPlayerSettingsPtr()->GetMobileRenderingPath() == 3 ? 3 : 1, camera->CalculateRenderingPath());

    // On the forward path anti-aliasing wins over HDR: quality 4 gives four samples and no HDR.
    // Deferred shading is the reverse, keeping HDR and giving one sample. Without HDR in play the
    // forward path simply takes the quality level's count.
    const HDRCase hdr[] = {
        {"forward HDR without anti-aliasing", 1, true, 0, true, true, 1},
        {"forward HDR with quality anti-aliasing 4 renders without HDR", 1, true, 4, true, false, 4},
        {"deferred shading keeps HDR with anti-aliasing", 3, true, 4, true, true, 1},
        {"no HDR asked", 1, false, 0, true, false, 1},
        {"no half-float render textures", 1, true, 0, false, false, 1},
        {"quality anti-aliasing 2 on forward", 1, false, 2, true, false, 2},
    };
    // Both deferred flags are on for the table, so its deferred row tests anti-aliasing and not
    // missing support.
    caps.hasDeferredShading = caps.hasDeferredHDR = true;
    for (const HDRCase& c : hdr)
    {
        // Just the one format bit is set or cleared. The other formats stay as the device reported
        // them.
        caps.renderTextureFormatMask = c.halfFormat ? (saved.renderTextureFormatMask | 4u) : (saved.renderTextureFormatMask & ~4u);
        camera->SetRenderingPath(c.path);
        camera->SetHDR(c.hdr);
        // Written through the reference into the current level, so the camera reads it on its next
        // question.
        level.antiAliasing = c.antiAliasing;
        EXPECT_EQ(c.expected, camera->CalculateUsingHDR()) << c.name;
        EXPECT_EQ(c.samples, camera->GetAntiAliasingSamples()) << c.name;
    }
    // Deferred shading without HDR support for it renders without HDR.
    caps.renderTextureFormatMask = saved.renderTextureFormatMask | 4u;
    camera->SetRenderingPath(3);
    camera->SetHDR(true);
    level.antiAliasing = 0;
    // Nothing but this flag changes between the two checks that follow, so the difference in the
    // answers comes from it alone.
    caps.hasDeferredHDR = false;
    EXPECT_FALSE(camera->CalculateUsingHDR()) << "deferred shading without deferred HDR";
    caps.hasDeferredHDR = true;
    EXPECT_TRUE(camera->CalculateUsingHDR()) << "deferred shading with deferred HDR";

    // The device's anti-aliasing flags are read before the quality level's value.
    struct SampleCase
    {
        const char* name;
        bool resolvable;
        bool prefersNone;
        int32_t samples;
    };
    // Quality asks for four samples in all three rows. It gets them where targets can be resolved
    // and the device does not prefer otherwise, and one refusal is enough to drop to 1.
    const SampleCase samples[] = {
        {"resolvable, quality wanted", true, false, 4},
        {"image-effect targets cannot be resolved", false, false, 1},
        {"the device prefers no quality anti-aliasing", true, true, 1},
    };
    camera->SetRenderingPath(1);
    level.antiAliasing = 4;
    for (const SampleCase& c : samples)
    {
        caps.canResolveAntiAliasedImageTargets = c.resolvable;
        caps.prefersNoQualityAntiAliasing = c.prefersNone;
        EXPECT_EQ(c.samples, camera->GetAntiAliasingSamples()) << c.name;
    }
    caps.canResolveAntiAliasedImageTargets = saved.canResolveAntiAliasedImageTargets;
    caps.prefersNoQualityAntiAliasing = saved.prefersNoQualityAntiAliasing;
    // A target texture gives its own sample count.
    camera->SetRenderingPath(1);
    camera->SetTargetTextureID(target->GetInstanceID());
    // The quality level still asks for 4 here, so the texture's own count has to come from the
    // texture.
    EXPECT_EQ(target->GetAntiAliasing(), camera->GetAntiAliasingSamples());
    // The quality level is not part of the saved capabilities and is put back separately.
    level.antiAliasing = savedAntiAliasing;
    caps = saved;
}

// Target activation: the viewport follows the mip, the back buffer takes the rendering camera's pixel rect,
// a bind consumes the surfaces' pending load actions.
TEST(ForwardFrameTargets, ViewportFollowsTheMipAndABindConsumesPendingLoadActions)
{
    TestScene scene;
    RenderTexture* mipped = scene.Keep(CreateObjectOfClass<RenderTexture>());
    mipped->SetWidth(kSize);
    mipped->SetHeight(kSize);
    // Set before Create, because the surfaces made there have to include the smaller levels.
    mipped->SetMipMap(true);
    ASSERT_TRUE(mipped->Create());
    GfxDevice& device = GetGfxDevice();
    struct MipCase
    {
        int32_t mip;
        int32_t size;
    };
    // The side is halved per mip: 256 at mip 0 and 256 / 8 = 32 at mip 3. Mip 20 lies far past the
    // end of the chain, where halving would give 0, so the size is held at 1.
    for (const MipCase& c : {MipCase{0, 256}, MipCase{3, 32}, MipCase{20, 1}})
    {
        ASSERT_TRUE(RenderTexture::SetActive(mipped, c.mip));
        EXPECT_EQ(c.size, device.GetViewport().width) << "mip " << c.mip;
        EXPECT_EQ(c.size, device.GetViewport().height) << "mip " << c.mip;
    }
    RenderTexture* plain = scene.Keep(MakeTarget());
    // Asks for mip 2 of a texture that has no mip maps. The request still succeeds, and the
    // viewport below is full size instead of 64.
    ASSERT_TRUE(RenderTexture::SetActive(plain, 2));
    EXPECT_EQ(kSize, device.GetViewport().width) << "no mip maps: mip 0";
    EXPECT_EQ(plain, RenderTexture::GetActive(0));

    // Stands for actions that someone has set for the next bind. The bind must take them once and
    // put both back to 0, or they would apply again later.
    plain->GetColorSurface()->loadAction = 1;
    plain->GetColorSurface()->storeAction = 1;
    // The texture is active already, so this shows that even a repeated bind uses the actions up.
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    EXPECT_EQ(0u, plain->GetColorSurface()->loadAction) << "the bind consumed it";
    EXPECT_EQ(0u, plain->GetColorSurface()->storeAction);

    // The back buffer while a camera renders: that camera's pixel rect.
    Camera* camera = scene.KeepCamera(MakeCamera("Viewport", *plain, 0, 4, ColorRGBAf(0, 0, 0, 1)));
    camera->SetTargetTextureID(0);
    // The right half of the screen, so the camera's rectangle differs from the full one in both
    // its start and its width.
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    // Starts at zero, so an action that did not run would fail the width and height checks below.
    RectInt seen{};
    // Switches to the back buffer while the camera is rendering and notes the viewport at once,
    // before later steps can change it. The captured variables live until the render below has
    // returned.
    camera->GetGameObject().QueryComponent<PreRenderAction>()->m_Action = [&seen, &device]
    {
        RenderTexture::SetActive(nullptr);
        seen = device.GetViewport();
    };
    CameraCullingData data;
    // Render works on the result of a cull, so the cull comes first and fills the data passed on.
    camera->Cull(data);
    camera->Render(data, 4);
    const RectInt expected = RectToRectInt(camera->GetPixelRect());
    EXPECT_EQ(expected.x, seen.x);
    EXPECT_EQ(expected.width, seen.width);
    EXPECT_EQ(expected.height, seen.height);
    RenderTexture::SetActive(nullptr);
}

// The realtime GI runtime's per-camera step runs after each camera that renders: an enabled one, or a
// disabled one rendered with the even-if-disabled flag; a disabled camera without it does not render.
TEST(ForwardFrameCamera, TheGIRuntimesPerCameraStepFollowsEachCameraThatRenders)
{
    // Replaces the GI runtime and records which cameras reach the per-camera step. The other
    // functions do nothing, or answer false where they return a value.
    struct CountingGI final : IEnlighten
    {
        bool UpdateRendererEmission(BaseRenderer&, const float (&)[4]) override { return false; }
        bool QueueRendererMaterialUpdate(int32_t) override { return false; }
        void OnSceneLoaded(int32_t) override {}
        void SyncSceneData(const std::string&) override {}
        void QueueAllMaterialUpdates() override {}
        void PostRenderCamera(Camera& camera) override { seen.push_back(&camera); }
        std::vector<Camera*> seen;
    };
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("GIStep", *target, 0, 1, ColorRGBAf(0, 0, 0, 1)));
    // Kept so that it can be put back. The replacement is a local object and must not stay
    // installed after the test.
    IEnlighten* const previous = GetEnlightenModule();
    CountingGI gi;
    SetEnlightenModule(&gi);
    struct StepCase
    {
        const char* name;
        bool enabled;
        uint32_t flags;
        size_t steps;
    };
    // A disabled camera reaches the step when the flag is given and not otherwise, so the step has
    // to follow the render and not the enabled state.
    const StepCase cases[] = {
        {"an enabled camera", true, 0, 1},
        {"a disabled camera", false, 0, 0},
        {"a disabled camera rendered even if disabled", false, kRenderEvenIfDisabled, 1},
    };
    for (const StepCase& c : cases)
    {
        // One recorder serves the three cases, so it is emptied before each of them.
        gi.seen.clear();
        camera->SetEnabled(c.enabled);
        // Culled even when disabled, so that the render itself decides.
        CullingRequest request;
        request.camera = camera;
        request.flags = kCullEvenWhenDisabled;
        CameraCullingData data;
        camera->CustomCull(request, data);
        // If the cull had been skipped, a missing step would say nothing about the render's own
        // decision.
        ASSERT_TRUE(data.culled) << c.name;
        camera->Render(data, c.flags);
        EXPECT_EQ(c.steps, gi.seen.size()) << c.name;
        // The list is empty for the disabled camera, and reading its front would then be
        // undefined.
        if (!gi.seen.empty())
        {
            EXPECT_EQ(camera, gi.seen.front()) << c.name;
        }
    }
    SetEnlightenModule(previous);
    camera->SetEnabled(true);
}

// A deferred camera renders a depth texture of its own, unless the device reads depth from the G-buffer:
// then not even one the camera asked for; the forward path ignores that flag.
TEST(ForwardFrameCamera, DeferredCamerasRenderADepthTextureUnlessTheGBufferGivesDepth)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("DeferredDepth", *target, 0, 2, ColorRGBAf(0, 0, 0, 1)));
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    // Without support the camera would fall back to forward, and the deferred rows would test the
    // wrong path.
    caps.hasDeferredShading = caps.hasLightPrepass = true;
    struct DepthCase
    {
        const char* name;
        int32_t path;
        bool fromGBuffer;
        uint32_t asked;
        bool rendered;
    };
    // The second and third rows differ in what was asked for, and neither renders a texture, so
    // the G-buffer flag outweighs the request. The fourth row has the same flag and request on the
    // forward path and does render one.
    const DepthCase cases[] = {
        {"deferred adds the depth texture", 3, false, 0, true},
        {"the G-buffer gives depth", 3, true, 0, false},
        {"the G-buffer gives depth, asked for one", 3, true, kDepthTextureDepth, false},
        {"forward asked for one", 1, true, kDepthTextureDepth, true},
        {"forward asked for none", 1, false, 0, false},
    };
    for (const DepthCase& c : cases)
    {
        caps.readsDepthFromGBuffer = c.fromGBuffer;
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.asked);
        // Makes sure that the row runs on the path it names before its result is judged.
        ASSERT_EQ(c.path, camera->CalculateRenderingPath()) << c.name;
        CameraCullingData data;
        camera->Cull(data);
        // Camera-sized temporary textures take the size of the render manager's current camera.
        GetRenderManager()->SetCurrentCameraID(camera->GetInstanceID());
        camera->RenderDepthTextures(data, data.GetSharedRendererScene(), camera->GetCameraMatrices());
        EXPECT_EQ(c.rendered, camera->GetDepthTexture() != nullptr) << c.name;
        // Gives the depth texture back, so one left from this row cannot make the next row look as
        // if it had rendered its own.
        camera->ReleaseTemporaryTextures();
    }
    caps = saved;
    // The current camera was set by hand for the size of the temporary textures. It is cleared
    // before the camera is destroyed.
    GetRenderManager()->SetCurrentCameraID(0);
    camera->SetDepthTextureMode(0);
    RenderTexture::SetActive(nullptr);
}

// A standalone render draws a disabled camera now and puts the device state back.
// A camera without a target texture draws into target buffers of its own (and stays with the on-screen
// cameras); when their surfaces go the camera forgets them, with the error for buffers set that way, while
// a target-texture camera forgets its texture's surfaces silently and draws again once it is re-created.
TEST(ForwardFrameTargets, TargetBuffersAreDrawnIntoAndForgottenWhenTheirSurfacesGo)
{
    TestScene scene;
    RenderTexture* buffers = scene.Keep(MakeTarget());
    RenderTexture* texture = scene.Keep(MakeTarget());
    // Built directly and not with MakeCamera, because this camera must not have a target texture.
    GameObject* object = MakeObject("Buffers", {"Transform", "PreRenderAction", "Camera"});
    Camera* camera = scene.KeepCamera(object->QueryComponent<Camera>());
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    RenderSurface* color = buffers->GetColorSurface();
    const int32_t owner = buffers->GetInstanceID();
    // One colour surface with the ID of the render texture that owns it, and the depth surface of
    // the same texture. The owner's ID comes back below as the way to name where a surface
    // belongs.
    camera->SetTargetBuffers(0, &color, &owner, 1, buffers->GetDepthSurface());
    Camera* other = scene.KeepCamera(MakeCamera("Texture", *texture, 0, 2, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f)));
    // Compared as a whole list: the camera with the texture is in it, and the camera with buffers
    // is not.
    EXPECT_EQ(std::list<int32_t>{other->GetInstanceID()}, GetRenderManager()->GetOffScreenCameraIDs());
    const std::list<int32_t>& onScreen = GetRenderManager()->GetOnScreenCameraIDs();
    EXPECT_NE(onScreen.end(), std::find(onScreen.begin(), onScreen.end(), camera->GetInstanceID()));
    // Without a target texture the size has to come from the buffers, not from the screen.
    EXPECT_EQ(kSize, (int32_t)camera->GetPixelRect().width) << "the buffer's size";
    EXPECT_EQ(texture->GetColorSurface(), other->GetTargetColorBuffer(0)) << "a target texture sets its surfaces";
    EXPECT_EQ(texture->GetInstanceID(), other->GetTargetBufferOwner(0));

    RenderOneFrame();
    // The two cameras use different colours, so drawing into the wrong target would be seen in
    // both images.
    ExpectPixel(Read(*buffers), 128, 128, 0, 255, 0, "the buffers' camera");
    ExpectPixel(Read(*texture), 128, 128, 255, 0, 255, "the texture's camera");

    const std::string bufferError =
        "Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!";
    {
        // The capture lives in its own block, so the silent release further down is judged by a
        // fresh one.
        objects_test::LogCapture log;
        buffers->Release();
        ASSERT_EQ(1u, log.CountExact(bufferError));
        EXPECT_EQ(camera->GetInstanceID(), log.Find(bufferError)->instanceID);
    }
    // The surface pointers are cleared, so the camera does not hold surfaces that are gone. The
    // count of colour buffers stays at 1.
    EXPECT_EQ(nullptr, camera->GetTargetColorBuffer(0));
    EXPECT_EQ(nullptr, camera->GetTargetDepthBuffer());
    EXPECT_EQ(1, camera->GetTargetColorBufferCount());
    {
        objects_test::LogCapture log;
        texture->Release();
        EXPECT_EQ(0u, log.Count("Releasing render texture"));
    }
    EXPECT_EQ(nullptr, other->GetTargetColorBuffer(0));
    // The surfaces are forgotten, but the texture's ID is kept, and through it the next frame can
    // find the texture again.
    EXPECT_EQ(texture->GetInstanceID(), other->GetTargetTextureID()) << "a release keeps the target texture";

    // A new colour, so the image below cannot be mistaken for what was drawn before the release.
    other->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // The test does not call Create again: rendering the camera is what brings the released
    // texture's surfaces back.
    RenderOneFrame();
    ExpectPixel(Read(*texture), 128, 128, 0, 0, 255, "the re-created target texture");
}

TEST(ForwardFrameCamera, StandaloneRenderDrawsADisabledCameraAndRestoresTheDeviceState)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Standalone", *target, 0, 2, ColorRGBAf(0.0f, 1.0f, 0.5f, 1.0f)));
    // A normal frame would skip this camera, so whatever appears in the target comes from the
    // standalone call.
    camera->SetEnabled(false);
    RenderTexture::SetActive(nullptr);
    GfxDevice& device = GetGfxDevice();
    // Unlike the target's 256 by 256 and off the origin, so a viewport left over from the render
    // is told apart from the restored one.
    const RectInt viewport{3, 4, 50, 60};
    device.SetViewport(viewport);
    camera->StandaloneRender(kRenderSetTargetAndViewport, nullptr, -1);
    EXPECT_EQ(viewport.x, device.GetViewport().x);
    EXPECT_EQ(viewport.width, device.GetViewport().width);
    EXPECT_EQ(viewport.height, device.GetViewport().height);
    // The standalone render sends the usual camera message, once.
    EXPECT_EQ(1, camera->GetGameObject().QueryComponent<PreRenderAction>()->m_Calls);
    ExpectPixel(Read(*target), 128, 128, 0, 255, 128, "standalone render");
}

// What the start-up and the scene load set up: the render settings' managers, the quality level's level
// of detail, and the built-in effect materials made from the graphics settings' entries.
TEST(ForwardFrameCamera, StartupManagersQualityLevelOfDetailAndBuiltinEffectMaterials)
{
    // The tests use these managers through plain pointers, so a null here points to the start-up
    // rather than to the code under test.
    EXPECT_NE(nullptr, GetLightManagerPtr());
    EXPECT_NE(nullptr, GetReflectionProbesPtr());
    EXPECT_NE(nullptr, GetLightProbeProxyVolumeManagerPtr());
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    // The LOD manager has to carry the values of the current quality level after the start-up.
    EXPECT_FLOAT_EQ(quality->GetCurrent().lodBias, GetLODGroupManager().GetLODBias());
    // The larger of the two limits applies: the level's own setting cannot go below the level that
    // was stripped.
    EXPECT_EQ(std::max(quality->GetCurrent().maximumLODLevel, quality->GetStrippedMaximumLODLevel()),
              GetLODGroupManager().GetMaximumLODLevel());

    TestScene scene;
    Shader* six = scene.Keep(MakeSkyShader("Test/SixPassEffect", kFaceColours));
    Shader* one = scene.Keep(MakeSkyShader("Test/OnePassEffect", {ColorRGBAf(1, 1, 1)}));
    // A fresh entry names no shader, which is the first case below. The slot is where a made
    // material is remembered between calls.
    BuiltinShaderSettings entry;
    Material* slot = nullptr;
    EXPECT_EQ(nullptr, PrepareBuiltinShaderMaterial(entry, slot, 1, 61)) << "no shader, no material";
    entry.m_Shader.ref = PPtr<Object>::FromInstanceID(six->GetInstanceID());
    {
        objects_test::LogCapture log;
        // The shader has six passes and seven are asked for, so the call logs the error, gives
        // null and leaves the slot empty.
        EXPECT_EQ(nullptr, PrepareBuiltinShaderMaterial(entry, slot, 7, 61));
        EXPECT_EQ(1u, log.CountExact("This custom render path shader needs to have at least 7 passes."));
        EXPECT_EQ(nullptr, slot);
    }
    Material* made = PrepareBuiltinShaderMaterial(entry, slot, 6, 61);
    ASSERT_NE(nullptr, made);
    // The slot is a plain local pointer, so the scene takes on destroying the material.
    scene.Keep(made);
    EXPECT_EQ(made, slot);
    EXPECT_EQ(six, made->GetShader());
    EXPECT_EQ(made, PrepareBuiltinShaderMaterial(entry, slot, 6, 61)) << "the slot's material is reused";
    entry.m_Shader.ref = PPtr<Object>::FromInstanceID(one->GetInstanceID());
    // The entry now names another shader. The material object stays the same one and only its
    // shader changes, so pointers to it remain good.
    EXPECT_EQ(made, PrepareBuiltinShaderMaterial(entry, slot, 1, 61));
    EXPECT_EQ(one, made->GetShader()) << "a changed entry gives the slot's material its shader";
}

// The cubemap render's target checks, each failure with its error and false.
namespace
{
// Compares the 16 elements one by one, so a failure names the element that differs. Values are
// compared as nearly equal floats.
void ExpectSameMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.GetPtr()[i], actual.GetPtr()[i]) << what << ", element " << i;
}
} // namespace

// The device matrix scopes put back what they found (the world matrix after the view, which resets it),
// and the pixel orthographic set-ups cover their rectangle, shifted by half a texel where the device asks.
TEST(ForwardFrameCamera, DeviceMatrixScopesAndPixelOrthographicSetUps)
{
    // World, view and projection are given three different matrices, so one restored in another's
    // place does not go unnoticed.
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // Set last, because setting the view resets the world matrix.
    device.SetWorldMatrix(world);
    const Rectf rect{10.0f, 20.0f, 100.0f, 50.0f};
    {
        // Saves on construction and puts the matrices back at the closing brace, so the checks
        // that need the changed state stand inside the block.
        SavedDeviceMatrices saved(device);
        // The third argument also sets the view to identity, and the fourth says whether the
        // target is flipped.
        LoadPixelOrthoProjection(rect, device, true, false);
        device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        ExpectSameMatrix(GetOrthoMatrixForRect(rect), device.GetProjectionMatrix(), "pixel ortho");
        ExpectSameMatrix(Matrix4x4f(Matrix4x4f::kIdentity), device.GetViewMatrix(), "identity view");
    }
    ExpectSameMatrix(projection, device.GetProjectionMatrix(), "projection back");
    ExpectSameMatrix(view, device.GetViewMatrix(), "view back");
    ExpectSameMatrix(world, device.GetWorldMatrix(), "world back after the view");
    {
        // This scope covers view and projection and leaves the world matrix out, so the world is
        // not compared after it.
        SavedDeviceViewProjectionMatrices saved(device);
        LoadPixelOrthoProjection(rect, device, false, false);
        ExpectSameMatrix(view, device.GetViewMatrix(), "the view stays without the flag");
        // The call above left the view alone. It is changed here so that the scope has a view to
        // put back.
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    }
    ExpectSameMatrix(projection, device.GetProjectionMatrix(), "projection back");
    ExpectSameMatrix(view, device.GetViewMatrix(), "view back");

    // Half a texel: x always left, y down, or up on a flipped target.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedOffset = caps.usesHalfTexelOffset;
    const Matrix4x4f plain = GetOrthoMatrixForRect(rect);
    struct TexelCase
    {
        bool offset;
        bool flipped;
        float dx, dy;
    };
    // A pixel of the 100 by 50 rectangle spans 2 / 100 = 0.02 in clip space across and 2 / 50 =
    // 0.04 upwards. Half a pixel is therefore 0.01 to the left and 0.02 down, or 0.02 up on a
    // flipped target.
    const TexelCase cases[] = {
        {false, false, 0.0f, 0.0f},
        {false, true, 0.0f, 0.0f},
        {true, false, -0.5f * plain.Get(0, 0), -0.5f * plain.Get(1, 1)},
        {true, true, -0.5f * plain.Get(0, 0), 0.5f * plain.Get(1, 1)},
    };
    for (const TexelCase& c : cases)
    {
        caps.usesHalfTexelOffset = c.offset;
        LoadPixelOrthoProjection(rect, device, true, c.flipped);
        // Column 3 holds the translation. The shift is added there and the scale stays as it is.
        EXPECT_FLOAT_EQ(plain.Get(0, 3) + c.dx, device.GetProjectionMatrix().Get(0, 3))
            << "offset " << c.offset << " flipped " << c.flipped;
        EXPECT_FLOAT_EQ(plain.Get(1, 3) + c.dy, device.GetProjectionMatrix().Get(1, 3))
            << "offset " << c.offset << " flipped " << c.flipped;
    }
    caps.usesHalfTexelOffset = savedOffset;

    // The viewport of a float rectangle is its rounded integer rectangle; the full screen covers the screen.
    SetViewportFromRect(device, Rectf{10.4f, 20.6f, 100.2f, 50.5f});
    const RectInt expected = RectToRectInt(Rectf{10.4f, 20.6f, 100.2f, 50.5f});
    EXPECT_EQ(expected.x, device.GetViewport().x);
    EXPECT_EQ(expected.y, device.GetViewport().y);
    EXPECT_EQ(expected.width, device.GetViewport().width);
    EXPECT_EQ(expected.height, device.GetViewport().height);
    // The screen size comes from a replaceable function, so the test can set a size of its own
    // without a real screen.
    CameraServices& services = GetCameraServices();
    const auto previous = services.getScreenSize;
    services.getScreenSize = [](int32_t& width, int32_t& height)
    {
        width = 300;
        height = 200;
    };
    SetFullScreenPixelOrtho(device);
    // Put back right after the one call that needs it, before anything else asks for the screen
    // size.
    services.getScreenSize = previous;
    EXPECT_EQ(0, device.GetViewport().x);
    EXPECT_EQ(300, device.GetViewport().width);
    EXPECT_EQ(200, device.GetViewport().height);
    // The corner opposite the origin, (300, 200), has to land at 1, 1 in clip space, which shows
    // that the projection spans the whole screen.
    const Vector3f corner = device.GetProjectionMatrix().MultiplyPoint3(Vector3f(300, 200, 0));
    EXPECT_FLOAT_EQ(1.0f, corner.x);
    EXPECT_FLOAT_EQ(1.0f, corner.y);
    ExpectSameMatrix(Matrix4x4f(Matrix4x4f::kIdentity), device.GetViewMatrix(), "identity view");
    // Leaves a viewport of the usual target size for the tests that follow.
    device.SetViewport(RectInt{0, 0, kSize, kSize});
}

namespace
{
// The six planes lie in consecutive vector slots, so the slot of plane 0 leads to the others. They
// are copied, because the device's values change during the test.
std::vector<Vector4f> DevicePlanes(GfxDevice& device)
{
    const int32_t first = FindBuiltinShaderParam(kBuiltinVector, "torvo_CameraWorldClipPlanes0");
    const Vector4f* vectors = device.GetBuiltinParamValues().vectors;
    return std::vector<Vector4f>(vectors + first, vectors + first + 6);
}

// Wipes the planes, so that finding the right ones later proves that somebody wrote them again.
void ClearDevicePlanes(GfxDevice& device)
{
    const int32_t first = FindBuiltinShaderParam(kBuiltinVector, "torvo_CameraWorldClipPlanes0");
    for (int i = 0; i < 6; ++i)
        device.GetBuiltinParamValues().vectors[first + i] = Vector4f(0, 0, 0, 0);
}

void ExpectSamePlanes(const std::vector<Vector4f>& expected, const std::vector<Vector4f>& actual,
                      const char* what)
{
    for (size_t i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(expected[i][c], actual[i][c]) << what << ", plane " << i << ", element " << c;
}
} // namespace

// The device's world clip planes follow its projection and view: a camera at (0, 0, 5) looking down -z
// with near 0.3 and far 100. The matrix scopes, the camera's shader values and the device state restore
// each leave the planes of the matrices they end with.
TEST(ForwardFrameCamera, TheDeviceFrustumPlanesFollowTheMatricesAndTheScopesPutThemBack)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, projection;
    // A view matrix moves the world and not the camera: shifting by -5 along z puts the camera at
    // z = 5.
    view.SetTranslate(Vector3f(0, 0, -5));
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // Called after both matrices are set, since the planes are made from the two together.
    UpdateDeviceFrustumPlanes(device);
    const std::vector<Vector4f> planes = DevicePlanes(device);
    const auto distance = [&](size_t plane, const Vector3f& p)
    { return planes[plane].x * p.x + planes[plane].y * p.y + planes[plane].z * p.z + planes[plane].w; };
    // With normals of length 1 the plane equation gives a distance in world units, which the near
    // and far checks below depend on.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(1.0f, Magnitude(Vector3f(planes[i].x, planes[i].y, planes[i].z)), 1e-5f) << "plane " << i;
    struct PointCase
    {
        Vector3f point;
        size_t outside; // the plane it lies outside of, 6 for none
    };
    // The planes come as left, right, bottom, top, near, far. At z = -5 the view is 10 deep and
    // reaches 10 * tan 30 = 5.8 to each side, so 20 is well outside. A point at 4.9 is 0.1 away,
    // before the near plane, and one at -96 is 101 away, past the far plane.
    const PointCase points[] = {
        {{0, 0, 0}, 6},   {{-20, 0, -5}, 0}, {{20, 0, -5}, 1}, {{0, -20, -5}, 2},
        {{0, 20, -5}, 3}, {{0, 0, 4.9f}, 4}, {{0, 0, -96}, 5},
    };
    for (const PointCase& c : points)
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(i == c.outside, distance(i, c.point) < 0.0f)
                << "point (" << c.point.x << ", " << c.point.y << ", " << c.point.z << "), plane " << i;
    // From z = 5 the near plane lies at 5 - 0.3 = 4.7 and the far plane at 5 - 100 = -95. The far
    // check allows more error because its distances are larger.
    EXPECT_NEAR(0.0f, distance(4, Vector3f(0, 0, 4.7f)), 1e-4f) << "the near plane lies 0.3 in front";
    EXPECT_NEAR(0.0f, distance(5, Vector3f(0, 0, -95)), 1e-2f) << "the far plane lies 100 in front";

    Matrix4x4f otherView;
    otherView.SetTranslate(Vector3f(3, 0, 0));
    const Rectf rect{0.0f, 0.0f, 64.0f, 64.0f};
    {
        // The planes are overwritten inside the block, so putting the matrices back is not enough:
        // the scope has to work the planes out again as well.
        SavedDeviceMatrices saved(device);
        LoadPixelOrthoProjection(rect, device, true, false);
        UpdateDeviceFrustumPlanes(device);
    }
    ExpectSamePlanes(planes, DevicePlanes(device), "after the matrix scope");
    {
        SavedDeviceViewProjectionMatrices saved(device);
        device.SetViewMatrix(otherView);
        UpdateDeviceFrustumPlanes(device);
    }
    ExpectSamePlanes(planes, DevicePlanes(device), "after the view and projection scope");

    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Planes", *target, 0, 2, ColorRGBAf(0, 0, 0, 1)));
    // The values are already right from the scope before, so they are wiped first. Otherwise the
    // check would pass even if the call wrote nothing.
    ClearDevicePlanes(device);
    // The camera is not placed at (0, 0, 5), yet the planes expected are those of that view, so
    // they come from the matrices set on the device.
    camera->SetCameraShaderParams(camera->GetCameraMatrices());
    ExpectSamePlanes(planes, DevicePlanes(device), "the camera's shader values");

    CameraDeviceState state;
    camera->SaveDeviceState(state);
    // Matrix and planes are both moved away from the saved state, so the restore has to bring back
    // the two together.
    device.SetViewMatrix(otherView);
    UpdateDeviceFrustumPlanes(device);
    camera->RestoreDeviceState(state);
    ExpectSamePlanes(planes, DevicePlanes(device), "the restored device state");
}

TEST(ForwardFrameCamera, RenderToCubemapChecksItsTarget)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Cube", *target, 0, 2, ColorRGBAf(0, 0, 0, 1)));
    Cubemap* unreadable = scene.Keep(CreateObjectOfClass<Cubemap>());
    ASSERT_TRUE(unreadable->InitTexture(16, 16, 5));
    // Turned off after the texture is set up, so the missing access is what the call complains
    // about.
    unreadable->SetIsReadable(false);
    Cubemap* wrongFormat = scene.Keep(CreateObjectOfClass<Cubemap>());
    ASSERT_TRUE(wrongFormat->InitTexture(16, 16, 4));
    // A material is an object but no kind of texture. It has to get the same error as a null
    // target.
    Material* notATexture = scene.Keep(Material::CreateEmpty());
    struct Case
    {
        Object* target;
        const char* error;
    };
    // The plain target is a render texture, but not a cube, so it gets its own message and not the
    // general one for objects that are no texture.
    const Case cases[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {wrongFormat, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {target, "Render texture must be a cubemap"},
        {notATexture, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        objects_test::LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(c.target, 63)) << c.error;
        // One message and no more: the call stops at the first check that fails.
        EXPECT_EQ(1u, log.CountExact(c.error)) << c.error;
    }
}

// A stored camera reads back with its fields; the type tree lists them in order at version 2 with the
// field-of-view and culling-mask flags.
TEST(CameraStorage, RoundTripKeepsTheStoredFieldsAndTheTypeTree)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    // Values are chosen apart from each other, so two fields swapped in storage would be caught.
    Camera* camera = scene.KeepCamera(MakeCamera("Stored", *target, 3, 2, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f)));
    camera->SetNormalizedViewportRect(Rectf{0.25f, 0.0f, 0.5f, 1.0f});
    camera->SetNear(0.5f);
    camera->SetFar(250.0f);
    camera->SetFieldOfView(45.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7.0f);
    camera->SetCullingMask(0x0000FF0Fu);
    camera->SetRenderingPath(3);
    camera->SetTargetDisplay(2);
    camera->SetHDR(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*camera, bytes, 0));
    // Made without a target texture, so the target found after reading comes from the stored
    // bytes.
    Camera* read = scene.KeepCamera(MakeObject("Read", {"Transform", "Camera"})->QueryComponent<Camera>());
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, 0));
    EXPECT_EQ(2u, read->GetClearFlags());
    EXPECT_FLOAT_EQ(0.3f, read->GetBackgroundColor().b);
    EXPECT_FLOAT_EQ(0.4f, read->GetBackgroundColor().a);
    EXPECT_FLOAT_EQ(0.25f, read->GetNormalizedViewportRect().x);
    EXPECT_FLOAT_EQ(0.5f, read->GetNormalizedViewportRect().width);
    EXPECT_FLOAT_EQ(0.5f, read->GetNear());
    EXPECT_FLOAT_EQ(250.0f, read->GetFar());
    EXPECT_FLOAT_EQ(45.0f, read->GetFieldOfView());
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_FLOAT_EQ(7.0f, read->GetOrthographicSize());
    EXPECT_FLOAT_EQ(3.0f, read->GetDepth());
    EXPECT_EQ(0x0000FF0Fu, read->GetCullingMask());
    EXPECT_EQ(3, read->GetRenderingPath());
    // The reference to the target is stored with the camera and leads back to the same texture
    // within this process.
    EXPECT_EQ(target->GetInstanceID(), read->GetTargetTextureID());
    EXPECT_EQ(2, read->GetTargetDisplay());
    EXPECT_TRUE(read->GetHDR());

    TypeTree tree;
    GenerateTypeTree(*camera, "Camera", tree);
    EXPECT_EQ(2, tree.Root()->m_Version);
    std::vector<std::string> names;
    // Walks the direct children of the root, so nested parts such as the members of a colour are
    // not collected.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        names.push_back(it.Name());
        if (names.back() == "field of view")
        {
            // The flag is masked out before comparing, so other flags on the field do not matter
            // here.
            EXPECT_EQ(2048u, it->m_MetaFlag & 2048u);
        }
        if (names.back() == "m_CullingMask")
        {
            // For the mask these flags sit on the first child of the field, not on the field
            // itself.
            EXPECT_EQ(0x400001u, it.FirstChild()->m_MetaFlag & 0x400001u);
        }
    }
    const std::vector<std::string> own = {"m_ClearFlags", "m_BackGroundColor", "m_NormalizedViewPortRect",
                                          "near clip plane", "far clip plane", "field of view", "orthographic",
                                          "orthographic size", "m_Depth", "m_CullingMask", "m_RenderingPath",
                                          "m_TargetTexture", "m_TargetDisplay", "m_TargetEye", "m_HDR",
                                          "m_OcclusionCulling", "m_StereoConvergence", "m_StereoSeparation",
                                          "m_StereoMirrorMode"};
    // Guards the next line, which steps back from the end by the length of the expected list.
    ASSERT_GE(names.size(), own.size());
    // Fields of the base classes come first, so the camera's own list is compared with the tail of
    // the names.
    EXPECT_EQ(own, std::vector<std::string>(names.end() - (std::ptrdiff_t)own.size(), names.end()));
}

namespace
{
// An alpha-blended vertex-colour program in the transparent queue, as canvas batches draw with.
Shader* MakeBlendedVertexColorShader()
{
    // The vertex colour goes straight through to the pixel, so the expected pixels follow from the
    // vertex colours and the blending alone.
    const std::string glsl = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nin vec4 _glesColor;\n"
                             "uniform mat4 glstate_matrix_mvp;\nout vec4 v_color;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }\n"
                             "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nin vec4 v_color;\n"
                             "out vec4 fragColor;\nvoid main() { fragColor = v_color; }\n#endif\n";
    const std::vector<uint8_t> program = shader_bake::MakeProgramRecord(4, {}, glsl, 0x05); // position and colour
    const std::string text =
        "Shader \"Test/Canvas\" {\nSubShader { Tags { \"Queue\"=\"Transparent\" }\n"
        "Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
        "  Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
        "  Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 } } } } }\n";
    // One record is given twice, since the source holds both programs and the text points the
    // vertex program at record 0 and the fragment program at record 1.
    const std::vector<uint8_t> record =
        shader_bake::WriteShaderRecord("Canvas.shader", text, shader_bake::MakeSubProgramBlob({program, program}), {});
    Shader* shader = static_cast<Shader*>(Object::CreateByClassId(Shader::kClassID, 0, kMemBaseObject, kRegisterNow));
    dynamic_array<uint8_t> data;
    data.assign(record.data(), record.data() + record.size());
    MemoryCacheReader cache(data);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, data.size());
    shader->TransferStreamRead(reader);
    reader.GetCachedReader().EndReading();
    shader->AfterLoad(0);
    return shader;
}

// Twelve bytes of position and then four of colour. The channel layout in the test names the same
// offsets, 0 and 12, so the two must be changed together.
struct CanvasVertex
{
    float position[3];
    uint8_t colour[4];
};

// One canvas batch's buffers: a quad per rectangle (x0, y0, x1, y1) in its colour, six indices each.
struct CanvasBuffers
{
    SharedGfxBuffer* vertices = nullptr;
    SharedGfxBuffer* indices = nullptr;
    // Gives back the one reference that each buffer was created with. The renderers hold
    // references of their own, which the test expects to be gone after the frame.
    ~CanvasBuffers()
    {
        if (vertices != nullptr)
            vertices->Release();
        if (indices != nullptr)
            indices->Release();
    }
};

void FillCanvasBuffers(CanvasBuffers& out, const std::vector<std::pair<Rectf, ColorRGBA32>>& quads)
{
    std::vector<CanvasVertex> vertices;
    std::vector<uint16_t> indices;
    for (const auto& [r, c] : quads)
    {
        // Indices count from the start of the whole vertex buffer, so those of quad k are raised
        // by 4 * k.
        const uint16_t base = (uint16_t)vertices.size();
        const float corners[4][2] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        for (const auto& corner : corners)
            vertices.push_back(CanvasVertex{{corner[0], corner[1], 0.0f}, {c.r, c.g, c.b, c.a}});
        // Two triangles share the diagonal between corners 0 and 2. The second quad gets 4, 5, 6
        // and 4, 6, 7.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back((uint16_t)(base + i));
    }
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* vb = device.CreateVertexBuffer();
    device.UpdateBuffer(vb, 0, 0, vertices.size() * sizeof(CanvasVertex), vertices.data(), 1);
    IndexBuffer* ib = device.CreateIndexBuffer();
    // Two bytes per index, because the indices are 16 bits wide.
    device.UpdateBuffer(ib, 0, 0, indices.size() * 2, indices.data(), 1);
    out.vertices = CreateSharedGfxBuffer(vb);
    out.indices = CreateSharedGfxBuffer(ib);
}

DrawRange QuadRange(uint32_t quad)
{
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    // Six indices of two bytes make 12 bytes per quad, so quad 1 starts at byte 12 and at vertex
    // 4. These numbers follow the way FillCanvasBuffers lays out its quads.
    range.firstByte = quad * 12;
    range.indexCount = 6;
    range.firstVertex = quad * 4;
    range.vertexCount = 4;
    return range;
}
} // namespace

// Two canvas batches at one depth, in one material and layer: the one with the higher sort index draws
// after the other though it was made first, and each draws its sub-batches in the order they were added.
// Both are deleted at the end of the frame; a batch without sub-batches makes no render node.
TEST(CanvasBatchDraws, TwoBatchesAtOneDepthDrawTheirSubBatchesInSortIndexOrder)
{
    TestScene scene;
    RenderTexture* target = scene.Keep(MakeTarget());
    Camera* camera = scene.KeepCamera(MakeCamera("Canvas", *target, 0, 2, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f)));
    camera->SetOrthographic(true);
    // The size is half the height of the view, so 10 world units fill the 256 pixels.
    camera->SetOrthographicSize(5.0f);
    // The quads lie at z = 0, so the camera is moved back to have them in front of it.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -10));
    Shader* shader = scene.Keep(MakeBlendedVertexColorShader());
    ASSERT_TRUE(shader->IsSupported());
    Material* material = scene.Keep(Material::CreateMaterial(shader, 0));

    GfxDevice& device = GetGfxDevice();
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // The later batch: red, then a half-transparent green over its right half.
    CanvasBuffers top, bottom;
    // The red quad covers x from -4 to 0 and y from -2 to 2. The green one covers x from -2 to 2
    // and y from -4 to 0, so they overlap in the lower right quarter of the red.
    FillCanvasBuffers(top, {{Rectf{-4, -2, 4, 4}, ColorRGBA32(255, 0, 0, 255)},
                            {Rectf{-2, -4, 4, 4}, ColorRGBA32(0, 255, 0, 128)}});
    // The earlier batch: an opaque blue bar across both.
    FillCanvasBuffers(bottom, {{Rectf{-5, -1, 10, 2}, ColorRGBA32(0, 0, 255, 255)}});
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(5, 5, 0.1f));
    // Made first but given sort index 2, against 1 for the other batch. Drawing in order of
    // creation would therefore put the blue bar on top.
    CanvasBatchIntermediateRenderer* later = CreateCanvasBatchIntermediateRenderer(
        nullptr, top.vertices, declaration, sizeof(CanvasVertex), top.indices, identity, 2, bounds,
        material->GetInstanceID(), 0, 0, false, camera);
    // The order of these two calls is the drawing order: red and then green, which the blended
    // pixels below depend on.
    later->AddSubBatch(QuadRange(0), nullptr);
    later->AddSubBatch(QuadRange(1), nullptr);
    CanvasBatchIntermediateRenderer* earlier = CreateCanvasBatchIntermediateRenderer(
        nullptr, bottom.vertices, declaration, sizeof(CanvasVertex), bottom.indices, identity, 1, bounds,
        material->GetInstanceID(), 0, 0, false, camera);
    earlier->AddSubBatch(QuadRange(0), nullptr);
    // An empty batch in the engine-wide list: culled, no node, no draw.
    CreateCanvasBatchIntermediateRenderer(nullptr, top.vertices, declaration, sizeof(CanvasVertex), top.indices,
                                          identity, 0, bounds, material->GetInstanceID(), 40, 0, false, nullptr);
    // Two batches belong to the camera. The third was made without one and went to the engine-wide
    // list instead.
    ASSERT_EQ(2, camera->GetIntermediateRenderers().GetCount());
    ASSERT_EQ(1, GetGlobalIntermediateRenderers().GetCount());
    EXPECT_EQ(0, GetGlobalIntermediateRenderers().Get(0)->GetLayer()) << "a layer above 31 is stored as 0";
    EXPECT_EQ(material->GetInstanceID(), later->GetMaterialID(3)) << "every slot answers the one material";

    RenderOneFrame();
    EXPECT_EQ(nullptr, camera->PeekIntermediateRenderers()) << "the frame's end deletes the camera's list";
    EXPECT_EQ(0, GetGlobalIntermediateRenderers().GetCount());
    // The one reference left is that of the local buffers object. A higher count would mean that a
    // deleted renderer or node had kept its own.
    EXPECT_EQ(1, top.vertices->GetRefCount()) << "the renderers and their nodes gave their references back";
    EXPECT_EQ(1, top.indices->GetRefCount());
    EXPECT_EQ(1, bottom.vertices->GetRefCount());

    const imagediff::Image image = Read(*target);
    CompareWithGolden(image, "CanvasBatchDraws.png");
    // Pixel (x, y) from the top-left; a world unit is 25.6 pixels.
    ExpectPixel(image, 64, 128, 255, 0, 0, "the later batch's red over the blue bar");
    // This pixel is at x = -1.02, y = -0.51, where the three quads overlap. Green at 128 / 255 =
    // 0.5 over red leaves about 127 of the red and adds 128 of green. No blue shows, since the
    // opaque red covers it.
    ExpectPixel(image, 102, 141, 127, 128, 0, "its green sub-batch over its red one");
    ExpectPixel(image, 154, 141, 0, 128, 127, "its green over the blue bar");
    ExpectPixel(image, 230, 128, 0, 0, 255, "the blue bar outside the later batch");
    // Below the bar at y = -2.8 the green lies on the background: half of 26 is 13, and green adds
    // 128 to that, giving 141.
    ExpectPixel(image, 154, 200, 13, 141, 13, "green over the background");
    ExpectPixel(image, 10, 10, 26, 26, 26, "background");
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    // Runs before the engine and the device exist, since the driver settings and the folder names
    // have to be in place when those start.
    startup.beforeStart = []
    {
        // The last argument of 0 keeps a value already set from outside, here and on the next
        // line. The 1 on the thread count overrides it, so the rasteriser runs without worker
        // threads whatever the environment says.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "0", 1);
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X characters.
        char scratch[] = "/tmp/torvo-forwardframe-XXXXXX";
        // On failure the folder name stays empty and the environment is not registered, so the
        // player is not started without its files.
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", scratch, 1);
        s_DataFolder = s_Scratch + "/Data";
        std::filesystem::create_directories(s_DataFolder);
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    // The environment brings the engine up itself, with the data files in place, so the common
    // start-up must not do so first.
    startup.engineCore = false;
    // An empty folder name means that the set-up above stopped early, which is reported here as a
    // failed start.
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        // Without a folder there is nothing to delete, and the check keeps an empty path from
        // being handed to the removal.
        if (!s_Scratch.empty())
            std::filesystem::remove_all(s_Scratch);
    };
    return startup;
}
