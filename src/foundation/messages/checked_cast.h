#pragma once

#include <memory>
#include <string>
#include <typeinfo>

namespace ardela::foundation {

// The name of a class without its namespaces ("TSQLPisteAudit").
std::string ClassNameOf(const std::type_info& type);

// Raises the error of CheckedOwnerCast for the class `target`.
[[noreturn]] void RaiseNotOfClass(const std::type_info& target);

// Hands the object over as a T. An object of another class raises TVortanErreur "L'objet n'est
// pas de la classe T" (unit "CheckedCast", code 1) and is freed; an empty pointer stays empty.
template <class T, class U>
std::unique_ptr<T> CheckedOwnerCast(std::unique_ptr<U> object)
{
    if (!object) {
        return nullptr;
    }
    T* target = dynamic_cast<T*>(object.get());
    if (target == nullptr) {
        RaiseNotOfClass(typeid(T));
    }
    static_cast<void>(object.release()); // now held through target
    return std::unique_ptr<T>(target);
}

} // namespace ardela::foundation
