#include "tools/player/DemoScripts.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
int s_Updates = 0;

// Moves the camera it sits on; says what it does on the console.
struct CameraMover : TorvoEngine::MonoBehaviour
{
    float speed;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        speed = 1.0f;
    }
    void Awake() { std::printf("CameraMover: Awake\n"); }
    void Start() { std::printf("CameraMover: Start (speed %.1f)\n", speed); }
    void Update()
    {
        rt::Frame frame;
        ++s_Updates;
        TorvoEngine::Transform* transform = get_transform();
        transform->Translate(0.01f * speed, 0.0f, 0.0f);
        if (s_Updates % 60 == 0)
            std::printf("CameraMover: %d updates, camera at x = %.2f\n", s_Updates, transform->get_position().x);
    }
    void OnApplicationQuit() { std::printf("CameraMover: OnApplicationQuit after %d updates\n", s_Updates); }
};

void RegisterDemoScripts()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ClassBuilder<CameraMover, TorvoEngine::MonoBehaviour>(image, "Demo", "CameraMover",
                                                              rt::TypeAttr::Serializable)
        .field("speed", &CameraMover::speed)
        .constructor<&CameraMover::Ctor>()
        .method<&CameraMover::Awake>("Awake")
        .method<&CameraMover::Start>("Start")
        .method<&CameraMover::Update>("Update")
        .method<&CameraMover::OnApplicationQuit>("OnApplicationQuit");
}
} // namespace

void InstallDemoScripts()
{
    rt::RuntimeAddStartupRegistration(&RegisterDemoScripts);
}

int GetDemoUpdateCount()
{
    return s_Updates;
}
