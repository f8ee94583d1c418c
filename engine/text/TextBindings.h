#pragma once
// Native bodies of the script-side text classes (TorvoEngine.GUIText, TextMesh, Font and TextGenerator),
// registered against the one internal-call list (engine/scripting/api/core/InternalCalls.def), and the
// script-side texture-rebuilt notification of fonts.

#include "engine/scripting/ScriptingTypes.h"

// The script classes and the method of the text classes that native code uses, from "TorvoEngine.dll",
// namespace "TorvoEngine". Made and filled on first use; freed when the runtime drops its class tables
// and made again, filled anew, at the next use. A missing method is logged once per fill.
struct TextRenderingScriptClasses
{
    ScriptingClassPtr uiVertex = nullptr;
    ScriptingClassPtr uiCharInfo = nullptr;
    ScriptingClassPtr uiLineInfo = nullptr;
    ScriptingClassPtr characterInfo = nullptr;
    ScriptingClassPtr textGenerator = nullptr;
    ScriptingMethodPair fontInvokeTextureRebuilt;
};
TextRenderingScriptClasses& GetTextRenderingScriptClasses();

// Registers every text body now.
void RegisterTextBindings();
// Adds RegisterTextBindings to the registration lists of the runtime start (once) and the font
// texture-rebuilt notification to the fonts' listeners.
void InstallTextBindings();
