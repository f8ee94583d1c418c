#pragma once
// The graphics side of the GI's albedo and emission: a system's mesh renderers drawn with their materials'
// "Meta" pass into a temporary target laid out as the system's texture space, and read back. Installed as
// the bridge's meta-pass renderer at the player's start-up (SetGIMetaPassRenderer); the dilation and the
// reduction of the image are the bridge's. Main thread only (device calls).
#include <cstdint>
#include <vector>

#include "engine/gi/GIMaterialUpdates.h"

class Material;
class MeshRenderer;

namespace gi
{
// Renders the objects' meta pass at width x height (mode 0 albedo, 1 emission) and reads the target back
// into `texels` (RGBA8, rows from v = 0). Only mesh renderers are drawn; a material without a meta pass
// falls back to the default material's, and without one the renderer's draw is left out with the console
// line "GI: material does not have Meta pass, and could not find default material. Object will not be
// affecting GI.\n". False without a device frame or a temporary target.
bool RenderMetaPassImage(int32_t mode, int32_t width, int32_t height,
                         const std::vector<MetaPassObject>& objects, uint32_t flags,
                         std::vector<uint8_t>& texels);

// The last pass of light mode "Meta" in the active sub-shader of the material's shader; -1 when it has none.
int32_t FindMetaPass(Material& material);

// The device's built-in lightmap scale-offsets "torvo_LightmapST" and "torvo_DynamicLightmapST", both set to
// the same four floats.
void SetLightmapSTBuiltins(const float scaleOffset[4]);

// Whether the emission image draws the material: asked for realtime emissive ones (flag 2) and the material's
// lightmap flags carry 1 but not 4, or for baked emissive ones (flag 4) and they carry 2 but not 4.
bool MetaPassDrawsEmission(const Material& material, uint32_t flags);

// The mesh renderer behind an instance ID (exactly the mesh renderer class, not a renderer derived from it
// or another kind), or null.
MeshRenderer* FindMeshRenderer(int32_t instanceID);
} // namespace gi
