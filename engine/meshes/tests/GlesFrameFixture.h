#pragma once
// The frame tests of sprite and skinned renderers: the OpenGL ES device on the software rasteriser with
// the player's own start-up, a 128 x 128 target, a vertex-colour material and an orthographic camera that
// sees -5..5 on both axes; and the start-up of such a test group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

namespace mesh_frames
{
constexpr int32_t kFrameSize = 128;

class GlesFrameTest : public ::testing::Test
{
protected:
    // Brings up the device, target, material and camera; `blended` picks the transparent material.
    void SetUpFrame(bool blended)
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kFrameSize);
        m_Material = forward_frame::MakeVertexColorMaterial(blended, m_Objects);
        ASSERT_NE(nullptr, m_Material);
        m_Camera = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
        ASSERT_NE(nullptr, m_Camera);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        forward_frame::UseWorkers(0);
        if (m_Device != nullptr)
            m_Target.Destroy(*m_Device);
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }

    imagediff::Image Render(forward_frame::FrameCounts* counts = nullptr)
    {
        const forward_frame::FrameCounts frame =
            forward_frame::RenderCameraFrame(*m_Camera, *m_Device, m_Target);
        if (counts != nullptr)
            *counts = frame;
        imagediff::Image image;
        image.width = image.height = kFrameSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
    }

    // The pixel at a world point.
    static const uint8_t* Probe(const imagediff::Image& image, float x, float y)
    {
        return forward_frame::PixelAtWorldPoint(image.rgba, kFrameSize, x, y);
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GraphicsCaps m_Caps;
    forward_frame::OffscreenTarget m_Target;
    std::vector<Object*> m_Objects;
    Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
};

// The player started on a scratch data folder for the whole group.
class PlayerEnvironment : public ::testing::Environment
{
public:
    explicit PlayerEnvironment(const std::string& dataFolder) : m_DataFolder(dataFolder) {}
    void SetUp() override { ASSERT_TRUE(forward_frame::StartPlayer(m_DataFolder)); }
    void TearDown() override { PlayerStop(true); }

private:
    std::string m_DataFolder;
};

// The scratch data folder of the group that runs (one group runs in a process).
inline std::string& ScratchFolder()
{
    static std::string folder;
    return folder;
}

inline std::string& DataFolder()
{
    static std::string folder;
    return folder;
}

// The start-up of a frame test group over a scratch folder named by `Prefix`.
template <const char* (*Prefix)()> EngineTestStartup GlesFrameStartup()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (forward_frame::MakeGlesPlayerScratch(Prefix(), &ScratchFolder(), &DataFolder()))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment(DataFolder()));
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !ScratchFolder().empty(); };
    startup.afterStop = [] { forward_frame::RemoveGlesPlayerScratch(ScratchFolder()); };
    return startup;
}
} // namespace mesh_frames
