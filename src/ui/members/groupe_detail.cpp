/*
 * Runs the screen that lists groups on the left and edits the current one on the right, in tabs
 * for general data, dates and members, on top of a data module that owns the tables. The
 * constructor builds widgets and actions without data; Connect creates the module, binds the
 * editors and loads the grids, and DeConnect undoes that in an order where each user of a table
 * goes before the table. A row change leads to GroupeScroll, which refreshes what the bound
 * editors do not show by themselves, then to ActionUpdate, which enables actions and buttons from
 * rights and table states. User commands pass through Action, which shows errors and recomputes
 * the actions. The FUpdating counter separates changes made by the screen from those made by the
 * user.
 */
#include "ui/members/groupe_detail.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_rest.h"
#include "exchange/mailing/gere_mailing.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "members/groupes/periode_groupe.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/exchange/dialog_mailing.h"
#include "ui/foundation/control_utils.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/gestion_presence.h"
#include "ui/members/periode_charge.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/shell/messages_ecran.h"
#include "ui/widgets/grid_dataset_model.h"
#include "ui/widgets/vortan_group_box.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

using data::TDataSetState;
using foundation::Value;

// Turns facts about rights and state into enabled flags without touching a widget or a table. With
// Edition, Groupe and Membre true and the rest false, it enables Retirer, AjouterDate and Vider,
// while EditerDate and Presences stay off because Seance is false. The assignments are ordered:
// later flags read earlier ones.
ActionsGroupe CalculeActionsGroupe(const FaitsGroupe& F)
{
    ActionsGroupe a;
    // The timer blocks a second insertion for a moment after the first, even when that first entry
    // has already ended.
    a.Nouveau = F.Ajout && !F.EnSaisie && !F.Timer;
    a.Valider = F.Edition && F.EnSaisie;
    a.Effacer = F.Suppression && F.Groupe && !F.EnSaisie;
    a.Retirer = F.Edition && F.Membre;
    a.AjouterDate = F.Edition && !F.EnSaisie && F.Groupe;
    // Inherits from AjouterDate the need for a current group with no entry in progress, and from
    // Retirer the need for at least one member.
    a.Vider = F.Edition && a.AjouterDate && a.Retirer;
    a.EditerDate = F.Edition && a.AjouterDate && F.Seance;
    a.Presences = F.Edition && a.EditerDate;
    return a;
}

namespace {

// Both states count as an entry in progress: a record being modified and a record being inserted
// but not yet posted.
bool EnSaisie(const data::TQDCustomDataSet& Table)
{
    return Table.State() == TDataSetState::dsEdit || Table.State() == TDataSetState::dsInsert;
}

// Closing the box or any answer other than Yes counts as a refusal, so callers can act directly on
// true.
bool Demande(const std::string& Question)
{
    return foundation::Interaction().MessageDialog({Question,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Yes, foundation::Button::No}}) ==
           foundation::Answer::Yes;
}

QLabel* Etiquette(const QString& Texte, QWidget* parent)
{
    auto* l = new QLabel(Texte, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The question asked when the screen closes over a group being typed.
class TGroupeDetail::Fermeture : public session::ControleurEcran, private data::TDataLink {
public:
    // The link is registered on the group table of the data module, so the module must exist
    // before this object is built and ecran_ must be set before Table() is called.
    Fermeture(session::IBaseComptable& Base, TGroupeDetail& Ecran) : ControleurEcran(Base), ecran_(Ecran)
    {
        Table().AddDataLink(*this);
    }
    // The destructor still reaches the table through the screen's module; this is why fermeture_
    // is reset before FDMGroupe in both DeConnect and the screen's destructor.
    ~Fermeture() override { Table().RemoveDataLink(*this); }
    Fermeture(const Fermeture&) = delete;
    Fermeture& operator=(const Fermeture&) = delete;

    // The ui:: qualifier is needed: inside the class the plain name finds this member and hides
    // the free function.
    bool EnSaisie() const override { return ui::EnSaisie(Table()); }
    bool EnInsertion() const override { return Table().State() == TDataSetState::dsInsert; }
    bool Modifie() const override { return modifie_; }
    bool Valide() override { return ecran_.Valider(); }
    void Annule() override { ecran_.FDMGroupe->CancelGroupe(); }
    // Marks the start of an entry: what was written before this call no longer counts as a
    // modification by the user.
    void Debut() { modifie_ = false; }

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override
    {
        auto& groupes = Table();
        // The comma expression moves to the last record and yields true, whereas the other branch
        // yields whether the ID was found.
        return Mouvement.Dernier ? (groupes.Last(), true) : groupes.Locate("ID", {Value(Mouvement.ID)});
    }

private:
    data::TQDTable& Table() const { return ecran_.FDMGroupe->TableGroupe(); }
    void ActiveChanged(data::TQDCustomDataSet&) override {}
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override
    {
        // Four conditions keep modifie_ for real typing: the change names a field, an entry is
        // open, the table's controls are not disabled, and the screen is not refreshing itself
        // under FUpdating.
        if (field >= 0 && EnSaisie() && !dataSet.ControlsDisabled() && ecran_.FUpdating == 0) {
            modifie_ = true;
        }
    }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    TGroupeDetail& ecran_;
    bool modifie_ = false;
};

// Builds what lasts as long as the widget. Nothing here needs a database, so the frame can be
// created first and connected later, more than once.
TGroupeDetail::TGroupeDetail(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("GroupeDetail"));
    // Started by Nouveau. When the second has passed, the timeout recomputes the actions; without
    // that call "Nouveau" would stay disabled until some other event refreshed it.
    TimerSaisie.setSingleShot(true);
    TimerSaisie.setInterval(1000);
    connect(&TimerSaisie, &QTimer::timeout, this, &TGroupeDetail::ActionUpdate);
    // Creates one action owned by the frame; a null raccourci means no keyboard shortcut.
    const auto action = [this](const QString& caption, const QString& hint, const char* raccourci) {
        auto* a = new QAction(caption, this);
        a->setToolTip(hint);
        if (raccourci != nullptr) {
            a->setShortcut(QKeySequence(QString::fromUtf8(raccourci)));
            // With this context the shortcut fires only while the focus is in the frame or one of
            // its children, and it works only because addAction below attaches the action to the
            // frame.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        return a;
    };
    ActionNouveau = action(QStringLiteral("Nouveau"), QStringLiteral("Ajouter un groupe"), "Ctrl+N");
    ActionSupprimer =
        action(QStringLiteral("Effacer"), QStringLiteral("Supprimer le groupe sélectionnée"), "Ctrl+Del");
    ActionAjouterDate = action(QStringLiteral("Ajouter une date"), {}, "Ctrl+D");
    ActionEditerDate = action(QStringLiteral("Editer cette date"), {}, nullptr);
    ActionGestionPresence = action(QStringLiteral("Gestion des Présences"), {}, "Ctrl+H");
    ActionRemoveMember =
        action(QStringLiteral("Retirer"), QStringLiteral("Retirer le membre sélectionné du groupe"), nullptr);
    ActionClearGroupe =
        action(QStringLiteral("Vider"), QStringLiteral("Retirer tous les membres du groupe"), nullptr);
    connect(ActionNouveau, &QAction::triggered, this, &TGroupeDetail::Nouveau);
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    // "Annuler" is the same handler as "Effacer": it cancels a pending change
    connect(ActionAnnuler, &QAction::triggered, this, &TGroupeDetail::Supprimer);
    connect(ActionSupprimer, &QAction::triggered, this, &TGroupeDetail::Supprimer);
    connect(ActionAjouterDate, &QAction::triggered, this, [this] { AjouteDate(true); });
    connect(ActionEditerDate, &QAction::triggered, this, [this] { AjouteDate(false); });
    connect(ActionGestionPresence, &QAction::triggered, this, [this] {
        Action("TGroupeDetail.ActionGestionPresenceExecute", [this] {
            // The function is empty until Connect assigns it, so the test makes the command do
            // nothing on a frame that was never connected.
            if (GestionPresence) {
                GestionPresence();
            }
        });
    });
    connect(ActionRemoveMember, &QAction::triggered, this, &TGroupeDetail::RemoveMember);
    connect(ActionClearGroupe, &QAction::triggered, this, &TGroupeDetail::ClearGroupe);
    // AjouteDate hands this function to the data module, which can thus have a period typed in
    // without knowing the dialog. Being a member, it can be replaced by another editor.
    EditePeriode = [this](const members::TPeriodeSaisie& initial) {
        return EditePeriodeGroupe(initial, this);
    };
    // Must come after the actions are created, since the buttons copy their captions and hints and
    // connect to them.
    CreePages();
}

// Covers a frame destroyed while still connected: the grids, the period model and the editors let
// go of the tables first, then the closing controller removes its link, and the module that owns
// the tables goes last. After a DeConnect these steps find mostly empty pointers.
TGroupeDetail::~TGroupeDetail()
{
    FCadreGrilleMembre.reset();
    FCadreGrille.reset();
    modelePeriode_->SetDataSet(nullptr);
    for (auto* lien : lies_) {
        lien->SetDataSource(nullptr);
    }
    fermeture_.reset();
    FDMGroupe.reset();
}

// Binds the frame to a base. A frame already connected is disconnected first; if the user refuses
// to leave a pending entry, DeConnect throws EAbort and the old connection stays in place.
void TGroupeDetail::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    FUpdating = 0;
    FDeconnecting = false;

    FDMGroupe = std::make_unique<members::TDMGroupe>(members::ContexteGroupe(*Base));
    FDMGroupe->GroupeMasterPeriode();
    // Called when a table enters a change. Only the group table restarts the modification flag,
    // but any of the tables reported here locks the group list, so that the current group cannot
    // be switched under the entry. The pointers are tested because the handler is installed before
    // fermeture_ and the list exist.
    FDMGroupe->OnTableEntreChange = [this](data::TQDCustomDataSet& table) {
        if (&table == &FDMGroupe->TableGroupe() && fermeture_) {
            fermeture_->Debut();
        }
        if (FUpdating == 0 && FCadreGrille) {
            FCadreGrille->setEnabled(false);
        }
    };
    FDMGroupe->OnTableExitChange = [this](data::TQDCustomDataSet&) {
        if (FUpdating == 0 && FCadreGrille) {
            FCadreGrille->setEnabled(true);
        }
        // Queued so that the actions are recomputed from the event loop, after the call that ended
        // the change has returned. If the frame was disconnected in between, Actions() finds no
        // module and returns its default result.
        QMetaObject::invokeMethod(this, &TGroupeDetail::ActionUpdate, Qt::QueuedConnection);
    };
    FDMGroupe->open();
    // Created after the module because its constructor attaches itself to the group table at once.
    fermeture_ = std::make_unique<Fermeture>(*Base, *this);
    GestionPresence = [this, Base] {
        OuvreGestionPresence(
            Base->Connection(), FDMGroupe->GroupeCourant(),
            QString::fromStdString(FDMGroupe->TableGroupe().FieldValue("Mnemonique").ToTextOr("")), this);
        // Rereads the sessions whether or not the dialog saved, so the "Présents" column follows
        // the attendance just entered.
        FDMGroupe->TableGroupePeriode().Refresh();
    };

    for (auto* lien : lies_) {
        lien->SetDataSource(&FDMGroupe->TableGroupe());
    }
    modelePeriode_->SetDataSet(&FDMGroupe->TableGroupePeriode());
    PCGroupes->setCurrentIndex(0);

    // the group list, the main grid of the screen
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(Base, panelGroupes_);
    FCadreGrille->SetConfiguration(TGrilleConfiguration::gcGroupe);
    FCadreGrille->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    FCadreGrille->Connect("Groupe", &FDMGroupe->TableGroupe(), "groupes", false);
    panelGroupes_->layout()->addWidget(FCadreGrille.get());
    // Brings the table to the row focused in the list. Nothing moves when the ID is missing (read
    // as 0), when it is already the current group, which avoids a needless round trip through
    // AfterScroll, or during an entry, where a move would disturb the record being typed.
    connect(FCadreGrille->DBView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const std::int64_t id = FCadreGrille->FocusedRecordId().ToInt64Or(0);
        auto& groupes = FDMGroupe->TableGroupe();
        if (id > 0 && id != FDMGroupe->GroupeCourant() && !EnSaisie(groupes)) {
            groupes.Locate("ID", {Value(id)});
        }
        GroupeScroll();
    });
    FDMGroupe->TableGroupe().AfterScroll = [this](data::TQDCustomDataSet&) { GroupeScroll(); };
    // The GroupeScroll at the end of this call returns at once because the frame is not marked
    // connected yet; the explicit call further down does the first real refresh.
    ConnectMembre();

    SetConnecter(true);
    show();
    SetVerouille(!FDMGroupe->ModificationPermise());
    FDMGroupe->TableGroupe().First();
    GroupeScroll();
    ActionUpdate();
}

// Lays out the frame once. The group list itself is missing from the left panel until Connect
// inserts it, and the member grid is added to its tab in the same way.
void TGroupeDetail::CreePages()
{
    auto* disposition = new QHBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* separation = new QSplitter(Qt::Horizontal, PanelCadreGrille);
    disposition->addWidget(separation);
    panelGroupes_ = new QWidget(separation);
    panelGroupes_->setObjectName(QStringLiteral("PanelGroupes"));
    auto* liste = new QVBoxLayout(panelGroupes_);
    liste->setContentsMargins(4, 4, 4, 4);
    separation->addWidget(panelGroupes_);
    auto* droite = new QWidget(separation);
    auto* colonne = new QVBoxLayout(droite);
    colonne->setContentsMargins(4, 4, 4, 4);
    PCGroupes = new QTabWidget(droite);
    PCGroupes->setObjectName(QStringLiteral("PCGroupes"));
    // The order of the tabs matters: Connect and Nouveau select index 0, Valider tests for it, and
    // index 1 is hidden below. A tab inserted at the front would shift them.
    PCGroupes->addTab(CreePageInfoGen(), QStringLiteral("Informations générales"));
    PCGroupes->addTab(CreePageComptabilite(), QStringLiteral("Comptabilité"));
    PCGroupes->addTab(CreePageCalendrier(), QStringLiteral("Calendrier"));
    PCGroupes->addTab(CreePageMembres(), QStringLiteral("Membres"));
    pageMemo_ = new QWidget(PCGroupes);
    auto* memo = new QVBoxLayout(pageMemo_);
    Memo = new DBMemo(pageMemo_);
    Memo->setObjectName(QStringLiteral("DBMemo"));
    Memo->SetDataField("Memo");
    // Editors recorded in lies_ get their data source in Connect and lose it in DeConnect. A bound
    // editor left out of this list would never show a value.
    lies_.push_back(Memo);
    memo->addWidget(Memo);
    PCGroupes->addTab(pageMemo_, QStringLiteral("Memo"));
    // the lists of accounts and analytic codes are not filled: the page stays hidden
    PCGroupes->setTabVisible(1, false);
    colonne->addWidget(PCGroupes, 1);

    // The cast is unchecked: the panel must already own a QHBoxLayout when this runs.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    const auto bouton = [&](QAction* a, const char* nom) {
        auto* b = new QPushButton(a->text(), PanelBoutton);
        b->setObjectName(QString::fromUtf8(nom));
        b->setToolTip(a->toolTip());
        // The button triggers the action instead of calling a handler, so button, menu and
        // shortcut share one path, and a disabled action ignores the click.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        boutons->addWidget(b);
        return b;
    };
    BEffacer = bouton(ActionSupprimer, "BPEffacer");
    BNouveau = bouton(ActionNouveau, "BPNouveau");
    BValider = bouton(ActionValider, "BPValider");
    BAnnuler = bouton(ActionAnnuler, "BPAnnuler");
    BVider = bouton(ActionClearGroupe, "BPVider");
    boutons->addStretch(1);
    separation->addWidget(droite);
    separation->setStretchFactor(0, 2);
    separation->setStretchFactor(1, 3);
}

QWidget* TGroupeDetail::CreePageInfoGen()
{
    pageInfo_ = new QWidget(PCGroupes);
    pageInfo_->setObjectName(QStringLiteral("TSInfoGen"));
    auto* grille = new QGridLayout(pageInfo_);
    int ligne = 0;
    // Creates a bound editor with its label and moves on to the next row. A longueur of 0 sets no
    // length limit, as for NbPlace, which is restricted by a validator instead.
    const auto edit = [&](const QString& caption, const char* nom, const char* champ, int longueur) {
        auto* e = new DBLineEdit(pageInfo_);
        e->setObjectName(QString::fromUtf8(nom));
        e->SetDataField(champ);
        lies_.push_back(e);
        if (longueur > 0) {
            e->setMaxLength(longueur);
        }
        grille->addWidget(Etiquette(caption, pageInfo_), ligne, 0);
        grille->addWidget(e, ligne++, 1);
        return e;
    };
    Intitule = edit(QStringLiteral("Intitule :"), "DBEIntitule", "Intitule", 100);
    Mnemonique = edit(QStringLiteral("Mnémonique :"), "DBEMnemonique", "Mnemonique", 10);
    Lieu = edit(QStringLiteral("Lieu :"), "DBELieu", "Lieu", 100);
    Contact = edit(QStringLiteral("Contact :"), "DBEContact", "Contact", 100);
    NbPlace = edit(QStringLiteral("Nombre maximum d'inscrit :"), "DBENbPlace", "NbPlace", 0);
    NbPlace->setValidator(new QIntValidator(0, 1000000, NbPlace));
    // A plain label, not a bound editor: GroupeScroll writes its text, and leaves it blank when
    // there is no group.
    NbInscrit = new QLabel(pageInfo_);
    NbInscrit->setObjectName(QStringLiteral("DBTNbInscrit"));
    grille->addWidget(Etiquette(QStringLiteral("Nombre total d'inscrit :"), pageInfo_), ligne, 0);
    grille->addWidget(NbInscrit, ligne++, 1);

    SGBDates = new TVortanGroupBox(pageInfo_);
    SGBDates->setObjectName(QStringLiteral("SGBDates"));
    SGBDates->SetCheckBoxVisible(true);
    SGBDates->SetCaption(QStringLiteral("Spécifier des dates limites"));
    auto* dates = new QGridLayout(SGBDates);
    dates->setContentsMargins(8, 24, 8, 8);
    DateDebut = new DBDateEdit(SGBDates);
    DateDebut->setObjectName(QStringLiteral("DBDEDateDebut"));
    DateDebut->SetDataField("DateDebut");
    lies_.push_back(DateDebut);
    DateFin = new DBDateEdit(SGBDates);
    DateFin->setObjectName(QStringLiteral("DBDEDateFin"));
    DateFin->SetDataField("DateFin");
    lies_.push_back(DateFin);
    dates->addWidget(Etiquette(QStringLiteral("Début :"), SGBDates), 0, 0);
    dates->addWidget(DateDebut, 0, 1);
    dates->addWidget(Etiquette(QStringLiteral("Fin :"), SGBDates), 1, 0);
    dates->addWidget(DateFin, 1, 1);
    // a change of the box clears both dates
    SGBDates->SetOnClickCheckBox([this](TVortanGroupBox&) {
        // GroupeScroll also sets this box, from the dates of the record it shows; the counter
        // keeps such a change from erasing those very dates.
        if (FUpdating != 0) {
            return;
        }
        Action("TGroupeDetail.SGBDatesClick", [this] {
            auto& g = FDMGroupe->TableGroupe();
            // A record must be in edit or insert state before its fields are written; an insertion
            // already open is continued as it is.
            if (!EnSaisie(g)) {
                g.Edit();
            }
            g.SetFieldValue("DateDebut", Value::Null());
            g.SetFieldValue("DateFin", Value::Null());
        });
    });
    grille->addWidget(SGBDates, ligne++, 0, 1, 2);
    grille->setRowStretch(ligne, 1);
    grille->setColumnStretch(1, 1);
    return pageInfo_;
}

// Builds the page for the default amount and the payment reminder. In both cases a null field
// means the option is off, so unticking a box stores null rather than zero.
QWidget* TGroupeDetail::CreePageComptabilite()
{
    auto* page = new QWidget(PCGroupes);
    page->setObjectName(QStringLiteral("TSComptabilite"));
    auto* grille = new QGridLayout(page);
    CBMontant = new QCheckBox(QStringLiteral("Montant par défaut de la cotisation :"), page);
    auto* montant = new DBLineEdit(page);
    montant->setObjectName(QStringLiteral("DBEMontant"));
    montant->SetDataField("Montant");
    lies_.push_back(montant);
    grille->addWidget(CBMontant, 0, 0);
    grille->addWidget(montant, 0, 1);
    connect(CBMontant, &QCheckBox::clicked, this, [this, montant](bool coche) {
        montant->setEnabled(coche);
        if (FUpdating != 0) {
            return;
        }
        Action("TGroupeDetail.CBMontantClick", [this, coche] {
            auto& g = FDMGroupe->TableGroupe();
            if (!EnSaisie(g)) {
                g.Edit();
            }
            // Ticking only opens the entry and leaves the amount to be typed; unticking erases it.
            if (!coche) {
                g.SetFieldValue("Montant", Value::Null());
            }
        });
    });
    CBRappelle = new QCheckBox(QStringLiteral("Relancer le paiement"), page);
    SEDelai = new QSpinBox(page);
    SEDelai->setRange(0, 100);
    CBModeDelai = new QComboBox(page);
    CBModeDelai->addItems({QStringLiteral("avant expiration"), QStringLiteral("après expiration")});
    grille->addWidget(CBRappelle, 1, 0);
    grille->addWidget(SEDelai, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("jour(s)"), page), 1, 2);
    grille->addWidget(CBModeDelai, 1, 3);
    grille->setRowStretch(2, 1);
    connect(CBRappelle, &QCheckBox::clicked, this, [this](bool coche) {
        if (FUpdating != 0) {
            return;
        }
        Action("TGroupeDetail.CBRappelleClick", [this, coche] {
            auto& g = FDMGroupe->TableGroupe();
            if (!EnSaisie(g)) {
                g.Edit();
            }
            // A null Delai means no reminder, while 0 is a real value. Ticking therefore writes 0
            // only over a null and keeps a delay already present.
            if (coche && g.FieldValue("Delai").HoldsNoValue()) {
                g.SetFieldValue("Delai", Value(std::int64_t{0}));
            } else if (!coche) {
                g.SetFieldValue("Delai", Value::Null());
            }
        });
        // Runs even when the write failed, since Action has absorbed the error, so the box and the
        // two delay controls go back to what the record really holds.
        AfficheDelai();
    });
    // Shared by the spin box and the combo box, as both feed the single Delai field. Their signals
    // also fire when AfficheDelai sets them from code, hence the test on FUpdating: without it,
    // merely scrolling to a group could open an entry.
    const auto changeDelai = [this] {
        if (FUpdating != 0) {
            return;
        }
        Action("TGroupeDetail.SEDelaiChange", [this] {
            auto& g = FDMGroupe->TableGroupe();
            if (!EnSaisie(g)) {
                g.Edit();
            }
            // Index 1 is "après expiration": 5 days with that choice is encoded from {5, true},
            // and with "avant expiration" from {5, false}.
            g.SetFieldValue(
                "Delai", Value(members::EncodeDelai({SEDelai->value(), CBModeDelai->currentIndex() == 1})));
        });
    };
    connect(SEDelai, &QSpinBox::valueChanged, this, changeDelai);
    connect(CBModeDelai, &QComboBox::currentIndexChanged, this, changeDelai);
    return page;
}

// The reverse of changeDelai: reads Delai and sets the three controls under BeginUpdate. A null
// gives an unticked box, 0 days, index 0 and both controls disabled; a value decoded as 5 days
// with Apres set gives a ticked box, 5 and index 1.
void TGroupeDetail::AfficheDelai()
{
    BeginUpdate();
    const foundation::ScopeGuard fin([this] { EndUpdate(); });
    const auto& groupes = FDMGroupe->TableGroupe();
    // An empty table has no field to read, except during an insertion, where the new record
    // already holds values.
    const Value delai = groupes.Active() && (!groupes.IsEmpty() || groupes.State() == TDataSetState::dsInsert)
                            ? groupes.FieldValue("Delai")
                            : Value::Null();
    const bool coche = !delai.HoldsNoValue();
    CBRappelle->setChecked(coche);
    const auto rappel = members::DecodeDelai(coche ? delai.ToInt64() : 0);
    SEDelai->setValue(coche ? rappel.Jours : 0);
    CBModeDelai->setCurrentIndex(coche && rappel.Apres ? 1 : 0);
    SEDelai->setEnabled(coche);
    CBModeDelai->setEnabled(coche);
}

QWidget* TGroupeDetail::CreePageCalendrier()
{
    auto* page = new QWidget(PCGroupes);
    page->setObjectName(QStringLiteral("TSCalendrier"));
    auto* disposition = new QVBoxLayout(page);
    GrillePeriode = new QTableView(page);
    GrillePeriode->setObjectName(QStringLiteral("GrillePeriode"));
    GrillePeriode->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrillePeriode->setSelectionMode(QAbstractItemView::SingleSelection);
    GrillePeriode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrillePeriode->horizontalHeader()->setStretchLastSection(true);
    modelePeriode_ = new TGridDataSetModel(GrillePeriode);
    modelePeriode_->SetColumns({{.FieldName = "titre", .Caption = "Titre", .Width = 160},
                                {.FieldName = "debut", .Caption = "Début", .Width = 130},
                                {.FieldName = "fin", .Caption = "Fin", .Width = 130},
                                {.FieldName = "nbpers", .Caption = "Présents", .Width = 70}});
    GrillePeriode->setModel(modelePeriode_);
    // The bound is the number of columns declared above; a column added there needs it raised to
    // receive its width.
    for (int c = 0; c < 4; ++c) {
        GrillePeriode->setColumnWidth(c, modelePeriode_->Columns()[static_cast<std::size_t>(c)].Width);
    }
    // The selection model is fetched after setModel, because setModel replaces it and a connection
    // to the former one would see nothing.
    connect(GrillePeriode->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                auto& periodes = FDMGroupe->TableGroupePeriode();
                if (index.isValid() && !EnSaisie(periodes)) {
                    // RecordIndex counts from 0 and the record number from 1: index 0 becomes
                    // record 1. The session moved to here is the one that "Editer cette date" then
                    // works on.
                    periodes.SetRecNo(modelePeriode_->RecordIndex(index.row()) + 1);
                }
                ActionUpdate();
            });
    connect(GrillePeriode, &QAbstractItemView::doubleClicked, this, [this] {
        // The double click bypasses the action, so it has to check for itself the rights and state
        // that the action reflects.
        if (ActionEditerDate->isEnabled()) {
            AjouteDate(false);
        }
    });
    disposition->addWidget(GrillePeriode, 1);
    boutonsCalendrier_ = new QWidget(page);
    auto* boutons = new QHBoxLayout(boutonsCalendrier_);
    boutons->setContentsMargins(0, 0, 0, 0);
    auto* gestion = new QGroupBox(QStringLiteral("Gestion dates"), boutonsCalendrier_);
    auto* dates = new QHBoxLayout(gestion);
    BAjouterDate = new QPushButton(ActionAjouterDate->text(), gestion);
    BAjouterDate->setObjectName(QStringLiteral("BPAjouterDate"));
    BEditerDate = new QPushButton(ActionEditerDate->text(), gestion);
    BEditerDate->setObjectName(QStringLiteral("BPEditerDate"));
    dates->addWidget(BAjouterDate);
    dates->addWidget(BEditerDate);
    boutons->addWidget(gestion);
    BPresence = new QPushButton(ActionGestionPresence->text(), boutonsCalendrier_);
    BPresence->setObjectName(QStringLiteral("BPGestionPresence"));
    boutons->addWidget(BPresence);
    boutons->addStretch(1);
    connect(BAjouterDate, &QPushButton::clicked, ActionAjouterDate, &QAction::trigger);
    connect(BEditerDate, &QPushButton::clicked, ActionEditerDate, &QAction::trigger);
    connect(BPresence, &QPushButton::clicked, ActionGestionPresence, &QAction::trigger);
    disposition->addWidget(boutonsCalendrier_);
    return page;
}

QWidget* TGroupeDetail::CreePageMembres()
{
    pageMembres_ = new QWidget(PCGroupes);
    pageMembres_->setObjectName(QStringLiteral("SGBMembre"));
    auto* disposition = new QVBoxLayout(pageMembres_);
    auto* bas = new QHBoxLayout;
    CBAfficheTsMembre =
        new QCheckBox(QStringLiteral("Afficher les membres de tous les groupes"), pageMembres_);
    CBAfficheTsMembre->setObjectName(QStringLiteral("CBAfficheTsMembre"));
    // The box has no handler of its own: GroupeScroll reads its state when it sets the filter of
    // the member list.
    connect(CBAfficheTsMembre, &QCheckBox::clicked, this, &TGroupeDetail::GroupeScroll);
    BRetirer = new QPushButton(ActionRemoveMember->text(), pageMembres_);
    BRetirer->setObjectName(QStringLiteral("BPRetirer"));
    BRetirer->setToolTip(ActionRemoveMember->toolTip());
    connect(BRetirer, &QPushButton::clicked, ActionRemoveMember, &QAction::trigger);
    bas->addWidget(CBAfficheTsMembre);
    bas->addStretch(1);
    bas->addWidget(BRetirer);
    disposition->addLayout(bas);
    return pageMembres_;
}

// Builds the member grid once per connection; a second call returns at once. The grid is fully
// configured in a local pointer before it becomes visible to the other methods through
// FCadreGrilleMembre.
void TGroupeDetail::ConnectMembre()
{
    if (FCadreGrilleMembre) {
        return;
    }
    auto* base = Base();
    auto grille = std::make_unique<TCadreGrille_ArDeLaFC>(base, pageMembres_);
    grille->SetConfiguration(TGrilleConfiguration::gcPersonne);
    grille->SetExportDirDefault(base->Fichiers().CheminExportDefault());
    grille->SetChampsInitiaux("titre,prenom,nom,groupe");
    grille->SetOptions(
        TGrilleOptionSet{TGrilleOption::goSendMail, TGrilleOption::goMailing, TGrilleOption::goMailingTous});
    // Installs two handlers with one body: false goes to OnAddOneMailing and true to
    // OnAddManyMailing. Each lambda keeps its own copy of tous, which it passes on to tell one
    // member from the whole list.
    for (const bool tous : {false, true}) {
        (tous ? grille->OnAddManyMailing : grille->OnAddOneMailing) = [this, tous](auto&) {
            RunHandler([&] { AjouteAUnMailing(*Base(), FDMGroupe->QueryMembre(), false, tous, this); });
        };
    }
    grille->OnSendMail = [this](TCadreGrilleQuantumGrid& liste) {
        data::TSQLPersonne personne;
        // The selection is tested before the number is read, and the message is prepared only if
        // the person is found; otherwise the command ends silently.
        if (liste.SelectedCount() >= 1 &&
            Base()->RestClient().Retrieve("Numero=?", {liste.FieldValue("numero")}, personne)) {
            exchange::TGereMailing::SendMailSystem(personne.Nom, personne.Prenom, personne.Email);
        }
    };
    grille->Connect("Personne", &FDMGroupe->QueryMembre(), "InscriptionPersonne", false);
    connect(grille->DBView(), &QAbstractItemView::doubleClicked, this, [this] {
        const auto& membres = FDMGroupe->QueryMembre();
        const std::int64_t numero = membres.IsEmpty() ? 0 : membres.FieldValue("numero").ToInt64Or(0);
        if (numero != 0) {
            // Posted, not sent: the top-level window handles it after this double click has
            // returned. Qt takes ownership of the event, which is why it is allocated with new and
            // not deleted here.
            QCoreApplication::postEvent(window(), new MessageEcran(kMsgVoirPersonne, numero, 0));
        }
    });
    connect(grille->DBView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TGroupeDetail::ActionUpdate);
    // Position 0 puts the grid above the bar with the box and the button, and the stretch of 1
    // gives it the free height.
    static_cast<QVBoxLayout*>(pageMembres_->layout())->insertWidget(0, grille.get(), 1);
    // Must precede GroupeScroll, which applies the member filter only when this pointer is set.
    FCadreGrilleMembre = std::move(grille);
    GroupeScroll();
}

// Refreshes the parts that depend on the current group. It does nothing while FUpdating is above
// zero, so scrolls caused by a deletion or by the refresh itself are ignored; the commands that
// raise the counter call it again once they are done.
void TGroupeDetail::GroupeScroll()
{
    if (!Connecter() || FUpdating != 0 || !FDMGroupe) {
        return;
    }
    auto& groupes = FDMGroupe->TableGroupe();
    if (groupes.Active()) {
        BeginUpdate();
        const foundation::ScopeGuard fin([this] { EndUpdate(); });
        // a group being inserted into an empty list is a row too
        const bool vide = groupes.IsEmpty() && groupes.State() != TDataSetState::dsInsert;
        // Both dates are required: a group with a start but no end shows the box unticked.
        SGBDates->SetChecked(!vide && !groupes.FieldValue("DateDebut").HoldsNoValue() &&
                             !groupes.FieldValue("DateFin").HoldsNoValue());
        NbInscrit->setText(vide ? QString() : QString::number(groupes.FieldValue("NbInscrit").ToInt64Or(0)));
        CBMontant->setChecked(!vide && !groupes.FieldValue("Montant").HoldsNoValue());
    }
    AfficheDelai();
    if (FCadreGrilleMembre) {
        // An unticked box restricts the list to the current group; a ticked one shows the members
        // of all groups.
        FDMGroupe->SetFiltreMembre(!CBAfficheTsMembre->isChecked());
    }
    ActionUpdate();
}

// Locks or unlocks the entry zones. The Membres page is not among them: its commands are blocked
// through Actions(), which withdraws the rights while FVerouille is set. Within this method, Value
// is the parameter and hides the type of that name.
void TGroupeDetail::SetVerouille(bool Value)
{
    if (Value == FVerouille) {
        return;
    }
    FVerouille = Value;
    for (QWidget* zone : {pageInfo_, boutonsCalendrier_, pageMemo_}) {
        ActiveControles(zone, !Value, true);
    }
}

// Opens a stretch of changes made by the program. Calls nest: two calls take the counter from 0 to
// 2, the first EndUpdate brings it to 1 and only the second, at 0, gives the list back. Each call
// needs its EndUpdate, hence the scope guards in the callers.
void TGroupeDetail::BeginUpdate()
{
    if (FUpdating == 0 && FCadreGrille) {
        FCadreGrille->setEnabled(false);
    }
    ++FUpdating;
}

void TGroupeDetail::EndUpdate()
{
    // An extra call leaves the counter at 0 instead of making it negative, which would block the
    // refreshes tested against zero.
    if (FUpdating > 0) {
        --FUpdating;
    }
    if (FUpdating == 0 && FCadreGrille) {
        // The list is not simply enabled again: while a group is being typed it stays locked, as
        // OnTableEntreChange left it.
        FCadreGrille->setEnabled(!FDMGroupe || !EnSaisie(FDMGroupe->TableGroupe()));
    }
}

// Collects the facts for CalculeActionsGroupe. Without a module or a base it returns a default
// result, so it can be called before Connect and after DeConnect.
ActionsGroupe TGroupeDetail::Actions() const
{
    if (!FDMGroupe || Base() == nullptr) {
        return {};
    }
    const auto& droits = Base()->Autorisations().Droits().DroitsFichier;
    const auto& groupes = FDMGroupe->TableGroupe();
    FaitsGroupe f;
    // The lock is combined with each of the three rights here, so the calculation needs no
    // separate fact for it.
    f.Ajout = droits.Contains(data::TDroitFichier::dfAjout) && !FVerouille;
    f.Edition = droits.Contains(data::TDroitFichier::dfEdition) && !FVerouille;
    f.Suppression = droits.Contains(data::TDroitFichier::dfSuppression) && !FVerouille;
    f.EnSaisie = EnSaisie(groupes);
    f.Timer = TimerSaisie.isActive();
    f.Groupe = FDMGroupe->GroupeCourant() > 0;
    f.Membre = FDMGroupe->QueryMembre().Active() && !FDMGroupe->QueryMembre().IsEmpty();
    f.Seance = FDMGroupe->TableGroupePeriode().Active() && !FDMGroupe->TableGroupePeriode().IsEmpty();
    return CalculeActionsGroupe(f);
}

void TGroupeDetail::ActionUpdate()
{
    const ActionsGroupe a = Actions();
    // "Annuler" shares the flag of "Valider" because both need an entry in progress, whereas
    // "Effacer" needs the opposite; the two are never enabled together although they run the same
    // handler.
    const std::pair<QAction*, bool> etats[] = {
        {ActionNouveau, a.Nouveau},   {ActionValider, a.Valider},       {ActionAnnuler, a.Valider},
        {ActionSupprimer, a.Effacer}, {ActionRemoveMember, a.Retirer},  {ActionAjouterDate, a.AjouterDate},
        {ActionClearGroupe, a.Vider}, {ActionEditerDate, a.EditerDate}, {ActionGestionPresence, a.Presences},
    };
    for (const auto& [action, actif] : etats) {
        action->setEnabled(actif);
    }
    // The buttons are tied to the actions only by their click, so the enabled state has to be
    // copied to them by hand.
    const std::pair<QPushButton*, QAction*> boutons[] = {
        {BNouveau, ActionNouveau},          {BValider, ActionValider},
        {BAnnuler, ActionAnnuler},          {BEffacer, ActionSupprimer},
        {BVider, ActionClearGroupe},        {BRetirer, ActionRemoveMember},
        {BAjouterDate, ActionAjouterDate},  {BEditerDate, ActionEditerDate},
        {BPresence, ActionGestionPresence},
    };
    for (const auto& [b, action] : boutons) {
        if (b != nullptr) {
            b->setEnabled(action->isEnabled());
        }
    }
}

// Common frame for the commands. The guard recomputes the actions however Travail ends. EAbort is
// a voluntary stop and stays silent; other standard exceptions are shown under Nom and do not
// reach the caller, which must use a variable of its own to learn of a failure, as Valider does.
void TGroupeDetail::Action(const char* Nom, const std::function<void()>& Travail)
{
    const foundation::ScopeGuard fin([this] { ActionUpdate(); });
    try {
        Travail();
    } catch (const foundation::EAbort&) {
    } catch (const std::exception& e) {
        foundation::AfficheException(e, Nom);
    }
}

void TGroupeDetail::Nouveau()
{
    // Repeats the check of the action because this is a method that can also be called directly.
    if (!ActionNouveau->isEnabled()) {
        return;
    }
    // Started before the insertion so that the refresh made at the end of Action already sees it
    // active.
    TimerSaisie.start();
    PCGroupes->setCurrentIndex(0);
    Action("TGroupeDetail.ActionNouveauExecute", [this] {
        // An entry still open is validated first; if that fails, no new group is added and the
        // user stays on the pending one.
        if (EnSaisie(FDMGroupe->TableGroupe()) && !Valider()) {
            return;
        }
        FDMGroupe->AppendGroupe();
        // Cleared after the append, so that only what is typed from now on counts as a
        // modification.
        if (fermeture_) {
            fermeture_->Debut();
        }
        GroupeScroll();
        Intitule->setFocus();
    });
}

// Posts the pending group and tells whether it succeeded. The result turns true only once
// PostGroupe has returned, so an error, shown by Action, leaves it false; both Nouveau and the
// closing controller rely on this to stop.
bool TGroupeDetail::Valider()
{
    bool valide = false;
    Action("TGroupeDetail.ActionValiderExecute", [this, &valide] {
        try {
            FDMGroupe->PostGroupe(SGBDates->Checked());
            valide = true;
        } catch (const foundation::ErrorArdeLa& e) {
            // Error 100 is put to the user with its arguments as a confirmation and the result
            // stays false; other codes are rethrown to be shown by Action.
            if (e.ErrorCode() != 100) {
                throw;
            }
            foundation::DemandeConfirmation(100, e.Args());
        }
    });
    if (valide && PCGroupes->currentIndex() == 0) {
        BNouveau->setFocus();
    }
    GroupeScroll();
    return valide;
}

// Serves two commands, told apart by the state of the table: during an entry it cancels the entry
// and deletes nothing, otherwise it deletes the current group after a confirmation.
void TGroupeDetail::Supprimer()
{
    Action("TGroupeDetail.ActionSupprimerExecute", [this] {
        if (EnSaisie(FDMGroupe->TableGroupe())) {
            FDMGroupe->CancelGroupe();
        } else if (FDMGroupe->GroupeCourant() > 0) {
            // the group's own inscriptions, whatever the member list shows
            if (FDMGroupe->NombreInscriptions(FDMGroupe->GroupeCourant()) > 0) {
                // Thrown before the question is asked and shown by Action, so a group with
                // inscriptions is never offered for deletion.
                throw foundation::ErrorArdeLa(134);
            }
            if (Demande("Confirmez-vous la suppression du groupe ?")) {
                // Holds back the refreshes that the deletion would cause row by row; the guard
                // ends before the GroupeScroll below, which then does a single one.
                BeginUpdate();
                const foundation::ScopeGuard fin([this] { EndUpdate(); });
                FDMGroupe->DeleteGroupe();
            }
        }
        FCadreGrille->setFocus();
    });
    GroupeScroll();
}

void TGroupeDetail::RemoveMember()
{
    Action("TGroupeDetail.ActionRemoveMemberExecute", [this] {
        // The name and group are read from the current row of the member list, which may belong to
        // another group when the members of all groups are shown.
        const std::string question = "Supprimer l'inscription de \"" + FDMGroupe->GetCurrentMemberName() +
                                     "\" au groupe \"" + FDMGroupe->GetCurrentMemberGroup() + "\" ?";
        if (Demande(question)) {
            BeginUpdate();
            const foundation::ScopeGuard fin([this] { EndUpdate(); });
            FDMGroupe->DeleteMembre();
        }
    });
    GroupeScroll();
}

// Works like RemoveMember, with one question for the whole group. A refusal changes nothing but
// still goes through the refresh.
void TGroupeDetail::ClearGroupe()
{
    Action("TGroupeDetail.ActionClearGroupeExecute", [this] {
        if (Demande("Voulez-vous vraiment retirer TOUS les membres du groupes ?\r\nCette actions est "
                    "irréversible !")) {
            BeginUpdate();
            const foundation::ScopeGuard fin([this] { EndUpdate(); });
            FDMGroupe->ClearGroupe();
        }
    });
    GroupeScroll();
}

// One path for two commands: true adds a session, false edits the current one. Only the name used
// when an error is shown and the flag given to the module differ.
void TGroupeDetail::AjouteDate(bool Ajout)
{
    Action(Ajout ? "TGroupeDetail.ActionAjouterDateExecute" : "TGroupeDetail.ActionEditerDateExecute",
           [this, Ajout] { FDMGroupe->AjouteEditeDateGroupe(Ajout, EditePeriode); });
}

// Adds the frame's commands to the menus prepared by the base class, which is called first. Either
// menu may be null and the list may not exist before Connect, so each is tested.
void TGroupeDetail::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* edition = MenuEdition();
    auto* action = MenuAction();
    if (edition != nullptr) {
        for (QAction* a : {ActionNouveau, ActionValider, ActionAnnuler, ActionSupprimer}) {
            CreateMenuFromAction(a, edition);
        }
        AddSeparteur(edition);
        if (FCadreGrille) {
            FCadreGrille->AddMenuEdition(*this, *edition);
        }
        AddSeparteur(edition);
        AddDetailAction(QStringLiteral("Aller à la zone de saisie"), {}, edition, PCGroupes,
                        QStringLiteral("Ctrl+S"));
    }
    if (action != nullptr) {
        for (QAction* a : {ActionAjouterDate, ActionEditerDate, ActionGestionPresence, ActionRemoveMember,
                           ActionClearGroupe}) {
            CreateMenuFromAction(a, action);
        }
        if (FCadreGrille) {
            AddSeparteur(action);
            FCadreGrille->AddMenuAction(*this, *action);
        }
    }
    for (QMenu* menu : {edition, action}) {
        if (menu != nullptr) {
            menu->setEnabled(true);
        }
    }
}

// Releases the connection, or throws EAbort when the user chooses to stay. FDeconnecting stops a
// second call from starting in the middle of the first, for instance while the closing question is
// on screen.
void TGroupeDetail::DeConnect(bool Forcee)
{
    if (FDeconnecting || !Connecter()) {
        return;
    }
    FDeconnecting = true;
    const foundation::ScopeGuard fin([this] { FDeconnecting = false; });
    // Comes before any release, so a refusal leaves the screen fully connected. The argument is
    // true when the caller forces the closing or the base is no longer valid.
    if (fermeture_ && FDMGroupe->Active() && !fermeture_->PeutFermer(Forcee || !Base()->Valide())) {
        throw foundation::EAbort();
    }
    FCadreGrilleMembre.reset();
    modelePeriode_->SetDataSet(nullptr);
    fermeture_.reset();
    // Removed before Close, so that a move of the table during closing cannot call GroupeScroll on
    // a screen half taken down.
    FDMGroupe->TableGroupe().AfterScroll = nullptr;
    FDMGroupe->Close();
    hide();
    FCadreGrille.reset();
    for (auto* lien : lies_) {
        lien->SetDataSource(nullptr);
    }
    FDMGroupe.reset();
    // Unlocks the zones for the next Connect, which sets the lock again from the rights of its own
    // base.
    SetVerouille(false);
    SetConnecter(false);
}

// Registers under key 9 a function that builds the frame for a given owner. The frame comes out
// unconnected; Connect has to follow before it shows data.
void RegisterGroupeDetail(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(9, [](QWidget* owner) { return std::make_unique<TGroupeDetail>(owner); });
}

} // namespace ardela::ui
