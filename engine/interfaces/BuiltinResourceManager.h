#pragma once
// The table of the objects in the engine's default resource file (error and clear shaders, the default
// font with its material and texture, the primitive meshes, the GUI skin and its textures, a few script
// assets), looked up by class and name. One process-wide instance, created by the start-up pass of the
// static callback list; start-up with graphics fills it and graphics shutdown unloads what it loaded.
#include <cstdint>
#include <vector>

class Object;

// Class IDs of the table's entries.
inline constexpr int32_t kBuiltinMaterialClassID = 21;
inline constexpr int32_t kBuiltinTexture2DClassID = 28;
inline constexpr int32_t kBuiltinMeshClassID = 43;
inline constexpr int32_t kBuiltinShaderClassID = 48;
inline constexpr int32_t kBuiltinMonoBehaviourClassID = 114;
inline constexpr int32_t kBuiltinMonoScriptClassID = 115;
inline constexpr int32_t kBuiltinFontClassID = 128;

// One row of the default resource file: its local identifier, name and class.
struct BuiltinResourceRow
{
    int64_t localID;
    const char* name;
    int32_t classID;
};
// Every row, in the order of the file's table (the data builder writes the file from it).
const std::vector<BuiltinResourceRow>& GetBuiltinResourceRows();

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name; // a constant, not owned
        int32_t classID;
        int64_t localID;
        int32_t instanceID;
    };

    // Fills the table from the rows (instance IDs assigned without loading) and allows loading.
    void InitializeResources();
    // Deletes the loaded objects of the table and empties it; name and loading flag stay.
    void DestroyAllResources();

    // The instance ID of the entry with exactly this class ID and name, or 0; loads nothing.
    int32_t GetResourceInstanceID(int32_t classID, const char* name) const;
    // The object, loaded on demand, or null (with an error once the table is in use).
    Object* GetResource(int32_t classID, const char* name);

    const char* GetResourceFile() const { return m_ResourceFile; }
    bool IsLoadingAllowed() const { return m_AllowLoading; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }

private:
    const Resource* Find(int32_t classID, const char* name) const;

    std::vector<Resource> m_Resources; // sorted by name (strcmp), then class ID
    const char* m_ResourceFile = "";
    bool m_AllowLoading = false;
};

// The process-wide instance (null before the start-up pass and after the shut-down pass).
BuiltinResourceManager& GetBuiltinResourceManager();
BuiltinResourceManager* GetBuiltinResourceManagerPtr();

// The path name under which the persistent manager knows the default resource file.
extern const char* const kBuiltinResourceFileName; // "Library/torvo default resources"
