#pragma once

// What the server keeps of a credential: a slow verifier, PBKDF2-HMAC-SHA-256 with a salt of
// its own per user, written "pbkdf2-sha256$<iterations>$<salt>$<key>" (URL-safe Base64), so
// that the stored text is never itself a credential and every guess costs a derivation.
#include <string>

namespace ardela::server {

// Today's recommended cost of PBKDF2-HMAC-SHA-256 for passwords (docs/local-server.md).
inline constexpr int kIterationsVerificateur = 600000;

// The iterations of the verifiers made from now on; the program keeps the default, tests lower
// it. A verifier keeps its own count, so changing the setting never locks anyone out.
void SetIterationsVerificateur(int iterations);
int IterationsVerificateur();

// A verifier of the secret under a salt drawn from the system's generator.
std::string CalculeVerificateur(const std::string& secret);
// Whether the secret is the one the verifier was made from, compared in constant time; a text
// that is no verifier verifies nothing.
bool VerifieSecret(const std::string& verificateur, const std::string& secret);
// Whether the verifier was made with fewer iterations than the setting: it is made again at
// the next accepted login.
bool VerificateurAffaibli(const std::string& verificateur);

// The logon as the server's store keys it, ASCII letter case ignored: one credential and one
// count of attempts per logon, whatever the base.
std::string CleDeLogon(const std::string& logonName);

// The value that the login of the protocol carries for that logon and password (the "hash" that
// GetHassPassword answers and Auth takes): HMAC-SHA-256 under the server's salt setting of the
// logon's key and the password, in lower-case hexadecimal. It is stored nowhere.
std::string JetonDeConnexion(const std::string& logonName, const std::string& password);

} // namespace ardela::server
