#pragma once
// The "apdrive" metadata answer read into asset records, and the API version a segment backend selects.
#include "Nimbrel/source/assets/Assets.h"

#include <string>

namespace hxn::assets
{

// "1" for 0, "2" for 1 and (with a deprecation warning) 2; throws hxn::Exception "Unsupported segment
// backend." for any other value.
std::string backendToApiVersion(int32_t backend);
// The records of "assets" by name, the first of a repeated name winning. Throws hxn::Exception on a bad
// answer, also for a name that cannot be a file of the cache folder.
Assets::InfoMap toAssetInfo(const std::string& body);
// The names of "failedAssets".
Assets::Names toFailedAssets(const std::string& body);
// False for names that would leave the cache folder or are no plain file name: empty, ".", "..", any
// "/" or "\", a NUL or another control byte.
bool isSafeAssetName(const std::string& name);

} // namespace hxn::assets
