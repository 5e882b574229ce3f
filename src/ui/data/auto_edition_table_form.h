#pragma once

#include "data/orm/sql_record.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>

class QAction;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace ardela::data {
class TPisteAudit;
class TQDConnection;
class TDataLink;
class TQDTable;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// Edits the rows of one table of the member base: a list of the rows and a page of editors of
// the current row. Every addition, change and deletion is recorded in the audit trail once the
// base has taken it, so that a refused write leaves no record of a change that did not happen.
class TAutoEditiontable_Form : public QDialog {
public:
    // The editors take their captions from the field descriptions of aDescriptions (the
    // reference base's `TableFormat`) when given, else the field names.
    TAutoEditiontable_Form(data::TQDConnection& aConnection, data::TPisteAudit& aPisteAudit,
                           const foundation::ClassDescriptor& aTable, const std::string& vCaption,
                           data::TSQLRest* aDescriptions = nullptr, QWidget* parent = nullptr);
    ~TAutoEditiontable_Form() override;

    // Builds the form on the open base, shows it modally and frees it.
    static void Edition(session::IBaseComptable& aBase, const foundation::ClassDescriptor& aTable,
                        const std::string& vCaption);

    data::TQDTable& Table() { return *fTable; }
    void Nouveau();
    void Valider();
    // Cancels the edits, or else deletes the current row once confirmed.
    void AnnulerEffacer();

    QAction* ActionNouveau = nullptr;
    QAction* ActionValider = nullptr;
    QAction* ActionAnnuler = nullptr;
    QAction* ActionEffacer = nullptr;
    QPushButton* btnQuitter = nullptr;
    QTabWidget* pgc1 = nullptr;
    QTableWidget* PanelGrille = nullptr;
    // the editor of each edited field
    std::map<std::string, QLineEdit*> Editeurs;

private:
    // The state of the actions and of the editors' page, set at every change of the data.
    void UpdateActions();
    bool Editing() const;
    void DataChanged();
    void FillGrid();
    void ShowRow();

    data::TQDConnection& fConnection;
    const foundation::ClassDescriptor& fSQLRecordClass;
    std::unique_ptr<data::TSQLRecord> aOldRec;
    std::shared_ptr<data::TQDTable> fTable;
    std::unique_ptr<data::TDataLink> link_;
    data::TPisteAudit& FPisteAudit;
    bool showing_ = false;
};

} // namespace ardela::ui
