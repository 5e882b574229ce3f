/*
 * Runs one mailing: its record, bodies and attachments are loaded once into a context that the
 * sendings share, then the e-mail goes either to the pending recipients or to the sender alone.
 * Each recipient gets its own message, waits for a slot in the rate limits and is handed to the
 * relay; the outcome is set in its record, which the calling method then writes. A failure at one
 * recipient is reported and the run goes on, while an exception from the steps around it ends the
 * run with 99.
 */
#include "server/mailing/envoi_mailing.h"

#include "data/stores/http_transport.h"
#include "exchange/mailing/gere_mailing.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/text/random_text.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <sstream>

namespace ardela::server {

namespace {

// Splits on \n, drops a trailing \r and skips empty lines, so "a.pdf\r\n\r\nb.pdf" gives a.pdf and
// b.pdf.
std::vector<std::string> Lignes(const std::string& texte)
{
    std::vector<std::string> lignes;
    std::istringstream flux(texte);
    for (std::string ligne; std::getline(flux, ligne);) {
        if (!ligne.empty() && ligne.back() == '\r') {
            ligne.pop_back();
        }
        if (!ligne.empty()) {
            lignes.push_back(ligne);
        }
    }
    return lignes;
}

// Milliseconds since 1970 become days with the time as a fraction: 0 gives 25569.0 and 43'200'000,
// half a day, gives 25569.5.
foundation::TDateTime DepuisMs(std::int64_t ms)
{
    return foundation::TDateTime(static_cast<double>(ms) / 86'400'000.0 + 25569.0);
}

void Exception(std::vector<std::string>& rapport, const char* procedure, std::size_t etoiles,
               const char* message)
{
    rapport.emplace_back();
    rapport.emplace_back(etoiles, '*');
    rapport.push_back(std::string("*********** EXCEPTION dans la procedure  ") + procedure + " ***********");
    rapport.emplace_back(etoiles, '*');
    rapport.emplace_back();
    rapport.push_back(std::string("     Exception.message : ") + message);
}

} // namespace

std::string TEnvoiMailing::Expediteur(const std::string& Expediteur, const TReglagesSMTP& Reglages)
{
    const std::string adresse = foundation::Minuscule(Expediteur);
    const auto arobase = adresse.find('@');
    if (arobase != std::string::npos) {
        const std::string domaine = adresse.substr(arobase + 1);
        if (std::find(Reglages.DomainesAcceptes.begin(), Reglages.DomainesAcceptes.end(), domaine) !=
            Reglages.DomainesAcceptes.end()) {
            return adresse;
        }
    }
    return foundation::Minuscule(Reglages.AdresseMailing);
}

int TEnvoiMailing::Envoi(data::TID IDMailing, const std::string& SUIDBase,
                         const std::string& NomStructureArdela, bool EnvoyerUniquementExpediteur,
                         std::vector<std::string>& StrInformation)
{
    TMailingEnCours en;
    if (!FRestBase.Retrieve(IDMailing, en.Mailing)) {
        return 1;
    }
    try {
        auto& m = en.Mailing;
        StrInformation.push_back("     Titre du mailing = \"" + m.Sujet + "\"");
        StrInformation.push_back("     Expediteur du mailing = \"" + m.Expediteur + "\"");
        StrInformation.push_back(
            m.DateDernierEnvoi
                ? "     Date du dernier envoi = " +
                      foundation::DateTimeToStr(*m.DateDernierEnvoi, foundation::FrenchFormatSettings()) +
                      " UTC"
                : std::string("     Date du dernier envoi = so"));
        // For VKR the body stays the one in the record and CorpsTexte stays empty, so the plain
        // text is later derived from the HTML.
        if (SUIDBase != "VKR") {
            m.Corps = data::TSQLFichierTexte::GetTexte(FRestBase, exchange::NomCorpsHTML(IDMailing));
            en.CorpsTexte = data::TSQLFichierTexte::GetTexte(FRestBase, exchange::NomCorpsTXT(IDMailing));
        }
        // Replaced before either path starts, because the messages carry this address and
        // EnvoiExpediteur looks it up and writes to it. The report line above shows the stored
        // one.
        m.Expediteur = Expediteur(m.Expediteur, FSmtp.Reglages());
        en.SUIDBase = SUIDBase;
        en.NomStructureArdela = NomStructureArdela;
        for (const auto& nom : Lignes(m.Fichiersjoints)) {
            const auto contenu =
                data::TSQLFichierTexte::GetFileContent(FRestBase, exchange::NomPieceJointe(IDMailing, nom));
            // A missing attachment does not stop the run: the e-mails leave without it and the
            // report names it.
            if (!contenu) {
                StrInformation.emplace_back("********** ATTENTION PIECE JOINTE NON TROUVEE  ***********");
                StrInformation.push_back("     " + nom);
                StrInformation.emplace_back(58, '*');
                continue;
            }
            en.Pieces.push_back({nom, *contenu});
        }
        StrInformation.emplace_back("********** ANALYSE DES ENVOIS ***********");
        if (EnvoyerUniquementExpediteur) {
            EnvoiExpediteur(en, StrInformation);
        } else {
            EnvoiMailing(en, StrInformation);
        }
        // The totals are read again after this refresh, since en.Mailing dates from before the
        // sendings. Refused recipients do not change the 0 returned; they show in the report.
        data::TSQLMailing::MetAjourInfoGenerique(FRestBase, IDMailing);
        data::TSQLMailing compte;
        FRestBase.Retrieve(IDMailing, compte);
        StrInformation.emplace_back();
        StrInformation.emplace_back("********** BILAN ***********");
        StrInformation.push_back("   Nombre de courriel envoyé : " +
                                 std::to_string(compte.NombreEnvoiCourriel));
        StrInformation.push_back("   Nombre de courriel non envoyé : " +
                                 std::to_string(compte.NbCourrielEnCoursEnvoi));
        return 0;
    } catch (const std::exception& e) {
        Exception(StrInformation, "TSQLMailing.Envoi", 70, e.what());
        return 99;
    }
}

bool TEnvoiMailing::EnvoiMailing(const TMailingEnCours& Mailing, std::vector<std::string>& StrInformation)
{
    // Rows already sent are left out, so a repeated run takes up only what is still pending.
    auto contacts = FRestBase.RetrieveRows<data::TSQLMailingcontact>(
        "(NumeroMailing=?) and Not Envoye and (Courriel like ?)",
        {foundation::Value(Mailing.Mailing.ID), foundation::Value(std::string("%@%"))});
    StrInformation.push_back("  A envoyer à " + std::to_string(contacts.size()) + " courriels");
    bool tous = true;
    for (auto& contact : contacts) {
        // EnvoiContact stands left of && so that it runs even after an earlier failure; the other
        // order would skip everyone after the first refusal. Writing the row after each sending
        // lets a run stopped midway keep what it has done.
        tous = EnvoiContact(Mailing, contact, StrInformation) && tous;
        FRestBase.Update(contact);
    }
    return tous;
}

bool TEnvoiMailing::EnvoiExpediteur(const TMailingEnCours& Mailing, std::vector<std::string>& StrInformation)
{
    data::TSQLMailingcontact contact;
    const bool existe = FRestBase.Retrieve(
        "(NumeroMailing=?) and (Courriel=?)",
        {foundation::Value(Mailing.Mailing.ID), foundation::Value(Mailing.Mailing.Expediteur)}, contact);
    StrInformation.emplace_back("  A envoyer à 0 courriels");
    if (!existe) {
        contact = {};
        contact.Courriel = Mailing.Mailing.Expediteur;
    }
    const bool envoye = EnvoiContact(Mailing, contact, StrInformation);
    if (existe) {
        // the test leaves the sender's own row pending for the real run
        contact.Envoye = false;
        FRestBase.Update(contact);
    }
    return envoye;
}

bool TEnvoiMailing::EnvoiContact(const TMailingEnCours& Mailing, data::TSQLMailingcontact& Contact,
                                 std::vector<std::string>& StrInformation)
{
    try {
        const auto& m = Mailing.Mailing;
        TMessageMail message;
        message.De = m.Expediteur;
        message.Pour = Contact.Courriel;
        message.Sujet = m.Sujet;
        message.Texte = Mailing.CorpsTexte;
        message.HTML = m.Corps;
        message.Pieces = Mailing.Pieces;
        if (m.AddURLDesincription && Contact.ID != 0) {
            // A new key for each sending; it reaches the base only when the caller updates the row
            // after this method returns.
            Contact.Clef = foundation::ChaineAleatoire(10);
            // For mailing 12 and contact 345 the link ends in /12/345/ and the key. URLDesabonne
            // is joined as it stands, so it has to bring its own final slash.
            const std::string adresse = FSmtp.Reglages().URLDesabonne + "desabonne/" +
                                        data::THttpTransport::UrlEncode(Mailing.SUIDBase) + "/" +
                                        std::to_string(m.ID) + "/" + std::to_string(Contact.ID) + "/" +
                                        Contact.Clef;
            const std::string phrase = "Si vous ne souhaitez plus recevoir de courriels de la part de " +
                                       Mailing.NomStructureArdela + ", ";
            // Must come before the phrase is added: Envoie derives the text only when it is empty,
            // so the plain version would otherwise hold the unsubscribe phrase alone.
            if (message.Texte.empty()) {
                message.Texte = TexteDepuisHTML(message.HTML);
            }
            message.Texte += "\r\n\r\n" + phrase + "connectez-vous sur url " + adresse;
            message.HTML +=
                "<hr><p>" + phrase + "<a href=\"" + adresse + "\">merci de cliquer sur ce lien</a></p>";
        }
        const auto arobase = Contact.Courriel.find('@');
        const std::string domaine = arobase == std::string::npos
                                        ? std::string()
                                        : foundation::Minuscule(Contact.Courriel.substr(arobase));
        // The slot is recorded before the relay answers, so a refused e-mail counts against the
        // limits too.
        const std::int64_t attente =
            AttendsCreneauEnvoi(FRestVKR, FHorloge, Contact.ID, Mailing.SUIDBase, domaine);
        const std::int64_t heure = FHorloge.MaintenantMs();
        const std::string erreur = FSmtp.Envoie(message);
        Contact.AttenteAvEnvoi = attente;
        if (!erreur.empty()) {
            // Erreur keeps at most 299 bytes, ErreurJson the whole text. With Envoye false, the
            // next run selects this recipient again.
            Contact.Erreur = erreur.substr(0, 299);
            Contact.ErreurJson = erreur;
            Contact.DateEnvoi.reset();
            Contact.StatusErreur = foundation::TNiveauErreur::neError;
            Contact.Envoye = false;
            StrInformation.push_back("  " + Contact.Courriel + " : " + erreur);
            return false;
        }
        Contact.Erreur.clear();
        Contact.DateEnvoi = DepuisMs(heure);
        Contact.StatusErreur = foundation::TNiveauErreur::neNone;
        Contact.ErreurJson = "Remis au relais smtp " + FSmtp.Reglages().NomRelais;
        Contact.Envoye = true;
        StrInformation.push_back("  " + Contact.Courriel + " : Transfert au serveur SMTP OK à " +
                                 foundation::FormatDateTime("dd-mm-yy hh:nn:ss zzz", DepuisMs(heure),
                                                            foundation::FrenchFormatSettings()) +
                                 " aprés " + std::to_string(attente) + " ms d'attente");
        return true;
    } catch (const std::exception& e) {
        // Caught here so that one recipient's exception leaves the loop in EnvoiMailing running;
        // the row stays pending.
        Exception(StrInformation, "TSQLMailingcontact.Envoi", 77, e.what());
        Contact.StatusErreur = foundation::TNiveauErreur::neError;
        Contact.Erreur =
            ("Exception dans TSQLMailingcontact.Envoi : " + std::string(e.what())).substr(0, 299);
        Contact.Envoye = false;
        return false;
    }
}

} // namespace ardela::server
