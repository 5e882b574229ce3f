#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace ardela::foundation {

// The files the wrapper reads and writes whole (PEM files, "Information.ini", signed files); their
// errors raise EOpenSSLException with the file's name.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);
std::ifstream OpenForReading(const std::filesystem::path& file);

} // namespace ardela::foundation
