#include "session/mail/relais_mail.h"

#include "data/errors/qd_exceptions.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "session/login/reglages_connexion.h"
#include "standin_mail.h"
#include "standin_users.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace ardela::session {
namespace {

using ::testing::HasSubstr;

constexpr const char* kAssistance = "assistance@ardela.test";
constexpr const char* kSysteme = "ne-pas-repondre@ardela.test";

// The relay over TLS on the stand-in, its certificate trusted by the clients.
class RelaisMailTest : public ::testing::Test {
protected:
    RelaisMailTest() : relais_(ModelMail(), true)
    {
        SetReglagesRelaisMail({"127.0.0.1", relais_.port, kSysteme});
        TReglagesConnexion connexion;
        connexion.EmailAssistance = kAssistance;
        SetReglagesConnexion(connexion);
    }
    ~RelaisMailTest() override
    {
        // The settings outlive the fixture; left in place, they would point later tests at a
        // server that is gone.
        SetReglagesRelaisMail({});
        SetReglagesConnexion({});
    }

    std::string Fichier(const std::string& relatif, const std::string& contenu)
    {
        const auto chemin = folder_.path() / relatif;
        // The relative path may name subfolders, which lets a test make two files of the same
        // name.
        std::filesystem::create_directories(chemin.parent_path());
        std::ofstream(chemin, std::ios::binary) << contenu;
        return chemin.string();
    }
    // This is the server's own store, reached without HTTP and without a session, so it shows the
    // mails of every client, including those another client is refused.
    data::TSQLRestLocal& Base() { return *relais_.server.Base("mail"); }
    std::vector<TSQLMail> Mails() { return Base().RetrieveRows<TSQLMail>("", {}); }
    std::vector<TSQLPiece> Pieces() { return Base().RetrieveRows<TSQLPiece>("", {}); }

    data::testing::StandinFixture relais_;
    ardela::testing::TempFolder folder_;
};

TEST_F(RelaisMailTest, AMailWithTwoAttachmentsOfTheSameNameArrivesAsSent)
{
    // The length 7 is needed because the text holds a NUL byte: built from the pointer alone, the
    // string would stop after the four characters "%PDF". It checks that attachments travel as
    // bytes and not as C strings.
    const std::string premier = Fichier("janvier/releve.pdf", std::string("%PDF\0un", 7));
    const std::string second = Fichier("fevrier/releve.pdf", "%PDF deux");
    EnvoiMailParRelais("tresorier@lys.test", "partenaire@cedre.test", "copie@lys.test", "tresorier@lys.test",
                       {premier, second}, "Demande de remboursement", "Bonjour,\r\nci-joint.", "");

    const auto mails = Mails();
    ASSERT_EQ(mails.size(), 1U);
    const TSQLMail& mail = mails[0];
    EXPECT_EQ(mail.Emetteur, "tresorier@lys.test");
    EXPECT_EQ(mail.Destinataires, "partenaire@cedre.test");
    EXPECT_EQ(mail.DestinatairesCC, "copie@lys.test");
    EXPECT_EQ(mail.DestinatairesCCB, "tresorier@lys.test");
    EXPECT_EQ(mail.Titre, "Demande de remboursement");
    EXPECT_EQ(mail.Texte, "Bonjour,\r\nci-joint.");
    EXPECT_EQ(mail.TexteHTML, "");
    EXPECT_EQ(mail.NbPiece, 2) << "the attachments were in before the sending was asked";
    EXPECT_FALSE(mail.DateEnvoi.IsNoDate());

    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2U);
    const std::vector<std::string> contenus{std::string("%PDF\0un", 7), "%PDF deux"};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Both attachments have the same name on arrival, so the name cannot tell them apart; the
        // contents below do.
        EXPECT_EQ(pieces[i].NomFichier, "releve.pdf") << "the full path stays local";
        EXPECT_EQ(pieces[i].IDMail.value, mail.ID);
        // The content is fetched separately as a blob. Comparing by index also checks that the
        // rows follow the order in which the files were given.
        const auto octets = Base().RetrieveBlob(TSQLPiece::StaticClass(), pieces[i].ID, "Contenu");
        EXPECT_EQ(std::string(octets.begin(), octets.end()), contenus[i]) << i;
    }
    const auto envois = relais_.CallsTo("envoiMail");
    ASSERT_EQ(envois.size(), 1U);
    // The request to send carries the ID and nothing else, so the relay has to take text and
    // attachments from the rows already stored.
    EXPECT_EQ(envois[0].Params, (data::THttpParams{{"ID", std::to_string(mail.ID)}}));
}

TEST_F(RelaisMailTest, AClientReachesTheMailsItWroteOnlyAndNoHeaderBreaksALine)
{
    EnvoiMailSimpleParRelais("Votre code", "Code : 123456", kSysteme, "rose@lys.test", false);
    ASSERT_EQ(Mails().size(), 1U);
    const data::TID id = Mails()[0].ID;

    // another client, without a session: the mail is none of its own
    const auto autre = ConnecteRelais(ModelMail());
    TSQLMail lu;
    // Reading a single foreign mail reports false, while listing, deleting and running SQL raise
    // an exception.
    EXPECT_FALSE(autre->Retrieve(id, lu));
    EXPECT_THROW(autre->RetrieveList(TSQLMail::StaticClass(), "", {}), data::EQDConnection);
    EXPECT_THROW(autre->Delete(TSQLMail::StaticClass(), id), data::EQDConnection);
    EXPECT_THROW(autre->Execute("DELETE FROM Mail"), data::EQDConnection);
    // CallBackGet hands back the status instead of throwing, so the refusal shows as 404: a client
    // cannot have another's mail sent, even with its ID.
    EXPECT_EQ(autre->CallBackGet("envoiMail", {{"ID", std::to_string(id)}}).Status, 404);
    TSQLPiece piece;
    piece.NomFichier = "iban.pdf";
    piece.IDMail.value = id;
    EXPECT_THROW(autre->Add(piece), data::EQDConnection) << "no attachment added to another's mail";
    // The base is read again because an exception at the client does not prove that the server
    // left its rows alone.
    ASSERT_EQ(Mails().size(), 1U);
    EXPECT_TRUE(Pieces().empty());

    // a line break in a header field would add a header of its own
    for (const auto& [titre, destinataire] : std::vector<std::pair<std::string, std::string>>{
             {"Code\r\nBcc: espion@ailleurs.test", "rose@lys.test"},
             {"Code", "rose@lys.test\nBcc: espion@ailleurs.test"},
             {"Code\r", "rose@lys.test"}}) {
        // The cases are a CR LF in the title, a lone LF in the recipient and a lone CR at the end
        // of the title, so one half of a line break is enough for a refusal.
        EXPECT_THROW(EnvoiMailSimpleParRelais(titre, "corps", kSysteme, destinataire, false),
                     foundation::Error)
            << titre;
    }
    EXPECT_EQ(Mails().size(), 1U) << "nothing written";
}

TEST_F(RelaisMailTest, TheWrappersFillTheBodyTheySayFromTheAddressesOfTheSettings)
{
    // One sending and the row it must leave. Envoi is kept as a function so that it runs inside
    // the loop, after the base has been emptied.
    struct Cas {
        const char* Nom;
        std::function<void()> Envoi;
        std::string Emetteur, Destinataire, Titre, Texte, TexteHTML;
        int NbPiece;
    };
    const std::string piece = Fichier("piece.txt", "contenu");
    const std::vector<Cas> cas = {
        {"simple, texte", [] { EnvoiMailSimpleParRelais("Sujet", "Corps", "a@b.test", "c@d.test", false); },
         "a@b.test", "c@d.test", "Sujet", "Corps", "", 0},
        {"simple, HTML",
         [] { EnvoiMailSimpleParRelais("Sujet", "<p>Corps</p>", "a@b.test", "c@d.test", true); }, "a@b.test",
         "c@d.test", "Sujet", "", "<p>Corps</p>", 0},
        {"avec pièces, HTML",
         [&] { EnvoiMailAvecPiecesParRelais("Sujet", "<b>x</b>", "a@b.test", "c@d.test", {piece}, true); },
         "a@b.test", "c@d.test", "Sujet", "", "<b>x</b>", 1},
        {"depuis l'assistance", [] { EnvoiMailDepuisAssistance("Code", "1234", "c@d.test", false); },
         kAssistance, "c@d.test", "Code", "1234", "", 0},
    };
    // The flag at the end of a call picks the body: false fills Texte, true fills TexteHTML, and
    // the other stays empty. The support case passes no sender, so its address must come from the
    // settings.
    for (const auto& c : cas) {
        // Rows and recorded calls are cleared in each round, since the checks expect exactly one
        // mail and one call to envoiMail.
        Base().Execute("DELETE FROM Piece");
        Base().Execute("DELETE FROM Mail");
        relais_.server.Reset();
        c.Envoi();
        const auto mails = Mails();
        ASSERT_EQ(mails.size(), 1U) << c.Nom;
        EXPECT_EQ(mails[0].Emetteur, c.Emetteur) << c.Nom;
        EXPECT_EQ(mails[0].Destinataires, c.Destinataire) << c.Nom;
        EXPECT_EQ(mails[0].DestinatairesCC, "") << c.Nom;
        EXPECT_EQ(mails[0].DestinatairesCCB, "") << c.Nom;
        EXPECT_EQ(mails[0].Titre, c.Titre) << c.Nom;
        EXPECT_EQ(mails[0].Texte, c.Texte) << c.Nom;
        EXPECT_EQ(mails[0].TexteHTML, c.TexteHTML) << c.Nom;
        EXPECT_EQ(mails[0].NbPiece, c.NbPiece) << c.Nom;
        EXPECT_EQ(relais_.CallsTo("envoiMail").size(), 1U) << c.Nom;
    }
}

TEST_F(RelaisMailTest, TheErrorReportGoesFromTheSystemAddressToSupportWithTheException)
{
    // The error carries the code 5, which must come back as "Code": 5 in the JSON part of the
    // body.
    EnvoiMailErreurInquietante(data::EQDConnection("base verrouillée", 5), "Ouverture", "détail en plus");
    const auto mails = Mails();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].Titre, "ERREUR INQUIETANTE :Ouverture");
    EXPECT_EQ(mails[0].Emetteur, kSysteme);
    EXPECT_EQ(mails[0].Destinataires, kAssistance);
    EXPECT_EQ(mails[0].TexteHTML, "");
    const std::string& corps = mails[0].Texte;
    // The start of the body is compared to the letter, with CR LF between lines and the JSON
    // opening right after its label.
    EXPECT_THAT(corps, ::testing::StartsWith("Contexte  : Ouverture\r\nMessage d'erreur  : \r\n"
                                             "   message : base verrouillée\r\n   json : {"));
    // For the program, computer and company just the labels are checked, as their values depend on
    // where the test runs.
    for (const char* attendu : {"\"ClassName\": \"EQDConnection\"", "\"Code\": 5",
                                "\r\n\r\nLogicielNom : ", "\r\nOrdinateurIP : ", "\r\nCompagnieNom : "}) {
        EXPECT_THAT(corps, HasSubstr(attendu)) << attendu;
    }
    EXPECT_THAT(corps, ::testing::EndsWith("\r\n\r\ndétail en plus\r\n"));
}

TEST_F(RelaisMailTest, TheErrorReportLeavesOutQuotedValuesAndEmailAddresses)
{
    // The first address stands between quotes and goes with the quoted value; the second is bare
    // and comes in through the extra detail, so it checks that this text is filtered as well.
    EnvoiMailErreurInquietante(foundation::Error("Le courriel \"jean.martin@exemple.fr\" de la fiche "
                                                 "\"Martin Jean\" est invalide"),
                               "Import", "écrit par marie.durand@asso.org, ligne 12");
    const auto mails = Mails();
    ASSERT_EQ(mails.size(), 1U);
    const std::string& corps = mails[0].Texte;
    // Fragments are searched for, not whole addresses, so that a half-removed one, such as a
    // domain left behind, fails too.
    for (const char* personnel : {"jean.martin", "exemple.fr", "Martin Jean", "marie.durand", "asso.org"}) {
        EXPECT_THAT(corps, ::testing::Not(HasSubstr(personnel))) << personnel;
    }
    // What is not personal must survive: the sentence keeps its shape around the "…" marks, and
    // "ligne 12" is still readable after [courriel].
    EXPECT_THAT(corps, HasSubstr("   message : Le courriel \"…\" de la fiche \"…\" est invalide\r\n"));
    EXPECT_THAT(corps, ::testing::EndsWith("\r\n\r\nécrit par [courriel], ligne 12\r\n"));
}

TEST_F(RelaisMailTest, ARefusedOrUnreadableAnswerRaisesAndIsNeverTakenForASending)
{
    // Prepare sets up the fault of one round; Message is a part of the text the exception must
    // carry.
    struct Cas {
        const char* Nom;
        std::function<void()> Prepare;
        const char* Message;
    };
    const std::vector<Cas> cas = {
        {"envoi refusé avec son texte",
         [&] {
             // This replaces the working envoiMail service with one that refuses, and the relay's
             // own text must reach the exception.
             relais_.server.RegisterService("envoiMail", [](const auto&, auto&) {
                 return standin::ServiceAnswer::Error(503, "File d'attente pleine");
             });
         },
         "Le relais n'a pas accepté l'envoi du mail : File d'attente pleine"},
        {"envoi en erreur", [&] { relais_.server.InjectFault("/mail/envoiMail", {.Status = 500}); },
         "Le relais n'a pas accepté l'envoi du mail : Erreur simulée"},
        {"envoi en erreur sans texte",
         [&] {
             // The answer is HTML and not JSON, so there is no error text to quote and the message
             // falls back to the status, 502.
             relais_.server.RegisterService("envoiMail", [](const auto&, auto&) {
                 return standin::ServiceAnswer::Text("<html>panne</html>", 502);
             });
         },
         "Le relais n'a pas accepté l'envoi du mail : réponse 502 illisible"},
        {"envoi sans résultat", [&] { relais_.server.InjectFault("/mail/envoiMail", {.NoResult = true}); },
         "réponse 200 illisible"},
        {"envoi vide", [&] { relais_.server.InjectFault("/mail/envoiMail", {.Empty = true}); },
         "réponse 200 illisible"},
        {"envoi qui répond faux",
         [&] {
             // A readable 200 answer whose result is false must count as a failure, the same as
             // one without a result.
             relais_.server.RegisterService(
                 "envoiMail", [](const auto&, auto&) { return standin::ServiceAnswer::Result(false); });
         },
         "réponse 200 illisible"},
        {"mail refusé", [&] { relais_.server.InjectFault("/mail/Mail", {.Status = 500}); }, "Erreur simulée"},
        {"mail accepté sans identifiant", [&] { relais_.server.InjectFault("/mail/Mail", {.Empty = true}); },
         "Réponse JSON invalide"},
    };
    const std::string piece = Fichier("piece.txt", "contenu");
    for (const auto& c : cas) {
        // The order matters: the reset ends the previous fault, the registration brings back the
        // normal services, and Prepare then spoils one of them. Registering last would undo the
        // replaced envoiMail.
        relais_.server.Reset();
        standin::RegisterRelaisMail(relais_.server);
        c.Prepare();
        // A try block is used to look at the message. ADD_FAILURE records the missing exception
        // and lets the remaining cases run.
        try {
            EnvoiMailAvecPiecesParRelais("Sujet", "Corps", "a@b.test", "c@d.test", {piece}, false);
            ADD_FAILURE() << c.Nom << ": no exception";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message)) << c.Nom;
        }
    }
}

TEST_F(RelaisMailTest, NothingReachesTheRelayWhenItCannotBeTrustedOrAnAttachmentIsMissing)
{
    // Each case gives the attachments and the exact message expected, as these failures are
    // compared in full and not by a fragment.
    struct Cas {
        const char* Nom;
        std::function<void()> Prepare;
        std::vector<std::string> Pieces;
        std::string Message;
    };
    const std::string present = Fichier("present.txt", "ici");
    const std::string absent = (folder_.path() / "absent.txt").string();
    const std::string connexion =
        "************ ERREUR CONNEXION PELIX (ServerTimeStampSynchronize) *************";
    const std::vector<Cas> cas = {
        {"relais injoignable",
         [] {
             // Nothing is expected to listen on port 1, so the connection itself fails.
             SetReglagesRelaisMail({"127.0.0.1", 1, kSysteme});
         },
         {present},
         connexion},
        {"certificat inconnu",
         [] { data::TSQLRestHttp::DefaultSettings().CAFile.clear(); },
         {present},
         connexion},
        {"pièce absente", [] {}, {present, absent}, "Fichier illisible : " + absent},
    };
    for (const auto& c : cas) {
        // Prepare changes process-wide settings, so both are copied first and put back at the end
        // of the round. Otherwise the unreachable port would carry over and the next case would
        // fail for the wrong reason.
        const auto reglages = ReglagesRelaisMail();
        const auto client = data::TSQLRestHttp::DefaultSettings();
        relais_.server.Reset();
        c.Prepare();
        try {
            EnvoiMailAvecPiecesParRelais("Sujet", "Corps", "a@b.test", "c@d.test", c.Pieces, false);
            ADD_FAILURE() << c.Nom << ": no exception";
        } catch (const EEnvoiMail& e) {
            EXPECT_EQ(e.what(), c.Message) << c.Nom;
        }
        // In the last case the first file is readable and the second is missing. No request to
        // write a mail may have gone out, so the files have to be read before the relay is written
        // to.
        EXPECT_TRUE(relais_.CallsTo("Mail").empty()) << c.Nom;
        EXPECT_TRUE(Mails().empty()) << c.Nom;
        SetReglagesRelaisMail(reglages);
        data::TSQLRestHttp::DefaultSettings() = client;
    }
}

// The relay's sessions over plain HTTP: what each wrote stays its own after the server restarts.
TEST(RelaisMailSessions, EachSessionKeepsItsOwnMailsAcrossARestart)
{
    data::testing::StandinFixture relais(ModelMail());
    // The user is added in the fixture's folder, where the server looks users up at login; alice
    // is already known there.
    standin::StandinUsers(relais.folder.path()).Add("bruno", "autre secret");
    // Logs a user in as a client would: the password hash is posted to Auth and the session from
    // the answer becomes a Bearer header for the later requests.
    const auto session = [&](httplib::Client& client, const std::string& logon, const std::string& password) {
        const auto hash = standin::StandinUsers(relais.folder.path()).HashOf(logon, password);
        const nlohmann::json body = {{"UserName", logon}, {"PasswordHashed", hash.value()}};
        const auto answer = client.Post("/mail/Auth", body.dump(), "application/json");
        EXPECT_TRUE(answer && answer->status == 200) << logon;
        return httplib::Headers{
            {"Authorization",
             "Bearer " + nlohmann::json::parse(answer->body).at("result").at("Session").get<std::string>()}};
    };
    httplib::Client avant("127.0.0.1", relais.port);
    const auto alice = session(avant, "alice", "secret");
    const auto ecrit =
        avant.Post("/mail/Mail", alice, R"({"Titre":"Code","Texte":"123456"})", "application/json");
    ASSERT_TRUE(ecrit && ecrit->status == 201);
    const auto id = std::to_string(nlohmann::json::parse(ecrit->body).at("ID").get<data::TID>());

    // The first server is stopped before a second one opens the same folder. What the second knows
    // of the mail's owner must therefore come from disk.
    relais.server.Stop();
    standin::StandinServer apres(relais.folder.path());
    httplib::Client client("127.0.0.1", apres.Start());
    // Alice logs in again and gets a new session, so the mail must belong to her account and not
    // to the session that wrote it.
    const auto lue = client.Get("/mail/Mail/" + id, session(client, "alice", "secret"));
    ASSERT_TRUE(lue);
    EXPECT_EQ(lue->status, 200) << "the writer's mail is still its own";
    const auto liste = client.Get("/mail/Mail", session(client, "alice", "secret"));
    ASSERT_TRUE(liste);
    EXPECT_EQ(nlohmann::json::parse(liste->body).size(), 1U);
    const auto bruno = session(client, "bruno", "autre secret");
    const auto autre = client.Get("/mail/Mail/" + id, bruno);
    ASSERT_TRUE(autre);
    EXPECT_EQ(autre->status, 404) << "and no other session's";
    // A list is filtered, not refused: bruno receives an empty array, where asking for the mail by
    // its ID gives 404.
    EXPECT_TRUE(nlohmann::json::parse(client.Get("/mail/Mail", bruno)->body).empty());
    const auto supprime = client.Delete("/mail/Mail/" + id, bruno);
    ASSERT_TRUE(supprime);
    EXPECT_EQ(supprime->status, 404);
    // This request carries no Authorization header, and gets the same status as one from the wrong
    // user.
    EXPECT_EQ(client.Get("/mail/Mail/" + id)->status, 404) << "nor a client without a session";
}

} // namespace
} // namespace ardela::session
