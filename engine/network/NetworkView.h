#pragma once
// NetworkView (class 148): names its game object on the network with a view ID and keeps one observed
// component of that object the same on every peer. The view's owner packs the observed state each network
// tick and sends it to the players in scope, as a delta against the last state sent (reliable, ordered) or in
// full (unreliable, sequenced); the receivers unpack it into their copy. The network manager keeps every view
// in its lists and drives the sending; the dispatcher hands received state to Unpack.
#include <cstdint>
#include <vector>

#include "engine/network/NetworkViewID.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/PPtr.h"
#include "platform/rudp/BitStream.h"
#include "platform/rudp/RakNetTypes.h"

class NetworkManager;
class NetworkView;

// A link of one of the network manager's view lists: a circular doubly linked list whose head is a sentinel
// without a view.
struct NetworkViewLink
{
    NetworkViewLink* prev = nullptr;
    NetworkViewLink* next = nullptr;
    NetworkView* view = nullptr;

    explicit NetworkViewLink(NetworkView* owner = nullptr) : view(owner) {}
    NetworkViewLink(const NetworkViewLink&) = delete;
    NetworkViewLink& operator=(const NetworkViewLink&) = delete;
    ~NetworkViewLink() { Unlink(); }

    bool IsInList() const { return next != nullptr; }
    void MakeSentinel() { prev = next = this; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
    // Links `link` first after this sentinel, unlinking it from any other list; nothing when it is first here.
    void PushFront(NetworkViewLink& link)
    {
        if (next == &link)
            return;
        link.Unlink();
        link.prev = this;
        link.next = next;
        next->prev = &link;
        next = &link;
    }
    // For a sentinel: unlinks every link of the list.
    void UnlinkAll()
    {
        while (next != nullptr && next != this)
            next->Unlink();
    }
};

class NetworkView : public Behaviour
{
    TORVO_DECLARE_CLASS(NetworkView, Behaviour, 148)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum StateSynchronization : int32_t
    {
        kSyncOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(MemoryLabel label, CreationRegistration mode);
    ~NetworkView() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    // Outside play a loaded view takes a fresh scene ID when it has none and a valid one when its ID is
    // taken or no scene ID.
    void SetupSceneViewID();
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Torvo::Component* GetObserved() const;
    void SetObserved(Torvo::Component* component) { m_Observed = component; }
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    const RakNet::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }

    bool IsInScope(int32_t playerIndex);
    void SetScope(int32_t playerIndex, bool inScope);
    void SetInitialStateSent(int32_t playerIndex, bool sent);
    bool IsInitialStateSent(int32_t playerIndex) const;
    // Grows the scope set to `count` bits, the new ones in scope.
    void GrowScope(int32_t count);
    void ClearInitialState();

    // Packs the state and sends it: with broadcast to every eligible player but the one at `address`, else
    // only to the player at `address`.
    void SendState(const RakNet::SystemAddress& address, bool broadcast);
    // One complete state message; whether the packer wrote or changed anything.
    bool Pack(RakNet::BitStream& stream, std::vector<unsigned char>* outputState,
              const std::vector<unsigned char>* referenceState, unsigned char messageID);
    // Reads the state following the view ID and applies it to the observed component.
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, unsigned char messageID);

    // The manager whose lists hold this view (the global one when it was linked by loading).
    NetworkManager* GetManager() const { return m_Manager; }
    void SetManager(NetworkManager* manager) { m_Manager = manager; }

    NetworkViewLink m_ManagerLink;
    NetworkViewLink m_AllViewsLink;

private:
    bool SerializeState(class StatePacker& packer, const NetworkMessageInfo& info);
    bool SendTo(const std::vector<struct NetworkPlayerRecord>& players, const RakNet::BitStream& stream,
                bool reliable, bool initial);

    NetworkViewID m_ViewID;
    PPtr<Torvo::Component> m_Observed;
    RakNet::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<unsigned char> m_LastSentState;
    std::vector<unsigned char> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    // The full state was asked for again and has not come yet.
    bool m_InitialStateRequested = false;
    NetworkManager* m_Manager = nullptr;
};
