#include "foundation/registration.h"

#include "foundation/core/error_ardela.h"
#include "foundation/files/file_provider.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/serialisation/component_stream.h"

#include <mutex>

namespace ardela::foundation {

void RegisterFoundation()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Coded errors, bin-file and file-provider errors carry messages for the user, not
        // crashes to trace.
        AjouteExceptionIgnoree<ErrorArdeLa>();
        AjouteExceptionIgnoree<EVortanBinFileException>();
        AjouteExceptionIgnoree<EQDFileProvider>();
    });
}

} // namespace ardela::foundation
