// Hostile texts of the generation findings that the server writes (`IDReference` values split at
// NUL bytes, the last one also read as a help link): the IDs read are whole positive numbers,
// each once and each written so in a reference, and only an http or https link may be opened.
#include "accounting/generation/niveau_messages.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> references(1);
    for (std::size_t n = 0; n < size; ++n) {
        if (data[n] == 0) {
            references.emplace_back();
        } else {
            references.back().push_back(static_cast<char>(data[n]));
        }
    }
    const auto ids = ardela::accounting::IdentifiantsReference(references);
    const auto ecrit = [&](std::int64_t id) {
        return std::any_of(references.begin(), references.end(), [id](const std::string& reference) {
            return !reference.empty() && reference.find_first_not_of("0123456789") == std::string::npos &&
                   std::strtoll(reference.c_str(), nullptr, 10) == id;
        });
    };
    for (const auto id : ids) {
        if (id <= 0 || std::count(ids.begin(), ids.end(), id) != 1 || !ecrit(id)) {
            std::abort();
        }
    }
    const std::string& lien = references.back();
    const auto debut = [&](const std::string& prefixe) {
        if (lien.size() < prefixe.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefixe.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(lien[i])) != prefixe[i]) {
                return false;
            }
        }
        return true;
    };
    if (ardela::accounting::LienAideOuvrable(lien) && !debut("http://") && !debut("https://")) {
        std::abort();
    }
    return 0;
}
