#pragma once

// The wizard that adds an account to the official chart of the working year: an account picked
// among the reference chart's, then activated alone, or its official sub-accounts activated and
// its uses moved onto one of them, or personal sub-accounts created under it.

#include "accounting/charts/nouveau_compte.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TAssistantNouveauCompteForm : public QDialog {
public:
    enum Page {
        JvWizardWelcomePage1,
        SelectComptePage,
        CompteSimplePage,
        AjouterCompteOfficielPage,
        MultiSousComptePage,
        AjouterDesSousComptePage,
        EndPage
    };

    // The chart right is checked first; refused, nothing is shown. True when the chart was
    // changed, even when the wizard was cancelled afterwards.
    static bool Execute(QWidget* owner, session::IBaseComptable& Base, const std::string& Compte);

    TAssistantNouveauCompteForm(QWidget* owner, session::IBaseComptable& Base, std::string Compte);
    ~TAssistantNouveauCompteForm() override;

    Page PageCourante() const { return FPage; }
    void Suivant();
    void Precedent();
    // The row of the selection list, by number; false when it is not offered.
    bool Selectionne(const std::string& Numero);
    std::string CompteCourant() const;
    bool Modifie() const { return FModifie; }
    // Ticks a reference sub-account on the official sub-accounts page.
    bool Coche(const std::string& Numero, bool Coche);
    // The personal number and label of a row of the new sub-accounts grid.
    void SetNouveauSousCompte(int Ligne, const std::string& NumeroPerso, const std::string& Intitule);
    std::vector<std::string> NumerosPersoOfferts() const { return FListNumPerso; }

    QLineEdit* FiltreSelection = nullptr;
    QTableWidget* GrilleSelection = nullptr;
    QLabel* TexteCompteSimple = nullptr;
    QRadioButton* RBSimple = nullptr;
    QRadioButton* RBSousCompte = nullptr;
    QLabel* TexteCompteOfficiel = nullptr;
    QTreeWidget* GrilleSSCompteOfficiel = nullptr;
    QLabel* TexteRemplacement = nullptr;
    QComboBox* ListeSSCompteOfficiel = nullptr;
    QLabel* TexteMultiSousCompte = nullptr;
    QTableWidget* GrilleSousComptes = nullptr;
    QLabel* TexteSousComptes = nullptr;
    QLabel* TexteNombre = nullptr;
    QSpinBox* SENbSousCompte = nullptr;
    QLabel* TexteIntitules = nullptr;
    QTableWidget* GrilleNewCompte = nullptr;
    QPushButton* btnPrecedent = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnTerminer = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    void Affiche(Page page, bool Memorise = true);
    void EntreSelection();
    void SuivantSelection();
    void EntreCompteSimple();
    void SuivantCompteSimple();
    void EntreCompteOfficiel();
    void MetAJourRemplacants();
    void SuivantCompteOfficiel();
    void EntreMultiSousCompte();
    void EntreAjouterSousComptes();
    void AjusteLignes(int Nombre);
    void SuivantAjouterSousComptes();
    void FiltreGrille(const QString& Filtre);

    session::IBaseComptable& FBase;
    std::unique_ptr<accounting::TAssistantNouveauCompte> FAssistant;
    std::string FSelectNum;
    std::string FIntituleSelection;
    std::vector<accounting::TAssistantNouveauCompte::TLigne> FPlanReference;
    bool FPlanCharge = false;
    accounting::TRouteNouveauCompte FRoute = accounting::TRouteNouveauCompte::CompteSimple;
    std::vector<accounting::TAssistantNouveauCompte::TLigne> FListCompte;
    std::vector<std::string> FListNumPerso;
    QStackedWidget* FPages = nullptr;
    Page FPage = JvWizardWelcomePage1;
    std::vector<Page> FHistorique;
    bool FModifie = false;
};

} // namespace ardela::ui
