/*
 * Builds a modal box with two tabs, one of fixed texts about the program and one about the open
 * base. The base's details are copied in at construction but written out only when the second tab
 * is opened, through the tab widget's change signal. Each show returns to the first tab, so that
 * opening the second one always raises that signal.
 */
#include "ui/screens/about_form.h"

#include "foundation/platform/common_ardela.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace ardela::ui {

namespace {

// Makes a read-only text box at most 60 pixels high; longer text scrolls inside it. The parent
// owns the box.
QPlainTextEdit* Memo(const QString& texte, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(texte, parent);
    memo->setReadOnly(true);
    memo->setMaximumHeight(60);
    return memo;
}

} // namespace

TAboutForm::TAboutForm(std::optional<AboutBaseInfo> base, QWidget* parent)
    : QDialog(parent), fBase(std::move(base))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("A Propos..."));
    pgc1 = new QTabWidget(this);

    // Created without a parent, since addTab below hands the page over to the tab widget, which
    // then owns it.
    ts1 = new QWidget;
    auto* logiciel = new QVBoxLayout(ts1);
    Image2 = new QLabel(ts1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Product = new QLabel(QStringLiteral("ArDeLa"), ts1);
    Product->setStyleSheet(QStringLiteral("font: bold 14pt;"));
    Version1 = new QLabel(ts1);
    // this program has no web version of its own: only the interface's is told
    Version2 = new QLabel(QStringLiteral("Version de cette interface : %1")
                              .arg(QString::fromStdString(foundation::TCommonArDeLa::VersionSoft())),
                          ts1);
    auto* notice = new QLabel(QStringLiteral("Logiciel de gestion des associations\n"
                                             "comptabilité, membres et dons\n"
                                             "pour Linux"),
                              ts1);
    notice->setAlignment(Qt::AlignCenter);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it from a mix of QLabel and QWidget pointers.
    for (QWidget* w :
         {static_cast<QWidget*>(Image2), static_cast<QWidget*>(Product), static_cast<QWidget*>(Version1),
          static_cast<QWidget*>(Version2), static_cast<QWidget*>(notice)}) {
        logiciel->addWidget(w);
    }
    logiciel->addWidget(
        Memo(QStringLiteral("NF 203 : la comptabilité tenue garde la trace de chaque écriture "
                            "validée, qui ne peut plus être modifiée."),
             ts1));
    logiciel->addWidget(Memo(QStringLiteral("NF 552 : les données personnelles ne sont accessibles qu'aux "
                                            "utilisateurs identifiés."),
                             ts1));
    logiciel->addWidget(
        Memo(QStringLiteral("NF 552 : la session se ferme après 30 minutes d'inactivité."), ts1));
    logiciel->addWidget(new QLabel(QStringLiteral("Bases de données : SQLite (domaine public)"), ts1));
    pgc1->addTab(ts1, QStringLiteral("Logiciel"));

    ts2 = new QWidget;
    auto* information = new QVBoxLayout(ts2);
    mmoInfo = new QPlainTextEdit(ts2);
    mmoInfo->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo->setReadOnly(true);
    information->addWidget(mmoInfo);
    pgc1->addTab(ts2, QStringLiteral("Information"));
    // Compares the page itself and not its index, so the tabs can change order without touching
    // this handler.
    connect(pgc1, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgc1->widget(index) == ts2) {
            ts2Show();
        }
    });

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    boutons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(pgc1);
    disposition->addWidget(boutons);
}

// The form lives on the stack: exec returns only once the box is closed, and the form goes with
// this call.
void TAboutForm::Execute(std::optional<AboutBaseInfo> base, QWidget* parent)
{
    TAboutForm form(std::move(base), parent);
    form.exec();
}

// If the box came back on the information tab, clicking that tab would change nothing and ts2Show
// would not run.
void TAboutForm::showEvent(QShowEvent* event)
{
    pgc1->setCurrentWidget(ts1);
    QDialog::showEvent(event);
}

void TAboutForm::ts2Show()
{
    // Emptied first because the lines are appended at each visit and would otherwise pile up.
    // Without an open base the box stays blank.
    mmoInfo->clear();
    if (!fBase) {
        return;
    }
    // A base of type 2 with the address "srv" gives three lines: the type, the heading of the
    // paths, then the indented address. With an empty address only the type line appears.
    mmoInfo->appendPlainText(QStringLiteral("Type de base : %1").arg(fBase->TypeBase));
    // the local server has no address to show
    if (!fBase->AdresseServeur.empty()) {
        mmoInfo->appendPlainText(QStringLiteral("Chemin des bases : "));
        mmoInfo->appendPlainText(QStringLiteral("    ArDeLa : ") +
                                 QString::fromStdString(fBase->AdresseServeur));
    }
}

} // namespace ardela::ui
