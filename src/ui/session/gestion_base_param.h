#pragma once

#include "session/reference/admin_base_parametrage.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ardela::data {
class TQDConnection;
class TSQLModel;
} // namespace ardela::data

namespace ardela::ui {

// What the menu reaches of the open base, asked when an item runs: the reference base's
// connection (none while no base is open), the member-base model that the table formats follow,
// the support-team test, the base's default import folder.
struct TAccesBaseParametrage {
    std::function<data::TQDConnection*()> ConnectionBP;
    std::function<const data::TSQLModel*()> ModelArDeLa;
    session::TTestMembreAssistance EstMembreAssistance;
    std::string DossierImport;
    session::TReglagesAdminBaseParametrage Reglages;
    // Opens a screen of the main window by its number (the table formats, 300).
    std::function<void(int numero)> OuvreEcran;
    // Opens the support SQL console on the open base.
    std::function<void()> OuvreConsoleSQL;
};

// The menu "Base de parametrage" of the support staff, which the main window copies into its
// menu bar for members of the support team. Each item checks the membership again when it runs.
// One module per process: a second one raises "[DEV] Seulement une instance de GestionBaseParam".
class TGestionBaseParam : public QObject {
    Q_OBJECT
public:
    explicit TGestionBaseParam(TAccesBaseParametrage acces, QWidget* fenetre = nullptr);
    ~TGestionBaseParam() override;
    TGestionBaseParam(const TGestionBaseParam&) = delete;
    TGestionBaseParam& operator=(const TGestionBaseParam&) = delete;

    // Once: the items of the module's menu after its first (a separator) go under Menu, which is
    // made visible. Later calls do nothing.
    void AddMenu(QMenu* Menu);

    QMenu* Basedeparametrage1 = nullptr;
    QAction* actTessora = nullptr;
    QAction* actMessages = nullptr;
    QAction* actEcranTableFormat = nullptr;
    QAction* actAjouteFichier = nullptr;
    QAction* actGeographie = nullptr;
    QAction* actConsoleSQL = nullptr;
    QAction* actExportJSON = nullptr;
    QAction* actImportRepertoire = nullptr;
    QAction* actRecopie = nullptr;
    QAction* actTableFormat = nullptr;
    QAction* actRGPDDonnee = nullptr;
    QAction* actCRC32 = nullptr;

private:
    // The model of the open base; raises while none is open.
    const data::TSQLModel& ModelArDeLa() const;
    QAction* Item(const QString& caption, const std::function<void(session::AdminBaseParametrage&)>& action);
    // Runs an item on the reference base of the open base; its refusal or error is shown.
    void Lance(const std::function<void(session::AdminBaseParametrage&)>& action);
    void AfficheMessages();

    TAccesBaseParametrage acces_;
    QWidget* fenetre_;
    std::vector<QAction*> FIgnoreMenu;
    bool fIsInitialized = false;
};

} // namespace ardela::ui
