/*
 * Finds resource objects by path and loads the objects an asset depends on. m_Container keeps the
 * entries, several per path if need be, and m_PathKeys with the hash table m_PathSlots forms an
 * index over it with one key per distinct path. New entries pass through IndexEntry, and a read
 * that brings a container rebuilds the index. A key can also remember its first object once
 * loaded, guarded by a destroy callback. Dependency records are searched by bisection on instance
 * ID, so they are sorted whenever they are set or read.
 */
#include "engine/player/ResourceManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PPtrTransfer.h"

TORVO_IMPLEMENT_CLASS(ResourceManager, "ResourceManager")

namespace
{
constexpr int32_t kMonoScriptClassID = 115;
// While this is null, Visit asks the PersistentManager for class IDs instead.
ResourceManager::StoredClassIDQuery g_StoredClassIDQuery = nullptr;
} // namespace

void ResourceManager::SetStoredClassIDQuery(StoredClassIDQuery query)
{
    g_StoredClassIDQuery = query;
}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);

    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second, "second");
        for (ResourceManager_Dependency& record : m_DependentAssets)
        {
            transfer.Transfer(record.m_Object, "m_Object");
            for (PPtr<Object>& dependency : record.m_Dependencies)
                transfer.Transfer(dependency, "data");
        }
        // The index holds each key's first object too.
        ForgetFirstObjects();
        // A remap changes IDs but no paths, so the slots stay valid and just the cached IDs are
        // read again through the stored iterators.
        for (PathKey& key : m_PathKeys)
            key.firstInstanceID = key.first->second.GetInstanceID();
        return;
    }

    // The keys inside the container are const and cannot be read into directly, so both directions
    // go through this list of pairs.
    std::vector<std::pair<std::string, PPtr<Object>>> entries;
    if constexpr (!TransferFunction::IsReading())
        entries.assign(m_Container.begin(), m_Container.end());
    transfer.TransferWithTypeString(entries, "m_Container", "map");
    if constexpr (TransferFunction::IsReading())
    {
        // If the data had no such property, the present container and its index stay as they are.
        if (transfer.DidReadLastProperty())
        {
            // Clearing invalidates the iterators held in m_PathKeys. They must not be followed
            // until RebuildPathIndex has replaced the keys.
            m_Container.clear();
            for (auto& entry : entries)
                m_Container.emplace(std::move(entry.first), entry.second);
            RebuildPathIndex();
        }
    }
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::AddResource(const std::string& path, PPtr<Object> object)
{
    // A path added twice gives two entries. The returned iterator can be kept in the index because
    // later insertions do not invalidate it.
    IndexEntry(m_Container.emplace(path, object));
}

void ResourceManager::SetDependentAssets(const std::vector<ResourceManager_Dependency>& records)
{
    m_DependentAssets = records;
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
              { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

namespace
{
// One set bit per byte. Multiplying by a small byte value copies that value into all eight bytes.
constexpr uint64_t kBytes01 = 0x0101010101010101ull;
constexpr uint64_t kBytes80 = 0x8080808080808080ull;

// Up to eight bytes of a path as one word, zero-padded.
inline uint64_t Chunk(const char* bytes, size_t count)
{
    uint64_t word = 0;
    // The path bytes may lie at any address, which memcpy allows and a direct 64-bit read may not.
    // The count must not exceed 8.
    std::memcpy(&word, bytes, count);
    return word;
}

// Each byte "A".."Z" of the word lower-cased; every other byte, non-ASCII ones included, unchanged.
inline uint64_t FoldAscii(uint64_t word)
{
    const uint64_t low = word & ~kBytes80; // each byte below 0x80, so the sums below carry into no neighbour
    // The sums set a byte's top bit when it reaches "A" or passes "Z". For "M", 0x4D + 0x3F = 0x8C
    // sets it and 0x4D + 0x25 = 0x72 does not, so it is a capital. For "[", 0x5B + 0x25 = 0x80
    // rules it out.
    const uint64_t atLeastA = low + (0x80 - 'A') * kBytes01;
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kBytes01;
    // Leaving out bytes whose own top bit is set matters because 0xC1, for one, has the low bits
    // of "A". A marked 0x80 shifted right by two is 0x20, the bit that turns "M" into "m".
    const uint64_t capitals = atLeastA & ~pastZ & ~word & kBytes80;
    return word | (capitals >> 2);
}

// Multiplication carries upwards only, so the shifts bring high bits back down. Both ends are
// needed: the low 32 bits serve as the tag and the top bits pick the slot.
inline uint64_t Mix(uint64_t value)
{
    value ^= value >> 32;
    value *= 0xD6E8FEB86659FD93ull;
    value ^= value >> 32;
    return value;
}

// The last bytes of a path past its whole words: a path of eight bytes or more gives its last eight
// (overlapping the last whole word), a shorter one its bytes zero-padded. A fixed-size read either way,
// so no library copy runs for the tail.
inline uint64_t Tail(const char* bytes, size_t size)
{
    // For 11 bytes this reads bytes 3 to 10, overlapping the whole word made of bytes 0 to 7.
    if (size >= 8)
        return Chunk(bytes + size - 8, 8);
    uint64_t word = 0;
    // The cast to unsigned char keeps a non-ASCII byte from being sign-extended over the higher
    // bytes.
    for (size_t i = 0; i < size; ++i)
        word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return word;
}

// The hash of a path with its ASCII capitals folded: a stored key and an asked path it matches hash alike.
uint64_t FoldedHash(std::string_view path)
{
    // Starting from the length separates paths that differ only in trailing zero bytes, which
    // padding would make equal.
    uint64_t hash = path.size() * 0x9E3779B97F4A7C15ull;
    size_t at = 0;
    for (; at + 8 <= path.size(); at += 8)
        hash = Mix(hash ^ FoldAscii(Chunk(path.data() + at, 8))) + at;
    if (at < path.size())
        hash = Mix(hash ^ FoldAscii(Tail(path.data(), path.size())));
    return Mix(hash);
}

// The stored key is the asked path with its ASCII capitals lower-cased, byte for byte (sizes are equal).
bool MatchesFolded(const char* key, std::string_view path)
{
    size_t at = 0;
    for (; at + 8 <= path.size(); at += 8)
        if (Chunk(key + at, 8) != FoldAscii(Chunk(path.data() + at, 8)))
            return false;
    // A size that is a multiple of eight, zero included, is settled by the loop and has no tail.
    return at == path.size() || Tail(key, path.size()) == FoldAscii(Tail(path.data(), path.size()));
}
} // namespace

// An exact comparison without folding, so stored paths that differ only in case keep separate keys
// although they hash alike.
bool ResourceManager::PathKey::HoldsKey(std::string_view stored) const
{
    return size == stored.size() && std::memcmp(Bytes(), stored.data(), size) == 0;
}

const ResourceManager::PathKey* ResourceManager::FindKey(std::string_view path) const
{
    if (m_PathSlots.empty())
        return nullptr;
    const uint64_t hash = FoldedHash(path);
    const uint32_t tag = static_cast<uint32_t>(hash);
    // The slot count is a power of two, so the mask wraps the probe round to the start.
    const size_t mask = m_PathSlots.size() - 1;
    // The loop needs a free slot to stop on a missing path; IndexEntry guarantees one by keeping
    // at least a quarter of the table empty.
    for (size_t at = static_cast<size_t>(hash >> m_PathShift);; at = (at + 1) & mask)
    {
        const uint64_t slot = m_PathSlots[at];
        if (slot == 0)
            return nullptr;
        // The tag rejects most other keys without touching m_PathKeys.
        if (static_cast<uint32_t>(slot >> 32) != tag)
            continue;
        // The low half holds the key's index plus one, which keeps a used slot from being 0 even
        // when its tag is 0.
        const PathKey& key = m_PathKeys[static_cast<uint32_t>(slot) - 1];
        if (key.size == path.size() && MatchesFolded(key.Bytes(), path))
            return &key;
    }
}

ResourceManager::PathKey* ResourceManager::FindStoredKey(const std::string& stored)
{
    if (m_PathSlots.empty())
        return nullptr;
    const uint64_t hash = FoldedHash(stored);
    const uint32_t tag = static_cast<uint32_t>(hash);
    const size_t mask = m_PathSlots.size() - 1;
    for (size_t at = static_cast<size_t>(hash >> m_PathShift);; at = (at + 1) & mask)
    {
        const uint64_t slot = m_PathSlots[at];
        if (slot == 0)
            return nullptr;
        PathKey& key = m_PathKeys[static_cast<uint32_t>(slot) - 1];
        if (static_cast<uint32_t>(slot >> 32) == tag && key.HoldsKey(stored))
            return &key;
    }
}

// Expects a free slot and a key not yet placed, as it checks for neither.
void ResourceManager::PlaceSlot(uint64_t hash, size_t index)
{
    const size_t mask = m_PathSlots.size() - 1;
    size_t at = static_cast<size_t>(hash >> m_PathShift);
    while (m_PathSlots[at] != 0)
        at = (at + 1) & mask;
    m_PathSlots[at] = SlotOf(hash, index);
}

void ResourceManager::IndexEntry(Container::const_iterator entry)
{
    // A further entry of a known key lands after the key's first.
    if (FindStoredKey(entry->first) != nullptr)
        return;
    // Keeps the table at most three quarters full. With 16 slots, 12 keys fit; the 13th gives 52 >
    // 48 and doubles the table to 32.
    if ((m_PathKeys.size() + 1) * 4 > m_PathSlots.size() * 3)
    {
        const size_t count = std::max<size_t>(16, m_PathSlots.size() * 2);
        m_PathSlots.assign(count, 0);
        m_PathShift = 64 - static_cast<uint32_t>(std::countr_zero(count));
        // A key's position depends on the table size, so all are placed again. Their hashes are
        // recomputed because a slot keeps only the low 32 bits.
        for (size_t i = 0; i < m_PathKeys.size(); ++i)
            PlaceSlot(FoldedHash(m_PathKeys[i].first->first), i);
    }
    PathKey& key = m_PathKeys.emplace_back();
    key.size = static_cast<uint32_t>(entry->first.size());
    key.first = entry;
    key.firstInstanceID = entry->second.GetInstanceID();
    // The limit keeps the copy within the inline buffer; longer keys are left to the container's
    // string.
    if (key.size <= PathKey::kInlineKey)
        std::memcpy(key.key, entry->first.data(), key.size);
    PlaceSlot(FoldedHash(entry->first), m_PathKeys.size() - 1);
}

void ResourceManager::RebuildPathIndex()
{
    // The callbacks carry the addresses of the keys, so they have to be removed before the keys
    // are destroyed.
    ForgetFirstObjects();
    m_PathSlots.clear();
    m_PathKeys.clear();
    for (auto entry = m_Container.cbegin(); entry != m_Container.cend(); ++entry)
        IndexEntry(entry);
}

// Loads nothing: it returns the cached ID, plus the live object if one is remembered. For an
// unknown path, found stays unset and first is the container's end.
ResourceManager::PathMatch ResourceManager::FindPath(std::string_view path) const
{
    PathMatch match;
    match.first = m_Container.end();
    if (const PathKey* key = FindKey(path))
    {
        match.found = true;
        match.object = PPtr<Object>::FromInstanceID(key->firstInstanceID);
        match.first = key->first;
        match.key = key;
        // A remembered object is alive (its destruction would have cleared it); its ID is checked
        // in case it was given another.
        if (key->firstObject != nullptr && key->firstObject->GetInstanceID() == key->firstInstanceID)
            match.loaded = key->firstObject;
    }
    return match;
}

void ResourceManager::RememberFirstObject(const PathMatch& match, Object* object)
{
    // The match must come from the current index, since a rebuild destroys the key it points to.
    // Only the live object registered under the key's first ID is accepted.
    PathKey* key = const_cast<PathKey*>(static_cast<const PathKey*>(match.key));
    if (key == nullptr || object == nullptr || key->firstObject == object ||
        object->GetInstanceID() != key->firstInstanceID ||
        Object::IDToPointer(key->firstInstanceID) != object)
        return;
    if (key->firstObject != nullptr)
        Object::RemoveEventCallback(key->firstObject, &ForgetDestroyedObject, key);
    Object::AddEventCallback(object, &ForgetDestroyedObject, key);
    // The pointer is stored only once the callback is confirmed, because without it the pointer
    // would dangle after the object's destruction.
    if (Object::HasEventCallback(object, &ForgetDestroyedObject, key))
        key->firstObject = object;
}

void ResourceManager::ForgetDestroyedObject(void* key, Object*, int32_t eventCode)
{
    if (eventCode == kWillDestroyEvent)
        static_cast<PathKey*>(key)->firstObject = nullptr;
}

void ResourceManager::ForgetFirstObjects()
{
    for (PathKey& key : m_PathKeys)
        if (key.firstObject != nullptr)
        {
            Object::RemoveEventCallback(key.firstObject, &ForgetDestroyedObject, &key);
            key.firstObject = nullptr;
        }
}

ResourceManager::Range ResourceManager::GetPathRange(std::string_view path) const
{
    const PathKey* key = FindKey(path);
    if (key == nullptr)
        return Range(m_Container.end(), m_Container.end());
    // Equal keys are neighbours in the container, so the range grows until the path changes.
    auto end = std::next(key->first);
    while (end != m_Container.end() && end->first == key->first->first)
        ++end;
    return Range(key->first, end);
}

const ResourceManager_Dependency* ResourceManager::FindDependency(int32_t instanceID) const
{
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                               [](const ResourceManager_Dependency& record, int32_t id)
                               { return record.m_Object.GetInstanceID() < id; });
    // The search yields the first ID not below the wanted one. Among 10, 20 and 30, asking for 25
    // lands on 30, so equality is still checked.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*it;
}

void ResourceManager::Visit(int32_t instanceID, bool scriptsOnly, std::vector<int32_t>& visited)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    const ResourceManager_Dependency* record = FindDependency(instanceID);
    if (record == nullptr)
        return;
    // Marked before going deeper, so a cycle such as A to B to A ends at the second visit of A.
    visited.push_back(instanceID);
    // Copied: loading runs other code, which must not invalidate the walk.
    const std::vector<PPtr<Object>> dependencies = record->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (scriptsOnly)
        {
            // Stays 0 if no source knows the object, which is then not loaded in the script pass.
            int32_t classID = 0;
            if (Object* live = Object::IDToPointer(id))
                classID = live->GetClassID();
            else if (g_StoredClassIDQuery != nullptr)
                classID = g_StoredClassIDQuery(id);
            else if (PersistentManager* manager = GetPersistentManagerPtr())
                classID = manager->GetClassIdOfObject(id); // from the file's object table, not loading it
            if (classID == kMonoScriptClassID)
                (void)dependency.Dereference();
        }
        else
        {
            (void)dependency.Dereference();
        }
        // Runs for non-scripts in the script pass too, since scripts may lie further down.
        Visit(id, scriptsOnly, visited);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    if (FindDependency(instanceID) == nullptr)
        return; // most assets have no record: nothing to walk
    std::vector<int32_t> visited;
    // The first pass loads the scripts, so they are in place before the second loads everything
    // else. The list is cleared in between, or the second walk would stop at once.
    Visit(instanceID, true, visited);
    visited.clear();
    Visit(instanceID, false, visited);
}

ResourceManager* GetResourceManagerPtr()
{
    return dynamic_instanceID_cast<ResourceManager>(GetManagerFromContext(kResourceManager));
}

void RegisterResourceManagerClassCallbacks()
{
    RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
