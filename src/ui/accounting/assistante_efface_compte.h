#pragma once

// The wizard that takes an account out of the official chart of the current year: its uses and
// balances go onto a replacement account (an existing one or a new personal sub-account), then it
// is deleted or hidden; or, when nothing uses it, it is simply erased.

#include "accounting/charts/remplacement_compte.h"
#include "foundation/core/ardela_consts.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {
class TGestionPlan;
}

namespace ardela::ui {

class TAssistanteEffaceCompteForm : public QDialog {
public:
    enum Page { BienvenueSuppression, BienvenueRemplacement, SelectionCompte, InfoCompte, Termine };

    // The chart right is checked first; refused, nothing is shown. An account is needed to replace.
    // Opened from the chart editor, the users' copies wait for the editor to be left.
    static bool Execute(QWidget* owner, session::IBaseComptable& Base, foundation::TTypeAction Action,
                        const std::string& Compte, bool DepuisEditeur = false);
    // An entry: the account that goes is its article account when that one is missing from the
    // chart, else its payment account when missing; both there, false and nothing shown.
    static bool Execute(QWidget* owner, session::IBaseComptable& Base, const std::string& CompteModePaiement,
                        const std::string& CompteArticle);

    TAssistanteEffaceCompteForm(QWidget* owner, session::IBaseComptable& Base, foundation::TTypeAction Action,
                                std::string Compte, bool DepuisEditeur = false);
    ~TAssistanteEffaceCompteForm() override;

    Page PageCourante() const;
    void Suivant();
    // The account to delete, on the selection page.
    void Selectionne(const std::string& Numero);
    // The candidate chosen, by number; false when it is not offered.
    bool ChoisitCandidat(const std::string& Numero);
    std::vector<std::string> Candidats() const;
    const std::string& CompteSelectionne() const { return FSelectNum; }

    QLabel* TexteInfo = nullptr;
    QLineEdit* FiltreSelection = nullptr;
    QTableWidget* GrilleSelection = nullptr;
    QComboBox* NouveauCompte = nullptr;
    QCheckBox* CBShowAllCompte = nullptr;
    QCheckBox* CBEffaceCompte = nullptr;
    QCheckBox* CBCreerPerso = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnTerminer = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    struct Ligne {
        std::string Numero;
        std::string Intitule;
        std::string Pere;
        bool Visible = false;
        bool Terminal = false;
    };

    void Affiche(Page page);
    void ChargePlan();
    const Ligne* Trouve(const std::string& Numero) const;
    void RemplitSelection(bool VisiblesSeulement);
    bool SuivantBienvenueSuppression();
    bool SuivantBienvenueRemplacement();
    void EntreInfo();
    bool SuivantInfo();
    void EntreTermine();
    void RemplitCandidats();
    void AppliqueCases();
    accounting::TCandidatRemplacement Candidat(const Ligne& ligne) const;
    bool EstReference(const std::string& Numero) const { return FReferenceTerminal.count(Numero) != 0; }
    std::string CandidatChoisi() const;

    session::IBaseComptable& FBase;
    std::unique_ptr<accounting::TGestionPlan> FGPlan;
    foundation::TTypeAction FAction;
    std::string FCompteDonne;
    std::string FSelectNum;
    accounting::TCompteQuiPart FPart;
    bool FReference = false;
    bool FUsed = false;
    std::int64_t FUsage = 0;
    bool FForceAllCompte = false;
    bool FDepuisEditeur = false;
    bool FApplique = false; // the boxes are being set: their signals wait
    std::vector<Ligne> FPlan;
    // Numbers of the reference chart of the base type, with their terminal flag.
    std::map<std::string, bool> FReferenceTerminal;
    QStackedWidget* FPages = nullptr;
    QLabel* FSousTitre = nullptr;
    Page FPage = BienvenueSuppression;
};

} // namespace ardela::ui
