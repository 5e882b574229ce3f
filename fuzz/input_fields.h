#pragma once
// The fields of a fuzzer's input, cut at each line feed; an empty field stays.
#include <string>
#include <vector>

namespace ardela::fuzzing {

inline std::vector<std::string> Fields(const std::string& input)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto end = input.find('\n', start);
        fields.push_back(input.substr(start, end - start));
        if (end == std::string::npos) {
            return fields;
        }
        start = end + 1;
    }
}

} // namespace ardela::fuzzing
