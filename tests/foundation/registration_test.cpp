/*
 * Checks the registration of the whole foundation through its effect on the exception trace, where
 * the file provider's error joins the ignored ones.
 */
#include "foundation/registration.h"

#include "foundation/core/error_ardela.h"
#include "foundation/files/file_provider.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/serialisation/component_stream.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(RegisterFoundation, TheUserErrorsAreNeverTraced)
{
    // The second call shows that registering again does no harm, even after the test environment
    // has already done so.
    RegisterFoundation();
    RegisterFoundation();
    EXPECT_TRUE(EstExceptionIgnoree(ErrorArdeLa(100)));
    EXPECT_TRUE(EstExceptionIgnoree(EVortanBinFileException("Format de flux incorrect")));
    EXPECT_TRUE(EstExceptionIgnoree(EQDFileProvider("x n'est pas un nom de fichier correct")));
    EXPECT_FALSE(EstExceptionIgnoree(Error("panne")));
    EXPECT_FALSE(EstExceptionIgnoree(EConvertError("12,x")));
}

} // namespace
} // namespace ardela::foundation
