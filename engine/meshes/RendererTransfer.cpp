// The stored form of Renderer in every transfer kind: enabled, the shadow, motion-vector and probe
// usages, the lightmap indices and tiling, the materials and sub-mesh indices, the static-batch root,
// the probe anchor and volume override, and the sorting layer and order. This build has no shadows,
// probes or lightmaps, so those fields are read and written with their defaults and not kept.
#include <vector>

#include "engine/meshes/Renderer.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"

namespace
{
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

constexpr uint32_t kLightmapFlags = 0x800001;
} // namespace

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(1));
    uint8_t castShadows = 1, receiveShadows = 1, motionVectors = 1, lightProbeUsage = 1, reflectionProbeUsage = 1;
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", static_cast<TransferMetaFlags>(256));
    transfer.Transfer(motionVectors, "m_MotionVectors", static_cast<TransferMetaFlags>(256));
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Align();
    uint16_t lightmapIndex = 0xFFFF, lightmapIndexDynamic = 0xFFFF;
    transfer.Transfer(lightmapIndex, "m_LightmapIndex", static_cast<TransferMetaFlags>(kLightmapFlags));
    transfer.Transfer(lightmapIndexDynamic, "m_LightmapIndexDynamic", static_cast<TransferMetaFlags>(kLightmapFlags));
    StoredVector4 tiling, tilingDynamic;
    transfer.Transfer(tiling, "m_LightmapTilingOffset", static_cast<TransferMetaFlags>(kLightmapFlags));
    transfer.Transfer(tilingDynamic, "m_LightmapTilingOffsetDynamic", static_cast<TransferMetaFlags>(kLightmapFlags));

    // The materials are kept as instance IDs and stored as references.
    std::vector<PPtr<Material>> materials;
    if constexpr (!TransferFunction::IsReading())
        for (int32_t id : m_Materials)
            materials.push_back(PPtr<Material>::FromInstanceID(id));
    transfer.Transfer(materials, "m_Materials");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_Materials.clear();
        for (const PPtr<Material>& material : materials)
            m_Materials.push_back(material.GetInstanceID());
    }
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", static_cast<TransferMetaFlags>(1));
    PPtr<Transform> probeAnchor;
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    PPtr<GameObject> volumeOverride;
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", static_cast<TransferMetaFlags>(1));
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
