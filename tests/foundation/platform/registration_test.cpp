/*
 * Checks which exceptions the trace ignores once the registration has run: the user errors are
 * ignored, while general and conversion errors are not.
 */
#include "foundation/platform/registration.h"

#include "foundation/core/error_ardela.h"
#include "foundation/messages/exception_trace.h"
#include "foundation/serialisation/component_stream.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(RegisterFoundation, TheUserErrorsAreNeverTraced)
{
    // Called twice on purpose: a repeated registration must be accepted and leave the answers
    // unchanged.
    RegisterFoundation();
    RegisterFoundation();
    EXPECT_TRUE(EstExceptionIgnoree(ErrorArdeLa(100)));
    EXPECT_TRUE(EstExceptionIgnoree(EVortanBinFileException("Format de flux incorrect")));
    EXPECT_FALSE(EstExceptionIgnoree(Error("panne")));
    EXPECT_FALSE(EstExceptionIgnoree(EConvertError("12,x")));
}

} // namespace
} // namespace ardela::foundation
