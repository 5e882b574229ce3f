#include "foundation/platform/registration.h"

#include "foundation/core/error_ardela.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/serialisation/component_stream.h"

#include <mutex>

namespace ardela::foundation {

void RegisterFoundation()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Coded errors and bin-file errors carry messages for the user, not crashes to trace.
        AjouteExceptionIgnoree<ErrorArdeLa>();
        AjouteExceptionIgnoree<EVortanBinFileException>();
    });
}

} // namespace ardela::foundation
