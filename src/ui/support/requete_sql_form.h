#pragma once

// The SQL console of the support team: statements typed by hand run, through the server, on the
// open base or on the reference base of its server; the server checks that the user belongs to
// the support team, cuts the text into statements and audits every run.
#include "support/assistance/services_assistance.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ardela::data {
class TSQLModel;
}

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

class TRequetteSQL : public QWidget {
    Q_OBJECT
public:
    // Asks the server for a backup of the base and waits for it: its failure is raised and no
    // console opens. Then shows the console on "Base Courante", without waiting.
    static TRequetteSQL* Connect(session::TBase& Base, QWidget* parent = nullptr);

    TRequetteSQL(session::TBase& Base, QWidget* parent);

    // "EXECUTE": the question, then the run; the status bar tells its outcome.
    void btn1Click();
    void cbb2Change();

    QComboBox* cbb2 = nullptr;
    QComboBox* Cbb1 = nullptr;
    QListWidget* lst1 = nullptr;
    QLineEdit* edt1 = nullptr;
    QPlainTextEdit* mmo1 = nullptr;
    QPushButton* btn1 = nullptr;
    QLabel* stat1 = nullptr;

private:
    support::TCibleConsole Cible() const;
    const data::TSQLModel& Model() const;
    void ListeChamps();

    session::TBase& fBase;
};

} // namespace ardela::ui
