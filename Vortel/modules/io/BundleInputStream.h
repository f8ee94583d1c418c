#pragma once
// An input stream over a file below the bundle root. The name is relative to the root (a leading "/"
// is dropped); every operation is that of the inner file stream.
#include "Vortel/modules/io/InputStream.h"

namespace io
{

class BundleInputStream : public InputStream
{
public:
    explicit BundleInputStream(const std::string& name);
    ~BundleInputStream() override;
};

} // namespace io
