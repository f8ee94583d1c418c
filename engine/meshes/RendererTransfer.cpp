// The stored form of Renderer in every transfer kind: enabled, the shadow, motion-vector and probe
// usages, the lightmap indices and tiling, the materials and sub-mesh indices, the static-batch root,
// the probe anchor and volume override, and the sorting layer and order. The shadow, probe and lightmap
// settings are kept in the renderer's flag word and lighting record, so copies and saved files carry them.
#include <vector>

#include "engine/meshes/Renderer.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"

namespace
{
// Carries a tiling vector through the transfer as four named floats under the type name
// "Vector4f". The defaults mean scale 1 and offset 0, but both uses below initialise all four
// members from the renderer.
struct StoredVector4
{
    float x = 1.0f, y = 1.0f, z = 0.0f, w = 0.0f;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

} // namespace

// One body serves reading, writing and reference remapping, so the order of the calls is the
// stored layout and must stay the same for every kind. Values not held in their stored form go
// through locals: filled from the members first, transferred, then copied back only by the kinds
// that change them.
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaFlagHidden);
    // Each byte holds the low bits of its flag field: two bits for shadow casting and the probe usages, one
    // for the others.
    const uint32_t flags = GetFlags();
    // With casting mode 2 in the flag word, the shift and the mask give the byte 2, whatever the
    // neighbouring bits hold.
    uint8_t castShadows = (flags >> kRendererCastShadowsShift) & 3u;
    uint8_t receiveShadows = (flags & kRendererReceiveShadowsBit) != 0 ? 1 : 0;
    uint8_t motionVectors = (flags & kRendererMotionVectorsBit) != 0 ? 1 : 0;
    uint8_t lightProbeUsage = (flags >> kRendererLightProbeUsageShift) & 3u;
    uint8_t reflectionProbeUsage = (flags >> kRendererReflectionProbeUsageShift) & 3u;
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", kMetaFlagTreatAsBoolean);
    transfer.Transfer(motionVectors, "m_MotionVectors", kMetaFlagTreatAsBoolean);
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    // Ends the run of one-byte values, so that the lightmap fields start on an aligned position.
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The bytes are masked again because stored data can hold any value: a castShadows of 6
        // becomes 2, and a receiveShadows of 2 counts as off since only bit 0 is looked at.
        const uint32_t stored = ((castShadows & 3u) << kRendererCastShadowsShift) |
                                ((receiveShadows & 1u) != 0 ? kRendererReceiveShadowsBit : 0u) |
                                ((motionVectors & 1u) != 0 ? kRendererMotionVectorsBit : 0u) |
                                ((lightProbeUsage & 3u) << kRendererLightProbeUsageShift) |
                                ((reflectionProbeUsage & 3u) << kRendererReflectionProbeUsageShift);
        // These bits are cleared before the new ones are merged in. Otherwise an old casting mode
        // 3 combined with a stored 1 would stay 3. Bits outside the mask keep their current
        // values.
        const uint32_t fields = (3u << kRendererCastShadowsShift) | kRendererReceiveShadowsBit |
                                kRendererMotionVectorsBit | (3u << kRendererLightProbeUsageShift) |
                                (3u << kRendererReflectionProbeUsageShift);
        SetRendererFlags((GetFlags() & ~fields) | stored);
    }
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kMetaFlagDoNotAnimate | kMetaFlagHidden);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic",
                      kMetaFlagDoNotAnimate | kMetaFlagHidden);
    StoredVector4 tiling{m_LightmapTilingOffset.x, m_LightmapTilingOffset.y, m_LightmapTilingOffset.z,
                         m_LightmapTilingOffset.w};
    StoredVector4 tilingDynamic{m_LightmapTilingOffsetDynamic.x, m_LightmapTilingOffsetDynamic.y,
                                m_LightmapTilingOffsetDynamic.z, m_LightmapTilingOffsetDynamic.w};
    transfer.Transfer(tiling, "m_LightmapTilingOffset", kMetaFlagDoNotAnimate | kMetaFlagHidden);
    transfer.Transfer(tilingDynamic, "m_LightmapTilingOffsetDynamic",
                      kMetaFlagDoNotAnimate | kMetaFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // Only a read changes the locals, so the other kinds leave the members alone.
        m_LightmapTilingOffset = Vector4f(tiling.x, tiling.y, tiling.z, tiling.w);
        m_LightmapTilingOffsetDynamic = Vector4f(tilingDynamic.x, tilingDynamic.y, tilingDynamic.z, tilingDynamic.w);
    }

    // The materials are kept as instance IDs and stored as references.
    std::vector<PPtr<Material>> materials;
    // A read starts from an empty list, which the transfer fills; the other kinds need the current
    // IDs in it.
    if constexpr (!TransferFunction::IsReading())
        for (int32_t id : m_Materials)
            materials.push_back(PPtr<Material>::FromInstanceID(id));
    transfer.Transfer(materials, "m_Materials");
    // Remapping is not a read but does replace IDs, so it needs the copy back too: with {10, 12}
    // and 12 remapped to 40, m_Materials ends as {10, 40}. Null references are kept as entries,
    // because a material's position is its slot index.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_Materials.clear();
        for (const PPtr<Material>& material : materials)
            m_Materials.push_back(material.GetInstanceID());
    }
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kMetaFlagHidden);
    // Already a PPtr member, so it is transferred in place and needs no copy back, unlike the two
    // references after it, which are kept as plain instance IDs.
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaFlagHidden);
    PPtr<Transform> probeAnchor = PPtr<Transform>::FromInstanceID(m_ProbeAnchor);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    PPtr<GameObject> volumeOverride = PPtr<GameObject>::FromInstanceID(m_LightProbeVolumeOverride);
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_ProbeAnchor = probeAnchor.GetInstanceID();
        m_LightProbeVolumeOverride = volumeOverride.GetInstanceID();
    }
    transfer.Align();
    // Only the ID and the order are transferred. m_SortingLayerValue is not touched here, so after
    // a read it still belongs to the previous ID until it is derived again.
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaFlagHidden);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaFlagHidden);
    // The sorting order is only 16 bits wide; the padding lets whatever a subclass transfers next
    // start aligned.
    transfer.Align();
}

// The template's body is visible only in this source, so its instantiations have to be made here.
TORVO_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
