/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it
 * recursively on destruction, where failures are swallowed so the destructor cannot throw.
 */
#include "testing/temp_folder.h"

#include <cstdlib>
#include <stdexcept>

namespace ardela::testing {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ardela-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace ardela::testing
