#pragma once

// The dues of a member of the federation bases (type 17): one payment split into up to five
// rows of an open remittance list (the federation's share, the local branch, the twinning
// committee, other nominative donations, the magazine), and the member's dues information in
// user-defined fields of the person, marked as an active member.

#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_vue.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

using data::TID;

class TGerePersonne;

class ECotisation : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The open remittance lists (multi-line entries of kind 1 with lines) of the accounting
// context, "id" and "value", the last one the newest.
std::unique_ptr<data::TQDVue> ListeBordereauxOuverts(session::IBaseComptable& Base);

class TCotisationLirandel {
public:
    static constexpr const char* kCompteLirandel = "7561";
    static constexpr const char* kCompteAntenneLocal = "7562";
    static constexpr const char* kCompteAutreDon = "7564";
    static constexpr const char* kCompteRevue = "702";
    static constexpr const char* kJumelageManquant = "Initialisez un jumelage";

    // The dues of the person with that number; the first adhesion as the caller knows it.
    TCotisationLirandel(session::IBaseComptable& Base, TID NumeroAdherent,
                        foundation::TDateTime PremiereAdhesion);
    ~TCotisationLirandel();
    TCotisationLirandel(const TCotisationLirandel&) = delete;
    TCotisationLirandel& operator=(const TCotisationLirandel&) = delete;

    // "Cotisation : " and the title, first name and name; "Erreur" for a person not found.
    const std::string& NomCotisant() const { return nomCotisant_; }
    // The one row being entered: list, date, the five amounts and accounts, analytic codes,
    // bank information, form and nature.
    data::TQDMemoryTable& Informations() const { return *informations_; }
    data::TQDVue& Bordereaux() const { return *bordereaux_; }
    // The twinning accounts of the fiscal year ("id" the number, "value" its label).
    data::TQDVue& Jumelages() const { return *jumelages_; }
    // The kinds of dues: the lines of the definition of the person's field "fp_type_de_cotisation".
    const std::vector<std::string>& TypesCotisation() const { return typesCotisation_; }

    // The treasury account of the chosen list; true when it is cash (53…).
    bool ChangeBordereau();
    // A new remittance list on the treasury account at that date, chosen for the row.
    TID NouveauBordereau(const std::string& Compte, const std::string& LibelleCompte,
                         foundation::TDateTime Date);
    // The end of the last day of the month of the latest of the adhesion dates and now.
    static foundation::TDateTime DateVersement(foundation::TDateTime PremiereAdhesion,
                                               foundation::TDateTime ReAdhesion,
                                               foundation::TDateTime Maintenant);
    void ChangeDates();

    int NombreRevue = 0;
    foundation::TDateTime DatePremiereAdhesion;
    foundation::TDateTime DateReAdhesion;
    foundation::TDateTime DateVersementKWZ;
    std::string TypeCotisation;

    // The rows of the parts not zero and the person's update, in one transaction: all or
    // nothing. Raises `kJumelageManquant` for a twinning amount without its account. The
    // names of the person's user-defined fields it set.
    std::vector<std::string> Enregistre(TGerePersonne& GP);

private:
    session::IBaseComptable& base_;
    TID adherent_;
    std::string nomCotisant_;
    std::unique_ptr<data::TQDMemoryTable> informations_;
    std::unique_ptr<data::TQDVue> bordereaux_;
    std::unique_ptr<data::TQDVue> jumelages_;
    std::vector<std::string> typesCotisation_;
};

} // namespace ardela::members
