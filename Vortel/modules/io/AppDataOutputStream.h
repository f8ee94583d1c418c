#pragma once
// The safe write of a file below the application-data root: bytes go to the target's ".tmp" file beside
// it, which replaces the target in one rename only when every step succeeded, optionally after the data
// was forced to stable storage. A failed write breaks the stream: the target keeps its old content and
// the ".tmp" file stays behind for the next save to truncate.
//
// The save completes when commit() is called or, failing that, when the last reference goes; the
// destructor never raises and logs what went wrong.
#include "Vortel/modules/io/OutputStream.h"

#include <memory>

namespace io
{

class AppDataOutputStream : public OutputStream
{
public:
    // name is relative to the application-data root (a leading "/" is dropped). sync forces the data to
    // stable storage before the rename. permissions are those a new file is created with (0666 less the
    // umask by default); other values are also applied to a left-over ".tmp" file. Raises
    // io::IOException when the ".tmp" file cannot be opened; missing folders are not created.
    explicit AppDataOutputStream(const std::string& name, bool sync = false, unsigned permissions = 0666);
    ~AppDataOutputStream() override;

    uint64_t write(const void* buffer, uint64_t n) override;
    // The target path.
    std::string name() override;

    // Completes the save now: synchronises (when asked), closes and renames over the target. Raises
    // io::IOException when the stream was broken or a step failed; the target then keeps its content.
    // Later writes and commits raise.
    void commit();
    // Gives the save up: at completion the ".tmp" file is closed and the target left as it is.
    void abandon() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace io
