/*
 * A support console that runs typed SQL against either the current base or the settings base. The
 * choice in cbb2 drives everything else: Cible and Model derive from it, cbb2Change lists that
 * base's tables, and ListeChamps lists the fields of the selected one. The lists only help with
 * typing; btn1Click sends the text of mmo1 as it stands, after a confirmation, and writes the
 * outcome in stat1.
 */
#include "ui/support/requete_sql_form.h"

#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TRequetteSQL* TRequetteSQL::Connect(session::TBase& Base, QWidget* parent)
{
    // Runs before the window exists, so an exception here means that no console opens.
    Base.SendSauvegarde();
    auto* console = new TRequetteSQL(Base, parent);
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    console->setAttribute(Qt::WA_DeleteOnClose);
    console->show();
    return console;
}

TRequetteSQL::TRequetteSQL(session::TBase& Base, QWidget* parent) : QWidget(parent, Qt::Window), fBase(Base)
{
    setWindowTitle(QStringLiteral("Edtion des tables de la base (Assistance seulement)"));
    auto* formulaire = new QFormLayout;
    cbb2 = new QComboBox(this);
    cbb2->addItems({QStringLiteral("Base Courante"), QStringLiteral("Base de paramétrage")});
    formulaire->addRow(QStringLiteral("Base :"), cbb2);
    Cbb1 = new QComboBox(this);
    formulaire->addRow(QStringLiteral("Table :"), Cbb1);
    lst1 = new QListWidget(this);
    formulaire->addRow(QStringLiteral("Champs :"), lst1);
    edt1 = new QLineEdit(this);
    formulaire->addRow(QStringLiteral("Description de la requette :"), edt1);
    mmo1 = new QPlainTextEdit(this);
    btn1 = new QPushButton(QStringLiteral("EXECUTE"), this);
    stat1 = new QLabel(this);
    auto* colonne = new QVBoxLayout(this);
    colonne->addLayout(formulaire);
    colonne->addWidget(mmo1, 1);
    colonne->addWidget(btn1);
    colonne->addWidget(stat1);
    resize(720, 620);
    connect(cbb2, &QComboBox::currentIndexChanged, this, [this] { RunHandler([this] { cbb2Change(); }); });
    connect(Cbb1, &QComboBox::currentIndexChanged, this, [this] { ListeChamps(); });
    // The text goes in at the caret and replaces any selection. The spaces on both sides keep
    // successive names apart: double-clicking ID and then Nom gives " ID  Nom ".
    connect(lst1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        mmo1->insertPlainText(QStringLiteral(" ") + item->text() + QStringLiteral(" "));
    });
    connect(btn1, &QPushButton::clicked, this, [this] { RunHandler([this] { btn1Click(); }); });
    // cbb2 received its items before its signal was connected, so the first filling has to be
    // asked for here.
    cbb2Change();
}

// Relies on the order of the items put into cbb2: index 1 is the settings base, and any other
// index, -1 included, means the current base.
support::TCibleConsole TRequetteSQL::Cible() const
{
    return cbb2->currentIndex() == 1 ? support::TCibleConsole::BaseParametrage
                                     : support::TCibleConsole::BaseCourante;
}

// Makes the same choice as Cible, so the tables listed belong to the base the statement will run
// on.
const data::TSQLModel& TRequetteSQL::Model() const
{
    return Cible() == support::TCibleConsole::BaseParametrage ? fBase.RestBaseParametrage().Model()
                                                              : fBase.RestClient().Model();
}

void TRequetteSQL::cbb2Change()
{
    // Clearing and refilling the box would otherwise emit index changes and rebuild the field list
    // along the way. Since setCurrentIndex is silenced too, ListeChamps has to be called
    // explicitly at the end.
    const QSignalBlocker bloque(Cbb1);
    Cbb1->clear();
    const auto& model = Model();
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        Cbb1->addItem(ToQString(model.Props(t).SQLTableName()));
    }
    Cbb1->setCurrentIndex(Cbb1->count() > 0 ? 0 : -1);
    ListeChamps();
}

void TRequetteSQL::ListeChamps()
{
    lst1->clear();
    const auto& model = Model();
    // The table is looked up by the displayed name; a negative index, as for a name the model does
    // not know, leaves the field list empty.
    const auto index = model.GetTableIndex(ToStdString(Cbb1->currentText()));
    if (index < 0) {
        return;
    }
    lst1->addItem(QStringLiteral("ID"));
    for (const auto& colonne : model.Props(static_cast<std::size_t>(index)).Columns()) {
        lst1->addItem(ToQString(colonne.Name()));
    }
}

void TRequetteSQL::btn1Click()
{
    const std::string sql = ToStdString(mmo1->toPlainText());
    const std::string description = ToStdString(edt1->text());
    // The question is built from the same texts that are then executed, so the user confirms
    // exactly what will run. Cancelling leaves stat1 with the result of the previous run.
    const auto reponse = foundation::Interaction().MessageDialog(
        {support::QuestionConsole(Cible(), sql, description), foundation::DialogType::Custom,
         foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}});
    if (reponse != foundation::Answer::Ok) {
        return;
    }
    // Failures arrive in two ways, as text in resultat.Erreur or as an exception, and both end in
    // red in stat1. Only a success also opens a message box.
    try {
        const auto resultat = support::ExecuteSQLAssistance(fBase.Services(), sql, description, Cible());
        if (resultat.Erreur.empty()) {
            stat1->setStyleSheet(QStringLiteral("color: green"));
            stat1->setText(QStringLiteral("Execution OK"));
            foundation::Interaction().MessageDialog(
                {"Fait", foundation::DialogType::Information, foundation::kButtonsOk});
        } else {
            stat1->setStyleSheet(QStringLiteral("color: red"));
            stat1->setText(QStringLiteral("Erreur : ") + ToQString(resultat.Erreur));
        }
    } catch (const std::exception& e) {
        stat1->setStyleSheet(QStringLiteral("color: red"));
        stat1->setText(ToQString(e.what()));
    }
}

} // namespace ardela::ui
