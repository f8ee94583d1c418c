#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost, made with
// OpenSSL when a test server starts. Clients trust the CA file; nothing here is meant to last.
#include <string>

namespace testserver
{

struct CertificateFiles
{
    std::string folder;   // the folder holding the three files
    std::string caFile;   // PEM certificate of the authority
    std::string certFile; // PEM server certificate, signed by the authority
    std::string keyFile;  // PEM private key of the server certificate
};

// Writes "ca.pem", "server.pem" and "server.key" into the folder (which must exist). The keys are
// fresh P-256 keys; the server certificate names IP 127.0.0.1 and DNS localhost and is valid from an
// hour ago for two days. Raises std::runtime_error when OpenSSL fails or a file cannot be written.
CertificateFiles generateCertificates(const std::string& folder);

} // namespace testserver
