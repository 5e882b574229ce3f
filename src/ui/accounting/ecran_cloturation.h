#pragma once

// The closing wizard: a monthly closing up to the end of a chosen month, or the annual closing of
// the exercise, asked of the server as a closing request and checked afterwards.

#include "data/model/records_accounting.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

enum class TClotureResult { clotureAnnule, clotureMensuel, clotureAnnuel };

// The last day of a month of the list.
struct TListMoisDate {
    explicit TListMoisDate(foundation::TDateTime date) : LaDate(date) {}
    foundation::TDateTime LaDate;
};

class TEcranCloturation : public QDialog {
public:
    enum Page { Bienvenue, ExerciceAnterieur, ClotureMensuelle, EnCours, Echec, Reussite };

    explicit TEcranCloturation(QWidget* parent);
    ~TEcranCloturation() override;

    // Refused off the global sector; what was closed, nothing when the wizard was left or failed.
    static TClotureResult Execute(session::IBaseComptable& base, QWidget* parent);

    void SetBase(session::IBaseComptable& base);
    Page PageCourante() const;

    QRadioButton* RBClotureMensuel = nullptr;
    QRadioButton* RBClotureAnnuel = nullptr;
    QLabel* lblMessageClotureAnnuelle = nullptr;
    QLabel* NomOldExercice = nullptr;
    QLabel* EtatOldExercice = nullptr;
    QGroupBox* GBPasInfo = nullptr;
    QCheckBox* CBForceCloture = nullptr;
    QLabel* InfoLastPeriode = nullptr;
    QLabel* InfoDebutPeriode = nullptr;
    QComboBox* ListeMois = nullptr;
    QPlainTextEdit* MemoErreur = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnTerminer = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    void Suivant();
    void Precedent();
    void Affiche(Page page);
    void EntreExerciceAnterieur();
    void EntreClotureMensuelle();
    void Cloture();
    void EntreEchec();
    void MetAJourBoutons();

    session::IBaseComptable* FBase = nullptr;
    std::unique_ptr<data::TSQLExercices> FOldExercice;
    std::vector<TListMoisDate> mois_;
    QStackedWidget* pages_ = nullptr;
    QLabel* sousTitre_ = nullptr;
    bool mensuelle_ = false; // the monthly page is on the way
    bool suivantPermis_ = false;
    bool reussite_ = false;
    bool certifie_ = false; // the user certified the year before: recorded once the closing runs
};

} // namespace ardela::ui
