#pragma once
// Private to the io module: the system's text for an error number.
#include <string>

namespace io::detail
{

std::string errorText(int error);

} // namespace io::detail
