/*
 * Plays one side of a two-process network exchange, as server or client by an environment
 * variable. Start builds the same cube with a network view on either side and then listens or
 * connects; Update hands each frame to that side's routine. The server moves the cube step by step
 * once a client is connected, the client waits until its own cube stands at the end position and
 * disconnects, and the server finishes when it sees no connection left. A failure or timeout ends
 * the run early and sets the exit code.
 */
#include "tools/player/NetworkPilot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkView.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kSteps = 60;
// Measured from Start on a steady clock, so it covers connecting, the moves and the leaving
// together.
constexpr double kRunSeconds = 30.0;
// The client compares against this with exact equality, so the server's last step has to produce
// these very floats.
const Vector3f kFinal(6.0f, 1.0f, 0.0f);

// Outside the class so that NetworkPilotExitCode can read it; it stays 0 unless Fail ran.
int32_t s_ExitCode = 0;

struct NetworkPilot : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }

    // All state is static, so a process holds one exchange, however many components exist. s_Done
    // is never cleared once set.
    static inline bool s_Server = false;
    static inline bool s_Done = false;
    static inline int s_Step = 0;
    static inline std::chrono::steady_clock::time_point s_Started;
    static inline PPtr<GameObject> s_Cube;

    // Returns void so that callers can leave with "return Fail(...)". s_Done is set as well as
    // asking to quit, because Update may still be called before the player ends.
    static void Fail(const std::string& why)
    {
        std::printf("NetworkPilot: failed: %s\n", why.c_str());
        s_ExitCode = 1;
        s_Done = true;
        TE::Application::Quit();
    }

    // Resolves the cube on each use and gives null when it is gone; both sides' callers check for
    // that.
    static TE::Transform* CubeTransform()
    {
        GameObject* cube = s_Cube;
        return cube != nullptr
                   ? reinterpret_cast<TE::Transform*>(Scripting::GetOrCreateScriptingObject(cube->GetTransform()))
                   : nullptr;
    }

    void Start()
    {
        const char* role = std::getenv("TORVO_NETWORK_ROLE");
        const char* port = std::getenv("TORVO_NETWORK_PORT");
        NetworkManager* manager = GetNetworkManagerPtr();
        s_Started = std::chrono::steady_clock::now();
        if (role == nullptr || port == nullptr || manager == nullptr)
            return Fail("TORVO_NETWORK_ROLE and TORVO_NETWORK_PORT name no side and port");
        s_Server = std::string(role) == "server";
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        // Each process creates its own cube; none is spawned over the network. The two belong
        // together because both views get the same scene ID, so that ID must stay equal on both
        // sides.
        GameObject* cube = CreateGameObject("Networked Cube", kComponents);
        // The cast relies on NetworkView being in the component list above.
        NetworkView* view = static_cast<NetworkView*>(cube->QueryComponentExactClass(NetworkView::kClassID));
        view->SetObserved(cube->GetTransform());
        manager->RegisterView(*view);
        view->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
        view->AddToManager();
        // Known before the first state arrives: the server sends a view's initial state to a player once.
        view->SetViewID(NetworkViewID::Scene(1));
        s_Cube = cube;
        const uint16_t portNumber = static_cast<uint16_t>(std::atoi(port));
        // Success here only means that listening or connecting has begun; the client learns of the
        // actual connection later, from IsClient.
        if (s_Server)
        {
            if (!manager->StartServer(1, portNumber))
                return Fail("the server could not listen on port " + std::string(port));
            std::printf("NetworkPilot: server listening on port %d\n", static_cast<int>(portNumber));
        }
        else if (!manager->Connect("127.0.0.1", portNumber))
            return Fail("the client could not start connecting");
        else
            std::printf("NetworkPilot: client connecting to port %d\n", static_cast<int>(portNumber));
    }

    void Update()
    {
        if (s_Done)
            return;
        NetworkManager* manager = GetNetworkManagerPtr();
        // Checked before either side's work, so a side that only waits still ends. The message
        // names what that side was waiting for.
        if (std::chrono::steady_clock::now() - s_Started > std::chrono::duration<double>(kRunSeconds))
            return Fail(s_Server ? "the client did not come and leave in time" : "the final position never came");
        if (manager == nullptr)
            return Fail("no network manager");
        s_Server ? ServerFrame(*manager) : ClientFrame(*manager);
        // The two players talk in real time, and the run's limit is real time too: headless, an optimised
        // player could spend its whole frame budget before the other process answered, so each frame of the
        // exchange leaves the network a millisecond.
        if (!s_Done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void ServerFrame(NetworkManager& manager)
    {
        // Holds the cube still until a client is there. This applies to step 0 only: once moving,
        // the server completes its steps even if the client drops.
        if (s_Step == 0 && manager.GetConnectionCount() == 0)
            return;
        if (s_Step < kSteps)
        {
            ++s_Step;
            // Runs from 1/60 to exactly 1: step 30 gives 0.5 and the position (3, 0.5, 0), and
            // step 60 gives 60/60 = 1, so the last position equals kFinal without rounding.
            const float t = static_cast<float>(s_Step) / kSteps;
            if (TE::Transform* transform = CubeTransform())
                transform->set_position(TE::Vector3{kFinal.x * t, kFinal.y * t, kFinal.z * t});
            if (s_Step == kSteps)
                std::printf("NetworkPilot: server moved the cube to (%.2f, %.2f, %.2f)\n", kFinal.x, kFinal.y,
                            kFinal.z);
            return;
        }
        // Reached from the frame after the last step; the server stays up while the client is
        // connected, so the final state can still reach it.
        if (manager.GetConnectionCount() != 0)
            return;
        std::printf("NetworkPilot: server saw the client leave\n");
        s_Done = true;
        TE::Application::Quit();
    }

    void ClientFrame(NetworkManager& manager)
    {
        // Not connected yet; the time limit in Update bounds this wait.
        if (!manager.IsClient())
            return;
        TE::Transform* transform = CubeTransform();
        if (transform == nullptr)
            return;
        const TE::Vector3 at = transform->get_position();
        // Intermediate positions fail this test and are passed over, so the client needs the last
        // one but not every step.
        if (at.x != kFinal.x || at.y != kFinal.y || at.z != kFinal.z)
            return;
        std::printf("NetworkPilot: client saw the server's final position (%.2f, %.2f, %.2f)\n", at.x, at.y, at.z);
        // Disconnects before quitting, since the server's run ends on its connection count going
        // back to zero.
        manager.Disconnect(200, true);
        s_Done = true;
        TE::Application::Quit();
    }
};
} // namespace

void RegisterNetworkPilot(rt::Image* image)
{
    // Start and Update are registered by name for the runtime to call; no fields are listed
    // because the class has only statics.
    rt::ClassBuilder<NetworkPilot, TE::MonoBehaviour>(image, "Demo", "NetworkPilot", rt::TypeAttr::Serializable)
        .constructor<&NetworkPilot::Ctor>()
        .TORVO_RT_METHOD(NetworkPilot, Start)
        .TORVO_RT_METHOD(NetworkPilot, Update);
}

int32_t NetworkPilotExitCode()
{
    return s_ExitCode;
}
