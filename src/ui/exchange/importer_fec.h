#pragma once

// The wizard that reads a FEC file and shows its lines and the dates of its first and last
// entries; the creation of a base from it is not available.
#include "foundation/core/date_time.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TImporterFEC : public QDialog {
public:
    enum Page { PageNameFEC, PageVuFec, PageParametre, PageImport };

    explicit TImporterFEC(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TImporterFEC() override;

    // The import right is checked first; refused, nothing is shown.
    static void Execute(session::IBaseComptable& Base, QWidget* parent);

    Page PageCourante() const;
    void Suivant();

    foundation::TDateTime DebutExercice() const { return FDebutExercice; }
    foundation::TDateTime FinExercice() const { return FFinExercice; }
    data::TQDMemoryTable& TableFec() const { return *table_; }

    QLineEdit* EditNomFichier = nullptr;
    QLabel* ErreurFichier = nullptr;
    QTableWidget* GrilleFec = nullptr;
    QDateEdit* EditDebut = nullptr;
    QDateEdit* EditFin = nullptr;
    QPlainTextEdit* MemoImport = nullptr;
    QPushButton* btnSuivant = nullptr;
    QPushButton* btnAnnuler = nullptr;

private:
    bool PageNameFECNextButtonClick();
    void PageVuFecEnterPage();

    struct Impl;
    std::unique_ptr<Impl> d_;
    std::unique_ptr<data::TQDMemoryTable> table_;
    QStackedWidget* pages_ = nullptr;
    foundation::TDateTime FDebutExercice;
    foundation::TDateTime FFinExercice;
};

} // namespace ardela::ui
