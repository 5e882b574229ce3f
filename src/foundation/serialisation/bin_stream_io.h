#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <string>

namespace ardela::foundation {

// The largest block of a bin-file, stored or decompressed: exchange files are small, and a
// hostile length must not make us allocate without bound.
inline constexpr std::size_t kMaxBinFileBlockSize = 64u * 1024 * 1024;

// Byte I/O of the bin-file container over standard streams; every failure raises
// EVortanBinFileException.
void WriteAll(std::ostream& stream, std::string_view bytes);
// Exactly `count` bytes; a shorter stream is an error ("Fin de flux inattendue").
std::string ReadExactly(std::istream& stream, std::size_t count);
// The rest of the stream, which must not be longer than `maxSize`.
std::string ReadAtMost(std::istream& stream, std::size_t maxSize);

// Saves a file through the safe writer; its failures raise EVortanBinFileException.
void SaveBinaryFile(const std::string& fileName, const std::function<void(std::ostream&)>& write);
std::ifstream OpenBinaryFile(const std::string& fileName);

} // namespace ardela::foundation
