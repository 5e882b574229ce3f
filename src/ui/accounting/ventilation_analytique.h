#pragma once

#include "accounting/saisie/ventilation_analytique.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

namespace ardela::session {
class IBaseComptable;
}

class QButtonGroup;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ardela::ui {

// The window of the automatic analytic distribution of an invoice of the maker's billing: the
// kind of service, the label, the amounts and the period, then "Generer les lignes" adds the
// credit rows to the invoice. Opened alone it is only a calculator: nothing is generated.
class TCalculateurAnalytiqueTz : public QDialog {
    Q_OBJECT
public:
    // Over the invoice whose rows GereSaisie edits; without an engine, the calculator alone.
    explicit TCalculateurAnalytiqueTz(std::unique_ptr<accounting::TCalculateurAnalytiqueTz> Moteur,
                                      QWidget* parent = nullptr);
    ~TCalculateurAnalytiqueTz() override;

    // Runs the window modally over the invoice; the caller refreshes the invoice's totals on
    // QDialog::Accepted. An error is shown and gives 0.
    static int Execute(session::IBaseComptable& Base, accounting::TGereSaisie& GereSaisie,
                       const std::string& LLibelle, foundation::TDateTime DateOperation,
                       data::TID NumeroMultiligne, const std::string& NumeroFacture,
                       const std::string& ContrePartie, const std::string& NumeroPiece);
    // The window without the generate button, not modal; it frees itself when closed.
    static TCalculateurAnalytiqueTz* StandAlone(QWidget* parent = nullptr);

    // Prepares the window for the kind at that index.
    void TypeVentilationExit(int Index);
    // Adds the rows; closes the window with the OK result, or shows the error and gives 0.
    void Button1Click();

    QButtonGroup* TypeVentilation = nullptr;
    QLineEdit* Libelle = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QDoubleSpinBox* CalcGlobal = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QDoubleSpinBox* CalcMontantForfait = nullptr;
    QDoubleSpinBox* CalcMontantHorsForfait = nullptr;
    QLabel* Label11 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QDateEdit* DebutPeriode = nullptr;
    QDateEdit* FinPeriode = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    // The engine's state into the controls, and the person's entries back.
    void Affiche();
    void Lit();

    std::unique_ptr<accounting::TCalculateurAnalytiqueTz> FMoteur;
};

} // namespace ardela::ui
