#pragma once
// A bundle file whose objects the builder is making, and how an object joins it.
#include <cstdint>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"

// A file whose objects are being made: its name and its objects, each at path ID = index + 1.
struct ObjectFileBuild
{
    const char* file;
    std::vector<ObjectFileEntry>* objects;
};

template <class T> T* AddFileObject(const ObjectFileBuild& to)
{
    const int64_t pathID = (int64_t)to.objects->size() + 1;
    T* object = MakeObjectAt<T>(to.file, pathID);
    to.objects->push_back({pathID, object});
    return object;
}
