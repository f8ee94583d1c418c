#pragma once
// Two network managers in one process, a server and a client, with the time manager on a clock the test
// moves and the input manager the quit hook reads; and the parameters of a network instantiate as a sender
// writes them. Shared by the manager tests and the script RPC tests.
#include <gtest/gtest.h>

#include <vector>

#include "engine/network/NetworkManager.h"
#include "engine/network/StatePacker.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"

namespace networktest
{
class Clock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    double m_Now = 10.0;
};

class TwoManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        time = CreateObjectOfClass<TimeManager>();
        time->SetClock(&clock);
        time->ResetTime(true);
        SetManagerPtrInContext(kTimeManager, time);
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        server = CreateObjectOfClass<NetworkManager>();
        client = CreateObjectOfClass<NetworkManager>();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kNetworkManager, nullptr);
        for (NetworkManager* manager : {client, server})
        {
            manager->CleanupBeforeDestroy();
            Object::DeleteInstance(manager);
        }
        SetManagerPtrInContext(kInputManager, nullptr);
        SetManagerPtrInContext(kTimeManager, nullptr);
        Object::DeleteInstance(input);
        Object::DeleteInstance(time);
    }
    // Runs both updates until the condition holds; a bounded number of rounds, each yielding to the sockets.
    template <class Condition> bool Pump(Condition condition)
    {
        for (int round = 0; round < 400; ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            if (condition())
                return true;
            RakNet::RakSleep(5);
        }
        return false;
    }

    Clock clock;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

// The parameters of "__RPCNetworkInstantiate": group, prefab GUID, component index, the pose (at x = 5), the
// view-ID count the sender claims and the IDs it really sends.
inline RakNet::BitStream InstantiateCall(int32_t group, const NetworkPrefabGUID& guid, unsigned char component,
                                         int32_t count, const std::vector<NetworkViewID>& viewIDs)
{
    RakNet::BitStream stream;
    StatePacker packer(stream, false);
    NetworkPrefabGUID key = guid;
    Vector3f position(5, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    packer.SerializeInt(group);
    for (uint32_t& word : key.data)
        packer.SerializeInt(word);
    packer.SerializeChar(component);
    packer.SerializeVector3(position);
    packer.SerializeQuaternion(rotation);
    packer.SerializeInt(count);
    for (NetworkViewID viewID : viewIDs)
        packer.SerializeViewID(viewID);
    return stream;
}
} // namespace networktest
