// The built-in resource table: its order and lookup by (name, class), and loading its objects from a
// default resource file written with the engine's own writer and opened through the path remap.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/objects/BuiltinResources.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/shaders/Material.h"

// Defined in StartupTests.cpp and filled by its BeforeStart, which creates the folder before the
// tests run.
extern std::string g_StartupDataFolder;

namespace
{
using objects_test::LogCapture;

// The tail of the failure line. The tests put "The resource <name>" in front and compare with
// CountExact, so the leading space and the final mark count.
const char kNotLoaded[] = " could not be loaded from the resource file!";

// Each test calls this itself, so it does not depend on another test having started the engine.
// The engine comes first because the classes and the persistent manager are needed by everything
// after it.
void PrepareEngine()
{
    InitializeEngine();
    InitPersistentManager();
    RegisterBuiltinResourcePaths(g_StartupDataFolder + "/..");
}

// Writes the default resource file: a material "Arial.ttf" at its local ID 10100, and a material where
// the table expects the texture "Arial.ttf" (10103).
void WriteDefaultResources()
{
    Material* material = MakeObjectAt<Material>(kBuiltinResourceFileName, 10100);
    material->SetName("Arial.ttf");
    Material* wrongClass = MakeObjectAt<Material>(kBuiltinResourceFileName, 10103);
    wrongClass->SetName("Arial.ttf");
    // The bytes are complete here, so the two source objects can be deleted below. Left alive
    // under the same file and IDs, they could answer a later lookup in place of the file.
    const dynamic_array<uint8_t> bytes =
        WriteObjectFile(kBuiltinResourceFileName, {{10100, material}, {10103, wrongClass}});
    Object::DeleteInstance(material);
    Object::DeleteInstance(wrongClass);
    // The file has no "Library/" in its name on disk, while the table asks for "Library/torvo
    // default resources"; the registered paths bridge the two. The stream closes when the function
    // returns, so the content is flushed before a lookup reads it.
    std::ofstream out(g_StartupDataFolder + "/torvo default resources", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}
} // namespace

TEST(BuiltinResources, TheTableIsSortedByNameThenClassAndLooksUpExactPairs)
{
    PrepareEngine();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    EXPECT_STREQ("Library/torvo default resources", manager.GetResourceFile());
    EXPECT_TRUE(manager.IsLoadingAllowed());
    const auto& resources = manager.GetResources();
    ASSERT_EQ(54u, resources.size());
    for (size_t i = 1; i < resources.size(); ++i)
    {
        const int order = std::strcmp(resources[i - 1].name, resources[i].name);
        // The comparison is strict, so a repeated (name, class) pair fails as well as a wrong
        // order. Rows sharing a name, such as the three for "Arial.ttf", must have rising class
        // IDs.
        EXPECT_TRUE(order < 0 || (order == 0 && resources[i - 1].classID < resources[i].classID))
            << resources[i - 1].name << " before " << resources[i].name;
    }

    PersistentManager& persistent = GetPersistentManager();
    struct Case
    {
        int32_t classID;
        const char* name;
        int64_t localID; // 0: no entry
    } cases[] = {
        {kBuiltinShaderClassID, "Internal-ErrorShader.shader", 17},
        {kBuiltinTexture2DClassID, "Soft.psd", 10001},
        {kBuiltinMaterialClassID, "Arial.ttf", 10100},
        {kBuiltinFontClassID, "Arial.ttf", 10102},
        {kBuiltinTexture2DClassID, "Arial.ttf", 10103},
        {kBuiltinMeshClassID, "pyramid.fbx", 10213},
        {kBuiltinMonoBehaviourClassID, "GameSkin/GameSkin.guiskin", 11000},
        {kBuiltinTexture2DClassID, "GameSkin/box.png", 11001},
        {kBuiltinTexture2DClassID, "GameSkin/slidert humb hover.png", 11012},
        {kBuiltinTexture2DClassID, "GameSkin/textfield hover.png", 11026},
        {kBuiltinMonoScriptClassID, "GUISkin", 12001},
        {kBuiltinMeshClassID, "Arial.ttf", 0},        // known name, other class
        {kBuiltinMaterialClassID, "arial.ttf", 0},    // names compare byte for byte
        {kBuiltinShaderClassID, "Internal-Error", 0}, // a prefix is no match
        {kBuiltinTexture2DClassID, "zzz.png", 0},     // past the last entry
        {kBuiltinShaderClassID, "", 0},
    };
    for (const Case& c : cases)
    {
        // Looking up an ID loads nothing, so this test writes no resource file. The expected value
        // is the instance ID that the persistent manager gives the same file and local ID: for
        // "Soft.psd" it is the one mapped from 10001.
        const int32_t expected =
            c.localID != 0 ? persistent.PathAndPathIdToInstanceId(kBuiltinResourceFileName, c.localID) : 0;
        EXPECT_EQ(expected, manager.GetResourceInstanceID(c.classID, c.name)) << c.name << " " << c.classID;
        if (c.localID != 0)
        {
            // Without this check, a mapping that returned 0 would equal a failed lookup and the
            // comparison above would pass.
            EXPECT_NE(0, expected);
        }
    }
}

TEST(BuiltinResources, BeforeTheTableIsFilledOnlySoftPsdReportsItsFailure)
{
    PrepareEngine();
    // InitializeResources is not called, so the table has no rows. Both lookups below return null,
    // and the log is what tells them apart.
    BuiltinResourceManager manager;
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetResource(kBuiltinMeshClassID, "Cube.fbx"));
    EXPECT_EQ(0u, log.Entries().size());
    EXPECT_EQ(nullptr, manager.GetResource(kBuiltinTexture2DClassID, "Soft.psd"));
    EXPECT_EQ(1u, log.CountExact(std::string("The resource Soft.psd") + kNotLoaded));
}

TEST(BuiltinResources, ObjectsLoadFromTheRemappedFileAndAreDestroyedAgain)
{
    PrepareEngine();
    // The file has to exist before the first GetResource call, which reads the object from it.
    WriteDefaultResources();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    LogCapture log;

    Object* material = manager.GetResource(kBuiltinMaterialClassID, "Arial.ttf");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(kBuiltinMaterialClassID, material->GetClassID());
    EXPECT_STREQ("Arial.ttf", material->GetName());
    EXPECT_EQ(material, manager.GetResource(kBuiltinMaterialClassID, "Arial.ttf")); // the live object
    EXPECT_EQ(0u, log.Entries().size());

    // A row whose object is missing from the file, and one whose object has another class.
    EXPECT_EQ(nullptr, manager.GetResource(kBuiltinMeshClassID, "Cube.fbx"));
    EXPECT_EQ(1u, log.CountExact(std::string("The resource Cube.fbx") + kNotLoaded));
    // The file does hold an object at 10103, and its name matches too. It is a Material where the
    // row says texture, so the class alone makes this lookup fail.
    EXPECT_EQ(nullptr, manager.GetResource(kBuiltinTexture2DClassID, "Arial.ttf"));
    EXPECT_EQ(1u, log.CountExact(std::string("The resource Arial.ttf") + kNotLoaded));

    // Taken before the destroy, because the material pointer dangles afterwards and the ID is the
    // way left to ask whether the object is gone.
    const int32_t materialID = material->GetInstanceID();
    manager.DestroyAllResources();
    EXPECT_EQ(nullptr, Object::IDToPointer(materialID));
    EXPECT_TRUE(manager.GetResources().empty());
    EXPECT_TRUE(manager.IsLoadingAllowed());
    EXPECT_EQ(0, manager.GetResourceInstanceID(kBuiltinMaterialClassID, "Arial.ttf"));
    EXPECT_EQ(nullptr, manager.GetResource(kBuiltinMaterialClassID, "Arial.ttf"));
    // The log has been collecting since before the first lookup: one line came from the texture
    // request above, the second from this material request. An empty table alone does not silence
    // the failure, since the manager that was never initialised logged nothing for "Cube.fbx".
    EXPECT_EQ(2u, log.CountExact(std::string("The resource Arial.ttf") + kNotLoaded));
}
