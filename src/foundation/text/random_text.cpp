/*
 * Draws texts, integers and GUIDs from OpenSSL's random generator. All three go through one helper
 * that raises when the generator fails, so no result is made from unfilled bytes. Texts and
 * integers may need several draws, because values that would favour some results are thrown away.
 */
#include "foundation/text/random_text.h"

#include "foundation/errors/error.h"

#include <openssl/rand.h>

#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

namespace ardela::foundation {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz123456789";
// Bytes from this value up are drawn again, so that every character is equally likely.
constexpr unsigned kUnbiasedLimit = 256 / kAlphabet.size() * kAlphabet.size();

void FillRandom(std::vector<unsigned char>& bytes)
{
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw Error("Le générateur aléatoire du système est indisponible");
    }
}

} // namespace

std::string ChaineAleatoire(int longueur)
{
    std::string text;
    if (longueur <= 0) {
        return text;
    }
    text.reserve(static_cast<std::size_t>(longueur));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(longueur));
    while (text.size() < static_cast<std::size_t>(longueur)) {
        FillRandom(bytes);
        for (unsigned char byte : bytes) {
            // The alphabet has 56 characters, so the limit is 224: byte 60 gives index 4, "E", and
            // bytes 224 to 255 are skipped. The size test stops a further full buffer from adding
            // too much.
            if (byte < kUnbiasedLimit && text.size() < static_cast<std::size_t>(longueur)) {
                text += kAlphabet[byte % kAlphabet.size()];
            }
        }
    }
    return text;
}

std::uint32_t EntierAleatoire(std::uint32_t maximum)
{
    // In 64 bits the largest maximum gives 2^32 instead of wrapping to 0, a division by zero
    // below. For a maximum of 9, the limit is 4294967290 and the last six values are redrawn.
    const std::uint64_t range = std::uint64_t{maximum} + 1;
    // Values from this limit up are drawn again, so that the remainder carries no bias.
    const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
    std::vector<unsigned char> bytes(4);
    for (;;) {
        FillRandom(bytes);
        const std::uint64_t value = std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 |
                                    std::uint64_t{bytes[2]} << 16 | std::uint64_t{bytes[3]} << 24;
        if (value < limit) {
            return static_cast<std::uint32_t>(value % range);
        }
    }
}

std::string NouveauGUID()
{
    std::vector<unsigned char> b(16);
    FillRandom(b);
    // Byte 6 gets the version, 4, as its first digit; byte 8 gets the variant bits 10, so its
    // first digit is 8, 9, A or B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 digits, 4 hyphens, 2 braces and the closing NUL make 39.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

} // namespace ardela::foundation
