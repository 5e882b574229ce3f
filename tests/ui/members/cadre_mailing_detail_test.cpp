// The mailings screen in the main window on the demonstration base of a fresh local server: a
// mailing refused until complete, then saved with its body, recipients typed, attachments
// refused, added and removed, its sending requested from the server's job and the job's report
// read back, a test e-mail, and the mailing deleted with all it holds; what the screen enables.
#include "ui/members/cadre_mailing_detail.h"

#include "data/connection/qd_query.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "exchange/mailing/gere_mailing.h"
#include "server/dispatch/server_store.h"
#include "server/mailing/traitement_mailing.h"
#include "session/base/base.h"
#include "session/services/record_a_traiter.h"
#include "ui/exchange/dialogue_pick_date_time.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/reports/shipped_reports.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/window/menus_ecran.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Checks the mailing screen at two levels. The first test calls CalculeActionsMailing alone, on
// facts altered case by case. The others run the screen in the main window against a local server:
// the fixture opens it, buttons are clicked, interaction_ supplies the answers, and results are
// read back from SQL, stored files or the server's jobs. An answer has to be queued before the
// click that uses it. A sending leaves a job to the server, so tests call
// AttendsTraitementsMailing before reading the jobs.
TEST(ActionsMailing, FollowTheRightsAndTheMailing)
{
    // All the facts named here are granted and EnSaisie stays at its default, which makes this the
    // browsing state. Each case below changes only what sets it apart.
    const FaitsMailing tout{.Ajout = true,
                            .Edition = true,
                            .Suppression = true,
                            .Mailings = true,
                            .AEnvoyer = true,
                            .Envoyes = true,
                            .FichierChoisi = true};
    struct Cas {
        const char* nom;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert to this type.
        void (*change)(FaitsMailing&);
        ActionsMailing attendu;
    };
    const ActionsMailing parcours{.Nouveau = true,
                                  .Effacer = true,
                                  .AjouterFichier = true,
                                  .RetirerFichier = true,
                                  .Envoyer = true,
                                  .EnvoyerTest = true,
                                  .Imprimer = true,
                                  .EffaceContact = true,
                                  .Renvoyer = true,
                                  .Grille = true,
                                  .Pages = true};
    // Actions not named in an expected value keep their default, so each case lists just what
    // should be enabled. "No mailing yet" replaces the whole structure instead of changing one
    // fact: only the three rights survive, and the pages go off while the grid stays on.
    const std::vector<Cas> cas{
        {"browsing", [](FaitsMailing&) {}, parcours},
        {"editing: saving, files and addresses only",
         [](FaitsMailing& f) { f.EnSaisie = true; },
         {.Valider = true,
          .AjouterFichier = true,
          .RetirerFichier = true,
          .EffaceContact = true,
          .Renvoyer = true,
          .Pages = true}},
        {"nothing pending: no sending nor printing",
         [](FaitsMailing& f) { f.AEnvoyer = false; },
         {.Nouveau = true,
          .Effacer = true,
          .AjouterFichier = true,
          .RetirerFichier = true,
          .EnvoyerTest = true,
          .Renvoyer = true,
          .Grille = true,
          .Pages = true}},
        {"no mailing yet",
         [](FaitsMailing& f) { f = {.Ajout = true, .Edition = true, .Suppression = true}; },
         {.Nouveau = true, .AjouterFichier = true, .Grille = true}},
        {"a reader",
         [](FaitsMailing& f) { f.Ajout = f.Edition = f.Suppression = false; },
         {.Grille = true, .Pages = true}},
        {"adding without editing: no sending",
         [](FaitsMailing& f) { f.Edition = f.Suppression = false; },
         {.Nouveau = true,
          .AjouterFichier = true,
          .RetirerFichier = true,
          .EffaceContact = true,
          .Renvoyer = true,
          .Grille = true,
          .Pages = true}},
    };
    for (const auto& c : cas) {
        // Each case works on its own copy, so a change made by one does not reach the next.
        FaitsMailing f = tout;
        c.change(f);
        const auto a = CalculeActionsMailing(f);
        const auto& e = c.attendu;
        // Comparing field by field lets a failure name the action as well as the case. A new field
        // in ActionsMailing needs its own line here, or its value goes unchecked.
        EXPECT_EQ(a.Nouveau, e.Nouveau) << c.nom;
        EXPECT_EQ(a.Valider, e.Valider) << c.nom;
        EXPECT_EQ(a.Effacer, e.Effacer) << c.nom;
        EXPECT_EQ(a.AjouterFichier, e.AjouterFichier) << c.nom;
        EXPECT_EQ(a.RetirerFichier, e.RetirerFichier) << c.nom;
        EXPECT_EQ(a.Envoyer, e.Envoyer) << c.nom;
        EXPECT_EQ(a.EnvoyerTest, e.EnvoyerTest) << c.nom;
        EXPECT_EQ(a.Imprimer, e.Imprimer) << c.nom;
        EXPECT_EQ(a.EffaceContact, e.EffaceContact) << c.nom;
        EXPECT_EQ(a.Renvoyer, e.Renvoyer) << c.nom;
        EXPECT_EQ(a.Grille, e.Grille) << c.nom;
        EXPECT_EQ(a.Pages, e.Pages) << c.nom;
    }
}

class CadreMailingDetailTest : public LocalServerStartupTest {
protected:
    // The settings belong to the class and not to one base, so they would carry over into later
    // tests. The destructor puts empty ones back.
    CadreMailingDetailTest() { session::TBase::SetReglages({{}, "aide@editeur.fr", "asso.org", "Éditeur"}); }
    ~CadreMailingDetailTest() override
    {
        // The order matters: the window goes first so that nothing more is requested, then the
        // jobs still running are waited for, and only then are the settings cleared. All of this
        // happens before the base fixture's destructor runs.
        window_.reset();
        server::AttendsTraitementsMailing();
        session::TBase::SetReglages({});
    }

    // Opens the screen by its menu entry and returns a reference to the window's current frame.
    // That reference is good only as long as window_ exists.
    TCadreMailingDetail& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterCadreMailingDetail(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        window_->resize(1280, 860);
        QAction* menu = window_->Menus().Action("actMailing");
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreMailingDetail*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    data::TSQLRest& Rest() { return window_->Base()->RestClient(); }
    // Reads a single value as text, with the empty string as the fallback. This is why counts are
    // compared with "0" or "2" and not with numbers.
    std::string Texte(const std::string& sql)
    {
        return window_->Base()->Connection().ValueFromSQL(sql, {}, Value(std::string())).ToTextOr("");
    }
    // Questions and plain messages share one list, so this returns whichever came last. At least
    // one must have been recorded before the call.
    std::string DernierMessage() const { return interaction_.asked().back().text; }
    // A mailing saved through the screen, with its body.
    data::TID Cree(TCadreMailingDetail& ecran, const std::string& sujet)
    {
        auto& table = *ecran.Table();
        // With a mailing already present, "Nouveau" asks whether to take over its text; on an
        // empty table it asks nothing. Queuing an answer in that case would leave it for some
        // later question and make AllAnswersUsed fail.
        if (!table.IsEmpty()) {
            interaction_.QueueAnswer(foundation::Answer::No); // a text of its own
        }
        QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
        table.SetFieldValue("Sujet", Value(sujet));
        table.SetFieldValue("Expediteur", Value(std::string("tresorier@asso.org")));
        ecran.RichView1->setHtml(QStringLiteral("<p>Bonjour <b>à tous</b></p>"));
        QTest::mouseClick(ecran.BValider, Qt::LeftButton);
        EXPECT_EQ(table.State(), data::TDataSetState::dsBrowse);
        return table.FieldValue("ID").ToInt64Or(0);
    }
    // Finds the folder that contains "Serveur" by walking down from the test's home: for
    // home/a/Serveur it returns home/a. The first match wins, and the home itself is returned when
    // there is none.
    std::filesystem::path DossierServeur() const
    {
        for (const auto& entree : std::filesystem::recursive_directory_iterator(home_.path())) {
            if (entree.path().filename() == "Serveur" && entree.is_directory()) {
                return entree.path().parent_path();
            }
        }
        return home_.path();
    }

    std::unique_ptr<TEcranArDeLa> window_;
    ardela::testing::TempFolder fichiers_;
};

TEST_F(CadreMailingDetailTest, AMailingIsCompletedSavedGivenRecipientsAndFilesSentAndDeleted)
{
    auto& ecran = Ouvre();
    EXPECT_EQ(window_->EcranActif(), 15);
    auto& table = *ecran.Table();
    ASSERT_TRUE(table.IsEmpty());
    EXPECT_FALSE(ecran.BEnvoyer->isEnabled());

    // a first mailing asks nothing
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    ASSERT_EQ(table.State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(table.FieldValue("TypeMailing").ToInt64Or(-1), 2);
    EXPECT_EQ(ecran.TexteTypMailing->text().toStdString(),
              "Mailing sur des fiches de personnes et de familles (non personnalisable)");
    EXPECT_FALSE(ecran.BAjouterFichier->isEnabled()) << "files come once the mailing is saved";

    struct Refus {
        const char* sujet;
        const char* expediteur;
        const char* message;
    };
    const Refus refus[] = {
        {"", "tresorier@asso.org", "Le sujet du mailing est obligatoire : merci de le saisir"},
        {"Assemblée générale", "", "L'email de l'expéditeur n'est pas valide"},
        {"Assemblée générale", "tresorier@", "L'email de l'expéditeur n'est pas valide"},
        {"Assemblée générale", "tresorier@asso.org",
         "Le texte du mailing est obligatoire : merci de le saisir avant validation"},
    };
    // Each row passes the checks of the rows before it, which fixes their order: subject, sender,
    // then body. The body is still empty throughout, so it is what stops the fourth row. The
    // record stays in insert after each refusal, and the next row reuses it.
    for (const auto& r : refus) {
        table.SetFieldValue("Sujet", Value(std::string(r.sujet)));
        table.SetFieldValue("Expediteur", Value(std::string(r.expediteur)));
        QTest::mouseClick(ecran.BValider, Qt::LeftButton);
        EXPECT_EQ(DernierMessage(), r.message) << r.sujet << r.expediteur;
        EXPECT_EQ(table.State(), data::TDataSetState::dsInsert) << r.message;
    }
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailing"), "0");

    ecran.RichView1->setHtml(QStringLiteral("<p>Bonjour <b>à tous</b></p>"));
    EXPECT_TRUE(ecran.EditorModified());
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse);
    const data::TID id = table.FieldValue("ID").ToInt64Or(0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(table.FieldValue("Numero").ToInt64Or(0), id);
    // The body is stored apart from the row, under a name built from the ID: mailing 7 would have
    // "/MAILING/m7.rvf". The name can therefore be formed only once the ID is known.
    const auto corps =
        data::TSQLFichierTexte::GetFileContent(Rest(), "/MAILING/m" + std::to_string(id) + ".rvf");
    ASSERT_TRUE(corps);
    EXPECT_NE(corps->find("Bonjour"), std::string::npos);
    EXPECT_FALSE(ecran.EditorModified());

    // addresses typed by hand: a bad one refused, one added once
    ecran.Pages()->setCurrentIndex(2);
    interaction_.QueueInput("jean.exemple.fr");
    QTest::mouseClick(ecran.BAjouterEmail, Qt::LeftButton);
    EXPECT_EQ(DernierMessage(), "jean.exemple.fr : Email non conforme");
    interaction_.QueueInput("jean@exemple.fr");
    QTest::mouseClick(ecran.BAjouterEmail, Qt::LeftButton);
    EXPECT_EQ(ecran.AEnvoyer()->RecordCount(), 1);
    // Differs from the address already added only by its capitals, and is still refused as a
    // duplicate. The next one, "anne", brings the count to 2.
    interaction_.QueueInput("JEAN@exemple.fr");
    QTest::mouseClick(ecran.BAjouterEmail, Qt::LeftButton);
    EXPECT_EQ(DernierMessage(), "Cet email a déjà fait l'objet d'un envoi");
    interaction_.QueueInput("anne@exemple.fr");
    QTest::mouseClick(ecran.BAjouterEmail, Qt::LeftButton);
    EXPECT_EQ(ecran.AEnvoyer()->RecordCount(), 2);
    EXPECT_EQ(table.FieldValue("NbCourrielEnCoursEnvoi").ToInt64Or(0), 2) << "the counters follow";

    // attachments: a blank in the name refused, a file added once, then removed with its content
    ecran.Pages()->setCurrentIndex(0);
    // Writes a small file under the given name in the temporary folder and returns its path, ready
    // to be queued as the file the user picks.
    const auto disque = [&](const char* nom) {
        const auto chemin = fichiers_.path() / nom;
        std::ofstream(chemin) << "%PDF-1.4 convocation";
        return chemin.string();
    };
    interaction_.QueueFile(disque("Ordre du jour.pdf"));
    QTest::mouseClick(ecran.BAjouterFichier, Qt::LeftButton);
    EXPECT_EQ(DernierMessage(),
              "Les caractéres \"espace\" ne sont pas autorisés dans le nom de votre piéce jointe");
    EXPECT_EQ(ecran.ListeFichier->count(), 0);
    // The same file is offered twice, and the list must still hold one entry afterwards.
    for (int fois = 0; fois < 2; ++fois) {
        interaction_.QueueFile(disque("Convocation.pdf"));
        QTest::mouseClick(ecran.BAjouterFichier, Qt::LeftButton);
    }
    ASSERT_EQ(ecran.ListeFichier->count(), 1);
    const std::string piece = exchange::NomPieceJointe(id, "Convocation.pdf");
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(Rest(), piece), "%PDF-1.4 convocation");
    // Adding a file changes the row, so it is saved here. Sending is disabled during editing, and
    // the click on BEnvoyer below needs the row back in browse.
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    EXPECT_EQ(Texte("SELECT Fichiersjoints FROM Mailing"), "Convocation.pdf");

    // the sending at a chosen time: never before now
    window_->Base()->Utilisateur()->ListeAliasValide = "tresorier@asso.org";
    ASSERT_TRUE(ecran.BEnvoyer->isEnabled());
    interaction_.QueueAnswer(foundation::Answer::Yes);
    bool choisi = false;
    // Registered before the click, because the click returns only once the dialog is closed. The
    // flag choisi proves that the callback ran; otherwise the checks inside it could be skipped
    // unnoticed.
    WhenShown<TDialoguePickDateTime>([&](TDialoguePickDateTime& dialogue) {
        const QDateTime ouvert = QDateTime::currentDateTime();
        dialogue.Picker->setDateTime(ouvert.addDays(-2));
        EXPECT_GE(dialogue.Picker->dateTime().secsTo(ouvert), -1) << "clamped to now, not earlier";
        // secsTo counts from the picker to the opening time. A picker left two days back would
        // give about 172800 seconds, far beyond the 60 allowed.
        EXPECT_LE(std::abs(dialogue.Picker->dateTime().secsTo(ouvert)), 60);
        choisi = true;
        dialogue.accept();
    });
    QTest::mouseClick(ecran.BEnvoyer, Qt::LeftButton);
    EXPECT_TRUE(choisi);
    // The confirmation is next to last in the list, since the acknowledgement of the request was
    // recorded after it.
    const auto& question = interaction_.asked()[interaction_.asked().size() - 2];
    EXPECT_EQ(question.text, "Vous vous apprêtez à envoyer 2 emails. Souhaitez-vous continuer ?");
    // With position 0, rfind can match only at the very start, so this compares the beginning of
    // the message and leaves the rest unchecked.
    EXPECT_EQ(
        DernierMessage().rfind("La demande d'envoi de votre mailing à été enregistrée par notre serveur", 0),
        0U)
        << DernierMessage();
    const auto html = data::TSQLFichierTexte::GetFileContent(Rest(), exchange::NomCorpsHTML(id));
    ASSERT_TRUE(html);
    EXPECT_NE(html->find("Bonjour"), std::string::npos);
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(Rest(), exchange::NomCorpsTXT(id)), "");
    EXPECT_NE(Texte("SELECT DateDernierEnvoi FROM Mailing"), "");

    // a test e-mail asks neither confirmation nor time
    const auto questions = interaction_.asked().size();
    QTest::mouseClick(ecran.BEnvoyerTest, Qt::LeftButton);
    ASSERT_EQ(interaction_.asked().size(), questions + 1);
    EXPECT_EQ(DernierMessage(), "La demande d'envoi de mail test à été enregistré par notre serveur\r\n"
                                "Elle sera traité dans les minutes à venir");

    // both requests queued under the user's name, run, and their reports read back
    server::AttendsTraitementsMailing();
    const auto jobs =
        server::OuvreStoreServeur(DossierServeur())->RetrieveRows<session::TSQLATraiter>("", {});
    ASSERT_EQ(jobs.size(), 2U);
    for (const auto& job : jobs) {
        EXPECT_EQ(job.Demandeur, "marie@exemple.fr");
        const auto payload = nlohmann::json::parse(job.JSon);
        EXPECT_EQ(payload["IDMailing"], id);
        EXPECT_NE(job.Log.find("Aucun relais SMTP n'est réglé sur ce serveur : rien n'a été envoyé"),
                  std::string::npos)
            << job.Log;
    }
    // The second job is the test e-mail, marked by this flag. Reading it with a default makes an
    // absent key count as false instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(jobs[1].JSon).value("EnvoyerUniquementExpediteur", false), true);
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailingcontact WHERE Envoye"), "0")
        << "no relay is set up: nothing is marked sent";

    // Optional picture of the screen: the variable holds the path of the PNG to write, and nothing
    // is saved when it is not set.
    if (const char* capture = std::getenv("ARDELA_CAPTURE_MAILING"); capture != nullptr) {
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }

    // removing the attachment removes its content
    ecran.ListeFichier->setCurrentRow(0);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    QTest::mouseClick(ecran.BRetirerFichier, Qt::LeftButton);
    EXPECT_EQ(DernierMessage(), "Retirer le fichier \"Convocation.pdf\" ?");
    EXPECT_FALSE(data::TSQLFichierTexte::GetFileContent(Rest(), piece));
    EXPECT_EQ(ecran.ListeFichier->count(), 0);
    // Saves the list without the attachment and returns the row to browse, because deleting a
    // mailing is disabled while it is being edited.
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);

    // deleting asks first, then takes the recipients and the documents
    interaction_.QueueAnswer(foundation::Answer::No);
    QTest::mouseClick(ecran.BEffacer, Qt::LeftButton);
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailing"), "1");
    interaction_.QueueAnswer(foundation::Answer::Yes);
    QTest::mouseClick(ecran.BEffacer, Qt::LeftButton);
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailing"), "0");
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailingcontact"), "0");
    EXPECT_FALSE(data::TSQLFichierTexte::GetFileContent(Rest(), exchange::NomCorpsHTML(id)));
    // An answer left in the queue would mean that an expected question was not asked.
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// A mailing whose body cannot be stored is not stored either: the two are one write.
TEST_F(CadreMailingDetailTest, AMailingWhoseBodyCannotBeSavedIsNotSaved)
{
    auto& ecran = Ouvre();
    // The trigger rejects only file names under "/MAILING/", so other stored files can still be
    // written and the failure hits the body alone.
    window_->Base()->Connection().ExecSQL(
        "CREATE TRIGGER CorpsRefuse BEFORE INSERT ON FichierTexte WHEN NEW.nomfichier LIKE '/MAILING/%' "
        "BEGIN SELECT RAISE(ABORT, 'corps refusé'); END",
        {});
    auto& table = *ecran.Table();
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    table.SetFieldValue("Sujet", Value(std::string("Assemblée générale")));
    table.SetFieldValue("Expediteur", Value(std::string("tresorier@asso.org")));
    ecran.RichView1->setHtml(QStringLiteral("<p>Bonjour</p>"));
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    // A row written separately from its body would remain and give "1" here. Both counts at zero
    // show that the failed body took the mailing back with it.
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailing"), "0");
    EXPECT_EQ(Texte("SELECT count(*) FROM FichierTexte WHERE nomfichier LIKE '/MAILING/%'"), "0");
}

TEST_F(CadreMailingDetailTest, ANewMailingTakesTheTextAndSenderOfTheCurrentOneOrNothingOnCancel)
{
    auto& ecran = Ouvre();
    const data::TID premier = Cree(ecran, "Vœux");
    auto& table = *ecran.Table();

    // Cancel differs from No: it gives up the new mailing altogether, whereas No starts one with
    // an empty text.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    EXPECT_EQ(table.State(), data::TDataSetState::dsBrowse) << "cancel stops silently";

    interaction_.QueueAnswer(foundation::Answer::Yes);
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    EXPECT_EQ(DernierMessage(), "Voulez-vous reprendre le texte du mailing actuellement sélectionné ?");
    ASSERT_EQ(table.State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(table.FieldValue("Expediteur").ToTextOr(""), "tresorier@asso.org");
    EXPECT_TRUE(ecran.RichView1->toPlainText().contains(QStringLiteral("Bonjour")));
    // The sender and the text are taken over, and the subject is given here before saving, as one
    // is required.
    table.SetFieldValue("Sujet", Value(std::string("Relance")));
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse);
    const data::TID second = table.FieldValue("ID").ToInt64Or(0);
    ASSERT_NE(second, premier);
    // The copied body is read under the second mailing's ID, which shows that it was stored again
    // and is not shared with the first.
    const auto corps =
        data::TSQLFichierTexte::GetFileContent(Rest(), "/MAILING/m" + std::to_string(second) + ".rvf");
    ASSERT_TRUE(corps) << "the text taken over is the new mailing's own";
    EXPECT_NE(corps->find("Bonjour"), std::string::npos);

    // "Annuler" goes back to the mailing current before "Nouveau"
    table.Locate("ID", {Value(premier)});
    interaction_.QueueAnswer(foundation::Answer::No);
    QTest::mouseClick(ecran.BNouveau, Qt::LeftButton);
    EXPECT_TRUE(ecran.RichView1->toPlainText().isEmpty());
    QTest::mouseClick(ecran.BAnnuler, Qt::LeftButton);
    EXPECT_EQ(table.State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(table.FieldValue("ID").ToInt64Or(0), premier);
    // Still the two saved mailings: the cancelled one left no row behind.
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailing"), "2");
}

TEST_F(CadreMailingDetailTest, ASenderOutsideTheAllowedDomainsSendsNothing)
{
    auto& ecran = Ouvre();
    Cree(ecran, "Vœux");
    auto& table = *ecran.Table();
    table.Edit();
    // Replaces the valid sender that Cree stored. The address is well formed, so saving accepts it
    // and the refusal comes only at the sending.
    table.SetFieldValue("Expediteur", Value(std::string("rose@gmail.com")));
    QApplication::processEvents();
    QTest::mouseClick(ecran.BValider, Qt::LeftButton);
    // Sending is enabled only when a recipient is pending, so one is added first; otherwise the
    // click on BEnvoyer would do nothing.
    interaction_.QueueInput("rose@exemple.fr");
    ecran.Pages()->setCurrentIndex(2);
    QTest::mouseClick(ecran.BAjouterEmail, Qt::LeftButton);
    ASSERT_EQ(ecran.AEnvoyer()->RecordCount(), 1) << DernierMessage();
    ASSERT_EQ(table.State(), data::TDataSetState::dsBrowse) << DernierMessage();
    ASSERT_TRUE(ecran.BEnvoyer->isEnabled());
    QTest::mouseClick(ecran.BEnvoyer, Qt::LeftButton);
    EXPECT_EQ(DernierMessage().rfind("Afin de rendre les remises de mails plus acceptables", 0), 0u);
    // Waiting first, then finding no job in the server's store, shows that the refusal came before
    // anything was queued.
    server::AttendsTraitementsMailing();
    EXPECT_TRUE(
        server::OuvreStoreServeur(DossierServeur())->RetrieveRows<session::TSQLATraiter>("", {}).empty());
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

// The letters and labels of the paper recipients of one mailing, through the shipped reports;
// the letters then marked sent on request, the e-mails left to the server.
TEST_F(CadreMailingDetailTest, TheLettersAndLabelsShowThePaperRecipientsOfTheMailingAlone)
{
    // Records the previews instead of leaving them to a window. Each report adds one to apercus,
    // so the size tells how many were made and back() is the latest.
    testing::RenduEnregistreur rendu;
    auto& ecran = Ouvre();
    const data::TID autre = Cree(ecran, "Vœux");
    const data::TID id = Cree(ecran, "Assemblée générale");
    // Two paper recipients go to the mailing under test and one to the other mailing, whose text
    // must not appear. They are written straight to the base, without the screen's buttons.
    for (const auto& [mailing, adresse] : std::vector<std::pair<data::TID, std::string>>{
             {id, "Mme Anne Roux\r\n5 rue Haute\r\n69001 Lyon"},
             {id, "M. Paul Petit\r\n1 place Basse\r\n38000 Grenoble"},
             {autre, "M. Autre Mailing\r\nNice"}}) {
        data::TSQLMailingcontact contact;
        contact.NumeroMailing.value = mailing;
        contact.Adresse = adresse;
        Rest().Add(contact);
    }
    // A recipient with an e-mail and no postal address: it must get neither label nor letter, and
    // must stay pending.
    exchange::AjouteContactMailing(Rest(), 1, id, {}, {}, "jean@exemple.fr", {});
    auto& table = *ecran.Table();
    // The rows were added behind the screen's back, so the table is read again, placed on the
    // wanted mailing, and the pending events are run to let the lists follow.
    table.Refresh();
    table.Locate("ID", {Value(id)});
    QApplication::processEvents();

    // Joins the texts of all pages of the latest preview, one per line, so that a search does not
    // depend on the page where a recipient falls.
    const auto textes = [&] {
        std::string tout;
        for (const auto& page : testing::RenduEnregistreur::Textes(rendu.apercus.back())) {
            for (const auto& t : page) {
                tout += t + "\n";
            }
        }
        return tout;
    };
    interaction_.QueueAnswer(foundation::Answer::No);
    QTest::mouseClick(ecran.BEtiquette, Qt::LeftButton);
    ASSERT_EQ(rendu.apercus.size(), 1U) << DernierMessage();
    EXPECT_NE(textes().find("Mme Anne Roux"), std::string::npos) << textes();
    EXPECT_NE(textes().find("M. Paul Petit"), std::string::npos);
    EXPECT_EQ(textes().find("Autre Mailing"), std::string::npos) << "another mailing's recipient";
    EXPECT_EQ(textes().find("jean@exemple.fr"), std::string::npos) << "an e-mail gets no label";
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailingcontact WHERE Envoye"), "0") << "not marked on No";
    // The date of the last sending is set even though the answer was No: that answer decides only
    // whether the recipients are marked.
    EXPECT_NE(Texte("SELECT DateDernierEnvoi FROM Mailing WHERE ID=" + std::to_string(id)), "");

    // The letters are still pending because the labels were not marked as sent, so printing is
    // still allowed.
    ASSERT_TRUE(ecran.BImprimer->isEnabled());
    interaction_.QueueAnswer(foundation::Answer::Yes);
    QTest::mouseClick(ecran.BImprimer, Qt::LeftButton);
    ASSERT_EQ(rendu.apercus.size(), 2U) << DernierMessage();
    EXPECT_EQ(DernierMessage(), "Marquer ces lettres comme envoyées ?");
    const std::string lettres = textes();
    EXPECT_NE(lettres.find("Mailing n° " + std::to_string(id)), std::string::npos) << lettres;
    EXPECT_EQ(lettres.find("Mailing n° " + std::to_string(autre)), std::string::npos)
        << "the letters read this mailing alone";
    EXPECT_EQ(
        Texte("SELECT count(*) FROM Mailingcontact WHERE Envoye AND NumeroMailing=" + std::to_string(id)),
        "2");
    // Of the four recipients, the two letters of this mailing are now marked, which leaves two.
    EXPECT_EQ(Texte("SELECT count(*) FROM Mailingcontact WHERE NOT Envoye"), "2")
        << "the e-mail and the other mailing's letter wait";
    // The list of sent recipients is refreshed through the event loop, so the events are run
    // before it is counted.
    QApplication::processEvents();
    EXPECT_EQ(ecran.Envoyes()->RecordCount(), 2);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

} // namespace
} // namespace ardela::ui
