#pragma once
// An input stream over a file below the application-data root. The name is relative to the root (a
// leading "/" is dropped); every operation is that of the inner file stream.
#include "Vortel/modules/io/InputStream.h"

namespace io
{

class AppDataInputStream : public InputStream
{
public:
    explicit AppDataInputStream(const std::string& name);
    ~AppDataInputStream() override;
};

} // namespace io
