#pragma once

// The modal window in which a member of the support team gives an open base its type and
// reloads from the reference base what a base of that type starts with: the type, the fiscal
// year, the official and internal charts, the default choice lists and the charts' user copies.

#include "data/model/records_directory.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace ardela::foundation {
class TProgress;
}
namespace ardela::data {
class TSQLRest;
}
namespace ardela::session {
class IBaseComptable;
class TSQLPlanOfficielComplet;
} // namespace ardela::session

namespace ardela::ui {

// What the organisation manages, which decides the official accounts shown.
struct OptionsCompta {
    bool Paiement = true;
    bool UtiliseCerfa = true;
    bool UtiliseSalaire = true;
    bool UtiliseImmo = false;
    bool UtiliseEmprunt = false;
};

// The visibility of a model account in a new official chart; the tax receipts play no part.
bool VisibiliteCompteOfficiel(const session::TSQLPlanOfficielComplet& Compte, const OptionsCompta& Options);

class TGestionCreationBase : public QDialog {
public:
    // The default choice lists that a base takes from its type.
    static const std::vector<const char*>& ListesParDefaut();

    // Raises what opening or reading the reference base raised: no window opens then.
    TGestionCreationBase(session::IBaseComptable& Base, QWidget* parent);
    ~TGestionCreationBase() override;

    static void Execute(session::IBaseComptable& Base, QWidget* parent);

    void TypeBaseChange();
    void DatePicker1Change();
    void DatePicker2Change();
    void BCComptaEngagementClick();
    // "Appliquer": the checked steps, after a confirmation, all or nothing.
    void Button1Click();

    int TypeBaseChoisi() const { return fTypeBase; }
    int AnneeExercice() const { return fAnneeExercice; }

    QComboBox* TypeBase = nullptr;
    QDateEdit* DatePicker1 = nullptr;
    QDateEdit* DatePicker2 = nullptr;
    QCheckBox* CkTypeBase = nullptr;
    QCheckBox* CkExercice = nullptr;
    QGroupBox* CKPLanOff = nullptr;
    QRadioButton* BCComptaPaiement = nullptr;
    QRadioButton* BCComptaEngagement = nullptr;
    QCheckBox* BaseCouranteUtiliseCerfa = nullptr;
    QCheckBox* BCUtiliseSalaire = nullptr;
    QCheckBox* BCUtiliseImmo = nullptr;
    QCheckBox* BCUtiliseEmprunt = nullptr;
    QCheckBox* CKPlanInterne = nullptr;
    QCheckBox* CKListe = nullptr;
    QCheckBox* TousComptesVisibles = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void EcritTypeBase();
    void EcritExercice();
    void EcritPlanOfficiel(foundation::TProgress& progress);
    void EcritPlanInterne(foundation::TProgress& progress);
    void EcritListes(foundation::TProgress& progress);
    void EcritParametrages();
    OptionsCompta Options() const;

    session::IBaseComptable& fBase;
    data::TSQLRest& fRestBase;
    data::TSQLRest& fRestBP;
    int fTypeBase = -1;
    int fAnneeExercice = 0;
    std::vector<data::TID> fListeSecteur;
    std::vector<data::TID> fListeUtilisateur;
};

} // namespace ardela::ui
