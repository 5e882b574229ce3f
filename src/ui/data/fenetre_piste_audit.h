#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QTableWidget;

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TRecordChangeFrame;

// The audit trail of the open base for the current fiscal year, newest first; the event picked
// shows, below, the whole history of the record it is about.
class TFenetrePisteAudit : public QDialog {
    Q_OBJECT
public:
    // The most events the window reads at once.
    static constexpr int kMaxEvenements = 5000;

    TFenetrePisteAudit(session::IBaseComptable& base, QWidget* parent);
    ~TFenetrePisteAudit() override;

    // Shown modally; nothing when the user lacks the audit trail's right.
    static void Execute(session::IBaseComptable& base, QWidget* parent);

    QTableWidget* Evenements = nullptr;
    TRecordChangeFrame* Historique = nullptr;

private:
    void Charge();
    void EvenementChoisi(int ligne);

    session::IBaseComptable& base_;
    std::unique_ptr<data::TQDMemoryTable> evenements_;
    QLabel* resume_ = nullptr;
};

} // namespace ardela::ui
