#pragma once

#include "foundation/errors/error.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace ardela::foundation {

// Errors of reading or writing a zip file.
class EZipException : public Error {
public:
    using Error::Error;
};

struct ZipDiscard {
    void operator()(zip* archive) const noexcept;
};
using ZipPtr = std::unique_ptr<zip, ZipDiscard>;

// Writes a new zip file (replacing one of that name); nothing is written unless Close succeeds.
class TZipWriter {
public:
    explicit TZipWriter(const std::filesystem::path& fileName);

    // Entries are compressed with deflate at the given level; names use "/" between folders.
    void AddFile(const std::filesystem::path& file, const std::string& entryName, int level = 6);
    void AddBuffer(std::string_view bytes, const std::string& entryName, int level = 6);
    // The entries added from now on are enciphered with AES-256 under that password; empty: plain.
    void SetMotDePasse(std::string motDePasse) { motDePasse_ = std::move(motDePasse); }
    void Close();

private:
    // Takes the source over, freeing it when the entry cannot be added.
    void Add(zip_source* source, const std::string& entryName, int level);

    std::filesystem::path fileName_;
    std::string motDePasse_;
    std::list<std::string> buffers_; // declared before the archive, so freed after it
    ZipPtr archive_;
};

// Reads the entries of an existing zip file; a damaged entry (CRC, truncated data) raises.
class TZipReader {
public:
    explicit TZipReader(const std::filesystem::path& fileName);

    std::vector<std::string> EntryNames() const;
    // The password of the enciphered entries read from now on.
    void SetMotDePasse(const std::string& motDePasse);
    // Copies the entry into a file, in pieces.
    void ExtractTo(const std::string& entryName, const std::filesystem::path& file) const;
    // The entry's bytes; an entry larger than maxBytes raises before it fills the memory.
    std::string Read(const std::string& entryName, std::size_t maxBytes = SIZE_MAX) const;

private:
    template <class Sink>
    void ReadEntry(const std::string& entryName, Sink sink) const;

    std::filesystem::path fileName_;
    ZipPtr archive_;
};

} // namespace ardela::foundation
