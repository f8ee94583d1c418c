#pragma once
// Native bodies of the script-side text classes (TorvoEngine.GUIText, TextMesh, Font and TextGenerator),
// registered against the one internal-call list (engine/scripting/api/core/InternalCalls.def), and the
// script-side texture-rebuilt notification of fonts.

// Registers every text body now.
void RegisterTextBindings();
// Adds RegisterTextBindings to the registration lists of the runtime start (once) and the font
// texture-rebuilt notification to the fonts' listeners.
void InstallTextBindings();
