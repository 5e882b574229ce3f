// Hostile mailing requests and bodies (split at NUL bytes): the send request's payload, the HTML
// body, the subject, the relay's settings file and an RTF body of an older base. A payload is
// refused or names the session's base and one of its mailings; a body's text never grows; a
// subject's header never holds a bare line break and decodes back to itself; settings never
// fail; an RTF body gives HTML whose only tags are those of paragraphs, breaks and emphasis; an
// attachment's name is refused exactly when it holds a character other than digits, "." and the
// letters A to Z, and the refusal names it.
#include "data/model/model_ardela.h"
#include "exchange/mailing/ecran_mailing.h"
#include "exchange/mailing/import_rtf.h"
#include "foundation/text/base64.h"
#include "server/mailing/envoi_smtp.h"
#include "server/mailing/traitement_mailing.h"
#include "service_fuzzing.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ardela;

struct Server : fuzzing::ServeurFuzz {
    Server() : ServeurFuzz(data::CreateModelArdela("membres"), Stockage::Memoire)
    {
        data::TSQLMailing mailing;
        mailing.Expediteur = "a@asso.fr";
        mailing.Sujet = "S";
        base->Add(mailing);
        std::filesystem::create_directories(folder.path() / "Serveur");
    }
};

void Verifie(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    std::vector<std::string> parts(6);
    std::size_t part = 0;
    for (std::size_t n = 0; n < size; ++n) {
        if (data[n] == 0 && part + 1 < parts.size()) {
            ++part;
        } else {
            parts[part].push_back(static_cast<char>(data[n]));
        }
    }
    try {
        const auto payload = nlohmann::json::parse(server::PayloadMailingVerifie(parts[0], *server.base));
        Verifie(payload.value("SUIDBase", std::string()) == "membres");
        Verifie(payload.value("IDMailing", 0) == 1);
    } catch (const server::ERequeteService&) {
    }

    Verifie(server::TexteDepuisHTML(parts[1]).size() <= parts[1].size());

    const std::string entete = server::EnTeteEncode(parts[2]);
    for (std::size_t p = entete.find_first_of("\r\n"); p != std::string::npos;
         p = entete.find_first_of("\r\n", p + 3)) {
        Verifie(entete.compare(p, 3, "\r\n ") == 0);
    }
    if (entete != parts[2]) {
        std::string decode;
        for (auto p = entete.find("=?UTF-8?B?"); p != std::string::npos;
             p = entete.find("=?UTF-8?B?", p + 1)) {
            const auto fin = entete.find("?=", p + 10);
            decode += foundation::Base64Decode(entete.substr(p + 10, fin - p - 10));
        }
        Verifie(decode == parts[2]);
    }

    const auto smtp = server.folder.path() / "Serveur" / "smtp.json";
    std::ofstream(smtp, std::ios::binary | std::ios::trunc) << parts[3];
    // readable by its owner alone, as a file holding the relay's password must be
    std::filesystem::permissions(smtp,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto reglages = server::TReglagesSMTP::Lit(server.folder.path().string());
    Verifie(reglages.Port >= 1 && reglages.Port <= 65535);

    const std::string html = exchange::RTFVersHTML(parts[4]);
    static const std::string balises[] = {"<p>", "</p>", "<b>", "</b>", "<i>", "</i>", "<u>", "</u>", "<br>"};
    for (auto p = html.find('<'); p != std::string::npos; p = html.find('<', p + 1)) {
        bool connue = false;
        for (const auto& b : balises) {
            connue = connue || html.compare(p, b.size(), b) == 0;
        }
        Verifie(connue);
    }

    const std::string refus = exchange::ErreurNomPieceJointe(parts[5]);
    const bool propre =
        parts[5].find_first_not_of("0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
        std::string::npos;
    Verifie(refus.empty() == propre);
    Verifie(propre || (refus.starts_with("Les caractéres \"") &&
                       refus.ends_with("\" ne sont pas autorisés dans le nom de votre piéce jointe")));
    return 0;
}
