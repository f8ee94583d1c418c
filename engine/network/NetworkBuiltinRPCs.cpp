// The built-in RPCs that hand out view IDs and destroy networked objects, and the scene view IDs of loaded
// views. The receive functions find their manager as the one dispatching the packet.
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkScriptRPC.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "platform/rudp/MessageIdentifiers.h"

// Null until a dispatch sets it. The receive functions below are handed nothing but the call's
// parameters, so they ask GetDispatchingOrGlobal for their manager and return without a reply when
// it gives null.
NetworkManager* NetworkManager::s_Dispatching = nullptr;

namespace
{
// Copies the call's payload into a new stream with its own read position. A handler that has
// already read its parameters calls this again to pass the whole payload on from its first bit. A
// call without input yields an empty stream, so the handler's first read fails and its error
// branch runs.
RakNet::BitStream ParametersOf(const RakNet::RPCParameters& call)
{
    RakNet::BitStream stream;
    // The false says that the bits of a partial last byte sit at its high end, as the library's
    // own streams keep them: of a 12-bit payload, the last 4 bits are the upper half of the second
    // byte.
    if (call.input != nullptr)
        stream.WriteBits(call.input, call.numberOfBitsOfData, false);
    return stream;
}
} // namespace

// Server half of the view ID refill. RequestViewIDBatchIfLow on a client leads here, and the
// answer goes back to the caller alone as "__RPCReceiveViewIDBatch" with the batch index as its
// one parameter.
void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager* manager = NetworkManager::GetDispatchingOrGlobal();
    if (manager == nullptr || !manager->IsServer())
        return;
    const int32_t playerID = manager->AddressToPlayerID(call->sender);
    // A batch is recorded under a player ID, so a sender without one (-1) can't be given any.
    if (playerID == -1)
    {
        manager->NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // Every batch is a record the server keeps for good: a client asking without end would grow it without end.
    const int32_t held = manager->m_ViewIDAllocator.CountBatches(playerID);
    // A negative limit switches the cap off. With a limit of 10, a player holding 9 batches still
    // gets its tenth, and one holding 10 is refused.
    if (manager->m_MaxViewIDBatchesPerPlayer >= 0 && held >= manager->m_MaxViewIDBatchesPerPlayer)
    {
        manager->NetworkError(nullptr, "View ID batch request of player %d ignored: it already holds %d batches",
                              playerID, held);
        return;
    }
    const uint32_t batch = manager->m_ViewIDAllocator.AllocateBatch(playerID);
    RakNet::BitStream stream;
    stream.Write(batch);
    if (manager->m_Peer->RPC("__RPCReceiveViewIDBatch", &stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             call->sender, false, nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr))
        manager->NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                            static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), playerID);
    else
        manager->NetworkError(nullptr, "Failed to send RPC batch to client!");
}

// Client half of the refill: puts the received batch into the allocator, from which
// NetworkInstantiate takes its view IDs.
void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager* manager = NetworkManager::GetDispatchingOrGlobal();
    if (manager == nullptr)
        return;
    RakNet::BitStream stream = ParametersOf(*call);
    uint32_t batch = 0;
    const RakNet::SystemAddress& server = manager->m_UseProxy ? manager->m_ProxyAddress : manager->m_ServerAddress;
    // Only the peer this client talks to, the proxy when one is used, may hand out batches. An
    // index from anyone else could name IDs that the server gave to another player. Either failed
    // test leaves the allocator as it was.
    if (!stream.Read(batch) || call->sender != server)
    {
        manager->NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    ViewIDBatchAllocator& allocator = manager->m_ViewIDAllocator;
    allocator.FeedAvailableBatch(batch);
    // Closes the request that RequestViewIDBatchIfLow counted. That method stays silent while the
    // count is above zero, so without this step the client would not ask for a further batch.
    allocator.SetOutstandingRequests(allocator.GetOutstandingRequests() - 1);
}

// Runs on both sides. A client destroys its copy of the object; a server first checks ownership,
// destroys its own copy and then passes the call on to the other players.
void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* call)
{
    NetworkManager* manager = NetworkManager::GetDispatchingOrGlobal();
    if (manager == nullptr)
        return;
    RakNet::BitStream stream = ParametersOf(*call);
    NetworkViewID viewID;
    if (!viewID.Unpack(stream))
    {
        manager->NetworkError(nullptr, "Network destroy from %s ignored: it ends inside its view ID",
                              call->sender.ToString().c_str());
        return;
    }
    manager->NetworkLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    // On a server only the owner of a view's ID may destroy it; a client takes destroys from its server only.
    const int32_t senderID = manager->AddressToPlayerID(call->sender);
    // The -1 test stands first on the server so that an unknown sender can't match an owner lookup
    // that also comes out as -1. On a client it is enough that the sender is in the player list.
    const bool allowed = manager->IsServer() ? senderID != -1 && manager->GetViewIDOwner(viewID) == senderID
                                             : senderID != -1;
    if (!allowed)
    {
        manager->NetworkError(nullptr, "Network destroy of view ID '%s' from %s ignored: the sender does not own it",
                              viewID.ToString().c_str(), call->sender.ToString().c_str());
        return;
    }
    int32_t group = 0;
    if (NetworkView* view = manager->ViewIDToNetworkView(viewID))
    {
        // Read before DestroyObject, because the view is a component of the object being destroyed
        // and must not be touched afterwards. The relay below still needs the group; it stays 0
        // when the view was not found.
        group = view->GetGroup();
        if (GameObject* go = view->GetGameObjectPtr())
            DestroyObject(go);
    }
    else
    {
        manager->NetworkError(nullptr,
                              "Couldn't perform remote Network.Destroy because the network view '%s' could not be "
                              "located.",
                              viewID.ToString().c_str());
    }
    // The relay needs a fresh copy of the parameters, since the stream above has been read past
    // its view ID. The sender has already destroyed its own object in NetworkDestroy, so its
    // address goes along here where NetworkDestroy passes the unassigned one.
    if (manager->IsServer())
        manager->SendRPCToPlayers("__RPCNetworkDestroy", ParametersOf(*call), RakNet::HIGH_PRIORITY, call->sender,
                                  nullptr, group);
}

// Gives one more than the highest scene ID in use and does not fill gaps: views with scene IDs 1,
// 2 and 7 lead to 8. Without any scene view the result is 1, which keeps clear of 0, the number
// ValidateSceneViewID rejects. The list is circular and m_AllViews itself is its end mark.
NetworkViewID NetworkManager::AllocateSceneViewID() const
{
    uint32_t highest = 0;
    for (const NetworkViewLink* link = m_AllViews.next; link != &m_AllViews; link = link->next)
        if (link->view->GetViewID().IsScene() && link->view->GetViewID().id > highest)
            highest = link->view->GetViewID().id;
    return NetworkViewID::Scene(highest + 1);
}

// Returns the given ID when it is a scene ID other than 0 that no other listed view holds, else a
// new one from AllocateSceneViewID. Neither the view nor the lists are changed, so the caller has
// to store the result. If one view holds scene ID 3 and a second one is checked with 3, the second
// gets a new number.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const
{
    bool valid = viewID.id != 0 && viewID.IsScene();
    // The view being checked may already be linked, so it is not compared with itself. The first
    // clash clears the flag, which ends this walk and keeps the second list from being walked at
    // all.
    for (const NetworkViewLink* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (const NetworkViewLink* link = list->next; valid && link != list; link = link->next)
            valid = link->view == &view || !(link->view->GetViewID() == viewID);
    if (valid)
        return viewID;
    ReportLogEntry(Format("Fixing invalid scene view ID %s", viewID.ToString().c_str()), __FILE__, __LINE__,
                   kLogModeLog);
    return AllocateSceneViewID();
}

namespace
{
// Gives the views of the clone's hierarchy the received IDs, depth first and in component order; false when
// a view found no ID left. Each view belongs to the manager that made the clone.
bool AssignViewIDs(NetworkManager& manager, Transform& transform, const std::vector<NetworkViewID>& viewIDs,
                   size_t& next)
{
    // The index of the next unused ID is passed by reference, so the whole recursion draws from
    // one sequence. The IDs match between peers only because each walks the prefab in the same
    // order; changing the order here would give views different IDs on different peers.
    bool enough = true;
    GameObject* go = transform.GetGameObjectPtr();
    for (int32_t i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != NetworkView::kClassID)
            continue;
        NetworkView& view = static_cast<NetworkView&>(go->GetComponentAtIndex(i));
        view.SetManager(&manager);
        if (next >= viewIDs.size())
        {
            // Carries on instead of returning, so that the views left without an ID still get
            // their manager.
            enough = false;
            continue;
        }
        view.SetViewID(viewIDs[next++]);
    }
    // The recursive call stands left of the && on purpose: the other way round, one child short of
    // IDs would keep its later siblings from being visited.
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        enough = AssignViewIDs(manager, transform.GetChild(i), viewIDs, next) && enough;
    return enough;
}
} // namespace

// Entry for calls from another peer, whose player ID is looked up by address. NetworkInstantiate
// skips this step and passes its own player ID directly.
Object* NetworkManager::NetworkInstantiateImpl(RakNet::BitStream& parameters, const RakNet::SystemAddress& sender,
                                               RakNet::Time timestamp)
{
    return InstantiateFromParameters(parameters, sender, AddressToPlayerID(sender), timestamp);
}

// Builds the clone on the calling peer as well as on the receiving ones. The fields are read in
// the order in which NetworkInstantiate writes them, so the two must change together. Null means
// that no clone was made; a wrong number of view IDs is reported, but the clone is kept.
Object* NetworkManager::InstantiateFromParameters(RakNet::BitStream& parameters, const RakNet::SystemAddress& sender,
                                                  int32_t senderPlayer, RakNet::Time timestamp)
{
    StatePacker packer(parameters, true);
    int32_t group = 0;
    NetworkPrefabGUID guid;
    unsigned char componentIndex = 0;
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    int32_t count = 0;
    packer.SerializeInt(group);
    for (uint32_t& word : guid.data)
        packer.SerializeInt(word);
    packer.SerializeChar(componentIndex);
    packer.SerializeVector3(position);
    packer.SerializeQuaternion(rotation);
    packer.SerializeInt(count);
    // Each packed view ID takes at least 16 bits: a count beyond that is a lie, and is refused before the
    // array is made.
    if (!packer.ReadOk() || count < 0 || static_cast<uint32_t>(count) > parameters.GetNumberOfUnreadBits() / 16)
    {
        // With 40 unread bits the bound is 40 / 16 = 2, so a count of 3 ends here. Negative counts
        // are caught before the cast, which would turn them into huge unsigned ones.
        NetworkError(nullptr, "Network.Instantiate from %s ignored: its view ID count %d does not fit the message",
                     sender.ToString().c_str(), count);
        return nullptr;
    }
    std::vector<NetworkViewID> viewIDs(static_cast<size_t>(count));
    for (NetworkViewID& viewID : viewIDs)
        packer.SerializeViewID(viewID);

    const auto prefab = m_AssetToPrefab.find(guid);
    if (prefab == m_AssetToPrefab.end())
    {
        NetworkError(nullptr,
                     "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                     "the project");
        return nullptr;
    }
    GameObject* go = prefab->second.Dereference();
    if (go == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = go;
    // 255 stands for the game object itself; any other value is the index of the component to
    // clone, and is checked because it comes from the message.
    if (componentIndex != 255)
    {
        if (componentIndex >= go->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = go->GetComponentPtrAtIndex(componentIndex);
    }
    TempRemapTable table;
    Object* clone = InstantiateObjectImpl(*source, nullptr, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    GameObject* cloneObject = dynamic_instanceID_cast<GameObject>(clone);
    if (cloneObject == nullptr)
        if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(clone))
            cloneObject = component->GetGameObjectPtr();
    size_t next = 0;
    Transform* top = cloneObject != nullptr ? cloneObject->GetTransform() : nullptr;
    // A clone without a transform takes no IDs, so any received ones are then left over. Both
    // directions count as a mismatch: too few clears the flag, and too many leaves the index
    // short, as with 3 IDs for 2 views, where it stops at 2.
    const bool enough = top == nullptr || AssignViewIDs(*this, *top, viewIDs, next);
    if (!enough || next != viewIDs.size())
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Comes after the IDs and managers are set, so the components awake with their network
    // identity in place. The instantiate message is delivered after that, to objects that are
    // already awake.
    CloneAwake(table);
    if (top != nullptr)
        DeliverNetworkInstantiate(*this, *top, timestamp, senderPlayer);
    return clone;
}

namespace
{
// Must count exactly the views that AssignViewIDs visits, with the same class test over the same
// hierarchy, because the number of IDs sent comes from here.
int32_t CountNetworkViews(Transform& transform)
{
    int32_t count = 0;
    if (GameObject* go = transform.GetGameObjectPtr())
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            count += go->GetComponentClassIDAtIndex(i) == NetworkView::kClassID ? 1 : 0;
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        count += CountNetworkViews(transform.GetChild(i));
    return count;
}
} // namespace

// Keeps a client's stock of view IDs filled, one request at a time. With a minimum of 100, a stock
// of 99 triggers a request and a stock of 100 does not.
void NetworkManager::RequestViewIDBatchIfLow()
{
    if (!IsClient() || m_ViewIDAllocator.GetOutstandingRequests() > 0 ||
        m_ViewIDAllocator.CountAvailable() >= m_ViewIDAllocator.GetMinimumAvailable())
        return;
    RakNet::BitStream none;
    // The request is counted only once the library took it, so after a failed send the next call
    // tries again.
    if (m_Peer->RPC("__RPCRequestViewIDBatch", &none, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                    m_ServerAddress, false, nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr))
        m_ViewIDAllocator.SetOutstandingRequests(m_ViewIDAllocator.GetOutstandingRequests() + 1);
    else
        NetworkError(nullptr, "Failed to request a view ID batch from the server");
}

// Writes the parameters once, builds the local clone by reading them back, and only then sends
// them. The local object thus takes the same path as the remote ones, and a failure here sends
// nothing.
Object* NetworkManager::NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                           int32_t group)
{
    if (!IsServer() && !IsClient())
    {
        NetworkError(&prefab, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* go = dynamic_instanceID_cast<GameObject>(&prefab);
    unsigned char componentIndex = 255;
    if (go == nullptr)
        if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(&prefab))
        {
            go = component->GetGameObjectPtr();
            for (int32_t i = 0; go != nullptr && i < go->GetComponentCount() && i < 255; ++i)
                if (go->GetComponentPtrAtIndex(i) == component)
                    componentIndex = static_cast<unsigned char>(i);
            // The loop looks at indices 0 to 254, as 255 is taken for the object itself. A
            // component that was not found drops the object, and the call ends in the error for
            // unknown prefabs.
            if (componentIndex == 255)
                go = nullptr;
        }
    const NetworkPrefabGUID* guid = nullptr;
    if (go != nullptr)
    {
        // The prefab table as loaded, else as set since (the lowest GUID of a prefab named twice).
        const auto loaded = m_PrefabToAsset.find(go->GetInstanceID());
        if (loaded != m_PrefabToAsset.end())
            guid = &loaded->second;
        for (auto entry = m_AssetToPrefab.begin(); guid == nullptr && entry != m_AssetToPrefab.end(); ++entry)
            if (entry->second.GetInstanceID() == go->GetInstanceID())
                guid = &entry->first;
    }
    if (guid == nullptr)
    {
        NetworkError(&prefab, "Network.Instantiate of '%s' failed: it is not one of the network's prefabs",
                     go != nullptr ? go->GetName() : prefab.GetName());
        return nullptr;
    }
    const int32_t needed = go->GetTransform() != nullptr ? CountNetworkViews(*go->GetTransform()) : 0;
    std::vector<NetworkViewID> viewIDs;
    // Taken before anything is cloned or written, so a shortage leaves neither an object nor a
    // message behind. A client then asks for a batch, and a later call can succeed.
    if (!m_ViewIDAllocator.TakeViewIDs(static_cast<uint32_t>(needed), IsServer(), viewIDs))
    {
        NetworkError(&prefab, "Network.Instantiate of '%s' failed: this peer holds fewer than the %d view IDs it needs",
                     go->GetName(), needed);
        RequestViewIDBatchIfLow();
        return nullptr;
    }
    // Taking the IDs may have brought the stock below its minimum, so the refill starts now and
    // not at the next shortage.
    RequestViewIDBatchIfLow();

    RakNet::BitStream stream;
    StatePacker packer(stream, false);
    // The packer takes its values by reference because the same calls also read into them, so the
    // constant arguments are copied first.
    NetworkPrefabGUID written = *guid;
    Vector3f where = position;
    Quaternionf turn = rotation;
    int32_t count = needed;
    packer.SerializeInt(group);
    for (uint32_t& word : written.data)
        packer.SerializeInt(word);
    packer.SerializeChar(componentIndex);
    packer.SerializeVector3(where);
    packer.SerializeQuaternion(turn);
    packer.SerializeInt(count);
    for (NetworkViewID& viewID : viewIDs)
        packer.SerializeViewID(viewID);

    const RakNet::Time now = RakNet::GetTime();
    // Reading moves a stream's position, so the local build gets a copy and the original is left
    // for sending.
    RakNet::BitStream local(stream);
    local.ResetReadPointer();
    Object* clone = InstantiateFromParameters(local, GetOwnAddress(), m_PlayerID, now);
    if (clone == nullptr)
        return nullptr;
    // The server sends to the players and also buffers the call, as clients that join later get
    // the buffered ones from RegisterNewClient. A client tells only the server, whose handler
    // relays the call.
    if (IsServer())
    {
        SendRPCToPlayers("__RPCNetworkInstantiate", stream, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS,
                         &now, group);
        AddRPCToBuffer("__RPCNetworkInstantiate", m_PlayerID, NetworkViewID::GetUnassigned(), group, stream);
    }
    else if (!m_Peer->RPC("__RPCNetworkInstantiate", &stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                          m_ServerAddress, false, &now, RakNet::UNASSIGNED_NETWORK_ID, nullptr))
        NetworkError(clone, "Couldn't send Network.Instantiate of '%s'", go->GetName());
    return clone;
}

// Destroys the local object first and then tells the others. When this peer is neither server nor
// client, the local part is all that happens. On a client's call, the server's handler decides by
// ownership whether the destroy also holds for the rest.
void NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Couldn't destroy object because the associated network view '%s' was not found",
                     viewID.ToString().c_str());
        return;
    }
    // Saved now because the view goes with its game object in the next step.
    const int32_t group = view->GetGroup();
    if (GameObject* go = view->GetGameObjectPtr())
        DestroyObject(go);
    RakNet::BitStream stream;
    viewID.Pack(stream);
    if (IsServer())
        SendRPCToPlayers("__RPCNetworkDestroy", stream, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS,
                         nullptr, group);
    else if (IsClient() &&
             !m_Peer->RPC("__RPCNetworkDestroy", &stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                          m_ServerAddress, false, nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr))
        NetworkError(nullptr, "Couldn't send Network.Destroy of view '%s'", viewID.ToString().c_str());
}

// Reads the group ahead of the rest, so that a call for a disabled group is dropped before
// anything is cloned.
void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* call)
{
    NetworkManager* manager = NetworkManager::GetDispatchingOrGlobal();
    if (manager == nullptr)
        return;
    RakNet::BitStream stream = ParametersOf(*call);
    int32_t group = 0;
    if (!stream.Read(group))
    {
        manager->NetworkError(nullptr, "Network.Instantiate from %s ignored: it ends inside its group",
                              call->sender.ToString().c_str());
        return;
    }
    if (!manager->IsReceivingEnabled(call->sender, group))
    {
        manager->NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is "
                                      "disabled.");
        return;
    }
    // InstantiateFromParameters starts with the group again. Without the rewind it would take the
    // first word of the prefab GUID for it, and each later field would be shifted too.
    stream.ResetReadPointer();
    // A call that made no object here is not relayed, so a message this peer refused goes no
    // further.
    if (manager->NetworkInstantiateImpl(stream, call->sender, call->remoteTimestamp) == nullptr)
        return;
    manager->RelayRPC(call->functionName, 6, NetworkViewID::GetUnassigned(), group, call->remoteTimestamp,
                      call->sender, ParametersOf(*call));
}
