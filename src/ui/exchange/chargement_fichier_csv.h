#pragma once

// The import wizard of a file of families and a file of persons into the open base.

#include "exchange/import_membres/chargement_fichier_csv.h"

#include <QWizard>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ardela::session {
class IBaseComptable;
class TBase;
} // namespace ardela::session

namespace ardela::ui {

class TDialogErreur;
class TFrameChargeChamps;

class TChargementFichierCSV : public QWizard {
    Q_OBJECT

public:
    enum Pages {
        SelectFichiers,
        PageFamilleChamp,
        PageFamilleTable,
        PagePersonneChamp,
        PagePersonneTable,
        PageTest,
        PageChargement,
        JVInfo
    };

    TChargementFichierCSV(session::TBase& Base, QWidget* parent);
    ~TChargementFichierCSV() override;

    // The wizard, modal, on the open base.
    static void ExecuteChargementFichierCSV(session::IBaseComptable& Base, QWidget* parent);

    exchange::TChargementFichierCSV& Import() { return *import_; }

    QLineEdit* NomFamille = nullptr;
    QLineEdit* NomPersonne = nullptr;
    QPlainTextEdit* MemoErr = nullptr;
    QPlainTextEdit* MemoInfo = nullptr;
    QPushButton* Button1 = nullptr;
    TFrameChargeChamps* Champfamille = nullptr;
    TFrameChargeChamps* ChampPersonne = nullptr;
    TDialogErreur* Erreurs = nullptr;
    QTableWidget* GrilleFamille = nullptr;
    QTableWidget* GrillePersonne = nullptr;

    // The page handlers.
    bool SelectFichiersNextButtonClick();
    void PageTableEnterPageFamille();
    bool PageFamilleChampNextButtonClick();
    void PageFamilleTableEnterPage();
    void PagePersonneChampEnterPage();
    void PagePersonneTableEnterPage();
    void PageTestEnterPage();
    bool TestReussi() const { return testReussi_; }
    // The import button: asks whether the members of the base are replaced (after a backup),
    // merges and writes, then shows the log.
    void Button1Click();

private:
    class TPage;
    TPage* AjoutePage(int id, const QString& titre);
    void AfficheTable(QTableWidget* grille, const data::TQDMemoryTable* table);
    void ErreurChargement(const std::exception& e);

    std::unique_ptr<exchange::TChargementFichierCSV> import_;
    bool testReussi_ = false;
};

} // namespace ardela::ui
