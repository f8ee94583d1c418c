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
// positioned at the arguments. Answers whether a call succeeded. The message information's sender is the
// player of `sender`, or `localSender` when given (a call this peer runs on itself).
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                        const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                        NetworkView& view, const int32_t* localSender = nullptr);

// The call modes of a script RPC: the receivers in the low two bits, bit 2 asks the server to keep the call
// for players who join later.
enum ScriptRPCMode : int32_t
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCOnePlayer = 3,
    kRPCBuffered = 4,
};

// The sending end of a script RPC on the view's manager: the parameters (view ID, mode, for one player the
// target, then `arguments` as written by a state packer) go to the server from a client (which relays them by
// mode), to the players from a server; a call whose receivers include this peer runs here too, at once. A
// server keeps a buffered call for later joiners. `target` is read for mode 3 only. Answers false, with an
// error line, when the peer is neither server nor client or the target is unknown.
bool SendScriptRPC(NetworkView& view, const char* name, int32_t mode, int32_t target,
                   const RakNet::BitStream& arguments);

// Tells the scripts of a network-instantiated hierarchy, depth first from `top`, by their
// "OnNetworkInstantiate" method with the call's time stamp (milliseconds) and sender; a script component
// whose script is missing is reported instead.
void DeliverNetworkInstantiate(NetworkManager& manager, Transform& top, RakNet::Time timestamp, int32_t sender);
