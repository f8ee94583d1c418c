// Native bodies of TorvoEngine.ScriptableObject's creation calls and of TorvoEngine.TextAsset.
#include <cstring>

#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/BindingSupport.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

TE::ScriptableObject* AsScriptable(ScriptingObjectPtr object)
{
    return reinterpret_cast<TE::ScriptableObject*>(object);
}

// The contents up to the first zero byte, as stored text.
rt::String* GetText(TE::TextAsset* self)
{
    return bindings::ToScript(bindings::Receiver<TextAsset>(self)->GetScriptText());
}

// Every byte of the contents, zeros included; an empty array for an empty asset.
rt::Array<uint8_t>* GetBytes(TE::TextAsset* self)
{
    const EngineString& data = bindings::Receiver<TextAsset>(self)->GetScript();
    auto* out = rt::NewArray<uint8_t>(static_cast<int32_t>(data.size()));
    if (!data.empty())
        std::memcpy(out->Data(), data.data(), data.size());
    return out;
}
} // namespace

void RegisterAssetBindings()
{
    icall::Register<Id::ScriptableObject_Internal_CreateScriptableObject>(
        [](TE::ScriptableObject* self)
        { CompleteScriptableObjectConstruction(bindings::AsScripting(self)); });
    icall::Register<Id::ScriptableObject_CreateInstance>(
        [](rt::String* className)
        { return AsScriptable(CreateScriptableObjectByName(bindings::ToEngine(className).c_str())); });
    icall::Register<Id::ScriptableObject_CreateInstanceFromType>(
        [](rt::Object* type)
        { return AsScriptable(CreateScriptableObjectFromType(bindings::AsScripting(type), true)); });
    icall::Register<Id::TextAsset_get_text>(&GetText);
    icall::Register<Id::TextAsset_get_bytes>(&GetBytes);
}
