#pragma once
// What the materials code installs so that the camera's render nodes take and drop material and property
// sheet references, and its renderers free the sheets they own, without the camera knowing the material
// classes. Declared here, below the camera that reads them (engine/camera/RenderNode.h, BaseRenderer.h);
// the materials fill them (Material.cpp).
#include <cstdint>

class ShaderPropertySheet;

// One material slot of a node: a held reference to the material's shared draw data (null while no
// materials code is installed) and the material's custom render queue (-1 for a missing material).
struct RenderNodeMaterial
{
    void* sharedMaterialData = nullptr;
    int32_t customRenderQueue = -1;
};

// The hooks themselves; every entry may be null.
struct RenderNodeMaterialHooks
{
    // Resolves a material by instance ID into an entry with a held reference to its shared draw data
    // (brought up to date first) and its render queue. fromJob: resolve without loading and take only
    // data that is built and not dirty; answer false when that is not possible. A material ID of 0 or
    // one that does not resolve on the main thread is the caller's: it asks for the placeholder.
    bool (*acquire)(int32_t materialID, bool fromJob, RenderNodeMaterial& out) = nullptr;
    // The hidden placeholder material's entry (queue -1).
    void (*acquirePlaceholder)(RenderNodeMaterial& out) = nullptr;
    void (*release)(RenderNodeMaterial& entry) = nullptr;
    // Adds a reference to a property sheet and answers its values hash and names-and-layout hash.
    void (*acquirePropertySheet)(ShaderPropertySheet* sheet, uint32_t& hash, uint32_t& layoutHash) = nullptr;
    void (*releasePropertySheet)(ShaderPropertySheet* sheet) = nullptr;
};

// Frees a property sheet a renderer owns when it is replaced or the renderer goes: installed with the
// materials' class callbacks, null before (the renderer's sheet is then not freed by the renderer).
inline void (*g_DeleteRendererPropertySheet)(ShaderPropertySheet* sheet) = nullptr;
