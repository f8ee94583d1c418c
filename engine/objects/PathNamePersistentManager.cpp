/*
 * Keeps two tables in step, so that the index stored for a lowered path is also the position of
 * its name in the vector. InsertPathName fills both and adds the base class's stream slot at the
 * same position. InsertExternalReference goes through it and marks names that are new, and the
 * getters read a name back by index.
 */
#include "engine/objects/PathNamePersistentManager.h"

namespace
{
std::string LoweredAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}
} // namespace

PathNamePersistentManager::PathNamePersistentManager() {}

PathNamePersistentManager::~PathNamePersistentManager()
{
    // Slots are released while their names are still known.
    ReleaseAllSlots();
}

int32_t PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    Lock();
    const std::string key = LoweredAscii(path);
    auto it = m_PathToIndex.find(key);
    int32_t index = -1;
    if (it != m_PathToIndex.end())
        index = it->second;
    else if (create)
    {
        // The size before the push is the new index: with three names stored, the next path gets
        // 3. AddStreamSlot must run once for each name, or slots and names drift apart.
        index = (int32_t)m_PathNames.size();
        m_PathToIndex.emplace(key, index);
        m_PathNames.push_back(path);
        AddStreamSlot();
    }
    Unlock();
    return index;
}

int32_t PathNamePersistentManager::InsertExternalReference(const ExternalReference& reference, bool create)
{
    Lock();
    // Asked before the insert, which would make a new name look known.
    const bool known = m_PathToIndex.count(LoweredAscii(reference.pathName)) != 0;
    const int32_t index = InsertPathName(reference.pathName, create);
    // A name first seen in a file's external list is outside input: it resolves only below the data
    // folder.
    if (index >= 0 && !known)
        MarkNameFromFile(index);
    Unlock();
    return index;
}

std::string PathNamePersistentManager::GetPathName(int32_t index) const
{
    if (index < 0 || (size_t)index >= m_PathNames.size())
        return std::string();
    return m_PathNames[(size_t)index];
}

ExternalReference PathNamePersistentManager::GetExternalReference(int32_t index) const
{
    ExternalReference reference;
    reference.pathName = GetPathName(index);
    reference.type = 0;
    for (uint32_t& word : reference.guid)
        word = 0;
    return reference;
}
