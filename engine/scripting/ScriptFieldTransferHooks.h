#pragma once
// The script-field transfers of script components, reached through a table of function pointers:
// the object model's MonoBehaviour transfers its engine fields itself and hands the managed instance to
// these hooks afterwards. The script-field serialization library (which builds on this one) fills the
// table when it is installed; without it the script fields are not transferred.
#include "engine/scripting/ScriptingTypes.h"
#include "engine/serialize/TransferForward.h"

class MonoScriptCache;

struct ScriptFieldTransferHooks
{
    void (*streamedWrite)(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          StreamedBinaryWriter& transfer, MonoScriptCache* cache) = nullptr;
    void (*streamedRead)(ScriptingObjectPtr instance, ScriptingClassPtr klass, StreamedBinaryReader& transfer,
                         MonoScriptCache* cache) = nullptr;
    void (*streamedReadSwapped)(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                StreamedBinaryReaderSwapped& transfer, MonoScriptCache* cache) = nullptr;
    void (*safeRead)(ScriptingObjectPtr instance, ScriptingClassPtr klass, SafeBinaryReader& transfer,
                     MonoScriptCache* cache) = nullptr;
    void (*typeTree)(ScriptingObjectPtr instance, ScriptingClassPtr klass, TypeTreeWriter& transfer,
                     MonoScriptCache* cache) = nullptr;
    void (*remap)(ScriptingObjectPtr instance, ScriptingClassPtr klass, PPtrRemapper& transfer,
                  MonoScriptCache* cache) = nullptr;
};

// Replaces the table (an empty table uninstalls). Set at start-up, before objects are transferred.
void SetScriptFieldTransferHooks(const ScriptFieldTransferHooks& hooks);
const ScriptFieldTransferHooks& GetScriptFieldTransferHooks();
bool HasScriptFieldTransferHooks();

// Runs the installed hook of the transfer's kind; nothing when the kind has none or the class is null.
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryWriter& transfer, MonoScriptCache* cache);
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryReader& transfer, MonoScriptCache* cache);
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      StreamedBinaryReaderSwapped& transfer, MonoScriptCache* cache);
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      SafeBinaryReader& transfer, MonoScriptCache* cache);
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      TypeTreeWriter& transfer, MonoScriptCache* cache);
void TransferScriptFieldsThroughHooks(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      PPtrRemapper& transfer, MonoScriptCache* cache);
