// The update dialog over a reference base of the test's own: its buttons for each kind of
// catalogue and installation, the notes of the newer versions, and the update itself against a
// local HTTPS server; the remote-assistance window's command, download and start.
#include "ui/support/dialogue_mise_ajour.h"

#include "data/connection/qd_session.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/platform/program_folders.h"
#include "session/login/reglages_connexion.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "support/miseajour/telechargement.h"
#include "testing/data/serveur_telechargement.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"
#include "ui/support/remote_assist_form.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ardela::ui {
namespace {

namespace fs = std::filesystem;
using ardela::data::testing::ServeurMiseAJour;
using ardela::testing::ScriptedInteraction;
using ardela::testing::SignerCertificate;
using ardela::testing::TempFolder;
using foundation::TTypeServeur;
using support::TModeInstallation;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The running version plus one of its parts, for rows that are newer than the program.
std::string Plus(int major)
{
    // Only the major part moves and only the first two parts are kept: from a running version 5.3,
    // Plus(1) gives "6.3" and Plus(2) gives "7.3". Plus(2) is therefore newer than Plus(1), and
    // both are newer than the program whatever its minor part.
    auto version = foundation::StrToVersion(foundation::TCommonArDeLa::VersionSoft());
    version[0] = static_cast<std::uint16_t>(version[0] + major);
    return std::to_string(version[0]) + "." + std::to_string(version[1]);
}

// A program that writes its arguments beside itself, so that its start can be seen.
std::string Programme()
{
    // The trace is written to "$0.lance", so its name tells which path was started and its content
    // which arguments were given: one argument X leaves "X\n", none leaves "\n". The x's sit
    // behind a #, so the shell skips them and they only make the file bigger. The closing newline
    // keeps text appended later on a line of its own, outside that comment.
    return "#!/bin/sh\necho \"$@\" > \"$0.lance\"\n#" + std::string(4096, 'x') + "\n";
}

// Waits for a file that another process creates, then returns its whole text.
std::string Attend(const fs::path& fichier)
{
    // At most 100 waits of 50 ms, about five seconds. A file that never comes does not hang the
    // test: the stream fails to open, the result is empty and the caller's comparison fails.
    for (int essai = 0; essai < 100 && !fs::exists(fichier); ++essai) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(fichier);
    std::ostringstream texte;
    texte << in.rdbuf();
    return texte.str();
}

// Each test gets an in-memory base, a local server with its own certificates and an empty
// installation folder. The download and connection settings live outside the fixture, so they are
// set here and put back to empty at the end.
class DialogueMiseAjourTest : public ::testing::Test {
protected:
    DialogueMiseAjourTest()
        : bp_(":memory:", session::CreateModelBaseParametrage("BP")), serveur_(certificats_.path())
    {
        bp_.CreateMissingTables();
        // Goes in the body because it reads the server's root address and certificate, which exist
        // only once serveur_ is built.
        Reglages(serveur_.Racine());
    }
    ~DialogueMiseAjourTest() override
    {
        // Without these two resets the next test would still see the address of a server that is
        // gone, or the contacts and command set by this one.
        support::SetReglagesTelechargement({});
        session::SetReglagesConnexion({});
    }

    void Reglages(const std::string& adresse)
    {
        // Every field is filled afresh at each call, so a test can change the address alone by
        // calling again. An empty address makes the case of an installation without an update
        // server. The public key belongs to the same certificate that the signed files are
        // published with, and CAFile names the local server's own certificate.
        support::TReglagesTelechargement reglages;
        reglages.AdresseServeur = adresse;
        reglages.AdressePageTelechargement = "https://www.exemple.fr/telechargement";
        reglages.ClePublique = SignerCertificate().Set.PublicKey;
        reglages.CAFile = serveur_.Certificat().string();
        support::SetReglagesTelechargement(reglages);
    }
    void Publie(data::TID id, const std::string& version, bool obligatoire = false, bool arret = false,
                const std::string& notes = {})
    {
        // Writes the row in the base and nothing on the server; a test that downloads must also
        // publish the file there. The two meet through the name: version "6.3" gives "ardela-6.3",
        // which the tests serve under /downloads/.
        session::TSQLMiseAjour row;
        row.ID = id;
        row.Version = version;
        row.NomFichierExe = "ardela-" + version;
        row.isObligatoire = obligatoire;
        row.MessageArret = arret;
        row.ApplicableRelease = true;
        // The row is added before its notes, which are then written against the same id. Without
        // notes of its own, a version gets a single paragraph "Version 6.3", which the order test
        // reads back.
        bp_.Add(row, true, true);
        session::TSQLMiseAjour::EditorToText(bp_, id,
                                             notes.empty() ? "<p>Version " + version + "</p>" : notes);
    }

    // The order of these members matters: certificats_ must stay above serveur_, whose constructor
    // takes its path. Members are destroyed in reverse, so the server goes before the folder that
    // holds its certificates.
    data::TSQLRestLocal bp_;
    TempFolder certificats_;
    TempFolder installation_;
    ServeurMiseAJour serveur_;
    ScriptedInteraction interaction_;
};

TEST_F(DialogueMiseAjourTest, TheButtonsFollowTheFlagsAndTheInstallation)
{
    // Each row gives the flags, the kind of installation and whether a server is set, then what
    // the dialog must show. nonActif is the expected enabled state of the refusal button: it is
    // false only for a mandatory update that can be made from here. A stop message hides the
    // update button even where a server is set, and leaves BtFermer as the way out. remarque
    // covers both Label1 and Button1.
    const struct {
        const char* nom;
        bool obligatoire;
        bool arret;
        TModeInstallation mode;
        bool serveur;
        bool miseAJour, nonMiseAJour, nonActif, fermer, remarque;
        const char* titreMiseAJour;
        const char* texteRemarque;
    } cas[] = {
        {"advised", false, false, TModeInstallation::miAutonome, true, true, true, true, false, true,
         "Mettre à jour (conseillé)", "REMARQUE : Si la mise à jour ne passe pas."},
        {"mandatory", true, false, TModeInstallation::miAutonome, true, true, true, false, false, true,
         "Mettre à jour (obligatoire)", "REMARQUE"},
        {"stop message", false, true, TModeInstallation::miAutonome, true, false, false, true, true, false,
         "", ""},
        {"installed by the packages", false, false, TModeInstallation::miPaquet, true, false, true, true,
         false, true, "",
         "Une nouvelle version est disponible : mettez à jour le logiciel par les mises à jour de votre "
         "système."},
        // the packages' user is never blocked by a button that cannot update from here
        {"mandatory, packages", true, false, TModeInstallation::miPaquet, true, false, true, true, false,
         true, "", "Une nouvelle version est disponible : mettez à jour"},
        {"no update server", false, false, TModeInstallation::miAutonome, false, false, true, true, false,
         true, "", "Une nouvelle version est disponible : réinstallez le logiciel"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // All cases share one base and reuse id 2, so the row of the case before must go first.
        bp_.Execute("DELETE FROM MiseAjour");
        Publie(2, Plus(1), c.obligatoire, c.arret);
        // Set again in each case, before the dialog is built, so that an empty address does not
        // stay for the cases after it.
        Reglages(c.serveur ? serveur_.Racine() : std::string());
        TDialogueMiseAjourArDeLa dialogue(c.mode, installation_.path());
        dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_release);
        // isVisible() is true for a child only when its window is shown as well; without show()
        // the buttons expected to be visible would all fail.
        dialogue.show();
        EXPECT_EQ(dialogue.windowTitle(), QStringLiteral("Dialogue de mise à jour"));
        EXPECT_EQ(dialogue.Plan().IDLastVersion, 2);
        EXPECT_EQ(dialogue.BtMiseAJour->isVisible(), c.miseAJour);
        EXPECT_EQ(dialogue.BtNonMiseAJour->isVisible(), c.nonMiseAJour);
        EXPECT_EQ(dialogue.BtNonMiseAJour->isEnabled(), c.nonActif);
        EXPECT_EQ(dialogue.BtFermer->isVisible(), c.fermer);
        EXPECT_EQ(dialogue.Label1->isVisible(), c.remarque);
        EXPECT_EQ(dialogue.Button1->isVisible(), c.remarque);
        // The caption and the default button are checked only where the update is offered; the
        // other rows leave the caption empty in the table.
        if (c.miseAJour) {
            EXPECT_EQ(dialogue.BtMiseAJour->text().toStdString(), c.titreMiseAJour);
            EXPECT_TRUE(dialogue.BtMiseAJour->isDefault());
        }
        if (c.remarque) {
            EXPECT_THAT(dialogue.Label1->text().toStdString(), StartsWith(c.texteRemarque));
        }
        dialogue.close();
    }
}

TEST_F(DialogueMiseAjourTest, AStopMessageIsLeftOnlyByItsButton)
{
    Publie(2, Plus(1), false, true);
    TDialogueMiseAjourArDeLa dialogue(TModeInstallation::miAutonome, installation_.path());
    dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_release);
    dialogue.show();
    // A QDialog is rejected by Escape unless it prevents it, so this key is the first way out to
    // try. The missing close button in the window's frame is the second.
    QTest::keyClick(&dialogue, Qt::Key_Escape);
    EXPECT_TRUE(dialogue.isVisible());
    EXPECT_FALSE(dialogue.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    dialogue.BtFermer->click();
    EXPECT_FALSE(dialogue.isVisible());
    // The result is a code of its own, so the caller can tell this way out from a plain refusal.
    EXPECT_EQ(dialogue.result(), TDialogueMiseAjourArDeLa::kModalFermer);
}

TEST_F(DialogueMiseAjourTest, TheNewestNotesComeFirstAndOlderRowsFollowThem)
{
    // With a running 5.3 the rows are 7.3, 6.3 and 0.1. The notes must hold the first two, newest
    // first, and leave out 0.1, which the user is already past. The file to load is that of 7.3
    // alone, without a stop at 6.3.
    Publie(3, Plus(2));
    Publie(2, Plus(1));
    Publie(1, "0.1");
    TDialogueMiseAjourArDeLa dialogue(TModeInstallation::miAutonome, installation_.path());
    dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_local);
    EXPECT_EQ(dialogue.RichView1->toPlainText().toStdString(), "Version " + Plus(2) + "\nVersion " + Plus(1));
    EXPECT_EQ(dialogue.Plan().MiseAjourACharger, "ardela-" + Plus(2));
}

TEST_F(DialogueMiseAjourTest, NotesEndingWithAListLeaveTheNextVersionOutOfIt)
{
    // The newer notes end inside a list, which is the difficult place to append to: the heading of
    // the older version could be taken in as one more list item.
    Publie(3, Plus(2), false, false, "<h3>Nouveau</h3><ul><li>FEC</li><li>Reçus</li></ul>");
    Publie(2, Plus(1), false, false, "<h3>Ancien</h3><ul><li>Pointage</li></ul>");
    TDialogueMiseAjourArDeLa dialogue(TModeInstallation::miAutonome, installation_.path());
    dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_local);
    const auto* document = dialogue.RichView1->document();
    std::vector<std::pair<std::string, bool>> blocs; // text, in a list
    // The plain text would not show whether a line is a list item, so the document is walked block
    // by block; textList() is null outside a list. Comparing the whole sequence also catches an
    // empty block left between the two versions.
    for (auto bloc = document->begin(); bloc != document->end(); bloc = bloc.next()) {
        blocs.emplace_back(bloc.text().toStdString(), bloc.textList() != nullptr);
    }
    const std::vector<std::pair<std::string, bool>> attendus = {
        {"Nouveau", false}, {"FEC", true}, {"Reçus", true}, {"Ancien", false}, {"Pointage", true}};
    EXPECT_EQ(blocs, attendus);
}

TEST_F(DialogueMiseAjourTest, AFailedUpdateSaysSoWithItsCodeAndStartsNothing)
{
    // The address given here must come back in the failure message, which takes its contact from
    // the connection settings.
    session::TReglagesConnexion contacts;
    contacts.EmailAssistance = "assistance@exemple.fr";
    session::SetReglagesConnexion(contacts);
    Publie(2, Plus(1));
    // the file is on the server, its signature is not
    serveur_.Publie("/downloads/ardela-" + Plus(1), Programme());
    TDialogueMiseAjourArDeLa dialogue(TModeInstallation::miAutonome, installation_.path());
    dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_release);
    EXPECT_FALSE(dialogue.MetAJour());
    ASSERT_EQ(interaction_.asked().size(), 1U);
    const auto& message = interaction_.asked().front().text;
    EXPECT_THAT(message, StartsWith("Le téléchargement n'a pas réussi.\rVous pouvez : \r"));
    EXPECT_THAT(message, HasSubstr("depuis l'adresse https://www.exemple.fr/telechargement\r"));
    EXPECT_THAT(message, HasSubstr("Contacter l'assistance sur assistance@exemple.fr\r"));
    // The program itself is served, so the 404 can only come from its signature: a file that
    // cannot be checked counts as a failed download.
    EXPECT_THAT(message, EndsWith("Le code erreur est 404"));
    // Nothing may stay behind, neither the program nor a partial file that a later start could
    // pick up.
    EXPECT_TRUE(fs::is_empty(installation_.path()));
}

TEST_F(DialogueMiseAjourTest, ACheckedUpdateWaitsAsTheNewProgramAndIsStartedForItsSwap)
{
    Publie(2, Plus(1));
    serveur_.PublieSigne("/downloads/ardela-" + Plus(1), Programme(), SignerCertificate());
    TDialogueMiseAjourArDeLa dialogue(TModeInstallation::miAutonome, installation_.path());
    dialogue.ChargeMisesAJour(bp_, TTypeServeur::ts_release);
    ASSERT_TRUE(dialogue.MetAJour());
    // The download does not keep its published name: it waits in the installation folder under the
    // fixed name of the new program, and the check further down makes sure no "ardela-6.3" is left
    // beside it.
    const fs::path nouveau = installation_.path() / support::kNomNouveauProgramme;
    // The trace stands beside the new program, which proves that this copy was started and not
    // another one. Its single argument tells the new program that it is started in the middle of
    // an update.
    EXPECT_EQ(Attend(fs::path(nouveau.string() + ".lance")), "MiseAJourEnCours\n");
    EXPECT_TRUE(support::SignatureEditeurValide(nouveau));
    EXPECT_FALSE(fs::exists(installation_.path() / ("ardela-" + Plus(1))));
    // A successful update asks and reports nothing.
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(DialogueMiseAjourTest, AServerOfNoKnownTypeIsToldOnlyWhereTheMakersServersAreSet)
{
    data::TQDSession session;
    session.HostName = "serveur.inconnu.test";
    // An ID of 0 means that no update is proposed. With no servers configured, an unknown host is
    // an ordinary case and stays silent.
    EXPECT_EQ(TDialogueMiseAjourArDeLa::Execute(session).ID, 0);
    EXPECT_TRUE(interaction_.asked().empty());

    foundation::TReglagesServeurs serveurs;
    // Now a production host is known and the session's host is not it, so the same call must tell
    // the user, still returning ID 0.
    serveurs.production = {"bases.exemple.fr"};
    foundation::TCommonArDeLa::SetReglages(serveurs);
    EXPECT_EQ(TDialogueMiseAjourArDeLa::Execute(session).ID, 0);
    // Put back before the assertions, because a failing ASSERT leaves the test at once and the
    // fixture does not reset these settings.
    foundation::TCommonArDeLa::SetReglages({});
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked().front().text,
              "Type de serveur inconnu : Contactez l'assistance (Ecran \"TProposeMiseAjourArDeLa\")");
}

// The remote-assistance window with the user's data in a folder of the test's own.
class AssistanceTest : public DialogueMiseAjourTest {
protected:
    // env_ is a member, so ARDELA_HOME is already set when this body runs and the program's
    // folders are made under home_. The destructor's body runs before the members go, so the
    // folders are closed while the variable still points there.
    AssistanceTest() { foundation::InitialiseDossiersProgramme(); }
    ~AssistanceTest() override { foundation::FinaliseDossiersProgramme(); }

    // Must stay above env_, which takes its path.
    TempFolder home_;
    ardela::testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
};

TEST_F(AssistanceTest, TheOrganisationsCommandRunsWithItsArgumentsAndNoShell)
{
    session::TReglagesConnexion reglages;
    // A name that a shell would cut at the semicolon into two commands. Passed as one argument, it
    // makes touch create a single file called "a;touch b".
    const fs::path cible = installation_.path() / "a;touch b";
    reglages.CommandeAssistance = {"touch", cible.string()};
    session::SetReglagesConnexion(reglages);
    TRemoteAssistForm fenetre;
    EXPECT_EQ(fenetre.Mode(), TRemoteAssistForm::TMode::Commande);
    fenetre.Continuer();
    // Used only to wait, since touch runs in a process of its own; its file is empty and the text
    // returned is of no interest.
    Attend(cible);
    EXPECT_TRUE(fs::exists(cible));
    EXPECT_FALSE(fs::exists(installation_.path() / "b"));
    EXPECT_TRUE(interaction_.asked().empty());

    // A command that cannot be started must give a message instead of failing silently. A new
    // window is opened for it after the settings are changed.
    reglages.CommandeAssistance = {(installation_.path() / "absent").string()};
    session::SetReglagesConnexion(reglages);
    TRemoteAssistForm absente;
    absente.Continuer();
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_THAT(interaction_.asked().back().text,
                StartsWith("Erreur: Il semblerait que le fichier d'assistance ne soit pas présent"));
}

TEST_F(AssistanceTest, TheMakersToolIsDownloadedCheckedAndStartedUnderItsOwnName)
{
    // No command is set in this test, so the window falls back to downloading the tool from the
    // update server.
    serveur_.PublieSigne("/ArdelaAssistance.exe", Programme(), SignerCertificate());
    TRemoteAssistForm fenetre;
    ASSERT_EQ(fenetre.Mode(), TRemoteAssistForm::TMode::Telechargement);
    const fs::path outil = fs::path(foundation::DossierUserData()) / "ArdelaAssistance.exe";
    EXPECT_EQ(fenetre.FFileName, outil);
    const fs::path lance(outil.string() + ".lance");

    fenetre.Continuer();
    // The tool is started without arguments, so the trace holds only the newline that echo writes.
    EXPECT_EQ(Attend(lance), "\n");
    EXPECT_TRUE(interaction_.asked().empty());

    // already there: started again on Yes, while it still checks
    fs::remove(lance);
    // Answers are queued before the call, because the question is asked from inside Continuer().
    interaction_.QueueAnswer(foundation::Answer::Yes);
    fenetre.Continuer();
    EXPECT_EQ(Attend(lance), "\n");
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_THAT(interaction_.asked().back().text,
                StartsWith("Il semble que vous avez déjà procédé au téléchargement"));

    // changed since: not started
    fs::remove(lance);
    // One more line is enough to break the signature made over the whole file. The count then
    // reaches 3: the question of the second start, the same question here, and the failure
    // message.
    std::ofstream(outil, std::ios::app) << "echo pirate\n";
    interaction_.QueueAnswer(foundation::Answer::Yes);
    fenetre.Continuer();
    ASSERT_EQ(interaction_.asked().size(), 3U);
    EXPECT_EQ(interaction_.asked().back().text,
              "Le téléchargement à échoué : \rContactez l'assistance (Code erreur = 96)");
    // No: fetched again, checked, started
    interaction_.QueueAnswer(foundation::Answer::No);
    fenetre.Continuer();
    EXPECT_EQ(Attend(lance), "\n");
    // Only the question was added, from 3 to 4: the changed file was still there to be asked
    // about, and the fresh copy passed its check.
    EXPECT_EQ(interaction_.asked().size(), 4U);

    // a server without the tool: its code, nothing started
    fs::remove(outil);
    fs::remove(lance);
    // The signature is now empty, so the check cannot succeed. With the local copy removed there
    // is no question to answer, and the count rises only by the failure message, from 4 to 5.
    serveur_.Publie("/ArdelaAssistance.exe.sig", "");
    fenetre.Continuer();
    ASSERT_EQ(interaction_.asked().size(), 5U);
    EXPECT_EQ(interaction_.asked().back().text,
              "Le téléchargement à échoué : \rContactez l'assistance (Code erreur = 96)");
    // A download that fails its check must not leave the tool on disk, where the next start would
    // find it as already downloaded.
    EXPECT_FALSE(fs::exists(outil));
}

} // namespace
} // namespace ardela::ui
