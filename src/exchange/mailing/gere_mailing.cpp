/*
 * Turns person and family records into recipient rows of one mailing. A caller sets the send mode
 * and the kind of record on a TGereMailing, then passes a dataset, its current row or a number;
 * all three go through ParMode, which picks the addresses by mode, and AddMailing, which refuses
 * duplicates and stores the row. Persons, families and known addresses are read at first need and
 * kept for the life of the object, so changes made elsewhere meanwhile are not seen. The free
 * functions build postal blocks, document names and the mailto link.
 */
#include "exchange/mailing/gere_mailing.h"

#include "data/datasets/qd_custom_dataset.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "data/stores/http_transport.h"
#include "foundation/messages/email.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <algorithm>

namespace ardela::exchange {

namespace {

using M = TTypEnvoiMailing;

bool Blanc(const std::string& ligne)
{
    return foundation::Trim(ligne).empty();
}

// The first line kept gets no CR LF before it. With postcode and town both empty the joined text
// is a single space, which Blanc drops, so no empty line is left. Kept lines go in untrimmed.
std::string Bloc(const std::string& entete, const data::TSQLTableWithPersoAndAdresse& a)
{
    std::string bloc;
    for (const std::string& ligne :
         {entete, a.Adresse1, a.Adresse2, a.Adresse3, a.Lieudit, a.CodePostal + " " + a.Ville, a.Pays}) {
        if (!Blanc(ligne)) {
            bloc += (bloc.empty() ? "" : "\r\n") + ligne;
        }
    }
    return bloc;
}

std::string LibellePersonne(const data::TSQLPersonne& p)
{
    return p.Titre + " " + p.Prenom + " " + p.Nom;
}

// 0 stands for no record: it becomes an empty text here, and AddMailing turns an empty text back
// into 0.
std::string Texte(TID id)
{
    return id == 0 ? std::string() : std::to_string(id);
}

// The modes that need a person, by the number of their error on a family record.
int ErreurSurFamille(M mode)
{
    switch (mode) {
    case M::PapierPersonne:
        return 1;
    case M::EmailPersonne:
        return 2;
    case M::EmailPersonneOuEmailFamille:
        return 3;
    case M::EmailPersonneOuPapierPersonne:
        return 4;
    case M::EmailFamilleOuPapierPersonne:
        return 5;
    case M::EmailPersonnesOuPapierPersonne:
        return 6;
    case M::EmailPersonneOuEmailFamilleOuPapierPersonne:
        return 7;
    case M::EmailPersonneOuPapierFamille:
        return 8;
    case M::EmailPersonneOuEmailFamilleOuPapierFamille:
        return 9;
    default:
        return 0;
    }
}

} // namespace

// The result is the position in TTypEnvoiMailing, so the order of that enum must not change. Paper
// gives 1 to 3. E-mail gives rows of four, one row per fallback: Cible 2 with Repli 1 is 4 * 2 + 2
// = 10, EmailPersonnesOuPapierPersonne. Clamping keeps out-of-range choices within 1 to 15.
TTypEnvoiMailing ModeEnvoiDesChoix(bool EnvoiPapier, int Papier, int Cible, int Repli)
{
    const int mode = EnvoiPapier ? 1 + std::clamp(Papier, 0, 2)
                                 : 4 * (1 + std::clamp(Repli, 0, 2)) + std::clamp(Cible, 0, 3);
    return static_cast<TTypEnvoiMailing>(mode);
}

std::string DossierMailing(TID Numero)
{
    return "/MAILING/m" + std::to_string(Numero) + "/";
}

// The "#" cannot occur in a name that ErreurNomPieceJointe accepts, so such an attachment cannot
// take the place of the body.
std::string NomCorpsHTML(TID Numero)
{
    return DossierMailing(Numero) + "##CorpsHTML##";
}

std::string NomCorpsTXT(TID Numero)
{
    return DossierMailing(Numero) + "##CorpsTXT##";
}

std::string NomPieceJointe(TID Numero, const std::string& Fichier)
{
    return DossierMailing(Numero) + Fichier;
}

std::string AdressePostale(const data::TSQLPersonne& Personne)
{
    return Bloc(LibellePersonne(Personne), Personne);
}

std::string AdressePostale(const data::TSQLFamille& Famille)
{
    return Bloc(Famille.Intitule, Famille);
}

// The name and the bracketed address are encoded as one piece, quotes and angle brackets included.
// With both names blank only the bracketed address remains.
std::string LienMailto(const std::string& Nom, const std::string& Prenom, const std::string& Email)
{
    if (Email.empty()) {
        return {};
    }
    std::string nom = foundation::Trim(Prenom + " " + Nom);
    std::string destinataire;
    if (!nom.empty()) {
        destinataire = "\"";
        for (char c : nom) {
            destinataire += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        destinataire += "\" ";
    }
    destinataire += "<" + Email + ">";
    return "mailto:" + data::THttpTransport::UrlEncode(destinataire);
}

TGereMailing::TGereMailing(data::TSQLRest& Rest, TID Secteur, TID MailingId)
    : FRest(Rest), FSecteur(Secteur), FMailingId(MailingId)
{}

bool TGereMailing::SendMailSystem(const std::string& Nom, const std::string& Prenom, const std::string& Email)
{
    if (const std::string lien = LienMailto(Nom, Prenom, Email); !lien.empty()) {
        foundation::Interaction().OpenUrl(lien);
    }
    return false;
}

// FPersonne is filled last and is the one tested, so a load that throws half-way is done again in
// full at the next call. Personne, Famille and PersonnesDe dereference these lists unchecked and
// hand out pointers into them: this must run before them, and the lists must not change
// afterwards.
void TGereMailing::ChargeFamillesEtPersonnes()
{
    if (FPersonne) {
        return;
    }
    std::string where = "(Not Archive)";
    std::vector<foundation::Value> valeurs;
    if (FSecteur != 1) {
        where += " and (Secteur=?)";
        valeurs.emplace_back(FSecteur);
    }
    FFamille = FRest.RetrieveRows<data::TSQLFamille>(where, valeurs);
    FPersonne = FRest.RetrieveRows<data::TSQLPersonne>(where, valeurs);
}

// E-mails and postal blocks share one set, in lower case, as AddMailing looks both up there.
// Recipients already sent count too: the condition is on the mailing alone.
void TGereMailing::ChargeAdressesConnues()
{
    if (fListeEmailAndAdresse) {
        return;
    }
    fListeEmailAndAdresse.emplace();
    for (const auto& contact :
         FRest.RetrieveRows<data::TSQLMailingcontact>("NumeroMailing=?", {foundation::Value(FMailingId)})) {
        for (const std::string* texte : {&contact.Courriel, &contact.Adresse}) {
            if (!texte->empty()) {
                fListeEmailAndAdresse->insert(foundation::Minuscule(*texte));
            }
        }
    }
}

// Null when the number is unknown, archived or of another sector, since only loaded rows are
// searched; AjouteCourriel and AjoutePapier accept that null and add nothing.
const data::TSQLPersonne* TGereMailing::Personne(TID Numero) const
{
    const auto trouve = std::find_if(FPersonne->begin(), FPersonne->end(),
                                     [&](const data::TSQLPersonne& p) { return p.Numero == Numero; });
    return trouve == FPersonne->end() ? nullptr : &*trouve;
}

const data::TSQLFamille* TGereMailing::Famille(TID Numero) const
{
    const auto trouve = std::find_if(FFamille->begin(), FFamille->end(),
                                     [&](const data::TSQLFamille& f) { return f.Numero == Numero; });
    return trouve == FFamille->end() ? nullptr : &*trouve;
}

std::vector<const data::TSQLPersonne*> TGereMailing::PersonnesDe(TID Famille) const
{
    std::vector<const data::TSQLPersonne*> personnes;
    for (const auto& p : *FPersonne) {
        if (p.Famille.value == Famille) {
            personnes.push_back(&p);
        }
    }
    return personnes;
}

// One known text is enough to refuse the whole recipient: a new e-mail given with a postal block
// already present adds nothing. The numbers come as texts; blank means 0, and std::stoll throws on
// a text that does not begin with a number, before anything is written.
bool TGereMailing::AddMailing(const std::string& NumeroPersonne, const std::string& NumeroFamille,
                              const std::string& Courriel, const std::string& Adresse)
{
    ChargeAdressesConnues();
    if ((!Courriel.empty() && fListeEmailAndAdresse->contains(foundation::Minuscule(Courriel))) ||
        (!Adresse.empty() && fListeEmailAndAdresse->contains(foundation::Minuscule(Adresse)))) {
        return false;
    }
    const std::string personne = foundation::Trim(NumeroPersonne);
    const std::string famille = foundation::Trim(NumeroFamille);
    const std::string courriel = foundation::Trim(Courriel);
    const std::string adresse = foundation::Trim(Adresse);

    data::TSQLMailingcontact contact;
    contact.Adresse = adresse;
    contact.Courriel = courriel;
    contact.NumeroFamille.value = famille.empty() ? 0 : std::stoll(famille);
    contact.NumeroPersonne.value = personne.empty() ? 0 : std::stoll(personne);
    contact.NumeroMailing.value = FMailingId;
    contact.Envoye = false;
    {
        // the contact and the mailing's counts together
        data::TScopedTransaction transaction(FRest);
        FRest.Add(contact);
        data::TSQLMailing::MetAjourInfoGenerique(FRest, FMailingId);
        transaction.Commit();
    }
    for (const std::string* texte : {&courriel, &adresse}) {
        if (!texte->empty()) {
            fListeEmailAndAdresse->insert(foundation::Minuscule(*texte));
        }
    }
    return true;
}

// Tells whether the owner can be reached by e-mail, not whether a row was added: an address
// AddMailing already knows still answers true, so ParMode does not fall back to paper for it.
// Consent comes first, so an owner who refuses is listed even without an e-mail address, and the
// false answer lets the fallback go on.
bool TGereMailing::AjouteCourriel(TID Personne, TID Famille, bool Autorise, const std::string& Libelle,
                                  const std::string& Email, std::vector<std::string>& refus)
{
    if (!Autorise) {
        refus.push_back(Libelle);
        return false;
    }
    // Only the first address of a list counts: "a; b" gives "a". Without a semicolon find answers
    // npos and substr keeps the whole text.
    const std::string adresse = foundation::Trim(Email.substr(0, Email.find(';')));
    if (adresse.empty() || !foundation::EmailValide(adresse)) {
        return false;
    }
    AddMailing(Texte(Personne), Texte(Famille), adresse, {});
    return true;
}

bool TGereMailing::AjouteCourriel(const data::TSQLPersonne* Personne, std::vector<std::string>& refus)
{
    return Personne != nullptr &&
           AjouteCourriel(Personne->Numero, Personne->Famille.value, Personne->AutoriseMailing,
                          LibellePersonne(*Personne), Personne->Email, refus);
}

bool TGereMailing::AjouteCourriel(const data::TSQLFamille* Famille, std::vector<std::string>& refus)
{
    return Famille != nullptr && AjouteCourriel(0, Famille->Numero, Famille->AutoriseMailing,
                                                Famille->Intitule, Famille->Email, refus);
}

void TGereMailing::AjoutePapier(const data::TSQLPersonne* Personne)
{
    if (Personne != nullptr) {
        AddMailing(Texte(Personne->Numero), {}, {}, AdressePostale(*Personne));
    }
}

void TGereMailing::AjoutePapier(const data::TSQLFamille* Famille)
{
    if (Famille != nullptr) {
        AddMailing({}, Texte(Famille->Numero), {}, AdressePostale(*Famille));
    }
}

// Maps the mode to steps chained by the answers of AjouteCourriel. On family records the modes
// that need a person throw before this record adds anything, and the exception leaves the callers
// before their Commit.
void TGereMailing::ParMode(TID Numero, TID FamilleRecord, std::vector<std::string>& refus)
{
    const M mode = FModeEnvoiMaling;
    if (FIsNumeroFamille) {
        if (const int erreur = ErreurSurFamille(mode); erreur != 0) {
            throw EEMailException("AjoutCourrielsUnMailing : Erreur de logique " + std::to_string(erreur));
        }
    }
    const data::TSQLPersonne* personne = FIsNumeroFamille ? nullptr : Personne(Numero);
    // a person's family is the one of its loaded row for the modes that reach every person,
    // the one of the record otherwise
    const TID numeroFamille = FIsNumeroFamille ? Numero : FamilleRecord;
    const data::TSQLFamille* famille = Famille(numeroFamille);
    const TID familleDesPersonnes =
        FIsNumeroFamille ? Numero : (personne != nullptr ? personne->Famille.value : 0);

    const auto chacun = [&](auto&& etape) {
        for (const data::TSQLPersonne* membre : PersonnesDe(familleDesPersonnes)) {
            etape(membre);
        }
    };
    switch (mode) {
    case M::PasEnvoi:
        break;
    case M::PapierPersonne:
        AjoutePapier(personne);
        break;
    case M::PapierFamille:
        AjoutePapier(famille);
        break;
    case M::PapierPersonnes:
        chacun([&](const data::TSQLPersonne* p) { AjoutePapier(p); });
        break;
    case M::EmailPersonne:
        AjouteCourriel(personne, refus);
        break;
    case M::EmailFamille:
        AjouteCourriel(famille, refus);
        break;
    case M::EmailPersonnes:
        chacun([&](const data::TSQLPersonne* p) { AjouteCourriel(p, refus); });
        break;
    case M::EmailPersonneOuEmailFamille:
        if (!AjouteCourriel(personne, refus)) {
            AjouteCourriel(famille, refus);
        }
        break;
    case M::EmailPersonneOuPapierPersonne:
        if (!AjouteCourriel(personne, refus)) {
            AjoutePapier(personne);
        }
        break;
    case M::EmailFamilleOuPapierPersonne:
        if (!AjouteCourriel(famille, refus)) {
            AjoutePapier(personne);
        }
        break;
    case M::EmailPersonnesOuPapierPersonne:
        chacun([&](const data::TSQLPersonne* p) {
            if (!AjouteCourriel(p, refus)) {
                AjoutePapier(p);
            }
        });
        break;
    case M::EmailPersonneOuEmailFamilleOuPapierPersonne:
        // The && stops at the first e-mail that works, so the family is tried only when the person
        // fails, and paper only when both do. Two refusals put two labels in the list.
        if (!AjouteCourriel(personne, refus) && !AjouteCourriel(famille, refus)) {
            AjoutePapier(personne);
        }
        break;
    case M::EmailPersonneOuPapierFamille:
        if (!AjouteCourriel(personne, refus)) {
            AjoutePapier(famille);
        }
        break;
    case M::EmailFamilleOuPapierFamille:
        if (!AjouteCourriel(famille, refus)) {
            AjoutePapier(famille);
        }
        break;
    case M::EmailPersonnesOuPapierFamille:
        // Each member without a usable e-mail asks for the family's letter again; with two such
        // members the second call brings the same postal block, and AddMailing's duplicate check
        // is what keeps it to one.
        chacun([&](const data::TSQLPersonne* p) {
            if (!AjouteCourriel(p, refus)) {
                AjoutePapier(famille);
            }
        });
        break;
    case M::EmailPersonneOuEmailFamilleOuPapierFamille:
        if (!AjouteCourriel(personne, refus) && !AjouteCourriel(famille, refus)) {
            AjoutePapier(famille);
        }
        break;
    }
}

// The lists are loaded before the transaction opens, as ParMode needs them. Coming from
// AddDataSet, this transaction opens inside the one for the whole dataset, and AddMailing opens
// another inside this one.
void TGereMailing::AjouteEnregistrement(TID Numero, TID Famille, std::vector<std::string>& listeRefusRGPD)
{
    ChargeFamillesEtPersonnes();
    data::TScopedTransaction transaction(FRest);
    ParMode(Numero, Famille, listeRefusRGPD);
    transaction.Commit();
}

namespace {

TID Champ(const data::TQDCustomDataSet& DataSet, std::string_view nom)
{
    const foundation::Value valeur = DataSet.FieldValue(nom);
    return valeur.IsNull() ? 0 : valeur.ToInt64Or(0);
}

} // namespace

// A family dataset needs no "Famille" column: the field is read only for persons and group
// members.
void TGereMailing::AddRecord(data::TQDCustomDataSet& DataSet, std::vector<std::string>& listeRefusRGPD)
{
    AjouteEnregistrement(Champ(DataSet, "Numero"), FIsNumeroFamille ? 0 : Champ(DataSet, "Famille"),
                         listeRefusRGPD);
}

void TGereMailing::AddDataSet(data::TQDCustomDataSet& DataSet, std::vector<std::string>& listeRefusRGPD)
{
    // the controls stay as they are while the cursor walks the rows
    struct Controles {
        data::TQDCustomDataSet& d;
        explicit Controles(data::TQDCustomDataSet& ds) : d(ds) { d.BeginUpdate(); }
        // Runs on an exception too, so a failed walk does not leave the controls frozen. On the
        // normal way out it fires after GotoBookmark, so they wake on the restored row.
        ~Controles() { d.EndUpdate(); }
        Controles(const Controles&) = delete;
        Controles& operator=(const Controles&) = delete;
    } controles(DataSet);
    // the list's own filter stays: archived rows are skipped, not filtered out
    const auto position = DataSet.GetBookmark();
    const bool archive = DataSet.FindField("Archive") >= 0;
    foundation::TProgress progres(static_cast<std::uint32_t>(DataSet.RecordCount()));
    progres.SetOnProgress(FOnProgress);
    ChargeFamillesEtPersonnes();
    {
        data::TScopedTransaction transaction(FRest);
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            if (!archive || !DataSet.FieldValue("Archive").ToBooleanOr(false)) {
                AddRecord(DataSet, listeRefusRGPD);
            }
            progres.Next();
        }
        transaction.Commit();
    }
    if (DataSet.BookmarkValid(position)) {
        DataSet.GotoBookmark(position);
    }
}

// Each call builds its own object and so reads the mailing's recipients again; for many addresses,
// one TGereMailing kept across AddMailing calls reads them once. Neither the sector nor the mode
// plays a part in AddMailing.
bool AjouteContactMailing(data::TSQLRest& Rest, TID Secteur, TID MailingId, const std::string& NumeroPersonne,
                          const std::string& NumeroFamille, const std::string& Courriel,
                          const std::string& Adresse)
{
    TGereMailing gere(Rest, Secteur, MailingId);
    return gere.AddMailing(NumeroPersonne, NumeroFamille, Courriel, Adresse);
}

} // namespace ardela::exchange
