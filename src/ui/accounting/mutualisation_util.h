#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {
class TObjetMutualisation;
}

namespace ardela::ui {

class FabriqueCadres;
class TCadreGrille_ArDeLaFC;
class TCadrePaiementFactures;
class TPartenaireMutualisation;
class TMenuAide;

// The window of the support of a cost-sharing group: the shared entries still to share out and
// those shared out, the repayment summary and the generation of the repayment requests, and the
// group's settings with one panel per party. The settings are saved when their tab is left and
// when the window releases them while it shows them.
class TUtilMutualisation : public QDialog {
    Q_OBJECT

public:
    TUtilMutualisation(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TUtilMutualisation() override;

    // Opens the window modally on the open base.
    static void Lance(session::IBaseComptable& Base, QWidget* parent);

    void Connect();
    void Deconnect();

    void VerifierValeurs();
    void SauveDansFMutual();
    void AjoutePartenaireClick();
    // Asks, then removes the party once the current event is done.
    void OnSupressionPartenaire(int Index);
    // Takes the settings of another user of the base.
    void btn1Click();
    void GenereFacturationClick();
    void InitPageFacturation();

    accounting::TObjetMutualisation& Mutualisation() const { return *FMutual; }
    int NombrePanneaux() const;
    // The panel of that party, nullptr when there is none.
    TPartenaireMutualisation* Panneau(int Index) const;
    data::TQDMemoryTable* Recapitulatif() const { return fRecapitulatif.get(); }
    // The payment frame, while the payments tab is shown.
    TCadrePaiementFactures* CadrePaiementFactures() const { return fCadrePaiementFactures.get(); }

    enum Onglet { ongAMutualiser, ongMutualisees, ongDDR, ongPaiements, ongParametres, ongSorties };

    QTabWidget* PageControl1 = nullptr;
    QLabel* TypeGeneration = nullptr;
    QLabel* ERREUR = nullptr;
    std::array<QTreeWidget*, 2> Arbres{};
    std::array<QLabel*, 2> Totaux{};
    std::array<QWidget*, 2> PanneauxGrille{};
    QWidget* PanneauRecapitulatif = nullptr;
    QWidget* PanneauPaiements = nullptr;
    QCheckBox* CkVirement = nullptr;
    QRadioButton* RbPapier = nullptr;
    QRadioButton* RbEmail = nullptr;
    QPushButton* BtGenere = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QComboBox* CbBanque = nullptr;
    QComboBox* CbCaisse = nullptr;
    QLabel* LbBanque = nullptr;
    QLabel* LbCaisse = nullptr;
    QLabel* LbNombre = nullptr;
    QPushButton* BtAjoute = nullptr;
    QPushButton* btn1 = nullptr;
    // The online-help button: the current help page.
    QPushButton* img9 = nullptr;
    TMenuAide& Aide() const { return *fAide; }

private:
    void ChargeParametres(const std::string& UserKey);
    void LibereParametres();
    TPartenaireMutualisation* CreePanneau(int Index);
    void SupprimePartenaire(int Index);
    void AfficheNombre();
    void PageControl1Changing(int Ancien);
    void PageControl1Change(int Index);
    void RemplitEcritures(int Page);
    void ExporteRecapitulatif(bool Pdf);
    // The summary grid as the statement PDF: titled with today's date, the base's name at the
    // foot of each landscape page.
    void ExporteEtatPdf(const std::string& Fichier);
    void LiberePaiements();

    session::IBaseComptable& FBase;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
    std::unique_ptr<data::TQDMemoryTable> FVue;
    std::unique_ptr<data::TQDMemoryTable> fRecapitulatif;
    bool FDDRAFaire = false;
    std::unique_ptr<TCadrePaiementFactures> fCadrePaiementFactures;
    std::vector<TPartenaireMutualisation*> fTabPartenaireMutualisation;
    bool FSurPlanInterne = true;
    std::unique_ptr<accounting::TObjetMutualisation> FMutual;
    std::unique_ptr<TMenuAide> fAide;
    QWidget* ZoneSupport = nullptr;
    QVBoxLayout* ListePartenaires = nullptr;
    int ongletCourant_ = ongAMutualiser;
};

// Offers the window on the utility action "ActionUtilMutualisation".
void RegisterUtilMutualisation(FabriqueCadres& fabrique);

} // namespace ardela::ui
