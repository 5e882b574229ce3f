#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ardela::foundation {

// The three PEM texts of a certificate set, lines ended by CR LF.
struct TCertificateSet {
    std::string PrivateKey; // the RSA private key, enciphered with AES-256 under the set's password
    std::string PublicKey;
    std::string Certificat; // the self-signed certificate followed by the enciphered private key
};

// The cryptographic services of the system over OpenSSL 3: random texts, self-signed certificate
// sets, SHA-384 RSA signatures of bytes and files and their checks.
// A signature text is the RSA signature of the SHA-384 digest, in URL-safe Base64 with "=" padding.
class TOpenSSL {
public:
    // NbCaractere characters of the standard Base64 alphabet drawn from the cryptographic generator.
    static std::string GetAleatChaine(std::size_t NbCaractere);

    // Writes RacineFile + "_private.pem", "_public.pem" and "_cert.pem": a TailleRSA-bit key pair and a
    // certificate valid DureeEnJour days from now; the private key is only written enciphered.
    static void CreerCertificat(const std::filesystem::path& RacineFile, const std::string& PassWord,
                                int TailleRSA, int DureeEnJour);
    static TCertificateSet GetCertificat(const std::filesystem::path& RacineFile);

    // Signs with the private key held in Certificat (deciphered with PassWord), which must match the
    // certificate.
    static std::string GetSignature(std::string_view Buffer, const std::string& Certificat,
                                    const std::string& PassWord);
    // True when Signature is the signature of Buffer by the key of Certificat's certificate; false
    // for a well-formed signature that does not match. A text that is no signature text raises.
    static bool CheckSignature(std::string_view Buffer, const std::string& Certificat,
                               const std::string& Signature);

    static std::string GetTexteSignature(const std::string& Certificat, std::string_view TexteASigner,
                                         const std::string& PassWord)
    {
        return GetSignature(TexteASigner, Certificat, PassWord);
    }
    static bool CheckTexteSignature(std::string_view TexteASigner, const std::string& Certificat,
                                    const std::string& Signature)
    {
        return CheckSignature(TexteASigner, Certificat, Signature);
    }

    // The same over the whole content of a file, read in pieces.
    static std::string GetFileSignature(const std::filesystem::path& FileName, const std::string& Certificat,
                                        const std::string& PassWord);
    static bool CheckFileSignature(const std::filesystem::path& FileName, const std::string& Certificat,
                                   const std::string& Signature);
    // The check of a detached signature against the publisher's public key (PEM) alone.
    static bool CheckFileSignatureCle(const std::filesystem::path& FileName, const std::string& ClePublique,
                                      const std::string& Signature);
};

} // namespace ardela::foundation
