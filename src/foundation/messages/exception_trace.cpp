/*
 * Keeps two process-wide settings behind one mutex: the tests for exception classes that are not
 * traced, and the application's exception handler. Other code registers tests and installs the
 * handler; the display code then asks for both.
 */
#include "foundation/messages/exception_trace.h"

#include "foundation/messages/checked_cast.h"
#include "foundation/registration.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace ardela::foundation {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<ExceptionClassTest> ignored;
    ApplicationExceptionHandler handler;
};

Registry& TheRegistry()
{
    // Built on the first call, so registration also works during static initialisation.
    static Registry registry;
    return registry;
}

} // namespace

void AjouteExceptionIgnoree(ExceptionClassTest estDeLaClasse)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (std::find(registry.ignored.begin(), registry.ignored.end(), estDeLaClasse) ==
        registry.ignored.end()) {
        registry.ignored.push_back(estDeLaClasse);
    }
}

bool EstExceptionIgnoree(const std::exception& e)
{
    // Must come before the lock: a registration through AjouteExceptionIgnoree takes the same
    // non-recursive mutex.
    RegisterFoundation();
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.ignored.begin(), registry.ignored.end(),
                       [&e](ExceptionClassTest test) { return test(e); });
}

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // After the swap the parameter holds the previous handler, which the caller can put back
    // later.
    std::swap(registry.handler, handler);
    return handler;
}

ApplicationExceptionHandler GetApplicationExceptionHandler()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Returns a copy, so the handler runs without the mutex held.
    return registry.handler;
}

std::string NomClasseException(const std::exception& e)
{
    return ClassNameOf(typeid(e));
}

} // namespace ardela::foundation
