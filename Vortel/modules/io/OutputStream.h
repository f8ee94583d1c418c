#pragma once
// Reference-counted byte sink. There is no flush or close: a stream finishes its work (closing,
// renaming) in its destructor, when the last reference goes.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <string>

namespace io
{

class OutputStream : public lang::Object
{
public:
    OutputStream() noexcept;
    explicit OutputStream(lang::Ptr<OutputStream> inner) noexcept;
    ~OutputStream() override;

    // Bytes written.
    virtual uint64_t write(const void* buffer, uint64_t n);
    virtual std::string name();

protected:
    void setTarget(OutputStream* target) noexcept { m_target = target ? target : this; }
    OutputStream* forwardTo() const noexcept;

    lang::Ptr<OutputStream> m_inner;
    OutputStream* m_target;
};

} // namespace io
