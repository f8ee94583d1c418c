/*
 * Keeps one process-wide table of script-field transfer functions and forwards each transfer to
 * its entry. The overloads at the end choose the entry through the static type of the transfer
 * object, and RunHook does the shared null checks before calling it.
 */
#include "engine/scripting/ScriptFieldTransferHooks.h"

namespace
{
// Starts with all entries null, so transfers do nothing until a table is set. Access is not
// synchronised, so the table has to be set before other threads transfer objects.
ScriptFieldTransferHooks g_Hooks;

template <class Hook, class TransferFunction>
void RunHook(Hook hook, ScriptingObjectPtr instance, ScriptingClassPtr klass, TransferFunction& transfer,
             MonoScriptCache* cache)
{
    // A null instance is not filtered out; the hook receives it and has to cope with it.
    if (hook != nullptr && klass != nullptr)
        hook(instance, klass, transfer, cache);
}
} // namespace

void SetScriptFieldTransferHooks(const ScriptFieldTransferHooks& hooks)
{
    // The whole table is copied, so the caller's may go away, and entries left null in it remove
    // the earlier hooks.
    g_Hooks = hooks;
}

const ScriptFieldTransferHooks& GetScriptFieldTransferHooks()
{
    // The reference is to the live table, so a later set shows through it.
    return g_Hooks;
}

bool HasScriptFieldTransferHooks()
{
    // One entry is enough for true; it does not mean that every transfer kind is covered.
    return g_Hooks.streamedWrite != nullptr || g_Hooks.streamedRead != nullptr ||
           g_Hooks.streamedReadSwapped != nullptr || g_Hooks.safeRead != nullptr ||
           g_Hooks.typeTree != nullptr || g_Hooks.remap != nullptr;
}

void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryWriter& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.streamedWrite, instance, klass, transfer, cache);
}
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryReader& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.streamedRead, instance, klass, transfer, cache);
}
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryReaderSwapped& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.streamedReadSwapped, instance, klass, transfer, cache);
}
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      SafeBinaryReader& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.safeRead, instance, klass, transfer, cache);
}
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      TypeTreeWriter& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.typeTree, instance, klass, transfer, cache);
}
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      PPtrRemapper& transfer, MonoScriptCache* cache)
{
    RunHook(g_Hooks.remap, instance, klass, transfer, cache);
}
