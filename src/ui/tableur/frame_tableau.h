#pragma once

// The spreadsheet screen of the main window (screen 17): a workbook whose formulas read the
// accounts of the open base, loaded from and saved to the base's store or the disk, remembered
// for the user, printed.

#include "reports/tableur/classeur.h"
#include "reports/tableur/stockage_tableau.h"
#include "ui/shell/frame_cadre_detail.h"

#include <QPrinter>

#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace ardela::reports {
class TUtil_dxSpreadSheet;
}

namespace ardela::ui {

class FabriqueCadres;
class TGrilleTableur;
class TMenuAide;

class TFrameTableau : public TFrameCadreDetail, private IGrilleMenus {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 17;

    explicit TFrameTableau(QWidget* AOwner = nullptr);
    ~TFrameTableau() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    bool TableauModifie() const { return FTableauModifie; }
    const reports::TypeNomFichierTableau& Reference() const { return FNomFichier; }
    reports::Classeur& Classeur() { return FClasseur; }
    TGrilleTableur& Calc() const { return *FCalc; }

    // The actions' handlers.
    void ActionNouveau();
    void ActionCharger();
    void ActionEnregistrer();
    void ActionEnregistrerSous();
    void ActionAfficherFormules();
    void ActionRecalcul();
    void ActionZoneImpression();
    void ActionFormatPages();
    void ActionPreVisualisation();
    void ActionImprimer();

    QAction* actNouveau = nullptr;
    QAction* actCharger = nullptr;
    QAction* actEnregistrer = nullptr;
    QAction* actEnregistrerSous = nullptr;
    QAction* actAfficherFormules = nullptr;
    QAction* actRecalcul = nullptr;
    QAction* actZoneImpression = nullptr;
    QAction* actFormatPages = nullptr;
    QAction* actPreVisualisation = nullptr;
    QAction* actImprimer = nullptr;
    QLineEdit* EditFormule = nullptr;
    QLabel* LabelModifie = nullptr;
    QToolButton* BtAide = nullptr;

private:
    void AddMenuEdition(ICadreDetail& Cadre, QMenu* Menu) override;
    void AddMenuAction(ICadreDetail& Cadre, QMenu* Menu) override;
    void SetTableauModifie(bool value);
    // Before the workbook is dropped: false when the person keeps it (cancel, or a save that
    // did not happen).
    bool AccepteAbandon(bool annulable);
    void NouveauClasseur();
    // Loads a workbook, which becomes the screen's reference once read; false when nothing was
    // loaded, and the reference unchanged.
    bool ChargeReference(const reports::TypeNomFichierTableau& reference);
    void MontreFormule(int ligne, int colonne);

    reports::Classeur FClasseur;
    reports::RepertoireFonctions FRepertoire;
    std::unique_ptr<reports::TUtil_dxSpreadSheet> FUtil;
    reports::TypeNomFichierTableau FNomFichier;
    bool FTableauModifie = false;
    TGrilleTableur* FCalc;
    std::unique_ptr<TMenuAide> FAide;
    std::unique_ptr<QPrinter> FImprimante;
};

// Registers the screen under its number.
void RegisterFrameTableau(FabriqueCadres& fabrique);

} // namespace ardela::ui
