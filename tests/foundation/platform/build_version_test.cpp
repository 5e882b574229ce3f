#include "foundation/platform/build_version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The update check and the version captions parse this text as four dotted numbers.
TEST(BuildVersion, IsFourDottedNumbers)
{
    EXPECT_TRUE(std::regex_match(std::string(ardela::foundation::build::kFileVersion),
                                 std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
}
