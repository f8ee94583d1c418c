#pragma once
// What the object model asks of the persistent manager (instance IDs of objects that belong to engine
// object files). The persistent manager installs its implementation with SetPersistentObjectProvider;
// until then no file holds any object: loads answer null and conversions answer (0, 0) or 0.
#include <cstdint>

class Object;

// Modes of MakeObjectUnpersistent.
enum : int32_t
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1, // also records the object's path ID as destroyed in its file
};

struct LocalFileAndPathId
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() = default;

    virtual void MakeObjectUnpersistent(int32_t /*instanceID*/, int32_t /*mode*/) {}
    // The object read from its file and registered; null when no file holds it or the read fails.
    virtual Object* ReadObjectById(int32_t /*instanceID*/) { return nullptr; }
    // For reading threads: the registered object, the object being read, or one created for reading.
    virtual Object* FindOrReadObjectThreaded(int32_t /*instanceID*/) { return nullptr; }
    virtual Object* FindObjectBeingLoaded(int32_t /*instanceID*/) { return nullptr; }
    virtual bool IsObjectAvailable(int32_t /*instanceID*/) { return false; }
    // (0, 0) for ID 0 and for an object that belongs to no file.
    virtual LocalFileAndPathId InstanceIdToFileAndPathId(int32_t /*instanceID*/)
    {
        return LocalFileAndPathId();
    }
    // 0 when the path ID is 0 or the file ID is not in the file's external list.
    virtual int32_t FileAndPathIdToInstanceId(int32_t /*fileID*/, int64_t /*pathID*/) { return 0; }
};

// Never null: the installed provider or the built-in one that knows no files.
PersistentObjectProvider& GetPersistentObjectProvider();
void SetPersistentObjectProvider(PersistentObjectProvider* provider);
