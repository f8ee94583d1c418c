#include "engine/scripting/api/core/WWW.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void WWW::Ctor(rt::String* url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::Ctor(rt::String* url, rt::Array<uint8_t>* postData)
{
    InitWWW(url, postData, nullptr);
}

void WWW::Ctor(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers)
{
    InitWWW(url, postData, headers);
}

void WWW::InitWWW(rt::String* url, rt::Array<uint8_t>* postData, rt::Array<rt::String*>* headers)
{
    Call<Id::WWW_InitWWW>(this, url, postData, headers);
}

void WWW::DestroyWWW(bool cancel)
{
    Call<Id::WWW_DestroyWWW>(this, cancel);
}

bool WWW::get_isDone()
{
    return Call<Id::WWW_get_isDone>(this);
}

rt::String* WWW::get_error()
{
    return Call<Id::WWW_get_error>(this);
}

rt::Array<uint8_t>* WWW::get_bytes()
{
    return Call<Id::WWW_get_bytes>(this);
}

rt::String* WWW::get_text()
{
    rt::Array<uint8_t>* bytes = get_bytes();
    if (bytes == nullptr)
        return rt::StringEmpty();
    const char* data = reinterpret_cast<const char*>(bytes->Data());
    size_t size = size_t(bytes->Length());
    if (size >= 3 && uint8_t(data[0]) == 0xEF && uint8_t(data[1]) == 0xBB && uint8_t(data[2]) == 0xBF)
    {
        data += 3;
        size -= 3;
    }
    return rt::StringNewWithLength(data, size);
}

rt::String* WWW::get_responseHeadersString()
{
    return Call<Id::WWW_get_responseHeadersString>(this);
}

void RegisterWWWClasses(rt::Image* image)
{
    using namespace rt;
    using B = Array<uint8_t>*;
    using H = Array<String*>*;
    ClassBuilder<WWW>(image, "TorvoEngine", "WWW", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &WWW::m_Ptr, FieldAttr::Private)
        .constructor<static_cast<void (WWW::*)(String*)>(&WWW::Ctor)>()
        .constructor<static_cast<void (WWW::*)(String*, B)>(&WWW::Ctor)>()
        .constructor<static_cast<void (WWW::*)(String*, B, H)>(&WWW::Ctor)>()
        .finalizer<&WWW::Finalize>()
        .method<&WWW::Dispose>("Dispose")
        .method<&WWW::InitWWW>("InitWWW", MethodAttr::Private)
        .method<&WWW::DestroyWWW>("DestroyWWW", MethodAttr::Private)
        .method<&WWW::get_isDone>("get_isDone")
        .method<&WWW::get_error>("get_error")
        .method<&WWW::get_bytes>("get_bytes")
        .method<&WWW::get_text>("get_text")
        .method<&WWW::get_responseHeadersString>("get_responseHeadersString");
}
} // namespace TorvoEngine
