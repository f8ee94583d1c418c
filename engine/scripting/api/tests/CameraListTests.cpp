// The script-side camera list: cameras that draw to the screen come first in increasing depth, cameras that
// draw into a texture follow in increasing depth, a camera moves between the two when its target changes,
// and disabled cameras are not counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Camera.h"

namespace camera_list_tests
{
namespace TE = TorvoEngine;

class CameraList : public testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
    }
    // An enabled camera of the given depth, drawing into `target` when given.
    ::Camera* Make(const char* name, float depth, RenderTexture* target = nullptr)
    {
        const char* components[] = {"Transform", "Camera", nullptr};
        ::GameObject* go = CreateGameObject(name, components);
        m_Made.push_back(go->GetInstanceID());
        ::Camera* camera = go->QueryComponent<::Camera>();
        camera->SetEnabled(false);
        camera->SetDepth(depth);
        if (target != nullptr)
            camera->SetTargetTextureID(target->GetInstanceID());
        camera->SetEnabled(true);
        return camera;
    }
    RenderTexture* Texture()
    {
        RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(64);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }
    // The names of the cameras the script side lists, in order.
    static std::vector<std::string> Listed()
    {
        const int32_t count = TE::Camera::get_allCamerasCount();
        rt::Array<TE::Camera*>* cameras = rt::NewArray<TE::Camera*>(count);
        EXPECT_EQ(TE::Camera::GetAllCameras(cameras), count);
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i)
            names.push_back(cameras->Data()[i] ? rt::StringToUtf8(cameras->Data()[i]->get_name()) : "null");
        return names;
    }

    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
};

TEST_F(CameraList, ScreenCamerasComeFirstThenTextureCamerasEachByDepth)
{
    RenderTexture* texture = Texture();
    Make("Screen5", 5);
    Make("Texture3", 3, texture);
    Make("Screen-1", -1);
    ::Camera* late = Make("Texture-5", -5, texture);
    ::Camera* off = Make("Off", 0);
    off->SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Screen-1", "Screen5", "Texture-5", "Texture3"}));

    // A camera that stops drawing into a texture joins the screen cameras at its depth, and back.
    late->SetTargetTextureID(0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Texture-5", "Screen-1", "Screen5", "Texture3"}));
    late->SetTargetTextureID(texture->GetInstanceID());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Screen-1", "Screen5", "Texture-5", "Texture3"}));
    // The script side reads the target back.
    auto* script = reinterpret_cast<TE::Camera*>(Scripting::GetOrCreateScriptingObject(late));
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(
                  reinterpret_cast<ScriptingObjectPtr>(script->get_targetTexture())),
              texture);
}
} // namespace camera_list_tests
