#pragma once
// Writing the bundle's files (the first failed write is kept for the exit report, one file may be left
// out on purpose), and reading the sample's own files beside it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"

// The path and the system's reason of the first write that failed.
inline std::string s_WriteFailure;
bool WriteFile(const std::string& path, const dynamic_array<uint8_t>& bytes);
inline std::string s_OmittedFile;
bool WriteData(const std::string& dataFolder, const std::string& name,
               const std::vector<ObjectFileEntry>& objects);
// The same file with the type trees of its objects, in the layout the sample names.
bool WriteDataWithTypeTrees(const std::string& dataFolder, const std::string& name,
                            const std::vector<ObjectFileEntry>& objects, const std::string& layoutName,
                            const std::map<int64_t, int32_t>& formerClips = {});
// The component "Name/Class" of the objects: the first component of the class (a script component by its
// script's class name, an engine component by its class name) on the game object of that name.
Object* FindSampleComponent(const std::vector<ObjectFileEntry>& objects, const std::string& reference);
// The folder of the shader sources (Tintwork text and GLSL programs) next to the sample.
inline std::string s_ShaderFolder;
// The sample's own folder (files of text assets are named relative to it).
inline std::string s_SampleFolder;
std::string ReadTextFile(const std::string& path);
