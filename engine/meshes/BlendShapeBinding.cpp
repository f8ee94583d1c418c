/*
 * Animation curves reach blend-shape weights in two stages here. A curve's attribute name is first
 * reduced to the CRC-32 of its channel part, and binding then looks that hash up in the target's
 * current mesh and keeps the channel index. Reads and writes go straight to the renderer's weight
 * at that index, without another lookup. One shared instance serves all of this, and the register
 * and unregister functions own its lifetime.
 */
#include "engine/meshes/BlendShapeBinding.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/SkinnedMeshRenderer.h"

namespace
{
constexpr char kAttributePrefix[] = "blendShape.";
constexpr char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
BlendshapePropertyBinding* s_Binding = nullptr;

SkinnedMeshRenderer* AsSkinned(Object* object)
{
    return dynamic_instanceID_cast<SkinnedMeshRenderer>(object);
}
} // namespace

uint32_t BlendShapeNameHash(const char* name)
{
    const size_t length = std::strlen(name);
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(length)));
}

// Uses the index stored by BindToTarget. A target that does not cast to a skinned renderer reads
// as 0, and the setter ignores it.
float BlendshapePropertyBinding::GetFloatValue(const Kinemor::BoundValue& bound) const
{
    SkinnedMeshRenderer* renderer = AsSkinned(bound.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(bound.boundIndex) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const Kinemor::BoundValue& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsSkinned(bound.targetObject))
        renderer->SetBlendShapeWeight(bound.boundIndex, value);
}

bool BlendshapePropertyBinding::GenerateBinding(const char* attribute, bool isReference,
                                                Kinemor::BindingRecord& binding) const
{
    if (isReference || attribute == nullptr)
        return false;
    // The sizeof of the prefix counts its terminating zero, hence the minus one: 11 characters are
    // compared, and "blendShape.Smile" goes on to hash "Smile".
    if (std::strncmp(attribute, kAttributePrefix, sizeof(kAttributePrefix) - 1) != 0)
        return false;
    binding.attribute = BlendShapeNameHash(attribute + sizeof(kAttributePrefix) - 1);
    return true;
}

// The output is written only once a channel has been found, so a failed bind leaves it as it was.
// If two channels share a hash, the first one is bound.
int32_t BlendshapePropertyBinding::BindToTarget(Object* target, const Kinemor::BindingRecord& binding,
                                                Kinemor::BoundValue& out) const
{
    SkinnedMeshRenderer* renderer = AsSkinned(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return -1;
    const int32_t channel = mesh->GetBlendShapeData().GetChannelIndex(binding.attribute);
    if (channel < 0)
        return -1;
    out.targetObject = target;
    out.boundIndex = channel;
    return kBoundFloatValueType;
}

std::string BlendshapePropertyBinding::GetAttributeName(Object* target, const char* propertyPath) const
{
    if (propertyPath == nullptr || std::strncmp(propertyPath, kPathPrefix, sizeof(kPathPrefix) - 1) != 0)
        return std::string();
    SkinnedMeshRenderer* renderer = AsSkinned(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return std::string();
    const long index = std::strtol(propertyPath + sizeof(kPathPrefix) - 1, nullptr, 10);
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    // The negative test comes first, so the cast to size_t cannot turn a negative index into a
    // huge one.
    if (index < 0 || static_cast<size_t>(index) >= shapes.channels.size())
        return std::string();
    return std::string(kAttributePrefix) + shapes.GetChannelName(static_cast<int32_t>(index));
}

// Builds the path from the record's bound index, not from its hash: index 3 gives
// "m_BlendShapeWeights.Array.data[3]".
std::string BlendshapePropertyBinding::GetPropertyPath(const Kinemor::BindingRecord& binding) const
{
    return AttributeToSerializedPath(binding.boundIndex);
}

std::string BlendshapePropertyBinding::AttributeToSerializedPath(int32_t boundIndex)
{
    return std::string(kPathPrefix) + std::to_string(boundIndex) + "]";
}

void RegisterBlendShapeBinding()
{
    Kinemor::KinemorAnimation* animation = Kinemor::GetKinemorAnimation();
    // A repeated call keeps the existing instance, and without an animation module nothing is
    // allocated.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    void* memory = LabeledAllocate(sizeof(BlendshapePropertyBinding), alignof(BlendshapePropertyBinding),
                                   kMemAnimation, 0, __FILE__, __LINE__);
    s_Binding = new (memory) BlendshapePropertyBinding();
    animation->RegisterBinding(SkinnedMeshRenderer::kClassID, BlendshapePropertyBinding::kBindingKind,
                               s_Binding);
}

void UnregisterBlendShapeBinding()
{
    if (s_Binding == nullptr)
        return;
    // Placement new built the object in labelled memory, so it is destroyed by hand and freed
    // under the same label.
    s_Binding->~BlendshapePropertyBinding();
    LabeledFree(s_Binding, kMemAnimation);
    // Nulling the pointer makes a second call a no-op and lets registration create a new instance.
    s_Binding = nullptr;
}
