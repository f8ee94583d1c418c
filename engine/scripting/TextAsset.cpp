/*
 * Serialises a text asset's contents and path name, and supplies the base behaviour for replacing
 * the text and answering a script class name.
 */
#include "engine/scripting/TextAsset.h"

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(TextAsset, "TextAsset")

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Transfers that only remap object references skip both strings, which hold none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The string transfer aligns to 4 bytes after each string's bytes.
        transfer.Transfer(m_Script, "m_Script", kMetaFlagScriptText | kMetaFlagHidden);
        transfer.Transfer(m_PathName, "m_PathName", kMetaFlagHidden);
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool TextAsset::SetScript(const char* text)
{
    // Null text empties the contents.
    m_Script = text != nullptr ? text : "";
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // The result is returned by reference, so the empty string must outlive the call.
    static const std::string empty;
    return empty;
}

void RegisterTextAssetClassCallbacks()
{
    RegisterClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
