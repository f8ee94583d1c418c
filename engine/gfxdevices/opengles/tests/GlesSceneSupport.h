#pragma once
// The scene the device tests draw (a lit, textured cube and a blended quad into a 64 x 64 render texture,
// grabbed into a second one and read back), on the OpenGL ES device or a client in front of it, and the
// comparison of an image with a stored PNG of this folder's data.
#include "tools/imagediff/ImageDiff.h"

#include <string>

class GfxDevice;

namespace gles_test
{
struct SceneResult
{
    bool ok = false;
    std::string error;
    imagediff::Image image; // 64 x 64, rows top first
};
// The programs' first line is `versionLine` and their program type `programType`: the OpenGL ES 3.0
// shading language by default; a desktop version and type 6 on a core-profile context.
SceneResult DrawScene(GfxDevice& device, const char* versionLine = "#version 300 es", int32_t programType = 4);

// Compares with data/<name>; outside the tolerances (or without a stored image) the test fails and the actual
// and difference images are written beside the test's working folder. With TORVO_UPDATE_GOLDENS=1 the stored
// image is written instead.
void CompareWithGolden(const imagediff::Image& actual, const std::string& name, int32_t maxTolerance,
                       double meanTolerance);
} // namespace gles_test
