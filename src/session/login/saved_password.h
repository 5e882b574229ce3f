#pragma once

#include <string>

namespace ardela::session {

// A saved password as Serveurs.json keeps it: AES-256-GCM under a key drawn from the
// application secret, a fresh nonce each time, in Base64. An empty password gives the empty
// text; an empty secret raises.
std::string EncipherSavedPassword(const std::string& password, const std::string& secret);
// The clear password, or the empty text when the value does not decipher under the secret
// (another secret, a damaged text, a value written by another program).
std::string DecipherSavedPassword(const std::string& encrypted, const std::string& secret);

} // namespace ardela::session
