/*
 * Writes the bundle's object files and looks up sample objects and texts. WriteData and
 * WriteDataWithTypeTrees serialize their objects and hand the bytes to WriteFile, which keeps the
 * first failure in s_WriteFailure for later reporting. A file whose name equals s_OmittedFile is
 * skipped and counts as success, so that name must be set before the writes.
 */
#include "tools/databuilder/BundleFiles.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/databuilder/TypeTreeFile.h"
#include "engine/core/utilities/Format.h"
#include "engine/objects/GameObject.h"
#include "engine/scripting/MonoBehaviour.h"

bool WriteFile(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    // An empty array skips the write but still leaves a file of zero length, since opening has
    // created it.
    if (ok && !bytes.empty())
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The error is saved before fclose, which can overwrite errno.
    int error = ok ? 0 : errno;
    // Closing flushes buffered bytes, so a full disk may show only here. The file is closed after
    // a failed write too, and that earlier error is the one kept.
    if (file != nullptr && std::fclose(file) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (!ok && s_WriteFailure.empty())
        s_WriteFailure = Format("%s: %s", path.c_str(), std::strerror(error));
    return ok;
}

bool WriteData(const std::string& dataFolder, const std::string& name,
               const std::vector<ObjectFileEntry>& objects)
{
    if (name == s_OmittedFile)
    {
        std::printf("  %s: left out\n", name.c_str());
        return true;
    }
    const bool written = WriteFile(dataFolder + "/" + name, WriteObjectFile(name, objects));
    std::printf("  %s: %zu objects\n", name.c_str(), objects.size());
    return written;
}

bool WriteDataWithTypeTrees(const std::string& dataFolder, const std::string& name,
                            const std::vector<ObjectFileEntry>& objects, const std::string& layoutName,
                            const std::map<int64_t, int32_t>& formerClips)
{
    if (name == s_OmittedFile)
    {
        std::printf("  %s: left out\n", name.c_str());
        return true;
    }
    StoredLayout layout = StoredLayout::Current;
    ParseStoredLayout(layoutName, layout);
    const bool written =
        WriteFile(dataFolder + "/" + name, WriteObjectFileWithTypeTrees(name, objects, layout, formerClips));
    std::printf("  %s: %zu objects with their type trees (%s layout)\n", name.c_str(), objects.size(),
                layoutName.c_str());
    return written;
}

Object* FindSampleComponent(const std::vector<ObjectFileEntry>& objects, const std::string& reference)
{
    // The last slash splits the reference, so object names may hold slashes themselves:
    // "UI/Panel/Camera" is the class Camera on the object "UI/Panel". With either side empty there
    // is no match.
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == reference.size())
        return nullptr;
    const std::string objectName = reference.substr(0, slash);
    const std::string className = reference.substr(slash + 1);
    for (const ObjectFileEntry& entry : objects)
    {
        GameObject* gameObject = dynamic_instanceID_cast<GameObject>(entry.object);
        if (gameObject == nullptr || objectName != gameObject->GetName())
            continue;
        // When this object lacks the class, the outer loop goes on to later objects of the same
        // name.
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Torvo::Component* component = gameObject->GetComponentPtrAtIndex(i);
            auto* behaviour = dynamic_cast<MonoBehaviour*>(component);
            // A script component answers to its script's class name alone, not to its engine
            // class.
            if ((behaviour != nullptr && behaviour->GetScriptClassName() == className) ||
                (behaviour == nullptr && className == Object::ClassIdToName(component->GetClassID())))
                return component;
        }
    }
    return nullptr;
}

std::string ReadTextFile(const std::string& path)
{
    // Binary mode keeps line ends as stored, so the text has the same bytes on each platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
