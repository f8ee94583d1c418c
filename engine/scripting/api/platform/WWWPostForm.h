// TorvoEngine.WWWPostForm: a form that builds a request body and its Content-Type header, either
// URL-encoded (text fields only) or multipart form-data (once binary data was added). The lists grow
// together, entry i of each describing part i; the boundary is drawn once, from the engine's random
// sequence (40 draws).
#pragma once

#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

namespace rt
{
struct Encoding;
template <class K, class V> struct Dictionary;
} // namespace rt

namespace TorvoEngine
{
struct WWWPostForm : rt::Object
{
    rt::List<rt::Array<uint8_t>*>* partData;
    rt::List<rt::String*>* partNames;
    rt::List<rt::String*>* partFileNames;
    rt::List<rt::String*>* partTypes;
    rt::Array<uint8_t>* boundary;
    bool hasFiles;

    void Ctor();
    void AddTextField(rt::String* fieldName, rt::String* value);
    void AddTextField(rt::String* fieldName, rt::String* value, rt::Encoding* encoding);
    void AddBinaryField(rt::String* fieldName, rt::Array<uint8_t>* contents, rt::String* fileName,
                        rt::String* mimeType);
    void AddBinaryField(rt::String* fieldName, rt::Array<uint8_t>* contents)
    {
        AddBinaryField(fieldName, contents, nullptr, nullptr);
    }
    rt::Dictionary<rt::String*, rt::String*>* get_requestHeaders();
    rt::Array<uint8_t>* get_body();
};

void RegisterWWWPostFormClass(rt::Image* image);
} // namespace TorvoEngine
