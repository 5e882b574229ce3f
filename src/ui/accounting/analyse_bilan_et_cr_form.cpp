/*
 * Lets the user compute the amounts of one balance-sheet or income-statement box, or of all boxes
 * at once, and lists the accounts involved in a grid that can be exported. The constructor builds
 * the controls and wires three buttons. Both calculations read their scope from the radio buttons,
 * hand the work to fAnalyse and end in AfficheGrille, which swaps the account list and its grid
 * together. The export works on the grid last shown, so a calculation has to come first. The grid
 * points into the list, so the grid must go before the list wherever either is replaced or
 * destroyed.
 */
#include "ui/accounting/analyse_bilan_et_cr_form.h"

#include "accounting/mutualisation/analyse_bilan_et_cr.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

namespace ardela::ui {

namespace {

using accounting::QuoiCalculer;

constexpr const char* kNomGrille = "AnalyseBilanEtCR";

std::string Montant(foundation::Money montant)
{
    return foundation::FormatCurr("### ### ##0.00 €", montant, foundation::FrenchFormatSettings());
}

} // namespace

TAnalyseBilanEtCR::TAnalyseBilanEtCR(session::IBaseComptable& Base, QWidget* parent)
    : QWidget(parent, Qt::Window), fBase(Base),
      fAnalyse(std::make_unique<accounting::TAnalyseBilanEtCR>(Base, Base.RestBaseParametrage()))
{
    setWindowTitle(QStringLiteral("AnalyseBilanEtCR"));
    auto* colonne = new QVBoxLayout(this);
    PanelHaut = new QWidget(this);
    PanelHaut->setLayout(new QVBoxLayout);
    PanelHaut->layout()->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(PanelHaut, 1);

    auto* bas = new QHBoxLayout;
    colonne->addLayout(bas);
    ListeCase = new QComboBox(this);
    for (const auto& box : fAnalyse->ListeCase()) {
        ListeCase->addItem(ToQString(box));
    }
    // a box is chosen by the user, none beforehand
    ListeCase->setCurrentIndex(-1);
    bas->addWidget(ListeCase);

    auto* uneCase = new QGroupBox(QStringLiteral("Calcul d'une case"), this);
    auto* resultats = new QFormLayout(uneCase);
    Button1 = new QPushButton(QStringLiteral("Execute"), uneCase);
    resultats->addRow(Button1);
    // The table holds the addresses of the member pointers, not their values, because the loop
    // below creates each edit and stores it in its member.
    const struct {
        QLineEdit** edit;
        const char* titre;
    } editions[] = {{&EdSoldeCreditPlus, "SoldeCreditPlus"},
                    {&EdSoldeCreditMoins, "SoldeCreditMoins"},
                    {&EdSoldeDebitPlus, "SoldeDebitPlus"},
                    {&EdSoldeDebitMoins, "SoldeDebitMoins"},
                    {&EdSolde, "Solde"}};
    for (const auto& e : editions) {
        *e.edit = new QLineEdit(uneCase);
        (*e.edit)->setReadOnly(true);
        resultats->addRow(new QLabel(QString::fromUtf8(e.titre), uneCase), *e.edit);
    }
    bas->addWidget(uneCase);

    auto* toutes = new QGroupBox(QStringLiteral("Calcul de toutes les cases"), this);
    auto* dispositionToutes = new QVBoxLayout(toutes);
    Button2 = new QPushButton(QStringLiteral("Execute"), toutes);
    dispositionToutes->addWidget(Button2);
    bas->addWidget(toutes);

    auto* quoi = new QGroupBox(QStringLiteral("Quoi calculer ?"), this);
    auto* dispositionQuoi = new QVBoxLayout(quoi);
    GroupeQuoi = new QButtonGroup(quoi);
    RbBilan = new QRadioButton(QStringLiteral("Bilan"), quoi);
    RbCompteDeResultat = new QRadioButton(QStringLiteral("Compte de résultat"), quoi);
    RbLesDeux = new QRadioButton(QStringLiteral("Les deux"), quoi);
    for (QRadioButton* choix : {RbBilan, RbCompteDeResultat, RbLesDeux}) {
        GroupeQuoi->addButton(choix);
        dispositionQuoi->addWidget(choix);
    }
    // One choice is ticked from the start, so a calculation has a scope even if the user never
    // touches the group.
    RbBilan->setChecked(true);
    bas->addWidget(quoi);

    Button3 = new QPushButton(QStringLiteral("Exporter"), this);
    // nothing to export before a calculation has filled the list
    Button3->setEnabled(false);
    bas->addWidget(Button3);

    // The handlers report misuse by throwing, and Qt does not support exceptions that leave a
    // slot, so the clicks go through Guarded.
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
}

TAnalyseBilanEtCR::~TAnalyseBilanEtCR()
{
    // the grid lets go of the account list before the list goes
    fCadreGrilleArDeLaBase.reset();
}

// The unique_ptr frees the window if anything throws before it is shown; after release() only
// WA_DeleteOnClose does. The returned pointer therefore owns nothing and dangles once the window
// is closed. The window keeps a reference to Base, which must outlive it.
TAnalyseBilanEtCR* TAnalyseBilanEtCR::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    auto fenetre = std::make_unique<TAnalyseBilanEtCR>(Base, parent);
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->show();
    return fenetre.release();
}

// Tests two of the three radio buttons and treats whatever remains as Bilan, which is also the
// initial choice.
QuoiCalculer TAnalyseBilanEtCR::Quoi() const
{
    if (RbCompteDeResultat->isChecked()) {
        return QuoiCalculer::CompteDeResultat;
    }
    return RbLesDeux->isChecked() ? QuoiCalculer::LesDeux : QuoiCalculer::Bilan;
}

void TAnalyseBilanEtCR::Button1Click()
{
    // The index stays at -1 until the user picks a box. Raising here, before any calculation,
    // leaves the amounts and the grid of the previous run in place.
    if (ListeCase->currentIndex() < 0) {
        throw EAnalyseBilanEtCR("Choisissez la case à calculer dans la liste.");
    }
    const auto totaux = fAnalyse->CalculCase(ListeCase->currentText().toStdString(), Quoi(), nullptr);
    EdSoldeCreditPlus->setText(ToQString(Montant(totaux.SoldeCreditPlus)));
    EdSoldeCreditMoins->setText(ToQString(Montant(totaux.SoldeCreditMoins)));
    EdSoldeDebitPlus->setText(ToQString(Montant(totaux.SoldeDebitPlus)));
    EdSoldeDebitMoins->setText(ToQString(Montant(totaux.SoldeDebitMoins)));
    EdSolde->setText(ToQString(Montant(totaux.Solde())));
    AfficheGrille();
}

void TAnalyseBilanEtCR::Button2Click()
{
    // The five edits belong to the single-box calculation and are left untouched here.
    fAnalyse->CalculToutesCases(Quoi(), nullptr);
    AfficheGrille();
}

void TAnalyseBilanEtCR::AfficheGrille()
{
    // The order matters: assigning fListeComptes destroys the previous table, to which the old
    // grid is still connected.
    fCadreGrilleArDeLaBase.reset();
    fListeComptes = fAnalyse->ListeComptes();
    fCadreGrilleArDeLaBase = std::make_unique<TCadreGrille_ArDeLaFC>(&fBase, PanelHaut);
    fCadreGrilleArDeLaBase->SetExportDirDefault(fBase.Fichiers().CheminExportDefault());
    fCadreGrilleArDeLaBase->SetKeyFieldNames("ID");
    PanelHaut->layout()->addWidget(fCadreGrilleArDeLaBase.get());
    // The grid gets a bare pointer; the table stays owned by fListeComptes.
    fCadreGrilleArDeLaBase->Connect(kNomGrille, fListeComptes.get(), kNomGrille, false);
    Button3->setEnabled(true);
}

void TAnalyseBilanEtCR::Button3Click()
{
    // Button3 is disabled until a grid exists, but this method is public and can be called without
    // the button.
    if (!fCadreGrilleArDeLaBase) {
        throw EAnalyseBilanEtCR("Lancez d'abord un calcul : la liste des comptes est vide.");
    }
    // The export right is tested before the dialog opens, so a user without it is never asked for
    // a file name.
    if (!session::TVerifDroit::TestDroitAdmin(fBase.Autorisations(),
                                              data::TDroitsAdmin{data::TDroitAdmin::daExportData},
                                              "TAnalyseBilanEtCR.Button3Click")) {
        return;
    }
    const auto choisi = foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                              {},
                                                              "Excel|*.xls",
                                                              fBase.Fichiers().CheminExportDefault(),
                                                              {}});
    if (!choisi) {
        return;
    }
    std::string fichier = *choisi;
    // A name without an extension gets .xls: "comptes" becomes "comptes.xls". One that has an
    // extension keeps it, so "comptes.v2" is passed on with ".v2", and an extension that
    // ExportToFile turns down ends in the error below.
    std::string extension = std::filesystem::path(fichier).extension().string();
    if (extension.empty()) {
        extension = ".xls";
        fichier += extension;
    }
    if (!fCadreGrilleArDeLaBase->ExportToFile(fichier, extension)) {
        throw EAnalyseBilanEtCR("Le format demandé n'est pas pris en charge.");
    }
}

} // namespace ardela::ui
