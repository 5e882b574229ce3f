#pragma once

#include "accounting/saisie/controleur_recette_depense.h"
#include "session/reference/reference_tables.h"
#include "ui/accounting/cadre_saisie.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ardela::data {
class TQDMemoryTable;
class TQDTable;
} // namespace ardela::data

namespace ardela::ui {

class DBCheckBox;
class DBComboTexte;
class DBDateEdit;
class DBLineEdit;
class FabriqueCadres;
class TCadreGrille_ArDeLaFC;
class TComboCompte;
class TDBCurrencyCalcEdit;
class TLabelClignotant;
class TMenuComptes;
class TMenuMontant;
class TMenuAide;
class TRecordChangeFrame;
class TVortanGroupBox;

// Screens 3, 4 and 8 of the main window: receipts, expenses and transfers, one frame over the
// entry engine whose rules are those of its controller. The list of the kind's entries above,
// the current one's editors below, the audit tab beside them.
class TRecetteDepense : public TCadreSaisie {
    Q_OBJECT
public:
    TRecetteDepense(QWidget* owner, foundation::TTypeOperation TypeUtilisation);
    ~TRecetteDepense() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    // Raises a silent abort when the person keeps the screen (question 103, Cancel).
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    foundation::TTypeOperation TypeUtilisation() const { return type_; }
    accounting::ControleurRecetteDepense* Controleur() const { return controleur_.get(); }
    // The sector of a new entry when the context is on all sectors; tests answer in its place.
    std::function<session::TID(const std::string& question)> DemandeSecteur;

    // What the actions do, as the buttons and the menus run them.
    void Nouveau();
    void Valider();
    void Supprimer();
    void Deverouiller();
    void AVerifier();
    void ValidationComptable();
    void RangerPiece();
    void OuvrirPiece();
    // The donation form and nature dialog on the current row.
    void ModifieFormeNatureDon();
    // The quick person dialog; the person chosen or typed there becomes the row's member.
    void SaisitPersonne();
    // A new code of analytic chart 0, 1 or 2, made the row's.
    void AjouteAnalytique(int Plan);
    void Rafraichit() override;

    QTabWidget* Pages = nullptr;
    QTabWidget* pgcAudit = nullptr;
    DBDateEdit* DateOperation = nullptr;
    DBComboTexte* Libelle = nullptr;
    TComboCompte* CodeArticleOff = nullptr;
    TComboCompte* CodeArticleInterne = nullptr;
    TComboCompte* ModePai = nullptr;
    TComboCompte* Adherents = nullptr;
    std::vector<TComboCompte*> CodeAnalytique;
    TDBCurrencyCalcEdit* MontantEuro = nullptr;
    QLabel* LabelVirgule = nullptr;
    DBLineEdit* NumPiece = nullptr;
    DBLineEdit* InfoCompte = nullptr;
    QLabel* LabelInfoCompte = nullptr;
    QLabel* LabelAdherent = nullptr;
    DBComboTexte* Libre1 = nullptr;
    TVortanGroupBox* Lanalytique = nullptr;
    std::vector<QLabel*> LabelsAnalytique;
    DBCheckBox* JvDBMutualisation = nullptr;
    QLabel* DateMutualisation = nullptr;
    DBDateEdit* DateReglement = nullptr;
    DBComboTexte* ModeReglement = nullptr;
    TDBCurrencyCalcEdit* MontantDevise = nullptr;
    TComboCompte* Devise = nullptr;
    DBLineEdit* Releve = nullptr;
    DBDateEdit* DateValeur = nullptr;
    DBCheckBox* OpPointer = nullptr;
    QLabel* Status = nullptr;
    QLabel* Secteur = nullptr;
    TLabelClignotant* VerifierLabel = nullptr;
    QPushButton* FormeNatureDon = nullptr;
    QToolButton* AjoutePersonne = nullptr;
    QLabel* lblMemTionDon = nullptr;
    std::vector<QPushButton*> AjoutAnalytique;
    QToolButton* AideCompte = nullptr;
    QToolButton* AideTresorerie = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* SBEffacer = nullptr;
    QPushButton* BDeverouiller = nullptr;
    QPushButton* BAide = nullptr;

    QAction* ActionNouveau = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionRestaurer = nullptr;
    QAction* ActionDeverouiller = nullptr;
    QAction* ActionAVerifier = nullptr;
    QAction* ActionValidationComptable = nullptr;
    QAction* ActionRangerPiece = nullptr;
    QAction* ActionOuvrirPiece = nullptr;

    TCadreGrille_ArDeLaFC* CadreGrille() const override { return FCadreGrille.get(); }
    TCadreGrille_ArDeLaFC* CadreGrilleEcriture() const { return FCadreGrille_Ecriture.get(); }
    TCadreGrille_ArDeLaFC* CadreLog() const { return fCadreLog.get(); }
    TRecordChangeFrame* Historique() const { return FHistorique; }

protected:
    session::ControleurEcran* ControleurSaisie() const override { return controleur_.get(); }
    data::TQDCustomDataSet& TableSaisie() const override { return controleur_->Table(); }
    bool BoutonRestaurer() const override { return controleur_->BoutonRestaurer(); }

private:
    QWidget* CreePageNormale();
    QWidget* CreePageAvancee();
    QWidget* CreePageInformation();
    QWidget* CreePageAudit();
    void CreeActions();
    void Lie();
    void Delie();
    void ConstruitGrille();
    void AppliqueVerrouillage(bool Verrouille);
    void ChangementCompte();
    void RafraichitAudit();
    // The reference base's settings of the kind's screen; what they hide or disable stays so
    // whatever the mode.
    void AppliqueParametrage();
    void Montre(QWidget* composant, bool visible);
    std::string TexteDon() const;
    // The member combo's hint: the current member's name and number.
    void RafraichitAdherent();

    foundation::TTypeOperation type_;
    std::unique_ptr<accounting::ControleurRecetteDepense> controleur_;
    std::shared_ptr<data::TQDMemoryTable> liensInternes_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
    std::shared_ptr<data::TQDTable> fEcriture;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille_Ecriture;
    std::shared_ptr<data::TQDTable> fLog;
    std::unique_ptr<TCadreGrille_ArDeLaFC> fCadreLog;
    TRecordChangeFrame* FHistorique = nullptr;
    std::vector<std::unique_ptr<TMenuComptes>> menus_;
    std::unique_ptr<TMenuMontant> menuMontant_;
    std::vector<QWidget*> editeurs_;
    QWidget* pageEcritures_ = nullptr;
    QWidget* pageMessages_ = nullptr;
    QWidget* pageHistorique_ = nullptr;
    bool rafraichit_ = false;
    bool fInitNouveau = false;
    session::TListeObjets LB_FormeDon;
    session::TListeObjets LB_NatureDon;
    std::set<QWidget*> cachesParametrage_;
    std::set<QWidget*> desactivesParametrage_;
};

// Screens 3, 4 and 8 under their numbers.
void RegisterRecetteDepense(FabriqueCadres& fabrique);

} // namespace ardela::ui
