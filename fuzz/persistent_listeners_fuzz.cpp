// Reads arbitrary bytes as the stored fields of an event of one integer by the event class's type tree
// (byte 0: bit 0 picks the tree under the former field names, bit 1 the byte-swapped read), then builds
// its stored calls and invokes it. Listeners read without a target get the harness's target, but for
// every third entry, so the method search, the argument kinds and the object-argument type names are
// reached with outside method names, kinds, states and values. Nothing may raise: unresolvable
// listeners are dropped, wrong object arguments become null.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/serialization/FieldTransferPlan.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
constexpr size_t kMaxInput = 64 * 1024;

// Only the address is used: it gives the target a non-null native pointer.
char s_Alive = 0;

// The listeners' target: one method per argument kind.
struct FuzzTarget : TE::Object
{
    void OnScore(int32_t) {}
    void OnNothing() {}
    void OnObject(TE::Object*) {}
    void OnInt(int32_t) {}
    void OnFloat(float) {}
    void OnText(rt::String*) {}
    void OnFlag(bool) {}
};

// Names one instance of the event template, so that it can be registered as a class and its name
// can head the type trees.
struct FuzzEvent : TE::EngineEventOf<int32_t>
{
    void Ctor() { TE::EngineEventOf<int32_t>::Ctor(); }
};

// A plain global does not keep a runtime object alive; the handle taken in LLVMFuzzerInitialize
// does.
FuzzTarget* g_target = nullptr;
// Index 0 has the current field names and index 1 the former ones; the lowest bit of an input's
// first byte is the index.
TypeTree* g_trees[2] = {nullptr, nullptr};

// Needs a running runtime, and must come before MakeTree, which asks for the class of FuzzEvent.
// The method names given here are the ones a stored listener can find on the target.
void RegisterFuzzClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("FuzzListeners.dll");
    rt::ClassBuilder<FuzzTarget, TE::Object>(image, "Fuzz", "FuzzTarget")
        .TORVO_RT_METHOD(FuzzTarget, OnScore)
        .TORVO_RT_METHOD(FuzzTarget, OnNothing)
        .TORVO_RT_METHOD(FuzzTarget, OnObject)
        .TORVO_RT_METHOD(FuzzTarget, OnInt)
        .TORVO_RT_METHOD(FuzzTarget, OnFloat)
        .TORVO_RT_METHOD(FuzzTarget, OnText)
        .TORVO_RT_METHOD(FuzzTarget, OnFlag);
    rt::ClassBuilder<FuzzEvent, TE::EngineEventOf<int32_t>>(image, "Fuzz", "FuzzEvent",
                                                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&FuzzEvent::Ctor>();
    rt::ImageSetupAll(image);
}

// The bridge's handle is the runtime pointer itself under another type; nothing is wrapped or
// copied, so the object must be kept alive elsewhere.
ScriptingObjectPtr O(rt::Object* o)
{
    return reinterpret_cast<ScriptingObjectPtr>(o);
}
ScriptingClassPtr C(rt::Class* c)
{
    return reinterpret_cast<ScriptingClassPtr>(c);
}

// Gets the layout by running the field transfer with a type tree writer and no object, so the
// class alone decides the nodes. The "Base" and "FuzzEvent" names must match the pair the reader
// opens with.
void MakeTree(TypeTree& tree)
{
    tree.Clear();
    TypeTreeWriter writer(tree);
    writer.BeginTransfer("Base", "FuzzEvent", nullptr, 0);
    TransferScriptFields(writer, nullptr, C(rt::ClassOf<FuzzEvent>()), nullptr);
    writer.EndTransfer();
}

// The tree with every field of the event classes under its former name, as the data builder writes
// older data: the owner of a list's elements is the list's class.
void UseFormerNames(TypeTree& tree, TypeTreeIterator node, const std::string& owner,
                    const std::vector<TE::EventFormerFieldName>& rows)
{
    // Walks the tree depth first, renaming a child before going into its own children.
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
    {
        for (const TE::EventFormerFieldName& row : rows)
            if (owner == row.className && std::string(child.Name()) == row.currentName)
            {
                // The search stops at the first matching row, so a name that has just been
                // replaced is not compared with the rows after it.
                tree.SetNodeName(child.GetIndex(), row.formerName);
                break;
            }
        // A field belongs to the class that declares it, so a node's type becomes the owner for
        // its children. "Array" and "Generic Mono" nodes are not such classes and pass their own
        // owner on: under owner FuzzEvent, the children of an "Array" node are still looked up as
        // FuzzEvent's.
        const std::string type = child.Type();
        UseFormerNames(tree, child, type == "Array" || type == "Generic Mono" ? owner : type, rows);
    }
}

// Uses the same TransferScriptFields as the tree and the reader, so a seed's bytes follow the
// layout of the tree it is read with.
dynamic_array<uint8_t> WriteEvent(FuzzEvent* event)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&memory);
    TransferScriptFields(writer, O(event), C(rt::ObjectGetClass(event)), nullptr);
    // The writer is cached, so writing has to be ended before the array is returned, or the last
    // bytes could be missing from it.
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// Relies on a new event already having its group and entry list. The target is left unset, as the
// harness fills it in after the read; the listener is returned so that the caller can set its
// argument or state.
TE::PersistentListener* AddListener(FuzzEvent* event, const char* method, TE::ListenerArgumentKind kind)
{
    auto* listener = rt::NewObject<TE::PersistentListener>();
    listener->m_MethodToCall = rt::StringNew(method);
    listener->m_ArgumentKind = kind;
    event->m_StoredListeners->m_Entries->Add(listener);
    return listener;
}

// Listener groups as the field writer stores them, one file each, in the folder.
void WriteSeeds(const std::string& folder)
{
    using K = TE::ListenerArgumentKind;
    // Puts the mode byte ahead of the record, the form in which LLVMFuzzerTestOneInput takes an
    // input apart.
    auto write = [&](const char* name, uint8_t mode, FuzzEvent* event)
    {
        const dynamic_array<uint8_t> bytes = WriteEvent(event);
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.put(static_cast<char>(mode));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    FuzzEvent* empty = rt::NewObject<FuzzEvent>();
    write("empty", 0, empty);
    FuzzEvent* every = rt::NewObject<FuzzEvent>();
    AddListener(every, "OnScore", K::FromEvent);
    AddListener(every, "OnNothing", K::NoArgument);
    TE::PersistentListener* object = AddListener(every, "OnObject", K::ObjectValue);
    object->m_ArgumentValues->m_ObjectValueTypeName = rt::StringNew(
        "TorvoEngine.Object, TorvoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    AddListener(every, "OnInt", K::IntValue)->m_ArgumentValues->m_IntValue = -7;
    AddListener(every, "OnFloat", K::FloatValue)->m_ArgumentValues->m_FloatValue = 2.5f;
    AddListener(every, "OnText", K::StringValue)->m_ArgumentValues->m_StringValue = rt::StringNew("text");
    AddListener(every, "OnFlag", K::BoolValue)->m_ArgumentValues->m_BoolValue = true;
    // The cast stores a bare number as the kind, as outside data can.
    AddListener(every, "OnScore", static_cast<K>(9));
    AddListener(every, "OnScore", K::FromEvent)->m_State = TE::ListenerCallState::Off;
    // FuzzTarget registers no method of this name, so the search has to come back empty.
    AddListener(every, "NoSuchMethod", K::FromEvent);
    write("every-kind", 0, every);
    // The same event with bit 0 of the mode set: the values are unchanged, and only the tree used
    // to read them has the former names.
    write("every-kind-former", 1, every);
}
} // namespace

// The order matters: the runtime starts before classes are registered, and the classes, the bridge
// and the serialization set are in place before the trees are built from them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({});
    TE::InstallEngineScriptingApi();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    RegisterFuzzClasses();
    InstallScriptingBridge();
    FieldSerializationClasses classes;
    FillFieldSerializationClassesByName(classes);
    SetFieldSerializationClasses(classes);
    RegisterDefaultSafeBinaryConversions();
    const std::vector<TE::EventFormerFieldName> rows = TE::EventFormerFieldNames();
    // Pairs already known are skipped, so none is registered twice. The two calls differ in
    // argument order: the check takes the current name first, the registration the former one.
    for (const TE::EventFormerFieldName& row : rows)
        if (!IsFormerFieldName(row.className, row.currentName, row.formerName))
            RegisterRenamedField(row.className, row.formerName, row.currentName);

    g_trees[0] = new TypeTree();
    MakeTree(*g_trees[0]);
    g_trees[1] = new TypeTree();
    MakeTree(*g_trees[1]);
    // Both trees start out the same; only this one is then renamed, in place, from the root with
    // FuzzEvent as the first owner.
    UseFormerNames(*g_trees[1], g_trees[1]->Root(), "FuzzEvent", rows);
    g_target = rt::NewObject<FuzzTarget>();
    g_target->m_NativePtr = &s_Alive;
    rt::GCHandleNew(g_target); // kept for the whole run
    // Seeds are written only when the variable is set, and last, since they need the classes and
    // the serialization set. The folder must exist, because an ofstream does not create it.
    if (const char* seeds = std::getenv("TORVO_PERSISTENT_LISTENERS_SEEDS"))
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    // An input of one byte leaves this array empty, so the reader then starts with no data at all.
    bytes.assign(data + 1, data + size);
    rt::Frame frame;
    FuzzEvent* event = rt::NewObject<FuzzEvent>();
    {
        // The reader uses the memory cache, which uses the byte array; declared in this order,
        // they are destroyed in reverse.
        MemoryCacheReader memory(bytes);
        const TypeTree& tree = *g_trees[mode & 1];
        SafeBinaryReader reader((mode & 2) != 0 ? TransferSwapBytes : kNoTransferInstructionFlags,
                                kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &memory);
        // EndTransfer pairs with a BeginTransfer that found the node, so both it and the field
        // transfer are skipped on kNotFound. EndReading runs either way.
        if (reader.BeginTransfer("Base", "FuzzEvent", nullptr, true) != SafeBinaryReader::kNotFound)
        {
            TransferScriptFields(reader, O(event), C(rt::ObjectGetClass(event)), nullptr);
            reader.EndTransfer();
        }
        reader.EndReading();
    }
    // The fields were transferred directly, so the event's after-read step is called by hand,
    // before the targets are filled in.
    event->OnAfterDeserialize();
    // The group, its list and each entry are tested for null before use. Entries whose index
    // leaves 2 when divided by 3 keep a null target: of the ten in the "every-kind" seed, those at
    // 2, 5 and 8. This has to happen before Invoke, which needs the targets to find methods.
    if (TE::PersistentListenerGroup* group = event->m_StoredListeners)
        if (rt::List<TE::PersistentListener*>* entries = group->m_Entries)
            for (int32_t i = 0; i < entries->get_Count(); ++i)
                if (TE::PersistentListener* listener = entries->get_Item(i);
                    listener != nullptr && listener->m_TargetObject == nullptr && i % 3 != 2)
                    listener->m_TargetObject = g_target;
    // The input size serves as the event's argument; it is at most 65536, so the cast loses
    // nothing.
    event->Invoke(static_cast<int32_t>(size));
    return 0;
}
