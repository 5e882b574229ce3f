// Linked into every test program above the foundation: the verifiers that tests make cost a
// thousand iterations, not the program's six hundred thousand, so that logins stay quick.
#include "server/directory/verificateur.h"

namespace {

const bool kIterationsDeTest = [] {
    ardela::server::SetIterationsVerificateur(1000);
    return true;
}();

} // namespace
