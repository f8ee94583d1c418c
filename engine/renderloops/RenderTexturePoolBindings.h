#pragma once
// Native bodies of the script calls RenderTexture.GetTemporary and RenderTexture.ReleaseTemporary over
// the temporary render-texture pool.
#include <cstdint>

class RenderTexture;

// The depth format of a script's depth-bit count: below 1 none (0), up to 16 bits 1, more 2.
int32_t TemporaryDepthFormatFromBits(int32_t depthBits);
// What GetTemporary asks of the pool: flags 2 (deferred creation) and the pool's default VR usage.
// Null without a pool or for a refused request.
RenderTexture* GetTemporaryRenderTexture(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                         int32_t readWrite, int32_t antiAliasing);
// Gives a texture back to the pool; null is ignored.
void ReleaseTemporaryRenderTexture(RenderTexture* texture);

void RegisterRenderTexturePoolBindings();
// Adds RegisterRenderTexturePoolBindings to the runtime start's internal-call registration lists (once).
void InstallRenderTexturePoolBindings();
