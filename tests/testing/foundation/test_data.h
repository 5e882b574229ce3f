#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ardela::testing {

// A file of tests/fixtures, found through ARDELA_TEST_DATA (set by ctest).
inline std::filesystem::path TestDataPath(const std::string& relative)
{
    const char* root = std::getenv("ARDELA_TEST_DATA");
    return std::filesystem::path(root != nullptr ? root : "tests/fixtures") / relative;
}

inline std::string ReadTestData(const std::string& relative)
{
    std::ifstream in(TestDataPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace ardela::testing
