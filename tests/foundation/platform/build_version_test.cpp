#include "foundation/platform/build_version.h"

#include "foundation/text/regex.h"

#include <gtest/gtest.h>

// The update check and the version captions parse this text as four dotted numbers.
TEST(BuildVersion, IsFourDottedNumbers)
{
    EXPECT_TRUE(ardela::foundation::Regex(R"(\d+\.\d+\.\d+\.\d+)")
                    .FullMatch(ardela::foundation::build::kFileVersion));
}
