// The fixed texts of the input and screen family.
#pragma once

namespace TorvoEngine::literals
{
inline constexpr const char kResolutionFormat[] = "{0} x {1} @ {2}Hz";
} // namespace TorvoEngine::literals
