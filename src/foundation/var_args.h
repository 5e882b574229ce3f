#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Format arguments that an exception keeps: each element holds its own copy of the value, so
// an exception outlives whatever it was raised with.
namespace ardela::foundation {

using TVarRec = std::variant<std::int64_t, bool, double, std::string>;
using TArrayVarRec = std::vector<TVarRec>;

// Appends a text cut to 255 characters.
void AddVarRecString(TArrayVarRec& arr, const std::string& text);
void AddVarRecInteger(TArrayVarRec& arr, std::int64_t value);

// The format text with its %-placeholders filled from the arguments.
std::string FormatArgs(const std::string& format, const TArrayVarRec& args);

} // namespace ardela::foundation
