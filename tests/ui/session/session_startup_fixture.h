#pragma once

// The login of the offscreen tests of the program's windows: the steps run on each modal window
// as it is shown, the main window's open-base action, and a process set up for a login on a
// stand-in or on the local server of a fresh user-data folder.

#include "accounting/moteur_comptable_ardela.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/platform/program_folders.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/login/base_manager.h"
#include "session/login/reglages_connexion.h"
#include "session/services/record_proprietaire.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/server_list_connexion.h"
#include "ui/startup/session_startup.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ardela::ui::login_steps {

using ardela::testing::ScriptedInteraction;

inline const std::string kCleConnexion(63, 'k');

// The whole base the window holds, for the tests that work on it behind the window's back; none
// while no base is open.
inline session::TBase* BaseDe(const TEcranArDeLa& window)
{
    return dynamic_cast<session::TBase*>(window.Base());
}

// Runs the steps on the modal window of that class as soon as one is shown; the steps of the
// next window are queued from there.
template <class Form>
void WhenShown(std::function<void(Form&)> steps)
{
    QTimer::singleShot(0, &ardela::testing::TestScope(), [steps = std::move(steps)]() mutable {
        if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
            steps(*form);
        } else {
            WhenShown<Form>(std::move(steps));
        }
    });
}

// The main window after its open-base action on that server list, with the shell's screens or
// those given.
inline std::unique_ptr<TEcranArDeLa>
OpenBase(std::function<std::unique_ptr<IServeursConnexion>()> servers,
         std::function<void(FabriqueCadres&)> screens = RegisterShellFrames)
{
    FabriqueCadres fabrique;
    screens(fabrique);
    auto window = std::make_unique<TEcranArDeLa>(std::move(fabrique), std::move(servers));
    window->ActionOuvrirBaseExecute();
    return window;
}

inline std::function<std::unique_ptr<IServeursConnexion>()> ListFile(const std::string& fichier)
{
    return [fichier] { return std::make_unique<ServerListConnexion>(fichier); };
}

// Picks the line of that title, opens it, then picks the sector of that name and loads it;
// without a sector, no context dialog is expected.
inline void LogIn(const std::string& titre, const std::optional<std::string>& secteur,
                  const std::function<void(TConnexionForm&)>& login)
{
    WhenShown<TConnexionForm>([=](TConnexionForm& form) {
        login(form);
        ASSERT_TRUE(form.SurListeBases()) << "connected";
        const auto lines = form.lstListeBases->findItems(QString::fromStdString(titre), Qt::MatchExactly);
        ASSERT_EQ(lines.size(), 1);
        form.lstListeBases->setCurrentItem(lines.front());
        if (secteur) {
            WhenShown<TDialogChoixContextForm>([secteur](TDialogChoixContextForm& context) {
                context.listSecteur->setCurrentIndex(
                    context.listSecteur->findText(QString::fromStdString(*secteur)));
                context.btnLoadContext->click();
            });
        }
        form.btnOuvrir->click();
    });
}

// A row of the maker's staff on the central server of that port: a member of the support team
// when `assistance`.
inline void AjoutePersonnel(int port, const std::string& courriel, bool assistance)
{
    data::TSQLRestHttp staff(session::TSQLProprietaire::Model(), "127.0.0.1", port, true);
    data::testing::ConnecteOperateur(staff);
    session::TSQLProprietaire row;
    row.Courriel = courriel;
    row.IsMembreAssistance = assistance;
    staff.Add(row);
}

class SessionStartupTest : public ::testing::Test {
protected:
    SessionStartupTest()
    {
        server::RegisterServerLayer();
        InitialiseDossiers();
        // The program's own accounting engine, as its start-up installs it.
        accounting::EnregistreMoteurComptable();
        RegisterLogin();
        session::TReglagesConnexion reglages;
        reglages.CleConnexion = kCleConnexion;
        session::SetReglagesConnexion(reglages);
    }
    ~SessionStartupTest() override
    {
        session::LibereGestionnaires();
        session::TBase::SetMoteurComptable(nullptr);
        session::SetCreeBase({});
        session::SetReglagesConnexion({});
        foundation::FinaliseDossiersProgramme();
        data::testing::ResetProcessState();
    }
    void InitialiseDossiers() { foundation::InitialiseDossiersProgramme(); }

    ardela::testing::TempFolder home_;
    ardela::testing::ScopedEnv env_{"ARDELA_HOME", home_.str()};
    ScriptedInteraction interaction_;
};

class LocalServerStartupTest : public SessionStartupTest {
protected:
    std::function<std::unique_ptr<IServeursConnexion>()> Servers() const
    {
        return ListFile((home_.path() / "Serveurs.json").string());
    }
    // The local server's line chosen, the logon and the password typed, then "Se connecter".
    static std::function<void(TConnexionForm&)> Type(const std::string& logon, const std::string& password)
    {
        return [=](TConnexionForm& form) {
            EXPECT_EQ(form.cbbServeurs->currentText(), "Serveur local");
            form.cbbLogin->setEditText(QString::fromStdString(logon));
            form.edPassword->setText(QString::fromStdString(password));
            form.Connecter();
        };
    }
    std::filesystem::path Bases() const { return home_.path() / "Bases"; }
    // Logs in on the demonstration base under that name and password and shows the main window
    // with those screens once its base is open.
    // `avant` runs on the window before it is shown, which opens the base.
    std::unique_ptr<TEcranArDeLa> FenetreSurDemo(const std::string& logon, const std::string& password,
                                                 FabriqueCadres fabrique,
                                                 const std::function<void(TEcranArDeLa&)>& avant = {})
    {
        interaction_.QueueInput(password);
        LogIn("Demo", "Tous les secteurs", Type(logon, password));
        auto window = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        if (avant) {
            avant(*window);
        }
        window->show();
        for (int passe = 0; passe < 10 && window->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        EXPECT_NE(window->Base(), nullptr);
        return window;
    }
};

} // namespace ardela::ui::login_steps
