#include "platform/runtime/lib/Library.h"

#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/Time.h"
#include "platform/runtime/lib/Xml.h"
#include "platform/runtime/lib/XmlSerialization.h"
#include "platform/runtime/lib/src/LibInternal.h"

#include <cstdarg>
#include <mutex>

namespace rt
{

void RegisterClassLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once,
                   []
                   {
                       for (int i = 0; i < 4; ++i)
                           detail::CollectionDefinition(i);
                       detail::KeyValuePairDefinition();
                       ClassOf<StringComparer>();
                       ClassOf<ArrayList>();
                       ClassOf<ArrayListEnumerator>();
                       ClassOf<Hashtable>();
                       ClassOf<HashtableEnumerator>();
                       ClassOf<DictionaryEntry>();
                       ClassOf<StringBuilder>();
                       RegisterTextEnums();
                       RegisterTimeClasses();
                       ClassOf<Encoding>();
                       RegisterFileClasses();
                       RegisterXmlClasses();
                       RegisterXmlSerializationClasses();
                       RegisterCryptoClasses();
                   });
}

// Registers the class library right after the core library whenever this library is linked.
// The static object lives in this file, which the linker always keeps: the library's link
// interface names ClassLibraryAutoRegistration as an undefined symbol (see CMakeLists.txt), so a
// program that links the library but calls nothing from this file still pulls it in.
namespace
{
struct AutoRegistration
{
    AutoRegistration() { RuntimeAddStartupRegistration(&RegisterClassLibrary); }
};
const AutoRegistration s_autoRegistration;
} // namespace

namespace detail
{
void RaiseLibException(const char* nameSpace, const char* name, const char* format, ...)
{
    RegisterClassLibrary();
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionV(nullptr, nameSpace, name, format, args);
}
} // namespace detail

} // namespace rt

// Referenced by the library's link options so that this object file is always linked.
extern "C" void rt_ClassLibraryAutoRegistration() {}
