/*
 * Manages tasks: a grid with entry pages, and actions to add, validate, cancel, delete and finish
 * a task. The rules for what is allowed sit in CalculeActionsTache, a plain function of a few
 * facts; Actions gathers those facts from the rights and the current record, and ActionUpdate
 * applies the result to the widgets. Ajouter and Finaliser consult the same rules before touching
 * the table. Both ways of saving, a typed entry and Finaliser, go through Valider, which checks
 * the record, adds a log line and posts it. The BeforePost hook set in Connect then settles the
 * finishing date.
 */
#include "ui/members/tache_detail.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/date_texts.h"
#include "members/taches/tache.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/perso/perso_editeurs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Value;

// Works out the allowed actions from the facts alone, with no widget or table, so a rule can be
// changed in one place. There are two cases: a finished task at rest, which is shown but not
// edited, and everything else. For example, an open task in edit with the Edition right gives
// Valider, Pages and Finaliser, while Grille and Ajouter stay false.
ActionsTache CalculeActionsTache(const FaitsTache& F)
{
    ActionsTache a;
    // Set before the two cases part, so a finished task can be deleted under the same conditions
    // as an open one.
    a.Supprimer = F.Suppression && !F.EnSaisie && F.Lignes;
    // Only a finished task that is not in entry stops here. While Finaliser is at work the record
    // is already marked as done but still in entry, and it must go on to the second case or
    // Valider would be refused.
    if (F.Faite && !F.EnSaisie) {
        a.Ajouter = F.Ajout;
        a.Grille = true;
        a.Finalisation = true;
        return a;
    }
    a.Ajouter = F.Ajout && !F.EnSaisie;
    a.Valider = F.EnSaisie && (F.EnInsertion ? F.Ajout : F.Edition);
    // The grid is locked exactly when there is something to validate. An entry the user has no
    // right to save leaves it usable.
    a.Grille = !a.Valider;
    a.Pages = true;
    // Allowed during the edit of an existing task as well, since Finaliser joins that edit; a task
    // being inserted must be saved first.
    a.Finaliser = F.Edition && F.Lignes && !F.EnInsertion;
    return a;
}

namespace {

// The lists of the screen's lookups hold an "ID" and a "value".
constexpr const char* kUtilisateurs = "SELECT ID, DisplayName as Value from UtilisateurBase";

// Builds the fixed priorities as a memory table, so that the grid can use them as a lookup like
// the lists read from the database. The column order matters: Connect reads column 0 as the ID and
// column 1 as the text.
std::unique_ptr<data::TQDMemoryTable> ListePriorites()
{
    auto liste = std::make_unique<data::TQDMemoryTable>();
    liste->AddFieldDef("ID", data::TFieldType::ftInteger);
    liste->AddFieldDef("value", data::TFieldType::ftString, 255);
    liste->Open();
    for (const auto& [id, texte] : std::vector<std::pair<std::int64_t, const char*>>{
             {-1, "Non définie"}, {0, "Critique"}, {1, "Haute"}, {2, "Moyenne"}, {3, "Basse"}}) {
        liste->Append();
        liste->SetFieldValue("ID", Value(id));
        liste->SetFieldValue("value", Value(std::string(texte)));
        liste->Post();
    }
    // The appends leave the cursor on the last row; the list is handed over at its start.
    liste->First();
    return liste;
}

} // namespace

TCadreTacheDetail::TCadreTacheDetail(QWidget* owner) : TCadreTableDetail(owner, "pgcTache")
{
    setObjectName(QStringLiteral("CadreTacheDetail"));
    const auto action = [this](const QString& caption) {
        auto* a = new QAction(caption, this);
        addAction(a);
        return a;
    };
    ActionAjouter = action(QStringLiteral("Ajouter"));
    ActionSupprimer = action(QStringLiteral("Supprimer"));
    ActionFinaliser = action(QStringLiteral("Finaliser la tâche"));
    connect(ActionAjouter, &QAction::triggered, this, &TCadreTacheDetail::Ajouter);
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    connect(ActionAnnuler, &QAction::triggered, this,
            [this] { Annule("Êtes-vous sur de vouloir effacer vos modifications ?"); });
    connect(ActionSupprimer, &QAction::triggered, this,
            [this] { Supprime("Etes-vous sur de vouloir supprimer cette tâche ?"); });
    connect(ActionFinaliser, &QAction::triggered, this, &TCadreTacheDetail::Finaliser);
    CreePages();
}

TCadreTacheDetail::~TCadreTacheDetail() = default;

void TCadreTacheDetail::CreePages()
{
    pgcTache = Pages();
    const auto etiquette = [](const QString& texte, QWidget* parent) {
        return EtiquetteFiche(texte, parent);
    };

    // "Informations"
    pageInformations_ = new QWidget(pgcTache);
    auto* info = new QGridLayout(pageInformations_);
    Titre = Lie(new DBLineEdit(pageInformations_), "Titre");
    Emetteur = Lie(new DBComboValeur(pageInformations_), "IDPersonneEmetteur");
    // Not for the user to choose: Ajouter writes the current user as the issuer.
    Emetteur->setEnabled(false);
    Emetteur->setPlaceholderText(QStringLiteral("Non désigné"));
    Realisateur = Lie(new DBComboValeur(pageInformations_), "IDPersonneRealisateur");
    Realisateur->setPlaceholderText(QStringLiteral("Non désigné"));
    TachePerso = Lie(new DBCheckBox(pageInformations_), "TachePerso");
    info->addWidget(etiquette(QStringLiteral("Titre : "), pageInformations_), 0, 0);
    info->addWidget(Titre, 0, 1, 1, 3);
    info->addWidget(etiquette(QStringLiteral("Emetteur : "), pageInformations_), 1, 0);
    info->addWidget(Emetteur, 1, 1);
    info->addWidget(etiquette(QStringLiteral("Réalisateur : "), pageInformations_), 1, 2);
    info->addWidget(Realisateur, 1, 3);
    info->addWidget(etiquette(QStringLiteral("Tâche personnelle ? "), pageInformations_), 2, 0);
    info->addWidget(TachePerso, 2, 1);

    auto* statut = new QGroupBox(QStringLiteral(" Statut "), pageInformations_);
    auto* s = new QGridLayout(statut);
    FinPrevue = Lie(new DBDateEdit(statut), "FinPrevue");
    Priorite = Lie(new DBComboValeur(statut), "Priorite");
    Categorie = new QLineEdit(statut);
    s->addWidget(etiquette(QStringLiteral("Échéance : "), statut), 0, 0);
    s->addWidget(FinPrevue, 0, 1);
    s->addWidget(etiquette(QStringLiteral("Priorité : "), statut), 1, 0);
    s->addWidget(Priorite, 1, 1);
    s->addWidget(etiquette(QStringLiteral("Catégorie : "), statut), 2, 0);
    s->addWidget(Categorie, 2, 1);
    info->addWidget(statut, 3, 0, 1, 2);

    GBFinalisation = new QGroupBox(QStringLiteral(" Finalisation "), pageInformations_);
    auto* f = new QGridLayout(GBFinalisation);
    TacheFaite = Lie(new DBCheckBox(GBFinalisation), "TacheFaite");
    FaiteLe = Lie(new DBDateEdit(GBFinalisation), "FaiteLe");
    // The date follows the box: it is written by Finaliser and by the BeforePost hook, not typed.
    FaiteLe->setReadOnly(true);
    f->addWidget(etiquette(QStringLiteral("Tâche finalisée ?"), GBFinalisation), 0, 0);
    f->addWidget(TacheFaite, 0, 1);
    f->addWidget(etiquette(QStringLiteral("Date de finalisation : "), GBFinalisation), 1, 0);
    f->addWidget(FaiteLe, 1, 1);
    info->addWidget(GBFinalisation, 3, 2, 1, 2);
    info->setRowStretch(4, 1);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    pgcTache->addTab(pageInformations_, QStringLiteral("Informations"));
    // "Réalisation"
    pageRealisation_ = new QWidget(pgcTache);
    auto* r = new QVBoxLayout(pageRealisation_);
    auto* realisation = new QGroupBox(QStringLiteral(" Réalisation "), pageRealisation_);
    auto* gr = new QGridLayout(realisation);
    Realisation = Lie(new DBMemo(realisation), "Realisation");
    PourcentageRealise = Lie(new DBLineEdit(realisation), "PourcentageRealise");
    PourcentageRealise->setValidator(new QIntValidator(-999, 999, PourcentageRealise));
    gr->addWidget(new QLabel(QStringLiteral("Notes de réalisation :"), realisation), 0, 0, 1, 3);
    gr->addWidget(Realisation, 1, 0, 1, 3);
    gr->addWidget(etiquette(QStringLiteral("Taux d'avancement : "), realisation), 2, 0);
    gr->addWidget(PourcentageRealise, 2, 1);
    gr->addWidget(new QLabel(QStringLiteral("% de la tâche réalisés."), realisation), 2, 2);
    auto* demande = new QGroupBox(QStringLiteral(" Demande "), pageRealisation_);
    auto* gd = new QGridLayout(demande);
    Description = Lie(new DBMemo(demande), "Description");
    Lien = new QPlainTextEdit(demande);
    gd->addWidget(etiquette(QStringLiteral("Description : "), demande), 0, 0);
    gd->addWidget(Description, 0, 1);
    gd->addWidget(etiquette(QStringLiteral("Lien : "), demande), 1, 0);
    gd->addWidget(Lien, 1, 1);
    r->addWidget(realisation);
    r->addWidget(demande);
    pgcTache->addTab(pageRealisation_, QStringLiteral("Réalisation"));

    // "Log"
    auto* pageLog = new QWidget(pgcTache);
    auto* l = new QVBoxLayout(pageLog);
    Log = Lie(new DBMemo(pageLog), "Log");
    // Valider writes this text, one line for each save, so it is shown but not edited.
    Log->setReadOnly(true);
    l->addWidget(Log);
    pgcTache->addTab(pageLog, QStringLiteral("Log"));

    BAjouter = Bouton(ActionAjouter, "BAjouter");
    BValider = Bouton(ActionValider, "BValider");
    BAnnuler = Bouton(ActionAnnuler, "BAnnuler");
    BSupprimer = Bouton(ActionSupprimer, "BSupprimer");
    BFinaliser = Bouton(ActionFinaliser, "BFinaliser");
    // Relies on PanelBoutton having a QHBoxLayout, as the cast is unchecked; the stretch after the
    // last button takes up the spare width.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->addStretch(1);
}

// The order matters: the lookup lists must exist before the combos and the grid receive them, and
// the BeforePost hook is in place before the table opens. The grid keeps plain pointers to the
// three lists, which this object owns.
void TCadreTacheDetail::Connect(session::IBaseComptable* Base,
                                const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    auto& connection = Base->Connection();
    emetteurs_ = connection.CreateMemory(kUtilisateurs, {});
    realisateurs_ = connection.CreateMemory(kUtilisateurs, {});
    priorites_ = ListePriorites();
    auto table = data::CreateTable(connection, "Tache");
    // however the box was ticked, on this page or in the list, the moment is kept with it
    table->BeforePost = [](data::TQDCustomDataSet& tache) {
        // Runs at each post of this table. A null TacheFaite counts as not done, and the date
        // already held is passed along with the current time, so DateFinalisation has both to
        // choose from.
        tache.SetFieldValue("FaiteLe", members::DateFinalisation(
                                           tache.FieldValue("TacheFaite").ToBooleanOr(false),
                                           tache.FieldValue("FaiteLe"), foundation::MaintenantALaSeconde()));
    };
    OuvreTable(std::move(table));
    Emetteur->SetItems(*emetteurs_);
    Realisateur->SetItems(*realisateurs_);
    std::vector<std::pair<QString, Value>> priorites;
    for (int i = 0; i < priorites_->RecordCount(); ++i) {
        // The combo takes the text first and the value second, the reverse of the table's columns:
        // row 1 becomes "Critique" with the value 0.
        priorites.emplace_back(QString::fromStdString(priorites_->CellAt(i, 1).ToTextOr("")),
                               priorites_->CellAt(i, 0));
    }
    Priorite->SetItems(priorites);
    ConnecteGrille(TGrilleConfiguration::gcTache,
                   {{"IdPersonneEmetteur", emetteurs_.get()},
                    {"IdPersonneRealisateur", realisateurs_.get()},
                    {"Priorite", priorites_.get()}},
                   "Vue_Tache", "CadreTache");
    pgcTache->setCurrentIndex(0);
    // ActionUpdate returns at once until this is set, so it must come before the final call.
    SetConnecter(true);
    show();
    // The allowed actions depend on the current task, so the cursor is placed before they are
    // worked out.
    Table()->First();
    ActionUpdate();
}

// Calls TFrameCadreDetail directly, so anything TCadreTableDetail might add to this menu is
// bypassed.
void TCadreTacheDetail::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
}

// Reads the facts afresh at each call, so the answer holds only until the record, the entry state
// or the rights change. Without a table it returns the default set of actions.
ActionsTache TCadreTacheDetail::Actions() const
{
    const auto* table = Table();
    if (table == nullptr) {
        return {};
    }
    const auto& droits = Base()->Autorisations().Droits().DroitsFichier;
    const FaitsTache faits{.Ajout = droits.Contains(data::TDroitFichier::dfAjout),
                           .Edition = droits.Contains(data::TDroitFichier::dfEdition),
                           .Suppression = droits.Contains(data::TDroitFichier::dfSuppression),
                           .EnSaisie = EnSaisie(),
                           .EnInsertion = EnInsertion(),
                           .Faite = table->FieldValue("TacheFaite").ToBooleanOr(false),
                           .Lignes = table->RecordCount() > 0};
    return CalculeActionsTache(faits);
}

void TCadreTacheDetail::ActionUpdate()
{
    if (!Connecter() || Table() == nullptr) {
        return;
    }
    const auto a = Actions();
    ActionAjouter->setEnabled(a.Ajouter);
    ActionValider->setEnabled(a.Valider);
    // Cancelling has no rule of its own: whoever may save the entry may drop it.
    ActionAnnuler->setEnabled(a.Valider);
    ActionSupprimer->setEnabled(a.Supprimer);
    ActionFinaliser->setEnabled(a.Finaliser);
    FCadreGrille->setEnabled(a.Grille);
    // Shown only for a finished task at rest; an open task is finished with the Finaliser button.
    GBFinalisation->setVisible(a.Finalisation);
    // Disabling a page disables every editor in it, so a finished task can be read here but not
    // changed, its finishing box included. The Log page is left alone.
    pageInformations_->setEnabled(a.Pages);
    pageRealisation_->setEnabled(a.Pages);
}

void TCadreTacheDetail::Ajouter()
{
    Action("TCadreTacheDetail.ActionAjouterExecute", [this] {
        // Checked again here because the action can be triggered on a state older than the last
        // ActionUpdate.
        if (!Actions().Ajouter) {
            return;
        }
        auto& table = *Table();
        table.BeginUpdate();
        // EndUpdate runs however the lambda is left, so an exception in one of the assignments
        // cannot keep the table in update mode.
        const foundation::ScopeGuard fin([&table] { table.EndUpdate(); });
        table.Append();
        table.SetFieldValue("IDPersonneEmetteur", Value(std::to_string(Base()->Utilisateur()->ID)));
        // -1 is the ID of "Non définie" in ListePriorites, so the combo shows a text and not an
        // empty choice.
        table.SetFieldValue("Priorite", Value(std::int64_t{-1}));
        table.SetFieldValue("PourcentageRealise", Value(std::int64_t{0}));
        table.SetFieldValue("TacheFaite", Value(false));
    });
    // Brings the user to the page that holds the title, the field Valider checks along with the
    // percentage.
    pgcTache->setCurrentIndex(0);
}

// Returns true only after a completed post. With no entry in progress or a refused check it
// returns false, and a refused record stays in entry with its values.
bool TCadreTacheDetail::Valider()
{
    bool valide = false;
    Action("TCadreTacheDetail.ActionValiderExecute", [this, &valide] {
        if (!EnSaisie()) {
            return;
        }
        auto& table = *Table();
        if (Marque(
                members::VerifieTache(table.FieldValue("Titre"), table.FieldValue("PourcentageRealise")))) {
            return;
        }
        // Built before Post because EnInsertion describes the entry in progress; once posted, a
        // new task could no longer be told from a changed one.
        const std::string ligne = members::LigneLogTache(foundation::Now(), EnInsertion(),
                                                         table.FieldValue("TacheFaite").ToBooleanOr(false),
                                                         Base()->Utilisateur()->DisplayName);
        const std::string log = table.FieldValue("Log").ToTextOr("");
        // The newest line goes on top: a log holding "A" that receives "B" becomes "B", a line
        // break, then "A". An empty or null log takes the line alone, without a trailing break.
        table.SetFieldValue("Log", Value(log.empty() ? ligne : ligne + "\n" + log));
        table.Post();
        EffaceMarques();
        valide = true;
    });
    return valide;
}

// Marks the task as done at 100 % and saves it through Valider, so the checks and the log line
// apply as for a typed entry. If Valider refuses, the record stays in entry with these values
// already set.
void TCadreTacheDetail::Finaliser()
{
    bool pret = false;
    Action("TCadreTacheDetail.ActionFinaliserExecute", [this, &pret] {
        if (!Actions().Finaliser) {
            return;
        }
        auto& table = *Table();
        // An edit already under way is continued, so changes typed before the click are saved
        // together with the finishing.
        if (!EnSaisie()) {
            table.Edit();
        }
        table.SetFieldValue("PourcentageRealise", Value(std::int64_t{100}));
        table.SetFieldValue("TacheFaite", Value(true));
        table.SetFieldValue("FaiteLe", Value(foundation::MaintenantALaSeconde()));
        pret = true;
    });
    // Valider opens an Action of its own, so it is called after this one has ended and only if the
    // fields were set.
    if (pret) {
        Valider();
    }
}

// The lists go in the callback given to FermeTable, not before the call, because the grid still
// points to them until the table is closed.
void TCadreTacheDetail::DeConnect(bool Forcee)
{
    FermeTable(Forcee, [this] {
        emetteurs_.reset();
        realisateurs_.reset();
        priorites_.reset();
    });
}

void RegisterCadreTacheDetail(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(16, [](QWidget* owner) { return std::make_unique<TCadreTacheDetail>(owner); });
}

} // namespace ardela::ui
