#pragma once

#include <exception>
#include <functional>
#include <string>

// What happens to an exception that nobody handled where it arose: the application's own
// handler (installed by the shell) traces and shows it, except for the classes that carry user
// messages, which are only shown.
namespace ardela::foundation {

using ExceptionClassTest = bool (*)(const std::exception&);

void AjouteExceptionIgnoree(ExceptionClassTest estDeLaClasse);

// Adds a class (and the classes derived from it) to the classes that are never traced.
template <typename E>
void AjouteExceptionIgnoree()
{
    AjouteExceptionIgnoree([](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; });
}

// Registers this layer's kinds first (RegisterFoundation), so that none is missed.
bool EstExceptionIgnoree(const std::exception& e);

// The application's exception handler; empty when the application has none.
using ApplicationExceptionHandler = std::function<void(const std::exception& e, const std::string& message)>;
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
ApplicationExceptionHandler GetApplicationExceptionHandler();

// The class name of an exception, without its namespaces ("ErrorArdeLa").
std::string NomClasseException(const std::exception& e);

} // namespace ardela::foundation
