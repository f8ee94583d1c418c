#pragma once
// Opening the serialized files of a mounted bundle in the persistent manager: the file's bytes are read
// through the file system ("archive:/" paths), block by block, so only the archive blocks a read touches
// are decompressed.
#include <cstdint>
#include <string>

class PersistentManager;

// Opens the serialized file at path (an "archive:/" path of a published archive) under that name; the
// caller holds the manager's lock. False when the name is already open, missing or not a valid file.
bool OpenBundleSerializedFile(PersistentManager& manager, const std::string& path, uint32_t options);
