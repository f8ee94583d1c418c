#pragma once
// The Metal device's start-up pieces that need no device object yet: the class table looked up by name in
// the Metal framework bundle, and the capability record filled from the Metal device's answers.
#include <cstdint>

#include "platform/metal/Metal.h"

struct GraphicsCaps;

// The descriptor classes, by name through the Metal framework (classNamed:), before the device exists.
struct MetalClassTable
{
    const mtl::Class* depthStencilDescriptor = nullptr;
    const mtl::Class* stencilDescriptor = nullptr;
    const mtl::Class* renderPipelineDescriptor = nullptr;
    const mtl::Class* renderPipelineColorAttachmentDescriptor = nullptr;
    const mtl::Class* renderPassDescriptor = nullptr;
    const mtl::Class* renderPassAttachmentDescriptor = nullptr;
    const mtl::Class* renderPassColorAttachmentDescriptor = nullptr;
    const mtl::Class* renderPassDepthAttachmentDescriptor = nullptr;
    const mtl::Class* renderPassStencilAttachmentDescriptor = nullptr;
    const mtl::Class* samplerDescriptor = nullptr;
    const mtl::Class* vertexDescriptor = nullptr;
    const mtl::Class* vertexAttributeDescriptor = nullptr;
    const mtl::Class* vertexBufferLayoutDescriptor = nullptr;
    const mtl::Class* textureDescriptor = nullptr;
    const mtl::Class* compileOptions = nullptr;
};
// A new object of a descriptor class of the table; a plain one of the layer's type when the table lacks it.
template <class T> mtl::Ref<T> NewMetalObject(const mtl::Class* cls)
{
    return cls != nullptr ? mtl::Ref<T>::Adopt(static_cast<T*>(cls->newObject())) : mtl::Ref<T>::Adopt(new T());
}
// Fills the table from the framework at the Metal framework path; false (the missing names logged) when the
// framework is absent or lacks a class.
bool InitMetalClasses();
const MetalClassTable& GetMetalClasses();

// Render-texture formats 0 to 6, 8, 11 to 19 and 22.
constexpr uint32_t kMetalRenderTextureFormatMask = 0x7Fu | (1u << 8) | (0x1FFu << 11) | (1u << 22);

// Fills the capability record from the device: its name, the fixed Metal values, the memory estimate and
// the sample-count masks (bit N for N in 2, 4 and 8 when the device supports that count, or for all three
// when it does not answer supportsTextureSampleCount:; bit 1 never). Prints "Initializing Metal device
// caps:".
void InitMetalCaps(GraphicsCaps& caps, mtl::Device& device);
// Whether the device takes ASTC textures (feature set 1, the second GPU family).
bool MetalSupportsASTC(mtl::Device& device);
