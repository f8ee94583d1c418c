// The fixed texts of the value types: the format literal of each ToString and the message of each
// index error. Vector4 and Quaternion share one literal.
#pragma once

namespace TorvoEngine::literals
{
inline constexpr const char kVector2Format[] = "({0:F1}, {1:F1})";
inline constexpr const char kVector3Format[] = "({0:F1}, {1:F1}, {2:F1})";
inline constexpr const char kVector4Format[] = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
inline constexpr const char* kQuaternionFormat = kVector4Format;
inline constexpr const char kMatrix4x4Format[] = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n"
                                                 "{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                                 "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                                 "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
inline constexpr const char kColorFormat[] = "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})";
inline constexpr const char kColor32Format[] = "RGBA({0}, {1}, {2}, {3})";
inline constexpr const char kRectFormat[] = "(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})";
inline constexpr const char kBoundsFormat[] = "Center: {0}, Extents: {1}";
inline constexpr const char kRayFormat[] = "Origin: {0}, Dir: {1}";

inline constexpr const char kVector2Index[] = "Invalid Vector2 index!";
inline constexpr const char kVector3Index[] = "Invalid Vector3 index!";
inline constexpr const char kVector4Index[] = "Invalid Vector4 index!";
inline constexpr const char kMatrixIndex[] = "Invalid matrix index!";
} // namespace TorvoEngine::literals
