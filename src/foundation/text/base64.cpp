/*
 * Converts bytes to URL-safe Base64 and back by way of a 24-bit group: three bytes are packed into
 * it and read out as four 6-bit values, or the reverse. Both directions fill a short last group
 * with zero bits, then use the number of real inputs to decide how much to output. Decoding
 * reports no error for malformed text.
 */
#include "foundation/text/base64.h"

#include <algorithm>

namespace ardela::foundation {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kMaxPadding = 2;

char EncodeSextet(std::uint32_t group, int shift)
{
    return kAlphabet[(group >> shift) & 0x3F];
}

} // namespace

std::string Base64Encode(std::string_view data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t taken = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // The cast keeps a byte of 0x80 or more from being sign-extended over the rest of the
            // group where char is signed.
            group = (group << 8) | (k < taken ? static_cast<std::uint8_t>(data[i + k]) : 0u);
        }
        text += EncodeSextet(group, 18);
        text += EncodeSextet(group, 12);
        // The two bytes "Ma" make the group 0x4D6100, values 19, 22 and 4, and so "TWE=".
        text += taken > 1 ? EncodeSextet(group, 6) : '=';
        text += taken > 2 ? EncodeSextet(group, 0) : '=';
    }
    return text;
}

std::uint8_t Base64ValeurCaractere(char character)
{
    if (character >= 'A' && character <= 'Z') {
        return static_cast<std::uint8_t>(character - 'A');
    }
    if (character >= 'a' && character <= 'z') {
        return static_cast<std::uint8_t>(character - 'a' + 26);
    }
    if (character >= '0' && character <= '9') {
        return static_cast<std::uint8_t>(character - '0' + 52);
    }
    if (character == '+' || character == '-') {
        return 62;
    }
    if (character == '/' || character == '_') {
        return 63;
    }
    return 0;
}

std::string Base64Decode(std::string_view text)
{
    for (std::size_t dropped = 0; dropped < kMaxPadding && !text.empty() && text.back() == '='; ++dropped) {
        text.remove_suffix(1);
    }
    std::string data;
    data.reserve(text.size() / 4 * 3 + 2);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::size_t taken = std::min<std::size_t>(4, text.size() - i);
        if (taken < 2) {
            break;
        }
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            group = (group << 6) | (k < taken ? Base64ValeurCaractere(text[i + k]) : 0u);
        }
        // "TWE" packs to 0x4D6100 again; three characters taken give the bytes 0x4D and 0x61, and
        // the zero filling is not output.
        data += static_cast<char>((group >> 16) & 0xFF);
        if (taken > 2) {
            data += static_cast<char>((group >> 8) & 0xFF);
        }
        if (taken > 3) {
            data += static_cast<char>(group & 0xFF);
        }
    }
    return data;
}

} // namespace ardela::foundation
