#pragma once

// A mailing's run on the server: each pending recipient's e-mail handed to the SMTP relay under
// the sending-rate limits, its outcome written to the recipient, and the run's report.

#include "data/model/records_member_base.h"
#include "server/mailing/creneau_envoi.h"
#include "server/mailing/envoi_smtp.h"

#include <string>
#include <vector>

namespace ardela::server {

class TEnvoiMailing {
public:
    // `RestBase` is the member base, `RestVKR` the server's store (statistics and registry).
    TEnvoiMailing(data::TSQLRest& RestBase, data::TSQLRest& RestVKR, const TEnvoiSMTP& Smtp,
                  IHorlogeEnvoi& Horloge)
        : FRestBase(RestBase), FRestVKR(RestVKR), FSmtp(Smtp), FHorloge(Horloge)
    {}

    // Sends mailing IDMailing of base SUIDBase to each pending recipient, or only to its sender;
    // appends the report. 0 done, 1 no such mailing, 99 an exception stopped the run.
    int Envoi(data::TID IDMailing, const std::string& SUIDBase, const std::string& NomStructureArdela,
              bool EnvoyerUniquementExpediteur, std::vector<std::string>& StrInformation);

    // The sender that the relay may use: kept at an accepted domain, else the system's mailing
    // address; lower-cased.
    static std::string Expediteur(const std::string& Expediteur, const TReglagesSMTP& Reglages);

private:
    struct TMailingEnCours {
        data::TSQLMailing Mailing;
        std::string CorpsTexte;
        std::vector<TPieceJointe> Pieces;
        std::string SUIDBase;
        std::string NomStructureArdela;
    };
    bool EnvoiMailing(const TMailingEnCours& Mailing, std::vector<std::string>& StrInformation);
    bool EnvoiExpediteur(const TMailingEnCours& Mailing, std::vector<std::string>& StrInformation);
    // One recipient: the outcome goes to its fields, the caller writes the row.
    bool EnvoiContact(const TMailingEnCours& Mailing, data::TSQLMailingcontact& Contact,
                      std::vector<std::string>& StrInformation);

    data::TSQLRest& FRestBase;
    data::TSQLRest& FRestVKR;
    const TEnvoiSMTP& FSmtp;
    IHorlogeEnvoi& FHorloge;
};

} // namespace ardela::server
