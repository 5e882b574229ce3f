/*
 * Edits the SQL of a report query and the master field bound to each of its parameters. The list
 * of parameters is derived again from the text by ParametresDuSQL each time the parameters button
 * or OK is used, carrying over by name the fields already chosen. Text goes from FMemo to FSQL
 * through PrendTexte, then into FQuery, which Query() shows to the caller. The parameters editor
 * keeps its rows in the grid's cells alone, and Parametres() reads them back after OK.
 */
#include "ui/reports/designer/editeur_sql.h"

#include "data/sql/sql_placeholders.h"
#include "foundation/text/text_case.h"
#include "session/reports/virtuel_base_memoire.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

// The list is rebuilt from the SQL, so an entry of Actuels whose name has left the text is dropped
// with its field. If the names read are Id, ID and Nom and Actuels binds id to NUMERO, the result
// is Id bound to NUMERO, then Nom with an empty field.
std::vector<session::ReportParameter> ParametresDuSQL(const std::string& SQL,
                                                      const std::vector<session::ReportParameter>& Actuels)
{
    std::vector<session::ReportParameter> parametres;
    for (const std::string& nom : data::SqlPlaceholders::Names(SQL)) {
        // the binding ignores the letter case of a name
        if (std::any_of(parametres.begin(), parametres.end(),
                        [&nom](const auto& p) { return foundation::SameText(p.Name, nom); })) {
            continue;
        }
        const auto actuel = std::find_if(Actuels.begin(), Actuels.end(),
                                         [&nom](const auto& p) { return foundation::SameText(p.Name, nom); });
        // The spelling kept is that of the SQL, not the one in Actuels; only the field is carried
        // over.
        parametres.push_back({nom, actuel == Actuels.end() ? std::string() : actuel->Field});
    }
    return parametres;
}

TfrxQDSQLEditorForm::TfrxQDSQLEditorForm(const session::ReportDataSetDef& Query,
                                         std::vector<std::string> ChampsMaitre, QWidget* owner)
    : QDialog(owner), FQuery(Query), FSQL(Query.SQL), champsMaitre_(std::move(ChampsMaitre))
{
    setObjectName(QStringLiteral("TfrxQDSQLEditorForm"));
    setWindowTitle(QStringLiteral("Editeur SQL"));
    ToolBar = new QToolBar(this);
    ParamsB = new QPushButton(QStringLiteral("Paramètres"), ToolBar);
    ParamsB->setToolTip(QStringLiteral("Editer les paramètres de la requête"));
    ToolBar->addWidget(ParamsB);
    TabControl1 = new QTabBar(this);
    TabControl1->addTab(QStringLiteral("SQL"));
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setFont(QFont(QStringLiteral("Monospace")));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setPlainText(QString::fromStdString(FSQL));
    // The filter sees the memo's keys before the memo does, which lets eventFilter close the
    // dialog from inside the text.
    FMemo->installEventFilter(this);
    Tables = new QListWidget(this);
    Tables->setObjectName(QStringLiteral("Tables"));
    for (const std::string& table : session::TVirtuelBaseMemoire::TablesAccessibles()) {
        Tables->addItem(QString::fromStdString(table));
    }
    Tables->setToolTip(QStringLiteral("Double-cliquer pour insérer le nom de la table"));
    // The name goes in at the cursor and replaces a selection if there is one. The focus returns
    // to the memo so that typing goes on from there.
    connect(Tables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        FMemo->insertPlainText(item->text());
        FMemo->setFocus();
    });

    CancelB = new QPushButton(QStringLiteral("Annuler"), this);
    OkB = new QPushButton(QStringLiteral("OK"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them from another widget. Both closing buttons have it turned off; the keyboard way
    // to accept is Ctrl+Enter, in eventFilter.
    OkB->setDefault(false);
    OkB->setAutoDefault(false);
    CancelB->setAutoDefault(false);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(ParamsB, &QPushButton::clicked, this, [this] { EditeParametres(); });

    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(ToolBar);
    colonne->addWidget(TabControl1);
    auto* separe = new QSplitter(Qt::Horizontal, this);
    separe->addWidget(FMemo);
    auto* panneau = new QWidget(separe);
    auto* liste = new QVBoxLayout(panneau);
    liste->setContentsMargins(0, 0, 0, 0);
    liste->addWidget(new QLabel(QStringLiteral("Tables"), panneau));
    liste->addWidget(Tables);
    separe->addWidget(panneau);
    // Index 0 is the memo, the first widget added: extra width goes to the SQL rather than to the
    // list of tables.
    separe->setStretchFactor(0, 3);
    colonne->addWidget(separe, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(CancelB);
    boutons->addWidget(OkB);
    colonne->addLayout(boutons);
    resize(720, 420);
    FMemo->setFocus();
}

// The memo is read only while tab 0, the SQL, is current. On another index FSQL keeps the text it
// last took.
void TfrxQDSQLEditorForm::PrendTexte()
{
    if (TabControl1->currentIndex() == 0) {
        FSQL = FMemo->toPlainText().toStdString();
    }
}

// FQuery takes the text and the derived parameters before the editor opens, so cancelling that
// editor loses only the fields typed in it. FQuery can therefore have changed even when this
// dialog is cancelled afterwards: the caller must look at the dialog's result before it uses
// Query(). True is returned only when the bindings were accepted.
bool TfrxQDSQLEditorForm::EditeParametres()
{
    PrendTexte();
    FQuery.SQL = FSQL;
    FQuery.Parameters = ParametresDuSQL(FQuery.SQL, FQuery.Parameters);
    if (FQuery.Parameters.empty()) {
        return false;
    }
    // The names are locked (false) because they belong to the SQL: one changed in the grid would
    // match no placeholder and be dropped at the next ParametresDuSQL.
    EditeurParametres editeur(FQuery.Parameters, champsMaitre_, false, this);
    if (editeur.exec() != QDialog::Accepted) {
        return false;
    }
    FQuery.Parameters = editeur.Parametres();
    return true;
}

// Returning true stops the key here, so the memo does not act on it as well. A plain Enter falls
// through and starts a new line in the SQL.
bool TfrxQDSQLEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FMemo && event->type() == QEvent::KeyPress) {
        const auto* touche = static_cast<QKeyEvent*>(event);
        const bool entree = touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter;
        // The modifiers are masked rather than compared for equality, since Enter on the keypad
        // carries a keypad modifier along with Ctrl.
        if (entree && (touche->modifiers() & Qt::ControlModifier) != 0) {
            accept();
            return true;
        }
        if (touche->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's accept and reject both end here, so the button and Ctrl+Enter take the text by the
// same path. FQuery must be complete before QDialog::done, which hides the dialog and emits its
// signals: a listener would otherwise read the former query. Fields bound earlier survive because
// ParametresDuSQL starts from FQuery.Parameters.
void TfrxQDSQLEditorForm::done(int result)
{
    if (result == QDialog::Accepted) {
        PrendTexte();
        FQuery.SQL = FSQL;
        FQuery.Parameters = ParametresDuSQL(FQuery.SQL, FQuery.Parameters);
    }
    QDialog::done(result);
}

// ---- the parameters ------------------------------------------------------------------------

EditeurParametres::EditeurParametres(std::vector<session::ReportParameter> Parametres,
                                     std::vector<std::string> ChampsMaitre, bool NomsLibres, QWidget* owner)
    : QDialog(owner), champsMaitre_(std::move(ChampsMaitre)), nomsLibres_(NomsLibres)
{
    setObjectName(QStringLiteral("EditeurParametres"));
    setWindowTitle(QStringLiteral("Paramètres"));
    // Column 0 holds an item with the name, column 1 a combo box set as cell widget. AjouteLigne
    // and Parametres() both depend on this layout, and the grid must exist before the first row is
    // added.
    Grille = new QTableWidget(0, 2, this);
    Grille->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Champ du maître")});
    Grille->horizontalHeader()->setStretchLastSection(true);
    Grille->verticalHeader()->hide();
    for (const auto& parametre : Parametres) {
        AjouteLigne(parametre);
    }
    BtnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
    BtnSupprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    BtnAjouter->setVisible(nomsLibres_);
    BtnSupprimer->setVisible(nomsLibres_);
    // The new row has neither name nor field; if it is left without a name, Parametres() skips it.
    connect(BtnAjouter, &QPushButton::clicked, this, [this] { AjouteLigne({}); });
    connect(BtnSupprimer, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no cell is current, for example in an empty grid.
        if (Grille->currentRow() >= 0) {
            Grille->removeRow(Grille->currentRow());
        }
    });
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ok, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(Grille, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(BtnAjouter);
    boutons->addWidget(BtnSupprimer);
    boutons->addStretch();
    boutons->addWidget(ok);
    colonne->addLayout(boutons);
    resize(420, 260);
}

void EditeurParametres::AjouteLigne(const session::ReportParameter& parametre)
{
    const int ligne = Grille->rowCount();
    Grille->insertRow(ligne);
    auto* nom = new QTableWidgetItem(QString::fromStdString(parametre.Name));
    if (!nomsLibres_) {
        // Only the editable flag is cleared, so the name can still be selected.
        nom->setFlags(nom->flags() & ~Qt::ItemIsEditable);
    }
    Grille->setItem(ligne, 0, nom);
    auto* champ = new QComboBox(Grille);
    // Being editable, the box can show and return a field that is not among champsMaitre_.
    champ->setEditable(true);
    for (const std::string& c : champsMaitre_) {
        champ->addItem(QString::fromStdString(c));
    }
    // This comes after the list is filled, because the first item added to an empty box becomes
    // its text. Setting an empty Field clears it, so an unbound parameter does not appear bound to
    // the first master field.
    champ->setCurrentText(QString::fromStdString(parametre.Field));
    // The table takes ownership of the box, so removing the row deletes it too.
    Grille->setCellWidget(ligne, 1, champ);
}

// A row whose name is blank after trimming is left out along with its field, while a named row
// with an empty field is kept. Names are not compared with each other, so duplicates come back as
// typed.
std::vector<session::ReportParameter> EditeurParametres::Parametres() const
{
    std::vector<session::ReportParameter> parametres;
    for (int ligne = 0; ligne < Grille->rowCount(); ++ligne) {
        const auto* nom = Grille->item(ligne, 0);
        // The cast is unchecked and holds because AjouteLigne, which creates the rows, puts a
        // combo box in each.
        const auto* champ = static_cast<QComboBox*>(Grille->cellWidget(ligne, 1));
        session::ReportParameter p;
        p.Name = nom == nullptr ? std::string() : nom->text().trimmed().toStdString();
        p.Field = champ->currentText().trimmed().toStdString();
        if (!p.Name.empty()) {
            parametres.push_back(std::move(p));
        }
    }
    return parametres;
}

} // namespace ardela::ui
