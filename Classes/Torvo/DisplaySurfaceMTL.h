#pragma once
// Metal display surfaces: the build and release steps of a TorvoDisplaySurfaceMTL (the layer that hands out
// the drawables, the off-screen target and its multisample texture, the depth and stencil buffer), the frame
// start and end that take and drop the frame's drawable, and the presentation (an off-screen target copied
// over the drawable by the final blit, then the drawable scheduled on the frame's command buffer). The Metal
// device takes the main display's textures and command queue through the shell's device options.
#include "Classes/Torvo/DisplayManager.h"

void BuildSystemSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void ReleaseSystemSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void BuildTargetSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void ReleaseTargetSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void BuildDepthSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void ReleaseDepthSurfaceMTL(TorvoDisplaySurfaceMTL* surface);
void BindEngineBuffersMTL(TorvoDisplaySurfaceMTL* surface);
void ReleaseEngineBuffersMTL(TorvoDisplaySurfaceMTL* surface);
// Takes the layer's next drawable (nothing is drawn to the display this frame when there is none).
void BeginFrameMTL(TorvoDisplaySurfaceMTL* surface);
void EndFrameMTL(TorvoDisplaySurfaceMTL* surface);
// An off-screen target is copied over the drawable; then the drawable is presented with the command buffer.
void PreparePresentMTL(TorvoDisplaySurfaceMTL* surface, mtl::CommandBuffer* commandBuffer);
void PresentSurfaceMTL(TorvoDisplaySurfaceMTL* surface, mtl::CommandBuffer* commandBuffer);

// The texture the engine renders a display's frame into: the multisample texture, else the off-screen
// target, else the frame's drawable (null between frames).
mtl::Texture* EngineColorTextureMTL(const TorvoDisplaySurfaceMTL* surface);
// Where a multisampled frame resolves: the off-screen target, else the frame's drawable; null without
// multisampling.
mtl::Texture* EngineResolveTextureMTL(const TorvoDisplaySurfaceMTL* surface);

// The Metal device's side: the main display's textures, queue, frame steps and present.
void InstallShellDeviceOptionsMetal();
