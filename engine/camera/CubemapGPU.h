#pragma once
// Cube render-texture work on the device: blending two cubemaps into a third (a plain copy at 0 or 1)
// and the blurred mip chain glossy reflections sample. Every draw is one quad over a face and mip of a
// cube render texture, through hidden shaders found by name ("Hidden/CubeBlend", "Hidden/CubeCopy",
// "Hidden/CubeBlur"). Main thread.
#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;
class Texture;

// The quad's depth of the first face draw; the convolution lowers it by 1/65536 after every face.
constexpr float kCubeFaceFirstDepth = 0.99998474f;

// The direction of corner `corner` (0..3) of face `face` (0..5): the texture coordinate of that corner.
const float* GetCubeFaceCorner(int32_t face, int32_t corner);
// Row `row` (0 right, 1 up, 2 back: the view looks along minus back) of the view rotation a cube face
// (0..5: +X, -X, +Y, -Y, +Z, -Z) is rendered with.
const float* GetCubeFaceViewRow(int32_t face, int32_t row);

// Draws the material's pass `pass` with `properties` (cleared afterwards) as one quad over face `face`
// and mip `mip` of `target`, at `depth`.
void DrawCubeFace(GfxDevice& device, Material& material, int32_t pass, ShaderPropertySheet& properties,
                  RenderTexture* target, int32_t mip, int32_t face, float depth);

// target = lerp(a, b, t) on every face and mip, t clamped to 0..1. False without "Hidden/CubeBlend".
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* target, float t);

// The blurred mip chain of `a`, with `b` as the ping-pong buffer: mips first..last (compared unsigned, so
// -1 sets no limit) of the faces in `faceMask`; `finish` resolves the chain into `a`. Returns -1 when a
// texture or a shader is missing, else 1 when the chain of `a` is complete (face 5 included), else 0.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t copyFlag, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish);

// The source level the resolve step copies into mip `mip` of a cube of width `size`: the blur radius
// grows as (mip / 6)^1.9, read from the doubled-size chain between powers of two. Never below -1.
float GetConvolutionResolveLevel(int32_t mip, int32_t size);
