/*
 * Drives the part shared by the person and family record screens: a list of rows above, tabs for
 * entry, receipts and audit below, and the commands acting on the current record. Record work goes
 * to a controller that the screen points to. SetControleur comes first, then the pages can be
 * created and Installe builds the list and the connections; DeConnect and Delie end the link.
 * Commands run through Action, which blocks the screen, reports errors and finishes with
 * Rafraichit, the same refresh that table events trigger through a data link. A combo box pairing
 * texts with field values serves the entry zones.
 */
#include "ui/members/cadre_fiche_membre.h"

#include "data/datasets/qd_custom_dataset.h"
#include "data/model/records_accounting.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "members/fiches/log_fichier.h"
#include "session/config/info_config.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/data/record_change_frame.h"
#include "ui/exchange/dialog_mailing.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/support/menu_aide.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace ardela::ui {

using foundation::Value;

// Rewrites the text in place and accepts it, so typed or pasted lower-case letters turn into
// capitals instead of being refused.
QValidator::State TMajuscules::validate(QString& input, int&) const
{
    input = input.toUpper();
    return Acceptable;
}

QLabel* EtiquetteFiche(const QString& texte, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

DBComboValeur::DBComboValeur(QWidget* parent) : QComboBox(parent)
{
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so Affiche can
    // move the selection without writing to the field.
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The index is also a position in valeurs_, which must keep the same length and order as
        // the entries of the combo.
        if (index >= 0 && static_cast<std::size_t>(index) < valeurs_.size()) {
            RunHandler([&] { Ecrit(valeurs_[static_cast<std::size_t>(index)]); });
            emit Choisi();
        }
    });
}

// Fills the texts and valeurs_ side by side, so that entry i of the combo always stands for
// valeurs_[i].
void DBComboValeur::SetItems(const std::vector<std::pair<QString, Value>>& items)
{
    clear();
    valeurs_.clear();
    for (const auto& [texte, valeur] : items) {
        addItem(texte);
        valeurs_.push_back(valeur);
    }
    // Qt selects the first entry when one is added to an empty combo; without this call the box
    // would show that entry whatever the field holds.
    Affiche();
}

// Reads the items again when the list is opened again.
class DBComboValeur::SuitListe : private data::TDataLink {
public:
    SuitListe(DBComboValeur& combo, data::TQDCustomDataSet& liste) : combo_(combo), liste_(&liste)
    {
        liste_->AddDataLink(*this);
    }
    ~SuitListe() override
    {
        if (liste_ != nullptr) {
            liste_->RemoveDataLink(*this);
        }
    }
    SuitListe(const SuitListe&) = delete;
    SuitListe& operator=(const SuitListe&) = delete;

private:
    void ActiveChanged(data::TQDCustomDataSet& liste) override
    {
        // Closing the list leaves the entries as they were; opening it reads them again.
        if (liste.Active()) {
            combo_.LitListe(liste);
        }
    }
    // A change inside a cell does not reload the entries; that is left to DataSetChanged.
    void DataChanged(data::TQDCustomDataSet&, int) override {}
    void DataSetChanged(data::TQDCustomDataSet& liste) override { combo_.LitListe(liste); }
    // The dataset may go before the combo. Clearing the pointer keeps the destructor from removing
    // its link from a dataset that no longer exists.
    void DataSetDestroyed(data::TQDCustomDataSet&) override { liste_ = nullptr; }

    DBComboValeur& combo_;
    data::TQDCustomDataSet* liste_;
};

// Defined here because the unique_ptr can delete a SuitListe only where that class is complete.
DBComboValeur::~DBComboValeur() = default;

// Replaces any earlier follower, whose destructor takes it off its own dataset, then reads the
// list at once instead of waiting for the next event.
void DBComboValeur::SetItems(data::TQDCustomDataSet& Liste)
{
    liste_ = std::make_unique<SuitListe>(*this, Liste);
    LitListe(Liste);
}

void DBComboValeur::LitListe(data::TQDCustomDataSet& Liste)
{
    // A blank entry worth 0 comes first. With rows (3, "Nord") and (7, "Sud") the values are 0, 3,
    // 7: a field holding 7 selects index 2, and a field holding 0 shows the blank.
    std::vector<std::pair<QString, Value>> items{{QString(), Value(0)}};
    for (int i = 0; i < Liste.RecordCount(); ++i) {
        items.emplace_back(QString::fromStdString(Liste.CellAt(i, Liste.FieldIndex("value")).ToTextOr("")),
                           Liste.CellAt(i, Liste.FieldIndex("id")));
    }
    SetItems(items);
}

// Selects the entry matching the field. With no value in the field, or one that is not in the
// list, the index stays -1 and nothing is selected.
void DBComboValeur::Affiche()
{
    const Value valeur = Valeur();
    int index = -1;
    for (std::size_t i = 0; i < valeurs_.size(); ++i) {
        // The comparison is made on text, so a number and a string that read alike match. With
        // duplicates the first entry wins.
        if (!valeur.HoldsNoValue() && valeurs_[i].ToTextOr("") == valeur.ToTextOr("")) {
            index = static_cast<int>(i);
            break;
        }
    }
    setCurrentIndex(index);
}

// Follows the table for the screen: each move, change of state or typed value refreshes it.
class TCadreFicheMembre::Suivi : private data::TDataLink {
public:
    // The table is held by reference and used again in the destructor, so it must outlive this
    // object. Delie and DeConnect reset suivi_ to end the link in time.
    Suivi(TCadreFicheMembre& ecran, data::TQDCustomDataSet& table) : ecran_(ecran), table_(table)
    {
        table_.AddDataLink(*this);
    }
    ~Suivi() override { table_.RemoveDataLink(*this); }
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

private:
    void ActiveChanged(data::TQDCustomDataSet&) override { ecran_.Rafraichit(); }
    void DataChanged(data::TQDCustomDataSet& dataSet, int) override
    {
        // While the controls of the table are disabled, as during a run of changes, the screen is
        // not refreshed for each of them.
        if (!dataSet.ControlsDisabled()) {
            ecran_.Rafraichit();
        }
    }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    TCadreFicheMembre& ecran_;
    data::TQDCustomDataSet& table_;
};

// Creates the actions and buttons before any controller is known, so the handlers must cope with a
// null controleur_, either here or in Action. ActionValider and ActionAnnuler are connected
// without being created here: they must exist once the base constructor has run.
TCadreFicheMembre::TCadreFicheMembre(QWidget* owner, members::TSujetRGPD Sujet)
    : TFrameCadreDetail(owner), sujet_(Sujet)
{
    const auto cree = [this](const QString& caption, const QString& hint, const QString& raccourci) {
        auto* action = new QAction(caption, this);
        action->setToolTip(hint);
        if (!raccourci.isEmpty()) {
            action->setShortcut(QKeySequence(raccourci));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A shortcut limited to a widget and its children works only if the action belongs to
            // that widget, so having the screen as parent is not enough.
            addAction(action);
        }
        return action;
    };
    ActionNouveau = cree(QStringLiteral("Nouveau"), {}, QStringLiteral("Ctrl+N"));
    ActionArchiver = cree(QStringLiteral("Archiver"), {}, QStringLiteral("Ctrl+Del"));
    ActionDesArchiver = cree(QStringLiteral("Restaurer"), {}, {});
    ActionEffacer = cree(QStringLiteral("Effacer"), {}, {});
    ActionCopierFichePressePapier =
        cree(QStringLiteral("Copier les éléments principaux dans le presse papier"), {},
             QStringLiteral("Ctrl+F1"));
    connect(ActionNouveau, &QAction::triggered, this, [this] { Nouveau(); });
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // Cancel and archive share one handler: a pending edit is cancelled, else the row archived
    connect(ActionAnnuler, &QAction::triggered, this, [this] { Annuler(); });
    connect(ActionArchiver, &QAction::triggered, this, [this] {
        if (controleur_ != nullptr && controleur_->EnSaisie()) {
            Annuler();
        } else {
            Archive();
        }
    });
    connect(ActionDesArchiver, &QAction::triggered, this, [this] { Restaure(); });
    // Follows the same rule as archiving: during an edit it cancels the edit and erases nothing.
    connect(ActionEffacer, &QAction::triggered, this, [this] {
        if (controleur_ != nullptr && controleur_->EnSaisie()) {
            Annuler();
        } else {
            Efface();
        }
    });

    // The cast is not checked: the layout of PanelBoutton must already exist and be a QHBoxLayout.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    boutons->setContentsMargins(6, 5, 6, 5);
    const auto bouton = [&](const QString& texte, QAction* action) {
        auto* b = new QPushButton(texte, PanelBoutton);
        boutons->addWidget(b);
        if (action != nullptr) {
            // Clicks go through the action, and a disabled QAction ignores trigger, so the state
            // set in Rafraichit holds for the button, menu and shortcut alike.
            connect(b, &QPushButton::clicked, action, &QAction::trigger);
        }
        return b;
    };
    BNouveau = bouton(QStringLiteral("Nouveau"), ActionNouveau);
    BValider = bouton(QStringLiteral("Valider"), ActionValider);
    BAnnuler = bouton(QStringLiteral("Annuler"), ActionAnnuler);
    // No action is tied to this button, because the choice between archiving and restoring depends
    // on the state of the record at the moment of the click.
    BArchiver = bouton(QStringLiteral("Archiver"), nullptr);
    connect(BArchiver, &QPushButton::clicked, this, [this] {
        (controleur_ != nullptr && controleur_->Faits().Archive ? ActionDesArchiver : ActionArchiver)
            ->trigger();
    });
    BEffacer = bouton(QStringLiteral("Effacer"), ActionEffacer);
    boutons->addStretch();
    auto* aide = bouton(QStringLiteral("Aide"), nullptr);
    connect(aide, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
}

TCadreFicheMembre::~TCadreFicheMembre() = default;

// Builds the name under which errors are logged: for a person, "ActionArchiverExecute" becomes
// "TPersonneDetail.ActionArchiverExecute". Any other subject takes the family prefix.
std::string TCadreFicheMembre::NomHandler(const char* Handler) const
{
    return std::string(sujet_ == members::TSujetRGPD::Personne ? "TPersonneDetail." : "TFamilleDetail.") +
           Handler;
}

// Saves the pending edit, clears the list's filter if asked, then lets Cree make the record. The
// entry page comes to the front and NouvelleFicheCreee runs only when Cree returns true.
void TCadreFicheMembre::NouvelleFiche(const char* Handler, bool DeFiltre, const std::function<bool()>& Cree)
{
    Action(NomHandler(Handler).c_str(), [&] {
        // A result of 0 means the pending edit was not saved; stopping here keeps it on the screen
        // instead of replacing it with a new record.
        if (controleur_->EnSaisie() && controleur_->Valider() == 0) {
            return;
        }
        if (DeFiltre && FCadreGrille) {
            FCadreGrille->DeFiltre();
        }
        if (Cree()) {
            PageGauche->setCurrentIndex(0);
            NouvelleFicheCreee();
        }
    });
    // Must stay outside Action, which disables the screen while it works: Qt gives no focus to a
    // disabled widget. It also runs when no record was created.
    PremiereZone()->setFocus();
}

void TCadreFicheMembre::Nouveau()
{
    NouvelleFiche("ActionNouveauExecute", true, [this] { return controleur_->Nouveau(); });
}

void TCadreFicheMembre::Archive()
{
    Action(NomHandler("ActionArchiverExecute").c_str(), [this] { controleur_->Archiver(); });
}

void TCadreFicheMembre::Efface()
{
    Action(NomHandler("ActionEffacerExecute").c_str(), [this] { controleur_->Effacer(); });
}

void TCadreFicheMembre::Restaure()
{
    Action(NomHandler("ActionDesArchiverExecute").c_str(), [this] { controleur_->Restaurer(); });
}

// Adds the entries of the record, then those of the list, to the menus made by the base class.
// Either menu can be null, and the list adds its entries only when both exist.
void TCadreFicheMembre::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    auto* action = MenuAction();
    const EntreesEdition entrees = MenuEditionFiche();
    if (edition != nullptr) {
        for (QAction* a : entrees.Fiche) {
            CreateMenuFromAction(a, edition);
        }
        AddSeparteur(edition);
        for (QAction* a : entrees.AvantSaisie) {
            CreateMenuFromAction(a, edition);
        }
        AddDetailAction(QStringLiteral("Aller à la zone de saisie"), {}, edition, PageGauche,
                        QStringLiteral("Ctrl+S"));
        for (QAction* a : entrees.Copies) {
            CreateMenuFromAction(a, edition);
        }
    }
    if (FCadreGrille && edition != nullptr && action != nullptr) {
        FCadreGrille->AddMenuEdition(*this, *edition);
        FCadreGrille->AddMenuAction(*this, *action);
    }
    if (action != nullptr) {
        AddSeparteur(action);
        // The second separator depends on there being entries, otherwise two would follow each
        // other.
        if (!entrees.Action.empty()) {
            for (QAction* a : entrees.Action) {
                CreateMenuFromAction(a, action);
            }
            AddSeparteur(action);
        }
        AddMenuRGPD(action);
    }
    // The action menu may still be disabled from an earlier removeDefaultMenu.
    ActiveMenus();
}

// The data link goes first, while the table it must be removed from is still reachable, then the
// list connected to that table. The controller is not deleted, just forgotten; after that Action
// does nothing.
void TCadreFicheMembre::Delie()
{
    suivi_.reset();
    FCadreGrille.reset();
    controleur_ = nullptr;
}

// Keeps the address of the controller, which must stay alive until Delie. The two tab widgets are
// created here, ahead of Installe, because the page builders need them as parents.
void TCadreFicheMembre::SetControleur(members::ControleurFiche& Controleur)
{
    controleur_ = &Controleur;
    PageGauche = new QTabWidget(PanelCadreGrille);
    PageGauche->setObjectName(QStringLiteral("PageGauche"));
    PageDroite = new QTabWidget(PanelCadreGrille);
    PageDroite->setObjectName(QStringLiteral("PageDroite"));
    Secteur = new QLabel(PanelCadreGrille);
    Secteur->setObjectName(QStringLiteral("Secteur"));
}

// Builds the list, places it above the tabs and connects the controller to the screen. It uses the
// controller and tabs set by SetControleur, which must have run before.
void TCadreFicheMembre::Installe(TGrilleConfiguration Configuration, const std::string& Nomtable,
                                 const std::string& IniStore)
{
    auto& Controleur = *controleur_;
    auto* base = Base();
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(base, PanelCadreGrille);
    FCadreGrille->SetConfiguration(Configuration);
    FCadreGrille->SetExportDirDefault(base->Fichiers().CheminExportDefault());
    TGrilleOptionSet options;
    // Takes each option from goSendMail to goArchivage inclusive, so a value inserted between the
    // two in the enumeration is switched on here as well.
    for (auto o = TGrilleOption::goSendMail; o <= TGrilleOption::goArchivage;
         o = static_cast<TGrilleOption>(static_cast<int>(o) + 1)) {
        options.Include(o);
    }
    FCadreGrille->SetOptions(options);
    const bool famille = Nomtable == "Famille";
    // Both handlers share one body. The loop variable is captured by value because the handlers
    // run long after the loop has ended.
    for (const bool tous : {false, true}) {
        (tous ? FCadreGrille->OnAddManyMailing : FCadreGrille->OnAddOneMailing) = [this, famille,
                                                                                   tous](auto&) {
            RunHandler([&] { AjouteAUnMailing(*Base(), controleur_->Table(), famille, tous, this); });
        };
    }
    FCadreGrille->SetDearchiverAction(ActionDesArchiver);
    FCadreGrille->Connect(Nomtable, &Controleur.Table(), IniStore, false);
    // a row chosen in the list is the current one of the detail
    connect(FCadreGrille->DBView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const std::int64_t id = FCadreGrille->FocusedRecordId().ToInt64Or(0);
        // Comparing with the current id stops the echo when AllerAIndex moves the list to the
        // record already shown. A row change during an edit is ignored so that the edit is not
        // lost.
        if (id > 0 && id != controleur_->IDCourant() && !controleur_->EnSaisie()) {
            controleur_->Charge(id);
        }
    });
    // Archived rows need both the saved setting and the right to see them. DeConnect writes the
    // setting back.
    FCadreGrille->SetShowArchive(
        base->Fichiers().InfoConfig().Booleen("VoirFichierArchive") &&
        base->Autorisations().Droits().DroitsFichier.Contains(data::TDroitFichier::dfVoirArchive));
    // the list opens on the row the detail shows
    if (Controleur.IDCourant() > 0) {
        FCadreGrille->AllerAIndex(Value(Controleur.IDCourant()));
    }

    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(4, 4, 4, 4);
    auto* separation = new QSplitter(Qt::Vertical, PanelCadreGrille);
    // The splitter becomes the Qt parent while FCadreGrille remains the owner. Deleting the list
    // through that pointer takes it out of the splitter, so Qt does not delete it again.
    separation->addWidget(FCadreGrille.get());
    auto* detail = new QWidget(separation);
    auto* rangee = new QHBoxLayout(detail);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(PageGauche, 3);
    rangee->addWidget(PageDroite, 2);
    separation->addWidget(detail);
    // Extra height is shared one part to the list and two to the detail: of 300 added pixels,
    // about 100 go to the list.
    separation->setStretchFactor(0, 1);
    separation->setStretchFactor(1, 2);
    disposition->addWidget(separation, 1);
    auto* pied = new QHBoxLayout;
    pied->addStretch();
    pied->addWidget(Secteur);
    disposition->addLayout(pied);

    Controleur.OnVerrouillage = [this](bool verrouille) { AppliqueVerrouillage(verrouille); };
    Controleur.OnMouvement = [this] {
        // The event is posted, so the movement is handled once the current work has returned to
        // the event loop, not in the middle of it. Qt owns the event from here.
        QCoreApplication::postEvent(this, new MessageEcran(kMsgVoirSaisie, 0, 0));
    };
    // The callback set above could not report a lock that was already in place, so the present
    // state is applied by hand.
    AppliqueVerrouillage(Controleur.Verrouille());
    suivi_ = std::make_unique<Suivi>(*this, Controleur.Table());
    connect(PageDroite, &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    Controleur.SetConnecte(true);
    // Comes last because Charge and the movement event do nothing until the screen counts as
    // connected.
    SetConnecter(true);
}

// Builds the audit page with its history and error tabs and returns it; adding it to PageDroite is
// left to the caller. The history frame itself waits for the first RafraichitAudit.
QWidget* TCadreFicheMembre::CreePageAudit(const char* NomTableHistorique, const char* TableLog)
{
    tableHistorique_ = NomTableHistorique;
    auto* page = new QWidget(PageDroite);
    page->setObjectName(QStringLiteral("TSAudit"));
    auto* disposition = new QVBoxLayout(page);
    pgcAudit_ = new QTabWidget(page);
    pageHistorique_ = new QWidget(pgcAudit_);
    pageHistorique_->setObjectName(QStringLiteral("TSHistorique"));
    // Created empty and installed on the page by its constructor; RafraichitAudit later finds it
    // through layout().
    new QVBoxLayout(pageHistorique_);
    pgcAudit_->addTab(pageHistorique_, QStringLiteral("Historique"));
    tableLog_ = TableLog;
    pageErreurs_ = new QWidget(pgcAudit_);
    pageErreurs_->setObjectName(QStringLiteral("TSErreurs"));
    auto* erreurs = new QVBoxLayout(pageErreurs_);
    // one under the other: side by side their captions would widen the whole screen
    auto* barre = new QVBoxLayout;
    ActionResetErreurCourante = new QAction(QStringLiteral("Reseter l'erreur sélectionnée"), this);
    ActionresetTouteErreur = new QAction(QStringLiteral("Reseter toutes les erreurs"), this);
    ActionEffaceToutesErreursCourriel =
        new QAction(QStringLiteral("Effacer toutes les entrées d'erreurs liées aux courriels"), this);
    for (QAction* a :
         {ActionResetErreurCourante, ActionresetTouteErreur, ActionEffaceToutesErreursCourriel}) {
        auto* bouton = new QToolButton(pageErreurs_);
        bouton->setDefaultAction(a);
        Verrouillable(bouton);
        barre->addWidget(bouton, 0, Qt::AlignLeft);
    }
    erreurs->addLayout(barre);
    TVErreurs = new QTreeWidget(pageErreurs_);
    TVErreurs->setObjectName(QStringLiteral("TVErreurs"));
    TVErreurs->setHeaderHidden(true);
    erreurs->addWidget(TVErreurs, 1);
    pgcAudit_->addTab(pageErreurs_, QStringLiteral("Erreurs"));
    // Connected after the tabs are added, because the first addTab changes the current index and
    // would already start a refresh.
    connect(pgcAudit_, &QTabWidget::currentChanged, this, [this] { RafraichitAudit(); });
    connect(ActionResetErreurCourante, &QAction::triggered, this, [this] {
        auto* noeud = TVErreurs->currentItem();
        // With no line selected the id is 0: nothing is reset, yet the record and the tree are
        // still reloaded. The id is copied now because the reload clears the tree.
        const std::int64_t id = noeud != nullptr ? noeud->data(0, Qt::UserRole).toLongLong() : 0;
        ResetErreurs([id](data::TQDConnection& c) {
            if (id > 0) {
                members::TLogFichier::Resetlog(c, id);
            }
        });
    });
    connect(ActionresetTouteErreur, &QAction::triggered, this, [this] {
        ResetErreurs([this](data::TQDConnection& c) {
            members::TLogFichier::Resetlog(c, tableLog_, controleur_->IDCourant());
        });
    });
    connect(ActionEffaceToutesErreursCourriel, &QAction::triggered, this, [this] {
        ResetErreurs([this](data::TQDConnection& c) {
            // Works on the current sector and the mailing e-mail type, so it is not limited to the
            // record on screen, unlike the reset above.
            members::TLogFichier::Resetlog(c, Base()->SecteurCourant(),
                                           data::TTypeTypeLogFichier::tlf_EmailMailing, nullptr);
        });
    });
    disposition->addWidget(pgcAudit_);
    return page;
}

// Creates the receipts page and its tree, which stays empty until the page comes to the front. A
// non-null TSCerfa tells the other methods that the page exists.
void TCadreFicheMembre::CreePageRecus()
{
    TSCerfa = new QWidget(PageGauche);
    TSCerfa->setObjectName(QStringLiteral("TSCerfa"));
    auto* disposition = new QVBoxLayout(TSCerfa);
    TypeGeneration = new QLabel(TSCerfa);
    TypeGeneration->setObjectName(QStringLiteral("TypeGeneration"));
    disposition->addWidget(TypeGeneration);
    CerfaTreeView = new QTreeWidget(TSCerfa);
    CerfaTreeView->setObjectName(QStringLiteral("CerfaTreeView"));
    CerfaTreeView->setHeaderHidden(true);
    disposition->addWidget(CerfaTreeView, 1);
    PageGauche->addTab(TSCerfa, QStringLiteral("Reçus fiscaux"));
    const auto& droits = Base()->Autorisations().Droits();
    // The tab is hidden rather than left out. It shows if the base uses receipts and the person
    // may read the accounts through either the file rights or the accounting rights.
    PageGauche->setTabVisible(PageGauche->indexOf(TSCerfa),
                              Base()->Fichiers().InfoConfig().Booleen("Base_UtiliseCerfa") &&
                                  (droits.DroitsFichier.Contains(data::TDroitFichier::dfLectureComptable) ||
                                   droits.DroitsCompta.Contains(data::TDroitCompta::dcLecture)));
    connect(PageGauche, &QTabWidget::currentChanged, this, [this] { ChargeArbreDons(); });
    // a donation of the exercise's year opens its entry in the screen of its kind
    connect(CerfaTreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const std::int64_t numero = item->data(0, Qt::UserRole).toLongLong();
        // Nodes without an entry number have no user data, which reads back as 0, so a double
        // click on them opens nothing.
        if (numero <= 0) {
            return;
        }
        Action("TPersonneDetail.CerfaTreeViewDblClick", [this, numero] {
            data::TSQLSaisie saisie;
            if (Base()->RestClient().Retrieve(numero, saisie)) {
                // Posted to the main window, so the other screen opens after Action has enabled
                // this one again. If the entry cannot be retrieved nothing is sent.
                QCoreApplication::postEvent(
                    window(),
                    new MessageEcran(kMsgVoirSaisie, static_cast<std::int64_t>(saisie.Origine), numero));
            }
        });
    });
}

QGroupBox* TCadreFicheMembre::CreeGroupeDons(const QString& Titre, const char* NomMontant, QWidget* Parent)
{
    GroupeDons = new QGroupBox(Titre, Parent);
    auto* disposition = new QHBoxLayout(GroupeDons);
    MontantDons = new QLabel(GroupeDons);
    MontantDons->setObjectName(QString::fromUtf8(NomMontant));
    disposition->addWidget(MontantDons);
    // The group follows the visibility of the receipts tab, so CreePageRecus must run first;
    // without that page the group stays hidden.
    GroupeDons->setVisible(TSCerfa != nullptr && PageGauche->isTabVisible(PageGauche->indexOf(TSCerfa)));
    return GroupeDons;
}

// Shows the donation total of a year if the record is marked for a receipt that year, otherwise a
// formatted zero. Total is called only in the first case, so its cost is spared in the second.
void TCadreFicheMembre::AfficheDons(std::int64_t Annee, const std::function<foundation::Money()>& Total,
                                    const char* Format)
{
    // isHidden reports an explicit hide, so a group on a tab that is merely behind another is
    // still filled.
    if (GroupeDons == nullptr || GroupeDons->isHidden() || controleur_->EnInsertion()) {
        return;
    }
    auto& table = controleur_->Table();
    // For 2024 the flag is the field "Cerfa2024". A year without such a field gives a negative
    // index and counts as not marked.
    const int drapeau = table.FindField("Cerfa" + std::to_string(Annee));
    const bool recu = !table.IsEmpty() && drapeau >= 0 && table.Cell(drapeau).ToBooleanOr(false);
    const foundation::Money montant = recu ? Total() : foundation::Money();
    // the picture's blanks stand for missing digits: a label starts with the first one
    MontantDons->setText(QString::fromStdString(
        foundation::Trim(foundation::FormatCurr(Format, montant, foundation::FrenchFormatSettings()))));
}

// Loads the tree when its tab is in front and no edit is pending. Both a change of tab and
// Rafraichit call it, so a record never viewed on this tab costs no reading.
void TCadreFicheMembre::ChargeArbreDons()
{
    if (controleur_ == nullptr || TSCerfa == nullptr || PageGauche->currentWidget() != TSCerfa ||
        controleur_->EnSaisie()) {
        return;
    }
    Action("TCadreFicheMembre.ChargeArbreDons", [this] {
        TypeGeneration->setText(QString::fromStdString(Base()->GetLibelleDerniereGeneration(false, true)));
        CerfaTreeView->clear();
        // Noted before the early return, even for 0: Action ends with Rafraichit, which compares
        // this id and would otherwise load the tree a second time.
        arbreFiche_ = controleur_->IDCourant();
        if (arbreFiche_ == 0) {
            return;
        }
        // A std::function is used because the lambda calls itself for the children, and a plain
        // auto variable cannot be named in its own initialiser.
        const std::function<void(const members::NoeudDon&, QTreeWidgetItem*)> ajoute =
            [&](const members::NoeudDon& noeud, QTreeWidgetItem* parent) {
                auto* item =
                    parent == nullptr ? new QTreeWidgetItem(CerfaTreeView) : new QTreeWidgetItem(parent);
                item->setText(0, QString::fromStdString(noeud.Texte));
                if (noeud.Numero) {
                    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(*noeud.Numero));
                }
                for (const auto& enfant : noeud.Enfants) {
                    ajoute(enfant, item);
                }
            };
        for (const auto& racine : ArbreDonsCourant()) {
            ajoute(racine, nullptr);
        }
        CerfaTreeView->expandAll();
    });
}

void TCadreFicheMembre::ChargeErreurs()
{
    TVErreurs->clear();
    const std::function<void(const members::TNoeudLog&, QTreeWidgetItem*)> ajoute =
        [&](const members::TNoeudLog& noeud, QTreeWidgetItem* parent) {
            auto* item = parent == nullptr ? new QTreeWidgetItem(TVErreurs) : new QTreeWidgetItem(parent);
            item->setText(0, QString::fromStdString(noeud.Texte));
            // The reset of the selected error reads the log id back from this role.
            item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(noeud.IdLog));
            for (const auto& enfant : noeud.Enfants) {
                ajoute(enfant, item);
            }
            item->setExpanded(!noeud.Replie);
        };
    for (const auto& noeud :
         members::TLogFichier::ChargeArbre(Base()->Connection(), tableLog_, controleur_->IDCourant())) {
        ajoute(noeud, nullptr);
    }
}

// Runs the given reset on the connection, then reads the record again before the error tree, so
// both show what the reset left behind.
void TCadreFicheMembre::ResetErreurs(const std::function<void(data::TQDConnection&)>& Reset)
{
    Action("TCadreFicheMembre.ResetErreurs", [this, &Reset] {
        Reset(Base()->Connection());
        controleur_->Recharge(controleur_->IDCourant());
        ChargeErreurs();
    });
}

// Refreshes the audit tab in front, and does nothing while the audit page is behind another. The
// history frame is created on the first pass and kept.
void TCadreFicheMembre::RafraichitAudit()
{
    if (controleur_ == nullptr || pageHistorique_ == nullptr ||
        PageDroite->currentWidget() != pgcAudit_->parentWidget()) {
        return;
    }
    if (FHistorique == nullptr) {
        FHistorique = new TRecordChangeFrame(pageHistorique_, *Base());
        FHistorique->SetTableName(tableHistorique_);
        FHistorique->SetAllExercice(true);
        pageHistorique_->layout()->addWidget(FHistorique);
    }
    if (pgcAudit_->currentWidget() == pageErreurs_) {
        ChargeErreurs();
        return;
    }
    const std::int64_t id = controleur_->IDCourant();
    // Going through 0 makes the next SetId a change of value even for the same record: with 42
    // shown, the calls are SetId(0), then SetId(42), and the history is read afresh.
    if (FHistorique->id() == id) {
        FHistorique->SetId(0);
    }
    FHistorique->SetId(id);
}

void TCadreFicheMembre::AppliqueVerrouillage(bool Verrouille)
{
    for (QWidget* w : editeurs_) {
        w->setEnabled(!Verrouille);
    }
}

// Common frame for the commands: does nothing without a controller, blocks the screen during the
// work and sends a failure to the log, or to a message when there is no log. A standard exception
// does not reach the caller, so code after an Action call runs even if the work failed.
void TCadreFicheMembre::Action(const char* nom, const std::function<void()>& travail)
{
    if (controleur_ == nullptr) {
        return;
    }
    setEnabled(false);
    // Declared outside the try block, so it runs after errors are handled and after the list's
    // update guard has been released. The refresh thus meets an enabled screen and a list that is
    // up to date again.
    const foundation::ScopeGuard reactive([this] {
        setEnabled(true);
        Rafraichit();
    });
    try {
        // Optional because the list may not exist yet; when it does, its updates are held back
        // until the work ends or throws.
        std::optional<foundation::UpdateGuard<TCadreGrilleQuantumGrid>> miseAJour;
        if (FCadreGrille) {
            miseAJour.emplace(*FCadreGrille);
        }
        travail();
    } catch (const foundation::EAbort&) {
        // the engine told the person already
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur(nom, e);
        } else {
            foundation::AfficheException(e);
        }
    }
}

void TCadreFicheMembre::Valider()
{
    Action("TCadreFicheMembre.ActionValiderExecute", [this] {
        // A positive id means the record was saved. The list then moves to that row, which may be
        // new or sorted elsewhere.
        if (const std::int64_t id = controleur_->Valider(); id > 0 && FCadreGrille) {
            FCadreGrille->AllerAIndex(Value(id));
        }
    });
}

void TCadreFicheMembre::Annuler()
{
    Action("TCadreFicheMembre.ActionAnnulerExecute", [this] { controleur_->Annule(); });
}

// Ends the connection in an order that allows a refusal: nothing is changed on the screen until
// the controller has agreed. A second call returns at once, since Connecter() is then false.
void TCadreFicheMembre::DeConnect(bool Forcee)
{
    if (!Connecter() || controleur_ == nullptr) {
        return;
    }
    // a base already closed takes no save: the pending edit is cancelled
    if (!controleur_->DeConnect(Forcee || !Base()->Valide())) {
        // The controller refused to let go of the record; the exception stops the caller from
        // carrying on with the closing.
        throw foundation::EAbort();
    }
    if (FCadreGrille && Base()->Valide()) {
        // A setting that cannot be saved is logged at most and does not prevent the screen from
        // closing.
        try {
            Base()->Fichiers().InfoConfig().SetBooleen("VoirFichierArchive", FCadreGrille->ShowArchive());
        } catch (const std::exception& e) {
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TCadreFicheMembre.DeConnect", e);
            }
        }
    }
    // Later events of the table no longer refresh a hidden screen. The list and the controller
    // pointer stay until Delie.
    suivi_.reset();
    hide();
    SetConnecter(false);
}

void TCadreFicheMembre::ActiveMenus()
{
    for (QMenu* menu : {MenuEdition(), MenuAction()}) {
        if (menu != nullptr) {
            menu->setEnabled(true);
        }
    }
}

void TCadreFicheMembre::removeDefaultMenu()
{
    TFrameCadreDetail::removeDefaultMenu();
    if (QMenu* menu = MenuAction()) {
        menu->setEnabled(false);
    }
}

// Ignores the number 0 and calls made before Installe or after DeConnect. Unlike a row change in
// the list, it does not test for a pending edit.
void TCadreFicheMembre::Charge(std::int64_t Numero)
{
    if (controleur_ != nullptr && Connecter() && Numero != 0) {
        controleur_->Charge(Numero);
    }
}

// Handles the event posted by OnMouvement. TraiteMouvements may change the current record, so the
// list is moved afterwards. The arguments of the event are not read.
bool TCadreFicheMembre::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(kMsgVoirSaisie)) {
        if (controleur_ != nullptr && Connecter()) {
            Action("TCadreFicheMembre.WMMouvement", [this] {
                controleur_->TraiteMouvements();
                if (FCadreGrille && controleur_->IDCourant() > 0) {
                    FCadreGrille->AllerAIndex(Value(controleur_->IDCourant()));
                }
            });
        }
        // The event counts as handled even when the screen is not connected, so it goes no
        // further.
        return true;
    }
    return TFrameCadreDetail::event(e);
}

void TCadreFicheMembre::CopieLignes(const std::vector<std::string>& Lignes, const char* Message)
{
    QStringList texte;
    for (const auto& ligne : Lignes) {
        texte.push_back(QString::fromStdString(ligne));
    }
    // Lines are joined without a final line break: "A" and "B" give two lines. An empty list puts
    // an empty text in the clipboard, and the message is shown all the same.
    QApplication::clipboard()->setText(texte.join(QLatin1Char('\n')));
    foundation::Interaction().MessageDialog(
        {Message, foundation::DialogType::Information, foundation::kButtonsOk});
}

// Brings actions, buttons, list and tabs into line with the state of the controller. It is called
// after each Action and on table events, often while already running, so rafraichit_ turns nested
// calls into no-ops.
void TCadreFicheMembre::Rafraichit()
{
    if (controleur_ == nullptr || rafraichit_) {
        return;
    }
    rafraichit_ = true;
    // Clears the flag even if something below throws; otherwise the screen would never refresh
    // again.
    const foundation::ScopeGuard fin([this] { rafraichit_ = false; });
    auto& c = *controleur_;
    c.SetVerrouille(c.Faits().Verrouille);
    // Read again after SetVerrouille, because the facts used for the line above may no longer
    // match the lock now in force.
    const auto faits = c.Faits();
    const auto a = members::CalculeActionsFiche(faits);
    ActionNouveau->setEnabled(a.Nouveau);
    ActionValider->setEnabled(a.Valider);
    ActionAnnuler->setEnabled(a.Valider);
    // Stays enabled during an edit because the action then cancels it. The button is stricter:
    // when a.Valider holds but a.Archiver does not, Ctrl+Del still cancels while BArchiver is
    // greyed.
    ActionArchiver->setEnabled(a.Archiver || a.Valider);
    ActionEffacer->setEnabled(a.Effacer || a.Valider);
    ActionDesArchiver->setEnabled(a.Restaurer);
    ActionCopierFichePressePapier->setEnabled(faits.Ligne);
    BNouveau->setEnabled(a.Nouveau);
    BValider->setEnabled(a.Valider);
    BAnnuler->setEnabled(a.Valider);
    const bool restaurer = faits.Archive && !faits.EnSaisie;
    BArchiver->setText(restaurer ? QStringLiteral("Restaurer") : QStringLiteral("Archiver"));
    BArchiver->setEnabled(restaurer ? a.Restaurer : a.Archiver);
    BEffacer->setEnabled(a.Effacer);
    if (FCadreGrille) {
        // While there is something to save the list is blocked, so no other row can be chosen over
        // a pending edit.
        FCadreGrille->setEnabled(!a.Valider);
    }
    auto& table = c.Table();
    // A record being inserted counts as a row even while the table is still empty; otherwise the
    // tabs would vanish during entry of the first one.
    const bool ligne = !table.IsEmpty() || c.EnInsertion();
    const std::int64_t secteur = ligne ? table.FieldValue("Secteur").ToInt64Or(0) : 0;
    const QString texte =
        ligne
            ? QString::fromStdString(Base()->SecteurNameByID(secteur) + " (" + std::to_string(secteur) + ")")
            : QString();
    Secteur->setText(texte);
    Secteur->setToolTip(texte);
    PageGauche->setVisible(ligne);
    PageDroite->setVisible(ligne);
    RafraichitDetail();
    // During typing each change lands here, so the audit and donation readings wait until the edit
    // is over.
    if (!c.EnSaisie()) {
        RafraichitAudit();
        // The tree is reloaded only for another record. If its tab is behind, the call returns
        // early, the old id stays in arbreFiche_, and the tree is loaded when the tab is opened.
        if (c.IDCourant() != arbreFiche_) {
            ChargeArbreDons();
        }
    }
}

} // namespace ardela::ui
