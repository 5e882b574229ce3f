#pragma once
// The editors of a report's datasets: the SQL of a query, with the tables a query may read,
// and the parameters that bind a detail dataset to its master's row. Both work on a copy of
// the dataset, which the designer takes only after OK.
#include "session/reports/report_template.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QToolBar;

namespace ardela::ui {

// The parameters of a query are the ":Name" placeholders of its SQL, each once in order
// (letter case ignored); a
// name that stays keeps the master field it was given.
std::vector<session::ReportParameter> ParametresDuSQL(const std::string& SQL,
                                                      const std::vector<session::ReportParameter>& Actuels);

class TfrxQDSQLEditorForm : public QDialog {
    Q_OBJECT
public:
    TfrxQDSQLEditorForm(const session::ReportDataSetDef& Query, std::vector<std::string> ChampsMaitre,
                        QWidget* owner);

    // The dataset as OK leaves it: the SQL typed and the parameters it names.
    const session::ReportDataSetDef& Query() const { return FQuery; }

    // The parameters button: the SQL typed so far names the parameters, which the parameters
    // editor then binds; nothing opens when there is none.
    bool EditeParametres();

    QTabBar* TabControl1 = nullptr;
    QToolBar* ToolBar = nullptr;
    QPushButton* ParamsB = nullptr;
    QPushButton* CancelB = nullptr;
    QPushButton* OkB = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QListWidget* Tables = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void PrendTexte();

    session::ReportDataSetDef FQuery;
    std::string FSQL;
    std::vector<std::string> champsMaitre_;
};

// The master field of each parameter; the names of a query come from its SQL, a memory dataset
// adds and removes its own.
class EditeurParametres : public QDialog {
    Q_OBJECT
public:
    EditeurParametres(std::vector<session::ReportParameter> Parametres, std::vector<std::string> ChampsMaitre,
                      bool NomsLibres, QWidget* owner);

    std::vector<session::ReportParameter> Parametres() const;

    QTableWidget* Grille = nullptr;
    QPushButton* BtnAjouter = nullptr;
    QPushButton* BtnSupprimer = nullptr;

private:
    void AjouteLigne(const session::ReportParameter& parametre);

    std::vector<std::string> champsMaitre_;
    bool nomsLibres_;
};

} // namespace ardela::ui
