#pragma once
// The default resources file and its records (meshes, shaders, the GUI skin, the font) by local ID, and
// the web bundle of a text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/Object.h"

// One object of a file written record by record: its own stream writer's bytes, or bytes made for it.
struct RecordEntry
{
    int64_t pathID;
    Object* object;
    std::vector<uint8_t> bytes; // used when not empty
    int32_t classID = 0;        // the stored class when not the object's own
};
// Writes an object file from its records, with the externals its objects' references need.
// `pathName` is the name the persistent manager knows the file by, `fileName` its name in the folder.
bool WriteRecordFile(const std::string& dataFolder, const std::string& pathName,
                     const std::vector<RecordEntry>& entries, std::string fileName = std::string());
// The web bundle: a bundle object (path ID 1) whose container lists the text asset "greeting" (path ID 2)
// under "assets/web/greeting.txt" and one of fillerBytes random bytes (path ID 3) under
// "assets/web/filler.bytes", in the serialized file "CAB-web" of an archive in LZ4 chunks stored
// under "TorvoWeb" (the table ahead of the data, so that a download can stream it), and "<path>.crc".
bool WriteWebBundle(const std::string& path, const std::string& text, size_t fillerBytes);
// The default resource file: one object per row of the built-in resource table, at its local ID. The mesh
// rows hold their procedural shapes, the texture rows generated pictures and the shader rows baked
// shaders. Rows whose class this build does not have are written as named objects of the row's class ID
// (their name is all the loader of such a class could use here), so the file holds every local ID of the
// table.
bool MakeBuiltinResources(std::vector<RecordEntry>& entries, const std::string& fontFace);
std::vector<RecordEntry> AssetRecords(const std::vector<ObjectFileEntry>& objects,
                                      std::vector<RecordEntry>& more);
// The instance ID of a row of the default resource file (of that class when one is given: rows of several
// classes share the name "Arial.ttf").
int32_t BuiltinResourceInstanceID(const std::string& name, int32_t classID = 0);
