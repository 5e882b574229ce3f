#pragma once

#include "members/ecrans/cotisation_lirandel.h"
#include "session/reference/reference_tables.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;

namespace ardela::members {
class TGerePersonne;
}

namespace ardela::ui {

class DBComboValeur;
class DBLineEdit;
class TDBCurrencyCalcEdit;

// "Lirandel : Saisie d'une cotisation": the dues of a member of a federation base, split into
// the rows of a remittance list, and the member's dues information.
class TSaisieCotisationLirandel : public QDialog {
    Q_OBJECT
public:
    TSaisieCotisationLirandel(session::IBaseComptable& Base, members::TCotisationLirandel& Cotisation,
                              members::TGerePersonne& GP, QWidget* parent);
    ~TSaisieCotisationLirandel() override;

    // Shows the dialog for the person; the names of the person's fields it set are added to
    // ListeChampModif, each once. True when it was saved.
    static bool Execute(session::IBaseComptable& Base, members::TGerePersonne& GP, data::TID NumeroAdherant,
                        std::vector<std::string>& ListeChampModif,
                        foundation::TDateTime VDatePremiereAdhesion, QWidget* parent);
    // Shows the dialog; tests answer in its place.
    static std::function<bool(TSaisieCotisationLirandel&)> AfficheDialogue;
    // The account picker with a date of the accounting screens ("Numero" and "Intitule" rows),
    // given at start-up: without it no list can be made from the dialog.
    using TChoixCompteDate = std::function<bool(session::IBaseComptable&, data::TQDCustomDataSet&,
                                                foundation::TDateTime&, std::string&, std::string&)>;
    static TChoixCompteDate ChoisiUnCompteDate;

    members::TCotisationLirandel& Cotisation() const { return cotisation_; }
    const std::vector<std::string>& ChampsModifies() const { return champs_; }

    QLabel* NomCotisant = nullptr;
    DBComboValeur* DBLookupBordereau = nullptr;
    QPushButton* AddBordereau = nullptr;
    DBLineEdit* DBEdit1 = nullptr;
    std::vector<DBComboValeur*> LookupAnalytique;
    DBLineEdit* Libre = nullptr;
    TDBCurrencyCalcEdit* VMontantLirandel = nullptr;
    TDBCurrencyCalcEdit* VMontantAntenneLocal = nullptr;
    TDBCurrencyCalcEdit* VMontantJumelage = nullptr;
    DBComboValeur* JvDBLookupCombo1 = nullptr;
    TDBCurrencyCalcEdit* VMontantAutreDon = nullptr;
    DBComboValeur* LB_FormeDon = nullptr;
    DBComboValeur* LB_NatureDon = nullptr;
    TDBCurrencyCalcEdit* DBCurrencyCalcEdit1 = nullptr;
    QSpinBox* NombreRevue = nullptr;
    QDateEdit* DatePremiereAdhesion = nullptr;
    QDateEdit* DateReAdhesion = nullptr;
    QComboBox* TypeCotisation = nullptr;
    QDateEdit* DateVersementKWZ = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // "Enregistrer": the rows and the person saved, then closed; a refusal keeps it open.
    void Button2Click();

private:
    void AddBordereauClick();
    void DBLookupBordereauChange();
    void DatePremiereAdhesionChange();

    session::IBaseComptable& base_;
    members::TCotisationLirandel& cotisation_;
    members::TGerePersonne& gp_;
    std::vector<std::unique_ptr<data::TQDVue>> analytiques_;
    std::vector<std::string> champs_;
    session::TListeObjets natures_;
};

} // namespace ardela::ui
