/*
 * Finds readable class names from runtime type information and raises the error for a failed
 * ownership cast.
 */
#include "foundation/messages/checked_cast.h"

#include "foundation/messages/vortan_erreur.h"

#include <cstdlib>
#include <cxxabi.h>

namespace ardela::foundation {

std::string ClassNameOf(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // The raw name stands in when demangling fails.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void RaiseNotOfClass(const std::type_info& target)
{
    throw TVortanErreur("CheckedCast", 1, "L'objet n'est pas de la classe %s", {ClassNameOf(target)});
}

} // namespace ardela::foundation
