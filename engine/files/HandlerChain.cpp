/*
 * Presents several file-system handlers as one, giving priority to the handler added last. Many
 * calls try the handlers in that order and stop at the first success. Questions about an existing
 * item, such as its size or type, go to the one handler that FindOwner picks, and Enumerate
 * gathers from all of them. An entry bound here stays with the chain until a handler's Open binds
 * it to itself, so each operation before that searches anew.
 */
#include "engine/files/HandlerChain.h"

HandlerChain::HandlerChain() : m_Handlers(kMemFile) {}

HandlerChain::~HandlerChain() = default;

// The order of calls sets the priority. Null is dropped here because the loops call through each
// element without a test. A handler added twice is asked twice.
void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
}

// Walks the handlers from the last added to the first; answers true at the first handler whose call does.
#define TORVO_CHAIN_FIRST_SUCCESS(call)                                                                      \
    for (size_t i = m_Handlers.size(); i-- > 0;)                                                             \
    {                                                                                                        \
        if (m_Handlers[i]->call)                                                                             \
            return true;                                                                                     \
    }                                                                                                        \
    return false

FileSystemHandler* HandlerChain::FindOwner(FileSystemEntry& entry)
{
    // Testing before the decrement keeps the unsigned index in range: three handlers are visited
    // as 2, 1, 0, and an empty chain skips the loop.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

// The handlers are tried without asking which one has the file. In a mode that creates files, a
// handler added later can therefore take the open although the file exists in one added earlier.
bool HandlerChain::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    TORVO_CHAIN_FIRST_SUCCESS(Open(entry, mode, flags));
}

// An entry bound to the chain is re-bound by the handler that opens it, so these never see an open file.
bool HandlerChain::ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*)
{
    return false;
}
bool HandlerChain::Read(FileSystemEntry&, uint64_t, void*, uint64_t*)
{
    return false;
}
bool HandlerChain::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}
bool HandlerChain::Write(FileSystemEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}
bool HandlerChain::Close(FileSystemEntry&)
{
    return true;
}
bool HandlerChain::Seek(FileSystemEntry&, int64_t, FileOrigin)
{
    return false;
}
uint64_t HandlerChain::Position(FileSystemEntry&)
{
    return 0;
}
bool HandlerChain::Truncate(FileSystemEntry&, uint64_t)
{
    return false;
}

// Asks the owner instead of taking the first non-zero size: an empty file in the newest handler
// gives 0 even if an older handler holds 50 bytes under the same path.
uint64_t HandlerChain::Size(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path)
{
    TORVO_CHAIN_FIRST_SUCCESS(HandlesPath(path));
}

// A handler that returns the path unchanged counts as having no answer, so the next one is tried.
// If all do so, the path itself comes back. The path must not be null, since it is compared with
// and turned into a std::string.
std::string HandlerChain::MakeAbsolute(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        std::string result = m_Handlers[i]->MakeAbsolute(path);
        if (result != path)
            return result;
    }
    return std::string(path);
}

bool HandlerChain::IsAbsolute(const char* path)
{
    TORVO_CHAIN_FIRST_SUCCESS(IsAbsolute(path));
}

void HandlerChain::BindEntry(FileSystemEntry& entry)
{
    entry.SetFileSystem(this);
    entry.SetAccessor(this);
}

void HandlerChain::UnbindEntry(FileSystemEntry&) {}

bool HandlerChain::GetParent(const char* path, std::string& parent)
{
    TORVO_CHAIN_FIRST_SUCCESS(GetParent(path, parent));
}

// Null means that a handler does not know, as in the base default, and passes the question on.
const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    }
    return nullptr;
}

// First success would be wrong here. If the newest handler has "x" as a file and an older one has
// it as a folder, the owner is the newest and the answer is false.
bool HandlerChain::IsDirectory(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsDirectory(entry);
}

bool HandlerChain::IsSymbolicLink(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsSymbolicLink(entry);
}

// The zero time is returned when no handler has the item.
FileTime HandlerChain::GetModificationTime(FileSystemEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->GetModificationTime(entry) : FileTime();
}

// The entry's last error counts only after a false result: a handler with the base default sets
// kFileSystemErrorNotSupported, and one asked after it may still answer true.
bool HandlerChain::IsLocked(FileSystemEntry& entry)
{
    TORVO_CHAIN_FIRST_SUCCESS(IsLocked(entry));
}

bool HandlerChain::SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t flags)
{
    TORVO_CHAIN_FIRST_SUCCESS(SetFlags(entry, mask, flags));
}

bool HandlerChain::CreateFile(FileSystemEntry& entry)
{
    TORVO_CHAIN_FIRST_SUCCESS(CreateFile(entry));
}

bool HandlerChain::MakeDirectory(FileSystemEntry& entry)
{
    TORVO_CHAIN_FIRST_SUCCESS(MakeDirectory(entry));
}

// Stops at the first handler that deletes, so an item of the same path in a handler added earlier
// stays and becomes the visible one.
bool HandlerChain::Delete(FileSystemEntry& entry, bool recursive)
{
    TORVO_CHAIN_FIRST_SUCCESS(Delete(entry, recursive));
}

// Goes through Delete above, not the handlers' own DeleteTree, so the result tells whether a
// handler reported the deletion.
bool HandlerChain::DeleteTree(FileSystemEntry& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::ReadSymbolicLink(FileSystemEntry& entry, FileSystemEntry& target)
{
    TORVO_CHAIN_FIRST_SUCCESS(ReadSymbolicLink(entry, target));
}

bool HandlerChain::Lock(FileSystemEntry& entry, int32_t operation)
{
    TORVO_CHAIN_FIRST_SUCCESS(Lock(entry, operation));
}

// One handler must accept both entries; the chain itself does not carry data from one handler to
// another. Move works the same way.
bool HandlerChain::Copy(FileSystemEntry& from, FileSystemEntry& to)
{
    TORVO_CHAIN_FIRST_SUCCESS(Copy(from, to));
}

bool HandlerChain::Move(FileSystemEntry& from, FileSystemEntry& to)
{
    TORVO_CHAIN_FIRST_SUCCESS(Move(from, to));
}

// Does not stop at a success, since the items of a folder can be spread over several handlers.
// They share the list and the counter, and a path present in two handlers may be recorded twice,
// as nothing here merges records. One success is enough for true.
bool HandlerChain::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive,
                             uint32_t* counter, uint32_t flags)
{
    bool any = false;
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Enumerate(entry, list, recursive, counter, flags))
            any = true;
    }
    return any;
}

bool HandlerChain::Exists(FileSystemEntry& entry)
{
    TORVO_CHAIN_FIRST_SUCCESS(Exists(entry));
}

#undef TORVO_CHAIN_FIRST_SUCCESS
