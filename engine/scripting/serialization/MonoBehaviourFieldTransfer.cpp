/*
 * Connects script components to the field transfer plans. A behaviour's transfer arrives through a
 * hook at TransferScriptingObject, which derives the plan key from the transfer type, takes the
 * plan from the class's script cache and hands both to RunScriptFieldTransfer. The first transfer
 * that finds the cache empty builds the plan set and publishes it there. The install functions set
 * up the hooks, the reference resolver and the recognised classes, which are looked up again when
 * the class tables are filled and cleared when they are dropped.
 */
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/ScriptFieldTransferHooks.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/serialize/TransferFunctions.h"

namespace
{
// Maps a transfer type to its plan key at compile time. The order counts for a type that answers
// yes to more than one question: the special kinds are tested before IsWriting, and what falls
// through all tests is a streamed read in native byte order.
template <class TransferFunction> constexpr FieldTransferPlanKey KeyOf()
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return kPlanKeyRemap;
    else if constexpr (TransferFunction::IsTypeTreeWriter())
        return kPlanKeyTypeTree;
    else if constexpr (TransferFunction::IsSafeBinaryReader())
        return kPlanKeySafeRead;
    else if constexpr (TransferFunction::IsWriting())
        return kPlanKeyStreamedWrite;
    else if constexpr (TransferFunction::IsSwappingBytes())
        return kPlanKeyStreamedReadSwapped;
    else
        return kPlanKeyStreamedRead;
}

// Returns the published plan for the key, or null when there is no cache or the read swaps bytes.
// The swapped kind is turned away before the set is looked at, so such a read neither uses nor
// builds one.
const FieldTransferPlan* CachedPlan(MonoScriptCache* cache, ScriptingClassPtr klass, FieldTransferPlanKey key)
{
    if (cache == nullptr || key == kPlanKeyStreamedReadSwapped)
        return nullptr;
    FieldTransferPlanSet* set = cache->GetFieldTransferPlanSet();
    if (set == nullptr)
    {
        FieldTransferPlanSet* built = BuildFieldTransferPlanSet(klass);
        // Publishing answers the set that the cache ends up holding. If another thread published
        // first, that one is returned and the set built here was never visible to others, so this
        // thread destroys it, counts it and goes on with the winner.
        set = cache->PublishFieldTransferPlanSet(built);
        if (set != built)
        {
            DestroyFieldTransferPlanSet(built);
            CountDiscardedPlanSet();
        }
    }
    return FindFieldTransferPlan(set, key);
}

// Serializable classes come from the script assemblies the script manager loaded.
bool IsLoadedScriptImage(ScriptingImagePtr image)
{
    // Without a script manager no image counts as a script image, and an assembly index of 0 or
    // more marks one that the manager knows.
    const MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndex(image) >= 0;
}

// The script asset of a class, named by the depth message: the first script the manager registered for it.
int32_t ScriptAssetInstanceIDOfClass(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindRuntimeScriptByClass(klass) : nullptr;
    return script != nullptr ? script->GetInstanceID() : 0;
}

ScriptingObjectPtr ResolveThroughBehaviourLookup(int32_t instanceID, uint32_t transferFlags)
{
    return Scripting::InstanceIDToScriptingObject(instanceID, transferFlags);
}
} // namespace

template <class TransferFunction>
void TransferScriptingObject(ScriptingObjectPtr instance, ScriptingClassPtr klass, TransferFunction& transfer,
                             MonoScriptCache* cache)
{
    // As a constant, the key lets the reading kinds alone compile in the pending-reference step;
    // writing, type-tree and remap transfers leave pending references untouched.
    constexpr FieldTransferPlanKey key = KeyOf<TransferFunction>();
    // A read gives the component its instance: references the load kept for it receive it now.
    if constexpr (key == kPlanKeyStreamedRead || key == kPlanKeyStreamedReadSwapped ||
                  key == kPlanKeySafeRead)
        ResolvePendingScriptReferencesTo(instance);
    // A null plan is passed on as it is; the run then works from a temporary plan.
    RunScriptFieldTransfer(key, &transfer, instance, klass, CachedPlan(cache, klass, key));
}

// The template body is visible only in this file, so other files can link just the kinds
// instantiated here. A new transfer kind needs its own line as well as a key in KeyOf.
template void TransferScriptingObject<StreamedBinaryReader>(ScriptingObjectPtr, ScriptingClassPtr,
                                                            StreamedBinaryReader&, MonoScriptCache*);
template void TransferScriptingObject<StreamedBinaryReaderSwapped>(ScriptingObjectPtr, ScriptingClassPtr,
                                                                   StreamedBinaryReaderSwapped&,
                                                                   MonoScriptCache*);
template void TransferScriptingObject<StreamedBinaryWriter>(ScriptingObjectPtr, ScriptingClassPtr,
                                                            StreamedBinaryWriter&, MonoScriptCache*);
template void TransferScriptingObject<SafeBinaryReader>(ScriptingObjectPtr, ScriptingClassPtr,
                                                        SafeBinaryReader&, MonoScriptCache*);
template void TransferScriptingObject<TypeTreeWriter>(ScriptingObjectPtr, ScriptingClassPtr, TypeTreeWriter&,
                                                      MonoScriptCache*);
template void TransferScriptingObject<PPtrRemapper>(ScriptingObjectPtr, ScriptingClassPtr, PPtrRemapper&,
                                                    MonoScriptCache*);

namespace
{
// Looks the recognised classes up again, keeping what the immediate-mode GUI module set.
void RefillFieldSerializationClasses()
{
    // Starts from the current classes and restores the style class after the lookup by name, so
    // the GUI module's setting survives whatever the fill does with that entry.
    FieldSerializationClasses classes = GetFieldSerializationClasses();
    const ScriptingClassPtr guiStyle = classes.guiStyle;
    FillFieldSerializationClassesByName(classes);
    classes.guiStyle = guiStyle;
    classes.isScriptImage = &IsLoadedScriptImage;
    classes.scriptInstanceIdForClass = &ScriptAssetInstanceIDOfClass;
    SetFieldSerializationClasses(classes);
}

// The classes belong to the runtime start that is ending; plans built later must not match them.
void DropFieldSerializationClasses()
{
    // Starts from an empty set, so the looked-up classes become null and match nothing; only the
    // style class and the two manager callbacks are carried over.
    FieldSerializationClasses classes;
    classes.guiStyle = GetFieldSerializationClasses().guiStyle;
    classes.isScriptImage = &IsLoadedScriptImage;
    classes.scriptInstanceIdForClass = &ScriptAssetInstanceIDOfClass;
    SetFieldSerializationClasses(classes);
}
} // namespace

void InstallScriptFieldTransferHooks()
{
    ScriptFieldTransferHooks hooks;
    hooks.streamedWrite = &TransferScriptingObject<StreamedBinaryWriter>;
    hooks.streamedRead = &TransferScriptingObject<StreamedBinaryReader>;
    hooks.streamedReadSwapped = &TransferScriptingObject<StreamedBinaryReaderSwapped>;
    hooks.safeRead = &TransferScriptingObject<SafeBinaryReader>;
    hooks.typeTree = &TransferScriptingObject<TypeTreeWriter>;
    hooks.remap = &TransferScriptingObject<PPtrRemapper>;
    SetScriptFieldTransferHooks(hooks);
}

void InstallScriptFieldSerialization()
{
    // The setters here replace their previous value and may be repeated, but callback registration
    // is done once per process, which this flag ensures.
    static bool s_CallbacksRegistered = false;
    InstallScriptFieldTransferHooks();
    SetFieldTransferPlanSetDeleter(&DestroyFieldTransferPlanSet);
    SetScriptFieldReferenceResolver(&ResolveThroughBehaviourLookup);
    SetLoadReadsCompleteCallback(&DropPendingScriptReferences);
    RefillFieldSerializationClasses();
    if (!s_CallbacksRegistered)
    {
        RegisterScriptingClassCacheCallbacks(&RefillFieldSerializationClasses,
                                             &DropFieldSerializationClasses);
        s_CallbacksRegistered = true;
    }
}
