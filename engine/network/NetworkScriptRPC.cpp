/*
 * Carries remote procedure calls between scripts and the network. An outgoing call is packed
 * behind its view ID and mode bits, sent, and run locally too if its mode includes the caller; an
 * arriving one is unpacked, relayed where needed and run on the scripts of the view's game object.
 * Both ways end in the same invocation path, which finds the method through a cache, decodes the
 * arguments by its parameter types and calls it. Names and managers sit in two static lists, so
 * either may be registered first. This static state has no locking, so calls must not run
 * concurrently.
 */
#include "engine/network/NetworkScriptRPC.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkRPCArguments.h"
#include "engine/network/NetworkView.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"

namespace
{
// CollectScripts casts a component to MonoBehaviour on the strength of this ID alone, so it must
// match what script components report.
constexpr int32_t kScriptComponentClassID = 114;

// Names without duplicates, kept so that a manager attached later can still be given the earlier
// ones.
std::vector<std::string>& ScriptRPCNames()
{
    static std::vector<std::string> names;
    return names;
}

// Plain pointers that own nothing: a manager has to go through DetachScriptRPCs before it is
// destroyed, or the next RegisterScriptRPC would call into freed memory.
std::vector<NetworkManager*>& AttachedManagers()
{
    static std::vector<NetworkManager*> managers;
    return managers;
}

void ReportRPCError(const NetworkView& view, const std::string& text)
{
    ReportLogEntry(text, __FILE__, __LINE__, kLogModeError, view.GetInstanceID());
}

// Copies every unread bit of `from` onto `to`, keeping their order.
void CopyUnreadBits(RakNet::BitStream& from, RakNet::BitStream& to)
{
    unsigned char chunk[256];
    while (from.GetNumberOfUnreadBits() > 0)
    {
        // Takes at most 2048 bits at a time: 2100 unread bits are copied as 2048 and then 52.
        // Reading and writing pass the same alignment flag, so the bits of a last partial byte
        // keep their places.
        const uint32_t bits = std::min<uint32_t>(from.GetNumberOfUnreadBits(), sizeof(chunk) * 8);
        from.ReadBits(chunk, bits, false);
        to.WriteBits(chunk, bits, false);
    }
}

// Whether an array of this element class can be filled with raw bytes from the stream.
bool IsRawArrayElement(ScriptingClassPtr element, const CommonScriptingClasses& common)
{
    // Must come before the comparisons: a null element would otherwise equal a common class that
    // is itself null.
    if (element == nullptr)
        return false;
    // These are structs, which none of the kinds listed below covers, so they are recognised by
    // class.
    if (element == common.networkPlayer || element == common.networkViewID || element == common.vector3 ||
        element == common.quaternion)
        return true;
    // Strings, objects and other references fall to the default. Filling such an array with raw
    // bytes would put arbitrary pointers into the managed heap.
    switch (Scripting::TypeGetKind(Scripting::ClassGetType(element)))
    {
    case Scripting::kTypeBoolean:
    case Scripting::kTypeU1:
    case Scripting::kTypeI4:
    case Scripting::kTypeR4:
        return true;
    default:
        return false;
    }
}

// How a parameter of this script type is read from a call.
RPCParameterType ParameterType(ScriptingTypePtr type, const CommonScriptingClasses& common)
{
    // A type that is not handled comes back as the default kUnsupported, which makes
    // DecodeRPCArguments fail, so a method with such a parameter can be found but not called.
    switch (Scripting::TypeGetKind(type))
    {
    case Scripting::kTypeBoolean:
        return {RPCArgumentKind::kBool};
    case Scripting::kTypeI4:
        return {RPCArgumentKind::kInt};
    case Scripting::kTypeR4:
        return {RPCArgumentKind::kFloat};
    case Scripting::kTypeString:
        return {RPCArgumentKind::kString};
    case Scripting::kTypeValueType:
    {
        const ScriptingClassPtr klass = Scripting::ClassFromType(type);
        // As for array elements, a null class must not get as far as being compared with common
        // classes that may be null.
        if (klass == nullptr)
            return {};
        if (klass == common.networkPlayer)
            return {RPCArgumentKind::kPlayer};
        if (klass == common.networkViewID)
            return {RPCArgumentKind::kViewID};
        if (klass == common.vector3)
            return {RPCArgumentKind::kVector3};
        if (klass == common.quaternion)
            return {RPCArgumentKind::kQuaternion};
        if (klass == common.networkMessageInfo)
            return {RPCArgumentKind::kMessageInfo};
        return {};
    }
    case Scripting::kTypeSzArray:
    {
        const ScriptingClassPtr arrayClass = Scripting::ClassFromType(type);
        if (!IsRawArrayElement(Scripting::ClassGetElementType(arrayClass), common))
            return {};
        // The element size is used twice later: to check the sender's count against the bytes left
        // in the call, and to place the elements in the script array.
        return {RPCArgumentKind::kArray, Scripting::ClassGetArrayElementSize(arrayClass)};
    }
    default:
        return {};
    }
}

// The scratch of one dispatch, kept between calls so a call allocates nothing it did not need the time
// before; one per nesting depth (a script method may cause another dispatch).
struct DispatchScratch
{
    // Object references that are resolved again once script code has run, since a script may have
    // been destroyed by then.
    std::vector<PPtr<MonoBehaviour>> scripts;
    // The same scripts at the same indexes as plain pointers, good only until the first
    // invocation.
    std::vector<MonoBehaviour*> collected;
    std::vector<RPCArgument> decoded;
    // Used only for calls with more arguments than ScriptArguments holds inline.
    std::vector<void*> pointers;
    std::vector<uint32_t> handles;
};

// Lends out the scratch of the current nesting depth for as long as the scope lives. Scopes must
// end in the reverse order of their creation, which holds for locals on the stack.
class ScratchScope
{
public:
    // With an empty pool at depth 0 the test 0 > 0 fails and a scratch is added; the next call at
    // depth 0 finds 1 > 0 and reuses it. A dispatch nested inside gets depth 1, fails 1 > 1 and
    // adds a second. The depth is raised only after the reference has been chosen.
    ScratchScope() : m_Scratch(Pool().size() > static_cast<size_t>(s_Depth) ? *Pool()[s_Depth] : Grow()) { ++s_Depth; }
    ~ScratchScope() { --s_Depth; }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
    DispatchScratch& Get() { return m_Scratch; }

private:
    static std::vector<std::unique_ptr<DispatchScratch>>& Pool()
    {
        // Held by pointer because a nested dispatch may grow the vector while outer scopes still
        // refer to their scratch; elements stored by value would move.
        static std::vector<std::unique_ptr<DispatchScratch>> pool;
        return pool;
    }
    static DispatchScratch& Grow()
    {
        Pool().push_back(std::make_unique<DispatchScratch>());
        return *Pool().back();
    }
    // The number of live scopes, and so also the pool index for the next one.
    static inline int s_Depth = 0;
    DispatchScratch& m_Scratch;
};

// The script values of the decoded arguments: value types are passed by address. A string or array made for
// the call must stay reachable until the call is over: for the usual short lists the argument array is on
// this stack frame, which the collector scans; a longer list is kept in the scratch (native heap memory, which
// the collector does not see) and the objects made for it are held by handles.
class ScriptArguments
{
public:
    // The count must cover all the later calls to Add, which does not check for room. Eight
    // arguments fit inline; nine switch to the scratch list and to handles.
    ScriptArguments(DispatchScratch& scratch, size_t count) : m_Handles(scratch.handles)
    {
        m_Handles.clear();
        if (count > kInlineArguments)
        {
            scratch.pointers.resize(count);
            m_Pointers = scratch.pointers.data();
            m_HoldWithHandles = true;
        }
    }
    ScriptArguments(const ScriptArguments&) = delete;
    ScriptArguments& operator=(const ScriptArguments&) = delete;
    ~ScriptArguments()
    {
        // Runs when InvokeRPCMethod returns by whichever path, so handles taken before a failed
        // conversion are released as well.
        for (uint32_t handle : m_Handles)
            Scripting::GCHandleFree(handle);
        m_Handles.clear();
    }
    // made marks an object allocated for this call. Other references are addresses of decoded
    // values in native memory, for which a collector handle would be meaningless.
    void Add(void* reference, bool made)
    {
        m_Pointers[m_Count++] = reference;
        if (made && m_HoldWithHandles && reference != nullptr)
            m_Handles.push_back(Scripting::GCHandleNew(static_cast<ScriptingObjectPtr>(reference)));
    }
    // A method without parameters is invoked with a null argument list.
    void** Data() { return m_Count == 0 ? nullptr : m_Pointers; }

private:
    static constexpr size_t kInlineArguments = 8;
    void* m_Inline[kInlineArguments]; // the first m_Count are set
    void** m_Pointers = m_Inline;
    size_t m_Count = 0;
    bool m_HoldWithHandles = false;
    std::vector<uint32_t>& m_Handles;
};

// The three lists run in parallel, one entry per parameter, and decoding must have succeeded
// first. Value arguments are passed as addresses inside decoded, so that list must not be resized
// before the invocation is over; a nested dispatch decodes into its own scratch.
bool MakeScriptArguments(const std::vector<RPCParameterType>& types,
                         const std::vector<ScriptingClassPtr>& elementClasses, std::vector<RPCArgument>& decoded,
                         ScriptArguments& out)
{
    // The lists' bounds in locals: the stores below could otherwise be taken to change them.
    const size_t count = types.size();
    const RPCParameterType* kinds = types.data();
    RPCArgument* arguments = decoded.data();
    for (size_t i = 0; i < count; ++i)
    {
        RPCArgument& argument = arguments[i];
        switch (kinds[i].kind)
        {
        case RPCArgumentKind::kString:
            // A string that did not decode reaches the script as null and does not fail the call.
            out.Add(argument.decoded ? Scripting::StringNew(argument.text.c_str()) : nullptr, true);
            break;
        case RPCArgumentKind::kArray:
        {
            ScriptingArrayPtr array = Scripting::ArrayNew(elementClasses[i], argument.count);
            if (array == nullptr)
                return false;
            // An empty array has no element 0 whose address could be taken. Otherwise the sizes
            // agree by construction: DecodeOne sized the bytes as count times element size, so
            // three 4-byte integers copy 12 bytes into three elements.
            if (!argument.bytes.empty())
                std::memcpy(Scripting::ArrayElementAddress(array, 0, kinds[i].elementSize),
                            argument.bytes.data(), argument.bytes.size());
            out.Add(array, true);
            break;
        }
        default:
            // Covers the value kinds, message information included. An unsupported kind cannot get
            // here, because decoding has already refused it.
            out.Add(argument.value, false);
            break;
        }
    }
    return true;
}

// What a script class answers for an RPC name: its instance method of that name (none when it has none),
// whether the method carries the RPC attribute, how its parameters are read (with the element class of each
// array parameter, null for the others) and whether one of them takes the call's message information. Kept
// per class and name until the script classes are dropped (the runtime's shutdown), so a call looks nothing
// up again.
struct RPCMethod
{
    // Empty when the class has no such method; that answer is cached too, so repeated misses cost
    // no new search.
    ScriptingMethodPair method;
    bool hasAttribute = false;
    std::vector<RPCParameterType> types;
    // Same length as types, so that one index serves both.
    std::vector<ScriptingClassPtr> elementClasses;
    bool takesMessageInfo = false;
};

std::unordered_map<ScriptingClassPtr, std::unordered_map<std::string, RPCMethod>>& RPCMethods()
{
    static std::unordered_map<ScriptingClassPtr, std::unordered_map<std::string, RPCMethod>> methods;
    return methods;
}

// The class and name of the last lookup and its answer (an entry of RPCMethods, whose nodes stay put).
struct LastRPCMethod
{
    ScriptingClassPtr klass = nullptr;
    std::string name;
    // Points into the RPCMethods map and is valid only until that map is cleared.
    const RPCMethod* entry = nullptr;
};

LastRPCMethod& LastLookUp()
{
    static LastRPCMethod last;
    return last;
}

void ForgetRPCMethods()
{
    // The shortcut has to go together with the map. Left behind, it would point at a destroyed
    // entry, which a later class at the same address could match.
    LastLookUp() = LastRPCMethod{};
    RPCMethods().clear();
}

RPCMethod MakeRPCMethod(MonoBehaviour& script, const char* name)
{
    RPCMethod entry;
    entry.method = script.FindInstanceMethod(name);
    if (entry.method)
    {
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        // If the attribute class itself is not available, no method counts as marked and
        // FindRPCMethod refuses the call.
        entry.hasAttribute = common.rpc != nullptr && Scripting::MethodHasAttribute(entry.method.method, common.rpc);
        const int count = std::max(Scripting::MethodGetParameterCount(entry.method.method), 0);
        for (int i = 0; i < count; ++i)
        {
            const ScriptingTypePtr type = Scripting::MethodGetParameterType(entry.method.method, i);
            entry.types.push_back(ParameterType(type, common));
            const RPCArgumentKind kind = entry.types.back().kind;
            // The element class is worked out here once, so that MakeScriptArguments can create
            // the array without inspecting the parameter type again.
            entry.elementClasses.push_back(kind == RPCArgumentKind::kArray
                                               ? Scripting::ClassGetElementType(Scripting::ClassFromType(type))
                                               : nullptr);
            entry.takesMessageInfo = entry.takesMessageInfo || kind == RPCArgumentKind::kMessageInfo;
        }
    }
    return entry;
}

// The returned reference stays valid while other methods are added, up to the moment
// ForgetRPCMethods runs.
const RPCMethod& LookUpRPCMethod(MonoBehaviour& script, const char* name)
{
    // The comma expression registers the clearing callback and yields true. As the initialiser of
    // a static it runs once, on the first lookup and before anything is cached.
    static const bool s_ClearedWithTheClasses = (RegisterScriptingClassCacheCallbacks(nullptr, &ForgetRPCMethods), true);
    (void)s_ClearedWithTheClasses;
    // A view's calls mostly repeat one method of one class: the last answer is checked first.
    LastRPCMethod& last = LastLookUp();
    const ScriptingClassPtr klass = script.GetScriptClass();
    // The entry test matters at the start and after clearing, when the stored class is null and
    // the stored name empty. Comparing the class first spares the string comparison for other
    // classes.
    if (last.entry != nullptr && last.klass == klass && std::strcmp(last.name.c_str(), name) == 0)
        return *last.entry;
    std::unordered_map<std::string, RPCMethod>& methods = RPCMethods()[klass];
    auto found = methods.find(name);
    if (found == methods.end())
        found = methods.emplace(name, MakeRPCMethod(script, name)).first;
    last.klass = klass;
    // Stored as a copy, since the caller's name may belong to a network message that is gone by
    // the next lookup.
    last.name = name;
    last.entry = &found->second;
    return found->second;
}

// Decodes the arguments for the method and calls it; a mismatch or a thrown exception is a failure (the
// exception is logged against the script).
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingObjectPtr instance, const RPCMethod& rpc,
                     RakNet::BitStream& stream, const NetworkMessageInfo& info, const NetworkView& view,
                     DispatchScratch& scratch)
{
    // Copied rather than referenced: the pair is needed again after the script has run, when the
    // cache entry might no longer exist.
    const ScriptingMethodPair method = rpc.method;
    const std::vector<RPCParameterType>& types = rpc.types;
    const int count = static_cast<int>(types.size());
    std::vector<RPCArgument>& decoded = scratch.decoded;
    // Declared ahead of the decoding so that it outlives the invocation and cleans up on each
    // return below.
    ScriptArguments arguments(scratch, types.size());
    // Decoding comes first, so no script object is made for a call that ends early. Bits left over
    // after the last parameter do not count as a mismatch, which the padding of buffered calls
    // depends on.
    if (!DecodeRPCArguments(types.data(), count, stream, info, decoded) ||
        !MakeScriptArguments(types, rpc.elementClasses, decoded, arguments))
    {
        ReportRPCError(view, Format("Failed to invoke arriving RPC method because the parameters didn't match the "
                                    "function declaration. '%s' of '%s'.",
                                    Scripting::MethodGetName(method.method),
                                    Scripting::ClassGetName(Scripting::MethodGetClass(method.method))));
        return false;
    }
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result =
        Scripting::RuntimeInvoke(method.method, instance, arguments.Data(), &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, script.GetInstanceID());
        return false;
    }
    // A method written as a coroutine has only returned its iterator so far; its body runs once
    // the coroutine is started. A null result, as from a void method, needs nothing more.
    if (result != nullptr)
        StartCoroutineIfIterator(script, method, result);
    return true;
}

// The script components of the game object, in component order; collected first because a script method
// may add or remove components.
// `pointers`, when given, gets the same scripts as plain pointers, valid until a script method runs.
void CollectScripts(GameObject& gameObject, std::vector<PPtr<MonoBehaviour>>& scripts,
                    std::vector<MonoBehaviour*>* pointers = nullptr)
{
    // The lists are often reused scratch and still hold the scripts of an earlier dispatch.
    scripts.clear();
    if (pointers != nullptr)
        pointers->clear();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kScriptComponentClassID)
        {
            MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            scripts.emplace_back(script);
            if (pointers != nullptr)
                pointers->push_back(script);
        }
}

// kNotHere lets the search go on to the next script, while kStop ends the whole dispatch after an
// error has been reported.
enum class LookupResult
{
    kFound,
    kNotHere,
    kStop,
};

// The out parameter is set only together with kFound. It points into the method cache and not to a
// copy.
LookupResult FindRPCMethod(MonoBehaviour& script, ScriptingObjectPtr instance, const char* name,
                           const NetworkView& view, const RPCMethod*& found)
{
    // The lookup needs the script's instance.
    if (instance != nullptr)
    {
        const RPCMethod& rpc = LookUpRPCMethod(script, name);
        if (!rpc.method)
            return LookupResult::kNotHere;
        if (rpc.hasAttribute)
        {
            found = &rpc;
            return LookupResult::kFound;
        }
        // A method of the right name without the attribute stops the dispatch, even if a later
        // script on the same object has a properly marked one.
        ReportRPCError(view, Format("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                    "attribute. You need to add the RPC attribute in front of the function "
                                    "declaration",
                                    name, Scripting::ClassGetName(Scripting::MethodGetClass(rpc.method.method))));
        return LookupResult::kStop;
    }
    ReportRPCError(view, Format("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                name));
    return LookupResult::kStop;
}
} // namespace

// Runs the call on the first script that completes it and returns true; a mismatch or an exception
// moves on to the next script with that method. The stream must stand at the first argument on
// entry. localSender is given when the caller runs its own call, and then replaces the lookup by
// address.
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                        const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                        NetworkView& view, const int32_t* localSender)
{
    // The call's message information, made for the first method that takes it.
    NetworkMessageInfo info;
    bool infoMade = false;
    const uint32_t parameters = stream.GetReadOffset();
    bool anyMethod = false;
    ScratchScope scope;
    DispatchScratch& scratch = scope.Get();
    std::vector<PPtr<MonoBehaviour>>& scripts = scratch.scripts;
    CollectScripts(gameObject, scripts, &scratch.collected);
    // Until the first invocation no script code has run, so the collected pointers still hold; after it a
    // script may have removed a component, and the rest are looked up again.
    bool invoked = false;
    for (size_t index = 0; index < scripts.size(); ++index)
    {
        // After an invocation the reference is resolved again and gives null for a script that was
        // destroyed, which the next test skips.
        MonoBehaviour* script = invoked ? static_cast<MonoBehaviour*>(scripts[index]) : scratch.collected[index];
        if (script == nullptr)
            continue;
        const RPCMethod* method = nullptr;
        // The instance the method is looked up for is the one it is called on: no script code runs between.
        const ScriptingObjectPtr instance = script->GetInstance();
        const LookupResult found = FindRPCMethod(*script, instance, name, view, method);
        if (found == LookupResult::kStop)
            return false;
        if (found == LookupResult::kNotHere)
            continue;
        anyMethod = true;
        // Built at most once per dispatch, so a second attempt on another script sees the same
        // values. The timestamp turns from milliseconds into seconds: 1500 becomes 1.5.
        if (method->takesMessageInfo && !infoMade)
        {
            NetworkManager* manager = view.GetManager() != nullptr ? view.GetManager() : GetNetworkManagerPtr();
            info.timestamp = static_cast<double>(timestamp) / 1000.0;
            info.sender = localSender != nullptr ? *localSender
                          : manager != nullptr   ? manager->AddressToPlayerID(sender)
                                                 : -1;
            info.viewID = viewID;
            infoMade = true;
        }
        // A failed attempt may have read part of the arguments, so each script starts again from
        // the first one.
        stream.SetReadOffset(parameters);
        // Set before the call and regardless of its result: a method that throws has still run
        // script code.
        invoked = true;
        if (InvokeRPCMethod(*script, instance, *method, stream, info, view, scratch))
            return true;
    }
    // Reported only when no script had the method. If one was tried and failed, InvokeRPCMethod
    // has already logged why.
    if (!anyMethod)
        ReportRPCError(view, Format("RPC call failed because the function '%s' does not exist in any script "
                                    "attached to'%s'",
                                    name, gameObject.GetName()));
    return false;
}

// The handler registered for each script RPC name. It reads what SendScriptRPC wrote: view ID,
// three mode bits, for a one-player call a relay bit and, if that is set, the target, then the
// arguments. A message that ends inside this header is logged and dropped.
void ReceiveScriptRPC(RakNet::RPCParameters* call)
{
    NetworkManager* manager = NetworkManager::GetDispatchingOrGlobal();
    if (manager == nullptr || call == nullptr)
        return;
    const char* name = call->functionName != nullptr ? call->functionName : "";
    RakNet::BitStream stream;
    if (call->input != nullptr)
        stream.WriteBits(call->input, call->numberOfBitsOfData, false);
    NetworkViewID viewID;
    uint32_t mode = 0;
    unsigned char modeBits = 0;
    if (!viewID.Unpack(stream) || !stream.ReadBits(&modeBits, 3))
    {
        manager->NetworkError(nullptr, "RPC '%s' from %s ignored: it ends before its call mode", name,
                              call->sender.ToString().c_str());
        return;
    }
    // Of the three bits the lower two name the receivers and the upper one asks for buffering: 6
    // means receivers 2, buffered.
    mode = modeBits & 7u;
    manager->NetworkLog(nullptr, "Received RPC '%s'- mode %d - sender %s", name, static_cast<int>(mode & 3u),
                        call->sender.ToString().c_str());
    // Only receivers value 3, a call for one player, carries the relay bit; reading it for other
    // modes would eat the first bit of the arguments.
    if ((mode & 3u) == 3u)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            manager->NetworkError(nullptr, "RPC '%s' from %s ignored: it ends before its call mode", name,
                                  call->sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            if (!stream.Read(target))
            {
                manager->NetworkError(nullptr, "RPC '%s' from %s ignored: it ends before its target player", name,
                                      call->sender.ToString().c_str());
                return;
            }
            // The header is written anew with the relay bit cleared and the target left out, so
            // the receiving player runs the call instead of passing it on. The shorter header
            // shifts the arguments to another bit position, hence the copy bit by bit.
            RakNet::BitStream relayed;
            viewID.Pack(relayed);
            relayed.WriteBits(&modeBits, 3);
            relayed.Write0();
            CopyUnreadBits(stream, relayed);
            manager->RelayRPCToPlayer(name, relayed, target);
            // The relaying side neither looks up the view nor runs the call itself.
            return;
        }
    }
    const uint32_t parameters = stream.GetReadOffset();
    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        manager->NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                              name, viewID.ToString().c_str());
        return;
    }
    // Checked before relaying, so a group disabled for this sender is neither run here nor passed
    // on to others.
    if (!manager->IsReceivingEnabled(call->sender, view->GetGroup()))
    {
        manager->NetworkInfo(nullptr, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // The whole stream goes on, header included, so the other players parse exactly what arrived
    // here. This comes before the local invocation because a script method may destroy the view
    // whose group is needed.
    manager->RelayRPC(name, static_cast<int32_t>(mode), viewID, view->GetGroup(), call->remoteTimestamp,
                      call->sender, stream);
    GameObject* gameObject = view->GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Back to the first argument, where InvokeRPCOnScripts expects to start.
    stream.SetReadOffset(parameters);
    InvokeRPCOnScripts(*gameObject, name, stream, call->sender, viewID, call->remoteTimestamp, *view);
}

// Returns false when there is no connection or when a client's send to its server fails. On a
// server, failures towards single players are only logged, and the outcome of a local run does not
// change the result either.
bool SendScriptRPC(NetworkView& view, const char* name, int32_t mode, int32_t target,
                   const RakNet::BitStream& arguments)
{
    NetworkManager* manager = view.GetManager() != nullptr ? view.GetManager() : GetNetworkManagerPtr();
    if (manager == nullptr || name == nullptr || (!manager->IsServer() && !manager->IsClient()))
    {
        if (manager != nullptr)
            manager->NetworkError(&view, "Can't send RPC function '%s' since no connection was started.",
                                  name != nullptr ? name : "");
        return false;
    }
    const unsigned char modeBits = static_cast<unsigned char>(mode & 7);
    const int32_t receivers = mode & 3;
    const int32_t self = manager->GetPlayerID();
    const NetworkViewID& viewID = view.GetViewID();
    // The parameters as a receiver reads them; `relay` marks a call for one player that the server passes on.
    auto parameters = [&](bool relay)
    {
        // Must match the reading order in ReceiveScriptRPC. The relay bit is written for
        // one-player calls even when it is false, because the receiver reads it whenever the
        // receivers value is 3.
        RakNet::BitStream stream;
        viewID.Pack(stream);
        stream.WriteBits(&modeBits, 3);
        if (receivers == kRPCOnePlayer)
        {
            stream.Write(relay);
            if (relay)
                stream.Write(target);
        }
        stream.Write(arguments);
        return stream;
    };
    const RakNet::Time now = RakNet::GetTime();
    // A client's call to the server does not run here but on arrival there. A call to all runs
    // here directly, since neither SendRPCToPlayers nor the server's relay brings it back to the
    // caller.
    const bool runsHere = receivers == kRPCAll || (receivers == kRPCServer && manager->IsServer()) ||
                          (receivers == kRPCOnePlayer && target == self);
    bool sent = true;
    if (manager->IsServer())
    {
        // The server reaches players directly, so its calls never carry the relay mark.
        const RakNet::BitStream stream = parameters(false);
        if (receivers == kRPCOthers || receivers == kRPCAll)
        {
            manager->SendRPCToPlayers(name, stream, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, &now,
                                      view.GetGroup());
            // Buffered under the server's own player ID, with the same header as the live call, so
            // SendBufferedRPCs can send the entry as it is. For other receivers the buffering bit
            // has no effect here.
            if ((mode & kRPCBuffered) != 0)
                manager->AddRPCToBuffer(name, self, viewID, view.GetGroup(), stream);
        }
        else if (receivers == kRPCOnePlayer && target != self)
            manager->RelayRPCToPlayer(name, stream, target);
    }
    else if (!(receivers == kRPCOnePlayer && target == self))
    {
        // A client sends everything through its server; a call for another client is relayed there.
        const bool relay = receivers == kRPCOnePlayer && target != 0;
        // A call for target 0 goes out unmarked, so the server runs it on arrival instead of
        // looking for a player to pass it to.
        const RakNet::BitStream stream = parameters(relay);
        sent = manager->GetPeer()->RPC(name, &stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                       manager->GetServerAddress(), false, &now, RakNet::UNASSIGNED_NETWORK_ID,
                                       nullptr);
        if (!sent)
            manager->NetworkError(&view, "Couldn't send RPC function '%s'\n", name);
    }
    // The local run comes last: a script method may send calls of its own, which then follow this
    // one on the wire, and may destroy the view, which is not used afterwards.
    if (runsHere)
    {
        GameObject* gameObject = view.GetGameObjectPtr();
        if (gameObject != nullptr)
        {
            // Only the arguments, without the header. The caller's stream is const and reading
            // moves the position, so a copy is read from its start.
            RakNet::BitStream local(arguments);
            local.ResetReadPointer();
            InvokeRPCOnScripts(*gameObject, name, local, manager->GetOwnAddress(), viewID, now, view, &self);
        }
    }
    return sent;
}

// A repeated name is stored once but still registered again with the attached managers. Managers
// attached later get it from AttachScriptRPCs.
void RegisterScriptRPC(const char* name)
{
    if (name == nullptr)
        return;
    std::vector<std::string>& names = ScriptRPCNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
    for (NetworkManager* manager : AttachedManagers())
        manager->RegisterRPC(name, &ReceiveScriptRPC);
}

// Registers the names collected so far; RegisterScriptRPC takes care of those that follow while
// the manager stays attached.
void AttachScriptRPCs(NetworkManager& manager)
{
    std::vector<NetworkManager*>& managers = AttachedManagers();
    if (std::find(managers.begin(), managers.end(), &manager) == managers.end())
        managers.push_back(&manager);
    for (const std::string& name : ScriptRPCNames())
        manager.RegisterRPC(name.c_str(), &ReceiveScriptRPC);
}

// Only removes the manager from the list, so later names no longer reach it; handlers it already
// has are left in place. Detaching one that was never attached does nothing.
void DetachScriptRPCs(NetworkManager& manager)
{
    std::vector<NetworkManager*>& managers = AttachedManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), &manager), managers.end());
}

namespace
{
void CollectDepthFirst(Transform& transform, std::vector<PPtr<GameObject>>& out)
{
    // A parent is added before its children and the children in order, so messages are delivered
    // from the top of the hierarchy downwards.
    out.emplace_back(transform.GetGameObjectPtr());
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        CollectDepthFirst(transform.GetChild(i), out);
}
} // namespace

// Tells the scripts of a newly instantiated hierarchy about it. A missing script or an exception
// is logged and delivery goes on to the next script.
void DeliverNetworkInstantiate(NetworkManager& manager, Transform& top, RakNet::Time timestamp, int32_t sender)
{
    // One value serves the whole hierarchy, with the time in seconds (2500 becomes 2.5) and a
    // default-constructed view ID.
    ScriptMessageInfoValue info{static_cast<double>(timestamp) / 1000.0, sender, ToScriptViewID(NetworkViewID())};
    // Collected first: a script told of its instantiation may destroy objects of the hierarchy.
    std::vector<PPtr<GameObject>> objects;
    CollectDepthFirst(top, objects);
    for (const PPtr<GameObject>& object : objects)
    {
        GameObject* gameObject = object;
        // An object destroyed by an earlier script's handler resolves to null and is passed over.
        if (gameObject == nullptr)
            continue;
        std::vector<PPtr<MonoBehaviour>> scripts;
        // Collected only when the object's turn comes, so components that earlier handlers added
        // to it or removed from it are taken into account.
        CollectScripts(*gameObject, scripts);
        for (const PPtr<MonoBehaviour>& pointer : scripts)
        {
            MonoBehaviour* script = pointer;
            if (script == nullptr)
                continue;
            if (script->GetScriptClass() == nullptr)
            {
                manager.NetworkError(gameObject, "Network instantiated object, %s, has a missing script component "
                                                 "attached",
                                     gameObject->GetName());
                continue;
            }
            const ScriptingMethodPair method = script->GetMethod(kScriptMessageNetworkInstantiate);
            if (!method || script->GetInstance() == nullptr)
                continue;
            void* arguments[1] = {&info};
            ScriptingObjectPtr exception = nullptr;
            // The message information is optional for the script: a method declared without
            // parameters gets a null argument list.
            Scripting::RuntimeInvoke(method.method, script->GetInstance(),
                                     Scripting::MethodGetParameterCount(method.method) > 0 ? arguments : nullptr,
                                     &exception);
            if (exception != nullptr)
                Scripting::LogException(exception, script->GetInstanceID());
        }
    }
}
