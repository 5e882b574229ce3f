/*
 * Wraps libzip handles in a writer and a reader that turn each libzip failure they test for into
 * an EZipException with a French message. The writer only registers entries: libzip reads their
 * sources and writes the archive when Close runs, so added files must stay in place until then.
 * The reader opens the archive read-only, and both ways of getting an entry's content, into a file
 * or into memory, go through ReadEntry, which passes it piece by piece to a sink.
 */
#include "foundation/files/zip_archive.h"

#include "foundation/files/file_util.h"

#include <zip.h>

#include <array>
#include <fstream>

namespace ardela::foundation {

namespace {

// The largest piece a sink receives at once; the buffer of this size lives on the stack of
// ReadEntry.
constexpr std::size_t kReadChunk = 64 * 1024;

// Pass a null archive when zip_open gave no handle, or when the failure is not libzip's; the
// message then ends after the file name.
[[noreturn]] void RaiseZip(const std::string& what, const std::filesystem::path& fileName, zip* archive)
{
    std::string message = what + " \"" + fileName.string() + "\"";
    if (archive != nullptr) {
        message += " : " + std::string(zip_strerror(archive));
    }
    throw EZipException(message);
}

using ZipFilePtr = std::unique_ptr<zip_file_t, decltype([](zip_file_t* file) { zip_fclose(file); })>;

} // namespace

void ZipDiscard::operator()(zip* archive) const noexcept
{
    // Drops the pending changes and frees the handle, so a writer destroyed before a successful
    // Close leaves the disk as it was.
    zip_discard(archive);
}

TZipWriter::TZipWriter(const std::filesystem::path& fileName) : fileName_(fileName)
{
    int error = 0;
    // ZIP_TRUNCATE ignores the entries of an existing archive, so the new one starts empty.
    archive_.reset(zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive_) {
        RaiseZip("Impossible de créer l'archive", fileName, nullptr);
    }
}

void TZipWriter::AddFile(const std::filesystem::path& file, const std::string& entryName, int level)
{
    // A length of -1 takes the file to its end.
    zip_source_t* source = zip_source_file(archive_.get(), file.c_str(), 0, -1);
    if (source == nullptr) {
        RaiseZip("Impossible de lire le fichier", file, archive_.get());
    }
    Add(source, entryName, level);
}

void TZipWriter::AddBuffer(std::string_view bytes, const std::string& entryName, int level)
{
    // libzip reads the bytes only when Close writes the archive: the writer keeps a copy until then.
    const std::string& copy = buffers_.emplace_back(bytes);
    // The last argument, 0, leaves the bytes in our ownership. They sit in a list because adding
    // to it never moves earlier elements, so the pointers already given to libzip stay valid.
    zip_source_t* source = zip_source_buffer(archive_.get(), copy.data(), copy.size(), 0);
    if (source == nullptr) {
        RaiseZip("Mémoire insuffisante pour l'archive", fileName_, archive_.get());
    }
    Add(source, entryName, level);
}

void TZipWriter::Add(zip_source_t* source, const std::string& entryName, int level)
{
    // ZIP_FL_OVERWRITE makes a second entry of the same name replace the first instead of failing.
    const zip_int64_t index =
        zip_file_add(archive_.get(), entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes the source over only when the entry is added; after a failure it is still
        // ours to free.
        zip_source_free(source);
        RaiseZip("Impossible d'ajouter " + entryName + " à l'archive", fileName_, archive_.get());
    }
    // From here the archive owns the source, so the failures below must not free it.
    if (zip_set_file_compression(archive_.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level)) != 0) {
        RaiseZip("Impossible de compresser " + entryName + " dans l'archive", fileName_, archive_.get());
    }
    if (!motDePasse_.empty() && zip_file_set_encryption(archive_.get(), static_cast<zip_uint64_t>(index),
                                                        ZIP_EM_AES_256, motDePasse_.c_str()) != 0) {
        RaiseZip("Impossible de chiffrer " + entryName + " dans l'archive", fileName_, archive_.get());
    }
}

void TZipWriter::Close()
{
    if (zip_close(archive_.get()) != 0) {
        RaiseZip("Impossible d'écrire l'archive", fileName_, archive_.get());
    }
    // A successful zip_close has already freed the handle; releasing it keeps ZipDiscard from
    // freeing it again. After a failure the handle stays owned and is discarded with the writer.
    static_cast<void>(archive_.release());
}

TZipReader::TZipReader(const std::filesystem::path& fileName) : fileName_(fileName)
{
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks of the archive's structure, so an inconsistent one is
    // refused at opening.
    archive_.reset(zip_open(fileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive_) {
        RaiseZip("Archive illisible", fileName, nullptr);
    }
}

void TZipReader::SetMotDePasse(const std::string& motDePasse)
{
    // A null password clears the default one that zip_fopen uses for enciphered entries.
    if (zip_set_default_password(archive_.get(), motDePasse.empty() ? nullptr : motDePasse.c_str()) != 0) {
        RaiseZip("Mot de passe de l'archive refusé", fileName_, archive_.get());
    }
}

std::vector<std::string> TZipReader::EntryNames() const
{
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The returned text belongs to the archive, hence the copy into the vector.
        const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name == nullptr) {
            RaiseZip("Archive illisible", fileName_, archive_.get());
        }
        names.emplace_back(name);
    }
    return names;
}

// Calls the sink with successive views into one reused buffer: a sink must copy what it wants to
// keep. Pieces already delivered are not taken back when a later read fails.
template <class Sink>
void TZipReader::ReadEntry(const std::string& entryName, Sink sink) const
{
    ZipFilePtr entry(zip_fopen(archive_.get(), entryName.c_str(), 0));
    if (!entry) {
        RaiseZip("Impossible de lire " + entryName + " dans l'archive", fileName_, archive_.get());
    }
    std::array<char, kReadChunk> chunk{};
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (read < 0) {
            RaiseZip("Contenu endommagé de " + entryName + " dans l'archive", fileName_, archive_.get());
        }
        if (read == 0) {
            return;
        }
        sink(std::string_view(chunk.data(), static_cast<std::size_t>(read)));
    }
}

void TZipReader::ExtractTo(const std::string& entryName, const std::filesystem::path& file) const
{
    const std::error_code error = WriteFileBeside(file.string(), [&](std::ostream& out) {
        ReadEntry(entryName, [&](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
    });
    if (error) {
        RaiseZip("Impossible d'écrire le fichier", file, nullptr);
    }
}

std::string TZipReader::Read(const std::string& entryName, std::size_t maxBytes) const
{
    std::string bytes;
    ReadEntry(entryName, [&](std::string_view piece) {
        // The sum never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000,
        // a first piece of 65536 leaves 34464, and a second full piece raises before it is
        // appended.
        if (piece.size() > maxBytes - bytes.size()) {
            RaiseZip("Entrée " + entryName + " trop grande dans l'archive", fileName_, nullptr);
        }
        bytes += piece;
    });
    return bytes;
}

} // namespace ardela::foundation
