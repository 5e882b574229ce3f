/*
 * Runs a wizard that activates an account of the chart or creates sub-accounts under it. Suivant
 * dispatches on the current page: the Suivant… methods check what was entered and write through
 * FAssistant, while the Entre… methods fill the next page and show it through Affiche. The account
 * picked in SuivantSelection decides the branch, and FSelectNum, FIntituleSelection, FRoute and
 * FListCompte carry that choice to the later pages. Affiche records the pages left, so Precedent
 * can retrace them. FModifie is set only after a write has succeeded, and it is what Execute
 * answers.
 */
#include "ui/accounting/assistant_nouveau_compte.h"

#include "foundation/format/format.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/pages_assistant.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace ardela::ui {

namespace {

using accounting::TRouteNouveauCompte;
using foundation::Value;

// Read-only table in which a click selects one whole row. The callers that use selectedRows()
// depend on this, since Qt lists a row there only when all its cells are selected.
QTableWidget* Grille(QWidget* parent, const QStringList& colonnes)
{
    auto* grille = new QTableWidget(0, static_cast<int>(colonnes.size()), parent);
    grille->setHorizontalHeaderLabels(colonnes);
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->verticalHeader()->hide();
    grille->horizontalHeader()->setStretchLastSection(true);
    return grille;
}

// Row i of the grid holds element i of lignes, as the grid is emptied first and then filled in
// order. EntreSelection relies on this when it selects a row by its position in the list.
void Remplit(QTableWidget* grille, const std::vector<accounting::TAssistantNouveauCompte::TLigne>& lignes)
{
    grille->setRowCount(0);
    for (const auto& ligne : lignes) {
        const int rang = grille->rowCount();
        grille->insertRow(rang);
        grille->setItem(rang, 0, new QTableWidgetItem(ToQString(ligne.Numero)));
        grille->setItem(rang, 1, new QTableWidgetItem(ToQString(ligne.Intitule)));
    }
}

QLabel* TexteRiche(QWidget* page, QVBoxLayout* corps)
{
    auto* label = new QLabel(page);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    corps->addWidget(label);
    return label;
}

// The two buttons wait while a step writes, and come back whatever it ends with.
class BoutonsEnAttente {
public:
    BoutonsEnAttente(QPushButton* precedent, QPushButton* suivant) : precedent_(precedent), suivant_(suivant)
    {
        precedent_->setEnabled(false);
        suivant_->setEnabled(false);
    }
    ~BoutonsEnAttente()
    {
        // Being in the destructor, this also runs when the step returns early or throws, so a
        // failed write leaves the user on a page with working buttons.
        precedent_->setEnabled(true);
        suivant_->setEnabled(true);
    }
    BoutonsEnAttente(const BoutonsEnAttente&) = delete;
    BoutonsEnAttente& operator=(const BoutonsEnAttente&) = delete;

private:
    QPushButton* precedent_;
    QPushButton* suivant_;
};

} // namespace

// Answers whether the chart was changed, not how the dialog was closed: the result of exec() is
// ignored, so closing the last page by other means than Terminer still gives true. A user without
// the right gets false and no dialog.
bool TAssistantNouveauCompteForm::Execute(QWidget* owner, session::IBaseComptable& Base,
                                          const std::string& Compte)
{
    if (!session::TVerifDroit::TestDroitAdmin(Base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              "TAssistantNouveauCompteForm.Execute")) {
        return false;
    }
    TAssistantNouveauCompteForm form(owner, Base, Compte);
    form.exec();
    return form.Modifie();
}

// Pages must be added in the order of the Page enumeration, because Affiche turns the enumerator
// straight into an index of FPages. The buttons come after the pages, and the first Affiche comes
// last because it sets the buttons.
TAssistantNouveauCompteForm::TAssistantNouveauCompteForm(QWidget* owner, session::IBaseComptable& Base,
                                                         std::string Compte)
    : QDialog(owner), FBase(Base), FAssistant(std::make_unique<accounting::TAssistantNouveauCompte>(Base)),
      FSelectNum(std::move(Compte))
{
    setObjectName(QStringLiteral("AssistantNouveauCompteForm"));
    setWindowTitle(QStringLiteral("Assistant d'ajout d'un nouveau compte"));
    resize(640, 500);
    auto* colonne = new QVBoxLayout(this);
    FPages = new QStackedWidget(this);
    colonne->addWidget(FPages, 1);

    // NouvellePage sets corps to the layout of the page it has just made, so what follows each
    // call goes into that page until the next call.
    QVBoxLayout* corps = nullptr;
    auto* page = NouvellePage(FPages, "Ajouter un nouveau compte", nullptr, corps);
    Texte(page, corps, "Cette assistant vous permet d'activer ou d'ajouter un nouveau compte.");
    Texte(page, corps, "Cliquez sur Suivant pour continuer.");
    corps->addStretch();

    page = NouvellePage(FPages, "Choix du compte", "Sélectionnez le compte à ajouter.", corps);
    Texte(page, corps,
          "Veuillez sélectionner dans la liste ci-dessous le compte que vous souhaitez ajouter. ");
    FiltreSelection = new QLineEdit(page);
    FiltreSelection->setPlaceholderText(QStringLiteral("Filtrer (* et ? acceptés)"));
    corps->addWidget(FiltreSelection);
    GrilleSelection = Grille(page, {QStringLiteral("Numero"), QStringLiteral("Intitule")});
    corps->addWidget(GrilleSelection, 1);
    connect(FiltreSelection, &QLineEdit::textChanged, this, [this](const QString& f) { FiltreGrille(f); });

    page = NouvellePage(FPages, "Compte sélectionné", nullptr, corps);
    TexteCompteSimple = TexteRiche(page, corps);
    RBSimple = new QRadioButton(QStringLiteral("Je veux seulement utiliser ce compte"), page);
    RBSousCompte = new QRadioButton(QStringLiteral("Je veux créer plusieurs sous-comptes"), page);
    for (auto* choix : {RBSimple, RBSousCompte}) {
        corps->addWidget(choix);
        // Uses clicked, which Qt does not emit for setChecked, so EntreCompteSimple can clear the
        // choices without running this. btnSuivant does not exist yet at this point; the lambda
        // reads the member only when a click comes.
        connect(choix, &QRadioButton::clicked, this,
                [this] { btnSuivant->setEnabled(RBSimple->isChecked() || RBSousCompte->isChecked()); });
    }
    corps->addStretch();

    page = NouvellePage(FPages, "Ajouter des sous-comptes officiels", nullptr, corps);
    TexteCompteOfficiel = TexteRiche(page, corps);
    GrilleSSCompteOfficiel = new QTreeWidget(page);
    GrilleSSCompteOfficiel->setHeaderLabels({QStringLiteral("Compte Off."), QStringLiteral("Intitulé")});
    GrilleSSCompteOfficiel->setRootIsDecorated(false);
    corps->addWidget(GrilleSSCompteOfficiel, 1);
    Texte(page, corps, "Pour continuer, vous devez cocher au moins un compte.");
    TexteRemplacement = TexteRiche(page, corps);
    ListeSSCompteOfficiel = new QComboBox(page);
    corps->addWidget(ListeSSCompteOfficiel);
    // Ticking or unticking a box raises itemChanged, which keeps the list of replacement accounts
    // equal to the ticked ones.
    connect(GrilleSSCompteOfficiel, &QTreeWidget::itemChanged, this, [this] { MetAJourRemplacants(); });

    page = NouvellePage(FPages, "Comptes personnalisés existants", nullptr, corps);
    TexteMultiSousCompte = TexteRiche(page, corps);
    GrilleSousComptes = Grille(page, {QStringLiteral("Numero"), QStringLiteral("Intitule")});
    corps->addWidget(GrilleSousComptes, 1);
    Texte(page, corps, "L'écran suivant vous permettra d'en ajouter de nouveau.");

    page = NouvellePage(FPages, "Créer de nouveaux sous-comptes personnalisés", nullptr, corps);
    TexteSousComptes = TexteRiche(page, corps);
    auto* ligneNombre = new QHBoxLayout;
    TexteNombre = new QLabel(
        QStringLiteral("Veuillez indiquer le nombre de sous-compte que vous souhaitez créer :"), page);
    SENbSousCompte = new QSpinBox(page);
    SENbSousCompte->setMinimum(1);
    ligneNombre->addWidget(TexteNombre);
    ligneNombre->addWidget(SENbSousCompte);
    ligneNombre->addStretch();
    corps->addLayout(ligneNombre);
    // This label is kept in a member, unlike the other plain texts, because
    // EntreAjouterSousComptes hides it together with the grid when no number is free.
    TexteIntitules = Texte(page, corps, "Indiquez ci-dessous l'intitulé de chacun des nouveaux comptes");
    GrilleNewCompte = Grille(page, {QStringLiteral("Personnalisation"), QStringLiteral("Intitulé")});
    // This is the one grid that takes input, so it undoes the row selection and the read-only
    // setting that Grille applied.
    GrilleNewCompte->setSelectionBehavior(QAbstractItemView::SelectItems);
    GrilleNewCompte->setColumnWidth(0, 150);
    GrilleNewCompte->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AllEditTriggers);
    corps->addWidget(GrilleNewCompte, 1);
    connect(SENbSousCompte, &QSpinBox::valueChanged, this, [this](int nombre) {
        if (nombre > 0) {
            AjusteLignes(nombre);
        }
    });

    page = NouvellePage(FPages, "Terminé", nullptr, corps);
    Texte(page, corps, "L'assistant s'est terminé correctement.");
    corps->addStretch();

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    btnPrecedent = new QPushButton(QStringLiteral("< &Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("&Suivant >"), this);
    btnTerminer = new QPushButton(QStringLiteral("&Terminer"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    for (auto* bouton : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler}) {
        boutons->addWidget(bouton);
    }
    colonne->addLayout(boutons);
    connect(btnPrecedent, &QPushButton::clicked, this, Guarded([this] { Precedent(); }));
    connect(btnSuivant, &QPushButton::clicked, this, Guarded([this] { Suivant(); }));
    connect(btnTerminer, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    Affiche(JvWizardWelcomePage1, false);
}

TAssistantNouveauCompteForm::~TAssistantNouveauCompteForm() = default;

// Memorise pushes the page being left, so it must happen before FPage changes. From the welcome
// page through the selection to the simple account, FHistorique ends up as JvWizardWelcomePage1,
// SelectComptePage. The enabled state of btnSuivant is not set here: callers that need it set it
// after this call.
void TAssistantNouveauCompteForm::Affiche(Page page, bool Memorise)
{
    if (Memorise) {
        FHistorique.push_back(FPage);
    }
    FPage = page;
    FPages->setCurrentIndex(static_cast<int>(page));
    // The last page offers only Terminer, since the write is done by then and there is nothing to
    // go back to or cancel.
    const bool fin = page == EndPage;
    btnPrecedent->setVisible(!fin);
    btnPrecedent->setEnabled(!FHistorique.empty());
    btnSuivant->setVisible(!fin);
    btnTerminer->setVisible(fin);
    btnAnnuler->setVisible(!fin);
}

void TAssistantNouveauCompteForm::Precedent()
{
    if (FHistorique.empty() || FPage == EndPage) {
        return;
    }
    const Page page = FHistorique.back();
    FHistorique.pop_back();
    // Shown without being memorised: pushing the page just left would make Précédent swing between
    // two pages. The page is not refilled, so it reappears as the user left it.
    Affiche(page, false);
    // The page just left may have been the one for new sub-accounts with no free number, which
    // disables Suivant.
    btnSuivant->setEnabled(true);
}

// The welcome page and the list of existing sub-accounts have nothing to check, so they lead
// directly to an Entre… method; the other pages go through their own Suivant… method first.
void TAssistantNouveauCompteForm::Suivant()
{
    switch (FPage) {
    case JvWizardWelcomePage1:
        EntreSelection();
        break;
    case SelectComptePage:
        SuivantSelection();
        break;
    case CompteSimplePage:
        SuivantCompteSimple();
        break;
    case AjouterCompteOfficielPage:
        SuivantCompteOfficiel();
        break;
    case MultiSousComptePage:
        EntreAjouterSousComptes();
        break;
    case AjouterDesSousComptePage:
        SuivantAjouterSousComptes();
        break;
    case EndPage:
        break;
    }
}

// The chart is loaded on the first visit only. Coming back to this page and going on again keeps
// the filter and the selected row, and costs no second load.
void TAssistantNouveauCompteForm::EntreSelection()
{
    if (!FPlanCharge) {
        FPlanReference = FAssistant->ListeSelection();
        Remplit(GrilleSelection, FPlanReference);
        FPlanCharge = true;
        std::vector<std::string> numeros;
        for (const auto& ligne : FPlanReference) {
            numeros.push_back(ligne.Numero);
        }
        if (!numeros.empty()) {
            // PositionDepart answers an index into numeros, which is also the row number. It gets
            // the account passed to the constructor and a way to climb to parent accounts. With an
            // empty chart it is not called and no row is selected.
            GrilleSelection->selectRow(static_cast<int>(accounting::PositionDepart(
                numeros, FSelectNum, [this](const std::string& c) { return FAssistant->CompteParent(c); })));
        }
    }
    Affiche(SelectComptePage);
    btnSuivant->setEnabled(true);
}

// Shows the rows whose number or title contains the pattern, ignoring case. The match is
// unanchored, so "12" keeps both 512 and 1201, while "5?2" needs exactly one character between the
// two digits. An empty filter shows everything again.
void TAssistantNouveauCompteForm::FiltreGrille(const QString& Filtre)
{
    const QRegularExpression motif(QRegularExpression::wildcardToRegularExpression(
                                       Filtre, QRegularExpression::UnanchoredWildcardConversion),
                                   QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < GrilleSelection->rowCount(); ++i) {
        const bool montre = Filtre.isEmpty() || motif.match(GrilleSelection->item(i, 0)->text()).hasMatch() ||
                            motif.match(GrilleSelection->item(i, 1)->text()).hasMatch();
        // Rows are hidden rather than removed, so row numbers stay stable. A selected row stays
        // selected while hidden, which is why SuivantSelection tests for it.
        GrilleSelection->setRowHidden(i, !montre);
    }
}

// Compares the whole number, without wildcards. It ignores the filter, so the row it selects may
// be hidden; when nothing matches, the current selection stays and the answer is false.
bool TAssistantNouveauCompteForm::Selectionne(const std::string& Numero)
{
    for (int i = 0; i < GrilleSelection->rowCount(); ++i) {
        if (GrilleSelection->item(i, 0)->text() == ToQString(Numero)) {
            GrilleSelection->selectRow(i);
            return true;
        }
    }
    return false;
}

// Reads the grid itself, so it follows the selection at once, whereas FSelectNum changes only when
// SuivantSelection accepts a row. Empty when nothing is selected.
std::string TAssistantNouveauCompteForm::CompteCourant() const
{
    const auto choisies = GrilleSelection->selectionModel()->selectedRows();
    return choisies.isEmpty() ? std::string()
                              : ToStdString(GrilleSelection->item(choisies.front().row(), 0)->text());
}

void TAssistantNouveauCompteForm::SuivantSelection()
{
    const auto choisies = GrilleSelection->selectionModel()->selectedRows();
    // A row selected before the filter was typed can be out of sight; going on with it would use
    // an account the user no longer sees.
    if (choisies.isEmpty() || GrilleSelection->isRowHidden(choisies.front().row())) {
        Message("Veuillez sélectionner un compte.", foundation::DialogType::Information);
        return;
    }
    const int rang = choisies.front().row();
    FSelectNum = ToStdString(GrilleSelection->item(rang, 0)->text());
    FIntituleSelection = ToStdString(GrilleSelection->item(rang, 1)->text());
    // Route gives the branch and fills FListCompte with the accounts that go with it. The later
    // pages read that list again instead of asking for it, so it must stay paired with FSelectNum.
    FRoute = FAssistant->Route(FSelectNum, FListCompte);
    switch (FRoute) {
    case TRouteNouveauCompte::SousComptesExistants:
        EntreMultiSousCompte();
        break;
    case TRouteNouveauCompte::SousComptesOfficiels:
        EntreCompteOfficiel();
        break;
    case TRouteNouveauCompte::CompteSimple:
        EntreCompteSimple();
        break;
    }
}

void TAssistantNouveauCompteForm::EntreCompteSimple()
{
    // neither choice ticked: both leave their group to be cleared
    for (auto* choix : {RBSimple, RBSousCompte}) {
        choix->setAutoExclusive(false);
        choix->setChecked(false);
        choix->setAutoExclusive(true);
    }
    QString texte = ToQString("Le compte ") + Gras(FSelectNum);
    // The usage count is asked for only when the account is already visible in the chart; zero is
    // written as the word "aucune" and other counts as digits.
    if (FAssistant->Visible(FSelectNum)) {
        const auto usages = FAssistant->Usages(FSelectNum);
        texte += ToQString(" est déjà présent dans votre comptabilité.<br>Il est utilisé ") +
                 Gras(usages == 0 ? std::string("aucune") : std::to_string(usages)) +
                 ToQString(" fois dans votre comptabilité.");
    } else {
        texte += ToQString(" va être ajouté à votre plan comptable.");
    }
    texte += ToQString("<p>Vous avez la possibilité de créer plusieurs sous-comptes pour détailler les "
                       "opérations.</p>");
    TexteCompteSimple->setText(texte);
    Affiche(CompteSimplePage);
    btnSuivant->setEnabled(true);
}

void TAssistantNouveauCompteForm::SuivantCompteSimple()
{
    if (!RBSimple->isChecked()) {
        EntreAjouterSousComptes();
        return;
    }
    {
        const BoutonsEnAttente attente(btnPrecedent, btnSuivant);
        // On a refusal the page stays, attente gives the buttons back and FModifie keeps its
        // value, so an earlier state is not reported as a change.
        if (!FAssistant->ActiveCompteSimple(FSelectNum)) {
            Message("Un problème inconnu est survenu, merci de contacter l'assistance.",
                    foundation::DialogType::Error);
            return;
        }
        FModifie = true;
    }
    Affiche(EndPage);
}

void TAssistantNouveauCompteForm::EntreCompteOfficiel()
{
    TexteCompteOfficiel->setText(ToQString("L'assistant a détecter que le compte ") + Gras(FSelectNum) +
                                 ToQString(" possède des sous-comptes dans le plan comptable officiel de "
                                           "référence.<br>Vous avez la possibilité de les activer en cochant "
                                           "les cases correspondantes dans la liste ci-dessous."));
    TexteRemplacement->setText(
        ToQString("Indiquez dans la liste ci-contre le compte à utiliser pour remplacer le ") +
        Gras(FSelectNum) + QStringLiteral(" "));
    // Setting the flags and the check state of each new row would raise itemChanged and rebuild
    // the replacement list every time. Signals are held back during the fill, and the single call
    // after the loop does the work.
    const QSignalBlocker bloque(GrilleSSCompteOfficiel);
    GrilleSSCompteOfficiel->clear();
    for (const auto& ligne : FListCompte) {
        auto* item =
            new QTreeWidgetItem(GrilleSSCompteOfficiel, {ToQString(ligne.Numero), ToQString(ligne.Intitule)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Needed because the signals were blocked: it empties the replacement list of whatever a
    // previously chosen account had left there.
    MetAJourRemplacants();
    Affiche(AjouterCompteOfficielPage);
    btnSuivant->setEnabled(true);
}

// Rebuilds the list from the ticked rows and tries to keep the user's choice, which has to be read
// before clear(). With 6061 and 6063 ticked and 6063 chosen, ticking 6062 gives three entries and
// 6063 is found again at index 2. Unticking 6063 makes findText answer -1, so max(0, -1) falls
// back on the first entry, 6061. With nothing ticked, the index is -1 and the list is disabled.
void TAssistantNouveauCompteForm::MetAJourRemplacants()
{
    const QString garde = ListeSSCompteOfficiel->currentText();
    QStringList coches;
    for (int i = 0; i < GrilleSSCompteOfficiel->topLevelItemCount(); ++i) {
        const auto* item = GrilleSSCompteOfficiel->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            coches << item->text(0);
        }
    }
    coches.sort();
    ListeSSCompteOfficiel->clear();
    ListeSSCompteOfficiel->addItems(coches);
    ListeSSCompteOfficiel->setEnabled(!coches.isEmpty());
    const int index = ListeSSCompteOfficiel->findText(garde);
    ListeSSCompteOfficiel->setCurrentIndex(coches.isEmpty() ? -1 : std::max(0, index));
}

// Goes through the same itemChanged signal as a click, so the replacement list follows. The answer
// tells whether the number was in the tree, not whether its state changed.
bool TAssistantNouveauCompteForm::Coche(const std::string& Numero, bool Coche)
{
    const auto trouves = GrilleSSCompteOfficiel->findItems(ToQString(Numero), Qt::MatchExactly, 0);
    for (auto* item : trouves) {
        item->setCheckState(0, Coche ? Qt::Checked : Qt::Unchecked);
    }
    return !trouves.isEmpty();
}

void TAssistantNouveauCompteForm::SuivantCompteOfficiel()
{
    // The list holds just the ticked accounts, so an empty one means that no box is ticked.
    if (ListeSSCompteOfficiel->count() == 0 || ListeSSCompteOfficiel->currentIndex() < 0) {
        Message("Veuillez cocher au moins une case et sélectionner un compte dans la liste.",
                foundation::DialogType::Error);
        return;
    }
    std::set<std::string> coches;
    for (int i = 0; i < GrilleSSCompteOfficiel->topLevelItemCount(); ++i) {
        const auto* item = GrilleSSCompteOfficiel->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            coches.insert(ToStdString(item->text(0)));
        }
    }
    {
        const BoutonsEnAttente attente(btnPrecedent, btnSuivant);
        // The replacement passed last is itself one of coches, since the list is built from the
        // ticked rows. If the call throws, FModifie is not set and the page stays.
        FAssistant->ActiveSousComptesOfficiels(FSelectNum, FListCompte, coches,
                                               ToStdString(ListeSSCompteOfficiel->currentText()));
        FModifie = true;
    }
    Affiche(EndPage);
}

void TAssistantNouveauCompteForm::EntreMultiSousCompte()
{
    TexteMultiSousCompte->setText(ToQString("Votre plan comptable dispose déjà de ") +
                                  Gras(std::to_string(FListCompte.size())) +
                                  ToQString(" sous-comptes listés ci-dessous."));
    Remplit(GrilleSousComptes, FListCompte);
    Affiche(MultiSousComptePage);
    btnSuivant->setEnabled(true);
}

// Reached both from the simple account page and from the list of existing sub-accounts. It starts
// the entry grid afresh for the current account on every visit that comes through Suivant.
void TAssistantNouveauCompteForm::EntreAjouterSousComptes()
{
    QString texte = ToQString("Vous vous apprétez à créer des comptes personnalisés.<br>Le compte de "
                              "référence sélectionnné est le ") +
                    Gras(FSelectNum) + QStringLiteral(".<br>");
    // A list of one account still reads as no sub-account; the count is shown from two upwards.
    texte += FListCompte.size() < 2
                 ? ToQString("Il n'existe aucun sous-compte dans votre plan.")
                 : ToQString("Vous disposez déjà de ") + Gras(std::to_string(FListCompte.size())) +
                       ToQString(" sous-comptes.");
    TexteSousComptes->setText(texte);
    FListNumPerso = FAssistant->NumerosPersoLibres(FListCompte);
    const bool libre = !FListNumPerso.empty();
    for (QWidget* controle :
         std::initializer_list<QWidget*>{TexteNombre, SENbSousCompte, TexteIntitules, GrilleNewCompte}) {
        controle->setVisible(libre);
    }
    // AjusteLignes leaves existing rows alone, so rows from an earlier visit would keep the
    // numbers and title of another account if they were not dropped here.
    GrilleNewCompte->setRowCount(0);
    Affiche(AjouterDesSousComptePage);
    // With no free number the page is still shown, with its text only, and the ways out are
    // Précédent and Annuler.
    btnSuivant->setEnabled(libre);
    if (!libre) {
        return;
    }
    // Lowering the maximum can change the value and emit valueChanged, and setting an unchanged
    // value emits nothing. Blocking the signal and calling AjusteLignes once below gives the same
    // result in both cases.
    const QSignalBlocker bloque(SENbSousCompte);
    // One row at most per free number, so that every row can have a different one.
    SENbSousCompte->setMaximum(static_cast<int>(FListNumPerso.size()));
    // Two rows are proposed, or one when a single number is free.
    SENbSousCompte->setValue(std::min(2, SENbSousCompte->maximum()));
    AjusteLignes(SENbSousCompte->value());
}

// Going down drops the last rows with what was typed in them; going up keeps the existing rows and
// builds only the missing ones. From 2 to 4, rows 2 and 3 are added with the free numbers at
// indexes 2 and 3 preselected and the title of the parent account as a starting point.
void TAssistantNouveauCompteForm::AjusteLignes(int Nombre)
{
    const int avant = GrilleNewCompte->rowCount();
    GrilleNewCompte->setRowCount(Nombre);
    for (int ligne = avant; ligne < Nombre; ++ligne) {
        auto* numeros = new QComboBox(GrilleNewCompte);
        for (const auto& numero : FListNumPerso) {
            numeros->addItem(ToQString(numero));
        }
        numeros->setCurrentIndex(std::min(ligne, static_cast<int>(FListNumPerso.size()) - 1));
        GrilleNewCompte->setCellWidget(ligne, 0, numeros);
        GrilleNewCompte->setItem(ligne, 1, new QTableWidgetItem(ToQString(FIntituleSelection)));
    }
}

// The row must already exist, that is, Ligne must be below the value of SENbSousCompte, because
// the title cell is used without a test. The number list is not editable, so a NumeroPerso that is
// not among its entries leaves the selection as it was.
void TAssistantNouveauCompteForm::SetNouveauSousCompte(int Ligne, const std::string& NumeroPerso,
                                                       const std::string& Intitule)
{
    if (auto* numeros = qobject_cast<QComboBox*>(GrilleNewCompte->cellWidget(Ligne, 0))) {
        numeros->setCurrentText(ToQString(NumeroPerso));
    }
    GrilleNewCompte->item(Ligne, 1)->setText(ToQString(Intitule));
}

void TAssistantNouveauCompteForm::SuivantAjouterSousComptes()
{
    // the cell being typed in is finished first
    GrilleNewCompte->setCurrentItem(nullptr);
    std::vector<accounting::TNouveauSousCompte> nouveaux;
    std::vector<std::string> numeros;
    for (int ligne = 0; ligne < GrilleNewCompte->rowCount(); ++ligne) {
        const auto* choix = qobject_cast<QComboBox*>(GrilleNewCompte->cellWidget(ligne, 0));
        nouveaux.push_back(
            {ToStdString(choix->currentText()), ToStdString(GrilleNewCompte->item(ligne, 1)->text())});
        // numeros runs parallel to nouveaux and to the grid rows, which lets the index of a
        // repeated number serve as a row below.
        numeros.push_back(nouveaux.back().NumeroPerso);
    }
    // Each row offers the full list of free numbers, so two rows can be set to the same one. The
    // focus goes to the row reported, and nothing has been written yet.
    if (const auto repete = accounting::NumeroPersoRepete(numeros)) {
        Message("Vous ne pouvez pas mettre deux fois le même numéro de personnalisation.",
                foundation::DialogType::Error);
        GrilleNewCompte->cellWidget(static_cast<int>(*repete), 0)->setFocus();
        return;
    }
    // This is the last point at which the user can step back; a refusal keeps the page and its
    // entries.
    if (!Confirme(
            foundation::Format("Souhaitez-vous créer %d sous-compte(s) au compte %s ?",
                               {Value(static_cast<std::int64_t>(nouveaux.size())), Value(FSelectNum)}))) {
        return;
    }
    {
        const BoutonsEnAttente attente(btnPrecedent, btnSuivant);
        // the account's own uses move only when it stood alone and in use in the chart
        const bool deplace = FRoute == TRouteNouveauCompte::CompteSimple && FListCompte.size() == 1;
        // An ENouveauCompte is shown here and leaves the page as it was, so the entries can be
        // corrected and sent again. Other exceptions pass through to the Guarded click handler,
        // after attente has restored the buttons.
        try {
            FAssistant->CreeSousComptesPerso(FSelectNum, nouveaux, deplace);
        } catch (const accounting::ENouveauCompte& e) {
            Message(e.what(), foundation::DialogType::Error);
            return;
        }
        FModifie = true;
    }
    Affiche(EndPage);
}

} // namespace ardela::ui
