#pragma once

#include "session/reports/virtuel_base_memoire.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
} // namespace ardela::session

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// "Export depuis une requette": the data that reports see, a table of the base, a computed table
// of the query base or the result of a typed query, in the list grid whose exports write it out.
// The window's own query base keeps what it loaded until the window closes; the gate of the
// reports stands before everything it runs.
class TExportSurBaseVirtuelEtat : public QDialog {
    Q_OBJECT

public:
    // Opens the window on the base, modal.
    static void Execute(session::IBaseComptable& Base);

    explicit TExportSurBaseVirtuelEtat(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TExportSurBaseVirtuelEtat() override;

    // The tables of the base that a query may read, in the model's order.
    static std::vector<std::string> TablesProposees(session::IBaseComptable& Base);
    // The computed tables offered ready-made.
    static const std::vector<std::string>& RequetesPredefinies();

    // Runs SQL on the window's query base and shows its rows under the name (the grid keeps its
    // layout under "Cadre" + the name). The previous result goes first.
    void AfficheRequete(const std::string& SQL, const std::string& Name);
    // The memo's lines, in the ANSI code page, separated by carriage returns and line feeds.
    void SauveRequete(const std::string& FileName);
    // "Exécute": the memo is kept in the folder "Sauvegarde" of the user-data folder, then run.
    void ActionExecuteExecute();
    // "Sauvegarde": the memo to a file the user chooses.
    void ActionSauvegardeExecute();

    const data::TQDMemoryTable* Resultat() const { return fTable.get(); }
    TCadreGrille_ArDeLaFC* Grille() const { return fGrille; }
    const session::TVirtuelBaseMemoire& BaseMemoire() const { return fBaseMemoireVituelle; }

    QTabWidget* JvPageControl1 = nullptr;
    QButtonGroup* ListeTable = nullptr;
    QButtonGroup* ListeRequette = nullptr;
    QPlainTextEdit* SQL = nullptr;
    QAction* ActionExecute = nullptr;
    QAction* ActionSauvegarde = nullptr;

private:
    void Choisit(const std::string& Nom);

    session::IBaseComptable& fBase;
    session::TVirtuelBaseMemoire fBaseMemoireVituelle;
    std::unique_ptr<data::TQDMemoryTable> fTable;
    TCadreGrille_ArDeLaFC* fGrille = nullptr;
    QWidget* PanelGrille = nullptr;
};

// Installs the window as the query tool of the reports screen for its lifetime.
class OutilRequetesQt {
public:
    OutilRequetesQt();
    ~OutilRequetesQt();
    OutilRequetesQt(const OutilRequetesQt&) = delete;
    OutilRequetesQt& operator=(const OutilRequetesQt&) = delete;

private:
    std::function<void(session::IBaseComptable&)> previous_;
};

} // namespace ardela::ui
