#pragma once
// Writes live objects into an engine object file with their own stream writers: the writer of tools
// and tests that make data the engine then loads. The objects must have been made at the instance IDs
// of their (file, path ID) (MakeObjectAt), so references between them, and to objects of other files,
// are written as file references; those other files become the file's externals.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"

struct ObjectFileEntry
{
    int64_t pathID;
    Object* object;
};

struct ObjectFileOptions
{
    int32_t version = 17;
    bool typeTrees = false;
};

// The file's bytes; `fileName` is the name other files and the loader use for it.
dynamic_array<uint8_t> WriteObjectFile(const std::string& fileName, const std::vector<ObjectFileEntry>& objects,
                                       const ObjectFileOptions& options = ObjectFileOptions());

// A new object of the class at the instance ID of (file, path ID), reset to its defaults.
Object* MakeObjectAt(int32_t classID, const std::string& fileName, int64_t pathID);
template <class T> T* MakeObjectAt(const std::string& fileName, int64_t pathID)
{
    return static_cast<T*>(MakeObjectAt(T::kClassID, fileName, pathID));
}
