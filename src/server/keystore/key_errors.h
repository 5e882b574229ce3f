#pragma once

#include "foundation/errors/error.h"

namespace ardela::server {

// The codes of EKeyRecord.
enum class TErreurKeyRecord : int {
    NonInitialise = 1, // the store is used before it is opened
    Recurrente,        // a secret made is still missing when read back
    Identification,    // the key server refused the account
    Format,            // a request, an answer or a stored text of the wrong form
    Reglage,           // a setting that the operation needs is missing
    Serveur,           // the key server failed or could not be reached
};

// The failures of the key store.
class EKeyRecord : public foundation::Error {
public:
    EKeyRecord(const std::string& message, TErreurKeyRecord code)
        : foundation::Error(message, static_cast<int>(code))
    {}
};

} // namespace ardela::server
