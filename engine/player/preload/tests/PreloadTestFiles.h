#pragma once
// Engine object files for the preload tests, written with the engine's own file writer into one
// temporary data folder, and the small record classes they hold.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"

namespace preload_test
{
// A value and a reference; remembers the thread that read it and its awake mode.
class PLRecord : public Object
{
    TORVO_DECLARE_CLASS(PLRecord, Object, 1050)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PLRecord(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    void AfterLoad(int32_t mode) override;
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
    std::string m_ReadOnThread;
    int32_t m_AfterLoadMode = -1;
    int32_t m_AwakeOrder = -1;
};

// Stands for a texture: integrated early through the activation stream.
class PLTexture : public Object
{
    TORVO_DECLARE_CLASS(PLTexture, Object, 27)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    PLTexture(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    void AfterLoad(int32_t mode) override;
    int32_t m_Width = 0;
    int32_t m_AfterLoadMode = -1;
};

void RegisterPreloadTestClasses();
// Awake calls seen so far (in order): instance IDs.
std::vector<int32_t>& AwakeLog();

struct StoredObject
{
    int64_t pathID;
    Object* object; // serialized with its stream writer (little-endian)
};

// The data folder every file goes to.
const std::string& DataFolder();
void WriteBytes(const std::string& name, const dynamic_array<uint8_t>& bytes);
// Streams an object with file references converted against `fileName`; the externals the
// conversion needed are appended to `externals`.
dynamic_array<uint8_t> StreamOut(Object& object, const std::string& fileName,
                                 std::vector<std::string>& externals);
// Writes a version-17 file of the objects (deleted afterwards), with type trees when asked.
void WriteObjectsFile(const std::string& name, const std::vector<StoredObject>& objects,
                      bool typeTrees = false);
void RemoveWrittenFiles();
} // namespace preload_test
