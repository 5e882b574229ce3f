#pragma once

#include "accounting/saisie/controleur_multiligne.h"
#include "ui/accounting/cadre_saisie.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace ardela::ui {

class DBCheckBox;
class DBComboTexte;
class DBDateEdit;
class DBLineEdit;
class FabriqueCadres;
class PagesAudit;
class TCadreGrille_ArDeLaFC;
class TLabelClignotant;
class TVortanGroupBox;

// Screen 10 of the main window: the multi-line entries of the year, the header of the current
// one below the list, its audit tab beside. The lines are edited on screen 11.
class TMultiLigne : public TCadreSaisie {
    Q_OBJECT
public:
    explicit TMultiLigne(QWidget* owner);
    ~TMultiLigne() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    // Raises a silent abort when the person keeps the screen (question 103, Cancel).
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    accounting::ControleurMultiligne* Controleur() const { return controleur_.get(); }
    // The kind of a new entry; tests answer in place of the dialog.
    accounting::ControleurMultiligne::ChoixType ChoixType;
    // The edit screen on an entry; the main window's by default.
    std::function<void(session::TID Numero)> OuvreEdition;

    void Nouveau();
    void Valider();
    void Supprimer();
    void Restaurer();
    void Deverouiller();
    void Editer();
    // The selected entries to the clipboard, and the clipboard's entries into the year.
    void Copier();
    void Coller();
    // The selected entries to an exchange file, and an exchange file's entries into the year.
    void Exporter();
    void Importer();
    // The current entry's piece file, opened by the desktop.
    void OuvrirPiece();
    // Rebuilds the opening-balance entry of the year from the year before; accounts missing from
    // the year's chart are replaced by the person's choice when asked so.
    bool MetAJourANouveaux();
    void Rafraichit() override;

    QTabWidget* JvPageControl1 = nullptr;
    DBComboTexte* Libelle = nullptr;
    DBComboTexte* Libre = nullptr;
    DBLineEdit* NumeroPiece = nullptr;
    DBLineEdit* NumeroFacture = nullptr;
    DBDateEdit* DBDateEdit2 = nullptr;
    DBDateEdit* JvDBDateEdit1 = nullptr;
    DBLineEdit* InfoCompte = nullptr;
    TLabelClignotant* VerifierLabel = nullptr;
    QPushButton* FormeNatureDon = nullptr;
    QLabel* DescriptionLigneLabel = nullptr;
    QLabel* PanelInfo = nullptr;
    TVortanGroupBox* GBPointage = nullptr;
    DBDateEdit* DebutPeriode = nullptr;
    DBDateEdit* FinPeriode = nullptr;
    QLabel* DureeRegul = nullptr;
    DBCheckBox* AllEcritures = nullptr;
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BAnnuler = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* BDeverouiller = nullptr;
    QPushButton* BEditer = nullptr;
    QPushButton* BOuvrir = nullptr;

    QAction* ActionNouveau = nullptr;
    QAction* ActionSupprimer = nullptr;
    QAction* ActionRestaurer = nullptr;
    QAction* ActionDeverouiller = nullptr;
    QAction* ActionEditer = nullptr;
    QAction* ActionAVerifier = nullptr;
    QAction* ActionValidationComptable = nullptr;
    QAction* ActionChangerTypeML = nullptr;
    QAction* ActionChangerTypeFacture = nullptr;
    QAction* ActionCopierMultiligne = nullptr;
    QAction* ActionCollerMultiligne = nullptr;
    QAction* ActionExporterMultiligne = nullptr;
    QAction* ActionImporterMultiligne = nullptr;
    QAction* actGenerationForcee = nullptr;
    QAction* actUpdateANouveaux = nullptr;
    QAction* actionOuvrirPiece = nullptr;

    TCadreGrille_ArDeLaFC* CadreGrille() const override { return FCadreGrille.get(); }

protected:
    session::ControleurEcran* ControleurSaisie() const override { return controleur_.get(); }
    data::TQDCustomDataSet& TableSaisie() const override { return controleur_->Table(); }
    bool BoutonRestaurer() const override { return controleur_->BoutonRestaurer(); }

private:
    QWidget* CreePageNormale();
    QWidget* CreePageAvancee();
    void CreeActions();
    void AppliqueVerrouillage(bool Verrouille);
    void RafraichitAudit();
    void Periode(accounting::PeriodeRegul Bouton);
    // The grid's selected entries, else the current one.
    std::vector<session::TID> Selection() const;

    std::unique_ptr<accounting::ControleurMultiligne> controleur_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
    PagesAudit* audit_ = nullptr;
    QWidget* pageAudit_ = nullptr;
    std::vector<QWidget*> editeurs_;
    bool rafraichit_ = false;
};

// Screen 10 under its number.
void RegisterMultiLigne(FabriqueCadres& fabrique);

} // namespace ardela::ui
