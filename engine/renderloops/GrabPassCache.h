#pragma once
// The grab-pass texture cache of a forward render loop: one property sheet per grabbed texture
// name, so a texture property is grabbed once per loop. The grab itself (a temporary render texture
// "GrabPass Temp" the size of the render target, the sheet with its native handle and rectangle)
// needs the render context and is added with the forward render loop.
#include <map>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/shaders/FastPropertyName.h"

class ShaderPropertySheet;

class GrabPassCache
{
public:
    explicit GrabPassCache(MemoryLabel label) : m_Label(label) {}
    GrabPassCache(const GrabPassCache&) = delete;
    GrabPassCache& operator=(const GrabPassCache&) = delete;
    ~GrabPassCache();

    // The property name a grab pass fills: its own name, or "_GrabTexture" when it has none.
    static FastPropertyName GetGrabPassTextureName(const char* passName);

    bool Contains(FastPropertyName name) const { return m_Sheets.count(name) != 0; }
    ShaderPropertySheet* Find(FastPropertyName name) const;
    // Takes ownership of `sheet` under `name`; a name already held keeps its sheet (`sheet` is freed).
    void Store(FastPropertyName name, ShaderPropertySheet* sheet);
    size_t GetCount() const { return m_Sheets.size(); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
    std::map<FastPropertyName, ShaderPropertySheet*> m_Sheets;
};
