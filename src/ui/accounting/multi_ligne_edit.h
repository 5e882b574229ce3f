/*
 * Declares a screen whose parts come to life in two stages. Actions and buttons exist from
 * construction; the controller, the grid and the data widgets appear with Connect, and their
 * pointers are null until then. The controller holds the state of the entry, while the widgets
 * only display it and forward commands. A caller connects the screen, calls the command methods or
 * lets the user trigger them, then disconnects it.
 */
#pragma once

#include "accounting/saisie/controleur_multiligne_edit.h"
#include "ui/accounting/cadre_saisie.h"

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;

namespace ardela::ui {

class DBComboTexte;
class DBLineEdit;
class FabriqueCadres;
class PagesAudit;
class TCadreGrille_ArDeLaFC;
class TComboCompte;
class TDBCurrencyCalcEdit;
class TLabelClignotant;
class TMenuComptes;

// Screen 11 of the main window: the lines of one multi-line entry, its counterpart for the kinds
// that have one, the totals, the VAT tools and the converter. "QUITTER" goes back to screen 10.
class TMultiLigneEdit : public TCadreSaisie {
    Q_OBJECT
public:
    explicit TMultiLigneEdit(QWidget* owner);
    // Defined in the .cpp, because the unique_ptr members hold classes that are only declared here
    // and deleting them needs the full types.
    ~TMultiLigneEdit() override;

    // The extra arguments: the multi-line number and an entry number (0 for none).
    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    // Throws EAbort if the controller refuses to close; the screen then stays connected.
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    // Null before the first Connect. The pointer does not survive another Connect, which creates a
    // new controller.
    accounting::ControleurMultiligneEdit* Controleur() const { return controleur_.get(); }
    // Back to the list on an entry; the main window's by default.
    std::function<void(session::TID Numero)> RetourListe;

    void Nouveau();
    void Valider();
    void Supprimer();
    void Restaurer();
    void Deverouiller();
    void Quitter();
    void GenereTVA(accounting::BoutonTVA Bouton);
    void Calculer();
    void Rafraichit() override;

    QTabBar* TabControl1 = nullptr;
    QWidget* PanelContrepartie = nullptr;
    QLabel* LabelContrepartie = nullptr;
    // May stay null even after Connect if a table it needs is missing; the same holds for
    // CodeArticleOff.
    TComboCompte* ContrePartie = nullptr;
    QTabWidget* PageControlUnePage = nullptr;
    DBComboTexte* Libelle = nullptr;
    DBComboTexte* Libre = nullptr;
    QLabel* Label5 = nullptr;
    TComboCompte* CodeArticleOff = nullptr;
    TDBCurrencyCalcEdit* MontantEuro = nullptr;
    DBLineEdit* InfoCompte = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* TotalDebit = nullptr;
    QLabel* TotalCredit = nullptr;
    QLabel* Difference = nullptr;
    QLabel* NumeroPiece = nullptr;
    QLabel* Statut = nullptr;
    QLabel* StatusLigne = nullptr;
    QLabel* Secteur = nullptr;
    TLabelClignotant* VerifierLabel = nullptr;
    QGroupBox* GBTVA = nullptr;
    QLineEdit* TauxTVA = nullptr;
    // In the order of creation, on which RafraichitTVA relies.
    std::vector<QPushButton*> BoutonsTVA;
    QLineEdit* ConvHT = nullptr;
    QLineEdit* ConvTVA = nullptr;
    QLineEdit* ConvTTC = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* BDeverouiller = nullptr;
    QPushButton* BQuitter = nullptr;

    QAction* ActionNouveau = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionRestaurer = nullptr;
    QAction* ActionDeverouiller = nullptr;
    QAction* ActionQuitter = nullptr;
    QAction* ActionAVerifier = nullptr;
    QAction* ActionValidationComptable = nullptr;
    QAction* ActionInverserSensLigneCourante = nullptr;
    QAction* ActionInverserSensTouteLigne = nullptr;
    QAction* actionParametreTVA = nullptr;
    QAction* actChangeSecteurLigneCourante = nullptr;

    TCadreGrille_ArDeLaFC* CadreGrille() const override { return FCadreGrille.get(); }

protected:
    session::ControleurEcran* ControleurSaisie() const override { return controleur_.get(); }
    // Dereferences the controller without a test, so it needs a prior Connect.
    data::TQDCustomDataSet& TableSaisie() const override { return controleur_->Table(); }
    bool BoutonRestaurer() const override { return controleur_->BoutonRestaurer(); }

private:
    QWidget* CreePageNormale();
    QWidget* CreePageAvancee();
    QWidget* CreePageOutils();
    void CreeActions();
    void AppliqueVerrouillage(bool Verrouille);
    void RafraichitTotaux();
    void RafraichitTVA();
    void RafraichitAudit();

    // Declared before the grid and the menus so that it is destroyed after them; both work on its
    // data.
    std::unique_ptr<accounting::ControleurMultiligneEdit> controleur_;
    // Also has a Qt parent, but is deleted here first, which removes it from that parent and
    // avoids a double delete.
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
    std::vector<std::unique_ptr<TMenuComptes>> menus_;
    PagesAudit* audit_ = nullptr;
    QWidget* pageAudit_ = nullptr;
    std::vector<QWidget*> editeurs_;
    // True while Rafraichit runs, to stop nested calls.
    bool rafraichit_ = false;
};

// Screen 11 under its number.
void RegisterMultiLigneEdit(FabriqueCadres& fabrique);

} // namespace ardela::ui
