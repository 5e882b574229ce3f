/*
 * Words a mailing's type, checks the name of an attachment, deletes a mailing with what hangs on
 * it, and handles the recipients who must get it on paper. Those recipients are the contacts with
 * no e-mail and not yet sent, picked by one condition that both the address table and the marking
 * as sent use. Marking takes the rows out of that condition, so the table has to be built before
 * it. The deletion and the marking each write inside a single transaction.
 */
#include "exchange/mailing/ecran_mailing.h"

#include "data/connection/qd_memory_table.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "exchange/mailing/gere_mailing.h"
#include "foundation/text/trim.h"

#include <array>
#include <vector>

namespace ardela::exchange {

using foundation::Value;

namespace {

// Indexed by the TypeMailing number, from 0 to 3, so the order of the texts matters.
constexpr std::array<const char*, 4> kTypesMailing{"Mailing sur des fiches de familles",
                                                   "Mailing sur des fiches de personnes",
                                                   "Mailing sur des fiches de personnes et de familles",
                                                   "Mailing avec des adresses de mon fichier et d'autres"};

// Takes plain ASCII only: an accented letter, a space, a hyphen or an underscore is refused.
bool Autorise(unsigned char c)
{
    return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The UTF-8 character that starts at `i`; a stray byte stands alone.
std::string Caractere(const std::string& texte, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(texte[i]);
    // The lead byte gives the length: "é" starts with 0xC3, hence 2 bytes. The next line shortens
    // it when the name ends in the middle of a character.
    std::size_t longueur = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    longueur = std::min(longueur, texte.size() - i);
    std::string un = texte.substr(i, longueur);
    i += longueur;
    return un;
}

// What the pending paper recipients of a mailing are.
constexpr const char* kPapierEnAttente =
    "(NumeroMailing=?) AND ((Courriel is null) OR (Courriel='')) AND (Envoye=?)";

std::string CheminCorps(TID Numero)
{
    return "/MAILING/m" + std::to_string(Numero) + ".rvf";
}

} // namespace

// A type outside the table gives no wording, only the suffix with its leading space.
std::string TexteTypeMailing(std::int32_t TypeMailing, bool Personnalise)
{
    const std::string texte =
        TypeMailing >= 0 && TypeMailing < static_cast<std::int32_t>(kTypesMailing.size())
            ? kTypesMailing[static_cast<std::size_t>(TypeMailing)]
            : "";
    return texte + (Personnalise ? " (personnalisable)" : " (non personnalisable)");
}

// An empty result means the name is accepted, which includes an empty name. Otherwise each refused
// character is named once, in order of appearance: "été 1.pdf" gives "é", "espace".
std::string ErreurNomPieceJointe(const std::string& NomFichier)
{
    std::vector<std::string> refuses;
    for (std::size_t i = 0; i < NomFichier.size();) {
        if (Autorise(static_cast<unsigned char>(NomFichier[i]))) {
            ++i;
            continue;
        }
        // Moves `i` past the whole character, so the loop must not advance it again.
        const std::string c = Caractere(NomFichier, i);
        const std::string nomme = c == " " ? "\"espace\"" : "\"" + c + "\"";
        if (std::find(refuses.begin(), refuses.end(), nomme) == refuses.end()) {
            refuses.push_back(nomme);
        }
    }
    if (refuses.empty()) {
        return {};
    }
    std::string liste;
    for (const auto& r : refuses) {
        liste += (liste.empty() ? "" : ", ") + r;
    }
    return "Les caractéres " + liste + " ne sont pas autorisés dans le nom de votre piéce jointe";
}

void SupprimeMailing(data::TSQLRest& Rest, TID Numero)
{
    data::TScopedTransaction transaction(Rest);
    Rest.Delete(data::TSQLMailing::StaticClass(), Numero);
    for (const auto& contact :
         Rest.RetrieveRows<data::TSQLMailingcontact>("NumeroMailing=?", {Value(std::int64_t{Numero})})) {
        Rest.Delete(data::TSQLMailingcontact::StaticClass(), contact.ID);
    }
    // The body is a file of its own outside the attachment handling of this call, hence the second
    // removal by path.
    data::TSQLFichierTexte::RemoveDir(Rest, DossierMailing(Numero));
    data::TSQLFichierTexte::RemoveFile(Rest, CheminCorps(Numero));
    transaction.Commit();
}

int MarqueCourriersEnvoyes(data::TSQLRest& Rest, TID Numero, foundation::TDateTime Quand)
{
    data::TScopedTransaction transaction(Rest);
    // The values fill the question marks in order: the mailing number, then Envoye.
    auto contacts = Rest.RetrieveRows<data::TSQLMailingcontact>(kPapierEnAttente,
                                                                {Value(std::int64_t{Numero}), Value(false)});
    for (auto& contact : contacts) {
        contact.Envoye = true;
        contact.DateEnvoi = Quand;
        Rest.Update(contact, {"Envoye", "DateEnvoi"});
    }
    // Runs after the contacts are updated and before the commit, so it belongs to the same
    // transaction.
    data::TSQLMailing::MetAjourInfoGenerique(Rest, Numero);
    transaction.Commit();
    // 0 when no paper recipient was pending.
    return static_cast<int>(contacts.size());
}

std::unique_ptr<data::TQDMemoryTable> TableMailingContact(data::TSQLRest& Rest, TID Numero)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("NumeroMailing", data::TFieldType::ftInteger);
    for (const char* champ : {"Nom", "Adresse1", "Adresse2", "Adresse3", "CodePostal", "Ville", "Pays"}) {
        table->AddFieldDef(champ, data::TFieldType::ftString, 255);
    }
    table->Open();
    // Values go by position, in the order of `champs`; each is trimmed here, so callers may pass
    // loose spaces.
    const auto ajoute = [&](const std::array<std::string, 7>& valeurs) {
        table->Append();
        table->SetFieldValue("NumeroMailing", Value(std::int64_t{Numero}));
        const std::array<const char*, 7> champs{"Nom",        "Adresse1", "Adresse2", "Adresse3",
                                                "CodePostal", "Ville",    "Pays"};
        for (std::size_t i = 0; i < champs.size(); ++i) {
            table->SetFieldValue(champs[i], Value(foundation::Trim(valeurs[i])));
        }
        table->Post();
    };
    const auto depuis = [&](const std::string& nom, const data::TSQLTableWithPersoAndAdresse& a) {
        // The table has no column for Lieudit, so it joins the third address line. The outer trim
        // drops the joining space when either part is empty.
        const std::string troisieme =
            foundation::Trim(foundation::Trim(a.Adresse3) + " " + foundation::Trim(a.Lieudit));
        ajoute({nom, a.Adresse1, a.Adresse2, troisieme, a.CodePostal, a.Ville, a.Pays});
    };
    for (const auto& contact : Rest.RetrieveRows<data::TSQLMailingcontact>(
             kPapierEnAttente, {Value(std::int64_t{Numero}), Value(false)})) {
        data::TSQLPersonne personne;
        data::TSQLFamille famille;
        // A number of 0 means no link. When the person can't be read, the family is tried, then
        // the address text kept in the contact.
        if (contact.NumeroPersonne.value != 0 && Rest.Retrieve(contact.NumeroPersonne.value, personne)) {
            depuis(personne.Titre + " " + personne.Prenom + " " + personne.Nom, personne);
        } else if (contact.NumeroFamille.value != 0 && Rest.Retrieve(contact.NumeroFamille.value, famille)) {
            depuis(famille.Intitule, famille);
        } else {
            // the block as it was added: its first line names, the next ones are the address
            std::array<std::string, 7> valeurs;
            std::size_t ligne = 0;
            std::string reste = contact.Adresse;
            while (!reste.empty()) {
                const auto fin = reste.find('\n');
                std::string un = foundation::Trim(reste.substr(0, fin));
                reste = fin == std::string::npos ? std::string() : reste.substr(fin + 1);
                // Lines from the fourth on share Adresse3: "A, B, C, D, E" on five lines gives Nom
                // A, Adresse1 B, Adresse2 C and Adresse3 "D, E". CodePostal, Ville and Pays stay
                // empty, as the text is not split further.
                std::string& champ = valeurs[std::min<std::size_t>(ligne, 3)];
                champ += (champ.empty() ? "" : ", ") + un;
                ++ligne;
            }
            ajoute(valeurs);
        }
    }
    // Appending leaves the table on its last row; the caller gets it back at the start.
    table->First();
    return table;
}

} // namespace ardela::exchange
