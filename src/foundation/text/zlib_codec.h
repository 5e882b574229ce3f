#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ardela::foundation {

// A zlib stream (RFC 1950 wrapper, deflate, default level, 15-bit window).
std::string ZlibCompress(std::string_view bytes);

// Inflates one whole zlib stream. A damaged or truncated stream, bytes after its end, or an
// output past `maxSize` raise Error: a hostile file cannot make us allocate without bound.
std::string ZlibInflate(std::string_view compressed, std::size_t maxSize);

} // namespace ardela::foundation
