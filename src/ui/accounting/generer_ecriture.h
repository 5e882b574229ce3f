#pragma once

// The modal dialog in which the user asks the server for the ledger lines of the whole base for
// the working fiscal year and sector: which lines, over which period, by which date; it stores
// the request, follows it under a progress window that may stop waiting, and rebuilds the
// balances of the context.

#include "data/orm/sql_id.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "session/roles/attente_generation.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// The kinds of lines by item of the list, in the list's order.
inline constexpr std::array<foundation::TTypeGeneration, 4> kTypesGeneration = {
    foundation::TTypeGeneration::tgTout, foundation::TTypeGeneration::tgPointe,
    foundation::TTypeGeneration::tgNonPointe, foundation::TTypeGeneration::tgANouveaux};

// What OK hands to the base's LanceGeneration.
struct TDemandeGeneration {
    foundation::TTypeGeneration Type = foundation::TTypeGeneration::tgTout;
    foundation::TPeriodeGeneration Periode = foundation::TPeriodeGeneration::pgToutExercice;
    foundation::TGEOption DateOption = foundation::TGEOption::geoDateOp;
    foundation::TDateTime Debut;
    foundation::TDateTime Fin;
    std::string ListeSecteur;
    int Exercice = 0;
    data::TID Utilisateur = 0;
    bool Forcee = false;
};

// The dates a period button puts in the edits: the fiscal year, or its start to today (the
// year's end when today is later); "Selon les dates" keeps what the edits hold.
struct TBornes {
    foundation::TDateTime Debut;
    foundation::TDateTime Fin;
};
TBornes BornesPeriode(foundation::TPeriodeGeneration Periode, TBornes Exercice,
                      foundation::TDateTime Aujourdhui, TBornes Saisies);

class TGenererEcriture : public QDialog {
    Q_OBJECT
public:
    TGenererEcriture(session::IBaseComptable& Base, bool GenerationForcee, QWidget* parent);
    ~TGenererEcriture() override;

    // Shows the dialog; closed without OK it ends with a silent abort, so that the caller's next
    // steps are skipped. A generation that fails raises.
    static void Execute(session::IBaseComptable& Base, bool GenerationForcee, QWidget* parent);

    // The request the controls describe.
    TDemandeGeneration Demande() const;
    // OK: refuses a start after the end (the dialog stays), prepares the charts, asks for the
    // generation once and follows it, rebuilds the balances. Raises what fails.
    void Lance();

    // The wait the dialog gives the base, before the window's pause and stop are added; tests
    // set their clock here.
    static std::function<void(session::TAttenteGeneration&)>& ReglageAttente();

    QGroupBox* RadioGroup1 = nullptr;
    std::array<QRadioButton*, 4> Types{};
    QRadioButton* RBDateOperation = nullptr;
    QRadioButton* RBDateValeur = nullptr;
    QRadioButton* rbToutExercice = nullptr;
    QRadioButton* rbAujourdhui = nullptr;
    QRadioButton* rbDates = nullptr;
    QDateEdit* deDateDebut = nullptr;
    QDateEdit* deDateFin = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void accept() override;

private:
    void ActiveControles();
    void ChoixPeriode();
    foundation::TPeriodeGeneration Periode() const;

    session::IBaseComptable& FBase;
    bool fGenerationForcee;
};

} // namespace ardela::ui
