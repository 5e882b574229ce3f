// Hostile command lines (a line handed over by another instance is scanned like the program's
// own): the words are split, then scanned for the start-up option "/f" written with a slash
// only. The only failure allowed is EGetOpts (too many words); every value comes from a word.
#include "foundation/platform/getopts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::foundation::EGetOpts;
    using ardela::foundation::TGetOpts;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TGetOpts options;
        options.SetCommandLine("ardela " + text);
        options.opterr = false;
        options.optionChars.assign(1, '/');
        const std::vector<std::string> words = options.arguments();
        for (int option = options.GetOpt("f:"); option != TGetOpts::kEndOfOptions;
             option = options.GetOpt("f:")) {
            if (option != 'f') {
                continue;
            }
            bool found = false;
            for (const auto& word : words) {
                found = found || word.find(options.optarg) != std::string::npos;
            }
            if (!found) {
                std::abort();
            }
        }
    } catch (const EGetOpts&) {
    }
    return 0;
}
