#pragma once
// What the object model asks of the player: scenes and their root transforms, time and the quit
// request. The player installs its implementation with SetPlayerServices; until then there is no
// scene, time stands at 0 and every call is answered with that state.
#include <cstdint>

class Transform;
class Scene; // the player's scene record, opaque here

class PlayerServices
{
public:
    virtual ~PlayerServices() = default;

    // Scenes.
    // The active scene, else the last scene being loaded, else null.
    virtual Scene* GetActiveScene() { return nullptr; }
    // The last entry of the list of scenes being loaded, or null when the list is empty.
    virtual Scene* GetLastLoadingScene() { return nullptr; }
    // Links the transform at the end of the scene's root list (nothing when it is linked already)
    // and makes the scene its owning scene.
    virtual void AddRootTransform(Scene* /*scene*/, Transform& /*transform*/) {}
    // Unlinks the transform from its root list when linked; its owning scene becomes null.
    virtual void RemoveRootTransform(Transform& /*transform*/) {}

    // Time (the time manager, manager-context slot 7).
    virtual double GetCurrentTime() { return 0.0; }
    virtual double GetFixedStepTime() { return 0.0; }
    virtual double GetFrameTime() { return 0.0; }
    virtual int32_t GetFrameCount() { return 0; }

    // The input manager's quit request (manager-context slot 1).
    virtual void SetQuitRequested(bool /*requested*/) {}
    virtual bool IsQuitRequested() { return false; }

    // The target frame rate as the script setter stored it; -1 until set.
    virtual int32_t GetTargetFrameRate() { return -1; }
};

// Never null: the installed services or the built-in ones described above.
PlayerServices& GetPlayerServices();
void SetPlayerServices(PlayerServices* services);
