#pragma once

#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_record.h"
#include "foundation/descriptors/descriptor.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <string>

class QGridLayout;
class QLabel;
class QTableWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

using data::TID;

// The history of one record, as the person and family screens show it: the audit events of the
// record (left) and, for the selected event, its columns with their values before and after
// (right).
class TRecordChangeFrame : public QFrame {
    Q_OBJECT
public:
    // Fills the list with lines "field name=display label" for the fields of a table.
    using TFieldDisplayNames =
        std::function<void(const std::string& tableName, foundation::StringList& liste)>;

    TRecordChangeFrame(QWidget* AOwner, session::IBaseComptable& ABase);
    ~TRecordChangeFrame() override;

    const std::string& TableName() const { return FTableName; }
    // A new value reloads the history; the same value does nothing.
    void SetTableName(const std::string& value);
    TID id() const { return Fid; }
    void SetId(TID value);
    // Every fiscal year, or only the current one (the default); read at the next reload.
    bool AllExercice() const { return FAllExercice; }
    void SetAllExercice(bool value) { FAllExercice = value; }
    // Where the display labels of the table's fields come from (the reference base's labels);
    // without it the values show the field names.
    void SetFieldDisplayNames(TFieldDisplayNames value) { fieldDisplayNames_ = std::move(value); }

    // Reads the events of the record again: none until both the table and the ID are set.
    void Reload();
    // Shows the values of the current event of the history.
    void AfficheValeurs();

    // The events of the record, ordered by date; none before the first reload with a record.
    data::TQDMemoryTable* Historique() const { return FHistoriquetable.get(); }
    data::TQDMemoryTable& Values() { return FValues; }
    const foundation::StringList& Alias() const { return FAlias; }

    QLabel* Label1 = nullptr;
    QGridLayout* GridPanel1 = nullptr;
    QTableWidget* cxGrid1DBTableView1 = nullptr;
    QTableWidget* DBGrid1 = nullptr;

private:
    void RemplitHistorique();
    void RemplitValeurs();
    // The user picked an event in the grid.
    void HistoriqueChoisi(int row);

    session::IBaseComptable& FBase;
    std::string FTableName;
    TID Fid = 0;
    bool FAllExercice = false;
    std::unique_ptr<data::TQDMemoryTable> FHistoriquetable;
    foundation::StringList FAlias;
    data::TQDMemoryTable FValues;
    TFieldDisplayNames fieldDisplayNames_;
};

} // namespace ardela::ui
