// The script-side download: a handle class whose first field holds one reference to the engine's download
// object (0 once disposed). Its bodies live with the engine's download (engine/player/web).
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"

namespace TorvoEngine
{
struct WWW : rt::Object
{
    void* m_Ptr;

    void Ctor(rt::String* url);
    void Ctor(rt::String* url, rt::Array<uint8_t>* postData);
    void Ctor(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers);
    void Dispose() { DestroyWWW(true); }
    void Finalize() { DestroyWWW(false); }

    void InitWWW(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers);
    void DestroyWWW(bool cancel);
    bool get_isDone();
    rt::String* get_error();
    rt::Array<uint8_t>* get_bytes();
    // The bytes as UTF-8 text (a leading byte-order mark skipped).
    rt::String* get_text();
    rt::String* get_responseHeadersString();
};

void RegisterWWWClasses(rt::Image* image);
} // namespace TorvoEngine
