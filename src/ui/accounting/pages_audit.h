#pragma once

// The "Audit" tab of the entry screens: the trail of the current row, the ledger lines the
// server wrote from it and its generation messages, each built when first shown.

#include "data/orm/sql_record.h"

#include <QObject>

#include <memory>
#include <string>

class QTabWidget;
class QWidget;

namespace ardela::data {
class TQDTable;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;
class TRecordChangeFrame;

class PagesAudit : public QObject {
    Q_OBJECT
public:
    // The trail of Table's rows, of every year when ToutesAnnees.
    PagesAudit(session::IBaseComptable& Base, const std::string& Table, bool ToutesAnnees, QWidget* parent);
    ~PagesAudit() override;

    QTabWidget* Onglets() const { return pgcAudit_; }
    // What the shown page needs of the current row: its ID (0 for none), the filter of its
    // ledger lines, whether it has messages and their filter (parameters: year, sector).
    struct Etat {
        data::TID ID = 0;
        std::string FiltreEcritures;
        bool Messages = false;
        std::string FiltreMessages;
    };
    void Rafraichit(const Etat& Etat);

private:
    session::IBaseComptable& base_;
    std::string table_;
    bool toutesAnnees_;
    QTabWidget* pgcAudit_ = nullptr;
    QWidget* pageHistorique_ = nullptr;
    QWidget* pageEcritures_ = nullptr;
    QWidget* pageMessages_ = nullptr;
    TRecordChangeFrame* historique_ = nullptr;
    std::shared_ptr<data::TQDTable> ecriture_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> grilleEcriture_;
    std::shared_ptr<data::TQDTable> log_;
    std::unique_ptr<TCadreGrille_ArDeLaFC> cadreLog_;
};

} // namespace ardela::ui
