#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/types.h>

namespace ardela::foundation {

// The files the wrapper reads and writes whole (PEM files, "Information.ini", signed files); their
// errors raise EOpenSSLException with the file's name. Writes go through the safe writer, with
// the file's mode from its creation (0600 for keys).
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0644);
std::ifstream OpenForReading(const std::filesystem::path& file);

} // namespace ardela::foundation
