/*
 * Edits the chart of accounts of the current year: labels, options, sector, budget and keywords.
 * FormShow works out the editing rights and loads the accounts into memory, AppliqueFiltre lists
 * those of the chosen class, and AfficheLigne shows the selected one. User changes stay in the
 * widgets and raise FEdition until Valider saves them and reloads the chart, or Annuler shows the
 * stored values again. FAffiche mutes the widget signals while the code fills the fields. fModifie
 * records that the chart may have changed, and an unforced DeConnect then carries the changes over
 * to the user accounts.
 */
#include "ui/accounting/edit_plan_comptable.h"

#include "accounting/charts/gestion_plan.h"
#include "accounting/charts/nouveau_compte.h"
#include "accounting/valeurs/edition_compte_officiel.h"
#include "accounting/valeurs/outils_budget.h"
#include "data/orm/sql_batch.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/base/base.h"
#include "session/contexts/choix_contexte.h"
#include "session/contexts/contexte_comptable.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/assistant_nouveau_compte.h"
#include "ui/accounting/assistante_efface_compte.h"
#include "ui/accounting/dialog_info_compte.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ardela::ui {

namespace {

using foundation::TCompteDefaut;
using foundation::Value;

// Each pair gives a tab title and the number prefix kept by AppliqueFiltre: index 3 lists the
// accounts starting with 4. The tabs are added in this order, so one index serves both the tab bar
// and this array.
constexpr std::array<std::pair<const char*, const char*>, 9> kClasses{{
    {"1 - Comptes de capitaux", "1"},
    {"2 - Comptes d'immobilisations", "2"},
    {"3 - Comptes de stocks et en-cours", "3"},
    {"4 - Comptes de tiers", "4"},
    {"5 - Comptes financiers", "5"},
    {"6 - Comptes de charges", "6"},
    {"7 - Comptes de produits", "7"},
    {"8 - Comptes spéciaux", "8"},
    {"Tous", ""},
}};
// Position of "Tous" in kClasses, the tab on which the screen opens; it must move if entries are
// added before it.
constexpr int kTous = 8;

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

// For handlers that catch their own exceptions: the text is shown and the handler then decides
// whether to stop or go on.
void Erreur(const std::exception& e)
{
    foundation::Interaction().MessageDialog(
        {e.what(), foundation::DialogType::Error, foundation::kButtonsOk});
}

// For reading only: AfficheBudget puts this form in the budget field just when it disables the
// field, so Valider does not have to parse the euro sign.
std::string Montant(foundation::Money montant)
{
    return foundation::FormatCurr("# ##0.00 €", montant, foundation::FrenchFormatSettings());
}

std::string MoisAnnee(foundation::TDateTime date)
{
    return foundation::FormatDateTime("mmm yyyy", date, foundation::FrenchFormatSettings());
}

// The screen stays disabled for a long step and comes back, also on failure.
class EcranDesactive {
public:
    explicit EcranDesactive(QWidget& ecran) : ecran_(ecran) { ecran_.setEnabled(false); }
    // Enables the screen whatever its state was before, so two of these must not be nested: the
    // inner one would reopen the screen too early.
    ~EcranDesactive() { ecran_.setEnabled(true); }
    // A copy would enable the screen when it is destroyed, while the first object still needs it
    // disabled.
    EcranDesactive(const EcranDesactive&) = delete;
    EcranDesactive& operator=(const EcranDesactive&) = delete;

private:
    QWidget& ecran_;
};

} // namespace

// The signals are connected at the end, once the widgets exist. Adding the tabs already changes
// the current tab, and an earlier connection would run AppliqueFiltre before there is a grid or a
// base.
TCadreEditPlanComptable::TCadreEditPlanComptable(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadreEditPlanComptable"));
    auto* colonne = new QVBoxLayout(PanelCadreGrille);
    Warning = new QLabel(this);
    Warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    colonne->addWidget(Warning);
    auto* corps = new QHBoxLayout;
    auto* gauche = new QVBoxLayout;
    TabControl1 = new QTabBar(this);
    for (const auto& [titre, prefixe] : kClasses) {
        TabControl1->addTab(QString::fromUtf8(titre));
    }
    gauche->addWidget(TabControl1);
    Grille = new QTableWidget(0, 2, this);
    Grille->setHorizontalHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Intitulé")});
    Grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grille->setSelectionMode(QAbstractItemView::SingleSelection);
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grille->horizontalHeader()->setStretchLastSection(true);
    Grille->verticalHeader()->hide();
    gauche->addWidget(Grille, 1);
    corps->addLayout(gauche, 3);

    auto* droite = new QVBoxLayout;
    GBCompte = new QGroupBox(QStringLiteral("Compte : "), this);
    auto* champs = new QFormLayout(GBCompte);
    RacineCompTable = new QLabel(GBCompte);
    RacinePerso = new QLabel(GBCompte);
    champs->addRow(QStringLiteral("Racine :"), RacineCompTable);
    champs->addRow(QStringLiteral("Numéro personnel :"), RacinePerso);
    DBEdit2 = new QLineEdit(GBCompte);
    champs->addRow(QStringLiteral("Intitulé :"), DBEdit2);
    DBEdit4 = new QLineEdit(GBCompte);
    champs->addRow(QStringLiteral("Libelle automatique :"), DBEdit4);
    DBMutualisation = new QCheckBox(QStringLiteral("Utilisé en mutualisation"), GBCompte);
    CBCompteNominatif = new QCheckBox(QStringLiteral("Nominatif"), GBCompte);
    CBCompteNominatif->setToolTip(QStringLiteral("Lors de la saisie, vous devez spécifier une personne"));
    CBCompteDefaut = new QCheckBox(QStringLiteral("Par défaut"), GBCompte);
    CBCompteDefaut->setToolTip(QStringLiteral("Le compte est utilisé par défaut dans certainnes opérations"));
    DonneRecuFiscal = new QCheckBox(QStringLiteral("Donne lieu à reçu fiscal"), GBCompte);
    DonneRecuFiscal->setToolTip(QStringLiteral("Ce compte donnera lieu à des reçus fiscaux"));
    for (auto* cases : {DBMutualisation, CBCompteNominatif, CBCompteDefaut, DonneRecuFiscal}) {
        champs->addRow(cases);
    }
    DBComboSecteur = new QComboBox(GBCompte);
    champs->addRow(QStringLiteral("Secteur ou le compte doit apparaitre  :"), DBComboSecteur);
    droite->addWidget(GBCompte);
    TBudget = new QLabel(this);
    TBudget->setWordWrap(true);
    droite->addWidget(TBudget);
    Budget = new QLineEdit(this);
    Budget->setObjectName(QStringLiteral("Budget"));
    droite->addWidget(Budget);
    auto* motsClefs = new QHBoxLayout;
    motsClefs->addWidget(new QLabel(QStringLiteral("Mots clefs :"), this), 1);
    AjouteMotClef = new QPushButton(QStringLiteral("+"), this);
    SupprimeMotClef = new QPushButton(QStringLiteral("-"), this);
    motsClefs->addWidget(AjouteMotClef);
    motsClefs->addWidget(SupprimeMotClef);
    droite->addLayout(motsClefs);
    JvDBGrid1 = new QTableWidget(0, 2, this);
    JvDBGrid1->setHorizontalHeaderLabels({QStringLiteral("Mot"), QStringLiteral("Compte")});
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    JvDBGrid1->verticalHeader()->hide();
    droite->addWidget(JvDBGrid1, 1);
    corps->addLayout(droite, 2);
    colonne->addLayout(corps, 1);

    // static_cast does not check the type, so the layout of PanelBoutton has to be a QHBoxLayout.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    BPNouveau = new QPushButton(QStringLiteral("Nouveau"), this);
    BPEfface = new QPushButton(QStringLiteral("Effacer"), this);
    BPValider = new QPushButton(QStringLiteral("Valider"), this);
    BPValider->setDefault(true);
    BPCancel = new QPushButton(QStringLiteral("Annuler"), this);
    EditBanque = new QPushButton(QStringLiteral("Edition des informations bancaires"), this);
    droite->addWidget(EditBanque);
    // These three actions have no button; AddDefaultMenu puts them in the menu.
    ActionRecopieBudget = new QAction(QStringLiteral("Recopie le budget de l'exercice précédent"), this);
    ActionBudgetOff = new QAction(
        QStringLiteral("Initialiser le budget avec les informations de l'année précedente"), this);
    ActionResetNonCerfa =
        new QAction(QStringLiteral("Reset compte nominatif non conforme (assistance)"), this);
    boutons->addWidget(BPNouveau);
    boutons->addWidget(BPEfface);
    boutons->addStretch();
    boutons->addWidget(BPValider);
    boutons->addWidget(BPCancel);

    connect(TabControl1, &QTabBar::currentChanged, this, [this](int) { AppliqueFiltre(); });
    connect(Grille, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { AfficheLigne(); });
    for (auto* texte : {DBEdit2, DBEdit4}) {
        connect(texte, &QLineEdit::textEdited, this, [this] { MetEnEdition(); });
    }
    // Unlike textEdited, toggled also fires when the code sets the box, so MetEnEdition relies on
    // FAffiche to ignore the changes made by AfficheLigne.
    for (auto* cases : {DBMutualisation, CBCompteDefaut, DonneRecuFiscal}) {
        connect(cases, &QCheckBox::toggled, this, [this] { MetEnEdition(); });
    }
    // Has its own handler because the receipt box depends on this one: unticking "Nominatif" also
    // clears and locks it. Base type 13 is left out, as AfficheLigne disables both boxes there.
    connect(CBCompteNominatif, &QCheckBox::toggled, this, [this](bool coche) {
        if (FAffiche) {
            return;
        }
        if (Base() != nullptr && Base()->TypeBaseNum() != 13) {
            DonneRecuFiscal->setEnabled(coche);
            if (!coche) {
                DonneRecuFiscal->setChecked(false);
            }
        }
        MetEnEdition();
    });
    connect(DBComboSecteur, &QComboBox::currentIndexChanged, this, [this](int) { MetEnEdition(); });
    connect(Budget, &QLineEdit::textEdited, this, [this] {
        // An edit starts only when the text is a valid amount that differs from the stored one;
        // half-typed text or the same amount does not start it.
        const auto valeur = foundation::Money::TryParse(Budget->text().toStdString());
        if (valeur && valeur->Raw() != fBudgetValue) {
            MetEnEdition();
        }
    });
    connect(BPValider, &QPushButton::clicked, this, [this] { Valider(); });
    connect(BPCancel, &QPushButton::clicked, this, [this] { Annuler(); });
    connect(BPNouveau, &QPushButton::clicked, this, [this] { BPNouveauClick(); });
    connect(EditBanque, &QPushButton::clicked, this, Guarded([this] { EditBanqueClick(); }));
    connect(ActionRecopieBudget, &QAction::triggered, this, Guarded([this] { RecopieBudgetClick(); }));
    connect(ActionBudgetOff, &QAction::triggered, this, Guarded([this] { BudgetOffClick(); }));
    connect(ActionResetNonCerfa, &QAction::triggered, this, Guarded([this] { ResetNonCerfaClick(); }));
    connect(BPEfface, &QPushButton::clicked, this, [this] { BPEffaceClick(); });
    connect(AjouteMotClef, &QPushButton::clicked, this, [this] { AjouteMotClefClick(); });
    connect(SupprimeMotClef, &QPushButton::clicked, this, [this] { SupprimeMotClefClick(); });
}

// Reconnecting goes through the ordinary close, so the user may be asked about a pending edit. If
// they refuse, the EAbort from DeConnect leaves here before the new base is taken, and the old
// connection stays in place.
void TCadreEditPlanComptable::Connect(session::IBaseComptable* Base,
                                      const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    FormShow();
    SetConnecter(true);
    show();
}

void TCadreEditPlanComptable::FormShow()
{
    auto& base = *Base();
    fModifie = false;
    // Must run before ChargePlan, which lists visible accounts only; the accounts revealed here
    // then appear at this opening.
    AutoUpdateCompteVisible();
    data::TSQLExercices precedent;
    // The closed flag is read only if the record was found, so a missing previous year counts as
    // not closed.
    FIsNMoins1Cloture = base.RestClient().Retrieve(base.AnneeExercice() - 1, precedent) && precedent.Cloturee;
    const bool assistance = base.IsMembreAssistance();
    if (!FIsNMoins1Cloture) {
        Warning->setText(QStringLiteral(
            "Attention, l'exercice précédent n'est pas clôturé, vous ne pouvez\r\ndonc pas apporter de "
            "modification sur le plan comptable pour l'exercice courant.\r\nIl est par contre possible de "
            "saisir les budgets"));
    }
    // Comes second on purpose: when both conditions hold, this text replaces the one about the
    // previous year.
    if (base.Cloturee()) {
        Warning->setText(
            QStringLiteral("Attention, l'exercice courant est clôturé, vous ne pouvez\r\ndonc pas "
                           "apporter de modification sur le plan comptable.\r\nIl est par contre "
                           "possible de saisir les budgets"));
    }
    // Previous year closed and current year open gives an editable chart. With the previous year
    // still open, or the current one closed, only support members may edit.
    FIsPlanEditable = (FIsNMoins1Cloture && !base.Cloturee()) || assistance;
    // The budget field is not a child of this group, so it stays usable when the chart itself is
    // locked, as the warnings say.
    GBCompte->setEnabled(FIsPlanEditable);
    Warning->setVisible(!FIsPlanEditable);

    // Clearing and filling the list changes its current index, which would start an edit on the
    // account kept from an earlier connection.
    FAffiche = true;
    DBComboSecteur->clear();
    // Sector 0 must stay the first entry: AfficheLigne falls back to index 0 when an account's
    // sector is not in the list.
    DBComboSecteur->addItem(QStringLiteral("Visible sur tous les secteurs"), QVariant::fromValue<qint64>(0));
    for (const auto& secteur :
         session::TChoixContexte::ListeSecteursAttribution(base.RestClient(), base.ContexteUtilisateur())
             .items) {
        DBComboSecteur->addItem(Q(secteur.texte), QVariant::fromValue<qint64>(secteur.id));
    }
    FAffiche = false;
    DBMutualisation->setEnabled(base.UtiliseMutualisation());
    ChargePlan();
    TabControl1->setCurrentIndex(kTous);
    // Needed as well as the tab change: if "Tous" was already the current tab, setCurrentIndex
    // sends no signal and the grid would keep its old rows.
    AppliqueFiltre();
    setWindowTitle(Q("Edition du plan comptable de l'exercice " + std::to_string(base.AnneeExercice())));
}

// Makes visible the hidden accounts of the year that have at least one entry, so an account in use
// can be seen in the chart.
void TCadreEditPlanComptable::AutoUpdateCompteVisible()
{
    auto& base = *Base();
    const Value exercice(base.AnneeExercice());
    data::TSQLBatch batch(base.RestClient(), data::TSQLPlanComptableOfficiel::StaticClass(), 5000);
    for (auto& compte : base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Visible = 0) AND (Exercice = ?) AND (Numero IN (SELECT DISTINCT Compte FROM Ecriture WHERE "
             "Exercice = ?))",
             {exercice, exercice})) {
        compte.Visible = true;
        // Only the Visible column is sent, so the other columns are not rewritten.
        batch.Update(compte, {"Visible"});
    }
    // a failure is in the audit trail; the accounts stay hidden and the screen opens
    if (batch.Count() > 0) {
        base.EnvoieBatchAvecPisteAudit(batch, "[TEditPlanComptableForm.AutoUpdateCompteVisible]");
    }
}

// Fills three views from one query. FPlanOfficiel keeps each account for the root titles,
// FCompteDefautActuel the current default of each type, and FPlan only the visible terminal
// accounts that the grid lists. Pointers obtained from Courant before this call are no longer
// valid after it.
void TCadreEditPlanComptable::ChargePlan()
{
    auto& base = *Base();
    FPlan.clear();
    FPlanOfficiel.clear();
    FCompteDefautActuel.fill({});
    for (auto& compte : base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Exercice = ?) ORDER BY Numero", {Value(base.AnneeExercice())})) {
        FPlanOfficiel.emplace_back(compte.Numero, compte.Intitule);
        const auto type = session::TBase::GetTypeCompteDefaut(compte.Numero);
        // The first flagged account is kept; as the rows come in number order, the lowest number
        // wins when several of one type are flagged.
        if (compte.Defaut && type != TCompteDefaut::compteSansDefaut &&
            FCompteDefautActuel[static_cast<std::size_t>(type)].empty()) {
            FCompteDefautActuel[static_cast<std::size_t>(type)] = compte.Numero;
        }
        if (compte.CompteTerminal && compte.Visible) {
            // The record is moved away here, so this has to stay the last use of compte in the
            // loop.
            FPlan.push_back(std::move(compte));
        }
    }
}

// The filtering comes from the tab bar's signal, so choosing the tab that is already current
// changes nothing.
void TCadreEditPlanComptable::ChoisitClasse(int Index)
{
    TabControl1->setCurrentIndex(Index);
}

void TCadreEditPlanComptable::AppliqueFiltre()
{
    const std::string garde = FCompte;
    // The current index is -1 when no tab is selected; max turns it into 0, the first class, to
    // stay within the array.
    const std::string prefixe =
        kClasses[static_cast<std::size_t>(std::max(0, TabControl1->currentIndex()))].second;
    // Emptying the grid removes the current cell. Without the flag, AfficheLigne would run at that
    // point and clear FCompte.
    FAffiche = true;
    Grille->setRowCount(0);
    for (const auto& compte : FPlan) {
        if (!compte.Numero.starts_with(prefixe)) {
            continue;
        }
        const int ligne = Grille->rowCount();
        Grille->insertRow(ligne);
        Grille->setItem(ligne, 0, new QTableWidgetItem(Q(compte.Numero)));
        Grille->setItem(ligne, 1, new QTableWidgetItem(Q(compte.Intitule)));
    }
    FAffiche = false;
    // The same account stays selected if the new class contains it, otherwise the first row is
    // taken.
    if (!Selectionne(garde) && Grille->rowCount() > 0) {
        Grille->setCurrentCell(0, 0);
    }
    // When the class has no accounts, no cell change follows the filling, so this call is what
    // clears the fields of the previous account.
    AfficheLigne();
}

// findItems looks in both columns, so the column test skips a label that happens to equal the
// number.
bool TCadreEditPlanComptable::Selectionne(const std::string& Numero)
{
    const auto trouves = Grille->findItems(Q(Numero), Qt::MatchExactly);
    for (const auto* item : trouves) {
        if (item->column() == 0) {
            Grille->setCurrentCell(item->row(), 0);
            return true;
        }
    }
    return false;
}

// Returns what the grid shows, so accounts outside the current tab are absent.
std::vector<std::string> TCadreEditPlanComptable::NumerosAffiches() const
{
    std::vector<std::string> numeros;
    for (int ligne = 0; ligne < Grille->rowCount(); ++ligne) {
        numeros.push_back(Grille->item(ligne, 0)->text().toStdString());
    }
    return numeros;
}

// Finds the selected account by number. The pointer leads into FPlan and lasts until the next
// reload; it is null when nothing is selected or the account is no longer in the list.
data::TSQLPlanComptableOfficiel* TCadreEditPlanComptable::Courant()
{
    const auto ligne = std::find_if(FPlan.begin(), FPlan.end(),
                                    [&](const auto& compte) { return compte.Numero == FCompte; });
    return ligne == FPlan.end() ? nullptr : &*ligne;
}

// Shows the account of the current row and drops any edit state, which is how Annuler restores the
// stored values. The keywords and the budget are read again; the other fields come from FPlan.
void TCadreEditPlanComptable::AfficheLigne()
{
    if (FAffiche) {
        return;
    }
    const int ligne = Grille->currentRow();
    FCompte = ligne < 0 ? std::string() : Grille->item(ligne, 0)->text().toStdString();
    const auto* compte = Courant();
    FAffiche = true;
    FEdition = false;
    GBCompte->setTitle(Q("Compte : " + FCompte));
    std::string officiel;
    std::string perso;
    if (compte != nullptr) {
        Base()->DecodeComptePO(FCompte, officiel, perso, false);
    }
    // The root is searched in FPlanOfficiel because it may be hidden or not terminal, and so
    // missing from FPlan. If it is not found, the number is shown without a title.
    const auto racine = std::find_if(FPlanOfficiel.begin(), FPlanOfficiel.end(),
                                     [&](const auto& r) { return r.first == officiel; });
    RacineCompTable->setText(
        Q(racine == FPlanOfficiel.end() ? officiel : officiel + " (" + racine->second + ")"));
    RacinePerso->setText(Q(perso));
    // Has to be set before ChargeMotsClefs, which uses it to build its query.
    FRacine = officiel;
    ChargeMotsClefs();
    DBEdit2->setText(Q(compte != nullptr ? compte->Intitule : std::string()));
    // Only an account with a personal part can be renamed; the label of an official account is
    // read-only.
    DBEdit2->setReadOnly(perso.empty());
    DBEdit4->setText(Q(compte != nullptr ? compte->LibelleAuto : std::string()));
    DBMutualisation->setChecked(compte != nullptr && compte->Mutualisation);
    // A sector can be chosen only for numbers longer than this size. A number of 7 characters such
    // as 6063001 qualifies at size 6, but not for base type 20, where the size is 7.
    const int taille = Base()->TypeBaseNum() == 20 ? 7 : 6;
    DBComboSecteur->setEnabled(DBComboSecteur->count() > 1 &&
                               FCompte.size() > static_cast<std::size_t>(taille));
    DBComboSecteur->setCurrentIndex(std::max(0, DBComboSecteur->findData(QVariant::fromValue<qint64>(
                                                    compte != nullptr ? compte->Secteur.value : 0))));
    // Outside class 7 both boxes are shown unticked, whatever is stored.
    const bool produit = officiel.starts_with("7");
    CBCompteNominatif->setChecked(produit && compte != nullptr && compte->Nominatif);
    DonneRecuFiscal->setChecked(produit && compte != nullptr && compte->Cerfa);
    const bool choixLibre = produit && Base()->TypeBaseNum() != 13;
    CBCompteNominatif->setEnabled(choixLibre);
    // Same rule as in the "Nominatif" handler: the receipt box opens only when the account is
    // nominative.
    DonneRecuFiscal->setEnabled(choixLibre && CBCompteNominatif->isChecked());
    CBCompteDefaut->setChecked(compte != nullptr && compte->Defaut);
    // An account can be a default only if its number belongs to one of the default types; this
    // also gives Valider a real type to look up.
    CBCompteDefaut->setEnabled(session::TBase::GetTypeCompteDefaut(FCompte) !=
                               TCompteDefaut::compteSansDefaut);
    AfficheBudget(FCompte);
    FAffiche = false;
    SetEtatBoutons();
}

// Shows the budget of a class 6 or 7 account and keeps its raw amount in fBudgetValue, against
// which later input is compared to detect a change.
void TCadreEditPlanComptable::AfficheBudget(const std::string& Numero)
{
    auto& base = *Base();
    if (!Numero.starts_with("6") && !Numero.starts_with("7")) {
        TBudget->setText(QStringLiteral(
            "Le budget n'a de sens que sur le compte\rde charges/dépenses et produits/recettes"));
        TBudget->setEnabled(false);
        fBudgetValue = 0;
        Budget->setText(Q(Montant(foundation::Money())));
        // Disabling the field also tells Valider to skip the budget, since it reads the field only
        // when enabled.
        Budget->setEnabled(false);
        return;
    }
    // The first entry of the list stands for all sectors, so more than two entries means at least
    // two real ones.
    const bool secteurs = DBComboSecteur->count() > 2;
    std::string texte = "Budget pour la période du " + MoisAnnee(base.DebutExercice()) + " à " +
                        MoisAnnee(base.FinExercice());
    if (secteurs) {
        texte += "\r (Secteur : " + base.SecteurCourantNom() + ")";
    }
    texte += "\r(le budget de l'exercice antérieur était de " +
             Montant(base.GetValuePOH("BudgetNMoins1", Numero)) + ")";
    // Current sector 1 is handled as "Tous secteurs". Its budget is a sum of the others, so it can
    // be read but not typed.
    const bool tousSecteurs = secteurs && base.SecteurCourant() == 1;
    if (tousSecteurs) {
        texte += "\rNB : le budget de \"Tous secteurs\" est le cumul des budgets des autres secteurs";
    }
    TBudget->setText(Q(texte).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    TBudget->setEnabled(true);
    Budget->setEnabled(!tousSecteurs);
    const auto budget = base.GetValuePOH("Budget", Numero);
    // Kept in raw form so that comparisons do not depend on how the amount is written in the
    // field.
    fBudgetValue = budget.Raw();
    Budget->setText(Q(budget.ToString(foundation::FrenchFormatSettings())));
}

// Common end of the widget signals. Changes made by the code, or made with no account selected,
// are ignored.
void TCadreEditPlanComptable::MetEnEdition()
{
    if (FAffiche || FCompte.empty()) {
        return;
    }
    FEdition = true;
    SetEtatBoutons();
}

// While an edit is pending, only Valider and Annuler lead out of it: the tabs and the grid are
// locked, so FCompte cannot change under the typed values.
void TCadreEditPlanComptable::SetEtatBoutons()
{
    BPValider->setEnabled(FEdition);
    BPCancel->setEnabled(FEdition);
    BPEfface->setEnabled(!FEdition && FIsPlanEditable && !FCompte.empty());
    BPNouveau->setEnabled(BPEfface->isEnabled() && FIsPlanEditable);
    // Offered for numbers starting with 51 or 53. The closed previous year is tested here again
    // because support members get FIsPlanEditable without it.
    EditBanque->setEnabled(BPEfface->isEnabled() &&
                           (FCompte.starts_with("51") || FCompte.starts_with("53")) && FIsNMoins1Cloture);
    TabControl1->setEnabled(!FEdition);
    Grille->setEnabled(!FEdition);
}

// Collects the widgets into a copy of the account and saves it with its budget. On invalid input
// or an exception the method returns with FEdition still set, so the typed values stay on screen
// for another try.
void TCadreEditPlanComptable::Valider()
{
    auto* compte = Courant();
    if (!FEdition || compte == nullptr) {
        return;
    }
    auto& base = *Base();
    const EcranDesactive desactive(*this);
    try {
        // Stays empty when the field is disabled or the amount is unchanged, so that an untouched
        // budget is not passed on as a new one.
        std::optional<foundation::Money> budget;
        if (Budget->isEnabled()) {
            const auto saisi = foundation::Money::TryParse(Budget->text().toStdString());
            if (!saisi) {
                foundation::Interaction().MessageDialog({"Le budget saisi n'est pas un montant",
                                                         foundation::DialogType::Error,
                                                         foundation::kButtonsOk});
                return;
            }
            if (saisi->Raw() != fBudgetValue) {
                budget = *saisi;
            }
        }
        accounting::TEditionCompteOfficiel edition;
        // A copy, so that compte keeps the stored values: they are needed below to see whether the
        // default and receipt flags have changed, and they stay right if the save fails.
        edition.Compte = *compte;
        auto& nouveau = edition.Compte;
        nouveau.Intitule = DBEdit2->text().toStdString();
        nouveau.LibelleAuto = DBEdit4->text().toStdString();
        nouveau.Mutualisation = DBMutualisation->isChecked();
        nouveau.Nominatif = CBCompteNominatif->isChecked();
        nouveau.Defaut = CBCompteDefaut->isChecked();
        nouveau.Secteur = data::RecordId<data::TSQLSecteur>{DBComboSecteur->currentData().toLongLong()};
        edition.Budget = budget;
        const bool cerfa = DonneRecuFiscal->isChecked();
        if (nouveau.Defaut && !compte->Defaut) {
            edition.DevientDefaut = true;
            base.DecodeComptePO(nouveau.Numero, edition.Racine);
            const auto type = session::TBase::GetTypeCompteDefaut(nouveau.Numero);
            const std::string& actuel = FCompteDefautActuel[static_cast<std::size_t>(type)];
            // Asks only when another account is already the default of this type. On Yes the old
            // number is passed along to be replaced; on No the box is ignored, but the other
            // changes are still saved.
            if (!actuel.empty() && actuel != nouveau.Numero) {
                if (foundation::Interaction().MessageDialog(
                        {foundation::Format(
                             "Souhaitez-vous remplacer le compte par défaut actuel %s par celui-ci ?",
                             {Value(actuel)}),
                         foundation::DialogType::Confirmation, foundation::kButtonsYesNo}) ==
                    foundation::Answer::Yes) {
                    edition.AncienDefaut = actuel;
                } else {
                    nouveau.Defaut = false;
                    edition.DevientDefaut = false;
                }
            }
        }
        // The receipt flag goes through the chart manager, and only when it has changed.
        if (cerfa != compte->Cerfa) {
            accounting::TGestionPlan(base).ComptePO_SetRecuFiscal(nouveau.Numero, cerfa,
                                                                  base.ContexteComptable());
        }
        // Set on the record too, otherwise the save that follows would carry the old flag.
        nouveau.Cerfa = cerfa;
        accounting::EnregistreCompteOfficiel(base.RestClient(), base.ContexteComptable(), edition);
        fModifie = true;
    } catch (const std::exception& e) {
        Erreur(e);
        return;
    }
    // Reached only after a successful save; DeConnect reads FEdition after calling Valider to know
    // whether it may close.
    FEdition = false;
    ChargePlan();
    // FCompte has not changed, so the account just saved is selected again and shown with its
    // reloaded values.
    AppliqueFiltre();
}

// Nothing has been written during the edit, so showing the row again is enough to undo it.
void TCadreEditPlanComptable::Annuler()
{
    FEdition = false;
    AfficheLigne();
}

void TCadreEditPlanComptable::BPNouveauClick()
{
    auto& base = *Base();
    // Set before the assistant opens, so the user accounts are updated on leaving even if it is
    // then cancelled.
    fModifie = true;
    std::string depart = FCompte;
    // When the selected number is longer than an official one, the assistant starts from its
    // parent account instead of from the account itself.
    if (const auto* compte = Courant();
        compte != nullptr &&
        compte->Numero.size() >
            static_cast<std::size_t>(foundation::TailleCompteOfficiel(base.TypeBaseNum()))) {
        depart = compte->ComptePere;
    }
    if (!TAssistantNouveauCompteForm::Execute(this, base, depart)) {
        return;
    }
    ChargePlan();
    AppliqueFiltre();
    // Each correction has its own try block, so a failure in the first is shown but does not
    // prevent the second. By then the new account already exists.
    for (const auto& correction :
         {&accounting::EffaceReferencesBilanComptesLongs, &accounting::EffaceDrapeauxComptesNonTerminaux}) {
        try {
            correction(base);
        } catch (const std::exception& e) {
            Erreur(e);
        }
    }
}

void TCadreEditPlanComptable::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    auto* action = MenuAction();
    if (action == nullptr) {
        return;
    }
    CreateMenuFromAction(ActionRecopieBudget, action);
    // The reset action is offered to support members only; Base may still be null when the menu is
    // built.
    if (Base() != nullptr && Base()->IsMembreAssistance()) {
        CreateMenuFromAction(ActionResetNonCerfa, action);
    }
    CreateMenuFromAction(ActionBudgetOff, action);
    action->setEnabled(true);
}

// Shows again what a budget or reset tool has changed; the selected account is kept if it is still
// listed.
void TCadreEditPlanComptable::RechargeGrille()
{
    ChargePlan();
    AppliqueFiltre();
}

void TCadreEditPlanComptable::EditBanqueClick()
{
    if (!FCompte.empty()) {
        TDialog_InfoCompte::Execute(this, *Base(), FCompte);
    }
}

// Asks until the text is a number or the user cancels. An empty result means cancelled, and
// callers must stop there, as 0 is a valid percentage.
std::optional<foundation::Money> TCadreEditPlanComptable::DemandePourcentage(const std::string& Prompt,
                                                                             const std::string& Defaut)
{
    std::string proposition = Defaut;
    for (;;) {
        const auto texte =
            foundation::Interaction().InputBox({"Saisie d'une modification de budget", Prompt, proposition});
        if (!texte) {
            return std::nullopt;
        }
        // a mistyped percentage would otherwise recompute every budget at 0 %
        if (const auto pourcentage = foundation::StrToMontant(*texte)) {
            return pourcentage;
        }
        foundation::Interaction().MessageDialog({"Le pourcentage saisi n'est pas un nombre : " + *texte,
                                                 foundation::DialogType::Error, foundation::kButtonsOk});
        // The rejected text is proposed again, so the user can correct it instead of starting over
        // from the default.
        proposition = *texte;
    }
}

namespace {

constexpr foundation::ButtonSet kOkAnnuler{foundation::Button::Ok, foundation::Button::Cancel};
constexpr const char* kAugmentation =
    "Saisissez l'augentation de budget (en %) que vous souhaiteriez appliquer "
    "(celle-ci peut-être négative)";

bool Accepte(const std::string& texte)
{
    return foundation::Interaction().MessageDialog(
               {texte, foundation::DialogType::Confirmation, kOkAnnuler}) == foundation::Answer::Ok;
}

// Shows the error itself, so a caller only has to stop when the result is false.
bool ExercicePrecedentOuMessage(session::IBaseComptable& base)
{
    if (accounting::ExercicePrecedentPresent(base)) {
        return true;
    }
    foundation::Interaction().MessageDialog(
        {"Ce menu n'est utilisable que si l'ancien exercice est présent dans "
         "la base",
         foundation::DialogType::Error, foundation::kButtonsOk});
    return false;
}

} // namespace

// The previous year's presence, the confirmation and the percentage are all settled before
// anything is written, so giving up at any question leaves the budgets as they were.
void TCadreEditPlanComptable::RecopieBudgetClick()
{
    auto& base = *Base();
    if (!ExercicePrecedentOuMessage(base)) {
        RechargeGrille();
        return;
    }
    const std::string precedent = std::to_string(base.AnneeExercice() - 1);
    if (!Accepte(
            "Cet utilitaire va initialiser sur les comptes Recettes/Produits & Depénses/Charges\rle budget "
            "en fonction du budget de l'exercice " +
            precedent +
            " \rAttention : Si des valeurs sont présentes elle seront remplacées\rVoulez-vous continuer?")) {
        return;
    }
    const auto pourcentage = DemandePourcentage(kAugmentation, "0%");
    if (!pourcentage) {
        return;
    }
    {
        // The block closes the progress window before the grid is reloaded.
        TFormProgress fenetre(this);
        fenetre.SetTitre(QStringLiteral("Chargement en cours, veuillez patienter ..."));
        fenetre.show();
        accounting::RecopieBudget(base, *pourcentage, &fenetre.Progress());
    }
    RechargeGrille();
}

// Follows the same path as RecopieBudgetClick with a second percentage, the threshold under which
// a line is left out. Both are asked before the computation, so cancelling either one changes
// nothing.
void TCadreEditPlanComptable::BudgetOffClick()
{
    auto& base = *Base();
    if (!ExercicePrecedentOuMessage(base)) {
        RechargeGrille();
        return;
    }
    if (!Accepte(
            "Cet utilitaire va initialiser le budget de l'exercice couranten fonction des dépenses et des "
            "recettes tel qu'actuellement généré sur l'exercice " +
            std::to_string(base.AnneeExercice()) +
            "\rPar la suite il vous sera demandé un éventuel pourcentage d'augmentation\rainsi qu'un "
            "pourcentage au dessous duquel on ne tiens pas compte de la ligne au budget\rATTENTION si un "
            "budget est déjà existant il sera effacé\rVoulez-vous continuer?")) {
        return;
    }
    const auto pourcentage = DemandePourcentage(kAugmentation, "0%");
    if (!pourcentage) {
        return;
    }
    const auto seuil = DemandePourcentage(
        "Saisissez le pourcentage au dessous duquel on ne tiens pas compte des recettes ou des depenses",
        "1%");
    if (!seuil) {
        return;
    }
    {
        TFormProgress fenetre(this);
        fenetre.SetTitre(QStringLiteral("Chargement en cours, veuillez patienter ..."));
        fenetre.show();
        accounting::BudgetDepuisRealise(base, *pourcentage, *seuil, &fenetre.Progress());
    }
    foundation::Interaction().MessageDialog(
        {"Fait", foundation::DialogType::Information, foundation::kButtonsOk});
    RechargeGrille();
}

// The confirmation is the only check made here; the restriction to support members comes from
// AddDefaultMenu, which decides whether the action is shown.
void TCadreEditPlanComptable::ResetNonCerfaClick()
{
    auto& base = *Base();
    if (!Accepte(
            "Cet utilitaire :\r  * decoche les cases \"nominatif\" et \"donne lieu à reçu\" pour les compte "
            "1*,2*,3*,4*,5*,6* et 8*\rpour l'exercice " +
            std::to_string(base.AnneeExercice()) + ", voulez-vous continuer?")) {
        return;
    }
    accounting::ResetCompteNominatifNonConforme(base);
    foundation::Interaction().MessageDialog(
        {"Traitement effectué", foundation::DialogType::Information, foundation::kButtonsOk});
    RechargeGrille();
}

void TCadreEditPlanComptable::BPEffaceClick()
{
    if (FCompte.empty()) {
        return;
    }
    fModifie = true;
    // The assistant does the deletion and the chart is reloaded only if it reports success. The
    // deleted number is then no longer found, so AppliqueFiltre selects the first row of the
    // class.
    if (TAssistanteEffaceCompteForm::Execute(this, *Base(), foundation::TTypeAction::taDeleteCompte, FCompte,
                                             true)) {
        ChargePlan();
        AppliqueFiltre();
    }
}

// Lists the keywords of the whole root and not just of the selected account: root 606300 also
// brings those attached to 6063001.
void TCadreEditPlanComptable::ChargeMotsClefs()
{
    JvDBGrid1->setRowCount(0);
    // Without a root the pattern would be "%" alone, which matches the keywords of all accounts.
    if (FRacine.empty()) {
        return;
    }
    for (const auto& mot : Base()->RestClient().RetrieveRows<data::TSQLListemotsclefs>(
             "(NumeroPlanOfficiel LIKE ?) ORDER BY Mottri1", {Value(FRacine + "%")})) {
        const int ligne = JvDBGrid1->rowCount();
        JvDBGrid1->insertRow(ligne);
        auto* texte = new QTableWidgetItem(Q(mot.Mot1 + ", " + mot.Mot2));
        // The identifier and the Perso flag travel on the item of column 0, where
        // SupprimeMotClefClick reads them.
        texte->setData(Qt::UserRole, QVariant::fromValue<qint64>(mot.ID));
        texte->setData(Qt::UserRole + 1, mot.Perso);
        JvDBGrid1->setItem(ligne, 0, texte);
        JvDBGrid1->setItem(ligne, 1, new QTableWidgetItem(Q(mot.NumeroPlanOfficiel)));
    }
}

void TCadreEditPlanComptable::AjouteMotClefClick()
{
    if (FCompte.empty()) {
        return;
    }
    const auto texte =
        foundation::Interaction().InputBox({"Ajout d'une entrée", "Entrez votre expression", {}});
    if (!texte || texte->empty()) {
        return;
    }
    data::TSQLListemotsclefs mot;
    mot.NumeroPlanOfficiel = FCompte;
    mot.Mot1 = *texte;
    mot.Mot2 = "(perso)";
    // Sort key used by ChargeMotsClefs: in capitals and without accents, so that "été" is ordered
    // as "ETE".
    mot.Mottri1 = foundation::MajusculeSansAccent(*texte);
    // Zero marks an entry the user may delete; SupprimeMotClefClick refuses the other values.
    mot.Perso = 0;
    try {
        Base()->RestClient().Add(mot);
    } catch (const std::exception& e) {
        Erreur(e);
    }
    // Also done after a failure, so the list shows what is really stored.
    ChargeMotsClefs();
}

void TCadreEditPlanComptable::SupprimeMotClefClick()
{
    const int ligne = JvDBGrid1->currentRow();
    if (ligne < 0) {
        return;
    }
    const auto* item = JvDBGrid1->item(ligne, 0);
    if (item->data(Qt::UserRole + 1).toInt() != 0) {
        foundation::Interaction().MessageDialog({"Impossible de supprimer les entrées non personnelles",
                                                 foundation::DialogType::Error, foundation::kButtonsOk});
        return;
    }
    try {
        Base()->RestClient().Delete(data::TSQLListemotsclefs::StaticClass(),
                                    item->data(Qt::UserRole).toLongLong());
    } catch (const std::exception& e) {
        Erreur(e);
    }
    ChargeMotsClefs();
}

// Carries the chart over to the user accounts, then clears four balance-sheet references on the
// accounts with 10-character numbers, in both the official and the user tables. The clearing is
// sent as one batch.
void TCadreEditPlanComptable::Propage()
{
    auto& base = *Base();
    const EcranDesactive desactive(*this);
    // Comes first, so that the user rows read below are those left by this update.
    accounting::TGestionPlan(base).UpdateComptesTSQLPLanCompteOfficielUser(base.ContexteComptable());
    // the balance-sheet line references of the long personal accounts are rebuilt, in open years only
    data::TSQLBatch batch(base.RestClient(), data::TSQLPlanComptableOfficiel::StaticClass());
    const std::string where =
        "(length(Numero) = 10) AND (Exercice IN (SELECT ID FROM Exercices WHERE Cloturee = 0))";
    // Generic because the official and user rows are different types that share these four fields.
    const auto efface = [&](auto&& comptes) {
        for (auto& compte : comptes) {
            compte.IdSoldeDebitPlus.clear();
            compte.IdSoldeCreditMoins.clear();
            compte.IdSoldeDebitMoins.clear();
            compte.IdSoldeCreditPlus.clear();
            batch.Update(
                compte, {"IdSoldeDebitPlus", "IdSoldeCreditMoins", "IdSoldeDebitMoins", "IdSoldeCreditPlus"});
        }
    };
    efface(base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(where, {}));
    efface(base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficielUser>(where, {}));
    // An empty batch is not sent. A refused one is thrown as an error, which DeConnect shows,
    // unlike AutoUpdateCompteVisible, which lets the screen open all the same.
    if (batch.Count() > 0 && !base.EnvoieBatchAvecPisteAudit(batch, "[TEditPlanComptableForm.DeConnect]")) {
        throw foundation::Error("La mise à jour du plan comptable n'a pas pu être enregistrée");
    }
}

// A forced close drops the pending edit without a question and skips the update of the user
// accounts. An ordinary one may end in EAbort, so the caller must not assume that the screen is
// closed.
void TCadreEditPlanComptable::DeConnect(bool Forcee)
{
    if (!Connecter()) {
        return;
    }
    if (FEdition) {
        if (Forcee) {
            Annuler();
        } else if (!session::ConfirmeAbandonSaisie(
                       session::ControleurEcran::kEtatEdition, true,
                       [this] {
                           // Valider returns nothing, so success is read from FEdition: if it is
                           // still set, the save was refused and the screen must stay open.
                           Valider();
                           return !FEdition;
                       },
                       [this] { Annuler(); })) {
            // Thrown before any state is cleared, so the screen remains usable with its pending
            // edit.
            throw foundation::EAbort();
        }
    }
    if (!Forcee && fModifie) {
        try {
            Propage();
        } catch (const std::exception& e) {
            Erreur(e);
        }
        // Cleared even when Propage failed: the error has been shown and the screen closes anyway.
        fModifie = false;
    }
    // FCompte is kept, so the next connection selects the same account again if it exists there.
    FPlan.clear();
    FPlanOfficiel.clear();
    hide();
    SetConnecter(false);
}

// The screen is created on demand under number 27, with no other setting than its owner; the base
// comes later through Connect.
void RegisterEditPlanComptable(FabriqueCadres& fabrique)
{
    fabrique.Enregistre(27, [](QWidget* owner) { return std::make_unique<TCadreEditPlanComptable>(owner); });
}

} // namespace ardela::ui
