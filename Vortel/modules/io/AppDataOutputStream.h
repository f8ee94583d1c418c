#pragma once
// The safe write of a file below the application-data root: bytes go to a temporary of the stream's own
// beside the target ("<target>.tmp." and six random characters, created exclusively, so two writers of one
// target never share one), which replaces the target in one rename only when every step succeeded,
// optionally after the data was forced to stable storage. A failed write breaks the stream: the target
// keeps its old content and the temporary is removed. Of two writers of one target, the one that completes
// last leaves its whole file.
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
    // stable storage before the rename. permissions are those the temporary, and so the saved file, is
    // created with (0666 less the umask by default). Raises io::IOException when the temporary cannot be
    // created; missing folders are not created.
    explicit AppDataOutputStream(const std::string& name, bool sync = false, unsigned permissions = 0666);
    ~AppDataOutputStream() override;

    uint64_t write(const void* buffer, uint64_t n) override;
    // The target path.
    std::string name() override;

    // Completes the save now: synchronises (when asked), closes and renames over the target. Raises
    // io::IOException when the stream was broken or a step failed; the target then keeps its content.
    // Later writes and commits raise.
    void commit();
    // Gives the save up: at completion the temporary is closed and removed and the target left as it is.
    void abandon() noexcept;

    // Tests: creates the temporaries in place of the file system (null: the file system, the default).
    // The function gets the temporary's path and the permissions and answers a descriptor open for
    // writing, or -1 with errno set.
    using TemporaryOpener = int (*)(const std::string& temporary, unsigned permissions);
    static void setTemporaryOpenerForTests(TemporaryOpener opener);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace io
