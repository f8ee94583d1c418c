#pragma once
// Helpers of the script-field serialization tests: engine objects with script wrappers, and the
// transfers of one script object over memory streams.
#include <cstdint>
#include <string>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "engine/scripting/serialization/tests/FieldTestClasses.h"
#include "engine/serialize/TypeTree.h"

namespace ftest
{
// Engine objects behind Texture and Font wrappers.
class TextureAsset : public Object
{
    TORVO_DECLARE_CLASS(TextureAsset, Object, 1301)
public:
    TextureAsset(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
};
class FontAsset : public Object
{
    TORVO_DECLARE_CLASS(FontAsset, Object, 1302)
public:
    FontAsset(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
};
void RegisterFieldTestEngineClasses();
// Connects the wrapper classes once the runtime runs.
void ConnectFieldTestWrappers();
// A live engine object and its script wrapper.
Texture* NewTexture(int32_t* instanceID = nullptr);
Font* NewFont(int32_t* instanceID = nullptr);

typedef dynamic_array<uint8_t> Bytes;
Bytes MakeBytes(std::initializer_list<uint8_t> bytes);
std::string Hex(const Bytes& bytes);

Bytes WriteFields(rt::Object* object, uint32_t flags = 0, FieldTransferPlanCache* cache = nullptr);
// Answers whether the reader stayed inside the data.
bool ReadFields(const Bytes& bytes, rt::Object* object, uint32_t flags = 0,
                FieldTransferPlanCache* cache = nullptr);
bool ReadFieldsSwapped(const Bytes& bytes, rt::Object* object, uint32_t flags = 0);
// The tree of the object's script fields under a "Base" root (null object: of the class alone).
void GenerateFieldTree(rt::Object* object, rt::Class* klass, TypeTree& tree);
void SafeReadFields(const TypeTree& tree, const Bytes& bytes, rt::Object* object, uint32_t flags = 0);

template <class T> T* NewScript()
{
    return rt::NewObject<T>();
}
inline rt::String* Str(const char* text)
{
    return rt::StringNew(text);
}
inline std::string Utf8(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}
// The native value behind a wrapper.
template <class T> T& NativeOf(rt::Object* wrapper)
{
    return **reinterpret_cast<T**>(reinterpret_cast<uint8_t*>(wrapper) + rt::kObjectHeaderSize);
}
} // namespace ftest
