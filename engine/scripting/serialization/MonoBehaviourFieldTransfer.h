#pragma once
// The script-field transfer as MonoBehaviour's transfer functions call it: after the behaviour's engine
// fields, with its managed instance, its class and the class's script cache, which keeps the plan set.
#include "engine/scripting/ScriptingTypes.h"

class MonoScriptCache;

// One instantiation per transfer kind (StreamedBinaryReader, StreamedBinaryReaderSwapped,
// StreamedBinaryWriter, SafeBinaryReader, TypeTreeWriter, PPtrRemapper). `cache` may be null (a
// temporary plan is built); a null instance with the type-tree kind describes the class alone.
template <class TransferFunction>
void TransferScriptingObject(ScriptingObjectPtr instance, ScriptingClassPtr klass, TransferFunction& transfer,
                             MonoScriptCache* cache);

// Installs what the script manager start needs: the script components' transfer hooks, plan sets freed
// with their script caches, stored references resolved through InstanceIDToScriptingObject, and the
// recognised classes looked up in the engine's script-side library (the GUI style class is left to the
// immediate-mode GUI module). The lookup runs now and again each time the script manager fills its
// class tables (after it loaded the assemblies); dropping the tables drops the looked-up classes.
// Run once after StartScriptingRuntime; running it again is harmless.
void InstallScriptFieldSerialization();
// Only the transfer hooks of script components (TransferScriptingObject for every kind).
void InstallScriptFieldTransferHooks();
