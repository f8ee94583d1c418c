#pragma once
// TextAsset: a named asset carrying a text or binary blob exactly as it was stored (NUL bytes
// allowed). The base of script assets and shaders, which override the script text and class name.
#include <string>

#include "engine/core/utilities/EngineString.h"
#include "engine/objects/NamedObject.h"

class TextAsset : public NamedObject
{
    TORVO_DECLARE_CLASS(TextAsset, NamedObject, 49)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    TextAsset(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~TextAsset() override {}

    void AfterLoad(int32_t /*awakeMode*/) override {}

    // Replaces the contents with the terminated text.
    virtual bool SetScript(const char* text);
    // Sets the contents as text; subclasses that parse their text override it.
    virtual void SetScriptText(const char* text) { SetScript(text); }
    // The script class name; empty for a plain text asset.
    virtual const std::string& GetScriptClassName() const;

    // All bytes of the contents.
    const EngineString& GetScript() const { return m_Script; }
    // Replaces the contents with arbitrary bytes.
    void SetScriptBytes(const char* bytes, size_t size) { m_Script.assign(bytes, size); }
    // The contents as text: up to the first NUL byte.
    const char* GetScriptText() const { return m_Script.c_str(); }

    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const char* path) { m_PathName = path != nullptr ? path : ""; }

protected:
    EngineString m_PathName;
    EngineString m_Script;
};

void RegisterTextAssetClassCallbacks();
