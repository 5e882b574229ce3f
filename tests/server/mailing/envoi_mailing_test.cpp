/*
 * Runs whole mailings against a local SMTP test server and compares three accounts of each run:
 * the messages received, the contact rows and the report. The fixture's Envoi builds the sender
 * afresh from reglages_, so a test changes a setting before calling it. The waits between messages
 * go through a false clock that advances by the time slept, which keeps them exact and immediate.
 * Received messages are taken apart by Analyse, so the checks bear on decoded parts. The remaining
 * tests cover the sending slots, the text helpers and the rights on the settings file.
 */
#include "server/mailing/envoi_mailing.h"

#include "exchange/mailing/gere_mailing.h"
#include "foundation/text/base64.h"
#include "members/base_membres.h"
#include "server/dispatch/server_store.h"
#include "serveur_smtp.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace ardela::server {
namespace {

using data::TID;

// Time that moves only when the run sleeps.
class HorlogeFausse final : public IHorlogeEnvoi {
public:
    std::int64_t MaintenantMs() override { return maintenant; }
    // Returns at once and adds exactly what was asked, so a test can compare the total of the
    // waits to the millisecond.
    void Dors(std::int64_t Millisecondes) override { maintenant += Millisecondes; }
    std::int64_t maintenant = 1'800'000'000'000;
};

// One part of a MIME message: its headers (names lower-cased) and its decoded body, or its
// parts when it is a multipart.
struct Partie {
    std::map<std::string, std::string> entetes;
    std::string corps;
    std::vector<Partie> parties;

    std::string Type() const
    {
        const auto t = entetes.find("content-type");
        // Parameters are cut off: "text/plain; charset=utf-8" gives "text/plain". Without a
        // semicolon, find returns npos and substr keeps the whole value.
        return t == entetes.end() ? std::string() : t->second.substr(0, t->second.find(';'));
    }
};

std::string DecodeQP(const std::string& texte)
{
    std::string sortie;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        // An "=" at the end of a line is a soft break that the encoder added to keep lines short;
        // it stands for nothing and is dropped with its CR LF.
        if (texte[i] == '=' && i + 2 < texte.size() && texte[i + 1] == '\r' && texte[i + 2] == '\n') {
            i += 2;
        } else if (texte[i] == '=' && i + 2 < texte.size()) {
            // Two hexadecimal digits make one byte, so "é" arrives as "=C3=A9" and is rebuilt by
            // two turns of the loop. An "=" with fewer than two characters after it is copied as
            // it is.
            sortie += static_cast<char>(std::stoi(texte.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            sortie += texte[i];
        }
    }
    return sortie;
}

// Splits a message into headers and body, then calls itself on each part of a multipart, so that
// nested parts come out as a tree. Only the leaves get a decoded body; a multipart keeps just its
// list of parts.
Partie Analyse(const std::string& brut)
{
    Partie partie;
    // The first empty line ends the headers. If there is none, the whole text is taken as headers
    // and the body is empty.
    const auto separation = brut.find("\r\n\r\n");
    std::string entetes = brut.substr(0, separation);
    std::string corps = separation == std::string::npos ? std::string() : brut.substr(separation + 4);
    std::string nom;
    for (std::size_t debut = 0; debut < entetes.size();) {
        auto fin = entetes.find("\r\n", debut);
        // The last header line has no CR LF of its own, because the cut above fell just before the
        // one that ends it.
        if (fin == std::string::npos) {
            fin = entetes.size();
        }
        const std::string ligne = entetes.substr(debut, fin - debut);
        // A line that starts with a blank continues the header before it, so it is added to the
        // value last stored under nom.
        if (!ligne.empty() && (ligne[0] == ' ' || ligne[0] == '\t')) {
            partie.entetes[nom] += ligne;
        } else if (const auto deux = ligne.find(':'); deux != std::string::npos) {
            nom = ligne.substr(0, deux);
            std::transform(nom.begin(), nom.end(), nom.begin(), ::tolower);
            // One space after the colon is skipped if there is one: the comparison counts as 0 or
            // 1 in the position. "To: <a@b>" and "To:<a@b>" both give "<a@b>".
            partie.entetes[nom] =
                ligne.substr(deux + 1 + (ligne.size() > deux + 1 && ligne[deux + 1] == ' '));
        }
        debut = fin + 2;
    }
    // operator[] adds an empty entry when the header is missing, which then takes the last branch
    // below: the body is kept as received.
    const std::string type = partie.entetes["content-type"];
    if (type.starts_with("multipart/")) {
        std::smatch m;
        // The quotes around the boundary are optional in the header, so they are matched but kept
        // out of the captured group.
        std::regex_search(type, m, std::regex("boundary=\"?([^\";]+)\"?"));
        const std::string limite = "--" + m[1].str();
        std::size_t p = corps.find(limite);
        while (p != std::string::npos) {
            p += limite.size();
            // Two more dashes after the boundary mark the end of the whole multipart; what follows
            // is not a part.
            if (corps.compare(p, 2, "--") == 0) {
                break;
            }
            p += 2; // CR LF
            // The CR LF before a boundary belongs to the boundary, not to the part. Leaving it in
            // would add two bytes to each body and break the byte-for-byte comparison of the
            // attachments.
            const auto suivante = corps.find("\r\n" + limite, p);
            partie.parties.push_back(Analyse(corps.substr(p, suivante - p)));
            // Skips that CR LF so that p stands on the dashes of the next boundary, as the top of
            // the loop expects. Without a next boundary the last part runs to the end and the loop
            // stops.
            p = suivante == std::string::npos ? suivante : suivante + 2;
        }
    } else if (partie.entetes["content-transfer-encoding"] == "quoted-printable") {
        partie.corps = DecodeQP(corps);
    } else if (partie.entetes["content-transfer-encoding"] == "base64") {
        // Base64 bodies are sent in short lines; the line breaks are not part of the data and are
        // taken out before decoding.
        corps.erase(std::remove_if(corps.begin(), corps.end(), [](char c) { return c == '\r' || c == '\n'; }),
                    corps.end());
        partie.corps = foundation::Base64Decode(corps);
    } else {
        partie.corps = corps;
    }
    return partie;
}

class EnvoiMailing : public ::testing::Test {
protected:
    void SetUp() override
    {
        reglages_.Hote = "127.0.0.1";
        reglages_.Port = smtp_.Port();
        // Plain SMTP is let through here because the relay is on this machine; for another host it
        // is refused even with this setting off.
        reglages_.TlsObligatoire = false;
        reglages_.Utilisateur = "relais";
        reglages_.MotDePasse = "secret";
        reglages_.NomRelais = "relais de test";
        reglages_.DomaineMessageId = "mail.test";
        // A sender at one of these domains appears under his own address. Any other is replaced by
        // AdresseMailing, written here in mixed case to show that it goes out lower-cased.
        reglages_.DomainesAcceptes = {"asso.test"};
        reglages_.AdresseMailing = "Mailing@Systeme.test";
        reglages_.URLDesabonne = "https://desabonne.test/";
    }

    // pieces holds the names of the attachments, separated by CR LF. The names alone attach
    // nothing: the contents must be stored under NomPieceJointe.
    TID Mailing(const std::string& expediteur, const std::string& sujet, const std::string& pieces,
                bool desabonnement)
    {
        data::TSQLMailing m;
        m.Expediteur = expediteur;
        m.Sujet = sujet;
        m.Fichiersjoints = pieces;
        m.AddURLDesincription = desabonnement;
        return base_.Rest().Add(m);
    }
    // With envoye true the row counts as served already, and the run has to leave it out.
    TID Contact(TID mailing, const std::string& courriel, bool envoye = false)
    {
        data::TSQLMailingcontact c;
        c.NumeroMailing.value = mailing;
        c.Courriel = courriel;
        c.Envoye = envoye;
        return base_.Rest().Add(c);
    }
    // Returns the code of the run: 0 when the mailing was handled, even if some messages failed,
    // and 1 when it does not exist. base_ holds the mailing and its contacts, store_ the
    // statistics behind the slots.
    int Envoi(TID mailing, bool expediteurSeul, std::vector<std::string>& rapport)
    {
        const TEnvoiSMTP smtp(reglages_);
        TEnvoiMailing envoi(base_.Rest(), *store_, smtp, horloge_);
        return envoi.Envoi(mailing, "BASE-1", "Les Amis du Parc", expediteurSeul, rapport);
    }
    static bool Contient(const std::vector<std::string>& rapport, const std::string& ligne)
    {
        // The whole line must match, leading spaces included.
        return std::find(rapport.begin(), rapport.end(), ligne) != rapport.end();
    }

    // Declared first because base_ and store_ open their files in it; it is therefore also
    // destroyed after them.
    ardela::testing::TempFolder folder_;
    members::testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    std::unique_ptr<data::TSQLRestLocal> store_ = OuvreStoreServeur(folder_.path());
    testing::ServeurSMTP smtp_;
    TReglagesSMTP reglages_;
    HorlogeFausse horloge_;
};

TEST_F(EnvoiMailing, FiftyRecipientsGetTheirOwnMessageAndARefusedOneIsReportedAlone)
{
    const TID id =
        Mailing("Tresorier@Asso.test", "Réunion d'été", "ordre.pdf\r\nabsent.txt\r\nlogo.png\r\n", true);
    auto& rest = base_.Rest();
    data::TSQLFichierTexte::SetTexte(
        rest, exchange::NomCorpsHTML(id),
        "<html><body><p>Bonjour à tous,</p><p>rendez-vous &amp; goûter</p></body></html>");
    // The plain text is left empty on purpose, so the text part expected further down has to be
    // derived from the HTML, with "&amp;" turned back into "&".
    data::TSQLFichierTexte::SetTexte(rest, exchange::NomCorpsTXT(id), "");
    // Control bytes and a tail that is not valid UTF-8: the content comes out intact only if it is
    // carried as bytes.
    const std::string pdf = "%PDF-1.4\n" + std::string(3000, '\x01') + "\xff\xfe";
    data::TSQLFichierTexte::AddOrUpdateFileContent(rest, exchange::NomPieceJointe(id, "ordre.pdf"), pdf,
                                                   data::TVFormat::tvInconnu0);
    data::TSQLFichierTexte::AddOrUpdateFileContent(rest, exchange::NomPieceJointe(id, "logo.png"), "\x89PNG",
                                                   data::TVFormat::tvInconnu0);
    std::map<std::string, TID> contacts;
    for (int i = 1; i <= 50; ++i) {
        // Each recipient has a domain of his own, so the wait between two messages to one domain
        // never applies.
        const std::string courriel = "membre" + std::to_string(i) + "@d" + std::to_string(i) + ".test";
        contacts[courriel] = Contact(id, courriel);
    }
    // Three rows test the sorting: this one has no "@" and is never tried, the next was sent
    // before, and membre7 is tried but turned down by the relay.
    const TID sansArobase = Contact(id, "pas-une-adresse");
    Contact(id, "deja@envoye.test", true);
    smtp_.Refuse("membre7@d7.test");

    std::vector<std::string> rapport;
    ASSERT_EQ(Envoi(id, false, rapport), 0);

    const auto messages = smtp_.Messages();
    // 50 attempts less the one that was refused.
    ASSERT_EQ(messages.size(), 49U);
    std::set<std::string> identifiants;
    std::set<std::string> destinataires;
    for (const auto& recu : messages) {
        // One recipient per message, so nobody sees the addresses of the others.
        ASSERT_EQ(recu.Pour.size(), 1U);
        const std::string pour = recu.Pour[0];
        destinataires.insert(pour);
        EXPECT_EQ(recu.De, "tresorier@asso.test"); // an accepted domain, lower-cased
        const Partie message = Analyse(recu.Donnees);
        EXPECT_EQ(message.entetes.at("to"), "<" + pour + ">");
        EXPECT_EQ(message.entetes.at("reply-to"), "<tresorier@asso.test>");
        // The accented subject travels as an encoded word: its UTF-8 bytes in Base64, between
        // "=?UTF-8?B?" and "?=".
        EXPECT_EQ(message.entetes.at("subject"),
                  "=?UTF-8?B?" + std::string("UsOpdW5pb24gZCfDqXTDqQ==") + "?=");
        const std::string mid = message.entetes.at("message-id");
        EXPECT_TRUE(std::regex_match(mid, std::regex("<[A-Za-z0-9]{40}@mail\\.test>"))) << mid;
        identifiants.insert(mid);
        ASSERT_EQ(message.Type(), "multipart/mixed");
        ASSERT_EQ(message.parties.size(), 3U); // the body, ordre.pdf and logo.png; absent.txt left out
        const Partie& corps = message.parties[0];
        ASSERT_EQ(corps.Type(), "multipart/alternative");
        ASSERT_EQ(corps.parties.size(), 2U);
        EXPECT_EQ(corps.parties[0].Type(), "text/plain");
        EXPECT_NE(corps.parties[0].corps.find("Bonjour à tous,\r\nrendez-vous & goûter"), std::string::npos)
            << corps.parties[0].corps;
        EXPECT_EQ(corps.parties[1].Type(), "text/html");
        EXPECT_NE(corps.parties[1].corps.find("<p>Bonjour à tous,</p>"), std::string::npos);
        // each footer carries the recipient's own key
        data::TSQLMailingcontact contact;
        // The key was not given by Contact, so the row is read back to learn it before the link is
        // put together.
        ASSERT_TRUE(base_.Rest().Retrieve(contacts.at(pour), contact));
        ASSERT_EQ(contact.Clef.size(), 10U);
        // The link names the base, the mailing, the contact and the contact's key, in that order.
        // URLDesabonne already ends with a slash, so none is added before "desabonne".
        const std::string lien = "https://desabonne.test/desabonne/BASE-1/" + std::to_string(id) + "/" +
                                 std::to_string(contact.ID) + "/" + contact.Clef;
        EXPECT_NE(corps.parties[1].corps.find("<a href=\"" + lien + "\">merci de cliquer sur ce lien</a>"),
                  std::string::npos);
        EXPECT_NE(corps.parties[0].corps.find("Les Amis du Parc, connectez-vous sur url " + lien),
                  std::string::npos);
        EXPECT_EQ(message.parties[1].Type(), "application/pdf");
        EXPECT_NE(message.parties[1].entetes.at("content-disposition").find("filename=\"ordre.pdf\""),
                  std::string::npos);
        EXPECT_EQ(message.parties[1].corps, pdf);
        EXPECT_EQ(message.parties[2].Type(), "image/png");
        EXPECT_EQ(message.parties[2].corps, "\x89PNG");
    }
    EXPECT_EQ(identifiants.size(), 49U);
    EXPECT_FALSE(destinataires.contains("membre7@d7.test"));

    for (const auto& [courriel, contactId] : contacts) {
        data::TSQLMailingcontact c;
        ASSERT_TRUE(base_.Rest().Retrieve(contactId, c));
        // The refused recipient stays unsent and undated, with the error on his row; this is what
        // lets a later run pick him up again.
        if (courriel == "membre7@d7.test") {
            EXPECT_FALSE(c.Envoye);
            EXPECT_EQ(c.StatusErreur, foundation::TNiveauErreur::neError);
            EXPECT_TRUE(c.Erreur.starts_with("Erreur lors de l'envoi de l'email")) << c.Erreur;
            EXPECT_FALSE(c.DateEnvoi.has_value());
        } else {
            EXPECT_TRUE(c.Envoye) << courriel;
            EXPECT_EQ(c.StatusErreur, foundation::TNiveauErreur::neNone);
            EXPECT_TRUE(c.Erreur.empty());
            EXPECT_TRUE(c.DateEnvoi.has_value());
            EXPECT_EQ(c.ErreurJson, "Remis au relais smtp relais de test");
        }
    }
    // This row is still pending but carries no error, since no sending was attempted for it.
    data::TSQLMailingcontact jamais;
    base_.Rest().Retrieve(sansArobase, jamais);
    EXPECT_FALSE(jamais.Envoye);
    EXPECT_EQ(jamais.StatusErreur, foundation::TNiveauErreur::neNone);

    EXPECT_TRUE(Contient(rapport, "     Titre du mailing = \"Réunion d'été\""));
    EXPECT_TRUE(Contient(rapport, "     Date du dernier envoi = so"));
    EXPECT_TRUE(Contient(rapport, "********** ATTENTION PIECE JOINTE NON TROUVEE  ***********"));
    EXPECT_TRUE(Contient(rapport, "     absent.txt"));
    // The refused address is included, as the refusal is known only once the message is tried.
    EXPECT_TRUE(Contient(rapport, "  A envoyer à 50 courriels"));
    EXPECT_TRUE(std::any_of(rapport.begin(), rapport.end(), [](const std::string& l) {
        return l.starts_with("  membre7@d7.test : Erreur lors de l'envoi de l'email");
    }));
    EXPECT_TRUE(std::any_of(rapport.begin(), rapport.end(), [](const std::string& l) {
        return l.starts_with("  membre8@d8.test : Transfert au serveur SMTP OK à ");
    }));
    // The 52 rows of the mailing divide into 50 and 2: 49 sent now and one marked earlier, against
    // the refused address and the one without "@".
    EXPECT_TRUE(Contient(rapport, "   Nombre de courriel envoyé : 50"));
    EXPECT_TRUE(Contient(rapport, "   Nombre de courriel non envoyé : 2"));

    data::TSQLMailing apres;
    base_.Rest().Retrieve(id, apres);
    EXPECT_EQ(apres.NombreEnvoiCourriel, 50);
    EXPECT_EQ(apres.NbCourrielEnCoursEnvoi, 2);
    // one slot per attempt, the refused one included
    EXPECT_EQ(NbMailEnvoyeDepuis(*store_, 0, {}), 50);

    // a second run sends only to the one still pending
    std::vector<std::string> second;
    smtp_.Refuse("nobody");
    ASSERT_EQ(Envoi(id, false, second), 0);
    // Only membre7 is left to try; the address without "@" is pending as well but is still not
    // counted.
    EXPECT_TRUE(Contient(second, "  A envoyer à 1 courriels"));
}

TEST_F(EnvoiMailing, ATestRunReachesTheSenderOnlyAndLeavesHisRowPending)
{
    struct Cas {
        std::string expediteur;
        bool destinataire; // the sender is also a recipient
        std::string de;    // the sender the relay sees
    };
    const Cas cas[] = {
        {"tresorier@asso.test", true, "tresorier@asso.test"},
        {"president@ailleurs.test", false, "mailing@systeme.test"},
    };
    for (const auto& c : cas) {
        // The subject is made of spaces only and must be treated as absent: the message goes out
        // as "[sans sujet]".
        const TID id = Mailing(c.expediteur, "  ", "", false);
        const TID autre = Contact(id, "autre@d1.test");
        // An ID of 0 means that the sender has no row in this mailing; the loop at the end skips
        // it.
        const TID soi = c.destinataire ? Contact(id, c.expediteur) : 0;
        // The SMTP server keeps its messages from one case to the next, so the new one is counted
        // from here.
        const auto avant = smtp_.Messages().size();
        std::vector<std::string> rapport;
        ASSERT_EQ(Envoi(id, true, rapport), 0);
        const auto messages = smtp_.Messages();
        ASSERT_EQ(messages.size(), avant + 1) << c.expediteur;
        EXPECT_EQ(messages.back().De, c.de);
        // the transient recipient of a sender outside the list carries the sender's own address
        EXPECT_EQ(messages.back().Pour, std::vector<std::string>{c.destinataire ? c.expediteur : c.de});
        const Partie message = Analyse(messages.back().Donnees);
        EXPECT_EQ(message.entetes.at("subject"), "[sans sujet]");
        // no HTML, no attachment: the text alone
        ASSERT_EQ(message.parties.size(), 1U);
        EXPECT_EQ(message.parties[0].Type(), "text/plain");
        // The report counts the real recipients, none in a test run, although one message does
        // leave.
        EXPECT_TRUE(Contient(rapport, "  A envoyer à 0 courriels"));
        for (TID contact : {autre, soi}) {
            data::TSQLMailingcontact row;
            if (contact != 0) {
                ASSERT_TRUE(base_.Rest().Retrieve(contact, row));
                // Both rows stay unsent, so the real run that follows a test will still reach
                // them.
                EXPECT_FALSE(row.Envoye);
            }
        }
    }
}

TEST_F(EnvoiMailing, AMissingMailingOrAnUnreachableRelaySendsNothing)
{
    std::vector<std::string> rapport;
    // An unknown mailing is told by the return value alone, and the report stays empty.
    EXPECT_EQ(Envoi(9999, false, rapport), 1);
    EXPECT_TRUE(rapport.empty());

    const TID id = Mailing("tresorier@asso.test", "Sujet", "", false);
    const TID contact = Contact(id, "a@d1.test");
    reglages_.Port = 1; // nothing listens there
    // The run itself still ends with 0: the connection failure is written on the contact's row,
    // which remains unsent.
    ASSERT_EQ(Envoi(id, false, rapport), 0);
    data::TSQLMailingcontact row;
    base_.Rest().Retrieve(contact, row);
    EXPECT_FALSE(row.Envoye);
    EXPECT_TRUE(row.Erreur.starts_with("Erreur de connexion au serveur SMTP")) << row.Erreur;

    // a plain relay that is not on this machine is never used without TLS
    reglages_.Hote = "relais.exemple.invalid";
    const TEnvoiSMTP smtp(reglages_);
    // Envoie returns the text of the error, so a result that is not empty means that the message
    // was not handed over.
    EXPECT_FALSE(smtp.Envoie({"a@asso.test", "b@d1.test", {}, "s", "t", "", {}}).empty());
    // nor is a header that holds a line break
    reglages_.Hote = "127.0.0.1";
    reglages_.Port = smtp_.Port();
    const TEnvoiSMTP local(reglages_);
    // A CR LF ends a header, so this subject would otherwise add a "Bcc" line of its own to the
    // message. The text is compared whole, as it reaches the contact's row.
    EXPECT_EQ(local.Envoie({"a@asso.test", "b@d1.test", {}, "s\r\nBcc: x@y.test", "t", "", {}}),
              "Erreur lors de l'envoi de l'email\n\rEn-tête invalide");
    EXPECT_TRUE(smtp_.Messages().empty());
}

// Rows of the statistics: their age in milliseconds, their domain, how many.
struct Lot {
    std::int64_t age;
    std::string domaine;
    int nombre;
};

TEST_F(EnvoiMailing, ASlotIsFreeOnlyUnderEveryLimit)
{
    struct Cas {
        const char* nom;
        std::vector<Lot> lots;
        std::int64_t attente;
    };
    // The clock advances in steps, so a wait may overshoot its limit. A row 1 s old is exactly 4 s
    // old after 3000 ms and still counts; after 3500 ms it no longer does. 401 rows aged 20 s are
    // 80 s old after one wait of 60000, and 10 001 rows aged 3,500,000 ms reach 3,620,000 after
    // 120000, past the hour.
    const Cas cas[] = {
        {"vide", {}, 0},
        {"même domaine il y a 1 s: jusqu'au-delà de 4 s", {{1000, "@d.test", 1}}, 3500},
        {"même domaine il y a plus de 4 s", {{4001, "@d.test", 1}}, 0},
        {"autre domaine à l'instant", {{0, "@autre.test", 1}}, 0},
        {"500 dans la seconde: pas plus de 500", {{0, "@autre.test", 400}}, 0},
        {"501 dans la seconde, puis plus de 400 dans la minute", {{0, "@autre.test", 501}}, 1500 + 60000},
        {"401 dans la minute", {{20000, "@autre.test", 401}}, 60000},
        {"10 000 dans l'heure: pas plus", {{120000, "@autre.test", 10000}}, 0},
        {"10 001 dans l'heure", {{3'500'000, "@autre.test", 10001}}, 120000},
    };
    const std::string table = data::TSQLRecord::SQLTableNameOf(TSQLStatEnvoiMailing::StaticClass());
    for (const auto& c : cas) {
        // The cases share one table, and each call under test adds a row of its own, so it is
        // emptied before every case.
        store_->Execute("DELETE FROM " + table);
        for (const auto& lot : c.lots) {
            // One recursive query numbers the rows from 1 to nombre and inserts them together,
            // which spares 10 001 separate statements. Their age is counted back from the false
            // clock as it stands now, since earlier cases have moved it on.
            store_->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                            std::to_string(lot.nombre) + ") INSERT INTO " + table +
                            " (Envoye, SUIDBase, Domaine, IDMailingContact, DureeAttente) SELECT " +
                            std::to_string(horloge_.maintenant - lot.age) + ", 'B', '" + lot.domaine +
                            "', 0, 0 FROM n");
        }
        EXPECT_EQ(AttendsCreneauEnvoi(*store_, horloge_, 42, "BASE-1", "@d.test"), c.attente) << c.nom;
        // the e-mail is recorded with its wait, stamped when its slot came
        const auto lignes =
            store_->RetrieveRows<TSQLStatEnvoiMailing>("IDMailingContact=?", {foundation::Value(42)});
        ASSERT_EQ(lignes.size(), 1U) << c.nom;
        EXPECT_EQ(lignes[0].DureeAttente, c.attente);
        EXPECT_EQ(lignes[0].Envoye, horloge_.maintenant);
        EXPECT_EQ(lignes[0].Domaine, "@d.test");
    }
}

TEST_F(EnvoiMailing, TwoRecipientsAtOneDomainLeaveFourSecondsApart)
{
    const TID id = Mailing("tresorier@asso.test", "Sujet", "", false);
    const TID premier = Contact(id, "a@meme.test");
    const TID second = Contact(id, "b@meme.test");
    std::vector<std::string> rapport;
    ASSERT_EQ(Envoi(id, false, rapport), 0);
    data::TSQLMailingcontact a;
    data::TSQLMailingcontact b;
    base_.Rest().Retrieve(premier, a);
    base_.Rest().Retrieve(second, b);
    ASSERT_TRUE(a.Envoye && b.Envoye) << a.Erreur;
    EXPECT_EQ(a.AttenteAvEnvoi, 0);
    EXPECT_EQ(b.AttenteAvEnvoi, 4500); // the first one's row leaves the 4 s window after 4.5 s of waits
    // The dates are counted in days, and 86,400,000 is the number of milliseconds in one. The
    // millisecond taken off allows for the rounding of a date held as a fraction of a day.
    EXPECT_GE((*b.DateEnvoi - *a.DateEnvoi) * 86'400'000.0, 4000.0 - 1);
}

TEST(EnvoiSMTPTextes, TypesTextsAndSubjects)
{
    const std::pair<const char*, const char*> types[] = {{"a.PDF", "application/pdf"},
                                                         {"photo.jpeg", "image/jpeg"},
                                                         {"logo.png", "image/png"},
                                                         {"sans", "application/octet-stream"},
                                                         {"x.inconnu", "application/octet-stream"}};
    // "a.PDF" shows that case is ignored in the extension. A name without an extension and one
    // with an unknown extension get the same general type.
    for (const auto& [nom, type] : types) {
        EXPECT_EQ(TypeMIME(nom), type) << nom;
    }
    const std::pair<const char*, const char*> textes[] = {
        {"<p>Un</p><p>Deux</p>", "Un\r\nDeux\r\n"},
        {"<head><style>p{}</style></head>a<br>b", "a\r\nb"},
        {"ligne\ncoupée &lt;ici&gt;", "ligne coupée <ici>"},
    };
    // The end of a paragraph and <br> give a line break, while a line break in the HTML source is
    // only a space. The content of the head disappears, and entities are decoded.
    for (const auto& [html, texte] : textes) {
        EXPECT_EQ(TexteDepuisHTML(html), texte) << html;
    }
    EXPECT_EQ(EnTeteEncode("Simple"), "Simple");
    // long subjects are cut between characters, never inside one
    const std::string long_ = std::string(44, 'a') + "é" + std::string(50, 'b');
    // The "é" takes bytes 45 and 46 of 96. A cut after 45 bytes, which make 60 Base64 characters,
    // would fall in the middle of it.
    const std::string encode = EnTeteEncode(long_);
    std::string decode;
    // Each encoded word is decoded on its own and the pieces are joined. The 10 is the length of
    // "=?UTF-8?B?", and since Base64 has no "?", the next "?=" is the end of the word.
    for (std::size_t p = encode.find("=?UTF-8?B?"); p != std::string::npos;
         p = encode.find("=?UTF-8?B?", p + 1)) {
        const auto fin = encode.find("?=", p + 10);
        decode += foundation::Base64Decode(encode.substr(p + 10, fin - p - 10));
    }
    EXPECT_EQ(decode, long_);
}

} // namespace
} // namespace ardela::server

namespace ardela::server {
namespace {

// The relay's password is taken only from settings that no one else may read; without a
// password the file's rights do not matter.
TEST(ReglagesSMTP, APasswordIsReadOnlyFromSettingsThatOnlyTheirOwnerMayRead)
{
    struct Cas {
        const char* json;
        std::filesystem::perms droits;
        bool refuse;
        const char* motDePasse;
    };
    using std::filesystem::perms;
    // Reading by the group or by others is each enough for a refusal. The last case has the same
    // rights as the one before but no password, and is accepted.
    const Cas cas[] = {
        {R"({"Hote":"relais.test","MotDePasse":"s3cret"})", perms::owner_read | perms::owner_write, false,
         "s3cret"},
        {R"({"Hote":"relais.test","MotDePasse":"s3cret"})", perms::owner_read | perms::group_read, true, ""},
        {R"({"Hote":"relais.test","MotDePasse":"s3cret"})", perms::owner_read | perms::others_read, true, ""},
        {R"({"Hote":"relais.test"})", perms::owner_read | perms::others_read, false, ""},
    };
    for (const Cas& c : cas) {
        ardela::testing::TempFolder dossier;
        std::filesystem::create_directories(dossier.path() / "Serveur");
        const auto fichier = dossier.path() / "Serveur" / "smtp.json";
        // The unnamed stream is closed at the end of this statement, so the content is on disk
        // before the file is read. The rights come afterwards because three of the cases leave the
        // owner no right to write.
        std::ofstream(fichier) << c.json;
        std::filesystem::permissions(fichier, c.droits);
        SCOPED_TRACE(std::string(c.json) + " " + std::to_string(static_cast<int>(c.droits)));
        if (c.refuse) {
            // The settings are refused as a whole; they are not returned with the password left
            // blank.
            EXPECT_THROW(TReglagesSMTP::Lit(dossier.str()), foundation::Error);
        } else {
            const auto reglages = TReglagesSMTP::Lit(dossier.str());
            EXPECT_EQ(reglages.Hote, "relais.test");
            EXPECT_EQ(reglages.MotDePasse, c.motDePasse);
        }
    }
}

} // namespace
} // namespace ardela::server
