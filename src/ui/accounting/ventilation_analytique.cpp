/*
 * Dialog for splitting an amount over analytic accounts, laid over an engine of the same class
 * name in the accounting namespace, which holds the state and does the work. Control runs in a
 * loop: Lit copies the edits into the engine, the engine reacts to a chosen kind or generates the
 * lines, and Affiche copies its state back to the widgets. Execute runs the dialog modally on a
 * prepared engine and reports the outcome. StandAlone opens it without an engine, so FMoteur may
 * be null, and Lit and Affiche must not be called then.
 */
#include "ui/accounting/ventilation_analytique.h"

#include "foundation/messages/gestion_erreur.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_dates.h"

#include <QButtonGroup>
#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace ardela::ui {

using foundation::Money;

namespace {

QDoubleSpinBox* EditMontant(QWidget* parent)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setDecimals(2);
    // Qt clamps whatever setValue receives to this range, so a negative amount from the engine
    // would display as 0 and be read back as 0 by Lit.
    edit->setRange(0, 1e9);
    edit->setGroupSeparatorShown(true);
    return edit;
}

// Converts the edit's double to whole cents by rounding, because the product can fall just under
// the integer: 19.99 * 100 gives 1998.9999..., which truncation would turn into 1998 cents, while
// llround gives 1999.
Money MontantDe(const QDoubleSpinBox& edit)
{
    return Money::FromCents(std::llround(edit.value() * 100));
}

QDateEdit* EditDate(QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

// Takes ownership of the engine, which may be null. The widgets are built and given neutral values
// first, then Affiche overwrites these from the engine if there is one.
TCalculateurAnalytiqueTz::TCalculateurAnalytiqueTz(
    std::unique_ptr<accounting::TCalculateurAnalytiqueTz> Moteur, QWidget* parent)
    : QDialog(parent), FMoteur(std::move(Moteur))
{
    setWindowTitle(QStringLiteral("Ventilation analytique"));
    auto* disposition = new QVBoxLayout(this);

    auto* types = new QGroupBox(QStringLiteral("Type de ventilation"), this);
    auto* colonne = new QVBoxLayout(types);
    TypeVentilation = new QButtonGroup(this);
    int index = 0;
    for (const auto& type : accounting::TypesVentilation()) {
        auto* bouton = new QRadioButton(QString::fromUtf8(type.Texte), types);
        colonne->addWidget(bouton);
        // The button id is the position in TypesVentilation(), from 0. The same number goes to the
        // engine's TypeVentilationExit and is looked up again in Affiche, so the order of that
        // list must agree with the engine's numbering.
        TypeVentilation->addButton(bouton, index++);
    }
    disposition->addWidget(types);

    auto* libelle = new QFormLayout;
    Libelle = new QLineEdit(this);
    libelle->addRow(QStringLiteral("Libelle de l'opération"), Libelle);
    disposition->addLayout(libelle);

    // the two amount groups take the same place: one of them shows
    GroupBox2 = new QGroupBox(this);
    auto* global = new QFormLayout(GroupBox2);
    CalcGlobal = EditMontant(GroupBox2);
    global->addRow(QStringLiteral("Montants à ventiler"), CalcGlobal);
    disposition->addWidget(GroupBox2);
    GroupBox3 = new QGroupBox(this);
    auto* forfait = new QFormLayout(GroupBox3);
    CalcMontantForfait = EditMontant(GroupBox3);
    CalcMontantHorsForfait = EditMontant(GroupBox3);
    Label11 = new QLabel(GroupBox3);
    forfait->addRow(QStringLiteral("Montant forfait"), CalcMontantForfait);
    forfait->addRow(QStringLiteral("Montant hors forfait"), CalcMontantHorsForfait);
    forfait->addRow(Label11);
    disposition->addWidget(GroupBox3);

    GroupBox4 = new QGroupBox(QStringLiteral("Période d'exécution :"), this);
    auto* periode = new QFormLayout(GroupBox4);
    DebutPeriode = EditDate(GroupBox4);
    FinPeriode = EditDate(GroupBox4);
    periode->addRow(QStringLiteral("Début :"), DebutPeriode);
    periode->addRow(QStringLiteral("Fin :"), FinPeriode);
    disposition->addWidget(GroupBox4);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Generer les lignes"), this);
    Button2 = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(Button1);
    boutons->addWidget(Button2);
    disposition->addLayout(boutons);

    // FormCreate
    CalcGlobal->setValue(0);
    CalcMontantForfait->setValue(0);
    CalcMontantHorsForfait->setValue(0);
    // Starting state that remains when there is no engine: the single amount shows and the forfait
    // pair stays hidden, since the radio buttons are then left unconnected.
    GroupBox2->show();
    GroupBox3->hide();
    const QDate aujourdhui = QDate::currentDate();
    DebutPeriode->setDate(aujourdhui);
    FinPeriode->setDate(aujourdhui);

    connect(Button1, &QPushButton::clicked, this, &TCalculateurAnalytiqueTz::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    if (FMoteur) {
        // idClicked fires on a user's click but not on setChecked, so Affiche can check a button
        // without calling TypeVentilationExit again.
        connect(TypeVentilation, &QButtonGroup::idClicked, this,
                &TCalculateurAnalytiqueTz::TypeVentilationExit);
        Affiche();
    } else {
        // the calculator alone has no invoice whose customer would prepare a kind
        Button1->hide();
    }
}

TCalculateurAnalytiqueTz::~TCalculateurAnalytiqueTz() = default;

// Engine to widgets. FMoteur must not be null.
void TCalculateurAnalytiqueTz::Affiche()
{
    const auto& m = *FMoteur;
    // button() returns null for an id outside the group; the current selection then stays as it
    // is.
    if (auto* bouton = TypeVentilation->button(m.TypeVentilation)) {
        bouton->setChecked(true);
    }
    Libelle->setText(QString::fromStdString(m.Libelle));
    Libelle->setEnabled(m.LibelleEnabled);
    GroupBox2->setVisible(m.GroupBox2Visible);
    GroupBox3->setVisible(m.GroupBox3Visible);
    CalcGlobal->setValue(m.CalcGlobal.ToDouble());
    CalcMontantForfait->setValue(m.CalcMontantForfait.ToDouble());
    CalcMontantHorsForfait->setValue(m.CalcMontantHorsForfait.ToDouble());
    // Shows the call period as, for example, "01/03/2024 - 31/03/2024", or nothing when it has no
    // start date. It is display only: Lit never reads it back.
    Label11->setText(m.PeriodeAppels.Debut.IsNoDate()
                         ? QString()
                         : VersQDate(m.PeriodeAppels.Debut).toString(QStringLiteral("dd/MM/yyyy")) +
                               QStringLiteral(" - ") +
                               VersQDate(m.PeriodeAppels.Fin).toString(QStringLiteral("dd/MM/yyyy")));
    DebutPeriode->setDate(VersQDate(m.Periode.Debut));
    FinPeriode->setDate(VersQDate(m.Periode.Fin));
}

// Widgets to engine, the reverse of Affiche. FMoteur must not be null, and the engine's flags must
// still describe the kind on screen, as they decide which edits count.
void TCalculateurAnalytiqueTz::Lit()
{
    auto& m = *FMoteur;
    // the telephony label carries its own line break: the edit only shows it
    if (m.LibelleEnabled) {
        m.Libelle = Libelle->text().toStdString();
    }
    // An amount in a hidden group is passed as zero, so a leftover from another kind cannot reach
    // the engine: with 120.00 still in CalcGlobal and GroupBox2Visible false, the engine receives
    // 0.
    m.CalcGlobal = m.GroupBox2Visible ? MontantDe(*CalcGlobal) : Money();
    m.CalcMontantForfait = m.GroupBox3Visible ? MontantDe(*CalcMontantForfait) : Money();
    m.CalcMontantHorsForfait = m.GroupBox3Visible ? MontantDe(*CalcMontantHorsForfait) : Money();
    // Unlike the amounts, the period is read whatever the kind.
    m.Periode = {VersTDateTime(DebutPeriode->date()), VersTDateTime(FinPeriode->date())};
}

void TCalculateurAnalytiqueTz::TypeVentilationExit(int Index)
{
    try {
        // Must come before the engine changes kind: otherwise Affiche would overwrite what the
        // user has just typed with the engine's older values.
        Lit();
        FMoteur->TypeVentilationExit(Index);
        Affiche();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

void TCalculateurAnalytiqueTz::Button1Click()
{
    // The button is connected even without an engine, though hidden in that case; this guard keeps
    // Lit from dereferencing null.
    if (!FMoteur) {
        return;
    }
    try {
        Lit();
        FMoteur->Button1Click(foundation::Date());
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        // A failed generation closes the dialog with 0, the same result as a cancel. The return
        // that follows is needed, or accept() would replace it with 1.
        done(0);
        return;
    }
    accept();
}

// Returns 1 once the lines have been generated, and 0 on a cancel or an error; the caller cannot
// tell the last two apart, but the error has already been displayed.
int TCalculateurAnalytiqueTz::Execute(session::IBaseComptable& Base, accounting::TGereSaisie& GereSaisie,
                                      const std::string& LLibelle, foundation::TDateTime DateOperation,
                                      data::TID NumeroMultiligne, const std::string& NumeroFacture,
                                      const std::string& ContrePartie, const std::string& NumeroPiece)
{
    try {
        auto moteur = std::make_unique<accounting::TCalculateurAnalytiqueTz>(
            Base, GereSaisie, LLibelle, DateOperation, NumeroMultiligne, NumeroFacture, ContrePartie,
            NumeroPiece);
        // Selects the first kind before the window exists, so that the constructor's Affiche shows
        // an engine already prepared. An exception here is reported without opening the dialog.
        moteur->TypeVentilationExit(0);
        TCalculateurAnalytiqueTz fenetre(std::move(moteur));
        return fenetre.exec();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
        return 0;
    }
}

TCalculateurAnalytiqueTz* TCalculateurAnalytiqueTz::StandAlone(QWidget* parent)
{
    auto* fenetre = new TCalculateurAnalytiqueTz(nullptr, parent);
    // The window deletes itself when closed, including through the cancel button, so the returned
    // pointer is valid only until then and the caller must not delete it afterwards.
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->setModal(false);
    fenetre->show();
    return fenetre;
}

} // namespace ardela::ui
