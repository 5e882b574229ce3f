/*
 * Shows the terminal internal accounts of the current user, sector and year, and edits the budgets
 * and label of the selected one beside its balances over three periods. Connect fills FPlan and
 * the grid; AfficheLigne then reads the amounts of the selected row and keeps them as reference
 * values. MetAJourModifie compares the typed fields with those references to set fModifie, and
 * Valider writes just what differs. Annuler and a successful Valider both go back through
 * AfficheLigne, which renews the references and clears fModifie. Connect has to come first,
 * because the amounts are read and written through Base().
 */
#include "ui/accounting/edit_plan_interne.h"

#include "accounting/valeurs/valeur_plan.h"
#include "data/model/records_accounting.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/core/date_time.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace ardela::ui {

namespace {

using foundation::Money;
using foundation::Value;

std::string Montant(Money montant)
{
    // The euro sign suits the read-only amounts alone: Saisi strips blanks but no currency sign,
    // so the editable budgets are filled with Money::ToString instead.
    return foundation::FormatCurr("# ### ##0.00 €", montant, foundation::FrenchFormatSettings());
}

std::string Periode(foundation::TDateTime debut, foundation::TDateTime fin)
{
    const auto& reglages = foundation::FrenchFormatSettings();
    return foundation::FormatDateTime("mmm yyyy", debut, reglages) + " à " +
           foundation::FormatDateTime("mmm yyyy", fin, reglages);
}

// The budget typed, in ten-thousandths; none when it is no amount.
std::optional<std::int64_t> Saisi(const QLineEdit* champ)
{
    // the thousands may be typed with blanks, as they are shown
    QString texte = champ->text();
    // Removes the plain space, the no-break space and the narrow no-break space. "1 500" is parsed
    // as "1500" and gives the raw value 15 000 000.
    texte.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    const auto valeur = Money::TryParse(ToStdString(texte));
    return valeur ? std::optional<std::int64_t>(valeur->Raw()) : std::nullopt;
}

QLineEdit* Lecture(QWidget* parent)
{
    auto* champ = new QLineEdit(parent);
    champ->setReadOnly(true);
    return champ;
}

} // namespace

// Builds the widgets and wires their signals without reading any data; the lists, period labels
// and amounts are filled from Connect on.
TCadreEditPlanInterne::TCadreEditPlanInterne(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadreEditPlanInterne"));
    auto* corps = new QHBoxLayout(PanelCadreGrille);
    Grille = new QTableWidget(0, 2, this);
    Grille->setHorizontalHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Intitulé")});
    Grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grille->setSelectionMode(QAbstractItemView::SingleSelection);
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grille->horizontalHeader()->setStretchLastSection(true);
    Grille->verticalHeader()->hide();
    corps->addWidget(Grille, 3);
    auto* droite = new QVBoxLayout;
    DBEdit2 = new QLineEdit(this);
    droite->addWidget(new QLabel(QStringLiteral("Intitulé :"), this));
    droite->addWidget(DBEdit2);
    auto* budget = new QGroupBox(QStringLiteral("Budget prévu sur la période "), this);
    auto* champsBudget = new QFormLayout(budget);
    TBudget = new QLabel(budget);
    Budget = new QLineEdit(budget);
    BudgetDontMutualisation = new QLineEdit(budget);
    champsBudget->addRow(TBudget, Budget);
    champsBudget->addRow(QStringLiteral("dont budget pour la mutualisation"), BudgetDontMutualisation);
    TBudgetNMoins1 = new QLabel(budget);
    champsBudget->addRow(TBudgetNMoins1);
    droite->addWidget(budget);
    auto* solde = new QGroupBox(QStringLiteral("Solde réalisé sur la période "), this);
    auto* champsSolde = new QFormLayout(solde);
    TSoldeAnterieurNMoins1 = new QLabel(solde);
    TSoldeAnterieurNMoins2 = new QLabel(solde);
    TSoldeAnterieurNMoins3 = new QLabel(solde);
    VSolde = Lecture(solde);
    VSoldeNMoins1 = Lecture(solde);
    VSoldeNMoins2 = Lecture(solde);
    // The labels run one step ahead of the fields: TSoldeAnterieurNMoins1 carries the current
    // period and stands beside VSolde, TSoldeAnterieurNMoins2 the year before beside
    // VSoldeNMoins1, and so on. Keep the pairs when changing either side.
    champsSolde->addRow(TSoldeAnterieurNMoins1, VSolde);
    champsSolde->addRow(TSoldeAnterieurNMoins2, VSoldeNMoins1);
    champsSolde->addRow(TSoldeAnterieurNMoins3, VSoldeNMoins2);
    droite->addWidget(solde);
    droite->addStretch();
    corps->addLayout(droite, 2);

    // The cast is unchecked, so the button panel must keep a horizontal box layout.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    boutons->addStretch();
    BPValider = new QPushButton(QStringLiteral("Valider"), this);
    Button1 = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(BPValider);
    boutons->addWidget(Button1);

    connect(Grille, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        // Emptying the grid in Connect can change the current cell; without this test the amounts
        // would be read while the list is half rebuilt.
        if (!FAffiche) {
            AfficheLigne();
        }
    });
    for (auto* champ : {Budget, BudgetDontMutualisation, DBEdit2}) {
        // textEdited fires for the user's typing and not for setText, so filling the fields from
        // code does not pass through here.
        connect(champ, &QLineEdit::textEdited, this, [this] { MetAJourModifie(); });
    }
    connect(BPValider, &QPushButton::clicked, this, Guarded([this] { Valider(); }));
    connect(Button1, &QPushButton::clicked, this, [this] { Annuler(); });
}

void TCadreEditPlanInterne::Connect(session::IBaseComptable* Base,
                                    const foundation::TArrayVarRec& InfoComplementaire)
{
    // Leaves the previous connection before taking the new base. If the user refuses to give up a
    // pending entry, DeConnect throws and the old connection stays as it was.
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    auto& base = *Base;
    auto& contexte = base.ContexteComptable();
    FPlan.clear();
    for (const auto& compte : base.RestClient().RetrieveRows<data::TSQLPlanComptableInterneUser>(
             "(Utilisateur = ?) AND (Secteur = ?) AND (Exercice = ?) AND (Comptable = ?) AND (CompteTerminal "
             "= ?) "
             "ORDER BY Numero",
             {Value(contexte.GetUtilisateurID()), Value(contexte.GetSecteurID()),
              Value(contexte.GetExerciceID()), Value(true), Value(true)})) {
        FPlan.emplace_back(compte.Numero, compte.Intitule);
    }
    FAffiche = true;
    Grille->setRowCount(0);
    for (const auto& [numero, intitule] : FPlan) {
        const int ligne = Grille->rowCount();
        Grille->insertRow(ligne);
        Grille->setItem(ligne, 0, new QTableWidgetItem(ToQString(numero)));
        Grille->setItem(ligne, 1, new QTableWidgetItem(ToQString(intitule)));
    }
    FAffiche = false;
    const auto debut = base.DebutExercice();
    const auto fin = base.FinExercice();
    // Goes back n years in steps of twelve months. For a year from January to December 2023, n = 2
    // moves both ends by 24 months and the label covers January to December 2021.
    const auto annees = [](foundation::TDateTime date, int n) { return foundation::IncMonth(date, -12 * n); };
    TSoldeAnterieurNMoins1->setText(ToQString(Periode(debut, fin)));
    TBudget->setText(ToQString(Periode(debut, fin)));
    TSoldeAnterieurNMoins2->setText(ToQString(Periode(annees(debut, 1), annees(fin, 1))));
    TSoldeAnterieurNMoins3->setText(ToQString(Periode(annees(debut, 2), annees(fin, 2))));
    DBEdit2->setEnabled(base.Fichiers().InfoConfig().PlanInterne_Modifiable());
    if (Grille->rowCount() > 0) {
        Grille->setCurrentCell(0, 0);
    }
    // With an empty list no cell becomes current and no signal comes, so this call is what blanks
    // the fields and disables the buttons.
    AfficheLigne();
    SetConnecter(true);
    show();
}

// Returns the account number of the current grid row, or an empty string when no row is current;
// the other methods take that empty string as "no account".
std::string TCadreEditPlanInterne::Courant() const
{
    const int ligne = Grille->currentRow();
    return ligne < 0 ? std::string() : ToStdString(Grille->item(ligne, 0)->text());
}

bool TCadreEditPlanInterne::Selectionne(const std::string& Numero)
{
    for (int ligne = 0; ligne < Grille->rowCount(); ++ligne) {
        if (Grille->item(ligne, 0)->text() == ToQString(Numero)) {
            // Moving the current cell triggers AfficheLigne through the grid's signal, so the
            // fields already show the account when true is returned.
            Grille->setCurrentCell(ligne, 0);
            return true;
        }
    }
    return false;
}

std::vector<std::string> TCadreEditPlanInterne::NumerosAffiches() const
{
    // Read from FPlan, not from the grid: same order as the rows, but empty after DeConnect, which
    // clears FPlan and leaves the hidden grid filled.
    std::vector<std::string> numeros;
    for (const auto& ligne : FPlan) {
        numeros.push_back(ligne.first);
    }
    return numeros;
}

void TCadreEditPlanInterne::AfficheLigne()
{
    auto& base = *Base();
    const std::string numero = Courant();
    session::TContexteComptableSimple contexte(base.ContexteComptable());
    // The chart class is set on this local context, used for the reads here; Valider writes with
    // the base's own context.
    contexte.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
    const auto valeur = [&](const char* champ) {
        // Without a current account each amount is zero and nothing is asked of the server.
        return numero.empty() ? Money() : accounting::GetValuePI(base.RestClient(), champ, contexte, numero);
    };
    FAffiche = true;
    const Money budget = valeur("Budget");
    const Money mutualisation = valeur("BudgetDontMutualisation");
    // The raw values are the references for change detection. The text put in the fields has to
    // parse back to the same raw value, otherwise an untouched account would count as modified.
    FBudgetValue = budget.Raw();
    FBudgetDontMutualisationValue = mutualisation.Raw();
    const auto& reglages = foundation::FrenchFormatSettings();
    Budget->setText(ToQString(budget.ToString(reglages)));
    BudgetDontMutualisation->setText(ToQString(mutualisation.ToString(reglages)));
    VSolde->setText(ToQString(Montant(valeur("SoldeCourant"))));
    VSoldeNMoins1->setText(ToQString(Montant(valeur("SoldeAnterieurNMoins1"))));
    VSoldeNMoins2->setText(ToQString(Montant(valeur("SoldeAnterieurNMoins2"))));
    TBudgetNMoins1->setText(ToQString(
        "Budget exercice " + std::to_string(base.AnneeExercice() - 1) + " = " +
        Montant(valeur("BudgetNMoins1")) +
        "\n      dont budget pour la mutualisation = " + Montant(valeur("BudgetDontMutualisationNMoins1"))));
    FIntitule.clear();
    for (const auto& [n, intitule] : FPlan) {
        if (n == numero) {
            FIntitule = intitule;
        }
    }
    DBEdit2->setText(ToQString(FIntitule));
    // Must be reset before MetAJourModifie, which returns at once while it is set and would leave
    // the buttons and the grid in their former state.
    FAffiche = false;
    fModifie = false;
    MetAJourModifie();
}

void TCadreEditPlanInterne::MetAJourModifie()
{
    if (FAffiche) {
        return;
    }
    const auto budget = Saisi(Budget);
    const auto mutualisation = Saisi(BudgetDontMutualisation);
    // An amount that does not parse is not counted as a change by itself; a difference in another
    // field is then needed to enable the buttons. With no current account nothing counts as
    // modified.
    fModifie = !Courant().empty() && ((budget && *budget != FBudgetValue) ||
                                      (mutualisation && *mutualisation != FBudgetDontMutualisationValue) ||
                                      ToStdString(DBEdit2->text()) != FIntitule);
    BPValider->setEnabled(fModifie);
    Button1->setEnabled(fModifie);
    // The grid is locked while a change is pending, because Valider takes the account number from
    // the current row and a click elsewhere would reload the fields.
    Grille->setEnabled(!fModifie);
}

void TCadreEditPlanInterne::Valider()
{
    if (!fModifie) {
        return;
    }
    const auto budget = Saisi(Budget);
    const auto mutualisation = Saisi(BudgetDontMutualisation);
    // Needed although the button is enabled: a changed label is enough to set fModifie while a
    // budget is unreadable. fModifie stays true on this return, which tells DeConnect that nothing
    // was saved.
    if (!budget || !mutualisation) {
        foundation::Interaction().MessageDialog(
            {"Le budget saisi n'est pas un montant", foundation::DialogType::Error, foundation::kButtonsOk});
        return;
    }
    auto& base = *Base();
    auto& rest = base.RestClient();
    const std::string numero = Courant();
    auto& contexte = base.ContexteComptable();
    // the budgets (rounded to the ten-thousandth as typed) and the label go together
    data::TScopedTransaction transaction(rest);
    // Each budget is written only if it differs from its reference, so changing the label alone
    // leaves both budgets untouched.
    if (*budget != FBudgetValue) {
        accounting::SetValuePIH(rest, "Budget", numero, Money::FromRaw(*budget), contexte);
    }
    if (*mutualisation != FBudgetDontMutualisationValue) {
        accounting::SetValuePIH(rest, "BudgetDontMutualisation", numero, Money::FromRaw(*mutualisation),
                                contexte);
    }
    const std::string intitule = ToStdString(DBEdit2->text());
    if (DBEdit2->isEnabled() && intitule != FIntitule) {
        // Unlike the query in Connect, this one does not filter on Comptable or CompteTerminal:
        // all rows with this number for the user, sector and year get the new label.
        for (auto& compte : rest.RetrieveRows<data::TSQLPlanComptableInterneUser>(
                 "(Utilisateur = ?) AND (Secteur = ?) AND (Exercice = ?) AND (Numero = ?)",
                 {Value(contexte.GetUtilisateurID()), Value(contexte.GetSecteurID()),
                  Value(contexte.GetExerciceID()), Value(numero)})) {
            compte.Intitule = intitule;
            rest.Update(compte, {"Intitule"});
        }
        // AfficheLigne takes the label from FPlan, not from the server, so the list has to be
        // updated before it is called below.
        for (auto& [n, texte] : FPlan) {
            if (n == numero) {
                texte = intitule;
            }
        }
        Grille->item(Grille->currentRow(), 1)->setText(ToQString(intitule));
    }
    transaction.Commit();
    // Rereads the amounts after the commit, so the references become the saved values and fModifie
    // returns to false.
    AfficheLigne();
}

void TCadreEditPlanInterne::Annuler()
{
    AfficheLigne();
}

void TCadreEditPlanInterne::DeConnect(bool Forcee)
{
    if (!Connecter()) {
        return;
    }
    if (fModifie) {
        // A forced exit drops the entry without asking. It must happen before FPlan is cleared,
        // since Annuler reloads the label from it.
        if (Forcee) {
            Annuler();
        } else if (!session::ConfirmeAbandonSaisie(
                       session::ControleurEcran::kEtatEdition, true,
                       [this] {
                           Valider();
                           // Valider returns nothing, so a remaining fModifie is the sign that it
                           // refused the entry.
                           return !fModifie;
                       },
                       [this] { Annuler(); })) {
            // Thrown before anything is cleared or hidden, so the frame stays connected with the
            // typed text in place.
            throw foundation::EAbort();
        }
    }
    FPlan.clear();
    hide();
    SetConnecter(false);
}

void RegisterEditPlanInterne(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(28, [](QWidget* owner) { return std::make_unique<TCadreEditPlanInterne>(owner); });
}

} // namespace ardela::ui
