// The program's road to an open base, offscreen: the saved login of a stand-in and the first
// use of the local server, each through the main window's connection dialog and context dialog.
#include "ui/startup/session_startup.h"

#include "accounting/saisie/compta_lignes.h"
#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_provider.h"
#include "foundation/platform/program_folders.h"
#include "server/dispatch/service_registry.h"
#include "session/base/base.h"
#include "session/login/base_manager.h"
#include "session/login/local_server.h"
#include "session/login/reglages_connexion.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "standin_server.h"
#include "standin_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"
#include "ui/reports/qt_report_renderer.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/server_list_connexion.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/session/standin_base_fixture.h"
#include "ui/shell/messages_ecran.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ardela::ui {
namespace {

using foundation::Value;
using namespace login_steps;

// A stand-in whose directory lets "alice" use the base "paroisse" of her structure.
class StandinStartupTest : public SessionStartupTest {
protected:
    // Must be declared before the references below, which are bound to its members during
    // construction.
    ParoisseSurStandin paroisse_{"alice", "secret"};
    ardela::testing::TempFolder& folder_ = paroisse_.folder;
    TID& exercice_ = paroisse_.exercice;
    int& port_ = paroisse_.port;
};

TEST_F(StandinStartupTest, ASavedLoginOpensTheChosenBaseOnTheChosenContext)
{
    // The test prepares a server list on disk, goes through both dialogs with it, then reads the
    // file again to see what the login left there.
    const std::string fichier = (home_.path() / "Serveurs.json").string();
    {
        session::TServerList list;
        auto& serveur = list.Add("Stand-in", "http://127.0.0.1:" + std::to_string(port_));
        auto& login = serveur.AddLogins("alice");
        login.Password = "secret";
        login.Base = "Paroisse du Lys";
        list.LastServer = "Stand-in";
        list.SaveToJSON(fichier);
    }
    // Arranged before OpenBase, as the dialogs run inside that call and block it until they are
    // answered.
    LogIn("Paroisse du Lys", "Nord", [](TConnexionForm& form) {
        EXPECT_EQ(form.cbbServeurs->currentText(), "Stand-in");
        EXPECT_EQ(form.cbbLogin->currentText(), "alice");
        EXPECT_EQ(form.edPassword->text(), "secret") << "the saved password";
        // The list of bases is filled by the connection, so it can be read straight after this
        // call.
        form.Connecter();
        std::vector<std::string> lignes;
        for (int i = 0; i < form.lstListeBases->count(); ++i) {
            lignes.push_back(form.lstListeBases->item(i)->text().toStdString());
        }
        EXPECT_THAT(lignes, ::testing::ElementsAre("Paroisse du Lys")) << "only the bases of her structure";
    });
    const auto window = OpenBase(ListFile(fichier));
    auto* base = BaseDe(*window);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->Valide());
    EXPECT_EQ(base->NomBase(), "Paroisse du Lys");
    // The context comes from the choice made in the dialog: the fiscal year of the fixture and the
    // sector "Nord".
    EXPECT_EQ(base->AnneeExercice(), exercice_);
    EXPECT_EQ(base->SecteurCourantNom(), "Nord");
    EXPECT_EQ(
        foundation::FormatDateTime("dd/mm/yyyy", base->DebutExercice(), foundation::FrenchFormatSettings()),
        "01/01/2024");
    EXPECT_THAT(window->CurrentCaption(),
                ::testing::EndsWith("- Base : Paroisse du Lys - " +
                                    base->ContexteUtilisateur().Exercice()->Intitule + " - Nord"));
    session::TServerList saved;
    saved.LoadFromJSON(fichier);
    ASSERT_NE(saved.GetServer("Stand-in"), nullptr);
    EXPECT_EQ(saved.GetServer("Stand-in")->Logins.front()->Base, "Paroisse du Lys");
    EXPECT_TRUE(saved.Servers.front()->IsLocal()) << "the local server comes first";
}

TEST_F(StandinStartupTest, ABaseWithoutItsTypeIsNotOpened)
{
    // Empties the table directly in the file of the base. The temporary closes its connection at
    // the end of the statement, before the server is asked for the same base.
    data::TSQLRestLocal((folder_.path() / "paroisse.s3db").string(), data::CreateModelArdela("paroisse"))
        .Execute("DELETE FROM Config");
    const std::string fichier = (home_.path() / "Serveurs.json").string();
    {
        session::TServerList list;
        // No password and no base are saved with this login, so the password has to be typed and
        // the base opened by hand below.
        list.Add("Stand-in", "http://127.0.0.1:" + std::to_string(port_)).AddLogins("alice");
        list.LastServer = "Stand-in";
        list.SaveToJSON(fichier);
    }
    WhenShown<TConnexionForm>([](TConnexionForm& form) {
        form.edPassword->setText("secret");
        form.Connecter();
        form.btnOuvrir->click();
    });
    const auto window = OpenBase(ListFile(fichier));
    // A refused base does not prevent the window from being made: it comes back with no base and
    // no frame, and the reason is the last message shown.
    EXPECT_EQ(window->Base(), nullptr);
    EXPECT_EQ(window->CadreEnCours(), nullptr);
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text, "Paramétrage de la base incorrecte : Contactez l'assistance");
}

TEST_F(StandinStartupTest, GivingUpTheContextOpensNoBase)
{
    const std::string fichier = (home_.path() / "Serveurs.json").string();
    {
        session::TServerList list;
        list.Add("Stand-in", "http://127.0.0.1:" + std::to_string(port_)).AddLogins("alice");
        list.LastServer = "Stand-in";
        list.SaveToJSON(fichier);
    }
    // The handlers are nested in the order in which the dialogs appear: connection, context,
    // connection again. Each one is armed before the gesture that brings up its dialog, because
    // that gesture may not return until the dialog is closed.
    WhenShown<TConnexionForm>([](TConnexionForm& form) {
        form.edPassword->setText("secret");
        form.Connecter();
        WhenShown<TDialogChoixContextForm>([](TDialogChoixContextForm& context) {
            // the connection comes back for another choice, given up too
            WhenShown<TConnexionForm>([](TConnexionForm& encore) { encore.reject(); });
            context.reject();
        });
        form.btnOuvrir->click();
    });
    // With the second connection refused as well there is nothing left to try, and the window
    // comes back without a base.
    EXPECT_EQ(OpenBase(ListFile(fichier))->Base(), nullptr);
}

TEST_F(LocalServerStartupTest, TheFirstUseMakesTheServerAndOpensItsDemonstrationBase)
{
    // what a person types is data: quotes and path marks in the logon change no SQL and no file
    const std::string logon = "o'hara\"/../x@exemple.fr";
    // The first use asks for the new password a second time, and this queued answer confirms it.
    // The later logins of this test queue nothing, as the server exists by then.
    interaction_.QueueInput("mot de passe");
    LogIn("Demo", "Tous les secteurs", Type(logon, "mot de passe"));
    auto window = OpenBase(Servers());
    auto* base = BaseDe(*window);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    EXPECT_TRUE(base->isDemoBase());
    EXPECT_EQ(base->NomUtilisateur(), logon);
    EXPECT_EQ(base->SecteurCourant(), 1);
    const auto debut = base->DebutExercice();
    // The demonstration year is placed in the current calendar year, so the expected value is
    // worked out at run time and not written down.
    EXPECT_EQ(foundation::DecodeDate(debut).Year, foundation::DecodeDate(foundation::Now()).Year);
    EXPECT_EQ(base->Connection().TableRecordCount("PlanComptableOfficiel", "Exercice=:Exercice",
                                                  {Value(base->AnneeExercice())}),
              322)
        << "the whole shipped chart";
    // The accented title is found only if the shipped file was decoded properly, since a wrong
    // code page would have stored other characters.
    EXPECT_EQ(base->Connection().TableRecordCount("PlanComptableOfficiel",
                                                  "Numero=:Numero AND Intitule=:Intitule",
                                                  {Value("10"), Value("Fonds propres et réserves")}),
              1)
        << "read from Windows-1252";
    // Closes the base before its folder is listed and the managers are released.
    window.reset();
    std::vector<std::string> fichiers;
    for (const auto& entry : std::filesystem::directory_iterator(Bases())) {
        fichiers.push_back(entry.path().filename().string());
    }
    // Other files may be there too, so the comparison is a superset, but the three names are
    // matched with their exact letter case.
    EXPECT_THAT(fichiers, ::testing::IsSupersetOf({"ardela.S3DB", "demo.S3DB", "ServeurLocal.json"}));
    EXPECT_THAT(fichiers, ::testing::Not(::testing::Contains("reference.S3DB")));
    // The folder holds the users' data: other accounts of the machine get no right to read, write
    // or enter it.
    EXPECT_EQ(std::filesystem::status(Bases()).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // the next login finds the server made: a wrong password is refused, the right one opens
    session::LibereGestionnaires();
    WhenShown<TConnexionForm>([logon](TConnexionForm& form) {
        Type(logon, "mauvais")(form);
        // After a refusal the form stays on the login page and does not move on to the list of
        // bases.
        EXPECT_FALSE(form.SurListeBases());
        form.reject();
    });
    EXPECT_EQ(OpenBase(Servers())->Base(), nullptr);
    // with the way out of a forgotten password
    EXPECT_THAT(interaction_.asked().back().text, ::testing::StartsWith("Utilisateur refusé\r"));
    EXPECT_THAT(interaction_.asked().back().text, ::testing::HasSubstr("\"Mot de passe oublié\""));
    // its saved context on one fiscal year and one sector: no context dialog this time
    LogIn("Demo", std::nullopt, Type(logon, "mot de passe"));
    EXPECT_NE(OpenBase(Servers())->Base(), nullptr);
}

TEST_F(LocalServerStartupTest, TheDemonstrationBasePrintsAnInvoiceWithTheReportItProposes)
{
    interaction_.QueueInput("mot de passe");
    LogIn("Demo", "Tous les secteurs", Type("rose@exemple.fr", "mot de passe"));
    auto window = OpenBase(Servers());
    auto* base = BaseDe(*window);
    ASSERT_NE(base, nullptr);
    const foundation::TDateTime date = base->DebutExercice();
    // The demonstration base has no invoice of its own to rely on, so one is generated here. "F-1"
    // is the reference looked for later as "N° F-1" on the page.
    accounting::TComptaLignes facture("Location de la salle", foundation::TSaisieProprietaire::spDefault,
                                      date, *base, "F-1");
    // The same amount is credited here and debited below, which keeps the entry balanced as
    // accounting requires.
    ASSERT_TRUE(
        facture.AddCredit("706", foundation::Money::Parse("120.5"), "", "", "", "Location de la salle"));
    ASSERT_TRUE(
        facture.AddDebit("411", foundation::Money::Parse("120.5"), "", "", "", "Location de la salle"));
    facture.Genere(true, foundation::TMultiLigneType::MultiLigneFacture);
    ASSERT_FALSE(facture.GenereError()) << facture.GenereErrorMsg();
    // The number given by the generation selects the invoice in the report's filter, so it must
    // not be zero.
    ASSERT_NE(facture.LastNumero(), 0);

    std::string code = base->BaseParametrageServeur()->GetEtatDefaut(
        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_FACTURE));
    // The report is handed bare pointers to these two providers, so they are kept alive to the end
    // of the test.
    std::unique_ptr<foundation::TFileProvider> magasin;
    std::unique_ptr<foundation::TFileProvider> modeles;
    ASSERT_TRUE(session::ExpandCodeFileName(*base, code, magasin, modeles)) << code;
    QtReportRenderer rendu;
    // Declared after the renderer it installs, so it is removed before that renderer is destroyed.
    const ScopedReportRenderer installe(rendu);
    auto& rapport = base->Report();
    rapport.SetFilter("Numero like '" + std::to_string(facture.LastNumero()) + "'");
    ASSERT_TRUE(rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, code));
    const std::string pdf = (home_.path() / "facture.pdf").string();
    ASSERT_TRUE(rapport.ExportPDF(pdf, true));
    std::ifstream fichier(pdf, std::ios::binary);
    // A PDF file begins with the four characters "%PDF"; reading them is enough to know that the
    // export produced one.
    std::string debut(4, '\0');
    fichier.read(debut.data(), 4);
    EXPECT_EQ(debut, "%PDF");
    ASSERT_TRUE(rapport.LastPrepared().has_value());
    std::string texte;
    // The wording is checked on the prepared page and not in the file, where the text of a PDF is
    // usually compressed. The amount entered as "120.5" must appear in French form, "120,50 €".
    for (const auto& objet : rapport.LastPrepared()->Pages.at(0).Objects) {
        texte += objet.Content + "\n";
    }
    for (const char* attendu : {"Association de démonstration", "FACTURE", "N° F-1", "Usagers",
                                "Location de la salle", "Total à payer : 120,50 €"}) {
        EXPECT_THAT(texte, ::testing::HasSubstr(attendu)) << texte;
    }
}

TEST_F(LocalServerStartupTest, TheBasesOfTheLoginSendTheirSupportMailsThroughTheRelay)
{
    interaction_.QueueInput("mot de passe");
    LogIn("Demo", "Tous les secteurs", Type("rose@exemple.fr", "mot de passe"));
    auto window = OpenBase(Servers());
    auto* base = BaseDe(*window);
    ASSERT_NE(base, nullptr);
    // the support mails of the base go to the relay once the support has an address
    const auto reglages = session::TBase::Reglages();
    const foundation::ScopeGuard remet([&] { session::TBase::SetReglages(reglages); });
    auto assistance = reglages;
    assistance.AdresseAssistance = "assistance@exemple.fr";
    session::TBase::SetReglages(assistance);
    base->DechargeInfo();
    ASSERT_NE(base->PisteAudit(), nullptr);
    EXPECT_TRUE(static_cast<bool>(base->PisteAudit()->EnvoiAssistance)) << "the base has the relay";
    // no mail reaches the person on the local server: its second identification is the password
    interaction_.QueueInput(std::nullopt);
    EXPECT_FALSE(base->GetDoubleIndentification());
    ASSERT_FALSE(interaction_.asked().empty());
    // The prompt must be one that asks for text, which shows that the password was requested and
    // that no code was announced by mail.
    EXPECT_EQ(interaction_.asked().back().kind, ScriptedInteraction::Kind::Input);
    EXPECT_THAT(interaction_.asked().back().text, ::testing::HasSubstr("Retapez votre mot de passe"));
}

TEST_F(LocalServerStartupTest, APasswordConfirmedOtherwiseMakesNoServer)
{
    // Two ways to fail the confirmation: another password, then a cancelled prompt.
    for (const std::optional<std::string>& confirmation :
         {std::optional<std::string>("autre"), std::optional<std::string>()}) {
        interaction_.QueueInput(confirmation);
        WhenShown<TConnexionForm>([](TConnexionForm& form) {
            Type("rose@exemple.fr", "mot de passe")(form);
            EXPECT_FALSE(form.SurListeBases());
            form.reject();
        });
        EXPECT_EQ(OpenBase(Servers())->Base(), nullptr);
        // Nothing may be left on disk after a failed confirmation. The second round depends on it,
        // since the confirmation is asked while the server does not exist.
        EXPECT_FALSE(session::LocalServer(Bases().string()).Exists());
    }
    // Prompts and messages are recorded in one list: index 0 is the confirmation prompt of the
    // first round and index 1 the message that answers it.
    EXPECT_EQ(interaction_.asked().at(1).text, "Les deux mots de passe ne sont pas identiques");
}

} // namespace
} // namespace ardela::ui
