/*
 * Shows a proposed allocation of the year's result and posts it on request. Execute has the
 * accounting side compute the proposal and opens the form on it; the constructor lays out up to
 * two entries, OD1 and OD2, and hides the ones whose amount is zero. Button2Click checks the
 * reserve account and posts the same proposal object that was displayed, so nothing is recomputed
 * between display and posting.
 */
#include "ui/accounting/ecran_affectation_resultat.h"

#include "foundation/core/error_ardela.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/support/menu_aide.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// Formats with French settings; the trim takes off any blanks that the spaced pattern leaves
// around a short amount.
QString Montant(foundation::Money montant)
{
    return QString::fromStdString(
               foundation::FormatCurr("# ### ### ##0.00 €", montant, foundation::FrenchFormatSettings()))
        .trimmed();
}

constexpr const char* kExplication =
    "Le résultat de l'exercice est la différence entre les recettes (comptes 7) et les dépenses (comptes 6) "
    "de l'année. ArDeLa le calcule à chaque génération et le porte au compte 120 (excédent) ou 129 "
    "(déficit).\n"
    "L'assemblée générale décide de son affectation sur proposition du bureau. Les investissements payés "
    "sur une réserve et les dons ou legs affectés demandent d'abord leurs propres écritures : cet assistant "
    "traite le cas général.\n"
    "La balance d'ouverture doit avoir été mise à jour après la clôture de l'exercice précédent (écran des "
    "saisies multilignes, action, mise à jour des à nouveaux) avant cette opération.";

} // namespace

TEcranAffectationResultat::TEcranAffectationResultat(session::IBaseComptable& base,
                                                     accounting::TAffectationResultat proposition,
                                                     QWidget* parent)
    : QDialog(parent), Fbase(base), proposition_(std::move(proposition))
{
    setWindowTitle(QStringLiteral("Affectation du résultat  annuel"));
    // The title bar has no close button and, on Windows, the form has a fixed size; the user
    // leaves through FERMER or Escape.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto* racine = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    fAide = std::make_unique<TMenuAide>(&base, menus->addMenu(QStringLiteral("Aide")),
                                        session::TypeEcranAide::ea_EcranAffectationResultat, this);
    racine->setMenuBar(menus);
    racine->addWidget(new QLabel(QStringLiteral("Proposition d'affectation automatique :"), this));
    auto* grille = new QGridLayout;
    grille->addWidget(new QLabel(QStringLiteral("DEBIT au compte"), this), 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("CREDIT au compte"), this), 0, 2);
    grille->addWidget(new QLabel(QStringLiteral("Montant"), this), 0, 3);
    TOD1 = new QLabel(this);
    // The sides of OD1 are fixed: account 120 is debited and 129 credited, which sets one against
    // the other.
    Compte1Debit = new QLabel(QStringLiteral("120 Résultat exécédent"), this);
    Compte1Credit = new QLabel(QStringLiteral("129 Résultat déficit"), this);
    Montant1 = new QLabel(this);
    grille->addWidget(TOD1, 1, 0);
    grille->addWidget(Compte1Debit, 1, 1);
    grille->addWidget(Compte1Credit, 1, 2);
    grille->addWidget(Montant1, 1, 3, Qt::AlignRight);
    TOD2 = new QLabel(QStringLiteral("OD2 : Affectation de résultat antérieur"), this);
    Compte2 = new QLabel(this);
    CompteReserve = new QComboBox(this);
    Montant2 = new QLabel(this);
    grille->addWidget(TOD2, 2, 0);
    // Column 1 is the debit and column 2 the credit. With OD2Sur120, account 120 is debited and
    // the reserve credited; otherwise 129 is credited and the reserve debited. The reserve combo
    // therefore takes the column that the account leaves free.
    const int colonneCompte = proposition_.OD2Sur120 ? 1 : 2;
    grille->addWidget(Compte2, 2, colonneCompte);
    grille->addWidget(CompteReserve, 2, colonneCompte == 1 ? 2 : 1);
    grille->addWidget(Montant2, 2, 3, Qt::AlignRight);
    racine->addLayout(grille);
    auto* explication = new QLabel(QString::fromUtf8(kExplication), this);
    explication->setWordWrap(true);
    racine->addWidget(explication);
    auto* boutons = new QHBoxLayout;
    btnAideEnLigne = new QPushButton(QStringLiteral("Aide en ligne"), this);
    boutons->addWidget(btnAideEnLigne);
    boutons->addStretch();
    Button2 = new QPushButton(QStringLiteral("Créer la saisie comptable"), this);
    Button1 = new QPushButton(QStringLiteral("FERMER"), this);
    boutons->addWidget(Button2);
    boutons->addWidget(Button1);
    racine->addLayout(boutons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btnAideEnLigne, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });

    // A zero amount means that the entry is not needed: its row is hidden, and with both at zero
    // there is nothing to post.
    const bool od1 = !proposition_.OD1.IsZero();
    const bool od2 = !proposition_.OD2.IsZero();
    // Entries that already exist take precedence over the OD1 title. TOD1 is left out of the
    // hiding loop below, so this message stays visible even when both amounts are zero.
    if (proposition_.Existantes > 0) {
        TOD1->setText(QStringLiteral("Assistant impossible il existe des écritures d'affectation"));
    } else if (od1) {
        TOD1->setText(QStringLiteral("OD1 : Affectation de résultat antérieur"));
        Montant1->setText(Montant(proposition_.OD1));
    }
    for (auto* champ : {Compte1Debit, Compte1Credit, Montant1}) {
        champ->setVisible(od1);
    }
    // The list names QWidget* explicitly because labels and a combo have no common type the
    // compiler could deduce.
    for (QWidget* champ : std::initializer_list<QWidget*>{TOD2, Compte2, CompteReserve, Montant2}) {
        champ->setVisible(od2);
    }
    Button2->setEnabled(od2 || od1);
    Compte2->setText(proposition_.OD2Sur120 ? QStringLiteral("120 Résultat exécédent")
                                            : QStringLiteral("129 Résultat déficit"));
    Montant2->setText(Montant(proposition_.OD2));
    for (const auto* reserve : proposition_.Reserves()) {
        // The text is for the eye, such as "106:Réserves"; the bare number goes into the item's
        // data, where Button2Click reads it.
        CompteReserve->addItem(QString::fromStdString(reserve->Numero + ":" + reserve->Intitule),
                               QString::fromStdString(reserve->Numero));
    }
    // A default reserve missing from the list gives -1, so no account is chosen and the user has
    // to pick one before OD2 can be posted.
    CompteReserve->setCurrentIndex(
        CompteReserve->findData(QString::fromStdString(proposition_.ReserveParDefaut)));
}

// Defined here because the header only declares TMenuAide, while the unique_ptr needs the complete
// type to delete it.
TEcranAffectationResultat::~TEcranAffectationResultat() = default;

void TEcranAffectationResultat::Button2Click()
{
    // With no item selected the data is an invalid QVariant, which turns into an empty string.
    const std::string reserve = CompteReserve->currentData().toString().toStdString();
    // The reserve matters to OD2 alone; when only OD1 is proposed, posting goes ahead with an
    // empty one.
    if (!proposition_.OD2.IsZero() && reserve.empty()) {
        foundation::Interaction().MessageDialog(
            {"Opération impossible initialisez le compte de réserve", foundation::DialogType::Error});
        return;
    }
    try {
        // Any exception returns before the button is disabled, so the user can correct the cause
        // and try again.
        accounting::PosteAffectation(Fbase, proposition_, reserve);
    } catch (const foundation::EAbort&) {
        return;
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    foundation::Interaction().ShowMessage("Fait, regénérez les écritures");
    // posted once per opening of the form
    Button2->setEnabled(false);
}

void TEcranAffectationResultat::Execute(session::IBaseComptable& base, QWidget* parent)
{
    accounting::TAffectationResultat proposition;
    try {
        // Only a refused proposal is reported here; other exceptions pass on to the caller.
        proposition = accounting::LitAffectation(base);
    } catch (const accounting::EAffectationResultat& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    TEcranAffectationResultat fenetre(base, std::move(proposition), parent);
    fenetre.exec();
}

void RegisterAffectationResultat(FabriqueCadres& fabrique)
{
    // The form is modal, so the action returns once it is closed, and it hands no value back.
    fabrique.EnregistreUtilitaire(
        "ActionAffectionResultat",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            TEcranAffectationResultat::Execute(Base, parent);
            return std::nullopt;
        });
}

} // namespace ardela::ui
