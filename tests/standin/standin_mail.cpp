/*
 * Provides the "envoiMail" service, which checks the ID it is given, loads that mail and writes
 * back its attachment count, a send date and a fixed report text.
 */
#include "standin_mail.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "session/mail/relais_mail.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace ardela::standin {

namespace {

constexpr const char* kRapport = "En attente d'envoi";

ServiceAnswer EnvoiMail(const ServiceCall& call, data::TSQLRestLocal& base)
{
    if (base.Model().GetTableIndex("Mail") < 0) {
        return ServiceAnswer::Error(404, "Pas de relais de courriel sur la base " + call.Root);
    }
    const std::string texte = call.Param("ID");
    data::TID id = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), id);
    // The whole text must be one positive number: "12x" stops before its end, an empty text gives
    // an error code, and "0" parses but is refused.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || id <= 0) {
        return ServiceAnswer::Error(400, "Paramètre ID invalide");
    }
    session::TSQLMail mail;
    if (!base.Retrieve(id, mail)) {
        return ServiceAnswer::Error(404, "Mail " + texte + " inconnu");
    }
    mail.setNbPiece(base);
    mail.DateEnvoi = foundation::Now();
    mail.Rapport = kRapport;
    // Just the three columns set here are written; the rest of the row stays as the client stored
    // it.
    base.Update(mail, {"NbPiece", "DateEnvoi", "Rapport"});
    return ServiceAnswer::Result(true);
}

} // namespace

void RegisterRelaisMail(StandinServer& server)
{
    server.RegisterService("envoiMail", EnvoiMail);
}

} // namespace ardela::standin
