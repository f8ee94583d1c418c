/*
 * Replicates the state of one observed component between peers and keeps the network ID, owner and
 * per-player scope that decide who gets it. On the sending side SendState sorts the manager's
 * players into those that need a full state and those that can take an update, Pack writes header
 * and state, and SendTo delivers the bytes directly or through the proxy. On the receiving side
 * Unpack decodes into the component. Both directions run through SerializeState, whose packer
 * either reads or writes, so one sequence of calls defines the format. In delta mode each side
 * keeps the last full state as the reference for the next change.
 */
#include "engine/network/NetworkView.h"

#include "engine/network/NetworkManager.h"
#include "engine/animation/legacy/AnimationStateNetworkProvider.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/IPhysics.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/network/NetworkRPCArguments.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/platform/Networking.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "platform/rudp/MessageIdentifiers.h"

TORVO_IMPLEMENT_CLASS(NetworkView, "NetworkView")

namespace
{
// The stored form of the view ID: number and type; the level prefix is a run-time value.
struct StoredViewID
{
    // A reference, so a reading transfer writes straight into the view's own ID and leaves the
    // parts not listed here untouched.
    NetworkViewID& viewID;

    static const char* GetTypeString() { return "NetworkViewID"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(viewID.id, "m_ID");
        transfer.Transfer(viewID.type, "m_Type");
    }
};

// The observed kinds other than Transform, known by class ID: their modules are reached through interfaces.
constexpr int32_t kRigidbodyClassID = 54;
constexpr int32_t kAnimationClassID = 111;

// Whatever the script's "OnSerializeNetworkView" reads or writes, through a script stream on the packer that
// refers to nothing once the call is over. Runs only for an active script with an instance and the method.
bool SerializeScriptState(MonoBehaviour& script, StatePacker& packer, const NetworkMessageInfo& info)
{
    GameObject* gameObject = script.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || script.GetInstance() == nullptr)
        return false;
    const ScriptingMethodPair method = script.GetMethod(kScriptMessageSerializeNetView);
    const ScriptingClassPtr streamClass = GetCommonScriptingClasses().bitStream;
    if (!method || streamClass == nullptr)
        return false;
    ScriptingObjectPtr object = Scripting::ObjectNew(streamClass);
    if (object == nullptr)
        return false;
    // Native code holds the new object by raw pointer, so the handle keeps the garbage collector
    // from reclaiming it while the script runs.
    const uint32_t handle = Scripting::GCHandleNew(object);
    TorvoEngine::BitStream* stream = reinterpret_cast<TorvoEngine::BitStream*>(object);
    stream->m_Ptr = &packer;
    ScriptMessageInfoValue scriptInfo{info.timestamp, info.sender, ToScriptViewID(info.viewID)};
    // The runtime takes a reference type as the object pointer itself and a value type as a
    // pointer to its data, hence the two different forms.
    void* arguments[2] = {object, &scriptInfo};
    ScriptingObjectPtr exception = nullptr;
    Scripting::RuntimeInvoke(method.method, script.GetInstance(), arguments, &exception);
    // The packer is a local variable of Pack or Unpack. A script that stored the stream object
    // would otherwise keep a pointer to a dead stack frame.
    stream->m_Ptr = nullptr;
    Scripting::GCHandleFree(handle);
    // An exception is logged against the script and does not discard the result: what the method
    // serialized before throwing still counts in the answer below.
    if (exception != nullptr)
        Scripting::LogException(exception, script.GetInstanceID());
    return packer.HasChanged();
}

// A body's position, rotation, velocity and angular velocity through the physics module.
bool SerializeRigidbody(Torvo::Component& body, StatePacker& packer)
{
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return false;
    // The body and the animation derive from the component alone: the same object at the same address.
    Rigidbody& rigidbody = reinterpret_cast<Rigidbody&>(body);
    RigidbodyState state;
    if (!packer.IsReading())
        physics->GetRigidbodyState(rigidbody, state);
    // These four calls serve both directions, so their order is the wire format. Moving one
    // changes what every peer must send and expect.
    packer.SerializeVector3(state.position, 0.00001f);
    packer.SerializeQuaternion(state.rotation, 0.0001f);
    packer.SerializeVector3(state.velocity, 0.00001f);
    packer.SerializeVector3(state.angularVelocity, 0.00001f);
    // The body is written back once, after all four values are decoded, so physics gets a complete
    // state and not a mix of old and new fields.
    if (packer.IsReading())
        physics->SetRigidbodyState(rigidbody, state);
    return packer.HasChanged();
}

// Each animation state's enabled flag, weight and time, in the component's order, through the animation
// module's provider.
bool SerializeAnimation(Torvo::Component& component, StatePacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    Animation& animation = reinterpret_cast<Animation&>(component);
    const int32_t count = provider->CountStates(animation);
    // A negative count from the provider is treated as zero states, which gives an empty vector
    // and makes the loop below do nothing.
    std::vector<AnimationStateRecord> states(static_cast<size_t>(count > 0 ? count : 0));
    // The records are filled when reading as well, and no count is sent: the number of records
    // decoded comes from this peer's own component. Sender and receiver therefore need the same
    // states in the same order.
    provider->WriteStates(animation, states.data(), static_cast<int32_t>(states.size()));
    for (AnimationStateRecord& state : states)
    {
        packer.SerializeBool(state.enabled);
        packer.SerializeFloat(state.weight, 0.01f);
        packer.SerializeFloat(state.time, 0.01f);
    }
    if (packer.IsReading())
        provider->ReadStates(animation, states.data(), static_cast<int32_t>(states.size()));
    return packer.HasChanged();
}

// The manager the view is registered with comes first, the global one second. The result can be
// null, so callers test it unless an earlier step has already done so.
NetworkManager* ManagerOf(const NetworkView& view)
{
    return view.GetManager() != nullptr ? view.GetManager() : GetNetworkManagerPtr();
}

// A peer bound to every interface has the IPv4 address 0 itself, so a view this peer does not own has no port
// either: it can never be taken for the peer's own address.
RakNet::SystemAddress NotOwned()
{
    return RakNet::SystemAddress(0u, 0xFFFF);
}

const char* ScopeText(bool inScope)
{
    return inScope ? "in" : "out of";
}
} // namespace

NetworkView::NetworkView(MemoryLabel label, CreationRegistration mode)
    : Behaviour(label, mode), m_ManagerLink(this), m_AllViewsLink(this), m_OwnerAddress(NotOwned())
{
}

NetworkView::~NetworkView() {}

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    // The wrapper lives only for this call; through its reference, loading fills m_ViewID
    // directly.
    StoredViewID stored{m_ViewID};
    transfer.Transfer(stored, "m_ViewID", kMetaFlagNotEditable);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::CleanupBeforeDestroy()
{
    // Both links are taken out before the base class cleans up, so the manager's lists no longer
    // lead to a view that is being torn down.
    m_ManagerLink.Unlink();
    m_AllViewsLink.Unlink();
    Super::CleanupBeforeDestroy();
}

void NetworkView::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    NetworkManager* manager = ManagerOf(*this);
    if (manager == nullptr)
        return;
    manager->RegisterView(*this);
    GameObject* go = GetGameObjectPtr();
    // An inactive object's view is registered but gets no scene ID set up here.
    if (go != nullptr && go->IsActiveInHierarchy())
        SetupSceneViewID();
    // This must follow SetupSceneViewID, which may replace the whole ID; a prefix set earlier
    // would be lost with the old one.
    if ((awakeMode & 1) != 0 && m_ViewID.IsScene())
        m_ViewID.SetLevelPrefix(static_cast<uint32_t>(manager->GetLevelPrefix()));
}

void NetworkView::SetupSceneViewID()
{
    // While the world plays, views get their IDs from the network (instantiation) or keep the scene's.
    if (IsWorldPlayingForScripts())
        return;
    NetworkManager* manager = ManagerOf(*this);
    if (manager == nullptr)
        return;
    // An unassigned view gets a fresh scene ID. One that already has an ID submits it to the
    // manager and adopts whatever comes back, so the ID can change here too.
    if (m_ViewID == NetworkViewID::GetUnassigned())
    {
        manager->NetworkInfo(this, "Allocating scene view ID to new object");
        m_ViewID = manager->AllocateSceneViewID();
    }
    else
    {
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    }
}

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that still resolves is kept. Otherwise the view falls back to the
    // transform of its game object, or to nothing when it has no game object.
    if (m_Observed.Dereference() != nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    m_Observed = go != nullptr ? static_cast<Torvo::Component*>(go->GetTransform()) : nullptr;
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = ManagerOf(*this);
    if (manager == nullptr)
        return;
    // The synchronization mode decides which of the manager's two lists holds the view, so a mode
    // change has to pass through here again.
    if (m_StateSynchronization != kSyncOff)
        manager->RegisterSyncedView(*this);
    else
        manager->RegisterUnsyncedView(*this);
}

void NetworkView::RemoveFromManager()
{
    // Only the list link goes. The link among all views stays until CleanupBeforeDestroy, so a
    // view removed here is still known to the manager.
    m_ManagerLink.Unlink();
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // The mode is stored first because AddToManager picks the list from it. A view not currently
    // added just keeps the value for later.
    m_StateSynchronization = mode;
    if (IsAddedToManager())
        AddToManager();
}

Torvo::Component* NetworkView::GetObserved() const
{
    return m_Observed.Dereference();
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = ManagerOf(*this);
    if (manager == nullptr)
    {
        // Without a manager the owner cannot be worked out, so just the ID is stored; the owner
        // address, scope and received state stay as they were.
        m_ViewID = viewID;
        return;
    }
    manager->NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                        m_ViewID.ToString().c_str(), viewID.ToString().c_str());
    // The owner's address depends on who asks. For an ID owned by player 3, player 3 stores its
    // own address, the server stores player 3's address, and any other client stores the not-owned
    // address, since it does not look up other players here.
    const int32_t owner = manager->GetViewIDOwner(viewID);
    if (owner == manager->GetPlayerID())
        m_OwnerAddress = manager->GetOwnAddress();
    else if (manager->IsServer())
        m_OwnerAddress = manager->PlayerIDToAddress(owner);
    else
        m_OwnerAddress = NotOwned();
    // Slots added by this resize start in scope, while existing entries keep their value. This and
    // the owner are refreshed even when the ID turns out to be the same.
    m_Scope.resize(static_cast<size_t>(manager->GetPlayerSlotCount()), true);
    // The comparison has to be made before the assignment below overwrites the old ID.
    const bool changed = !(viewID == m_ViewID);
    m_ViewID = viewID;
    if (!changed)
        return;
    // A state received under the old ID is no reference for the new one. A connected client's view that
    // gets its ID now may have missed the server's full state (the server sends it once per player, and a
    // state for an ID no view has is dropped): it asks for it again.
    m_InitialStateReceived = false;
    m_InitialStateRequested = false;
    m_LastReceivedState.clear();
    // Only delta mode needs this request, because other modes send updates that decode without a
    // reference. The result is remembered: if the request fails the flag stays false, and Unpack
    // can ask again when the next delta arrives.
    if (manager->IsClient() && owner != manager->GetPlayerID() &&
        m_StateSynchronization == kReliableDeltaCompressed && !(viewID == NetworkViewID::GetUnassigned()))
        m_InitialStateRequested =
            manager->RequestInitialState(viewID, manager->AddressToPlayerID(manager->GetServerAddress()));
}

bool NetworkView::IsInScope(int32_t playerIndex)
{
    if (playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_Scope.size())
        return m_Scope[static_cast<size_t>(playerIndex)];
    // A slot not seen before is recorded as in scope. A negative index is ignored by SetScope and
    // still answered with true.
    SetScope(playerIndex, true);
    return true;
}

void NetworkView::SetScope(int32_t playerIndex, bool inScope)
{
    if (playerIndex < 0)
        return;
    NetworkManager* manager = ManagerOf(*this);
    const size_t index = static_cast<size_t>(playerIndex);
    const bool known = index < m_Scope.size();
    if (!known)
        m_Scope.resize(index + 1, false);
    m_Scope[index] = inScope;
    if (manager != nullptr)
        manager->NetworkInfo(this, known ? "Scope index %d is now %s scope for %s"
                                         : "New scope index %d is now %s scope for %s",
                             playerIndex, ScopeText(inScope), m_ViewID.ToString().c_str());
}

void NetworkView::GrowScope(int32_t count)
{
    // Grows only, with new slots in scope: with 2 entries and a count of 4, slots 2 and 3 become
    // true and slots 0 and 1 keep their value. A smaller, zero or negative count changes nothing.
    if (count > 0 && static_cast<size_t>(count) > m_Scope.size())
        m_Scope.resize(static_cast<size_t>(count), true);
}

void NetworkView::SetInitialStateSent(int32_t playerIndex, bool sent)
{
    if (playerIndex < 0)
        return;
    const size_t index = static_cast<size_t>(playerIndex);
    if (index < m_InitialStateSent.size())
    {
        m_InitialStateSent[index] = sent;
        if (NetworkManager* manager = ManagerOf(*this))
            manager->NetworkInfo(this, "Initial state being sent to index %d", playerIndex);
        return;
    }
    // A slot past the end already reads as not sent, so clearing it needs no storage.
    if (!sent)
        return;
    // Slots skipped by the growth count as not sent: with 1 entry and index 3, slots 1 and 2
    // become false and slot 3 true.
    m_InitialStateSent.resize(index + 1, false);
    m_InitialStateSent[index] = true;
}

bool NetworkView::IsInitialStateSent(int32_t playerIndex) const
{
    // An unknown or negative index answers false, which makes SendState give that player a full
    // state before any update.
    return playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_InitialStateSent.size() &&
           m_InitialStateSent[static_cast<size_t>(playerIndex)];
}

void NetworkView::ClearInitialState()
{
    // With the list empty, the next SendState treats each receiver as new and sends it a full
    // state. The owner is forgotten as well, until SetViewID works it out again.
    m_InitialStateSent.clear();
    m_InitialStateSent.shrink_to_fit();
    m_OwnerAddress = NotOwned();
}

bool NetworkView::SendTo(const std::vector<NetworkPlayerRecord>& players, const RakNet::BitStream& stream,
                         bool reliable, bool initial)
{
    // Dereferenced without a test because SendState has already made sure that both the manager
    // and its peer exist.
    NetworkManager& manager = *ManagerOf(*this);
    RakNet::RakPeerInterface* peer = manager.GetPeer();
    // Deltas and full states must arrive, and in order, because later deltas build on them. Other
    // updates stand alone, so a lost one is replaced by the next and a late one is dropped.
    const RakNet::PacketReliability reliability = reliable ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
    bool allSent = true;
    for (const NetworkPlayerRecord& player : players)
    {
        // A player behind the proxy gets the packet wrapped: the proxy message ID, the final
        // address, then the finished packet byte for byte. The wrapper is sent to the proxy's
        // address, not to the player's.
        if (player.relayed)
        {
            RakNet::BitStream relay;
            relay.Write(static_cast<unsigned char>(kIDProxyServerMessage));
            RakNet::WriteRelayAddress(relay, player.address);
            relay.Write(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
            manager.NetworkInfo(this,
                                initial ? "Sending initial state relay message through proxy, destination is %s"
                                        : "Sending state update relay message through proxy, destination is %s",
                                player.address.ToString().c_str());
            if (!peer->Send(&relay, RakNet::HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false))
            {
                manager.NetworkError(this, initial ? "Failed to send relayed initial update"
                                                   : "Failed to send relayed state update");
                allSent = false;
            }
            continue;
        }
        if (!peer->Send(&stream, RakNet::HIGH_PRIORITY, reliability, 0, player.address, false))
        {
            manager.NetworkError(this, initial ? "Failed to send initial update" : "Failed to send state update");
            // One failure does not stop the loop; the remaining players still get the packet. The
            // false answer tells SendState to keep its old delta reference.
            allSent = false;
        }
    }
    return allSent;
}

void NetworkView::SendState(const RakNet::SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = ManagerOf(*this);
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    const std::vector<NetworkPlayerRecord> players = manager->GetPlayerList();
    // Groups map onto 32 bits by remainder: group 3 gives 1 << 3 = 8, and group 35 gives the same
    // bit, so the two share one setting in a player's sending mask.
    const uint32_t groupBit = 1u << (static_cast<uint32_t>(m_Group) % 32u);
    std::vector<NetworkPlayerRecord> updates;
    std::vector<NetworkPlayerRecord> initials;
    for (const NetworkPlayerRecord& player : players)
    {
        // The address has two meanings: when broadcasting it names the one player to leave out,
        // otherwise the one player to send to.
        const bool target = broadcast ? player.address != address : player.address == address;
        // On a client each listed player is eligible whatever the address and group mask say;
        // scope is still tested below.
        const bool eligible = (target && (player.sendingMask & groupBit) != 0) || manager->IsClient();
        if (!eligible || !IsInScope(player.slot))
            continue;
        if (IsInitialStateSent(player.slot))
        {
            updates.push_back(player);
        }
        else
        {
            initials.push_back(player);
            SetInitialStateSent(player.slot, true);
        }
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    const char* broadcastText = broadcast ? "on" : "off";

    if (!updates.empty())
    {
        std::vector<unsigned char> state;
        if (delta)
            state.reserve(m_LastSentState.size());
        RakNet::BitStream stream;
        // When packing reports no change, nothing is sent and the reference stays. Only delta mode
        // passes a reference and collects the new state.
        if (Pack(stream, delta ? &state : nullptr, delta ? &m_LastSentState : nullptr, kIDStateUpdate))
        {
            // A delta is only good against a reference the receivers have: when a send fails the old
            // reference stays, so the next update carries the change again.
            const bool allSent = SendTo(updates, stream, delta, false);
            manager->NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                                m_ViewID.ToString().c_str());
            if (allSent)
                m_LastSentState.swap(state);
            if (!delta)
                m_LastSentState.clear();
        }
    }

    if (!initials.empty())
    {
        // Full states come after the updates because they replace m_LastSentState, while the
        // updates above have to be packed against the old reference.
        std::vector<unsigned char> state;
        if (delta)
            state.reserve(m_LastSentState.size());
        RakNet::BitStream stream;
        // No reference is passed, so the state is complete, and the answer is ignored: a new
        // player needs the state even if nothing has changed.
        Pack(stream, delta ? &state : nullptr, nullptr, kIDStateInitial);
        SendTo(initials, stream, true, true);
        manager->NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                            broadcastText, m_ViewID.ToString().c_str());
        // The full state becomes the reference for the next delta. Outside delta mode `state` was
        // never filled, so the swap leaves the reference empty.
        m_LastSentState.swap(state);
    }
}

bool NetworkView::Pack(RakNet::BitStream& stream, std::vector<unsigned char>* outputState,
                       const std::vector<unsigned char>* referenceState, unsigned char messageID)
{
    NetworkManager* manager = ManagerOf(*this);
    stream.Reset();
    // A client using the proxy puts this byte ahead of everything else, so the timestamp header
    // starts at the second byte of the packet.
    if (manager != nullptr && manager->GetUseProxy() && manager->IsClient())
        stream.Write(static_cast<unsigned char>(kIDProxyClientMessage));
    // RakNet expects the time directly after this ID and converts it to the receiver's clock on
    // arrival. The real message ID therefore comes only after the time.
    stream.Write(static_cast<unsigned char>(RakNet::ID_TIMESTAMP));
    stream.Write(static_cast<uint64_t>(RakNet::GetTime()));
    stream.Write(messageID);
    m_ViewID.Pack(stream);
    if (outputState != nullptr)
        outputState->clear();
    // An empty reference counts as none and is passed as a null pointer with size 0.
    const unsigned char* reference =
        referenceState != nullptr && !referenceState->empty() ? referenceState->data() : nullptr;
    const int32_t referenceSize = referenceState != nullptr ? static_cast<int32_t>(referenceState->size()) : 0;
    // A script packing its state hears of itself as the sender, now.
    NetworkMessageInfo info;
    // The peer's clock counts milliseconds and scripts get seconds: 2500 becomes 2.5.
    info.timestamp = static_cast<double>(RakNet::GetTime()) / 1000.0;
    info.sender = manager != nullptr ? manager->GetPlayerID() : -1;
    info.viewID = m_ViewID;
    if (outputState != nullptr)
    {
        // This packer also records the state in `outputState`, which the caller can keep as its
        // next reference. The answer only tells whether the state changed; the header is in the
        // stream either way, so callers decide by the answer whether to send.
        StatePacker packer(stream, outputState, reference, referenceSize, false);
        return SerializeState(packer, info);
    }
    StatePacker packer(stream, false);
    return SerializeState(packer, info);
}

bool NetworkView::SerializeState(StatePacker& packer, const NetworkMessageInfo& info)
{
    Torvo::Component* observed = GetObserved();
    if (observed == nullptr)
    {
        // Only a receiver reports the missing component; a sender just answers false, and
        // SendState then sends no update.
        if (packer.IsReading())
            TORVO_ERROR_OBJ("Receiving state for an object whose network view exists but the observed object no "
                            "longer exists",
                            GetInstanceID());
        return false;
    }
    if (observed->IsDerivedFromClass(kRigidbodyClassID))
        return SerializeRigidbody(*observed, packer);
    if (Transform* transform = dynamic_instanceID_cast<Transform>(observed))
    {
        // The zeros are placeholders: the component's values replace them when writing, the
        // decoded ones when reading.
        Vector3f position(0, 0, 0);
        Quaternionf rotation(0, 0, 0, 0);
        Vector3f scale(0, 0, 0);
        if (!packer.IsReading())
        {
            // Local values travel, so where the object ends up in the world depends on its parent
            // on the receiving peer.
            position = transform->GetLocalPosition();
            rotation = transform->GetLocalRotation();
            scale = transform->GetLocalScale();
        }
        packer.SerializeVector3(position, 0.00001f);
        packer.SerializeQuaternion(rotation, 0.0001f);
        packer.SerializeVector3(scale, 0.00001f);
        if (packer.IsReading())
            transform->SetLocalPositionRotationScale(position, rotation, scale);
        return packer.HasChanged();
    }
    if (observed->IsDerivedFromClass(kAnimationClassID))
        return SerializeAnimation(*observed, packer);
    // The class check is what makes the static_cast below valid.
    if (observed->IsDerivedFromClass(MonoBehaviour::kClassID))
        return SerializeScriptState(static_cast<MonoBehaviour&>(*observed), packer, info);
    // An unsupported component fails in both directions, with a message that fits each: a receiver
    // reports the packet it cannot apply, a sender is told to pack the state from a script.
    if (packer.IsReading())
    {
        TORVO_ERROR_OBJ("Network View synchronization error. Received packet but the observed class is not "
                        "supported as a synchronization type",
                        GetInstanceID());
        return false;
    }
    if (NetworkManager* manager = ManagerOf(*this))
        manager->NetworkError(this,
                              "Network View synchronization of  %s is not supported. Pack the state manually "
                              "from a script.",
                              Object::GetClassName(observed));
    return false;
}

void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, unsigned char messageID)
{
    NetworkManager* manager = ManagerOf(*this);
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (messageID == kIDStateInitial)
    {
        // A full state settles any open request and drops the old reference, so the decoding below
        // starts from nothing, just as the sender packed it.
        m_InitialStateReceived = true;
        m_InitialStateRequested = false;
        m_LastReceivedState.clear();
    }
    else if (delta && !m_InitialStateReceived)
    {
        if (manager != nullptr)
        {
            manager->NetworkError(
                this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                      "message.\n",
                m_ViewID.ToString().c_str());
            // The changes are deltas of a state this view never had: it asks its sender for the full one.
            if (!m_InitialStateRequested)
                m_InitialStateRequested = manager->RequestInitialState(m_ViewID, info.sender);
        }
        return;
    }
    std::vector<unsigned char> state;
    if (delta)
    {
        state.reserve(m_LastReceivedState.size());
        const unsigned char* reference = m_LastReceivedState.empty() ? nullptr : m_LastReceivedState.data();
        // While it decodes against the old reference, the packer collects the resulting full state
        // in `state`. This mirrors the sending side in Pack.
        StatePacker packer(stream, &state, reference, static_cast<int32_t>(m_LastReceivedState.size()), true);
        SerializeState(packer, info);
    }
    else
    {
        StatePacker packer(stream, true);
        SerializeState(packer, info);
    }
    if (manager != nullptr)
        manager->NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // The state just rebuilt becomes the reference for the next delta, as m_LastSentState does at
    // the sender. The two must stay equal, or later changes would be applied to the wrong base.
    m_LastReceivedState.swap(state);
    if (!delta)
        m_LastReceivedState.clear();
}
