#pragma once

#include "ui/lists/info_table.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class FabriqueCadres;

// "Exporter une table": the tables and computed tables that the reference base's catalogue
// declares exportable by the user, each written to a CSV file after the purpose of the export is
// asked and recorded in the audit trail for the GDPR register.
class TFicheExporterTable : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Exporter une table";
    static constexpr const char* kOrigineSuivi = "Export depuis menu \"Adminsitration\"";

    explicit TFicheExporterTable(QWidget* parent = nullptr);
    ~TFicheExporterTable() override;

    // The whole window on the open base, modal, once the user's export right is checked.
    static void Execute(session::IBaseComptable& Base, QWidget* parent);

    // Reads the catalogue and lists the entries the user may export, sorted by name.
    void Connect(session::IBaseComptable& Base);
    void ListTablesClick();
    void BPExporterClick();

    // Whether the program writes the rows of such an entry.
    static bool Exportable(const TInfoTable& entree);

    QListWidget* ListTables;
    QPlainTextEdit* Description;
    QLabel* Relation;
    QPushButton* BPExporter;

private:
    const TInfoTable* Selection() const;
    // The rows of the entry; none when the user refused to give what they depend on.
    std::unique_ptr<data::TQDMemoryTable> Donnees(const TInfoTable& entree, std::string& nomTable);
    bool PlusieursSecteurs() const;

    session::IBaseComptable* FBase = nullptr;
    std::vector<std::unique_ptr<TInfoTable>> FEntrees;
};

void RegisterFicheExporterTable(FabriqueCadres& fabrique);

} // namespace ardela::ui
