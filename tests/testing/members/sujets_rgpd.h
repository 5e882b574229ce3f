#pragma once

// The data subjects that the tests of the right to be forgotten forget, whichever kind of base
// or side forgets them, and what is checked of a base once they are forgotten.

#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "foundation/core/date_time.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace ardela::members::testing {

inline constexpr const char* kNomSujet = "Lefèvre <Zoé> & Cie";
inline constexpr const char* kCourrielSujet = "zoe.lefevre@exemple.org";
// The names and e-mails of the subjects, old ones included, none of which a base keeps once
// their family is forgotten.
inline constexpr std::array<const char*, 6> kTracesDesSujets{kNomSujet,
                                                             "Lefèvre",
                                                             kCourrielSujet,
                                                             "ancienne@exemple.org",
                                                             "paul.martin@exemple.org",
                                                             "Les amis du quartier"};

// A signer that fails from its Nth signature on, to break a write of several steps.
class TSignataireFragile : public data::ISignatureService {
public:
    explicit TSignataireFragile(std::unique_ptr<data::ISignatureService> signataire, int panneApres = -1)
        : PanneApres(panneApres), signataire_(std::move(signataire))
    {}
    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override
    {
        if (PanneApres >= 0 && Appels++ >= PanneApres) {
            throw data::ESignature("signataire en panne");
        }
        return signataire_->SignatureFromSignatureChaine(version, chaine);
    }
    int PanneApres = -1;
    int Appels = 0;

private:
    std::unique_ptr<data::ISignatureService> signataire_;
};

inline data::TID AjouteSaisie(data::TSQLRest& rest, data::TID adherent, foundation::TStatusSaisie status)
{
    data::TSQLSaisie saisie;
    saisie.Initialise(1, 2024);
    saisie.Adherent.value = adherent;
    saisie.Libelle = "Don";
    saisie.DateOperation = foundation::EncodeDate(2024, 6, 1);
    saisie.Status = status;
    saisie.DateCreation = foundation::EncodeDate(2024, 6, 1);
    return rest.Add(saisie);
}

struct TSujetsRGPD {
    data::TID Famille = 0;
    data::TID Personne = 0; // of sector 1
    data::TID Seconde = 0;  // of no sector
    data::TID Saisie = 0;   // an approved entry of the person
};

// A family; a person of it whose e-mail changed (the old value stays in the file's free space
// unless it is wiped), with an approved entry and her copy in a mailing's recipients; a second
// person of the family. Each add and change is in the trail.
inline TSujetsRGPD AjouteSujetsRGPD(data::TSQLRest& rest, data::ISignatureService& signer,
                                    data::TPisteAudit& piste)
{
    using foundation::EncodeDate;
    using foundation::EncodeDateTime;
    TSujetsRGPD sujets;
    data::TSQLFamille famille;
    famille.Intitule = "Les amis du quartier";
    famille.Datecreation = EncodeDate(2020, 1, 2);
    famille.Datecreationfiche = EncodeDateTime(2020, 1, 2, 10, 0, 0, 0);
    famille.Ville = "Lyon";
    sujets.Famille = famille.SigneEtSauve(rest, signer);
    piste.RecordAdd("Famille", famille, "");

    data::TSQLPersonne personne;
    personne.Titre = "Mme";
    personne.Prenom = "Zoé";
    personne.Nom = kNomSujet;
    personne.Email = "ancienne@exemple.org";
    personne.Famille.value = sujets.Famille;
    personne.Cerfafamille = true;
    personne.Memo = "première ligne\rseconde \"ligne\"";
    personne.Datecreation = EncodeDate(2021, 3, 4);
    personne.Datecreationfiche = EncodeDateTime(2021, 3, 4, 9, 30, 0, 0);
    personne.Datenaissance = EncodeDate(1980, 5, 6);
    personne.Secteur.value = 1;
    sujets.Personne = personne.SigneEtSauve(rest, signer);
    piste.RecordAdd("Personne", personne, "");
    const data::TSQLPersonne ancienne = personne;
    personne.Email = kCourrielSujet;
    personne.SigneEtSauve(rest, signer, true);
    piste.RecordUpdate("Personne", ancienne, personne, "");

    data::TSQLPersonne seconde;
    seconde.Prenom = "Paul";
    seconde.Nom = "Martin";
    seconde.Email = "paul.martin@exemple.org";
    seconde.Famille.value = sujets.Famille;
    seconde.Datecreation = EncodeDate(2021, 3, 5);
    seconde.Datecreationfiche = EncodeDateTime(2021, 3, 5, 9, 30, 0, 0);
    sujets.Seconde = seconde.SigneEtSauve(rest, signer);

    sujets.Saisie = AjouteSaisie(rest, sujets.Personne, foundation::TStatusSaisie::statusApprouvee);

    data::TSQLMailingcontact contact;
    contact.Libelle = kNomSujet;
    contact.Courriel = kCourrielSujet;
    contact.NumeroPersonne.value = sujets.Personne;
    rest.Add(contact);
    return sujets;
}

// Every byte the base keeps on disk.
inline std::string OctetsDeLaBase(const std::filesystem::path& fichier)
{
    std::string octets;
    for (const char* suffixe : {"", "-journal", "-wal"}) {
        std::ifstream in(fichier.string() + suffixe, std::ios::binary);
        octets.append(std::istreambuf_iterator<char>(in), {});
    }
    return octets;
}

// The trail's lines are each signed and chained without a gap.
inline bool PisteVerifiee(data::TSQLRest& rest, data::ISignatureService& signer)
{
    data::TPisteAudit piste(rest, signer, "controle", 0);
    return piste.TestIntegrite(data::TSQLPisteAudit::StaticClass(), "controle").empty() &&
           piste.TestSequence("controle").empty();
}

} // namespace ardela::members::testing
