#pragma once
// The sample bundle's shaders baked from samples/shaders as the data builder bakes them (same variants and
// keyword sets), for the camera-frame tests and the render-loop benchmarks that draw with the player's own
// shaders, and the light-shape meshes of the player's default resources.
class Shader;

namespace sample_shaders
{
enum class SampleShader
{
    BlitCopy,
    Invert,
    GUITexture,
    LitDiffuse,
    ScreenSpaceShadows,
    StencilWrite,
    PrePassLighting,
    DeferredShading,
    GIDebugTexture,
    GIDebugCharts,
};

// The baked shader, or null when its sources do not read or it does not load.
Shader* Bake(SampleShader which);

// The light shapes the deferred loops look up by name in the default resource table, made under the
// instance IDs the table gave them (the table's shut-down destroys them). False when one is missing.
bool InstallLightShapeMeshes();
} // namespace sample_shaders
