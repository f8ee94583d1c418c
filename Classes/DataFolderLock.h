#pragma once
// One player per data folder: an advisory lock on a file in the persistent data folder, held for the life
// of the process, so that a second player on the same folder never overwrites the first one's saves.
#include <string>
#include <vector>

class DataFolderLock
{
public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock of the folder without waiting (the folder is created when missing). False when
    // another holder has it or the lock file cannot be made; `error` then says which.
    bool Acquire(const std::string& folder, std::string& error);
    bool IsHeld() const { return m_Fd >= 0; }
    const std::string& Folder() const { return m_Folder; }

private:
    int m_Fd = -1;
    std::string m_Folder;
};

// The lock file's name inside the folder.
extern const char kDataFolderLockName[];

// The process's own lock of the persistent data folder, taken by the shell's entry before the engine
// starts and released at process exit; taking it removes the interrupted saves of the folder (one line
// each). A second call for the folder already held answers true.
bool LockPersistentDataFolder(std::string& error);

// Removes the temporaries of saves a killed process left behind ("<file>.tmp." and six letters or digits, as
// the durable writes name them) in the folder and the folders below it, so that none outlives the run after
// the one that died and none is ever taken for a store. Run under the folder's lock (no writer of this
// process has begun); answers the paths removed.
std::vector<std::string> RemoveInterruptedSaves(const std::string& folder);
