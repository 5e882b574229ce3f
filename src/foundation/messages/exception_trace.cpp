#include "foundation/messages/exception_trace.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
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
    static Registry registry;
    return registry;
}

} // namespace

void AjouteExceptionIgnoree(ExceptionClassTest estDeLaClasse)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (std::find(registry.ignored.begin(), registry.ignored.end(), estDeLaClasse) == registry.ignored.end())
        registry.ignored.push_back(estDeLaClasse);
}

bool EstExceptionIgnoree(const std::exception& e)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.ignored.begin(), registry.ignored.end(),
                       [&e](ExceptionClassTest test) { return test(e); });
}

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::swap(registry.handler, handler);
    return handler;
}

ApplicationExceptionHandler GetApplicationExceptionHandler()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.handler;
}

std::string NomClasseException(const std::exception& e)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(e).name();
    const std::size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace ardela::foundation
