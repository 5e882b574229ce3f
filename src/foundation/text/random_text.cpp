#include "foundation/text/random_text.h"

#include "foundation/core/error.h"

#include <openssl/rand.h>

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
            if (byte < kUnbiasedLimit && text.size() < static_cast<std::size_t>(longueur)) {
                text += kAlphabet[byte % kAlphabet.size()];
            }
        }
    }
    return text;
}

} // namespace ardela::foundation
