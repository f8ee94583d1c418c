#pragma once
// The engine's blits: a texture copied into a render texture (or the screen) through the built-in
// "Hidden/BlitCopy" material, a blit through any material's passes, and the pass loop of the command
// buffer's blit. Each draws one quad over the whole destination with the device matrices at identity and
// puts the matrices back afterwards.
#include <cstdint>

class Material;
class RenderTexture;
class SharedMaterialData;
class Texture;

// The cached material of "Hidden/BlitCopy", made on first use with hide flags 61; null with the error
// "Unable to use Blit. Shader is not yet initialized!" while the script mapper has no such shader (the
// next call looks again).
Material* GetBlitCopyMaterial();

// With a source, or without a destination: draws the source over the destination (null: the screen)
// through every pass of the copy material. Without a source: copies the current target's pixels into
// the destination unscaled, from the current camera's render rectangle (without one, from the corner),
// limited to the destination's size.
void Blit(Texture* source, RenderTexture* destination);

// Draws pass `pass` of the material (-1: every pass of its active sub-shader) over the destination, or
// over face `face` of a cube destination (-1: none), with "_MainTex" the source when the material has it.
// A pass out of range logs "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)"
// and draws nothing; false then, or when the destination cannot be made. Without `setTarget` the quad
// goes to the active target instead, unless that one is anti-aliased. Each pass's stencil state (its
// Stencil block, or none) goes to the device, unless `keepStencil` leaves the caller's in force.
bool BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int32_t pass,
                      int32_t face = -1, bool setTarget = true, bool keepStencil = false);

// The command buffer's blit: the passes of the command's material data (-1: all of them) over the
// destination; the source reached the data's "_MainTex" when the buffer was prepared
// (`SetBlitMainTexture`).
void BlitCommandPasses(RenderTexture* destination, SharedMaterialData& material, int32_t pass);
// Sets the material data's "_MainTex" to the texture when both are given and the data has it.
void SetBlitMainTexture(SharedMaterialData* material, RenderTexture* texture);
