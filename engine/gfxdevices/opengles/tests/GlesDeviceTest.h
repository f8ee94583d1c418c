#pragma once
// What the tests that draw on the OpenGL ES device share: Mesa's software rasteriser without its shader
// cache; a fixture with a device at level ES 3.0 made current for the test, the caps put back afterwards and
// the engine objects the test made destroyed; and the comparison of an image with a stored PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/Object.h"
#include "tools/imagediff/ImageDiff.h"

namespace gles_test
{

// The environment every pixel test pins before a context exists.
inline void UseSoftwareRasterizer()
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSoftwareRasterizer();
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroyObject(o);
        m_Objects.clear();
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }
    // An engine object of class T, reset, destroyed at tear-down.
    template <class T> T* Make()
    {
        T* t = CreateObjectOfClass<T>();
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }

    GraphicsCaps m_Caps;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<Object*> m_Objects;
};

// A size x size colour render target over `texture`, made the active target with a viewport over it,
// culling off and the depth test and depth writes off: what the pixel tests draw into.
inline RenderSurface* ActivatePlainColorTarget(GfxDeviceGLES& d, TextureID texture, int32_t size)
{
    RenderSurface* color = d.CreateRenderColorSurface(texture, size, size, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    d.SetRenderTargets(setup);
    d.SetViewport(RectInt{0, 0, size, size});
    GfxRasterState noCull;
    noCull.cullMode = 0;
    d.SetRasterState(d.CreateRasterState(noCull));
    d.SetDepthState(d.CreateDepthState(GfxDepthState{0, 8}));
    return color;
}

// Compares with <dataFolder>/<name>; outside the tolerances (or without a stored image) the test fails and
// the actual and difference images are written to <failureFolder> under the working folder. With
// TORVO_UPDATE_GOLDENS=1 the stored image is written instead.
inline void ExpectMatchesGolden(const imagediff::Image& actual, const std::string& dataFolder,
                                const std::string& name, int32_t maxTolerance, double meanTolerance,
                                const std::string& failureFolder)
{
    const std::filesystem::path stored = std::filesystem::path(dataFolder) / name;
    const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        std::string error;
        ASSERT_TRUE(imagediff::WritePng(stored.string(), actual, &error)) << error;
        return;
    }
    imagediff::Image expected;
    std::string error;
    const bool haveStored = imagediff::ReadPng(stored.string(), expected, &error);
    const imagediff::Difference d =
        haveStored ? imagediff::Compare(expected, actual) : imagediff::Difference();
    if (haveStored && imagediff::WithinTolerance(d, maxTolerance, meanTolerance))
        return;
    const std::filesystem::path folder = std::filesystem::absolute(failureFolder);
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string actualPath = (folder / (stem + "-actual.png")).string();
    imagediff::WritePng(actualPath, actual);
    std::string diffPath;
    if (haveStored && d.sameSize)
    {
        diffPath = (folder / (stem + "-difference.png")).string();
        imagediff::WritePng(diffPath, d.image);
    }
    ADD_FAILURE() << (haveStored ? "" : "no stored image (" + error + "); ") << name << ": max difference "
                  << d.maxDifference << " (tolerance " << maxTolerance << "), mean " << d.meanDifference
                  << " (tolerance " << meanTolerance << "); actual image " << actualPath
                  << (diffPath.empty() ? "" : ", difference image " + diffPath);
}

} // namespace gles_test
