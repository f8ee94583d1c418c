#pragma once
// PreloadData: the list of assets a file's other contents need loaded first. The build keeps one as
// the object with path ID 1 of "globalgamemanagers.assets" and of each scene's shared-assets file;
// start-up and scene loads read it first and load its assets as one batch.
#include <string>
#include <vector>

#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"

class PreloadData : public NamedObject
{
    TORVO_DECLARE_CLASS(PreloadData, NamedObject, 150)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(MemoryLabel label, CreationRegistration mode);
    ~PreloadData() override;

    bool HasClassFlag() const override { return true; }

    std::vector<PPtr<Object>> m_Assets;
    std::vector<std::string> m_Dependencies;
};

// Hands PreloadData (and the named-object class before it) to the class registry.
void RegisterPreloadDataClassCallbacks();
