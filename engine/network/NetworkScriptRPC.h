#pragma once
// The receiving end of the remote procedure calls that scripts send each other: the peer hands every call
// whose name is a script method carrying the RPC attribute to ReceiveScriptRPC, which relays a call meant for
// one player, or finds the target view and runs the method of that name on the scripts of the view's game
// object with its arguments decoded by parameter type.
//
// The parameters of a script RPC: the view ID (packed), the call mode in 3 bits, for a call to one player a
// flag bit (1: a 32-bit target player ID follows and the receiver relays the call), then the arguments.
#include <cstdint>

#include "platform/rudp/BitStream.h"
#include "platform/rudp/RakNetTypes.h"

class GameObject;
class NetworkView;
class Transform;
struct NetworkViewID;

// The receive function of every script RPC name.
void ReceiveScriptRPC(RakNet::RPCParameters* call);
// Registers the name with the peer of every network manager, now and when one is made later. The network
// view's class set-up installs it as the scripting bridge's hook for methods carrying the RPC attribute.
void RegisterScriptRPC(const char* name);
// A new manager's peer gets every script RPC name registered so far and every later one; a manager being
// destroyed leaves that list.
void AttachScriptRPCs(class NetworkManager& manager);
void DetachScriptRPCs(class NetworkManager& manager);

// Runs the named RPC method on the first script of the game object whose call succeeds; `stream` is
// positioned at the arguments. Answers whether a call succeeded.
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                        const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                        NetworkView& view);

// Tells the scripts of a network-instantiated hierarchy, depth first from `top`, by their
// "OnNetworkInstantiate" method with the call's time stamp (milliseconds) and sender; a script component
// whose script is missing is reported instead.
void DeliverNetworkInstantiate(NetworkManager& manager, Transform& top, RakNet::Time timestamp, int32_t sender);
