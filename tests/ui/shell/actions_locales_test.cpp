// What the main window does itself on the local server where a server with a web portal would
// do it: the backup of the open base and its restore, the audit trail.
#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/files/sauvegarde_sql.h"
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/stores/sql_rest_local.h"
#include "server/directory/directory_services.h"
#include "server/directory/verificateur.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/users/utilisateurs_locaux.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/data/fenetre_piste_audit.h"
#include "ui/data/record_change_frame.h"
#include "ui/foundation/run_handler.h"
#include "ui/session/fenetre_droits_utilisateurs.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/ecran_ardela.h"
#include "ui/test_scope.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// Used for the login, then again with Accepte to check that a refused change left the password as
// it was.
constexpr const char* kLogon = "marie@exemple.fr";
constexpr const char* kMotDePasse = "mot de passe";

class ActionsLocalesTest : public LocalServerStartupTest {
protected:
    // Destroys the window and its open base before the base class releases the login managers and
    // the process state they rely on.
    ~ActionsLocalesTest() override { window_.reset(); }

    // FenetreSurDemo does the queueing, the login and the wait for the base; only the shell's
    // screens are supplied here.
    TEcranArDeLa& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = FenetreSurDemo(kLogon, kMotDePasse, std::move(fabrique));
        return *window_;
    }

    // Empty when nothing has been asked yet, as back() must not be called on an empty list.
    std::string DernierMessage() const
    {
        return interaction_.asked().empty() ? std::string() : interaction_.asked().back().text;
    }

    // The sectors' names in the demonstration base's file, read beside the program.
    std::vector<std::string> SecteursDuFichier() const
    {
        data::TSQLRestLocal fichier((Bases() / "demo.S3DB").string(), data::CreateModelArdela("demo"), true);
        std::vector<std::string> noms;
        // Row IDs start above zero, so this condition selects every sector.
        for (const auto& secteur :
             fichier.RetrieveRows<data::TSQLSecteur>("ID>?", {Value(std::int64_t{0})})) {
            noms.push_back(secteur.Nom);
        }
        return noms;
    }

    // Adds through the open base's own client, so the window's base and the file both know the
    // sector.
    static void AjouteSecteur(session::TBase& base, const std::string& nom)
    {
        data::TSQLSecteur secteur;
        secteur.Nom = nom;
        base.RestClient().Add(secteur);
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(ActionsLocalesTest, TheMenusOfferTheLocalWorkAndHideWhatTheProgramCannotDo)
{
    auto& window = Ouvre();
    auto& menus = window.Menus();
    for (const char* nom : {"ActionSauveEnLigne", "ActionRestaureSauvegarde", "AdminPisteAudit"}) {
        EXPECT_TRUE(menus.Action(nom)->isVisible()) << nom;
    }
    for (const char* nom : {"ActionFaireArchiveFiscal", "ActionMessageAssistance"}) {
        EXPECT_FALSE(menus.Action(nom)->isVisible()) << nom;
    }
}

TEST_F(ActionsLocalesTest, TheBackupOfTheOpenBaseIsRestoredAllOrNothing)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    // "Annexe" goes in before the backup and "Après la sauvegarde" after it: a true restore keeps
    // the first and loses the second.
    AjouteSecteur(*base, "Annexe");
    // Given without an extension on purpose: the file expected below is "sauvegarde.ardela".
    const auto fichier = home_.path() / "sauvegarde";
    interaction_.QueueFile(fichier.string());
    window.Menus().Action("ActionSauveEnLigne")->trigger();
    const auto sauvegarde = home_.path() / "sauvegarde.ardela";
    ASSERT_TRUE(std::filesystem::is_regular_file(sauvegarde)) << "the backup takes its extension";
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("est enregistrée dans"));
    // Exactly one event of this code: the backup is recorded, and only once.
    EXPECT_EQ(base->Connection()
                  .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Code=:Code",
                                {Value(std::int64_t{230})}, Value(std::int64_t{0}))
                  .ToInt64(),
              1)
        << "the backup is in the trail";
    AjouteSecteur(*base, "Après la sauvegarde");

    // what is no backup of this base is refused, and the base stays open as it is
    const auto texte = home_.path() / "texte.ardela";
    std::ofstream(texte) << "pas une sauvegarde";
    const auto autre = home_.path() / "autre.ardela";
    {
        // the same tables under another base's name
        auto archive = base->CreateSauvegardeObj(autre.string(), {}, "Autre", {});
        // Gives the archive another base's identity. It is otherwise a readable backup with the
        // same tables, so only the identity check can refuse it.
        archive->AddInformation("SUID", Value("autre"));
        ASSERT_TRUE(archive->Sauvegarde(true));
    }
    struct Cas {
        const char* Nom;
        std::filesystem::path Fichier;
        const char* Message;
    };
    // One case for each way to fail: unreadable content, no file at all, and a good archive of
    // another base. No answer is queued, since the refusal is expected before the confirmation
    // question.
    for (const Cas& cas : {Cas{"a text", texte, "n'est pas une sauvegarde de base lisible"},
                           Cas{"a missing file", home_.path() / "absent.ardela", "n'est pas une sauvegarde"},
                           Cas{"another base's", autre, "pas celle de la base ouverte"}}) {
        SCOPED_TRACE(cas.Nom);
        interaction_.QueueFile(cas.Fichier.string());
        window.Menus().Action("ActionRestaureSauvegarde")->trigger();
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr(cas.Message));
        EXPECT_EQ(window.Base(), base);
    }
    // given up at the question: nothing changes
    interaction_.QueueFile(sauvegarde.string());
    // A valid backup this time, so the question is reached; cancelling has to leave the very same
    // base object open.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    window.Menus().Action("ActionRestaureSauvegarde")->trigger();
    EXPECT_EQ(window.Base(), base);

    interaction_.QueueFile(sauvegarde.string());
    interaction_.QueueAnswer(foundation::Answer::Ok);
    window.Menus().Action("ActionRestaureSauvegarde")->trigger();
    // From here the local base pointer must not be used any more, which is why the sectors are
    // read from the file.
    EXPECT_EQ(window.Base(), nullptr) << "the base is closed, its memory being of the replaced file";
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("a été restaurée"));
    const auto secteurs = SecteursDuFichier();
    EXPECT_THAT(secteurs, ::testing::Contains("Annexe"));
    EXPECT_THAT(secteurs, ::testing::Not(::testing::Contains("Après la sauvegarde")));
}

TEST_F(ActionsLocalesTest, TheBackupAndTheRestoreNeedTheirRights)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    auto& rest = base->RestClient();
    // Takes the administration rights away on every sector, since one row left with them could
    // still allow the actions.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // Makes the user's context take up the rows just changed; the actions are then checked against
    // the new rights.
    base->ContexteUtilisateur().UpdateContexte();
    for (const char* nom : {"ActionSauveEnLigne", "ActionRestaureSauvegarde", "AdminPisteAudit"}) {
        SCOPED_TRACE(nom);
        const auto avant = interaction_.asked().size();
        window.Menus().Action(nom)->trigger();
        // Stops the test if nothing was asked, before back() is read. One more entry means the
        // action ended at its first dialog.
        ASSERT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, no file asked";
        // The count alone would also be right if a file chooser had opened, so the kind of the
        // dialog is checked too.
        EXPECT_NE(interaction_.asked().back().kind, ScriptedInteraction::Kind::FileChoice);
    }
}

TEST_F(ActionsLocalesTest, TheAuditTrailShowsTheHistoryOfTheRecordOfTheEventPicked)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    data::TSQLSecteur secteur;
    secteur.Nom = "Annexe";
    const auto id = base->RestClient().Add(secteur);
    // Recorded by hand after Add, so that the event can carry the new record's ID, which the
    // history is compared with below.
    base->PisteAudit()->RecordAdd("Secteur", secteur, {});
    // Built once the event exists, so that its rows can include it. It is never shown, which
    // matters for the timer further down.
    TFenetrePisteAudit fenetre(*base, &window);
    ASSERT_GT(fenetre.Evenements->rowCount(), 0) << "at least the opening of the base";
    // Stays at -1 when no row mentions the sector, and the assertion after the loop then stops the
    // test before a row is selected.
    int ligne = -1;
    for (int i = 0; i < fenetre.Evenements->rowCount(); ++i) {
        if (fenetre.Evenements->item(i, 3)->text().contains(QStringLiteral("Secteur"))) {
            ligne = i;
            break;
        }
    }
    ASSERT_GE(ligne, 0) << "the sector's addition is in the trail";
    // Choosing the row is what fills the history frame; no other call is needed.
    fenetre.Evenements->setCurrentCell(ligne, 0);
    EXPECT_EQ(fenetre.Historique->TableName(), "Secteur");
    EXPECT_EQ(fenetre.Historique->id(), id);
    // the menu opens it modally, after its right
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<TFenetrePisteAudit*>(w); d != nullptr && d->isVisible()) {
                d->reject();
            }
        }
    });
    window.Menus().Action("AdminPisteAudit")->trigger();
    // Still one although two such windows were created: building the window directly leaves no
    // trace, and only the opening from the menu is recorded.
    const auto acces = base->Connection().ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Code=:Code",
                                                       {Value(std::int64_t{900})}, Value(std::int64_t{0}));
    EXPECT_EQ(acces.ToInt64(), 1) << "the reading of the trail is in the trail";
}

// The local server's own check of a logon's password, as the next login makes it.
bool Accepte(const std::filesystem::path& bases, const std::string& logon, const std::string& password)
{
    data::TSQLRestLocal annuaire((bases / "ardela.S3DB").string(), data::CreateDirectoryModel("root"), true);
    return server::AccepteConnexion(annuaire, bases, logon, server::JetonDeConnexion(logon, password));
}

TEST_F(ActionsLocalesTest, ASecondUserIsAddedGivenRightsPerSectorAndANewPassword)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    EXPECT_TRUE(window.Menus().Action("actGestionDroit1")->isVisible());
    TFenetreDroitsUtilisateurs fenetre(*base, &window);
    // The list starts with the logged-in user alone, so each count below shows directly whether an
    // account was added.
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
    // Each case breaks a single rule: "court" has 5 characters where 12 are needed, the second
    // confirmation differs from its password, and the third has a valid password of 16 characters
    // but a logon already taken.
    for (const Refus& cas :
         {Refus{"a short password", kPaul, "court", "court", "au moins 12 caractères"},
          Refus{"two passwords", kPaul, kMotDePassePaul, "autre chose encore", "pas identiques"},
          Refus{"a user already there", kLogon, kMotDePassePaul, kMotDePassePaul, "existe déjà"}}) {
        SCOPED_TRACE(cas.Nom);
        // The answers are taken in the order of the questions: logon, password, confirmation.
        interaction_.QueueInput(cas.Logon);
        interaction_.QueueInput(cas.MotDePasse);
        interaction_.QueueInput(cas.Confirmation);
        // The refused calls go through RunHandler so that the refusal can be read as a message;
        // the calls expected to succeed are made directly.
        RunHandler([&] { fenetre.AjouteUtilisateur(); });
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr(cas.Message));
        EXPECT_EQ(fenetre.Utilisateurs->count(), 1);
    }
    interaction_.QueueInput(kPaul);
    interaction_.QueueInput(kMotDePassePaul);
    interaction_.QueueInput(kMotDePassePaul);
    fenetre.AjouteUtilisateur();
    ASSERT_EQ(fenetre.Utilisateurs->count(), 2);
    // The new user becomes the current item, and the rights and the password changed below are
    // those of the current item.
    EXPECT_EQ(fenetre.Utilisateurs->currentItem()->text().toStdString(), kPaul);
    EXPECT_FALSE(fenetre.Compta[0]->isChecked()) << "no right until given";
    EXPECT_TRUE(Accepte(Bases(), kPaul, kMotDePassePaul));

    // reading the accounts on the principal sector
    fenetre.Compta[0]->setChecked(true);
    // Stores the ticked boxes for the current user; until then the tick exists only in the window.
    fenetre.EnregistreDroits();
    // The item shows the logon but carries the SUID, which is the key of the rights rows.
    const auto suid = fenetre.Utilisateurs->currentItem()->data(Qt::UserRole).toString().toStdString();
    const auto droits = base->RestClient().RetrieveRows<data::TSQLDroitsSecteur>(
        "SUIDUtilisateurBase=? AND Secteur=?", {Value(suid), Value(std::int64_t{1})});
    ASSERT_EQ(droits.size(), 1u);
    // An exact comparison: one ticked box gives reading and nothing more, and the administration
    // rights stay empty.
    EXPECT_EQ(droits.front().DroitsCompta, data::TDroitsCompta{data::TDroitCompta::dcLecture});
    EXPECT_TRUE(droits.front().DroitsAdmin.Empty());

    // a new password: the old one no longer opens
    constexpr const char* kNouveau = "un nouveau mot de passe";
    // Two answers only, the password and its confirmation: the logon is not asked, as it comes
    // from the current item.
    interaction_.QueueInput(kNouveau);
    interaction_.QueueInput(kNouveau);
    fenetre.NouveauMotDePasse();
    EXPECT_TRUE(Accepte(Bases(), kPaul, kNouveau));
    // Checked along with the new one, to show that the password was replaced and not merely added.
    EXPECT_FALSE(Accepte(Bases(), kPaul, kMotDePassePaul));

    // the manager cannot take his own right to manage the users
    fenetre.Utilisateurs->setCurrentRow(fenetre.Utilisateurs->item(0)->text().toStdString() == kLogon ? 0
                                                                                                      : 1);
    fenetre.Admin[0]->setChecked(false);
    // Refused because the manager edits himself; the same box could be cleared for another user
    // without this message.
    RunHandler([&] { fenetre.EnregistreDroits(); });
    EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("Vous ne pouvez pas vous retirer le droit"));
}

TEST_F(ActionsLocalesTest, TheServerRefusesTheUserServicesToWhoCannotManageTheUsers)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    auto& rest = base->RestClient();
    // The context is not refreshed here, unlike in the other rights test: the services have to
    // decide from the stored rows.
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // whatever the window shows, the services themselves refuse
    EXPECT_THROW(session::AjouteUtilisateurLocal(*base, "paul@exemple.fr", "douze caracteres"),
                 session::EServiceArDeLa);
    // The refusal holds even for the user's own password.
    EXPECT_THROW(session::ChangeMotDePasseLocal(*base, kLogon, "douze caracteres"), session::EServiceArDeLa);
    EXPECT_TRUE(Accepte(Bases(), kLogon, kMotDePasse)) << "the password is the same";
    // Every right on sector 1, written for the user who has just lost them: accepted, it would let
    // her give herself back the management of the users.
    data::TSQLDroitsSecteur tout;
    tout.Secteur.value = 1;
    tout.InitToutDroit();
    EXPECT_THROW(session::EcritDroitsLocaux(*base, base->Utilisateur()->SUID, tout), session::EServiceArDeLa);
    // Still a single user row, so the refused addition left nothing half done in the base.
    EXPECT_EQ(rest.RetrieveRows<data::TSQLUtilisateurBase>("ID>?", {Value(std::int64_t{0})}).size(), 1u);
}

} // namespace
} // namespace ardela::ui
