#pragma once

// The findings of the server's generation tests (table `LogGeneration`) for a clause that its
// owner gives: a tree of levels, categories and messages under an introduction.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/value.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// The name of a level and of a category, as the tree shows them.
std::string NomNiveau(foundation::TNiveauErreur Niveau);
std::string NomCategorie(std::int64_t Categorie);

class TLogGenerationFrame : public QWidget {
    Q_OBJECT
public:
    // The clause holds ":name" placeholders, bound in order to the values.
    TLogGenerationFrame(session::IBaseComptable& Base, std::vector<foundation::Value> Params,
                        std::string Filtre, QWidget* parent);

    QLabel* TexteIntroduction = nullptr;
    QTreeWidget* LogTree = nullptr;

private:
    void Charge();

    session::IBaseComptable& FBase;
    std::vector<foundation::Value> fParams;
    std::string fFiltre;
};

} // namespace ardela::ui
