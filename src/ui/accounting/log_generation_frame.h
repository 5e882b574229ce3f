#pragma once

// The findings of the server's generation tests (table `LogGeneration`) for a clause that its
// owner gives: a tree of levels, categories and messages under an introduction.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/value.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// The name of a level and of a category, as the tree shows them.
std::string NomNiveau(foundation::TNiveauErreur Niveau);
std::string NomCategorie(std::int64_t Categorie);

// The corrective action of a finding on its concerned row (ID in Table): opens the row on its
// screen through the main window of `owner`, or runs the account wizard on the account of a chart
// row or on the accounts of an entry. True when something changed.
class TActionCorrective {
public:
    static bool Execute(QWidget* owner, session::IBaseComptable& Base, foundation::TTypeAction Action,
                        std::int64_t ID, const std::string& Table);
};

class TLogGenerationFrame : public QWidget {
    Q_OBJECT
public:
    // The clause holds ":name" placeholders, bound in order to the values.
    TLogGenerationFrame(session::IBaseComptable& Base, std::vector<foundation::Value> Params,
                        std::string Filtre, QWidget* parent);

    ~TLogGenerationFrame() override;

    QLabel* TexteIntroduction = nullptr;
    QTreeWidget* LogTree = nullptr;
    QLabel* LMessageValeurs = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille = nullptr;
    // The concerned rows of the selection.
    data::TQDMemoryTable* ListeErreur() const { return fListeErreur.get(); }
    // The corrective action on the focused concerned row.
    void ActionSurLigne();
    void OuvreAide(QTreeWidgetItem* Noeud);

private:
    void Charge();
    void Selection();
    void AjouteLignes(QTreeWidgetItem& Noeud);

    session::IBaseComptable& FBase;
    std::vector<foundation::Value> fParams;
    std::string fFiltre;
    std::unique_ptr<data::TQDMemoryTable> fListeErreur;
};

} // namespace ardela::ui
