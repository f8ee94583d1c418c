// The SDK stress program's ThreadSanitizer suppressions (one definition for the whole program, whose groups
// all talk to the test server). The test server's HTTP library and OpenSSL are system libraries built
// without ThreadSanitizer: their threads' accesses through intercepted calls (memcmp, memcpy, reads of a
// socket whose descriptor number is later reused by a folder listing) show without the libraries' own
// synchronisation. Those reports are not the SDK's.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\nrace:libcpp-httplib.so\nrace:libcrypto.so\nrace:libssl.so\n";
}
