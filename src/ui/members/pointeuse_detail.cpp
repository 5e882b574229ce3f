/*
 * Lists, adds, changes and deletes hour entries for the exercise that is current when Connect
 * runs. Connect loads the lookup lists, opens the Pointage table filtered on that exercise and
 * hooks its scroll event to ActionUpdate, which derives the state of buttons, grid and page from
 * the user's rights and the entry state. Nouveau starts a record with its defaults, the editors
 * fill the rest, and Valider checks the table's field values before posting them. The lookup lists
 * are owned here and released through DeConnect.
 */
#include "ui/members/pointeuse_detail.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/model/sql_droits_secteur.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/date_texts.h"
#include "members/taches/pointage.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/perso/perso_editeurs.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

namespace ardela::ui {

using foundation::Value;

namespace {

// A name with no first name, or no name, is shown with the part it has.
constexpr const char* kPersonnes =
    "SELECT Id, trim(coalesce(Prenom,'')||' '||coalesce(Nom,'')) as Value from Personne ";
// Kept apart from the SELECT so that a WHERE clause can go between the two. The order is by last
// name although the text shown starts with the first name.
constexpr const char* kOrdre = " ORDER BY Nom, Prenom";

} // namespace

// Builds only what needs no accounting base; the combo lists, the date range and the table come in
// Connect. ActionValider and ActionAnnuler are inherited, so they are connected here but not
// created.
TCadrePointeuseDetail::TCadrePointeuseDetail(QWidget* owner) : TCadreTableDetail(owner, "pgcPointeuse")
{
    setObjectName(QStringLiteral("CadrePointeuseDetail"));
    ActionNouveau = new QAction(QStringLiteral("Nouveau"), this);
    ActionSupprimer = new QAction(QStringLiteral("Supprimer"), this);
    addAction(ActionNouveau);
    addAction(ActionSupprimer);
    connect(ActionNouveau, &QAction::triggered, this, &TCadrePointeuseDetail::Nouveau);
    connect(ActionValider, &QAction::triggered, this, [this] { Valider(); });
    connect(ActionAnnuler, &QAction::triggered, this,
            [this] { Annule("Etes-vous sur de vouloir effacer vos modifications ?"); });
    connect(ActionSupprimer, &QAction::triggered, this,
            [this] { Supprime("Etes-vous sur de vouloir supprimer ce pointage ?"); });

    auto* page = new QWidget(Pages());
    page->setObjectName(QStringLiteral("Saisie"));
    auto* g = new QGridLayout(page);
    IdPersonne = Lie(new DBComboValeur(page), "IDPersonne");
    IdPersonne->setToolTip(QStringLiteral("Sélectionnez la personne concernée."));
    IdProjet = Lie(new DBComboValeur(page), "IdProjet");
    Jour = Lie(new DBDateEdit(page), "Jour");
    Heures = Lie(new DBLineEdit(page), "Value");
    Heures->setToolTip(QStringLiteral("Saisissez le nombre d'heures effectuées"));
    // Hours are decimal, from 0 to 999 with two decimals at most: 7.25 stands for 7 h 15. The C
    // locale makes the point the decimal separator whatever the system's language, in line with
    // the 0.5 of the label beside the field.
    auto* validateur = new QDoubleValidator(0, 999, 2, Heures);
    validateur->setLocale(QLocale::c());
    Heures->setValidator(validateur);
    // Read-only because Nouveau fills it in and the open table is filtered on this column.
    Exercice = Lie(new DBLineEdit(page), "Exercice");
    Exercice->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("Détails de l'enregistrement :"), page), 0, 0, 1, 3);
    g->addWidget(EtiquetteFiche(QStringLiteral("Personne ayant pointé :"), page), 1, 0);
    g->addWidget(IdPersonne, 1, 1, 1, 2);
    g->addWidget(EtiquetteFiche(QStringLiteral("Projet ou pôle :"), page), 2, 0);
    g->addWidget(IdProjet, 2, 1, 1, 2);
    g->addWidget(EtiquetteFiche(QStringLiteral("Jour : "), page), 3, 0);
    g->addWidget(Jour, 3, 1);
    g->addWidget(EtiquetteFiche(QStringLiteral("Nombres d'heures :"), page), 4, 0);
    g->addWidget(Heures, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("heures (0.5 = 30min)."), page), 4, 2);
    g->addWidget(EtiquetteFiche(QStringLiteral("Exercice :"), page), 5, 0);
    g->addWidget(Exercice, 5, 1);
    g->setRowStretch(6, 1);
    g->setColumnStretch(2, 1);
    Pages()->addTab(page, QStringLiteral("Saisie"));

    BNouveau = Bouton(ActionNouveau, "BNouveau");
    BValider = Bouton(ActionValider, "BValider");
    BAnnuler = Bouton(ActionAnnuler, "BAnnuler");
    BSupprimer = Bouton(ActionSupprimer, "BSupprimer");
    // The cast is unchecked, so PanelBoutton must have a QHBoxLayout. The stretch comes after the
    // last button and takes the spare width, which keeps the buttons together.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->addStretch(1);
}

TCadrePointeuseDetail::~TCadrePointeuseDetail() = default;

void TCadrePointeuseDetail::Connect(session::IBaseComptable* Base,
                                    const foundation::TArrayVarRec& InfoComplementaire)
{
    // A second Connect closes the previous session first, since the lists and the table are about
    // to be replaced.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    auto& connection = Base->Connection();
    const Value exercice(static_cast<std::int64_t>(Base->AnneeExercice()));
    // Only persons who are not archived can be picked for an entry; a null Archive counts as not
    // archived.
    actives_ =
        connection.CreateMemory(std::string(kPersonnes) + "WHERE Not coalesce(Archive, 0)" + kOrdre, {});
    // The grid needs everyone: an old entry may belong to a person archived since, whose name
    // would not be found in the shorter list.
    personnes_ = connection.CreateMemory(std::string(kPersonnes) + kOrdre, {});
    const std::string projets =
        "SELECT Numero as ID, Intitule as Value from PlanAnalytique3 WHERE Exercice=:exercice";
    // The same project rows are loaded twice, one set for the entry combo and one for the grid's
    // lookup.
    projets_ = connection.CreateMemory(projets, {exercice});
    projetsGrille_ = connection.CreateMemory(projets, {exercice});
    IdPersonne->SetItems(*actives_);
    IdProjet->SetItems(*projets_);
    OuvreTable(data::CreateTable(connection, "Pointage", "Exercice=:exercice", {exercice}));
    // Moving to another record can change what is allowed. Until SetConnecter(true) below,
    // ActionUpdate returns at once, so scrolls during the set-up have no effect and the last line
    // of Connect sets the first state.
    Table()->AfterScroll = [this](data::TQDCustomDataSet&) { ActionUpdate(); };
    ConnecteGrille(TGrilleConfiguration::gcPointeuse,
                   {{"IdPersonne", personnes_.get()}, {"IdProjet", projetsGrille_.get()}}, "Pointage",
                   "CadrePointeuse");
    CadreGrille()->SetExportDirDefault(Base->Fichiers().CheminExportDefault());
    Jour->SetPlage(Base->DebutExercice(), Base->FinExercice());
    SetConnecter(true);
    show();
    ActionUpdate();
}

void TCadrePointeuseDetail::ActionUpdate()
{
    if (!Connecter() || Table() == nullptr || !Table()->Active()) {
        return;
    }
    const auto& droits = Base()->Autorisations().Droits().DroitsFichier;
    const bool saisie = EnSaisie();
    // The right needed depends on how the entry began: adding for a new record, editing for an
    // existing one. Cancelling follows the same flag.
    const bool valider = saisie && droits.Contains(EnInsertion() ? data::TDroitFichier::dfAjout
                                                                 : data::TDroitFichier::dfEdition);
    ActionNouveau->setEnabled(!saisie && droits.Contains(data::TDroitFichier::dfAjout));
    ActionValider->setEnabled(valider);
    ActionAnnuler->setEnabled(valider);
    ActionSupprimer->setEnabled(!saisie && !Table()->IsEmpty() &&
                                droits.Contains(data::TDroitFichier::dfSuppression));
    // The grid is locked while there is an entry to validate, so the user cannot leave the record
    // by clicking another row.
    CadreGrille()->setEnabled(!valider);
    // An empty table has nothing to show, but the page must appear while its very first record is
    // being typed.
    Pages()->setVisible(!Table()->IsEmpty() || saisie);
}

void TCadrePointeuseDetail::Nouveau()
{
    Action("TCadrePointeuseDetail.ActionNouveauExecute", [this] {
        auto& table = *Table();
        table.BeginUpdate();
        // The guard calls EndUpdate on every way out of the lambda, an exception included, so
        // BeginUpdate is never left unmatched.
        const foundation::ScopeGuard fin([&table] { table.EndUpdate(); });
        table.Append();
        table.SetFieldValue("Jour", Value(members::JourNouveauPointage(foundation::MaintenantALaSeconde(),
                                                                       Base()->FinExercice())));
        // Without this value the new row would fall outside the table's Exercice filter, and the
        // user cannot type it.
        table.SetFieldValue("Exercice", Value(static_cast<std::int64_t>(Base()->AnneeExercice())));
    });
}

// Returns true only once Post has gone through; with no entry in progress or a failed check it
// returns false.
bool TCadrePointeuseDetail::Valider()
{
    bool valide = false;
    Action("TCadrePointeuseDetail.ActionValiderExecute", [this, &valide] {
        if (!EnSaisie()) {
            return;
        }
        auto& table = *Table();
        const members::TSaisiePointage saisie{table.FieldValue("IDPersonne"), table.FieldValue("IdProjet"),
                                              table.FieldValue("Value"), table.FieldValue("Jour")};
        // When Marque returns true the post is skipped and the record stays in entry, so the user
        // can correct it. The bounds are those given to the date editor in Connect.
        if (Marque(members::VerifiePointage(saisie, Base()->DebutExercice(), Base()->FinExercice()))) {
            return;
        }
        table.Post();
        EffaceMarques();
        valide = true;
    });
    return valide;
}

// The grid holds plain pointers to personnes_ and projetsGrille_, so the lists are released in the
// callback handed to FermeTable and not before that call.
void TCadrePointeuseDetail::DeConnect(bool Forcee)
{
    FermeTable(Forcee, [this] {
        actives_.reset();
        personnes_.reset();
        projets_.reset();
        projetsGrille_.reset();
    });
}

void RegisterCadrePointeuseDetail(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(22, [](QWidget* owner) { return std::make_unique<TCadrePointeuseDetail>(owner); });
}

} // namespace ardela::ui
