// What the main window does itself on the local server where a server with a web portal would
// do it: the backup of the open base and its restore, the audit trail.
#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_action.h"
#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/files/file_util.h"
#include "server/directory/directory_services.h"
#include "server/directory/verificateur.h"
#include "server/dispatch/server_store.h"
#include "session/base/base.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/users/utilisateurs_locaux.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/session/session_builders.h"
#include "ui/data/fenetre_piste_audit.h"
#include "ui/data/record_change_frame.h"
#include "ui/foundation/run_handler.h"
#include "ui/session/connection_dialog.h"
#include "ui/session/fenetre_droits_utilisateurs.h"
#include "ui/session/fenetre_options_base.h"
#include "ui/session/local_server_login.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/gestion_creation_base.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Drives the main window through its own menu actions and checks the outcome in the dialogs
// recorded by the scripted interaction, in the audit trail and in the files reopened beside the
// program. Each test begins with Ouvre, queues the answers in the order the dialogs will ask for
// them, triggers an action or calls a window's method, then reads the last message. Handlers for
// modal windows have to be registered before the call that shows them, since that call returns
// only once the window is closed. Tests that log in anew release the shared window first.
constexpr const char* kLogon = "marie@exemple.fr";
// Exactly 12 characters, the least that the refusal "au moins 12 caractères" allows. It is typed
// again wherever a menu asks for a second identification.
constexpr const char* kMotDePasse = "mot de passe";

class ActionsLocalesTest : public LocalServerStartupTest {
protected:
    // The window goes while the inherited home_ and interaction_ still exist, so whatever it does
    // on closing finds them there.
    ~ActionsLocalesTest() override { window_.reset(); }

    // The reference returned is valid until window_ is reset or Ouvre is called again.
    TEcranArDeLa& Ouvre()
    {
        // The frames are registered before the move: the window takes the factory over, and
        // nothing can be added through this variable afterwards.
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo(kLogon, kMotDePasse, std::move(fabrique));
        return *window_;
    }

    // Gives the text of the latest recorded request of whatever kind, file choices included, or an
    // empty string before the first one. It is a copy, so it stays good when more dialogs are
    // recorded.
    std::string DernierMessage() const
    {
        return interaction_.asked().empty() ? std::string() : interaction_.asked().back().text;
    }

    // The sectors' names in the demonstration base's file, read beside the program.
    std::vector<std::string> SecteursDuFichier() const
    {
        // A store of its own on the file shows what was really written, and still works once the
        // window has closed its base, as it does after a restore.
        data::TSQLRestLocal fichier((Bases() / "demo.S3DB").string(), data::CreateModelArdela("demo"), true);
        std::vector<std::string> noms;
        for (const auto& secteur :
             fichier.RetrieveRows<data::TSQLSecteur>("ID>?", {Value(std::int64_t{0})})) {
            noms.push_back(secteur.Nom);
        }
        return noms;
    }

    // Null until Ouvre. Tests that open the login again reset it first, so that two windows do not
    // hold the same base.
    std::unique_ptr<TEcranArDeLa> window_;
};

// Only visibility is checked and nothing is triggered. The expectations do not stop the test, so
// one hidden entry does not mask the state of the next ones.
TEST_F(ActionsLocalesTest, TheMenusOfferTheLocalWorkAndHideWhatTheProgramCannotDo)
{
    auto& window = Ouvre();
    auto& menus = window.Menus();
    for (const char* nom :
         {"ActionSauveEnLigne", "ActionRestaureSauvegarde", "AdminPisteAudit", "ActionFaireArchiveFiscal"}) {
        EXPECT_TRUE(menus.Action(nom)->isVisible()) << nom;
    }
    EXPECT_FALSE(menus.Action("ActionMessageAssistance")->isVisible());
}

// Two sectors mark the moment of the backup: "Annexe" is added before it and "Après la sauvegarde"
// after it. A true restore brings back the first and loses the second; the refused and cancelled
// restores in between must leave the same base object open.
TEST_F(ActionsLocalesTest, TheBackupOfTheOpenBaseIsRestoredAllOrNothing)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    ardela::testing::AddSector(base->RestClient(), "Annexe");
    const auto fichier = home_.path() / "sauvegarde";
    // The queued name has no extension. The window has to add ".ardela" itself, which is why the
    // file looked for below differs from the answer given.
    interaction_.QueueFile(fichier.string());
    window.Menus().Action("ActionSauveEnLigne")->trigger();
    const auto sauvegarde = home_.path() / "sauvegarde.ardela";
    ASSERT_TRUE(std::filesystem::is_regular_file(sauvegarde)) << "the backup takes its extension";
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("est enregistrée dans"));
    // Exactly one row: the backup writes its event once, and opening the base or adding a sector
    // writes none under this code.
    EXPECT_EQ(base->Connection()
                  .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Code=:Code",
                                {Value(std::int64_t{230})}, Value(std::int64_t{0}))
                  .ToInt64(),
              1)
        << "the backup is in the trail";
    ardela::testing::AddSector(base->RestClient(), "Après la sauvegarde");

    // what is no backup of this base is refused, and the base stays open as it is
    const auto texte = home_.path() / "texte.ardela";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // restore reads it.
    std::ofstream(texte) << "pas une sauvegarde";
    const auto autre = home_.path() / "autre.ardela";
    {
        // the same tables under another base's name
        auto archive = base->CreateSauvegardeObj(autre.string(), {}, "Autre", {});
        // Both the name and the SUID differ from those of the open base, while the archive itself
        // is complete and readable. The refusal can then only come from its identity.
        archive->AddInformation("SUID", Value("autre"));
        ASSERT_TRUE(archive->Sauvegarde(true));
    }
    struct Cas {
        const char* Nom;
        std::filesystem::path Fichier;
        const char* Message;
    };
    // The second fragment is also contained in the first message, so the missing file is only
    // required to be told as no backup, not in one exact wording.
    for (const Cas& cas : {Cas{"a text", texte, "n'est pas une sauvegarde de base lisible"},
                           Cas{"a missing file", home_.path() / "absent.ardela", "n'est pas une sauvegarde"},
                           Cas{"another base's", autre, "pas celle de la base ouverte"}}) {
        SCOPED_TRACE(cas.Nom);
        // Only the file is answered. No answer to the confirmation is queued, because the refusal
        // is expected before that question.
        interaction_.QueueFile(cas.Fichier.string());
        window.Menus().Action("ActionRestaureSauvegarde")->trigger();
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr(cas.Message));
        // Pointers are compared: the base must be the very same object, not one closed and opened
        // again.
        EXPECT_EQ(window.Base(), base);
    }
    // given up at the question: nothing changes
    interaction_.QueueFile(sauvegarde.string());
    // The answer is used by the question that follows the file choice, so this file has passed the
    // checks that stopped the three others.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    window.Menus().Action("ActionRestaureSauvegarde")->trigger();
    EXPECT_EQ(window.Base(), base);

    interaction_.QueueFile(sauvegarde.string());
    interaction_.QueueAnswer(foundation::Answer::Ok);
    // Taken just before the trigger to find the dialogs by position. If avant is 10, entry 10 is
    // the file choice and entry 11 the question, so the list needs at least 12 entries before
    // entry 11 is read.
    const auto avant = interaction_.asked().size();
    window.Menus().Action("ActionRestaureSauvegarde")->trigger();
    // From here on `base` points to a closed base and must not be used. What follows reads the
    // file through SecteursDuFichier.
    EXPECT_EQ(window.Base(), nullptr) << "the base is closed, its memory being of the replaced file";
    ASSERT_GT(interaction_.asked().size(), avant + 1);
    EXPECT_THAT(interaction_.asked()[avant + 1].text, ::testing::ContainsRegex("du [0-9/]+ [0-9:]+\\.\n"))
        << "the backup's time to the second";
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("a été restaurée"));
    const auto secteurs = SecteursDuFichier();
    // The two expectations go together: the first alone would also pass if nothing had been
    // restored, the second alone if the base had come back empty.
    EXPECT_THAT(secteurs, ::testing::Contains("Annexe"));
    EXPECT_THAT(secteurs, ::testing::Not(::testing::Contains("Après la sauvegarde")));
}

// A backup of this base whose script does more than a dump: the treasurer is told which table
// and why, and the base's file keeps everything it held.
TEST_F(ActionsLocalesTest, ARestoreRefusedByItsScriptsNamesThemAndKeepsTheBase)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    const auto piege = home_.path() / "piege.ardela";
    const auto ailleurs = home_.path() / "ailleurs.s3db";
    {
        // The archive bears the open base's own name, so it passes the identity check and the
        // refusal has to come from the running of its scripts.
        auto archive = base->CreateSauvegardeObj(piege.string(), {}, base->NomBase(), {});
        // The hook runs once the temporary directory exists and before the files are packed. A
        // script written there is only packed if its path is also added to Liste.
        archive->BeforeCompress = [&](data::TSauvegardeSQL& s) {
            const auto script = std::filesystem::path(s.TempDir()) / "ZZPiege.sql";
            // SQLite creates the file named by ATTACH when it does not exist, so the absence of
            // `ailleurs` at the end proves that the statement never ran.
            std::ofstream(script) << "ATTACH DATABASE '" << ailleurs.string() << "' AS v;\n";
            s.Liste()->push_back(script.string());
        };
        ASSERT_TRUE(archive->Sauvegarde(true));
    }
    // Added after the archive was made, hence not in it. Finding this sector afterwards shows that
    // the base's file was not replaced.
    ardela::testing::AddSector(base->RestClient(), "Après la sauvegarde");
    interaction_.QueueFile(piege.string());
    // The confirmation is asked and accepted here: unlike a file that is no backup, this one is
    // refused only when its scripts are run.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    window.Menus().Action("ActionRestaureSauvegarde")->trigger();
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("la base n'a pas été modifiée"));
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("\"ZZPiege.sql\""));
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("Instruction refusée dans une restauration (ATTACH)"));
    EXPECT_THAT(SecteursDuFichier(), ::testing::Contains("Après la sauvegarde"));
    EXPECT_FALSE(std::filesystem::exists(ailleurs));
    // The restore must also leave no working file beside the bases when it fails halfway. The
    // check goes by file name, over the whole directory.
    for (const auto& entree : std::filesystem::directory_iterator(Bases())) {
        EXPECT_FALSE(foundation::EstFichierTemporaireEcriture(entree.path().filename().string()))
            << "a scratch base left: " << entree.path();
    }
}

TEST_F(ActionsLocalesTest, TheBackupAndTheRestoreNeedTheirRights)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    auto& rest = base->RestClient();
    // Each row is taken by copy, changed and written back, so the user loses his administration
    // rights on every sector while his other rights stay.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // The rows were changed underneath the user's context, so it is refreshed before the menus
    // consult it.
    base->ContexteUtilisateur().UpdateContexte();
    for (const char* nom : {"ActionSauveEnLigne", "ActionRestaureSauvegarde", "AdminPisteAudit"}) {
        SCOPED_TRACE(nom);
        const auto avant = interaction_.asked().size();
        window.Menus().Action(nom)->trigger();
        // One dialog more and no other: had the action gone on after the refusal, a file choice or
        // another question would have been recorded too.
        ASSERT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, no file asked";
        EXPECT_NE(interaction_.asked().back().kind, ScriptedInteraction::Kind::FileChoice);
    }
}

TEST_F(ActionsLocalesTest, TheAuditTrailShowsTheHistoryOfTheRecordOfTheEventPicked)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    data::TSQLSecteur secteur;
    secteur.Nom = "Annexe";
    const auto id = base->RestClient().Add(secteur);
    // The event is written apart from the row and after it, since the history checked below has to
    // lead back to the id that Add returned.
    base->PisteAudit()->RecordAdd("Secteur", secteur, {});
    // Built after the event is recorded, so that its list already holds it.
    TFenetrePisteAudit fenetre(*base, &window);
    ASSERT_GT(fenetre.Evenements->rowCount(), 0) << "at least the opening of the base";
    // Stays at -1 when no event names the table, which the assertion after the loop catches before
    // the value serves as a row number.
    int ligne = -1;
    for (int i = 0; i < fenetre.Evenements->rowCount(); ++i) {
        if (fenetre.Evenements->item(i, 3)->text().contains(QStringLiteral("Secteur"))) {
            ligne = i;
            break;
        }
    }
    ASSERT_GE(ligne, 0) << "the sector's addition is in the trail";
    // Changing the current cell is enough to fill the history, as a click of the user would.
    fenetre.Evenements->setCurrentCell(ligne, 0);
    EXPECT_EQ(fenetre.Historique->TableName(), "Secteur");
    EXPECT_EQ(fenetre.Historique->id(), id);
    // the menu opens it modally, after its right
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        // Runs inside the event loop of the modal window, because the trigger below does not
        // return before that window closes. The visibility test leaves out `fenetre`, which is
        // built but never shown.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<TFenetrePisteAudit*>(w); d != nullptr && d->isVisible()) {
                d->reject();
            }
        }
    });
    window.Menus().Action("AdminPisteAudit")->trigger();
    // Exactly one: building `fenetre` directly wrote no such event, only the opening through the
    // menu did.
    const auto acces = base->Connection().ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Code=:Code",
                                                       {Value(std::int64_t{900})}, Value(std::int64_t{0}));
    EXPECT_EQ(acces.ToInt64(), 1) << "the reading of the trail is in the trail";
}

// No mail goes from the local server: the test runs at once and its result is told; a row
// changed behind the program's back is found, named by its table, and written in the trail.
TEST_F(ActionsLocalesTest, TheIntegrityTestRunsAtOnceAndTellsWhatItFound)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    // Queries again at each call. Launches and defects are counted under the same code, so the
    // expectations compare differences and not absolute numbers.
    const auto defauts = [&] {
        return base->Connection()
            .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Code=:Code", {Value(std::int64_t{90})},
                          Value(std::int64_t{0}))
            .ToInt64();
    };
    const auto avant = defauts();
    window.Menus().Action("actTestModifEcriture")->trigger();
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("aucun défaut n'a été trouvé"));
    EXPECT_THAT(DernierMessage(), ::testing::Not(::testing::HasSubstr("mail")));
    EXPECT_GT(defauts(), avant) << "the launch is in the trail";

    {
        // changed in the file, as a tool beside the program would
        data::TSQLRestLocal fichier((Bases() / "demo.S3DB").string(), data::CreateModelArdela("demo"), true);
        // The write goes through another store, so the program does not see it happen. The
        // subquery picks a single row, whence the "1 enregistrement(s)" expected below. The block
        // ends before the second run, closing that store.
        fichier.DB().Execute(
            "UPDATE PisteAudit SET Intitule='changé' WHERE ID=(SELECT min(ID) FROM PisteAudit)");
    }
    // Counted again, because the first run has already added its own row.
    const auto lancement = defauts();
    window.Menus().Action("actTestModifEcriture")->trigger();
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("a trouvé des défauts"));
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("PisteAudit : 1 enregistrement(s)"));
    // At least two more rows than before the second run. With 3 before, 4 would only account for
    // the launch, and 5 are needed for the launch and the defect.
    EXPECT_GT(defauts(), lancement + 1) << "the launches and the defect are in the trail";
}

// The local server's own check of a logon's password, as the next login makes it.
bool Accepte(const std::filesystem::path& bases, const std::string& logon, const std::string& password)
{
    // The directory is opened anew at each call, so the answer rests on what is stored at that
    // moment and not on what the window remembers.
    data::TSQLRestLocal annuaire((bases / "ardela.S3DB").string(), data::CreateDirectoryModel("root"), true);
    // The check receives the token built from logon and password, not the password itself.
    return server::AccepteConnexion(annuaire, bases, logon, server::JetonDeConnexion(logon, password));
}

// Follows one added user from the refused attempts to a changed password. The steps depend on each
// other: the new user stays the current item of the list, and the rights and the password apply to
// that item.
TEST_F(ActionsLocalesTest, ASecondUserIsAddedGivenRightsPerSectorAndANewPassword)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    EXPECT_TRUE(window.Menus().Action("actGestionDroit1")->isVisible());
    TFenetreDroitsUtilisateurs fenetre(*base, &window);
    ASSERT_EQ(fenetre.Utilisateurs->count(), 1);
    EXPECT_TRUE(fenetre.Admin[0]->isChecked()) << "the first user manages the users";

    constexpr const char* kPaul = "paul@exemple.fr";
    constexpr const char* kMotDePassePaul = "douze caracteres";
    struct Refus {
        const char* Nom;
        const char* Logon;
        const char* MotDePasse;
        const char* Confirmation;
        const char* Message;
    };
    // Each case breaks one rule only. "court" has 5 characters but is confirmed correctly; the two
    // differing passwords are both long enough; the last case has a good password, so only the
    // logon can be at fault.
    for (const Refus& cas :
         {Refus{"a short password", kPaul, "court", "court", "au moins 12 caractères"},
          Refus{"two passwords", kPaul, kMotDePassePaul, "autre chose encore", "pas identiques"},
          Refus{"a user already there", kLogon, kMotDePassePaul, kMotDePassePaul, "existe déjà"}}) {
        SCOPED_TRACE(cas.Nom);
        // The dialogs ask for the logon, the password and its confirmation, in this order.
        interaction_.QueueInput(cas.Logon);
        interaction_.QueueInput(cas.MotDePasse);
        interaction_.QueueInput(cas.Confirmation);
        // RunHandler turns the refusal into a told message, as for a click. The successful call
        // further down is made directly, so that an exception there would fail the test.
        RunHandler([&] { fenetre.AjouteUtilisateur(); });
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr(cas.Message));
        EXPECT_EQ(fenetre.Utilisateurs->count(), 1);
    }
    interaction_.QueueInput(kPaul);
    interaction_.QueueInput(kMotDePassePaul);
    interaction_.QueueInput(kMotDePassePaul);
    fenetre.AjouteUtilisateur();
    ASSERT_EQ(fenetre.Utilisateurs->count(), 2);
    EXPECT_EQ(fenetre.Utilisateurs->currentItem()->text().toStdString(), kPaul);
    EXPECT_FALSE(fenetre.Compta[0]->isChecked()) << "no right until given";
    EXPECT_TRUE(Accepte(Bases(), kPaul, kMotDePassePaul));

    // reading the accounts on the principal sector
    fenetre.Compta[0]->setChecked(true);
    // Ticking the box changes the window alone; the row is written by this call.
    fenetre.EnregistreDroits();
    // The visible text of the item is the logon, while its user data hold the SUID by which the
    // rights are filed.
    const auto suid = fenetre.Utilisateurs->currentItem()->data(Qt::UserRole).toString().toStdString();
    const auto droits = base->RestClient().RetrieveRows<data::TSQLDroitsSecteur>(
        "SUIDUtilisateurBase=? AND Secteur=?", {Value(suid), Value(std::int64_t{1})});
    ASSERT_EQ(droits.size(), 1u);
    // The whole set is compared, so a right granted beyond the one ticked would fail as well.
    EXPECT_EQ(droits.front().DroitsCompta, data::TDroitsCompta{data::TDroitCompta::dcLecture});
    EXPECT_TRUE(droits.front().DroitsAdmin.Empty());

    // a new password: the old one no longer opens
    constexpr const char* kNouveau = "un nouveau mot de passe";
    // Two answers only: the logon is not asked again, the user being the current item.
    interaction_.QueueInput(kNouveau);
    interaction_.QueueInput(kNouveau);
    fenetre.NouveauMotDePasse();
    EXPECT_TRUE(Accepte(Bases(), kPaul, kNouveau));
    EXPECT_FALSE(Accepte(Bases(), kPaul, kMotDePassePaul));

    // the base's own journal: the user added, his rights changed, his password changed, each
    // under the manager who did it
    std::vector<std::string> journal;
    // Filtered on the manager's logon, so an entry written under the added user's name would be
    // missing here.
    for (const auto& ligne : base->RestClient().RetrieveRows<data::TSQLPisteAudit>(
             "CreatedUser=? AND Action=? AND CodeDetail IN ('a','b','c')",
             {Value(kLogon), Value(data::ActionClassName(data::TPAUserServeur::StaticClass()))})) {
        journal.push_back(ligne.CodeDetail);
    }
    // The exact list also shows that the three refused additions left no entry: one addition, one
    // change of rights, one change of password, in the order they were made.
    EXPECT_EQ(journal, (std::vector<std::string>{"c", "a", "b"}));

    // the manager cannot take his own right to manage the users
    fenetre.Utilisateurs->setCurrentRow(fenetre.Utilisateurs->item(0)->text().toStdString() == kLogon ? 0
                                                                                                      : 1);
    // The manager's own item is current at this point, so this is his box. Unticking it is
    // allowed; the refusal comes when the rights are saved.
    fenetre.Admin[0]->setChecked(false);
    RunHandler([&] { fenetre.EnregistreDroits(); });
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("Vous ne pouvez pas vous retirer le droit"));
}

// Calls the services directly, with no window or menu in between. The user's context is not
// refreshed after the rows change, unlike in the test of the menus.
TEST_F(ActionsLocalesTest, TheServerRefusesTheUserServicesToWhoCannotManageTheUsers)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    auto& rest = base->RestClient();
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // whatever the window shows, the services themselves refuse
    EXPECT_THROW(session::AjouteUtilisateurLocal(*base, "paul@exemple.fr", "douze caracteres"),
                 session::EServiceArDeLa);
    EXPECT_THROW(session::ChangeMotDePasseLocal(*base, kLogon, "douze caracteres"), session::EServiceArDeLa);
    EXPECT_TRUE(Accepte(Bases(), kLogon, kMotDePasse)) << "the password is the same";
    // The widest request there is: every right on sector 1, for the very user whose administration
    // rights were just removed.
    data::TSQLDroitsSecteur tout;
    tout.Secteur.value = 1;
    tout.InitToutDroit();
    EXPECT_THROW(session::EcritDroitsLocaux(*base, base->Utilisateur()->SUID, tout), session::EServiceArDeLa);
    // One user still: the refused addition left no row behind.
    EXPECT_EQ(rest.RetrieveRows<data::TSQLUtilisateurBase>("ID>?", {Value(std::int64_t{0})}).size(), 1u);
}

// The recovery codes shown so far, in their order.
std::vector<std::string> CodesMontres(const ScriptedInteraction& interaction)
{
    // Five groups of four signs joined by hyphens, 24 characters in all, from capitals and the
    // digits 2 to 9; a text with a 0 or a 1 in a group does not match. Static, so the expression
    // is built once.
    static const std::regex kCode("[A-Z2-9]{4}(-[A-Z2-9]{4}){4}");
    std::vector<std::string> codes;
    for (const auto& asked : interaction.asked()) {
        std::smatch trouve;
        // The start of the message is tested too, so that a similar text in some other dialog is
        // not taken for a code. The match refers to the text searched, so its content is copied
        // into the list.
        if (asked.text.starts_with("Code de secours") && std::regex_search(asked.text, trouve, kCode)) {
            codes.push_back(trouve.str());
        }
    }
    return codes;
}

TEST_F(ActionsLocalesTest, TheFirstUsersForgottenPasswordIsRecoveredWithTheCodeShownWhenTheServerWasMade)
{
    Ouvre();
    // The window is released before the server's file is read by another store and the recovery
    // runs without a session.
    window_.reset();
    auto codes = CodesMontres(interaction_);
    ASSERT_EQ(codes.size(), 1u) << "shown once, when the server is made";
    const std::string code = codes.front();
    {
        // The model holds the one class needed, which is enough to read its table in the server's
        // file.
        data::TSQLRestLocal store(
            (Bases() / "Serveur" / "Serveur.s3db").string(),
            std::make_shared<const data::TSQLModel>(
                std::vector<const foundation::ClassDescriptor*>{&server::TSQLCodeSecours::StaticClass()},
                "root"),
            true);
        const auto lignes = store.RetrieveRows<server::TSQLCodeSecours>("ID>?", {Value(std::int64_t{0})});
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_THAT(lignes.front().Verificateur, ::testing::StartsWith("pbkdf2-sha256$"));
        // The stored value must be derived from the code and not contain it: even its first group
        // of four signs may not appear.
        EXPECT_THAT(lignes.front().Verificateur, ::testing::Not(::testing::HasSubstr(code.substr(0, 4))));
    }
    constexpr const char* kNouveau = "mon nouveau mot de passe";
    struct Cas {
        const char* Nom;
        std::string Code;
        const char* Nouveau;
        const char* Message;
    };
    // The first code has the right form but is not the one shown; the second case has the right
    // code and a password of 5 characters. As the same code is accepted afterwards, a refused
    // attempt does not use it up.
    for (const Cas& cas : {Cas{"another code", "AAAA-BBBB-CCCC-DDDD-EEEE", kNouveau, "n'est pas celui de"},
                           Cas{"a short password", code, "court", "au moins 12 caractères"}}) {
        SCOPED_TRACE(cas.Nom);
        interaction_.QueueInput(cas.Code);
        interaction_.QueueInput(std::string(cas.Nouveau));
        interaction_.QueueInput(std::string(cas.Nouveau));
        EXPECT_FALSE(RecuperationServeurLocal(kLogon));
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr(cas.Message));
        EXPECT_TRUE(Accepte(Bases(), kLogon, kMotDePasse)) << "nothing changed";
    }
    // typed in small letters, with blanks
    std::string tape = code;
    // A code "AB2C-..." becomes "ab2c ...", so the comparison has to ignore case and accept blanks
    // for hyphens.
    std::transform(tape.begin(), tape.end(), tape.begin(),
                   [](char c) { return c == '-' ? ' ' : std::tolower(c); });
    interaction_.QueueInput(tape);
    interaction_.QueueInput(std::string(kNouveau));
    interaction_.QueueInput(std::string(kNouveau));
    EXPECT_TRUE(RecuperationServeurLocal(kLogon));
    EXPECT_TRUE(Accepte(Bases(), kLogon, kNouveau));
    EXPECT_FALSE(Accepte(Bases(), kLogon, kMotDePasse));
    codes = CodesMontres(interaction_);
    // Two in all: the code of the creation and that of the successful recovery. The two refused
    // attempts showed none.
    ASSERT_EQ(codes.size(), 2u) << "a new code replaces the one used";
    EXPECT_NE(codes.back(), code);
    interaction_.QueueInput(code);
    interaction_.QueueInput(std::string("encore un autre mot"));
    interaction_.QueueInput(std::string("encore un autre mot"));
    EXPECT_FALSE(RecuperationServeurLocal(kLogon)) << "the used code no longer serves";
}

TEST_F(ActionsLocalesTest, TheLockOutOfTheLocalServerIsToldAndTheProgramGoesOn)
{
    Ouvre();
    window_.reset();
    // six wrong passwords typed, then the right one: the server's login refuses each, then the lock
    std::vector<bool> connecte;
    std::vector<std::string> refus;
    // Registered before OpenBase, which shows the form and waits for it. The results are gathered
    // inside and checked once the form is closed.
    WhenShown<TConnexionForm>([&](TConnexionForm& form) {
        // Tries 0 to 5 use a wrong password and try 6 the right one, so the last refusal can only
        // come from the lock.
        for (int essai = 0; essai < 7; ++essai) {
            Type(kLogon, essai < 6 ? "pas le bon mot de passe" : kMotDePasse)(form);
            connecte.push_back(form.SurListeBases());
            // Read right after each try, before the next one records its own message.
            refus.push_back(DernierMessage());
        }
        form.reject();
    });
    auto fenetre = OpenBase(Servers());
    // Checked first, since the expectation on each element would pass on an empty list and back()
    // needs at least one.
    ASSERT_EQ(refus.size(), 7u);
    EXPECT_THAT(connecte, ::testing::Each(false));
    const auto indice = ::testing::HasSubstr("\"Mot de passe oublié\" avec votre code de secours");
    // The sixth wrong try is still told as a plain refusal, although the limit is "plus de 5
    // tentatives": the lock shows at the seventh.
    for (std::size_t essai = 0; essai < 6; ++essai) {
        EXPECT_THAT(refus[essai], ::testing::StartsWith("Utilisateur refusé")) << essai;
        EXPECT_THAT(refus[essai], indice) << essai;
    }
    EXPECT_THAT(refus.back(), ::testing::StartsWith("Compte bloqué : plus de 5 tentatives"));
    EXPECT_THAT(refus.back(), ::testing::HasSubstr("bloqué pendant 15 minutes après le dernier essai"));
    EXPECT_THAT(refus.back(), indice);
    EXPECT_EQ(fenetre->Base(), nullptr) << "the program goes on without a base";
}

// Closes the modal window of that class once it is shown, telling whether it was.
template <class Fenetre>
std::shared_ptr<bool> FermeQuandMontree()
{
    // Shared between the caller and the handler, because the handler runs after this function has
    // returned. It stays false if the window is never shown.
    auto montree = std::make_shared<bool>(false);
    WhenShown<Fenetre>([montree](Fenetre& fenetre) {
        *montree = true;
        fenetre.reject();
    });
    return montree;
}

TEST_F(ActionsLocalesTest, TheUsersWindowAsksThePasswordAgainAsItsSecondIdentification)
{
    auto& window = Ouvre();
    QAction* droits = window.Menus().Action("actGestionDroit1");
    // given up, then five wrong tries: no window, and no more tries for the session
    interaction_.QueueInput(std::nullopt);
    // Armed before the first trigger and still waiting at the second, so the one flag covers both
    // attempts.
    auto montree = FermeQuandMontree<TFenetreDroitsUtilisateurs>();
    droits->trigger();
    EXPECT_FALSE(*montree);
    for (int essai = 0; essai < 5; ++essai) {
        interaction_.QueueInput(std::string("pas le bon mot de passe"));
    }
    droits->trigger();
    EXPECT_EQ(DernierMessage(), "Trop de tentatives erronées");
    EXPECT_FALSE(*montree);
    // All five wrong passwords were asked for. Had the dialog given up before counted as a try,
    // the limit would have come one earlier and left an answer unused.
    ASSERT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(ActionsLocalesTest, TheRightPasswordOpensTheUsersWindow)
{
    auto& window = Ouvre();
    // The login already used this password once; the menu asks for it again, so it has to be
    // queued separately.
    interaction_.QueueInput(std::string(kMotDePasse));
    const auto montree = FermeQuandMontree<TFenetreDroitsUtilisateurs>();
    window.Menus().Action("actGestionDroit1")->trigger();
    EXPECT_TRUE(*montree);
}

// The sectors' names of the open base.
std::vector<std::string> Secteurs(session::IBaseComptable& base)
{
    std::vector<std::string> noms;
    // Reads through the open base, unlike SecteursDuFichier, which reads the demonstration base's
    // file whatever base is open.
    for (const auto& secteur : base.RestClient().RetrieveRows<data::TSQLSecteur>("ID>?", {Value(0)})) {
        noms.push_back(secteur.Nom);
    }
    return noms;
}

TEST_F(ActionsLocalesTest, ASecondBaseIsMadeTypedOpenedAndKeptBesideTheDemonstrationBase)
{
    // Static, so that the lambda without captures further down can use it in its matcher.
    static constexpr const char* kTitre = "Amicale des pêcheurs";
    auto& window = Ouvre();
    QAction* creer = window.Menus().Action("ActionCreerBase");
    ASSERT_TRUE(creer->isVisible());
    // a name refused by the server: told, and the demonstration base stays open
    interaction_.QueueInput(std::string(kMotDePasse));
    interaction_.QueueInput(std::string("Demo"));
    creer->trigger();
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("Une base s'appelle déjà \"Demo\""));
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_EQ(window.Base()->NomBase(), "Demo");

    // the creation dialog comes first, then the year and sector dialog of the base it typed
    interaction_.QueueInput(std::string(kMotDePasse));
    interaction_.QueueInput(std::string(kTitre));
    bool fait = false;
    // The handlers follow the order of the dialogs: the creation form runs first and, on closing,
    // registers the one for the choice of year and sector, which appears only after it.
    WhenShown<TGestionCreationBase>([&](TGestionCreationBase& form) {
        EXPECT_EQ(form.TypeBase->count(), 1) << "the shipped types that may be created";
        form.TypeBase->setCurrentIndex(0);
        form.TypeBaseChange();
        // Queued before the click, because the question is asked while the click is being handled.
        interaction_.QueueAnswer(foundation::Answer::Ok);
        form.Button1->click();
        // Kept for a check after the trigger, as later dialogs will replace the last message.
        fait = DernierMessage() == "Fait";
        form.reject();
        WhenShown<TDialogChoixContextForm>([](TDialogChoixContextForm& context) {
            context.listSecteur->setCurrentIndex(0);
            context.btnLoadContext->click();
        });
    });
    creer->trigger();
    EXPECT_TRUE(fait);
    ASSERT_NE(window.Base(), nullptr);
    // Valid only until another base is opened below; the checks after that go through
    // window.Base() again.
    auto& nouvelle = *window.Base();
    EXPECT_EQ(nouvelle.NomBase(), kTitre);
    EXPECT_EQ(nouvelle.TypeBaseNum(), 1);
    // Taken from the clock, as the new base opens on the current year.
    const int annee = foundation::YearOf(foundation::Date());
    EXPECT_EQ(nouvelle.AnneeExercice(), annee);
    EXPECT_GT(nouvelle.Connection().TableRecordCount("PlanComptableOfficiel", ""), 0);
    ardela::testing::AddSector(nouvelle.RestClient(), "Pêche en mer");

    // back to the demonstration base, which has nothing of the other
    LogIn("Demo", "Tous les secteurs", Type(kLogon, kMotDePasse));
    // The login steps are registered just before, because this call shows the connection dialog
    // and waits for it.
    window.ActionOuvrirBaseExecute();
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_EQ(window.Base()->NomBase(), "Demo");
    EXPECT_THAT(Secteurs(*window.Base()), ::testing::Not(::testing::Contains("Pêche en mer")));

    // the program ends and starts again: both bases are listed, each with its own data
    window_.reset();
    // The window goes first, then what the session holds beyond it, so that the next OpenBase
    // starts as a new program would and finds the bases from the files.
    session::LibereGestionnaires();
    WhenShown<TConnexionForm>([](TConnexionForm& form) {
        Type(kLogon, kMotDePasse)(form);
        ASSERT_TRUE(form.SurListeBases());
        std::vector<std::string> lignes;
        for (int ligne = 0; ligne < form.lstListeBases->count(); ++ligne) {
            lignes.push_back(form.lstListeBases->item(ligne)->text().toStdString());
        }
        // Exactly these two, in whatever order: neither base hides or doubles the other.
        EXPECT_THAT(lignes, ::testing::UnorderedElementsAre("Demo", kTitre));
        form.reject();
    });
    OpenBase(Servers());
    // The form above was only read and then rejected, so a second login is needed to open the new
    // base.
    LogIn(kTitre, "Tous les secteurs", Type(kLogon, kMotDePasse));
    auto fenetre = OpenBase(Servers());
    ASSERT_NE(fenetre->Base(), nullptr);
    EXPECT_EQ(fenetre->Base()->NomBase(), kTitre);
    EXPECT_EQ(fenetre->Base()->TypeBaseNum(), 1);
    EXPECT_THAT(Secteurs(*fenetre->Base()), ::testing::Contains("Pêche en mer"));
}

TEST_F(ActionsLocalesTest, TheBaseOptionsAreWrittenOnlyWhenSaved)
{
    auto& window = Ouvre();
    auto* base = BaseDe(window);
    EXPECT_TRUE(window.Menus().Action("AdminGestionParamDefaut")->isVisible());
    auto& config = base->InfoConfig();
    // The current value is read and its opposite set, so the check holds whatever the base starts
    // with.
    const bool immo = config.Booleen("Base_UtiliseImmo");
    {
        TFenetreOptionsBase fenetre(*base, &window);
        // The fields are found by parameter name, and the cast tells which kind of widget each
        // must be: a text, a box or a number.
        qobject_cast<QLineEdit*>(fenetre.Champs.at("Base_SIREN"))->setText(QStringLiteral(" 123 456 789 "));
        qobject_cast<QCheckBox*>(fenetre.Champs.at("Base_UtiliseImmo"))->setChecked(!immo);
        qobject_cast<QSpinBox*>(fenetre.Champs.at("DureeConsentement"))->setValue(24);
        fenetre.reject();
    }
    // The value the base had before. The fields were changed in the window, but reject must not
    // write them.
    EXPECT_EQ(config.Texte("Base_SIREN"), "inconnu") << "given up: nothing written";
    {
        TFenetreOptionsBase fenetre(*base, &window);
        qobject_cast<QLineEdit*>(fenetre.Champs.at("Base_SIREN"))->setText(QStringLiteral(" 123 456 789 "));
        qobject_cast<QCheckBox*>(fenetre.Champs.at("Base_UtiliseImmo"))->setChecked(!immo);
        qobject_cast<QSpinBox*>(fenetre.Champs.at("DureeConsentement"))->setValue(24);
        fenetre.Enregistre();
    }
    // The blanks at both ends are dropped and the inner ones kept: " 123 456 789 " is stored as
    // "123 456 789".
    EXPECT_EQ(config.Texte("Base_SIREN"), "123 456 789");
    EXPECT_EQ(config.Booleen("Base_UtiliseImmo"), !immo);
    EXPECT_EQ(config.Entier("DureeConsentement"), 24);
    // No password is queued here: unlike the users' window, this one is expected to open without a
    // second identification.
    const auto montree = FermeQuandMontree<TFenetreOptionsBase>();
    window.Menus().Action("AdminGestionParamDefaut")->trigger();
    EXPECT_TRUE(*montree) << "the menu opens it on the local server";
}

} // namespace
} // namespace ardela::ui
