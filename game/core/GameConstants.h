// Fixed texts and numbers of the game foundations. Once files hold them they never change.
#pragma once

#include <cstdint>

namespace game
{
// Escape, which is also the device's back key: it closes the topmost dialog or full screen.
inline constexpr int32_t kEscapeKey = 27;

// The game's script image and the namespace of its classes.
inline constexpr const char* kGameImage = "Assembly-CSharp.dll";
inline constexpr const char* kGameNamespace = "";

// The tag of the main camera object.
inline constexpr const char* kMainCameraTag = "MainCamera";

// The classes that GameBehaviour finds by name: later parts of the game register them.
inline constexpr const char* kGameSessionClass = "GameSession";
inline constexpr const char* kLevelManagerClass = "LevelManager";
// The tag of a level scene's root object, the one that carries the level manager.
inline constexpr const char* kLevelRootTag = "Level";
inline constexpr const char* kTouchCameraInputClass = "TouchCameraInput";
inline constexpr const char* kEffectManagerClass = "EffectManager";
inline constexpr const char* kPlacementControllerClass = "LevelPlacementController";
// The paged-list controller of the selection screens.
inline constexpr const char* kPageScrollerClass = "PagedSelectionView";

// The pieces of the server-call argument records' text form.
inline constexpr const char* kArgsOpen = "{ ";
inline constexpr const char* kArgsSeparator = ", ";
inline constexpr const char* kArgsEquals = " = ";
inline constexpr const char* kArgsClose = " }";

// The method-call binding's argument errors.
inline constexpr const char* kUnsupportedArgumentType = "Unsupported argument type";
inline constexpr const char* kArgumentMismatchStart = "No argument of this type at index ";
inline constexpr const char* kArgumentMismatchMethod = " of method ";
} // namespace game
