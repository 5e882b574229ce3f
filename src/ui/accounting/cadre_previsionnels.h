#pragma once

// Screen 23: the forecast lines of the sector (a rent, a subscription, a monthly gift) with the
// dates of the year already made into entries and still to make; from it the entries of a period
// are made from the forecast.

#include "accounting/saisie/creation_saisie_cyclique.h"
#include "data/model/record_previsionnel.h"
#include "ui/shell/frame_cadre_detail.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// The occurrence dates of a line in the year: those made and those still to make, "dd mmm yyyy".
struct TDatesPrevision {
    std::vector<std::string> Creees;
    std::vector<std::string> ACreer;
};
TDatesPrevision DatesPrevision(const data::TSQLPrevisionnel& Ligne, foundation::TDateTime DebutExercice,
                               foundation::TDateTime FinExercice);
// The checks of a save, in order; empty when the line may be saved. Empty analytic codes become
// "9999"; without VAT the rate and account are cleared.
std::string VerifiePrevision(data::TSQLPrevisionnel& Ligne, bool AvecTVA);

class TCadrePrevisionels : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 23;

    explicit TCadrePrevisionels(QWidget* owner = nullptr);
    ~TCadrePrevisionels() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    void Nouveau();
    bool Valider();
    void Annuler();
    void Effacer();
    // The row shown in the editor; none while the list is empty.
    const std::optional<data::TSQLPrevisionnel>& Courante() const { return courante_; }
    data::TQDMemoryTable* Table() const { return table_.get(); }

    QLineEdit* Libelle = nullptr;
    QComboBox* Compte = nullptr;
    QComboBox* ContrePartie = nullptr;
    QLineEdit* Montant = nullptr;
    QCheckBox* AvecTVA = nullptr;
    QDoubleSpinBox* TauxTVA = nullptr;
    QComboBox* CompteTVA = nullptr;
    QComboBox* Periode = nullptr;
    QDateEdit* DateReference = nullptr;
    QDateEdit* DateFin = nullptr;
    QDateEdit* DateFinCreationSaisie = nullptr;
    QLineEdit* Analytique[3] = {};
    QCheckBox* Estimee = nullptr;
    QCheckBox* Mutualise = nullptr;
    QLineEdit* Libre = nullptr;
    QPlainTextEdit* DatesCreees = nullptr;
    QPlainTextEdit* DatesACreer = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* BEffacer = nullptr;
    QPushButton* BCreer = nullptr;
    QPushButton* BVisualisation = nullptr;

private:
    void Recharge(std::int64_t ID);
    void Affiche();
    void Lit(data::TSQLPrevisionnel& Ligne) const;
    void Active();
    void RegleDates();

    std::unique_ptr<data::TQDMemoryTable> table_;
    TCadreGrille_ArDeLaFC* FCadreGrille = nullptr;
    std::optional<data::TSQLPrevisionnel> courante_;
    bool enSaisie_ = false;
    bool affichage_ = false;
};

// "Création des saisies à partir du prévisionnel": the occurrences of a period ticked and their
// kinds chosen, then made into entries.
class TCreationSaisieCyclique : public QDialog {
    Q_OBJECT
public:
    TCreationSaisieCyclique(session::IBaseComptable& Base, QWidget* parent = nullptr);
    static void CreationSaisiePrevisionelle(session::IBaseComptable& Base, QWidget* parent);

    void Recharge();
    void AffecteModes();
    // "Faire": the report shown.
    std::string Faire();
    void MarquerFacture();
    std::vector<accounting::TOccurrence>& Lignes() { return lignes_; }

    QDateEdit* edtDebutPeriode = nullptr;
    QDateEdit* edtFinPeriode = nullptr;
    QCheckBox* Regroupement = nullptr;
    QDateEdit* edtdateForcage = nullptr;
    QButtonGroup* Recettes = nullptr;
    QButtonGroup* Depenses = nullptr;
    QTableWidget* Grille = nullptr;
    QLabel* LblMessage = nullptr;

private:
    void Affiche();
    void LitGrille();
    foundation::TDateTime DateFacture();

    session::IBaseComptable& FBase;
    std::vector<accounting::TOccurrence> lignes_;
    bool affichage_ = false;
};

class FabriqueCadres;
void RegisterCadrePrevisionels(FabriqueCadres& fabrique);

} // namespace ardela::ui
