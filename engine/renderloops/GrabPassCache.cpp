/*
 * Maps each texture name to one heap-allocated property sheet that the map owns: the first sheet
 * stored under a name stays until the destructor deletes it, and Find lends out the pointer
 * without giving up ownership.
 */
#include "engine/renderloops/GrabPassCache.h"

#include "engine/shaders/ShaderPropertySheet.h"

GrabPassCache::~GrabPassCache()
{
    for (auto& entry : m_Sheets)
        delete entry.second;
    m_Sheets.clear();
}

FastPropertyName GrabPassCache::GetGrabPassTextureName(const char* passName)
{
    return FastPropertyName(passName != nullptr && passName[0] != 0 ? passName : "_GrabTexture");
}

ShaderPropertySheet* GrabPassCache::Find(FastPropertyName name) const
{
    auto it = m_Sheets.find(name);
    return it != m_Sheets.end() ? it->second : nullptr;
}

void GrabPassCache::Store(FastPropertyName name, ShaderPropertySheet* sheet)
{
    auto inserted = m_Sheets.emplace(name, sheet);
    if (!inserted.second)
        delete sheet;
}
