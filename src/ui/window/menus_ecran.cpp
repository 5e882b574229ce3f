/*
 * Builds the main window's actions, its menu bar and its left-hand panel, then shows or hides them
 * according to the open base. Actions are made first and registered by name; the menus and bars
 * then look them up, and a last pass removes menu mnemonics that clash with shortcuts. One action
 * object is shared by the places that hold it, while a relay stands in where another caption is
 * wanted, so a state set once is seen everywhere. Visibility is computed in successive passes
 * where a later one overrides an earlier one, and an action marked as not present stays hidden
 * through them.
 */
#include "ui/window/menus_ecran.h"

#include "foundation/errors/error.h"
#include "foundation/log/ardela_log_manager.h"
#include "ui/foundation/menu_utils.h"
#include "ui/foundation/qt_text.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QGroupBox>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ardela::ui {

namespace {

// Dynamic property saying whether the action may be shown at all. It starts true and SetPresente
// changes it; the visibility passes combine it with what the state of the base asks for.
constexpr const char* kPresente = "Presente";
// A menu item without an action of its own keeps the visibility it was given.
constexpr const char* kItem = "Item";

// The screen actions' shortcuts and radio groups (0: none).
struct RaccourciEcran {
    // Must be the name of an action made from TableEcrans or from kActions: an unknown one makes
    // the constructor throw.
    const char* Nom;
    // An empty text gives an empty key sequence, that is, no shortcut.
    const char* Raccourci;
    int Groupe;
};

// The Alt combinations here share the keyboard with the mnemonics of the menu titles.
// LibereMnemoniques settles the clashes in favour of this table, so a shortcut added here can cost
// a menu its underlined letter.
constexpr auto kRaccourcis = std::to_array<RaccourciEcran>({
    {"actFamille", "Alt+F", 1},
    {"actPersonne", "Alt+P", 1},
    {"actGroupe", "Alt+G", 1},
    {"actMailing", "Alt+A", 1},
    {"actNominative", "Alt+N", 2},
    {"actRecette", "Alt+R", 2},
    {"actDepense", "Alt+D", 2},
    {"actVirement", "Alt+V", 2},
    {"actMultiLigne", "Alt+M", 2},
    {"actEcriture", "Alt+E", 2},
    {"actMultiLigneEdit", "", 2},
    {"actEtat", "Alt+S", 3},
    {"actPointage", "Alt+J", 3},
    {"actTache", "Alt+T", 0},
    {"actTableau", "Alt+C", 0},
    {"actGenere", "Alt+W", 0},
    {"ActCalendrier", "", 0},
});

struct DefAction {
    const char* Nom;
    const char* Categorie;
    const char* Caption;
};

// These actions are not checkable and get no screen number from a table; the few that need a Tag
// receive it in CreeActions. A name must not repeat one used by TableEcrans, as the later action
// would take its place in the register.
constexpr auto kActions = std::to_array<DefAction>({
    {"ActionOuvrirBase", "Base", "Une base"},
    {"ActionCreerBase", "Base", "Créer une nouvelle base"},
    {"ActionFermerBase", "Base", "Fermer"},
    {"ActionChangerContexte", "Base", "Changer de contexte (exercice et/ou secteur)"},
    {"ActionSauveEnLigne", "Base", "Enregistrer une sauvegarde"},
    {"ActionRestaureSauvegarde", "Base", "Restaurer une sauvegarde"},
    {"actVerifSauvegarde", "Base", "Vérifier une sauvegarde"},
    {"ActionCloturerBase", "Base", "Clôture des écritures"},
    {"ActionFaireArchiveFiscal", "Base", "Faire une archive fiscale"},
    {"ActionNouvelExercice", "Base", "Nouvel exercice"},
    {"ActionQuitterArdela", "Base", "Quitter"},
    {"ActionMessageAssistance", "Base", "Envoyer un message à l'assistance"},
    {"AdminGestionParamDefaut", "Admin", "Gestion paramétres de base par défaut"},
    {"AdminExporterTable", "Admin", "Exporter une table"},
    {"ActionExportSQL", "Admin", "Export depuis une requete SQL"},
    {"ActionEXportFEc", "Admin", "Export comptable au format FEC (Fichier Ecriture Comptable)"},
    {"ActionExportFormatExpertComptable", "Admin", "Export au format \"Export comptable\" (logiciel COALA)"},
    {"AdminImportFEC", "Admin", "Créer une comptabilité à partir d'un fichier FEC"},
    {"ActionImportPersonne", "Admin", "Fichier Personnes (CSV ou XLS)"},
    {"ActionGestionTablePersonneFamille", "Admin", "Gestion champs tables Personne et Famille"},
    {"ActionReinitChampTable", "Admin", "Reinitialisation d'un champ d'une table"},
    {"AdminCreerRaccourci", "Admin", "Créer un raccourci sur le bureau"},
    {"AdminPisteAudit", "Admin", "Piste d'audit"},
    {"ActionGenererRecuFiscaux", "Admin", "Générer les reçus fiscaux"},
    {"ActionAdminExportFileFromSignedArchive", "Admin",
     "Exporter l'archive d'un fichier signé par ArDeLa-Signature"},
    {"actTestModifEcriture", "Admin", "Test de l'intégrité physique des données"},
    {"AideAPropos", "Aide", "A Propos ..."},
    {"ActionUtilitaireGestionImmobilisation", "Utilitaires", "Gestion des immobilisations"},
    {"ActionUtilitaireEmprunt", "Utilitaires", "ActionUtilitaireEmprunt"},
    {"ActionUtilMutualisation", "Utilitaires", "Gestion des mutualisations"},
    {"ActionEditEtatRecapInventaireBien", "Utilitaires", "Edition de l'inventaire des biens"},
    {"ActionEditEtatRecapAlienation", "Utilitaires", "Suivi de l'aliénation des biens attribués ou affectés"},
    {"ActionPublicationArdelaUnion", "Utilitaires", "Publier sur Ardela-union"},
    {"ActionDepenseavecTiers", "Utilitaires", "Dépenses avec tiers"},
    {"ActionTEcranCadrePaiementFacture", "Utilitaires", "Enregistrement paiement de facture client"},
    {"ActionAffectionResultat", "Utilitaires", "Ecritures d'affection de résultat"},
    {"actEditePlanAnterieur", "Utilitaires", "Edition de la balance initial"},
    {"ActionImportKELVRADon", "Utilitaires", "Importation d'un fichier de virement de don Kelvra National"},
    {"actGenere", "Edition", "Générer les écritures"},
});

// The accounting actions, hidden on a base of type 8.
constexpr auto kActionsComptables = std::to_array<const char*>({
    "PlanEditSimplifie",
    "PlanEditPlanInterne",
    "PlanEditAnalytiqueLieux",
    "PlanEditAnalytiqueAnim",
    "PlanEditAnalytiqueLucr",
    "actNominative",
    "actRecette",
    "actDepense",
    "actVirement",
    "actMultiLigne",
    "actEcriture",
    "actGenere",
    "actPrevisionnel",
    "actPointage",
    "ActionUtilitaireGestionImmobilisation",
    "ActionUtilitaireEmprunt",
    "ActionUtilMutualisation",
    "ActionDepenseavecTiers",
    "ActionTEcranCadrePaiementFacture",
    "ActionAffectionResultat",
});

} // namespace

// The order matters: menus and bars fetch actions by name and throw when one is missing, and the
// mnemonics can be compared only when every title and shortcut is set.
TMenusEcran::TMenusEcran(QMainWindow& fenetre) : fenetre_(fenetre)
{
    CreeActions();
    CreeMenus();
    CreeBarres();
    LibereMnemoniques();
}

// The window owns the action, and the register only points to it. The action is in no menu yet;
// Place, Relais or a tool bar puts it there.
QAction* TMenusEcran::Cree(const char* nom, const QString& caption, const char* categorie)
{
    auto* action = new QAction(caption, &fenetre_);
    action->setObjectName(ToQString(nom));
    action->setProperty("Categorie", ToQString(categorie));
    action->setProperty(kPresente, true);
    actions_[nom] = action;
    return action;
}

void TMenusEcran::CreeActions()
{
    std::map<int, QActionGroup*> groupes;
    for (const auto& info : TableEcrans()) {
        // A screen without an action name cannot be opened from a menu, so it gets no entry in the
        // register.
        if (info.Action[0] == '\0') {
            continue;
        }
        const std::string nom = info.Action;
        // The category comes from the start of the name: "PlanEditSimplifie" goes under "Plan",
        // "actFamille" under "Edition".
        QAction* action =
            Cree(info.Action, ToQString(info.Caption), nom.starts_with("Plan") ? "Plan" : "Edition");
        // The screen's number travels with the action, so the receiver of the action can tell
        // which screen is meant.
        action->setProperty("Tag", info.Numero);
        action->setCheckable(true);
    }
    for (const auto& def : kActions) {
        Cree(def.Nom, ToQString(def.Caption), def.Categorie);
    }
    // 5 is the value of TEcranArDeLa::kEcranEcriture and 99 that of kAucunEcran, the latter for
    // the two actions that leave no screen open. Keep them in step with these constants.
    actions_.at("actGenere")->setProperty("Tag", 5);
    actions_.at("ActionFermerBase")->setProperty("Tag", 99);
    actions_.at("ActionQuitterArdela")->setProperty("Tag", 99);
    for (const auto& raccourci : kRaccourcis) {
        QAction* action = actions_.at(raccourci.Nom);
        action->setShortcut(QKeySequence(ToQString(raccourci.Raccourci)));
        if (raccourci.Groupe == 0) {
            continue;
        }
        // A reference to the map's slot: the first action of a group finds null and creates the
        // group there, and the following ones join it. For "actFamille" group 1 is made, and
        // "actPersonne" then reuses it.
        auto*& groupe = groupes[raccourci.Groupe];
        if (groupe == nullptr) {
            groupe = new QActionGroup(&fenetre_);
            // the window unticks a screen's action when it closes the screen
            groupe->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        groupe->addAction(action);
    }
    // without a handler in the program, shown disabled where a menu holds it
    actions_.at("ActionImportKELVRADon")->setEnabled(false);
}

// The menu creates the action and becomes its parent; GereVisibiliteMenuByTypeBase relies on this
// to get from the billing item back to its menu. The item property keeps the general passes of
// AfficheActions away from it, so it must be shown or hidden by name.
QAction* TMenusEcran::Item(QMenu* menu, const char* nom, const QString& caption)
{
    auto* item = menu->addAction(caption);
    item->setObjectName(ToQString(nom));
    item->setProperty(kItem, true);
    item->setProperty(kPresente, true);
    actions_[nom] = item;
    return item;
}

// Adds the shared action itself, not a copy: caption, shortcut and state are the same in every
// menu that holds it. An unregistered name throws std::out_of_range.
void TMenusEcran::Place(QMenu* menu, const char* nom)
{
    menu->addAction(actions_.at(nom));
}

// Makes a second action with its own caption that mirrors a registered one. It is not registered
// itself: visibility, enabling and tick must be set on the target, and the relay follows.
void TMenusEcran::Relais(QWidget* conteneur, const char* nom, const QString& caption)
{
    QAction* cible = actions_.at(nom);
    auto* relais = new QAction(caption, conteneur);
    conteneur->addAction(relais);
    relais->setObjectName(ToQString(nom) + QStringLiteral("Item"));
    relais->setCheckable(cible->isCheckable());
    // Copies the target's state to the relay. Setting the tick from code does not emit triggered,
    // so this cannot run the target's work again.
    const auto suit = [cible, relais] {
        relais->setVisible(cible->isVisible());
        relais->setEnabled(cible->isEnabled());
        relais->setChecked(cible->isChecked());
    };
    // The signal only reports later changes, so the state at creation has to be copied once by
    // hand.
    suit();
    QObject::connect(cible, &QAction::changed, relais, suit);
    // The relay does no work of its own: a click triggers the target, and whatever is connected to
    // the target runs as if it had been chosen directly.
    QObject::connect(relais, &QAction::triggered, cible, [cible] { cible->trigger(); });
}

// The order of creation is the order on the bar. The first ten entries, from "Base" to the "A
// Propos" action, are those that the visibility pass examines for empty menus, so adding or moving
// a title here means checking that limit.
void TMenusEcran::CreeMenus()
{
    QMenuBar* barre = fenetre_.menuBar();
    barre->clear();
    const auto menu = [&](const char* titre) {
        QMenu* cree = barre->addMenu(ToQString(titre));
        // The key is the title as written here, ampersand included: "Editio&n" is found only under
        // that spelling, even after LibereMnemoniques has changed the title on display.
        menus_[ToQString(titre)] = cree;
        return cree;
    };

    QMenu* base = menu("Base");
    QMenu* ouvrir = base->addMenu(QStringLiteral("Ouvrir"));
    Place(ouvrir, "ActionOuvrirBase");
    ouvrir->addSeparator();
    Item(ouvrir, "UnenouvelleinstancedeArDeLa1", QStringLiteral("Une nouvelle instance de ArDeLa"));
    ouvrir->addSeparator();
    for (const char* nom :
         {"ActionCreerBase", "ActionFermerBase", "-", "ActionChangerContexte", "-", "ActionSauveEnLigne",
          "ActionRestaureSauvegarde", "actVerifSauvegarde", "-", "ActionCloturerBase",
          "ActionFaireArchiveFiscal", "ActionNouvelExercice", "-", "ActionQuitterArdela"}) {
        // A dash stands for a separator. The cast to void gives both branches the same type, since
        // Place returns nothing.
        nom[0] == '-' ? (void)base->addSeparator() : Place(base, nom);
    }

    QMenu* plan = menu("P&lan");
    for (const char* nom : {"PlanEditSimplifie", "PlanEditPlanInterne", "-", "PlanEditAnalytiqueLieux",
                            "PlanEditAnalytiqueAnim", "PlanEditAnalytiqueLucr"}) {
        nom[0] == '-' ? (void)plan->addSeparator() : Place(plan, nom);
    }

    QMenu* ecrans = menu("Ecrans");
    for (const char* nom : {"actAccueil",
                            "-",
                            "actFamille",
                            "actPersonne",
                            "actGroupe",
                            "actMailing",
                            "-",
                            "actNominative",
                            "-",
                            "actRecette",
                            "actDepense",
                            "actVirement",
                            "actMultiLigne",
                            "actEcriture",
                            "actGenere",
                            "actPrevisionnel",
                            "actPointage",
                            "-",
                            "actTache",
                            "actEtat",
                            "actTableau",
                            "actPointeuse",
                            "actRGPD",
                            "ActCalendrier"}) {
        nom[0] == '-' ? (void)ecrans->addSeparator() : Place(ecrans, nom);
    }

    // the hosted screen fills and enables them
    menu("Editio&n")->setEnabled(false);
    menu("Action")->setEnabled(false);

    QMenu* utilitaires = menu("Utilitaires");
    Place(utilitaires, "ActionUtilitaireGestionImmobilisation");
    // A relay because the action's own caption is just its name; the menu needs a readable one.
    Relais(utilitaires, "ActionUtilitaireEmprunt", QStringLiteral("Gestion des emprunts"));
    Place(utilitaires, "ActionUtilMutualisation");
    utilitaires->addSeparator();
    QMenu* recap = utilitaires->addMenu(QStringLiteral("Préparation des états récapitulatifs"));
    Place(recap, "ActionEditEtatRecapInventaireBien");
    Place(recap, "ActionEditEtatRecapAlienation");
    Item(recap, "Listedeslieuxdeculte1", QStringLiteral("Liste des lieux de culte"));
    recap->addSeparator();
    Place(recap, "ActionPublicationArdelaUnion");
    utilitaires->addSeparator();
    QMenu* saisies = utilitaires->addMenu(QStringLiteral("Saisies comptables"));
    saisies->setObjectName(QStringLiteral("Saisie1"));
    for (const char* nom : {"ActionDepenseavecTiers", "ActionTEcranCadrePaiementFacture",
                            "ActionAffectionResultat", "actEditePlanAnterieur"}) {
        Place(saisies, nom);
    }
    Place(utilitaires, "ActionImportKELVRADon");
    utilitaires->addSeparator()->setVisible(false);
    // Hidden from the start and left alone by AfficheActions, being an item; only the visibility
    // pass for an open base can show it.
    Item(utilitaires, "InterventionFacturation1", QStringLiteral("Intervention : Facturation"))
        ->setVisible(false);

    // The only item of this menu, so the visibility pass simply gives the menu the visibility of
    // the item.
    Item(menu("Spécifique"), "BrenmoorCalculdescotisationsrestantespayer1",
         QStringLiteral("Brenmoor : Calcul des cotisations restantes à payer"));

    QMenu* admin = menu("&Administration");
    Relais(admin, "AdminGestionParamDefaut", QStringLiteral("Options de la base courante"));
    QMenu* grilles = admin->addMenu(QStringLiteral("Gestion des grilles"));
    Item(grilles, "Remettrelechoixdescolonnespardfaut1",
         QStringLiteral("Remettre le choix des colonnes par défaut pour toutes les grilles"));
    Item(grilles, "Effacerlestylepersonnalisdetouteslesgrilles1",
         QStringLiteral("Effacer le style personnalisé de toutes les grilles"));
    Place(admin, "AdminPisteAudit");
    admin->addSeparator();
    Place(admin, "ActionGenererRecuFiscaux");
    // Not in kActions: this name has to come from TableEcrans, like those of the other screens, or
    // the construction throws.
    Place(admin, "actCerfa");
    admin->addSeparator();
    QMenu* tables = admin->addMenu(QStringLiteral("Tables"));
    Place(tables, "ActionGestionTablePersonneFamille");
    tables->addSeparator();
    Relais(tables, "ActionReinitChampTable", QStringLiteral("Réinitialisation d'un champ d'une table"));
    QMenu* importExport = admin->addMenu(QStringLiteral("Import / Export"));
    QMenu* importer = importExport->addMenu(QStringLiteral("Importer"));
    Relais(importer, "ActionImportPersonne", QStringLiteral("Fichier Familles/Personnes"));
    Place(importer, "AdminImportFEC");
    QMenu* exporter = importExport->addMenu(QStringLiteral("Exporter"));
    for (const char* nom :
         {"AdminExporterTable", "ActionExportSQL", "ActionEXportFEc", "ActionExportFormatExpertComptable"}) {
        Place(exporter, nom);
    }
    Relais(admin, "ActionAdminExportFileFromSignedArchive",
           QStringLiteral("Extraire un fichier signé par ArDeLa-Signature"));
    admin->addSeparator();
    Item(admin, "actGestionDroit1", QStringLiteral("Gestion des droits utilisateurs"));
    admin->addSeparator();
    Place(admin, "ActionMessageAssistance");
    Place(admin, "AdminCreerRaccourci");
    admin->addSeparator()->setVisible(false);
    Relais(admin, "actTestModifEcriture",
           QStringLiteral("Test de l'intégrité physique des données et de rupture de séquence"));

    // The same target as the entry of the administration menu, under a longer caption; hiding the
    // action hides both.
    Relais(menu("A&ide"), "ActionMessageAssistance",
           QStringLiteral("Aller sur l'interface web pour envoyer un message à l'assistance"));
    // Placed directly on the bar as an action without a menu, which is why the pass over the top
    // entries has to test for a null menu.
    barre->addAction(actions_.at("AideAPropos"));

    // the items of the support staff, shown by the base opening for its members
    barre->addSeparator()->setVisible(false);
    for (const char* titre : {"-----------------------------.>", "Assistance (niv1)", "Assistance (niv2)",
                              "Tz ZerurudErive", "Gestion \"BaseParametrage\"", "---", "Developpement"}) {
        QAction* item = nullptr;
        // The prefix is tested first, then the length tells the two separators apart: the long
        // title becomes the registered "SeparateurAssistance", the bare "---" stays anonymous and
        // hidden.
        if (std::string(titre).starts_with("---")) {
            item = barre->addSeparator();
            if (std::string(titre).size() > 3) {
                item->setObjectName(QStringLiteral("SeparateurAssistance"));
                // As an item it escapes AfficheActions. It has no presence property, so Presente
                // would answer false for it: it must be shown directly, not through the presence
                // test.
                item->setProperty(kItem, true);
                actions_["SeparateurAssistance"] = item;
            }
        } else if (std::string(titre).starts_with("Assistance") ||
                   std::string(titre).starts_with("Gestion")) {
            // filled by the support toolbox and the reference base's menu at the opening of a base
            QMenu* assistance = barre->addMenu(ToQString(titre));
            // Registered although still empty: the toolbox and the visibility pass reach these
            // menus by title.
            menus_[ToQString(titre)] = assistance;
            item = assistance->menuAction();
        } else if (std::string(titre) == "Tz ZerurudErive") {
            // the billing menu
            auto* facturation = barre->addMenu(ToQString(titre));
            // This menu is not registered by title; the visibility pass finds it as the parent of
            // its billing item.
            facturation->setObjectName(QStringLiteral("MenuFacturation"));
            Item(facturation, "KelvrapartirdIntervention1",
                 QStringLiteral("Kelvra (à partir d'Intervention)"));
            item = facturation->menuAction();
        } else {
            item = barre->addAction(ToQString(titre));
        }
        // Everything made in this loop starts hidden, so a window with no base open shows none of
        // the support entries.
        item->setVisible(false);
    }
}

// Builds a fixed panel on the left with one group box per theme, each holding a vertical tool bar,
// inside a scroll area for low windows. The buttons use the same actions as the menus, so ticks
// and visibility need no separate upkeep.
void TMenusEcran::CreeBarres()
{
    auto* dock = new QDockWidget(&fenetre_);
    dock->setObjectName(QStringLiteral("PanneauGauche"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget replaces the dock's title bar, which would otherwise still take up room
    // although the dock can be neither moved nor closed.
    dock->setTitleBarWidget(new QWidget(dock));
    auto* defilement = new QScrollArea(dock);
    defilement->setWidgetResizable(true);
    auto* contenu = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(contenu);
    const auto barre = [&](const char* nom, const char* caption, std::initializer_list<const char*> noms) {
        auto* groupe = new QGroupBox(ToQString(caption), contenu);
        groupe->setObjectName(ToQString(nom));
        auto* disposition = new QVBoxLayout(groupe);
        auto* outils = new QToolBar(groupe);
        outils->setOrientation(Qt::Vertical);
        outils->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (const char* action : noms) {
            // The shared action can carry only one caption, so this button goes through a relay.
            // The relay still follows the target's visibility, which the test for empty bars
            // needs.
            if (std::string(action) == "actMailing") {
                // the bar's own caption for the mailing screen
                Relais(outils, action, QStringLiteral("M&ailing"));
            } else {
                outils->addAction(actions_.at(action));
            }
        }
        disposition->addWidget(outils);
        colonne->addWidget(groupe);
        // The whole group box is registered, not its tool bar, so hiding a bar also removes its
        // frame and title.
        barres_[nom] = groupe;
    };
    barre("XPBarFichier", "Fichier", {"actFamille", "actPersonne", "actGroupe", "actMailing"});
    barre("XPBarCompta", "Comptabilité",
          {"actNominative", "actRecette", "actDepense", "actVirement", "actMultiLigne", "actEcriture",
           "actPointage", "actPrevisionnel"});
    barre("XPBarAutre", "Autre", {"actEtat", "actTache", "actTableau", "actPointeuse", "actRGPD"});
    // The stretch takes the spare height, which keeps the groups together at the top.
    colonne->addStretch();
    defilement->setWidget(contenu);
    // a wide screen beside the bars never cuts their captions
    defilement->setMinimumWidth(contenu->sizeHint().width() +
                                defilement->verticalScrollBar()->sizeHint().width());
    dock->setWidget(defilement);
    fenetre_.addDockWidget(Qt::LeftDockWidgetArea, dock);
}

// Frees the Alt keys that a menu title and a screen shortcut both claim, by taking the ampersand
// out of the title. "Editio&n" gives Alt+N, which actNominative holds, so the title becomes
// "Edition"; "P&lan" gives Alt+L, which no shortcut uses, and keeps its letter.
void TMenusEcran::LibereMnemoniques()
{
    for (const auto& [titre, menu] : menus_) {
        const QKeySequence mnemonique = QKeySequence::mnemonic(titre);
        // Must be skipped: an empty sequence equals the shortcut of every action that has none,
        // while such a title has no ampersand to remove.
        if (mnemonique.isEmpty()) {
            continue;
        }
        for (const auto& [nom, action] : actions_) {
            if (action->shortcut() == mnemonique) {
                // Works on a copy, since the title is the map's key. Menu() therefore goes on
                // finding the menu under its first spelling.
                QString sans = titre;
                menu->setTitle(sans.remove(sans.indexOf(QLatin1Char('&')), 1));
                break;
            }
        }
    }
}

// Throws an Error naming the unknown action rather than returning null, so callers can use the
// result without a test.
QAction* TMenusEcran::Action(const std::string& nom) const
{
    const auto trouve = actions_.find(nom);
    if (trouve == actions_.end()) {
        throw foundation::Error("Action inconnue : " + nom);
    }
    return trouve->second;
}

// Expects the title used at creation, with its ampersand, not the text on display.
QMenu* TMenusEcran::Menu(const QString& titre) const
{
    const auto trouve = menus_.find(titre);
    if (trouve == menus_.end()) {
        throw foundation::Error("Menu inconnu : " + titre.toStdString());
    }
    return trouve->second;
}

// Unlike Action and Menu, an unknown name raises the standard library's std::out_of_range here.
QWidget* TMenusEcran::Barre(const std::string& nom) const
{
    return barres_.at(nom);
}

void TMenusEcran::SetPresente(QAction* action, bool presente)
{
    action->setProperty(kPresente, presente);
    // Only the hiding takes effect at once. Setting the mark back to true shows nothing until the
    // next visibility pass, which also weighs the state of the base.
    if (!presente) {
        action->setVisible(false);
    }
}

bool TMenusEcran::Presente(const QAction* action) const
{
    // An action that never received the property answers false, because an invalid variant
    // converts to false.
    return action->property(kPresente).toBool();
}

// Sets the common starting point for all registered actions except the items; the calls that
// follow it then correct single names.
void TMenusEcran::AfficheActions(bool visible)
{
    for (const auto& [nom, action] : actions_) {
        if (!action->property(kItem).toBool()) {
            action->setVisible(visible && Presente(action));
        }
    }
}

// Recomputes the visibility of menus, actions and bars from the state given, without relying on
// the previous one for the actions it handles. The order is essential: the general pass first,
// then the exceptions by name, then the type of base, and only at the end the emptiness of menus
// and bars, which depends on all the rest.
void TMenusEcran::GereVisibiliteMenuByTypeBase(const EtatMenus& etat)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, "TEcranArDeLa.GereVisibiliteMenuByTypeBase");
    }
    QMenuBar* barre = fenetre_.menuBar();
    barre->setUpdatesEnabled(false);
    // Restores the bar's painting on every way out. A lookup by name below can throw, and without
    // this guard the bar would then stay frozen.
    const struct Rattache {
        QMenuBar* barre;
        ~Rattache() { barre->setUpdatesEnabled(true); }
    } rattache{barre};
    // Every showing by name goes through the presence mark, so a true passed here cannot bring
    // back an action that SetPresente has ruled out.
    const auto montre = [this](const char* nom, bool visible) {
        QAction* action = actions_.at(nom);
        action->setVisible(visible && Presente(action));
    };
    const bool ouverte = etat.BaseOuverte;
    Menu(QStringLiteral("Editio&n"))->menuAction()->setVisible(ouverte);
    Menu(QStringLiteral("Action"))->menuAction()->setVisible(ouverte);
    // With no base open this hides every action that is not an item; the three needed even then
    // are shown again near the end.
    AfficheActions(ouverte);
    QAction* brenmoor = actions_.at("BrenmoorCalculdescotisationsrestantespayer1");
    brenmoor->setVisible(ouverte && etat.BaseSUID == kSUIDBrenmoor && Presente(brenmoor));
    // the billing tool and the billing menu of the support staff; the tool only once the address of
    // the intervention server is set
    QAction* facturation = actions_.at("InterventionFacturation1");
    facturation->setVisible(ouverte && etat.MembreAssistance && Presente(facturation) &&
                            etat.ServeurInterventions);
    QAction* kelvra = actions_.at("KelvrapartirdIntervention1");
    // The parent is the menu because Item created the action in it. The menu holds this single
    // item, so it is the menu that gets hidden.
    if (auto* menuFacturation = qobject_cast<QMenu*>(kelvra->parent())) {
        menuFacturation->menuAction()->setVisible(ouverte && etat.MembreAssistance && Presente(kelvra));
    }
    // the support menus, once the toolbox filled them
    bool assistance = false;
    for (const char* titre : {"Assistance (niv1)", "Assistance (niv2)", "Gestion \"BaseParametrage\""}) {
        QMenu* menu = Menu(ToQString(titre));
        // A support menu that has not been filled stays hidden even for a member of the team; it
        // can appear at a later call, once it has entries.
        const bool rempli = ouverte && etat.MembreAssistance && !menu->actions().isEmpty();
        menu->menuAction()->setVisible(rempli);
        // One filled menu is enough to show the separator that sets the support menus apart.
        assistance = assistance || rempli;
    }
    actions_.at("SeparateurAssistance")->setVisible(assistance);
    if (ouverte) {
        const int type = etat.TypeBase;
        montre("ActionImportPersonne", true);
        montre("AdminImportFEC", true);
        // For type 18 this hides the action for the moment; the branch for that type shows it
        // again after hiding the others.
        montre("actRGPD", type == 16);
        // the portal's pages, which a local base has not, and the work that the program does
        // itself on the local server
        montre("ActionMessageAssistance", etat.Portail);
        for (const char* nom : {"ActionSauveEnLigne", "AdminPisteAudit", "actGestionDroit1",
                                "AdminGestionParamDefaut", "ActionFaireArchiveFiscal"}) {
            // Either source is enough: these stay hidden only when the base has neither the portal
            // nor the local server.
            montre(nom, etat.Portail || etat.ServeurLocal);
        }
        for (const char* nom : {"ActionRestaureSauvegarde", "ActionCreerBase"}) {
            montre(nom, etat.ServeurLocal);
        }
        // Type 13 keeps what the general pass gave: visible if present. The other types lose these
        // four.
        if (type != 13) {
            for (const char* nom : {"ActionEditEtatRecapInventaireBien", "ActionEditEtatRecapAlienation",
                                    "ActionPublicationArdelaUnion", "ActionImportKELVRADon"}) {
                montre(nom, false);
            }
        }
        if (type == 8) {
            for (const char* nom : kActionsComptables) {
                montre(nom, false);
            }
        } else if (type == 18) {
            // A second general pass, which wipes out the choices made above for the actions; only
            // the one shown after it remains. Items are not touched, so those keep the visibility
            // already set.
            AfficheActions(false);
            montre("actRGPD", true);
        }
        // True for types 7, 8, 9, 10 and 14. Type 14 thus reads "Personne et Organisation", and
        // type 13 "Personne et Famille". The text is set on each call because another type of base
        // may have been open before.
        const bool organisation = (type >= 7 && type <= 10) || type == 14;
        actions_.at("ActionGestionTablePersonneFamille")
            ->setText(organisation ? QStringLiteral("Gestion champs tables Personne et Organisation")
                                   : QStringLiteral("Gestion champs tables Personne et Famille"));
    }
    // the actions without a handler in no menu are not made at all
    for (const char* nom : {"ActionOuvrirBase", "ActionQuitterArdela", "AideAPropos"}) {
        // Opening a base, quitting and the about box have to work with no base open and for type
        // 18, where the general pass has just hidden them.
        montre(nom, true);
    }
    // Has to come after the item's own visibility is decided, as the menu copies it.
    Menu(QStringLiteral("Spécifique"))->menuAction()->setVisible(brenmoor->isVisible());
    const QList<QAction*> hauts = barre->actions();
    // Stops after the ten ordinary entries that CreeMenus puts first, so the support menus further
    // along keep the visibility set above. A menu with no entries at all, such as "Action" before
    // a screen fills it, is left alone too.
    for (qsizetype indice = 0; indice < hauts.size() && indice < 10; ++indice) {
        QMenu* menu = hauts[indice]->menu();
        if (menu != nullptr && !menu->actions().isEmpty()) {
            MasqueMenusVides(menu);
            DesactiveMenusVides(menu);
        }
    }
    // A bar stays while at least one of its buttons is visible. On type 8 the eight actions of
    // "Comptabilité" are all in kActionsComptables, so the whole box goes; on type 18 only "Autre"
    // can remain, for actRGPD.
    for (const auto& [nom, groupe] : barres_) {
        bool garde = false;
        for (const QAction* action : groupe->findChild<QToolBar*>()->actions()) {
            garde = garde || action->isVisible();
        }
        groupe->setVisible(garde);
    }
}

} // namespace ardela::ui
