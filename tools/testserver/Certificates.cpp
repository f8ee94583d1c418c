/*
 * Builds a two-step certificate chain in memory with OpenSSL and writes it out as PEM files.
 * generateCertificates() makes the authority first, because makeCertificate() then needs its
 * certificate and key to name and sign the server's. Keys and certificates sit in owning pointers,
 * so an exception from fail() releases those already made. Nothing is written until both
 * certificates exist, but a failing write leaves the earlier files in the folder.
 */
#include "tools/testserver/Certificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace testserver
{
namespace
{

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree
{
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        fail("key generation failed");
    return key;
}

void setName(X509_NAME* name, const char* commonName)
{
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Torvo tests"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
}

// The context carries both certificates because some values are computed from them: "hash" from
// the subject's public key, "keyid" from the issuer's key identifier. X509_add_ext stores a copy,
// so the local extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail("bad certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer and issuerKey give a self-signed certificate: it names itself as issuer and is
// signed with its own key.
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa)
{
    CertPtr cert(X509_new());
    if (!cert)
        fail("out of memory");
    // The field counts from zero, so 2 means X.509 version 3, the version that permits extensions.
    X509_set_version(cert.get(), 2);

    // A random positive serial, so certificates of consecutive runs never collide in a client's cache.
    unsigned char serialBytes[16];
    RAND_bytes(serialBytes, sizeof serialBytes);
    // Clearing the top bit keeps the serial within 127 bits: a first byte of 0xFF becomes 0x7F.
    serialBytes[0] &= 0x7f;
    BIGNUM* serial = BN_bin2bn(serialBytes, sizeof serialBytes, nullptr);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);

    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    setName(X509_get_subject_name(cert.get()), commonName);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    if (isCa)
    {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    }
    else
    {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
        // Copies the key identifier out of the authority's certificate, so the authority must
        // already have its own subject key identifier extension.
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        fail("signing failed");
    return cert;
}

void writeFile(const std::string& path, bool privateFile, const std::function<int(FILE*)>& write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        fail(("cannot write " + path).c_str());
    // The mode is narrowed while the file is still empty, before the callback writes the key.
    if (privateFile)
        ::chmod(path.c_str(), 0600);
    const int ok = write(file);
    // fclose flushes buffered data, so its result counts as a write result. It is tested first so
    // that the file is closed even when the callback failed.
    if (std::fclose(file) != 0 || ok == 0)
        fail(("cannot write " + path).c_str());
}

} // namespace

CertificateFiles generateCertificates(const std::string& folder)
{
    CertificateFiles files;
    files.folder = folder;
    files.caFile = folder + "/ca.pem";
    files.certFile = folder + "/server.pem";
    files.keyFile = folder + "/server.key";

    KeyPtr caKey = makeKey();
    CertPtr ca = makeCertificate(caKey.get(), "Torvo Test CA", nullptr, nullptr, true);
    KeyPtr serverKey = makeKey();
    CertPtr server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);

    writeFile(files.caFile, false, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    // The server presents its own certificate followed by the authority's.
    writeFile(files.certFile, false,
              [&](FILE* f)
              { return PEM_write_X509(f, server.get()) && PEM_write_X509(f, ca.get()) ? 1 : 0; });
    writeFile(files.keyFile, true,
              [&](FILE* f)
              { return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return files;
}

} // namespace testserver
