/*
 * Takes the program from start-up to a closed base. `RunInterface` registers the login, then
 * repeats `OpenBase` until a window holds an open base or the person gives up. `OpenBase` chains
 * the connection dialog, the context dialog and the opening itself, and its exceptions come back
 * to that loop. The window then closes the base when it is destroyed, which has to happen before
 * the managers are released.
 */
#include "ui/session/session_startup.h"

#include "foundation/format/format_date_time.h"
#include "foundation/format/format_settings.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "session/base/base.h"
#include "session/login/base_manager.h"
#include "session/login/reglages_connexion.h"
#include "ui/foundation/foundation_hooks.h"
#include "ui/foundation/qt_interaction.h"
#include "ui/session/dialog_choix_context.h"
#include "ui/session/server_list_connexion.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace ardela::ui {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Date(foundation::TDateTime value)
{
    return foundation::FormatDateTime("dd/mm/yyyy", value, foundation::FrenchFormatSettings());
}

} // namespace

void RegisterLogin()
{
    session::RegisterBaseManager();
    session::SetCreeBase([](const std::string& DBName, data::TQDSession& session, const std::string& Titre) {
        return std::make_shared<session::TBase>(DBName, Titre, session);
    });
}

std::unique_ptr<IServeursConnexion> UserServerList()
{
    return std::make_unique<ServerListConnexion>(foundation::TCommonArDeLa::CheminServerJson());
}

std::shared_ptr<session::TBase> OpenBase(std::unique_ptr<IServeursConnexion> servers, QWidget* parent)
{
    auto base = TConnexionForm::Execute(std::move(servers), parent);
    if (!base) {
        return nullptr;
    }
    auto& contexte = base->ContexteUtilisateur();
    // Both variables start from the user's own context, go through the dialog and then carry the
    // choice to the base.
    TID exercice = contexte.ExerciceID();
    TID secteur = contexte.SecteurID();
    if (!TDialogChoixContextForm::Execute(&base->RestClient(), contexte, exercice, secteur, parent)) {
        return nullptr;
    }
    // The context goes in before `OuvreBase`, so that the base opens on the chosen fiscal year and
    // sector.
    base->MetAJourContexteAndCo(exercice, secteur, false, nullptr);
    base->OuvreBase();
    return base;
}

OpenBaseWindow::OpenBaseWindow(std::shared_ptr<session::TBase> base, QWidget* parent)
    : QMainWindow(parent), base_(std::move(base))
{
    // The parameter `base` was moved from in the initialiser list, so the body reads `base_`.
    setWindowTitle(QStringLiteral("ArDeLa - ") + Q(base_->Caption()));
    auto* centre = new QWidget(this);
    lblBase = new QLabel(QStringLiteral("Base : ") + Q(base_->NomBase()), centre);
    lblExercice = new QLabel(
        Q("Exercice du " + Date(base_->DebutExercice()) + " au " + Date(base_->FinExercice())), centre);
    lblSecteur = new QLabel(QStringLiteral("Secteur : ") + Q(base_->SecteurCourantNom()), centre);
    auto* layout = new QVBoxLayout(centre);
    layout->addWidget(lblBase);
    layout->addWidget(lblExercice);
    layout->addWidget(lblSecteur);
    layout->addStretch(1);
    setCentralWidget(centre);
    resize(640, 400);
}

OpenBaseWindow::~OpenBaseWindow()
{
    // Closes the base even if another `shared_ptr` still holds it.
    base_->FermeBase();
}

int RunInterface(int& argc, char** argv)
{
    QApplication application(argc, argv);
    // an offscreen run has nobody to log in: the start-up steps are all it does
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        return 0;
    }
    const FoundationHooks hooks;
    QtInteraction interaction;
    // Declared after `interaction`, hence destroyed before it: the installed reference never
    // outlives its object.
    const foundation::ScopedInteraction installee(interaction);
    RegisterLogin();
    int code = 0;
    {
        // The inner block destroys the window, and so closes the base, before
        // `LibereGestionnaires` runs.
        std::unique_ptr<OpenBaseWindow> fenetre;
        // an opening that fails is told, and the login starts again
        while (!fenetre) {
            try {
                auto base = OpenBase(UserServerList());
                if (!base) {
                    // Giving up leaves `fenetre` null: the event loop is skipped and the exit code
                    // stays 0.
                    break;
                }
                fenetre = std::make_unique<OpenBaseWindow>(std::move(base));
            } catch (const std::exception& e) {
                interaction.ShowMessage(e.what());
            }
        }
        if (fenetre) {
            fenetre->show();
            code = QApplication::exec();
        }
    }
    session::LibereGestionnaires();
    return code;
}

} // namespace ardela::ui
