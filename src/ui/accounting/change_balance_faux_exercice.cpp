/*
 * Lets a person correct the historical debit and credit totals of a chart of accounts for one
 * year. Choosing a chart loads a TBalanceHistorique and builds the tree and the search list from
 * its nodes. The nodes, FListeAdresseNoeud and the rows of cbbRecherche share one numbering, which
 * is how a selection or a search finds its account. Calcul hands the typed totals to the balance,
 * Enregistre asks it to save, and both end in AfficheSelection, which redraws the fields, the
 * buttons and the colours.
 */
#include "ui/accounting/change_balance_faux_exercice.h"

#include "data/audit/piste_audit_dataset.h"
#include "foundation/core/format_settings.h"
#include "foundation/errors/error.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Money;

namespace {

QString Montant(Money montant)
{
    return QString::fromStdString(
        foundation::FormatCurr(",0.00", montant, foundation::FrenchFormatSettings()));
}

// A typed amount in the French form ("1 000,50"), blanks and the currency sign left out.
Money MontantSaisi(const QLineEdit& champ)
{
    QString texte = champ.text();
    // Plain, no-break and narrow no-break spaces all go, since a formatted or pasted amount may
    // hold them: "1 234,50 €" becomes "1234,50", then "1234.50" once the comma is replaced.
    texte.remove(QChar(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F)).remove(QChar(0x20AC));
    texte.replace(QChar(','), QChar('.'));
    // An empty field counts as zero, and so does one holding only blanks or the currency sign.
    if (texte.isEmpty()) {
        return Money{};
    }
    const auto montant = Money::TryParse(texte.toStdString());
    if (!montant) {
        // The message quotes the text as it was typed, not the stripped form.
        throw foundation::Error("Le montant \"" + champ.text().toStdString() + "\" n'est pas valide");
    }
    return *montant;
}

} // namespace

TChangeBalanceFauxExercice::TChangeBalanceFauxExercice(session::IBaseComptable& base, data::TID exercice,
                                                       QWidget* parent)
    : QDialog(parent), fBase(base)
{
    setObjectName(QStringLiteral("ChangeBalanceFauxExercice"));
    // A year other than 0 is both the reference and the year edited. With 0, the reference is the
    // first year of the base and the year edited is the one before it: if the first is 2015, the
    // balance edited is that of 2014.
    if (exercice != 0) {
        fExerciceReference = exercice;
        fExerciceEtudie = exercice;
        setWindowTitle(QStringLiteral("Edition des plans historiques ") + QString::number(exercice));
    } else {
        fExerciceReference = accounting::TBalanceHistorique::PremierExercice(base.RestClient());
        fExerciceEtudie = fExerciceReference - 1;
        setWindowTitle(QStringLiteral("Enregistrement et modification de balance de l'exercice antérieur au "
                                      "premier exercice contenu dans la base web"));
    }
    auto* racine = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    faide = std::make_unique<TMenuAide>(&base, menus->addMenu(QStringLiteral("Aide")),
                                        session::TypeEcranAide::ea_balancehistoriqueinitial, this);
    racine->setMenuBar(menus);
    auto* haut = new QGridLayout;
    haut->addWidget(
        new QLabel(QStringLiteral("L'historique de quel plan comptable voulez-vous modifier ?"), this), 0, 0);
    cbbPlan = new QComboBox(this);
    cbbPlan->setObjectName(QStringLiteral("cbbPlan"));
    cbbPlan->addItems(
        {QStringLiteral("Plan comptable \"OFFICIEL\""), QStringLiteral("Plan comptable \"INTERNE\"")});
    // Adding items to an empty combo selects the first one. Clearing that shows the placeholder
    // and lets a choice of the first chart count as a change, which is what triggers the loading.
    cbbPlan->setCurrentIndex(-1);
    cbbPlan->setPlaceholderText(QStringLiteral("Choisissez le plan comptable"));
    haut->addWidget(cbbPlan, 0, 1, 1, 2);
    haut->addWidget(new QLabel(QStringLiteral("Recherche :"), this), 1, 0);
    cbbRecherche = new QComboBox(this);
    cbbRecherche->setObjectName(QStringLiteral("cbbRecherche"));
    cbbRecherche->setEditable(true);
    // Typed text must not become a new row, as the row numbers have to stay equal to the node
    // numbers.
    cbbRecherche->setInsertPolicy(QComboBox::NoInsert);
    haut->addWidget(cbbRecherche, 1, 1);
    btnRecherche = new QPushButton(QStringLiteral("Rechercher"), this);
    btnRecherche->setObjectName(QStringLiteral("btnRecherche"));
    haut->addWidget(btnRecherche, 1, 2);
    btnAideEnLigne = new QPushButton(QStringLiteral("Aide en ligne"), this);
    btnAideEnLigne->setObjectName(QStringLiteral("btnAideEnLigne"));
    haut->addWidget(btnAideEnLigne, 0, 3);
    haut->setColumnStretch(1, 1);
    racine->addLayout(haut);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    racine->addWidget(Tree, 1);

    lblLibelle = new QLabel(this);
    lblLibelle->setObjectName(QStringLiteral("lblLibelle"));
    racine->addWidget(lblLibelle);
    auto* chiffres = new QGridLayout;
    const auto champ = [&](const char* nom, bool lectureSeule) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(nom));
        e->setReadOnly(lectureSeule);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    lblTotalDebit = new QLabel(QStringLiteral("Total des débits :"), this);
    lblTotalCredit = new QLabel(QStringLiteral("Total des crédits :"), this);
    // Only the two totals can be typed; the three balances below are read-only results.
    edtTotalDebit = champ("edtTotalDebit", false);
    edtTotalCredit = champ("edtTotalCredit", false);
    edtSoldeDebit = champ("edtSoldeDebit", true);
    edtSoldeCredit = champ("edtSoldeCredit", true);
    edtSoldeSourant = champ("edtSoldeSourant", true);
    chiffres->addWidget(lblTotalDebit, 0, 0);
    chiffres->addWidget(edtTotalDebit, 0, 1);
    chiffres->addWidget(lblTotalCredit, 0, 2);
    chiffres->addWidget(edtTotalCredit, 0, 3);
    chiffres->addWidget(new QLabel(QStringLiteral("Solde débit :"), this), 1, 0);
    chiffres->addWidget(edtSoldeDebit, 1, 1);
    chiffres->addWidget(new QLabel(QStringLiteral("Solde crédit :"), this), 1, 2);
    chiffres->addWidget(edtSoldeCredit, 1, 3);
    chiffres->addWidget(new QLabel(QStringLiteral("Solde courant:"), this), 2, 0);
    chiffres->addWidget(edtSoldeSourant, 2, 1);
    racine->addLayout(chiffres);
    auto* boutons = new QHBoxLayout;
    btnCalcul = new QPushButton(QStringLiteral("Calcul"), this);
    btnQuitter = new QPushButton(QStringLiteral("Quitter"), this);
    btnEnregistrer = new QPushButton(QStringLiteral("Enregistrer les modifications"), this);
    boutons->addWidget(btnCalcul);
    boutons->addStretch();
    boutons->addWidget(btnQuitter);
    boutons->addWidget(btnEnregistrer);
    racine->addLayout(boutons);
    // Push buttons in a dialog are auto-default, so without this the Enter key in an amount or in
    // the search field would also press one of them.
    for (QPushButton* b : {btnCalcul, btnQuitter, btnEnregistrer, btnRecherche, btnAideEnLigne}) {
        b->setAutoDefault(false);
    }

    // The signals are connected after the widgets are filled, so the set-up above runs no handler.
    connect(cbbPlan, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cbbPlanChange(); }); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { AfficheSelection(); });
    // The activated signal comes from a choice by the person, not from a change made in code, so
    // filling or clearing the list starts no search.
    connect(cbbRecherche, &QComboBox::activated, this, [this] { Recherche(); });
    connect(btnRecherche, &QPushButton::clicked, this, [this] { Recherche(); });
    connect(btnCalcul, &QPushButton::clicked, this, [this] { RunHandler([this] { Calcul(); }); });
    connect(btnEnregistrer, &QPushButton::clicked, this, [this] { RunHandler([this] { Enregistre(); }); });
    connect(btnQuitter, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnAideEnLigne, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
    resize(760, 620);
    // With no chart loaded yet, this blanks the fields and disables the calculation and save
    // buttons.
    AfficheSelection();
}

TChangeBalanceFauxExercice::~TChangeBalanceFauxExercice() = default;

void TChangeBalanceFauxExercice::LanceEdition(session::IBaseComptable& base, data::TID exercice,
                                              QWidget* parent)
{
    // The dialog lives on the stack and exec blocks until it closes, so the base and the loaded
    // balance are used only during this call.
    TChangeBalanceFauxExercice form(base, exercice, parent);
    form.exec();
}

// The Quitter button, the Escape key and the window's close box all come through here, so the
// question about unsaved changes is asked in one place. Any answer other than Yes keeps the dialog
// open; with no balance or no changes nothing is asked.
void TChangeBalanceFauxExercice::reject()
{
    if (balance_ && balance_->AModifications() &&
        foundation::Interaction().MessageDialog(
            {"Des modifications ne sont pas enregistrées.\nVoulez-vous quitter sans les enregistrer ?",
             foundation::DialogType::Confirmation,
             {foundation::Button::Yes, foundation::Button::No}}) != foundation::Answer::Yes) {
        return;
    }
    QDialog::reject();
}

void TChangeBalanceFauxExercice::cbbPlanChange()
{
    // Clearing and refilling the tree would otherwise signal a new current item while the tree,
    // the list of items and the balance do not match. AfficheSelection is called by hand at the
    // end instead.
    const QSignalBlocker arbre(Tree);
    Tree->clear();
    // Clearing the tree deleted its items, so the pointers kept here must go with them.
    FListeAdresseNoeud.clear();
    cbbRecherche->clear();
    balance_.reset();
    if (cbbPlan->currentIndex() < 0) {
        AfficheSelection();
        return;
    }
    Tree->setUpdatesEnabled(false);
    // Turns the tree's repainting back on at every exit, including an exception during the
    // loading. Being declared before the progress window, it acts after that window is destroyed.
    struct Reprise {
        QTreeWidget* arbre;
        ~Reprise() { arbre->setUpdatesEnabled(true); }
    } reprise{Tree};
    TFormProgress fenetre(this);
    fenetre.SetTitre(QStringLiteral(
        "Chargement en cours, veuillez patienter ... (\"TChangeBalanceFauxExercice.cbbPlanChange\")"));
    fenetre.show();
    // Row 0 of the combo is the "OFFICIEL" chart, so the comparison gives true for it and false
    // for "INTERNE".
    balance_ = std::make_unique<accounting::TBalanceHistorique>(
        fBase.RestClient(), fBase.PisteAuditDataset(), cbbPlan->currentIndex() == 0, fExerciceReference,
        fExerciceEtudie, &fenetre.Progress());
    // Parent is the position of another node in the same list, negative for a root. Parents must
    // therefore come before their children, since the parent's item is looked up among those
    // already made: Parent values of -1, 0, 0 give one root with two children.
    for (const auto& noeud : balance_->Noeuds()) {
        const QString texte = QString::fromStdString(noeud.Numero + " : " + noeud.Intitule);
        auto* item = noeud.Parent >= 0
                         ? new QTreeWidgetItem(FListeAdresseNoeud[static_cast<std::size_t>(noeud.Parent)])
                         : new QTreeWidgetItem(Tree);
        item->setText(0, texte);
        FListeAdresseNoeud.push_back(item);
        cbbRecherche->addItem(texte);
    }
    // The first row added became the current one; the search starts with none chosen.
    cbbRecherche->setCurrentIndex(-1);
    Redessine();
    AfficheSelection();
}

// Finds the current tree item by its address and returns its position, which is also its node
// number; -1 when nothing is selected.
int TChangeBalanceFauxExercice::Selection() const
{
    const auto* courant = Tree->currentItem();
    for (std::size_t i = 0; i < FListeAdresseNoeud.size(); ++i) {
        if (FListeAdresseNoeud[i] == courant) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TChangeBalanceFauxExercice::Recherche()
{
    // The row number is used directly as the node number, because cbbPlanChange fills both lists
    // in the same loop.
    const int index = cbbRecherche->currentIndex();
    if (index < 0 || index >= static_cast<int>(FListeAdresseNoeud.size())) {
        return;
    }
    auto* item = FListeAdresseNoeud[static_cast<std::size_t>(index)];
    // Each ancestor is opened up to the root, otherwise the item found could stay hidden in a
    // closed branch. The item itself is opened too, which shows its children.
    for (auto* parent = item; parent != nullptr; parent = parent->parent()) {
        parent->setExpanded(true);
    }
    // Changing the current item also fills the amount fields, through the currentItemChanged
    // signal.
    Tree->setCurrentItem(item);
    Tree->scrollToItem(item);
}

// Recolours the whole tree from the state of the nodes, not just the selected account.
// AfficheSelection calls it even before a chart is chosen, hence the test for a balance.
void TChangeBalanceFauxExercice::Redessine()
{
    if (!balance_) {
        return;
    }
    for (std::size_t i = 0; i < FListeAdresseNoeud.size(); ++i) {
        const auto& noeud = balance_->Noeuds()[i];
        // red for a change not saved, over blue for a terminal account
        const QColor couleur = noeud.Modifie ? QColor(Qt::red) : noeud.Terminal ? QColor(Qt::blue) : QColor();
        // An invalid colour stands for none, and the empty brush gives the item back its normal
        // text colour, so the red goes once a node is no longer marked as modified.
        FListeAdresseNoeud[i]->setForeground(0, couleur.isValid() ? QBrush(couleur) : QBrush());
    }
}

// Brings the fields, buttons and colours in line with the selection. It is called after each event
// that can change them: a new selection, a loading, a calculation or a save.
void TChangeBalanceFauxExercice::AfficheSelection()
{
    const int index = Selection();
    const bool choisi = balance_ && index >= 0;
    const auto* noeud = choisi ? &balance_->Noeuds()[static_cast<std::size_t>(index)] : nullptr;
    lblLibelle->setText(noeud != nullptr ? QString::fromStdString(noeud->Numero + " : " + noeud->Intitule)
                                         : QString());
    // No selection leaves the fields blank, whereas a selected account without a historical record
    // shows zero amounts.
    const auto montre = [&](QLineEdit* e, Money m) { e->setText(noeud != nullptr ? Montant(m) : QString()); };
    const data::TSQLPlanComptableHistorique* h = noeud != nullptr ? noeud->Historique.get() : nullptr;
    montre(edtTotalDebit, h != nullptr ? h->TotalDebit : Money{});
    montre(edtTotalCredit, h != nullptr ? h->TotalCredit : Money{});
    montre(edtSoldeDebit, h != nullptr ? h->SoldeDebit : Money{});
    montre(edtSoldeCredit, h != nullptr ? h->SoldeCredit : Money{});
    montre(edtSoldeSourant, h != nullptr ? h->SoldeCourant : Money{});
    // Totals can be typed only on a terminal account; on the others the fields and their captions
    // are greyed.
    const bool terminal = noeud != nullptr && noeud->Terminal;
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtTotalDebit, edtTotalCredit, lblTotalDebit, lblTotalCredit}) {
        w->setEnabled(terminal);
    }
    btnCalcul->setEnabled(choisi);
    // Saving concerns the whole balance, so it needs a loaded chart but no selected account.
    btnEnregistrer->setEnabled(balance_ != nullptr);
    Redessine();
}

void TChangeBalanceFauxExercice::Calcul()
{
    const int index = Selection();
    if (!balance_ || index < 0) {
        return;
    }
    // Both amounts are parsed before the call is made, so an invalid one throws with the balance
    // untouched.
    balance_->Calcul(static_cast<std::size_t>(index), MontantSaisi(*edtTotalDebit),
                     MontantSaisi(*edtTotalCredit));
    AfficheSelection();
}

void TChangeBalanceFauxExercice::Enregistre()
{
    if (!balance_) {
        return;
    }
    balance_->Enregistre();
    // The display is redrawn from the nodes after the save, so the colours follow their new state.
    AfficheSelection();
}

void RegisterChangeBalanceFauxExercice(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "actEditePlanAnterieur",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            // Year 0 selects the mode for the year before the first one in the base. The empty
            // result means that the dialog has no record number to return.
            TChangeBalanceFauxExercice::LanceEdition(Base, 0, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
