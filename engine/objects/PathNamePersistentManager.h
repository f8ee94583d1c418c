#pragma once
// The persistent manager that knows every engine object file by its path name: a path registered for
// the first time gets the next serialized file index, kept for the rest of the run. Lookups ignore
// the case of ASCII letters; the name keeps the spelling it was first registered with.
#include <map>
#include <string>
#include <vector>

#include "engine/objects/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager();
    ~PathNamePersistentManager() override;

    int32_t InsertExternalReference(const ExternalReference& reference, bool create) override;
    int32_t InsertPathName(const std::string& path, bool create) override;
    std::string GetPathName(int32_t index) const override;
    // The index's path name with type 0 and an all-zero GUID.
    ExternalReference GetExternalReference(int32_t index) const override;

private:
    std::map<std::string, int32_t> m_PathToIndex; // A-Z lowered path -> index
    std::vector<std::string> m_PathNames;         // by index, as first registered
};
