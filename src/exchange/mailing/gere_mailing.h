#pragma once

// The recipients of a mailing: filled from person, family and group-member records by a send
// mode, one address at most once, e-mails only with the owner's consent; and the names of the
// documents a mailing keeps in the base's file store.

#include "data/model/records_member_base.h"
#include "foundation/core/enum_info.h"
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ardela::data {
class TQDCustomDataSet;
class TSQLRest;
} // namespace ardela::data

namespace ardela::exchange {

using data::TID;

class EEMailException : public foundation::Error {
public:
    using Error::Error;
};

// Papier adds a postal address, Email an e-mail address; Personne is the record's person,
// Famille its family, Personnes every person of the family; Ou is a fallback tried only when
// the step before added no e-mail.
enum class TTypEnvoiMailing : std::uint8_t {
    PasEnvoi,
    PapierPersonne,
    PapierFamille,
    PapierPersonnes,
    EmailPersonne,
    EmailFamille,
    EmailPersonnes,
    EmailPersonneOuEmailFamille,
    EmailPersonneOuPapierPersonne,
    EmailFamilleOuPapierPersonne,
    EmailPersonnesOuPapierPersonne,
    EmailPersonneOuEmailFamilleOuPapierPersonne,
    EmailPersonneOuPapierFamille,
    EmailFamilleOuPapierFamille,
    EmailPersonnesOuPapierFamille,
    EmailPersonneOuEmailFamilleOuPapierFamille
};
constexpr TTypEnvoiMailing LastMember(TTypEnvoiMailing)
{
    return TTypEnvoiMailing::EmailPersonneOuEmailFamilleOuPapierFamille;
}
ARDELA_ENUM_INFO(TTypEnvoiMailing, "PasEnvoi", "PapierPersonne", "PapierFamille", "PapierPersonnes",
                 "EmailPersonne", "EmailFamille", "EmailPersonnes", "EmailPersonneOuEmailFamille",
                 "EmailPersonneOuPapierPersonne", "EmailFamilleOuPapierPersonne",
                 "EmailPersonnesOuPapierPersonne", "EmailPersonneOuEmailFamilleOuPapierPersonne",
                 "EmailPersonneOuPapierFamille", "EmailFamilleOuPapierFamille",
                 "EmailPersonnesOuPapierFamille", "EmailPersonneOuEmailFamilleOuPapierFamille")

// The send mode of the add-to-mailing choices: by paper to the person, the family or all the
// persons of the family (Papier 0 to 2), or else by e-mail to the person, the family, all the
// persons, or the person else the family (Cible 0 to 3), with no fallback, paper to the person or
// paper to the family (Repli 0 to 2).
TTypEnvoiMailing ModeEnvoiDesChoix(bool EnvoiPapier, int Papier, int Cible, int Repli);

// The documents of mailing `Numero` in the file store.
std::string DossierMailing(TID Numero);                             // "/MAILING/m%d/"
std::string NomCorpsHTML(TID Numero);                               // ".../##CorpsHTML##"
std::string NomCorpsTXT(TID Numero);                                // ".../##CorpsTXT##"
std::string NomPieceJointe(TID Numero, const std::string& Fichier); // ".../" + the name

// The postal block of a person (title, first name and name) or a family (its label), then its
// address lines, postcode and town, country; blank lines left out, CR LF between lines.
std::string AdressePostale(const data::TSQLPersonne& Personne);
std::string AdressePostale(const data::TSQLFamille& Famille);

// The "mailto:" link to one person, the name quoted and every part percent-encoded; empty
// without an address.
std::string LienMailto(const std::string& Nom, const std::string& Prenom, const std::string& Email);

class TGereMailing {
public:
    // `Secteur` is the base's current sector: outside the global sector (1) only its persons
    // and families are reached.
    TGereMailing(data::TSQLRest& Rest, TID Secteur, TID MailingId);

    TID MailingId() const { return FMailingId; }
    void SetModeEnvoiMaling(TTypEnvoiMailing value) { FModeEnvoiMaling = value; }
    // True when the records passed are families, false for persons or group members (their
    // `Numero` is a person, `Famille` its family).
    void SetIsNumeroFamille(bool value) { FIsNumeroFamille = value; }
    void SetOnProgress(foundation::TProgressEvent value) { FOnProgress = std::move(value); }

    // Every non-archived record of the dataset by the mode, in one transaction; the dataset
    // keeps its position and its own filter. `listeRefusRGPD` receives the label of each record
    // whose owner refused mailings.
    void AddDataSet(data::TQDCustomDataSet& DataSet, std::vector<std::string>& listeRefusRGPD);
    // The current record only.
    void AddRecord(data::TQDCustomDataSet& DataSet, std::vector<std::string>& listeRefusRGPD);
    // One record given by its number (and, for a person, its family's number).
    void AjouteEnregistrement(TID Numero, TID Famille, std::vector<std::string>& listeRefusRGPD);
    // One recipient unless its e-mail or postal address is in the mailing already (case
    // ignored); empty texts are absent. True when it was added.
    bool AddMailing(const std::string& NumeroPersonne, const std::string& NumeroFamille,
                    const std::string& Courriel, const std::string& Adresse);

    // Opens the user's mail program on a new message to one person; always false.
    static bool SendMailSystem(const std::string& Nom, const std::string& Prenom, const std::string& Email);

private:
    void ChargeFamillesEtPersonnes();
    void ChargeAdressesConnues();
    const data::TSQLPersonne* Personne(TID Numero) const;
    const data::TSQLFamille* Famille(TID Numero) const;
    std::vector<const data::TSQLPersonne*> PersonnesDe(TID Famille) const;
    bool AjouteCourriel(const data::TSQLPersonne* Personne, std::vector<std::string>& refus);
    bool AjouteCourriel(const data::TSQLFamille* Famille, std::vector<std::string>& refus);
    bool AjouteCourriel(TID Personne, TID Famille, bool Autorise, const std::string& Libelle,
                        const std::string& Email, std::vector<std::string>& refus);
    void AjoutePapier(const data::TSQLPersonne* Personne);
    void AjoutePapier(const data::TSQLFamille* Famille);
    void ParMode(TID Numero, TID Famille, std::vector<std::string>& refus);

    data::TSQLRest& FRest;
    TID FSecteur;
    TID FMailingId;
    foundation::TProgressEvent FOnProgress;
    TTypEnvoiMailing FModeEnvoiMaling = TTypEnvoiMailing::PasEnvoi;
    bool FIsNumeroFamille = false;
    // lower-cased e-mail and postal addresses already in the mailing
    std::optional<std::set<std::string>> fListeEmailAndAdresse;
    std::optional<std::vector<data::TSQLPersonne>> FPersonne;
    std::optional<std::vector<data::TSQLFamille>> FFamille;
};

// Adds one typed address to the mailing; false when it was there already.
bool AjouteContactMailing(data::TSQLRest& Rest, TID Secteur, TID MailingId, const std::string& NumeroPersonne,
                          const std::string& NumeroFamille, const std::string& Courriel,
                          const std::string& Adresse);

} // namespace ardela::exchange
