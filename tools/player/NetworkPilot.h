#pragma once
// The networking pilot (class Demo.NetworkPilot, the root "Network Pilot" of the network bundle,
// samples/network.txt). Two players run the same bundle on 127.0.0.1: the setting TORVO_NETWORK_ROLE says
// "server" or "client", TORVO_NETWORK_PORT the server's port. Each makes a cube whose network view (scene
// view ID 1) observes its Transform in delta mode. The server listens and, once the client is in, moves its
// cube a step a frame to (6, 1, 0), then waits for the client to leave; the client connects and, when its
// copy of the cube reaches the server's final position, prints it, disconnects and quits. Each prints
// "NetworkPilot: ..." lines; a side that does not see its run through within 30 s fails.
#include <cstdint>

namespace rt
{
struct Image;
}

void RegisterNetworkPilot(rt::Image* image);
// 1 once the pilot ran and failed (or a setting was missing), else 0.
int32_t NetworkPilotExitCode();
