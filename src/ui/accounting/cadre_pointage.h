#pragma once

// Screen 14: the reconciliation of a bank or cash account. The person picks the account, sees
// its ledger lines and points them against a statement, one at a time (date field or calendar)
// or several at once; the server changes the lines and the screen reads them again.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "ui/shell/frame_cadre_detail.h"

#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace ardela::accounting {
struct TDemandePointage;
}

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class TCadrePointage : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 14;

    explicit TCadrePointage(QWidget* owner = nullptr);
    ~TCadrePointage() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    // The account shown; its lines are filtered and the balance computed again.
    void SetCompte(const std::string& Compte);
    const std::string& Compte() const { return FCompte; }
    foundation::Money SoldeCompte() const { return fSoldeCompte; }
    data::TQDMemoryTable* Lignes() const { return qTableEcriture.get(); }
    TCadreGrille_ArDeLaFC* Grille() const { return FCadreGrille; }

    // "Pointer" and "Dépointer" on the current line, "Valider" on the selected lines.
    void PointerCourante(bool Pointer);
    void ValiderMultiple();
    // A click on a calendar day in calendar mode.
    void ClicCalendrier(const QDate& jour);

    QComboBox* CompteCourant = nullptr;
    QLabel* SoldeCompteLabel = nullptr;
    QRadioButton* RGPointage[3] = {};
    QCheckBox* AfficherNMoins1 = nullptr;
    QPushButton* BEtatRapprochement = nullptr;
    QStackedWidget* Pages = nullptr;
    QWidget* PagePointage = nullptr;
    QWidget* PageMultiple = nullptr;
    QComboBox* Releve = nullptr;
    QCalendarWidget* DateValeur = nullptr;
    QCheckBox* PointerCalendrier = nullptr;
    QDateEdit* DateValeurEdit = nullptr;
    QPushButton* BPPointer = nullptr;
    QLabel* TypeGeneration = nullptr;
    QLabel* InfoLigne = nullptr;
    QLabel* MultiNombreLigne = nullptr;
    QLabel* MultiMontant = nullptr;
    QCheckBox* MultiAvecReleve = nullptr;
    QComboBox* MultiReleveGene = nullptr;
    QCheckBox* MultiAvecDate = nullptr;
    QDateEdit* MultiDateValeur = nullptr;
    QCheckBox* MultiAvecPointage = nullptr;
    QRadioButton* MultiPointer = nullptr;
    QRadioButton* MultiDepointer = nullptr;
    QPushButton* BPFaire = nullptr;
    QAction* ActionPointer = nullptr;
    QAction* ActionDepointer = nullptr;
    QAction* ActionVoirSaisie = nullptr;

private:
    void ChangeCompte();
    void CalculSolde();
    void RafraichitLigne();
    void ChangePage();
    void ModeCalendrier();
    void VoirSaisie();
    void EtatRapprochement();
    // Sends the change for the lines, reads them again and keeps the focused row.
    void Envoie(const std::vector<std::int64_t>& IDs, const accounting::TDemandePointage& Demande,
                bool DepuisVirement);
    void RelitLigne(std::int64_t ID);
    std::optional<foundation::TDateTime> DateChamp(const QDateEdit* champ) const;
    void ChargeReleves(QComboBox* combo);
    bool SurLigne() const;

    std::unique_ptr<data::TQDMemoryTable> qTableEcriture;
    TCadreGrille_ArDeLaFC* FCadreGrille = nullptr;
    std::string FCompte;
    std::string FEtatRapprochement;
    foundation::Money fSoldeCompte;
    bool chargement_ = false;
};

class FabriqueCadres;
void RegisterCadrePointage(FabriqueCadres& fabrique);

} // namespace ardela::ui
