#pragma once
// The error of every failed file, directory or stream operation of the io and audio modules.
#include "Vortel/modules/lang/Exception.h"

namespace io
{

class IOException : public lang::Exception
{
public:
    using lang::Exception::Exception;
    ~IOException() override;
};

} // namespace io
