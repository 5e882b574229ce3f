/*
 * Compresses a whole buffer in one call and inflates in chunks, since the inflated size is not
 * known beforehand. Both raise Error on failure and return the complete result, never a partial
 * one.
 */
#include "zlib_codec.h"

#include "foundation/errors/error.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <memory>

namespace ardela::foundation {

std::string ZlibCompress(std::string_view bytes)
{
    // uLong has 32 bits on some platforms, Windows among them, where the casts below would cut a
    // longer size short.
    if (bytes.size() > std::numeric_limits<uLong>::max()) {
        throw Error("Données trop longues pour la compression");
    }
    // compressBound gives the worst-case size. `size` enters compress2 as the room available and
    // comes back as the length written, to which `out` is then cut.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    const int result =
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) {
        throw Error("Erreur de compression zlib " + std::to_string(result));
    }
    out.resize(size);
    return out;
}

std::string ZlibInflate(std::string_view compressed, std::size_t maxSize)
{
    if (compressed.size() > std::numeric_limits<uInt>::max()) {
        throw Error("Données compressées trop longues");
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw Error("Erreur d'initialisation de zlib");
    }
    // Set up only once inflateInit has succeeded, it frees the zlib state on return and on every
    // throw below.
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, &inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string out;
    std::array<char, 16384> chunk{};
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            throw Error("Données compressées endommagées");
        }
        const std::size_t produced = chunk.size() - stream.avail_out;
        // Checked before the append, so `out` never grows past `maxSize`; at most one chunk is
        // inflated beyond it.
        if (out.size() + produced > maxSize) {
            throw Error("Données décompressées trop longues");
        }
        out.append(chunk.data(), produced);
        // With the input used up, nothing produced and no end reached, another round could not
        // progress.
        if (result == Z_OK && produced == 0 && stream.avail_in == 0) {
            throw Error("Données compressées tronquées");
        }
    }
    if (stream.avail_in != 0) {
        throw Error("Données après la fin du flux compressé");
    }
    return out;
}

} // namespace ardela::foundation
