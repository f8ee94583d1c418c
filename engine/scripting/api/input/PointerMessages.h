// The names of the pointer messages that SendMouseEvents sends to the script components of the objects
// under the pointer. Game code that receives them names its methods with these constants.
#pragma once

namespace TorvoEngine::pointer_messages
{
// The button went down over the object.
inline constexpr const char kPressed[] = "OnPointerPressed";
// The button came up over the object it went down on (sent before kReleased).
inline constexpr const char kClicked[] = "OnPointerClicked";
// The button came up after going down over the object, wherever the pointer is now.
inline constexpr const char kReleased[] = "OnPointerReleased";
// Every frame the button is held after going down over the object.
inline constexpr const char kDragged[] = "OnPointerDragged";
// Every frame the pointer is over the object.
inline constexpr const char kHovered[] = "OnPointerHovered";
// The pointer left the object.
inline constexpr const char kLeft[] = "OnPointerLeft";
// The pointer came onto the object (sent before the frame's kHovered).
inline constexpr const char kEntered[] = "OnPointerEntered";
} // namespace TorvoEngine::pointer_messages
