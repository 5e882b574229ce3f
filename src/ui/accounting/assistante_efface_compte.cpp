/*
 * Runs the wizard that deletes an account of the working year's chart, or replaces it by another
 * one. The two static Execute overloads check the chart right, settle which account is concerned
 * and run the dialog modally. The constructor loads the chart and the reference chart once, and
 * later steps search those copies. Suivant drives the pages; on entering the information page,
 * EntreInfo works out FPart, FUsed and FReference, which then decide the candidates offered, the
 * state of the check boxes and what SuivantInfo finally does to the chart. FApplique is raised
 * while the code itself moves the widgets, so that their signals do not call the rules again.
 */
#include "ui/accounting/assistante_efface_compte.h"

#include "accounting/charts/gestion_plan.h"
#include "accounting/charts/nouveau_compte.h"
#include "data/model/records_accounting.h"
#include "foundation/errors/error.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/pages_assistant.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using foundation::TTypeAction;
using foundation::Value;

constexpr const char* kFonction = "TAssistanteEffaceCompteForm.";
// Shared by the two places in SuivantInfo where creating a personal account can fail.
constexpr const char* kImpossiblePerso = "Impossible d'ajouter un nouveau compte personnalisé.";

} // namespace

// Accepts a plain deletion or replacement; the action used from entry goes through the other
// overload and is refused here. A replacement needs an account number, whereas a deletion may come
// without one, in which case the user picks it on the selection page.
bool TAssistanteEffaceCompteForm::Execute(QWidget* owner, session::IBaseComptable& Base, TTypeAction Action,
                                          const std::string& Compte, bool DepuisEditeur)
{
    if (Action != TTypeAction::taDeleteCompte && Action != TTypeAction::taReplaceCompte) {
        throw foundation::Error("Action inconnue de l'assistante de suppression d'un compte");
    }
    if (Action == TTypeAction::taReplaceCompte && Compte.empty()) {
        throw foundation::Error("Impossible de continuer, contactez l'assistante");
    }
    // Tested before the dialog is built, so a refusal shows no wizard and leaves the chart
    // untouched.
    if (!session::TVerifDroit::TestDroitAdmin(Base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              std::string(kFonction) + "Execute")) {
        return false;
    }
    TAssistanteEffaceCompteForm form(owner, Base, Action, Compte, DepuisEditeur);
    return form.exec() == QDialog::Accepted;
}

// Picks the account to replace from two numbers met during entry, keeping the first one that
// ExistComptePO does not find. The article's account has priority: with 707 for the article and
// 512 for the payment mode, both missing, 707 is handled and 512 is left for another call. When
// both exist there is nothing to replace and the result is false.
bool TAssistanteEffaceCompteForm::Execute(QWidget* owner, session::IBaseComptable& Base,
                                          const std::string& CompteModePaiement,
                                          const std::string& CompteArticle)
{
    if (!session::TVerifDroit::TestDroitAdmin(Base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              std::string(kFonction) + "Execute")) {
        return false;
    }
    accounting::TGestionPlan plan(Base);
    std::string compte;
    if (!plan.ExistComptePO(CompteArticle)) {
        compte = CompteArticle;
    } else if (!plan.ExistComptePO(CompteModePaiement)) {
        compte = CompteModePaiement;
    } else {
        return false;
    }
    TAssistanteEffaceCompteForm form(owner, Base, TTypeAction::taReplaceCompteSaisie, compte);
    return form.exec() == QDialog::Accepted;
}

// Builds the pages, then loads the chart and shows the welcome page that fits the action. The
// order of the NouvellePage calls must stay that of the Page values, because Affiche uses the
// value as the index in the stack.
TAssistanteEffaceCompteForm::TAssistanteEffaceCompteForm(QWidget* owner, session::IBaseComptable& Base,
                                                         TTypeAction Action, std::string Compte,
                                                         bool DepuisEditeur)
    : QDialog(owner), FBase(Base), FGPlan(std::make_unique<accounting::TGestionPlan>(Base)), FAction(Action),
      FCompteDonne(std::move(Compte)), FDepuisEditeur(DepuisEditeur)
{
    setObjectName(QStringLiteral("AssistanteEffaceCompteForm"));
    const bool suppression = FAction == TTypeAction::taDeleteCompte;
    setWindowTitle(suppression ? QStringLiteral("Assistante de suppression d'un compte")
                               : QStringLiteral("Assistante de remplacement d'un compte"));
    resize(620, 480);
    auto* colonne = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    colonne->addWidget(FPages, 1);

    QVBoxLayout* corps = nullptr;
    auto* page = NouvellePage(FPages, "Suppression d'un compte", nullptr, corps);
    Texte(page, corps, "Cette assistant vous permet de supprimer un compte.");
    Texte(page, corps, "Cliquez sur Suivant pour continuer.");
    corps->addStretch();
    page = NouvellePage(FPages, "Remplacement d'un compte", nullptr, corps);
    Texte(page, corps, "Cette assistant vous permet de remplacer un compte.");
    Texte(page, corps, "Cliquez sur Suivant pour continuer.");
    corps->addStretch();

    page = NouvellePage(FPages, "Choix du compte", "Sélectionnez le compte à supprimer", corps);
    Texte(page, corps,
          "Veuillez sélectionner dans la liste ci-dessous le compte que vous souhaitez supprimer. ");
    FiltreSelection = new QLineEdit(page);
    FiltreSelection->setObjectName(QStringLiteral("FiltreSelection"));
    FiltreSelection->setPlaceholderText(QStringLiteral("Filtrer"));
    corps->addWidget(FiltreSelection);
    GrilleSelection = new QTableWidget(0, 2, page);
    GrilleSelection->setObjectName(QStringLiteral("GrilleSelection"));
    GrilleSelection->setHorizontalHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Intitule")});
    GrilleSelection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrilleSelection->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleSelection->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleSelection->verticalHeader()->hide();
    GrilleSelection->horizontalHeader()->setStretchLastSection(true);
    corps->addWidget(GrilleSelection, 1);
    // Rows are hidden, not removed, so their numbers stay valid for Selectionne. The text is
    // searched anywhere in the number or the label, ignoring case: "51" keeps 512 and also 4510.
    connect(FiltreSelection, &QLineEdit::textChanged, this, [this](const QString& filtre) {
        for (int i = 0; i < GrilleSelection->rowCount(); ++i) {
            const bool montre = filtre.isEmpty() ||
                                GrilleSelection->item(i, 0)->text().contains(filtre, Qt::CaseInsensitive) ||
                                GrilleSelection->item(i, 1)->text().contains(filtre, Qt::CaseInsensitive);
            GrilleSelection->setRowHidden(i, !montre);
        }
    });

    page = NouvellePage(FPages, "Information sur le compte", nullptr, corps);
    TexteInfo = new QLabel(page);
    TexteInfo->setObjectName(QStringLiteral("TexteInfo"));
    TexteInfo->setWordWrap(true);
    TexteInfo->setTextFormat(Qt::RichText);
    corps->addWidget(TexteInfo);
    NouveauCompte = new QComboBox(page);
    NouveauCompte->setObjectName(QStringLiteral("NouveauCompte"));
    corps->addWidget(NouveauCompte);
    CBShowAllCompte = new QCheckBox(QStringLiteral("Afficher tous les comptes."), page);
    CBEffaceCompte = new QCheckBox(QStringLiteral("Ne pas remplacer ce compte, mais l'effacer."), page);
    CBCreerPerso = new QCheckBox(
        QStringLiteral("Créer un nouveau compte personnalisé dont la racine est le compte ci-dessus."), page);
    for (auto* cases : {CBShowAllCompte, CBEffaceCompte, CBCreerPerso}) {
        corps->addWidget(cases);
    }
    corps->addStretch();
    // This box changes which accounts are offered, so the list is rebuilt before the rules run;
    // they depend on the candidate selected after the rebuild.
    connect(CBShowAllCompte, &QCheckBox::toggled, this, Guarded([this] {
                if (!FApplique) {
                    RemplitCandidats();
                    AppliqueCases();
                }
            }));
    // These two boxes leave the list content alone, so the rules are enough.
    for (auto* cases : {CBEffaceCompte, CBCreerPerso}) {
        connect(cases, &QCheckBox::toggled, this, Guarded([this] {
                    if (!FApplique) {
                        AppliqueCases();
                    }
                }));
    }
    // The rules compare the selected candidate with the parent of the replaced account, so a new
    // choice may change the boxes.
    connect(NouveauCompte, &QComboBox::currentIndexChanged, this, Guarded([this] {
                if (!FApplique) {
                    AppliqueCases();
                }
            }));

    page = NouvellePage(FPages, "Terminé", nullptr, corps);
    Texte(page, corps, "L'assistant s'est terminé correctement.");
    corps->addStretch();

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    btnSuivant = new QPushButton(QStringLiteral("&Suivant >"), this);
    btnTerminer = new QPushButton(QStringLiteral("&Terminer"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    for (auto* bouton : {btnSuivant, btnTerminer, btnAnnuler}) {
        boutons->addWidget(bouton);
    }
    colonne->addLayout(boutons);
    connect(btnSuivant, &QPushButton::clicked, this, Guarded([this] { Suivant(); }));
    // Accepting the dialog is what makes Execute return true; the button is visible on the last
    // page only, once the change has been made.
    connect(btnTerminer, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // Must come before the first Suivant, since the welcome steps look the given account up in
    // FPlan.
    ChargePlan();
    Affiche(suppression ? BienvenueSuppression : BienvenueRemplacement);
}

TAssistanteEffaceCompteForm::~TAssistanteEffaceCompteForm() = default;

TAssistanteEffaceCompteForm::Page TAssistanteEffaceCompteForm::PageCourante() const
{
    return FPage;
}

// Single place where the page changes, keeping FPage, the stack and the buttons in step. The last
// page offers no cancel button because the chart has already been changed by then.
void TAssistanteEffaceCompteForm::Affiche(Page page)
{
    FPage = page;
    FPages->setCurrentIndex(static_cast<int>(page));
    const bool fin = page == Termine;
    btnSuivant->setVisible(!fin);
    btnTerminer->setVisible(fin);
    btnAnnuler->setVisible(!fin);
}

// Fills the copies the wizard works on: the year's chart sorted by number, the reference chart,
// and whether this type of base accepts accounts outside the reference. It is called once, so
// accounts created later by SuivantInfo are not in FPlan.
void TAssistanteEffaceCompteForm::ChargePlan()
{
    FPlan.clear();
    for (const auto& compte : FBase.RestClient().RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Exercice = ?) ORDER BY Numero", {Value(FBase.AnneeExercice())})) {
        FPlan.push_back(
            {compte.Numero, compte.Intitule, compte.ComptePere, compte.Visible, compte.CompteTerminal});
    }
    // The map answers two questions: a number being present means it belongs to the reference
    // chart, and its value tells whether it is terminal there.
    FReferenceTerminal.clear();
    const std::int64_t typeBase = FBase.TypeBaseNum();
    for (const auto& reference : accounting::PlanDeReference(FBase.RestBaseParametrage(), typeBase)) {
        FReferenceTerminal[reference.Numero] = reference.CompteTerminal;
    }
    session::TSQLTypeBase type;
    // A base without a type, or whose type cannot be retrieved, gets false. This field of FPart is
    // set here and not by EntreInfo, which rewrites the others for the selected account.
    FPart.HorsPlanAutorise = typeBase > 0 && FBase.RestBaseParametrage().Retrieve(typeBase, type) &&
                             type.AutoriserCompteNonOfficiel;
}

// Returns null for an unknown number. The pointer aims inside FPlan, so it must not be kept across
// a reload of the chart.
const TAssistanteEffaceCompteForm::Ligne* TAssistanteEffaceCompteForm::Trouve(const std::string& Numero) const
{
    const auto ligne =
        std::find_if(FPlan.begin(), FPlan.end(), [&](const Ligne& l) { return l.Numero == Numero; });
    return ligne == FPlan.end() ? nullptr : &*ligne;
}

// Lists terminal accounts only; a non-terminal one is skipped even when visible. The rows follow
// the order of FPlan, that is by number.
void TAssistanteEffaceCompteForm::RemplitSelection(bool VisiblesSeulement)
{
    GrilleSelection->setRowCount(0);
    for (const auto& ligne : FPlan) {
        if (!ligne.Terminal || (VisiblesSeulement && !ligne.Visible)) {
            continue;
        }
        const int rang = GrilleSelection->rowCount();
        GrilleSelection->insertRow(rang);
        GrilleSelection->setItem(rang, 0, new QTableWidgetItem(ToQString(ligne.Numero)));
        GrilleSelection->setItem(rang, 1, new QTableWidgetItem(ToQString(ligne.Intitule)));
    }
}

// Leaves the current selection as it is when the number is not in the grid.
void TAssistanteEffaceCompteForm::Selectionne(const std::string& Numero)
{
    for (int i = 0; i < GrilleSelection->rowCount(); ++i) {
        if (GrilleSelection->item(i, 0)->text() == ToQString(Numero)) {
            GrilleSelection->selectRow(i);
            return;
        }
    }
}

// Runs the step of the current page and moves on only if it succeeds; otherwise the same page
// stays up and the user can correct the input. FSelectNum must be set before EntreInfo, which
// reads everything about the account from it.
void TAssistanteEffaceCompteForm::Suivant()
{
    switch (FPage) {
    case BienvenueSuppression:
        if (SuivantBienvenueSuppression()) {
            FSelectNum = FCompteDonne;
            EntreInfo();
        } else {
            Affiche(SelectionCompte);
        }
        break;
    case BienvenueRemplacement:
        if (SuivantBienvenueRemplacement()) {
            FSelectNum = FCompteDonne;
            EntreInfo();
        }
        break;
    case SelectionCompte: {
        const auto choisies = GrilleSelection->selectionModel()->selectedRows();
        if (choisies.isEmpty()) {
            Message("Veuillez sélectionner un compte.", foundation::DialogType::Information);
            return;
        }
        FSelectNum = ToStdString(GrilleSelection->item(choisies.front().row(), 0)->text());
        EntreInfo();
        break;
    }
    case InfoCompte:
        if (SuivantInfo()) {
            EntreTermine();
        }
        break;
    case Termine:
        break;
    }
}

// True when the given account is a known terminal one, which lets Suivant skip the selection page.
// The grid is filled in both cases, hidden accounts included.
bool TAssistanteEffaceCompteForm::SuivantBienvenueSuppression()
{
    // the visible terminal accounts first, then the hidden ones too
    const auto* ligne = Trouve(FCompteDonne);
    RemplitSelection(false);
    return ligne != nullptr && ligne->Terminal;
}

// Only a plain replacement requires the account to be in the chart. For a replacement from entry,
// absence is the normal case, as Execute chose a number that ExistComptePO did not find.
bool TAssistanteEffaceCompteForm::SuivantBienvenueRemplacement()
{
    if (FAction == TTypeAction::taReplaceCompte && Trouve(FCompteDonne) == nullptr) {
        Message("Impossible de continuer, contactez l'assistante", foundation::DialogType::Error);
        return false;
    }
    return true;
}

// Gathers the facts about FSelectNum, writes them as text and puts the boxes and candidates in
// their starting state. The order matters: FPart and FUsed come first, then the list that filters
// on FPart, and last AppliqueCases, which needs the selected candidate.
void TAssistanteEffaceCompteForm::EntreInfo()
{
    auto& contexte = FBase.ContexteComptable();
    const bool suppression = FAction == TTypeAction::taDeleteCompte;
    FForceAllCompte = false;
    FPart.Numero = FSelectNum;
    FPart.Perso = FGPlan->IsComptePerso(FSelectNum);
    FPart.ReferenceTerminal = false;
    FPart.DernierEnfant = false;
    FUsage = FGPlan->CountUsageComptePO(contexte, FSelectNum);
    FUsed = FUsage > 0;
    const auto* ligne = Trouve(FSelectNum);
    // Being personal takes precedence, so an account is described as personal, reference or
    // neither, but not as two of these.
    FReference = !FPart.Perso && EstReference(FSelectNum);

    QString texte = ToQString(suppression ? "Vous souhaitez supprimer le compte "
                                          : "Vous souhaitez remplacer le compte ") +
                    Gras(FSelectNum);
    // An account replaced from entry is shown by its number alone, without a label.
    if (FAction != TTypeAction::taReplaceCompteSaisie && ligne != nullptr) {
        texte += QStringLiteral(" : ") + Gras(ligne->Intitule);
    }
    texte += QStringLiteral(".");
    std::string pere = ligne != nullptr ? ligne->Pere : std::string();
    if (FPart.Perso) {
        texte += ToQString("<br>Il s'agit d'un compte personnalisé. ");
        // For a personal account the parent is the official account decoded from its number,
        // replacing the one read from the chart.
        FBase.DecodeComptePO(FSelectNum, pere);
    } else if (FReference) {
        // at() throws on a missing key, so FReference must be true only for numbers held in
        // FReferenceTerminal.
        FPart.ReferenceTerminal = FReferenceTerminal.at(FSelectNum);
        texte += ToQString("<br>Il s'agit d'un compte officiel de référence.");
        if (!FPart.ReferenceTerminal) {
            texte += ToQString(" Il n'est pas terminal");
        }
    } else {
        texte += ToQString("<br>Ce compte ne fait pas partie du plan de référence.");
    }
    // Climbs to the nearest ancestor that belongs to the reference chart. If the parent is 5121,
    // outside the reference, and its own parent is 512, inside it, the result is 512. An ancestor
    // missing from the chart empties the number and ends the loop, so FPart.Pere is either a
    // reference account or empty.
    while (!pere.empty() && !EstReference(pere)) {
        const auto* parent = Trouve(pere);
        pere = parent != nullptr ? parent->Pere : std::string();
    }
    FPart.Pere = pere;
    // True when no other account directly under that parent is a reference or personal one. Under
    // 512, with 5121 selected, a reference account 5122 makes it false, but a 5122 that is neither
    // reference nor personal does not count. Without a parent no row can match, so it is true.
    FPart.DernierEnfant = std::none_of(FPlan.begin(), FPlan.end(), [&](const Ligne& l) {
        return !pere.empty() && l.Pere == pere && l.Numero != FSelectNum &&
               (EstReference(l.Numero) || FGPlan->IsComptePerso(l.Numero));
    });
    texte += FUsed ? ToQString("<br>Il est utilisé ") + Gras(std::to_string(FUsage)) +
                         ToQString(" fois dans votre comptabilité.")
                   : ToQString("<br>Il n'est pas utilisé dans votre comptabilité.");
    texte += ToQString(suppression ? "<br>Pour le supprimer, vous devez indiquer le compte de remplacement."
                                   : "<br>Vous devez indiquer le compte de remplacement.");
    texte += ToQString("<br><br>Sélectionnez le compte à utiliser dans la liste ci-dessous :");
    TexteInfo->setText(texte);

    const auto initiales = accounting::CasesInitiales(FPart.Perso, FReference, FUsed);
    {
        // The previous value is kept and put back rather than set to false, so that these guarded
        // sections can be nested.
        const bool avant = std::exchange(FApplique, true);
        CBShowAllCompte->setChecked(false);
        CBEffaceCompte->setChecked(initiales.Efface);
        CBEffaceCompte->setEnabled(initiales.EffaceActif);
        CBCreerPerso->setChecked(initiales.CreerPerso);
        FApplique = avant;
    }
    CBEffaceCompte->setVisible(suppression);
    RemplitCandidats();
    // When the usual filter offers nothing, the full list is imposed and FForceAllCompte tells
    // RegleCases so. The box is ticked under the guard, hence the explicit refill after it.
    if (NouveauCompte->count() == 0) {
        FForceAllCompte = true;
        const bool avant = std::exchange(FApplique, true);
        CBShowAllCompte->setChecked(true);
        FApplique = avant;
        RemplitCandidats();
    }
    btnSuivant->setEnabled(true);
    Affiche(InfoCompte);
    AppliqueCases();
}

// Puts a chart row in the form CandidatOffert expects, adding what the reference chart says about
// the account and about its parent. A number missing from the reference leaves the matching fields
// at their defaults.
accounting::TCandidatRemplacement TAssistanteEffaceCompteForm::Candidat(const Ligne& ligne) const
{
    accounting::TCandidatRemplacement r;
    r.Numero = ligne.Numero;
    r.Pere = ligne.Pere;
    r.Terminal = ligne.Terminal;
    r.Perso = FGPlan->IsComptePerso(ligne.Numero);
    if (const auto reference = FReferenceTerminal.find(ligne.Numero); reference != FReferenceTerminal.end()) {
        r.Reference = true;
        r.ReferenceTerminal = reference->second;
    }
    if (const auto pere = FReferenceTerminal.find(ligne.Pere); pere != FReferenceTerminal.end()) {
        r.PereReference = true;
        r.PereReferenceTerminal = pere->second;
    }
    return r;
}

// Rebuilds the list from FPlan with the filter for FPart, and selects the first entry, or none if
// the list is empty. Clearing and adding entries emits index changes, so the guard is raised
// meanwhile; callers must run AppliqueCases afterwards.
void TAssistanteEffaceCompteForm::RemplitCandidats()
{
    const bool avant = std::exchange(FApplique, true);
    NouveauCompte->clear();
    for (const auto& ligne : FPlan) {
        if (accounting::CandidatOffert(FPart, Candidat(ligne), CBShowAllCompte->isChecked())) {
            // The number is stored as item data, so the choice is read back without parsing the
            // displayed text.
            NouveauCompte->addItem(ToQString(ligne.Numero + " : " + ligne.Intitule), ToQString(ligne.Numero));
        }
    }
    NouveauCompte->setCurrentIndex(NouveauCompte->count() > 0 ? 0 : -1);
    FApplique = avant;
}

// Empty when no entry is selected, which happens with an empty list or once erasing has been
// ticked.
std::string TAssistanteEffaceCompteForm::CandidatChoisi() const
{
    return NouveauCompte->currentIndex() < 0 ? std::string()
                                             : ToStdString(NouveauCompte->currentData().toString());
}

std::vector<std::string> TAssistanteEffaceCompteForm::Candidats() const
{
    std::vector<std::string> numeros;
    for (int i = 0; i < NouveauCompte->count(); ++i) {
        numeros.push_back(ToStdString(NouveauCompte->itemData(i).toString()));
    }
    return numeros;
}

// A number that is not offered gives false and keeps the current choice. A new choice goes through
// the combo's signal, so the rules are applied as for a click.
bool TAssistanteEffaceCompteForm::ChoisitCandidat(const std::string& Numero)
{
    const int index = NouveauCompte->findData(ToQString(Numero));
    if (index >= 0) {
        NouveauCompte->setCurrentIndex(index);
    }
    return index >= 0;
}

// Reads the boxes, lets RegleCases decide and writes the outcome back to the widgets. The enabled
// state of CBCreerPerso is an input as well as an output, so the result depends on what the
// previous pass left there.
void TAssistanteEffaceCompteForm::AppliqueCases()
{
    accounting::TCasesRemplacement cases;
    cases.Efface = CBEffaceCompte->isChecked();
    cases.Tous = CBShowAllCompte->isChecked();
    cases.CreerPerso = CBCreerPerso->isChecked();
    cases.CreerPersoActif = CBCreerPerso->isEnabled();
    // The parent must be tested for emptiness first: with no parent and no selection both strings
    // are empty and would pass for a match.
    cases = accounting::RegleCases(cases, FUsed, FForceAllCompte, FPart.DernierEnfant,
                                   !FPart.Pere.empty() && CandidatChoisi() == FPart.Pere);
    const bool avant = std::exchange(FApplique, true);
    CBEffaceCompte->setEnabled(cases.EffaceActif);
    CBEffaceCompte->setChecked(cases.Efface);
    CBShowAllCompte->setEnabled(cases.TousActif);
    CBShowAllCompte->setChecked(cases.Tous);
    CBCreerPerso->setEnabled(cases.CreerPersoActif);
    CBCreerPerso->setChecked(cases.CreerPerso);
    NouveauCompte->setEnabled(cases.CompteActif);
    // Erasing uses no replacement account, so the choice is cleared. Nothing reselects it when the
    // box is unticked, and SuivantInfo then asks for an account.
    if (cases.Efface) {
        NouveauCompte->setCurrentIndex(-1);
    }
    FApplique = avant;
}

// Carries out the change, either erasing the account or moving it onto another one. False means
// that the user declined, that no account was chosen or that a personal account could not be
// created; the wizard then stays on the page.
bool TAssistanteEffaceCompteForm::SuivantInfo()
{
    auto& contexte = FBase.ContexteComptable();
    if (CBEffaceCompte->isChecked()) {
        if (!Confirme("Etes-vous sûr de vouloir effacer ce compte ? Toutes les informations le concernant "
                      "seront perdues.\rCette opération peut rendre votre comptabilité invalide.")) {
            return false;
        }
        FGPlan->EffaceComptePO(contexte, FSelectNum, FPart.Pere);
        return true;
    }
    const std::string choisi = CandidatChoisi();
    if (choisi.empty()) {
        Message("Veuillez sélectionner un compte.", foundation::DialogType::Information);
        return false;
    }
    // An unused account is replaced without a question, since no entry is affected.
    if (FUsed && !Confirme("Le compte est utilisé dans votre comptabilité. Etes-vous sûr de vouloir le "
                           "remplacer ?\rCette opération peut rendre votre comptabilité invalide.")) {
        return false;
    }
    std::string destination = choisi;
    const auto* ligne = Trouve(choisi);
    bool terminal = ligne != nullptr && ligne->Terminal;
    // The destination becomes a new personal account instead of the chosen one. If the choice is
    // itself personal, its official account serves as the root, so the new one is created beside
    // it and not beneath it.
    if (CBCreerPerso->isChecked()) {
        std::string officiel = choisi;
        if (FGPlan->IsComptePerso(choisi)) {
            // The && order matters: an official account without uses skips the call and goes
            // straight to the creation below. One with uses must first go through
            // AddComptePersoEtDeplaceSoldeCompte, with its own label, and a failure there stops
            // before the selected account is moved.
            FBase.DecodeComptePO(choisi, officiel);
        } else if (FGPlan->CountUsageComptePO(contexte, choisi) > 0 &&
                   !FGPlan->AddComptePersoEtDeplaceSoldeCompte(
                       choisi, 0, ligne != nullptr ? ligne->Intitule : std::string())) {
            Message(kImpossiblePerso, foundation::DialogType::Error);
            return false;
        }
        const auto* part = Trouve(FSelectNum);
        // The new account takes over the label of the one it replaces; from entry there is no
        // label to take, so it is passed empty.
        const std::string intitule =
            FAction != TTypeAction::taReplaceCompteSaisie && part != nullptr ? part->Intitule : std::string();
        destination = FGPlan->AddComptePerso(officiel, 0, intitule, false);
        if (destination.empty()) {
            Message(kImpossiblePerso, foundation::DialogType::Error);
            return false;
        }
        // The value computed earlier describes the chosen account, not the one just created, which
        // is absent from FPlan.
        terminal = true;
    }
    // The last argument decides whether the replaced account is removed after the move, from the
    // action and from whether the account is personal or a reference one.
    FGPlan->DeplaceComptePO(contexte, FSelectNum, destination, terminal,
                            accounting::SupprimeApresDeplacement(FAction, FPart.Perso, FReference));
    return true;
}

// Reached only after SuivantInfo has succeeded, so the users' copies are updated from the changed
// chart. The last page comes after the update, so an exception there prevents the wizard from
// announcing success.
void TAssistanteEffaceCompteForm::EntreTermine()
{
    // the chart editor sends the changes to the users' copies once it is left; elsewhere, no one would
    if (!FDepuisEditeur) {
        FGPlan->UpdateComptesTSQLPLanCompteOfficielUser(FBase.ContexteComptable());
    }
    Affiche(Termine);
}

} // namespace ardela::ui
