#pragma once

#include <filesystem>

namespace ardela::data::testing {

// A self-signed certificate for "localhost" and 127.0.0.1 with its clear key, as PEM files of
// the folder ("server_cert.pem", "server_key.pem").
struct TlsCertificate {
    std::filesystem::path Certificate;
    std::filesystem::path PrivateKey;
};

TlsCertificate WriteTlsCertificate(const std::filesystem::path& folder);

} // namespace ardela::data::testing
