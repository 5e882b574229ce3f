// Hostile home-screen messages (their HTML, title, link text and address, split at NUL bytes):
// building a column never fails, and only an http or https address becomes a link of its own.
#include "ui/screens/accueil_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::size_t Count(const std::string& text, const std::string& motif)
{
    std::size_t n = 0;
    for (auto at = text.find(motif); at != std::string::npos; at = text.find(motif, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(4);
    std::size_t part = 0;
    for (std::size_t n = 0; n < size; ++n) {
        if (data[n] == 0 && part + 1 < parts.size()) {
            ++part;
        } else {
            parts[part].push_back(static_cast<char>(data[n]));
        }
    }
    std::vector<ardela::session::TMessageAccueil> messages(1);
    auto& message = messages[0];
    message.Html = parts[0];
    message.Build = parts[1];
    message.TexteLienInternet = parts[2];
    message.AdresseLienInternet = parts[3];
    const std::string html = ardela::ui::HtmlColonneAccueil(messages, {0});
    if (message.Html.find('<') == std::string::npos) {
        const bool lien =
            !message.TexteLienInternet.empty() && ardela::ui::IsLienInternet(message.AdresseLienInternet);
        if (Count(html, "<a ") != (lien ? 1U : 0U)) {
            std::abort();
        }
    }
    return 0;
}
