/*
 * Builds a menu of maintenance commands and runs each one against whatever base is open at the
 * moment of the click. Most entries are made by Item and run by Lance, which creates a fresh
 * AdminBaseParametrage on the connection that ConnectionDe finds. The messages editor, the table
 * format screen and the SQL console check the membership here before they open. AddMenu then puts
 * the same QAction objects in the main window's menu, while this object keeps ownership of them.
 */
#include "ui/session/gestion_base_param.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "foundation/errors/error.h"
#include "foundation/messages/gestion_erreur.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/session/affiche_log_message.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

#include <atomic>
#include <memory>

namespace ardela::ui {

namespace {

// Whether a module exists: there is one per process.
std::atomic<bool>& ModuleCree()
{
    // Shared by the constructor, which claims it, and the destructor, which releases it.
    static std::atomic<bool> cree{false};
    return cree;
}

const QString kQ = QStringLiteral("\"");
// the screen of the table formats
constexpr int kEcranTableFormat = 300;

data::TQDConnection& ConnectionDe(const TAccesBaseParametrage& acces)
{
    // An unset callback, a null connection and a connection without REST client all end in the
    // same error. Callers therefore get a reference they can use without testing it, RestClient
    // included.
    data::TQDConnection* connection = acces.ConnectionBP ? acces.ConnectionBP() : nullptr;
    if (connection == nullptr || connection->RestClient() == nullptr) {
        throw session::EAdminBaseParametrage("Aucune base de paramétrage n'est ouverte");
    }
    return *connection;
}

foundation::TProgress* Progression(std::shared_ptr<foundation::TProgress>& garde, const char* titre)
{
    // The shared pointer belongs to the caller and keeps the progress window alive; the raw
    // pointer returned is valid only as long as it does. That is why each menu handler declares
    // its own p before the call instead of passing a temporary.
    garde = TFormProgress::AutoProgress(QString::fromUtf8(titre));
    return garde.get();
}

} // namespace

TGestionBaseParam::TGestionBaseParam(TAccesBaseParametrage acces, QWidget* fenetre)
    : acces_(std::move(acces)), fenetre_(fenetre)
{
    // exchange returns the previous value: the first module reads false and takes the place, a
    // second reads true and raises. As its constructor did not finish, the second one's destructor
    // does not run, and the flag stays set for the first.
    if (ModuleCree().exchange(true)) {
        throw foundation::Error("[DEV] Seulement une instance de GestionBaseParam");
    }
    // Created without a parent, so the destructor has to delete it.
    Basedeparametrage1 = new QMenu(QStringLiteral("Base de parametrage"));
    // AddMenu starts at index 1 to leave this separator out. An entry put before it would be the
    // one skipped instead.
    Basedeparametrage1->addSeparator();
    // The date is taken when the item is triggered, not when the menu is built.
    actTessora = Item(QStringLiteral("Change la date d'ouverture de Tessora"),
                      [](auto& admin) { admin.ChangeDateOuvertureTessora(foundation::Date()); });
    actMessages = Basedeparametrage1->addAction(QStringLiteral("Gestion des messages de l'écran acceuil"));
    connect(actMessages, &QAction::triggered, this, [this] { AfficheMessages(); });
    actEcranTableFormat = Basedeparametrage1->addAction(
        QStringLiteral("Gestion de l'affichage des champs (") + kQ + "TableFormat" + kQ + ")");
    actEcranTableFormat->setData(kEcranTableFormat);
    // The item shows only when the callback is set; calling an empty std::function would throw.
    actEcranTableFormat->setVisible(static_cast<bool>(acces_.OuvreEcran));
    connect(actEcranTableFormat, &QAction::triggered, this, [this] {
        try {
            session::VerifieMembreAssistance(acces_.EstMembreAssistance, "TGestionBaseParam.TableFormat");
            acces_.OuvreEcran(kEcranTableFormat);
        } catch (const std::exception& e) {
            foundation::AfficheException(e);
        }
    });
    Basedeparametrage1->addSeparator();
    actAjouteFichier = Item(
        QStringLiteral("Ajouter Fichier dans la table ") + kQ + "FichierTexte" + kQ, [this](auto& admin) {
            // The picker is passed as a callback that receives the starting folder. Cancelling the
            // file dialog gives an empty list, hence an empty vector.
            admin.AjouteFichiersTexte(acces_.DossierImport, [this](const std::string& dossier) {
                std::vector<std::string> fichiers;
                for (const QString& fichier :
                     QFileDialog::getOpenFileNames(fenetre_, QString(), QString::fromStdString(dossier))) {
                    fichiers.push_back(fichier.toStdString());
                }
                return fichiers;
            });
        });
    actGeographie =
        Item(QStringLiteral("Mise à jour des tables Villes, Département et Région ") +
                 QString::fromStdString(acces_.Reglages.ApiGeo.AdresseBase),
             [](auto& admin) {
                 std::shared_ptr<foundation::TProgress> p;
                 admin.MetAJourGeographie(Progression(p, "Chargement en cours, veuillez patienter ..."));
             });
    actConsoleSQL = Basedeparametrage1->addAction(QStringLiteral("Requetteur SQL"));
    actConsoleSQL->setVisible(static_cast<bool>(acces_.OuvreConsoleSQL));
    connect(actConsoleSQL, &QAction::triggered, this, [this] {
        RunHandler([this] {
            session::VerifieMembreAssistance(acces_.EstMembreAssistance, "Requetteur SQL");
            acces_.OuvreConsoleSQL();
        });
    });
    Basedeparametrage1->addSeparator();
    actExportJSON = Item(QStringLiteral("Export des tables de la base ") + kQ + "Parametrage" + kQ +
                             QStringLiteral(" (format JSON)"),
                         [](auto& admin) {
                             std::shared_ptr<foundation::TProgress> p;
                             admin.ExporteTablesJSON(Progression(p, "Export"));
                         });
    actImportRepertoire = Item(QStringLiteral("Import des fichiers d'un répertoire pour charger la base ") +
                                   kQ + QStringLiteral("Paramétrage") + kQ,
                               [](auto& admin) {
                                   std::shared_ptr<foundation::TProgress> p;
                                   admin.ImporteRepertoire(Progression(p, "Import"));
                               });
    actRecopie =
        Item(QStringLiteral("Recopie Baseparam dans ") + QString::fromStdString(acces_.Reglages.FichierCopie),
             [](auto& admin) {
                 std::shared_ptr<foundation::TProgress> p;
                 admin.RecopieBaseParam(Progression(p, "Recopie"));
             });
    Basedeparametrage1->addSeparator();
    // The model is looked up inside the handler, so with no base open the error is raised under
    // RunHandler, at the click, and the menu can be built before a base is opened.
    actTableFormat = Item(QStringLiteral("Met à jour BPTableFormat en fonction du model de ArDeLa"),
                          [this](auto& admin) { admin.MetAJourTableFormat(ModelArDeLa()); });
    actRGPDDonnee = Item(QStringLiteral("Met à jour RGPDDonneeBP en fonction du model de ArDeLa"),
                         [this](auto& admin) { admin.MetAJourRGPDDonneeBP(ModelArDeLa()); });
    actCRC32 = Item(QStringLiteral("Calcul du CRC32 d'un fichier"), [](auto& admin) { admin.CalculCRC32(); });
}

TGestionBaseParam::~TGestionBaseParam()
{
    // The menu owns the actions created on it, so they are destroyed too and disappear from the
    // menu AddMenu filled. The flag is released last, after which another module can be created.
    delete Basedeparametrage1;
    ModuleCree() = false;
}

const data::TSQLModel& TGestionBaseParam::ModelArDeLa() const
{
    const data::TSQLModel* model = acces_.ModelArDeLa ? acces_.ModelArDeLa() : nullptr;
    if (model == nullptr) {
        throw session::EAdminBaseParametrage("Aucune base n'est ouverte");
    }
    return *model;
}

QAction* TGestionBaseParam::Item(const QString& caption,
                                 const std::function<void(session::AdminBaseParametrage&)>& action)
{
    QAction* item = Basedeparametrage1->addAction(caption);
    // The action is captured by copy because the caller's function object is gone once the
    // constructor returns.
    connect(item, &QAction::triggered, this, [this, action] { Lance(action); });
    return item;
}

void TGestionBaseParam::AddMenu(QMenu* Menu)
{
    if (fIsInitialized) {
        return;
    }
    fIsInitialized = true;
    const auto items = Basedeparametrage1->actions();
    // Separators are copied along with the items, which keeps the grouping in the target menu.
    for (qsizetype i = 1; i < items.size(); ++i) {
        // the copy is the item's own action: triggering either runs the same handler
        Menu->addAction(items[i]);
        FIgnoreMenu.push_back(items[i]);
    }
    Menu->menuAction()->setVisible(true);
}

void TGestionBaseParam::Lance(const std::function<void(session::AdminBaseParametrage&)>& action)
{
    RunHandler([&] {
        // Built for each run, so a base opened or closed between two clicks is taken into account.
        // ConnectionDe is called inside RunHandler so that its error takes the same path as one
        // raised by the action.
        session::AdminBaseParametrage admin(ConnectionDe(acces_), acces_.EstMembreAssistance,
                                            acces_.Reglages);
        action(admin);
    });
}

void TGestionBaseParam::AfficheMessages()
{
    RunHandler([&] {
        auto& connection = ConnectionDe(acces_);
        // the editor writes the message on screen as it moves: its user logs in to write first
        session::VerifieMembreAssistance(acces_.EstMembreAssistance,
                                         "Gestion des messages de l'écran acceuil");
        // The order matters: a person outside the support team is refused before being asked to
        // identify as operator, and the editor opens only once both steps have passed.
        data::IdentifieOperateur(connection);
        TAfficheLogMessage::Affiche(*connection.RestClient(), acces_.EstMembreAssistance, fenetre_);
    });
}

} // namespace ardela::ui
