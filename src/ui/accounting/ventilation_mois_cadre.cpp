/*
 * Spreads the entries of one account, or of the income statement, over the months of a period and
 * shows them in three grids. RemplitPlans fills the chart list; choosing a chart runs PlanChange,
 * which lists its accounts or, for the income statement, loads at once; choosing an account runs
 * ChargeVentilMois. The positions in the chart list are cast to TPlanVentilation, so list and enum
 * must keep the same order. The tables belong to ventilation_ while the grids merely point at
 * them, so the grids must go first. The chart list stays empty until RemplitPlans has run.
 */
#include "ui/accounting/ventilation_mois_cadre.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_record.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using accounting::TPlanVentilation;

// The page gets its empty layout here because ChargeVentilMois adds the grid through
// page->layout(), which would be null without it.
QWidget* Page(QTabWidget* pages, const char* nom, const char* titre)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(nom));
    (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
    pages->addTab(page, QString::fromUtf8(titre));
    return page;
}

} // namespace

TVentilationMoisCadre::TVentilationMoisCadre(session::IBaseComptable& Base, QWidget* parent)
    : QWidget(parent), FBase(Base)
{
    setObjectName(QStringLiteral("pnl1"));
    auto* colonne = new QVBoxLayout(this);
    auto* choix = new QHBoxLayout;
    choix->addWidget(new QLabel(QStringLiteral("Source comptable :"), this));
    cbbPlanComptable = new QComboBox(this);
    cbbPlanComptable->setObjectName(QStringLiteral("cbbPlanComptable"));
    choix->addWidget(cbbPlanComptable);
    lbl2 = new QLabel(QStringLiteral("Compte d'analyse :"), this);
    choix->addWidget(lbl2);
    cbbPlanComptableCompte = new QComboBox(this);
    cbbPlanComptableCompte->setObjectName(QStringLiteral("cbbPlanComptableCompte"));
    cbbPlanComptableCompte->setMinimumWidth(200);
    cbbPlanComptableCompte->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choix->addWidget(cbbPlanComptableCompte);
    choix->addStretch(1);
    colonne->addLayout(choix);
    // the period on a line of its own, so that the tab fits the screen's width
    choix = new QHBoxLayout;
    choix->addWidget(new QLabel(QStringLiteral("Début de période :"), this));
    // The period starts as the accounting year of the base.
    edtDateDebut = new QDateEdit(VersQDate(Base.DebutExercice()), this);
    choix->addWidget(edtDateDebut);
    choix->addWidget(new QLabel(QStringLiteral("Fin de période :"), this));
    edtDateFin = new QDateEdit(VersQDate(Base.FinExercice()), this);
    choix->addWidget(edtDateFin);
    for (QDateEdit* date : {edtDateDebut, edtDateFin}) {
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        // a new date asks for the account again
        connect(date, &QDateEdit::dateChanged, this, [this] { cbbPlanComptableCompte->setCurrentIndex(0); });
    }
    choix->addStretch(1);
    colonne->addLayout(choix);
    pgcVentilMois = new QTabWidget(this);
    pgcVentilMois->setObjectName(QStringLiteral("pgcVentilMois"));
    tsVentilMoisResume = Page(pgcVentilMois, "tsVentilMoisResume", "Résumé");
    tsVentilMoisRecette = Page(pgcVentilMois, "tsVentilMoisRecette", "Crédits / Recettes");
    tsVentilMoisDepense = Page(pgcVentilMois, "tsVentilMoisDepense", "Débits / Dépenses");
    colonne->addWidget(pgcVentilMois, 1);

    connect(cbbPlanComptable, &QComboBox::currentIndexChanged, this, Guarded([this] { PlanChange(); }));
    // Index 0 is the prompt and -1 an emptied list: neither is an account, so neither starts a
    // load.
    connect(cbbPlanComptableCompte, &QComboBox::currentIndexChanged, this, Guarded([this] {
                if (cbbPlanComptableCompte->currentIndex() > 0) {
                    ChargeVentilMois();
                }
            }));
}

TVentilationMoisCadre::~TVentilationMoisCadre()
{
    // Qt deletes the child widgets after the members of this class are gone. Without this call the
    // grids would outlive the tables of ventilation_ they are connected to.
    Libere();
}

void TVentilationMoisCadre::RemplitPlans()
{
    // Clearing and refilling move the current index; unblocked, they would run PlanChange on a
    // half-filled list.
    const QSignalBlocker bloque(cbbPlanComptable);
    cbbPlanComptable->clear();
    cbbPlanComptable->addItem(QStringLiteral("Choissez le plan comptable de travail"));
    cbbPlanComptable->addItem(QStringLiteral("Plan comptable Officiel"));
    cbbPlanComptable->addItem(QStringLiteral("Plan comptable Interne"));
    // These three take positions 3 to 5, after the prompt and the two general charts, and the
    // income statement takes 6. PlanChange relies on this when it subtracts 3.
    for (int i = 0; i < 3; ++i) {
        cbbPlanComptable->addItem(
            ToQString("Plan analytique " +
                      FBase.getC_LABEL_PLAN_ANALYTIQUES(static_cast<foundation::TPlanAnalytiques>(i))));
    }
    cbbPlanComptable->addItem(QStringLiteral("Compte de résultat (Plan Officiel)"));
    cbbPlanComptable->setCurrentIndex(0);
    // Set by hand, since PlanChange does not run while the signals are blocked.
    cbbPlanComptableCompte->setEnabled(false);
}

// Rebuilds the account list for the chosen chart. On the prompt (0) or an empty list (-1) it
// leaves the accounts empty and disabled; grids already loaded stay as they are.
void TVentilationMoisCadre::PlanChange()
{
    const int index = cbbPlanComptable->currentIndex();
    const QSignalBlocker bloque(cbbPlanComptableCompte);
    cbbPlanComptableCompte->clear();
    cbbPlanComptableCompte->setEnabled(index > 0);
    // The income statement has no account to choose: the account list and its label are hidden,
    // and the load starts from here instead of from the account's signal.
    const bool resultat = index == static_cast<int>(TPlanVentilation::Resultat);
    lbl2->setVisible(!resultat);
    cbbPlanComptableCompte->setVisible(!resultat);
    if (index <= 0) {
        return;
    }
    if (resultat) {
        ChargeVentilMois();
        return;
    }
    auto& contexte = FBase.ContexteComptable();
    std::string table;
    std::string where;
    // The default order serves the analytic charts; the official and internal ones are sorted by
    // their Ordre column.
    std::string ordre = "Numero";
    switch (static_cast<TPlanVentilation>(index)) {
    case TPlanVentilation::Officiel:
        table = data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableOfficiel());
        where = contexte.GetPlanComptableOfficielWhere(false);
        ordre = "Ordre";
        break;
    case TPlanVentilation::Interne:
        table = data::TSQLRecord::SQLTableNameOf(*contexte.PlanComptableInterne());
        where = contexte.GetPlanComptableInterneWhere(true);
        ordre = "Ordre";
        break;
    case TPlanVentilation::Analytique1:
    case TPlanVentilation::Analytique2:
    case TPlanVentilation::Analytique3: {
        // Position 3 gives plan 0, position 5 gives plan 2: the same zero-based numbers with which
        // RemplitPlans asked for the labels.
        const auto plan = static_cast<session::TPlanAnalytiques>(index - 3);
        table =
            data::TSQLRecord::SQLTableNameOf(session::TContexteComptableCustom::GetPlanAnalytiqueUser(plan));
        where = contexte.GetPlanAnalytiqueWhere(plan);
        break;
    }
    case TPlanVentilation::Resultat:
        break;
    }
    // A position without a case leaves the table name empty; stopping here avoids sending a SELECT
    // with no table.
    if (table.empty()) {
        throw foundation::Error("Type de plan inconnu : contacter l'assistance");
    }
    auto comptes = FBase.Connection().CreateDatasetQuery(
        "SELECT Numero, Intitule FROM " + table + " WHERE " + where + " ORDER BY " + ordre, {});
    comptes->Open();
    cbbPlanComptableCompte->addItem(QStringLiteral("Choissez le compte à étudier"));
    for (comptes->First(); !comptes->Eof(); comptes->Next()) {
        // The number is also kept as the item's data, because ChargeVentilMois reads it from there
        // and not from the "number : title" text.
        const std::string numero = comptes->FieldValue("Numero").ToTextOr("");
        cbbPlanComptableCompte->addItem(
            ToQString(numero + " : " + comptes->FieldValue("Intitule").ToTextOr("")), ToQString(numero));
    }
}

void TVentilationMoisCadre::Libere()
{
    // The pointers are reset to null, so that a second call, as from the destructor, deletes
    // nothing twice.
    for (auto** grille :
         {&fCadreGrille_VentilMoisRec, &fCadreGrille_VentilMoisDep, &fCadreGrille_VentilMoisResu}) {
        delete *grille;
        *grille = nullptr;
    }
    // Emptied after the grids, which must not be left connected to a destroyed table.
    ventilation_ = {};
}

void TVentilationMoisCadre::ChargeVentilMois()
{
    TFormProgress fenetre(this);
    fenetre.show();
    // Comes before ventilation_ is assigned below: the assignment replaces the tables that the old
    // grids still show.
    Libere();
    const auto plan = static_cast<TPlanVentilation>(cbbPlanComptable->currentIndex());
    // Empty for the income statement, whose account list holds no item.
    const std::string numero = ToStdString(cbbPlanComptableCompte->currentData().toString());
    std::vector<std::string> internes;
    if (plan == TPlanVentilation::Interne) {
        // The internal chart alone needs this list of accounts, worked out from the chosen number;
        // the other charts pass an empty one.
        internes = accounting::ComptesInternesTerminaux(FBase.RestClient(), FBase.AnneeExercice(), numero);
    }
    const auto clause = accounting::ClauseVentilation(plan, numero, internes);
    ventilation_ = accounting::VentileParMois(FBase.Connection(), VersTDateTime(edtDateDebut->date()),
                                              VersTDateTime(edtDateFin->date()), FBase.SecteurCourant(),
                                              clause, &fenetre.Progress());
    if (ventilation_.Ignorees > 0) {
        foundation::Interaction().ShowMessage(
            std::to_string(ventilation_.Ignorees) +
            " écritures ont étées ignorés car imputées hors periode calculée");
    }
    // Each month column brings its own leading comma, so the text can follow a fixed list
    // directly: columns A and B give ",A,B" and then "Libelle,MontantTotal,A,B".
    std::string mois;
    for (const auto& colonne : ventilation_.Mois) {
        mois += "," + colonne;
    }
    // One row per grid: the field that receives it, its tab, its table, its view name and its
    // initial columns. The table pointers are borrowed from ventilation_. The summary has no
    // NumeroPiece column.
    const struct {
        TCadreGrille_ArDeLaFC** grille;
        QWidget* page;
        data::TQDMemoryTable* table;
        const char* vue;
        std::string colonnes;
    } grilles[] = {
        {&fCadreGrille_VentilMoisRec, tsVentilMoisRecette, ventilation_.Recettes.get(), "VuePlanMois",
         "NumeroPiece,Libelle,MontantTotal" + mois},
        {&fCadreGrille_VentilMoisDep, tsVentilMoisDepense, ventilation_.Depenses.get(), "VuePlanMois",
         "NumeroPiece,Libelle,MontantTotal" + mois},
        {&fCadreGrille_VentilMoisResu, tsVentilMoisResume, ventilation_.Resume.get(), "VuePlanMoisResume",
         "Libelle,MontantTotal" + mois},
    };
    for (const auto& g : grilles) {
        *g.grille = new TCadreGrille_ArDeLaFC(&FBase, g.page);
        (*g.grille)->SetConfiguration(TGrilleConfiguration::gcDefaultCompta);
        (*g.grille)->SetChampsInitiaux(g.colonnes);
        (*g.grille)->SetExportDirDefault(FBase.Fichiers().CheminExportDefault());
        g.page->layout()->addWidget(*g.grille);
        // the reference base describes no column of these tables: the fields keep their names
        (*g.grille)->Connect(g.vue, g.table, {}, false);
    }
}

} // namespace ardela::ui
