#pragma once

// The forecast month by month: each forecast occurrence in its month, the monthly totals and
// their running totals, as a table that can be exported and as a chart of receipts and expenses.

#include <QDialog>

#include <memory>

class QCheckBox;
class QDateEdit;
class QTabWidget;

namespace QtCharts {}

class QChartView;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class TPrevisualisationSaisieCyclique : public QDialog {
    Q_OBJECT
public:
    TPrevisualisationSaisieCyclique(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TPrevisualisationSaisieCyclique() override;
    static void CreationSaisiePrevisionelle(session::IBaseComptable& Base, QWidget* parent);

    void Recharge();
    // The table written in the format of the file's extension; false for one it does not know.
    bool Exporte(const std::string& Fichier);
    data::TQDMemoryTable* Table() const { return table_.get(); }
    // The chart's points: the running receipts and expenses by month.
    int NombrePoints() const;

    QDateEdit* Debut = nullptr;
    QDateEdit* Fin = nullptr;
    QCheckBox* Realise = nullptr;
    QTabWidget* Pages = nullptr;
    QChartView* Graphique = nullptr;

private:
    session::IBaseComptable& FBase;
    std::unique_ptr<data::TQDMemoryTable> table_;
    TCadreGrille_ArDeLaFC* FCadreGrille = nullptr;
};

} // namespace ardela::ui
