/*
 * Drives a list grid over a table of five people, by clicks and keys as well as by direct calls,
 * and checks what it then shows, selects, copies, exports and stores. The GridFrame fixture owns a
 * new table for each test and lends it to the grids. Initial fields and the storage name are set
 * before the dataset is bound, and a grid is shown before it is clicked. Small helpers turn
 * columns and rows into plain lists to compare. For stored layouts and styles, one grid is
 * destroyed and a second one reads back what it left in a file or a map.
 */
#include "ui/widgets/cadre_grille_quantum_grid.h"

#include "testing/data/sample_people.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/widgets/grid_column_chooser.h"
#include "ui/widgets/grid_group_model.h"
#include "ui/widgets/grid_style_editor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

// Binary mode keeps the \r\n line ends as they are on disk, which the CSV comparison relies on. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> VisibleFields(const TCadreGrilleQuantumGrid& grid)
{
    std::vector<std::string> fields;
    for (const TGridColumn& column : grid.CurrentColumns()) {
        if (column.Visible) {
            fields.push_back(column.FieldName);
        }
    }
    return fields;
}

// Hidden columns are included, so this checks the order of the whole grid, where VisibleFields
// checks only what is left on screen.
std::vector<std::string> AllFields(const TCadreGrilleQuantumGrid& grid)
{
    std::vector<std::string> fields;
    for (const TGridColumn& column : grid.CurrentColumns()) {
        fields.push_back(column.FieldName);
    }
    return fields;
}

// Walks the rows in the view's order, after filter and sort. CellText gives the displayed text, so
// the ids are compared as strings, and a lookup set on ID would show through here. The column is
// searched by name because its position changes between tests.
std::vector<std::string> ViewIds(const TCadreGrilleQuantumGrid& grid)
{
    std::vector<std::string> ids;
    for (int row = 0; row < grid.RecordFilterCount(); ++row) {
        ids.push_back(grid.Model().CellText(row, FindGridColumn(grid.Model().Columns(), "ID")));
    }
    return ids;
}

std::vector<std::int64_t> CopiedIds(data::TQDCustomDataSet& copy)
{
    std::vector<std::int64_t> ids;
    for (int row = 0; row < copy.RecordCount(); ++row) {
        ids.push_back(copy.CellAt(row, copy.FieldIndex("ID")).ToInt64());
    }
    return ids;
}

class GridFrame : public ::testing::Test {
protected:
    // ClickRow needs the grid laid out at a real size, hence the resize and the wait. ASSERT_TRUE
    // leaves only this helper when it fails; the calling test goes on.
    void Show(TCadreGrilleQuantumGrid& grid)
    {
        grid.resize(700, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The row is counted in the view, not in the dataset. Column 1 must be visible, since a hidden
    // one has no rectangle to click in, and the click goes to the viewport because that is where
    // an item view receives the mouse.
    void ClickRow(TCadreGrilleQuantumGrid& grid, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView* view = grid.DBView();
        const QRect cell = view->visualRect(grid.Model().index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    // The test framework builds a new fixture for each test, so rows edited or a table closed in
    // one test do not reach the next.
    std::unique_ptr<data::TQDMemoryTable> people_ = ardela::testing::SamplePeople();
};

// champs is the comma-separated list given to the grid; order holds all the columns expected,
// hidden ones too, and visible only those shown.
struct InitialCase {
    const char* name;
    const char* champs;
    std::vector<std::string> order;
    std::vector<std::string> visible;
};

TEST_F(GridFrame, ChampsInitiauxChooseAndOrderTheVisibleColumns)
{
    // Listed fields come first and the others follow hidden, in the dataset's order; spaces and
    // case in the list do not count. In the last case Inconnu holds position 0 of the list, so
    // DateNaissance goes to index 1 and ID, not listed, fills index 0.
    const InitialCase cases[] = {
        {"empty list: every field",
         "",
         {"ID", "Nom", "Prenom", "Montant", "DateNaissance"},
         {"ID", "Nom", "Prenom", "Montant", "DateNaissance"}},
        {"two fields", "Nom,Prenom", {"Nom", "Prenom", "ID", "Montant", "DateNaissance"}, {"Nom", "Prenom"}},
        {"case and order of the list",
         " prenom , NOM ,montant",
         {"Prenom", "Nom", "Montant", "ID", "DateNaissance"},
         {"Prenom", "Nom", "Montant"}},
        {"an unknown name keeps its place",
         "Inconnu,DateNaissance",
         {"ID", "DateNaissance", "Nom", "Prenom", "Montant"},
         {"DateNaissance"}},
    };
    for (const InitialCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCadreGrilleQuantumGrid grid;
        grid.SetChampsInitiaux(c.champs);
        grid.SetDataset(people_.get());
        EXPECT_EQ(AllFields(grid), c.order);
        EXPECT_EQ(VisibleFields(grid), c.visible);
    }
}

// A list first shown empty, its columns fitted to their headers, then given rows: each column is
// as wide as its rows need, but for a column the person narrowed by hand and a bound on the width.
TEST_F(GridFrame, ColumnsWidenToTheirRowsButNotOverAColumnThePersonResizedNorWithoutBound)
{
    auto table = ardela::testing::SamplePeople();
    // Deleting the rows one by one empties the table but keeps its fields, so the grid can first
    // be fitted to headers alone.
    while (table->RecordCount() > 0) {
        table->First();
        table->Delete();
    }
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(table.get());
    Show(grid);
    grid.AdaptationAutoDesColonnes();
    QHeaderView* header = grid.DBView()->horizontalHeader();
    const int nom = FindGridColumn(grid.Model().Columns(), "Nom");
    const int prenom = FindGridColumn(grid.Model().Columns(), "Prenom");
    const int date = FindGridColumn(grid.Model().Columns(), "DateNaissance");
    // Four pixels less than the fitted width is enough to count as a resize by hand. It is done
    // before the rows arrive, and the exact width is checked after they do.
    const int largeurPrenom = header->sectionSize(prenom) - 4;
    header->resizeSection(prenom, largeurPrenom);

    const std::string longNom(200, 'M');
    // The cells are addressed by field position: ID, Nom, Prenom, Montant, DateNaissance. Each
    // text is made long on purpose; 123456789 cents, for example, is an amount of 1234567.89.
    const auto ajoute = [&table](const std::string& texteNom) {
        table->Append();
        table->SetCell(0, 10);
        table->SetCell(1, texteNom);
        table->SetCell(2, "Marie-Bernadette-Eléonore");
        table->SetCell(3, foundation::Money::FromCents(123456789));
        table->SetCell(4, foundation::EncodeDate(1999, 12, 31));
        table->Post();
    };
    ajoute("Dupont-Montmorency de la Tour");
    // The row was added straight to the table, so the model is told to read it again, and pending
    // events are run before the widths are measured.
    grid.Model().Refresh();
    QApplication::processEvents();
    for (const int colonne : {nom, date, FindGridColumn(grid.Model().Columns(), "Montant")}) {
        SCOPED_TRACE(grid.Model().Columns()[static_cast<std::size_t>(colonne)].FieldName);
        EXPECT_GE(header->sectionSize(colonne), header->sectionSizeHint(colonne));
        const QString texte = grid.Model().data(grid.Model().index(0, colonne)).toString();
        EXPECT_GE(header->sectionSize(colonne), grid.DBView()->fontMetrics().horizontalAdvance(texte));
    }
    EXPECT_EQ(header->sectionSize(prenom), largeurPrenom);

    table->First();
    table->Edit();
    table->SetCell(1, longNom);
    table->Post();
    grid.Model().Refresh();
    QApplication::processEvents();
    // Two hundred letters M do not fit, so the column must stop short of its text; the next check
    // asks that the bound still leaves it at least 300 pixels.
    EXPECT_LT(header->sectionSize(nom),
              grid.DBView()->fontMetrics().horizontalAdvance(QString::fromStdString(longNom)));
    EXPECT_GE(header->sectionSize(nom), 300);

    // a list made over its rows before it is shown measures them once laid out
    TCadreGrilleQuantumGrid autre;
    autre.SetDataset(table.get());
    Show(autre);
    QApplication::processEvents();
    // The index prenom was found in the first grid and holds here because both grids show the same
    // fields in the same order. The resize by hand belonged to the other grid, so this column does
    // widen.
    EXPECT_GE(autre.DBView()->horizontalHeader()->sectionSize(prenom),
              autre.DBView()->fontMetrics().horizontalAdvance(QStringLiteral("Marie-Bernadette-Eléonore")));
}

TEST_F(GridFrame, FilterRowFiltersOnTypedValuesAndKeepsThemValues)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(people_.get());
    Show(grid);
    // The field name is found whatever its case: nom reaches the column Nom.
    QLineEdit* nom = grid.FilterRowEdit("nom");
    ASSERT_NE(nom, nullptr);
    QTest::keyClicks(nom, "Du");
    QTest::keyClick(nom, Qt::Key_Return);
    EXPECT_EQ(ViewIds(grid), (std::vector<std::string>{"1", "4", "5"}));
    // Text typed for a string column means "starts with", so Du becomes LIKE 'Du%'.
    EXPECT_EQ(grid.GetFilter(), "Nom LIKE 'Du%'");
    EXPECT_TRUE(grid.Filtered());

    QLineEdit* id = grid.FilterRowEdit("ID");
    QTest::keyClicks(id, "4");
    QTest::keyClick(id, Qt::Key_Return);
    // The two edits add up: Nom still holds Du, which keeps 1, 4 and 5, and the ID edit narrows
    // that to 4.
    EXPECT_EQ(ViewIds(grid), (std::vector<std::string>{"4"}));

    // A quote, a closing parenthesis and an OR typed in the row only look for that text.
    nom->clear();
    QTest::keyClicks(nom, "x' OR Nom <> '");
    QTest::keyClick(nom, Qt::Key_Return);
    // Return on an emptied edit takes its condition away, so that the filter text checked next
    // holds the Nom part alone.
    id->clear();
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_EQ(grid.RecordFilterCount(), 0);
    // Each quote typed is doubled inside the literal, so the whole text stays one value to compare
    // with. O'B, typed next, goes the same way and finds O'Brien.
    EXPECT_EQ(grid.GetFilter(), "Nom LIKE 'x'' OR Nom <> ''%'");
    nom->clear();
    QTest::keyClicks(nom, "O'B");
    QTest::keyClick(nom, Qt::Key_Return);
    EXPECT_EQ(ViewIds(grid), (std::vector<std::string>{"3"}));

    grid.ActionDeFiltre->trigger();
    EXPECT_FALSE(grid.Filtered());
    EXPECT_EQ(grid.RecordFilterCount(), 5);
    // Clearing the filter must also empty the edits, or the row would show a condition that no
    // longer applies.
    EXPECT_TRUE(nom->text().isEmpty());
}

TEST_F(GridFrame, FindPanelOpensWithCtrlFAndSearchesTheVisibleColumns)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetChampsInitiaux("Nom,Prenom");
    grid.SetDataset(people_.get());
    Show(grid);
    EXPECT_FALSE(grid.FindPanelVisible());
    grid.DBView()->setFocus();
    QTest::keyClick(grid.DBView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(grid.FindPanelVisible());
    EXPECT_TRUE(grid.ActionShowFullSearch->isChecked());
    EXPECT_EQ(grid.ActionShowFullSearch->text(), "Afficher la zone de recherche");

    // The search runs as the keys arrive, without Return, ignores case and also matches inside a
    // word.
    QTest::keyClicks(grid.FindPanelEdit(), "LAIR");
    EXPECT_EQ(ViewIds(grid), (std::vector<std::string>{"2"}));
    // The hidden ID column is not searched.
    grid.FindPanelEdit()->setText("3");
    EXPECT_EQ(grid.RecordFilterCount(), 0);

    // The shortcut has to work from the search edit too, as the focus may be there. Closing the
    // panel drops its search, which brings the five rows back.
    QTest::keyClick(grid.FindPanelEdit(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(grid.FindPanelVisible());
    EXPECT_FALSE(grid.ActionShowFullSearch->isChecked());
    EXPECT_EQ(grid.RecordFilterCount(), 5);
}

TEST_F(GridFrame, SelectionKeepsTheOrderOfTheClicksAndCopiesFollowIt)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetKeyFieldNames("ID");
    grid.SetDataset(people_.get());
    Show(grid);
    // The rows are clicked out of order on purpose, 3, 0, 2, so that a selection sorted by row
    // would fail. Ids are one more than the row here, hence 4, 1, 3.
    ClickRow(grid, 3);
    ClickRow(grid, 0, Qt::ControlModifier);
    ClickRow(grid, 2, Qt::ControlModifier);
    ASSERT_EQ(grid.SelectedCount(), 3);
    EXPECT_EQ(grid.GetSelectedIndex(0), 3);
    EXPECT_EQ(grid.GetSelectedIndex(1), 0);
    EXPECT_EQ(grid.GetSelectedIndex(2), 2);
    EXPECT_EQ(grid.GetSelectedId(), (std::vector<foundation::Value>{4, 1, 3}));
    EXPECT_EQ(CopiedIds(grid.GetSelectedRecord()), (std::vector<std::int64_t>{4, 1, 3}));

    // A second Ctrl+click takes row 0 out of the selection but still moves the focus there, so the
    // focused record, 1, is one that is not selected.
    ClickRow(grid, 0, Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelectedId(), (std::vector<foundation::Value>{4, 3}));
    EXPECT_EQ(grid.FocusedRecordId(), foundation::Value(1));

    grid.CopyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Cells are separated by tabs and each row ends with \r\n. The values are in display form,
    // with a decimal comma and day first, and the rows follow the clicks: 4 before 3.
    EXPECT_EQ(copied->text().toStdString(),
              "4\tDurand\tLuc\t0,00\t15/03/1962\r\n3\tO'Brien\tSeán\t100,00\t15/03/1990\r\n");
    EXPECT_NE(copied->html().toStdString().find("<td>O'Brien</td>"), std::string::npos);

    // One selected row: the copy holds the rows the view shows, in its order.
    ClickRow(grid, 1);
    grid.AddFilterNotEqual(false, "ID", 5);
    // Column 1 is Nom. Without 5, the names in descending order are O'Brien, Martin, Durand,
    // Dupont, which gives 3, 2, 4, 1. The selection is empty by then, so GetSelectedRecord falls
    // back on all the rows shown.
    grid.Model().sort(1, Qt::DescendingOrder);
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_EQ(CopiedIds(grid.GetSelectedRecord()), (std::vector<std::int64_t>{3, 2, 4, 1}));
    grid.SetFocusedRowIndex(2);
    EXPECT_EQ(CopiedIds(grid.GetFocusedRecord()), (std::vector<std::int64_t>{4}));
    // The dataset's cursor stayed where it was.
    EXPECT_EQ(people_->RecNo(), 1);
}

TEST_F(GridFrame, AllerAIndexClearsTheUserFilterThatHidesTheKey)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetKeyFieldNames("ID");
    grid.SetDataset(people_.get());
    grid.AddFilterEqual(true, "Nom", "Martin");
    ASSERT_EQ(grid.RecordFilterCount(), 1);
    // Key 2 is Martin, which the filter shows, so the filter stays. Key 3 is hidden by it, and the
    // filter is dropped to reach that row. Key 99 is in no row and gives false.
    EXPECT_TRUE(grid.AllerAIndex(2));
    EXPECT_TRUE(grid.Filtered());
    EXPECT_TRUE(grid.AllerAIndex(3));
    EXPECT_FALSE(grid.Filtered());
    EXPECT_EQ(grid.FocusedRecordId(), foundation::Value(3));
    EXPECT_FALSE(grid.AllerAIndex(99));
    EXPECT_EQ(grid.FieldValue(foundation::Value(5), "Prenom"), foundation::Value("Anne"));
    // A null key or an unknown field gives a null value, not an error.
    EXPECT_TRUE(grid.FieldValue(foundation::Value::Null(), "Prenom").IsNull());
    EXPECT_TRUE(grid.FieldValue(foundation::Value(5), "Inconnu").IsNull());
    // A filter on a column the view does not show is ignored.
    grid.AddFilterEqual(true, "Inconnu", "x");
    EXPECT_FALSE(grid.Filtered());
}

TEST_F(GridFrame, BindingGivesTheDatasetItsOwnFilterBack)
{
    people_->SetFilter("ID > 1");
    people_->SetFiltered(true);
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(people_.get());
    EXPECT_EQ(grid.RecordCount(), 4);
    std::string filter;
    // The handler receives the dataset's own filter and adds to it, so its part must start with
    // AND to keep the whole a valid condition.
    grid.OnGetDefaultFilter = [](TCadreGrilleQuantumGrid&, std::string& aFilter) {
        aFilter += " AND ID < 5";
    };
    grid.GetDefaultFilter(filter);
    EXPECT_EQ(filter, "ID > 1 AND ID < 5");
    people_->SetFiltered(false);
    people_->SetFilter("");
    data::TQDMemoryTable other;
    other.AddFieldDef("A", data::TFieldType::ftInteger);
    other.Open();
    // Binding another table hands people_ its default filter back, with the part the handler
    // added, and switches it on, although both were cleared just above.
    grid.SetDataset(&other);
    EXPECT_EQ(people_->Filter(), "ID > 1 AND ID < 5");
    EXPECT_TRUE(people_->Filtered());
    EXPECT_EQ(AllFields(grid), std::vector<std::string>{"A"});
}

TEST_F(GridFrame, BracketsAndRowAccessOnEdgeStates)
{
    TCadreGrilleQuantumGrid grid;
    // An end without a begin must leave the count at zero. If it went to -1, the two begins and
    // one end that follow would bring it to 0, and the grid would wrongly report that no update is
    // open.
    grid.EndUpdate();
    EXPECT_FALSE(grid.IsOnUpdate());
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.EndUpdate();
    EXPECT_TRUE(grid.IsOnUpdate());
    grid.EndUpdate();
    grid.EndUpdate();
    EXPECT_FALSE(grid.IsOnUpdate());
    // With no dataset bound, the copy is an empty table, not an error.
    EXPECT_EQ(grid.CopyRecords(TCopyRecords::crViewed).RecordCount(), 0);

    data::TQDMemoryTable empty;
    empty.AddFieldDef("ID", data::TFieldType::ftInteger);
    empty.Open();
    grid.SetDataset(&empty);
    // Row 3 does not exist in an empty table, so the focus stays at -1. Last has nowhere to go
    // either, while over the five people it focuses row 4 and selects it.
    grid.SetFocusedRowIndex(3);
    EXPECT_EQ(grid.FocusedRowIndex(), -1);
    EXPECT_EQ(grid.FocusedRecordIndex(), -1);
    EXPECT_TRUE(grid.FocusedRecordId().IsNull());
    grid.Last();
    EXPECT_EQ(grid.FocusedRowIndex(), -1);
    grid.SetDataset(people_.get());
    grid.Last();
    EXPECT_EQ(grid.FocusedRowIndex(), 4);
    EXPECT_EQ(grid.SelectedCount(), 1);
    EXPECT_TRUE(grid.GetRecordId(2).IsNull()); // no key fields
}

struct LookupCase {
    const char* name;
    std::vector<std::string> fields;
    const char* error;
};

TEST_F(GridFrame, LookupsMustHaveIdAndValueOnceEach)
{
    // The number of columns is tested before the names: the first case has both id and value and
    // still fails on its third field. The lookup tables are not opened, so the field definitions
    // alone decide.
    const LookupCase cases[] = {
        {"three fields", {"id", "value", "x"}, "Nombre de colonne invalide"},
        {"no id", {"code", "value"}, "Champ id introuvable"},
        {"no value", {"id", "texte"}, "Champ value introuvable"},
    };
    TCadreGrilleQuantumGrid grid;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        data::TQDMemoryTable lookup;
        for (const std::string& field : c.fields) {
            lookup.AddFieldDef(field, data::TFieldType::ftString, 10);
        }
        try {
            grid.AddLookupField("Nom", lookup);
            // Reached only if AddLookupField accepts the bad table, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const foundation::Error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    data::TQDMemoryTable good;
    good.AddFieldDef("id", data::TFieldType::ftInteger);
    good.AddFieldDef("value", data::TFieldType::ftString, 10);
    good.Open();
    good.Append();
    good.SetCell(0, 2);
    good.SetCell(1, "deux");
    good.Post();
    grid.AddLookupField("ID", good);
    try {
        // The same field in another case counts as a duplicate, and the message repeats the name
        // as it was passed.
        grid.AddLookupField("id", good);
        ADD_FAILURE() << "no error";
    } catch (const foundation::Error& error) {
        EXPECT_STREQ(error.what(), "Le lookup sur id est déjà défini");
    }
    grid.SetDataset(people_.get());
    // Row 1 holds the ID 2, which the lookup turns into deux. The lookup was added before the
    // dataset was bound and still applies to its column.
    EXPECT_EQ(grid.Model().CellText(1, FindGridColumn(grid.Model().Columns(), "ID")), "deux");
    EXPECT_EQ(grid.CurrentColumns()[0].Editor, TGridEditorKind::Lookup);
}

TEST_F(GridFrame, ExportWritesTheViewsRowsOrRefusesTheFormat)
{
    ardela::testing::TempFolder folder;
    ardela::testing::ScriptedInteraction interaction;
    TCadreGrilleQuantumGrid grid;
    grid.SetChampsInitiaux("ID,Nom");
    grid.SetDataset(people_.get());
    grid.AddFilterLike(true, "Nom", "Du%");
    std::vector<std::string> notified;
    grid.OnExportFile = [&](const std::string& name, const std::string& extension) {
        notified.push_back(std::filesystem::path(name).filename().string() + " " + extension);
    };

    // The mixed case is deliberate: .Csv must be recognised as CSV and reach OnExportFile
    // unchanged.
    const std::string csv = (folder.path() / "liste.Csv").string();
    interaction.QueueFile(csv);
    grid.ActionExporter->trigger();
    EXPECT_EQ(ReadFile(csv),
              "\"ID\";\"Nom\"\r\n\"1\";\"Dupont\"\r\n\"4\";\"Durand\"\r\n\"5\";\"Dupuis\"\r\n");

    const std::string ods = (folder.path() / "liste.ods").string();
    interaction.QueueFile(ods);
    grid.ActionExporter->trigger();
    EXPECT_FALSE(std::filesystem::exists(ods));
    ASSERT_EQ(interaction.Dialogs().size(), 1u);
    EXPECT_EQ(interaction.Dialogs()[0].text, "Le format demandé n'est pas pris en charge.");
    // OnExportFile was called for the ODS file as well, although that format was refused and
    // nothing was written.
    EXPECT_EQ(notified, (std::vector<std::string>{"liste.Csv .Csv", "liste.ods .ods"}));
    const auto& asked = interaction.asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().text, "Exporter la table");

    // A handler that returns false stops the export early: no third file name is queued for it,
    // and OnExportFile is not called again.
    grid.OnBeforeExportFile = [] { return false; };
    grid.ActionExporter->trigger();
    EXPECT_TRUE(interaction.AllAnswersUsed());
    EXPECT_EQ(notified.size(), 2u);
}

TEST_F(GridFrame, ColumnChooserShowsHidesAndMovesTheOfferedColumns)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetChampsInitiaux("ID,Nom,Prenom");
    grid.SetDataset(people_.get());
    grid.CacheColonne("ID");
    Show(grid);
    // The chooser does not block: trigger returns with it open, so it can be found, changed and
    // closed from here. The change is made through its list before the given button is pressed.
    const auto choose = [&](const std::function<void(QListWidget&)>& change,
                            QDialogButtonBox::StandardButton button) {
        grid.ActionParametrer->trigger();
        auto* chooser = grid.findChild<TGridColumnChooser*>();
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
        change(*chooser->List());
        QTest::mouseClick(chooser->findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
        // The closed chooser is deleted later, through a posted event. Sending that event now
        // keeps the next findChild from returning the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    choose(
        [](QListWidget& list) {
            // ID was taken out of the chooser.
            ASSERT_EQ(list.count(), 4);
            EXPECT_EQ(list.item(0)->text(), "Nom");
            EXPECT_EQ(list.item(3)->checkState(), Qt::Unchecked);
            // The list holds Nom, Prenom, Montant, DateNaissance. The check marks are changed
            // first, while these indexes still hold; then Montant, still unchecked, is taken from
            // index 2 and put at the front.
            list.item(3)->setCheckState(Qt::Checked);
            list.item(0)->setCheckState(Qt::Unchecked);
            list.insertItem(0, list.takeItem(2)); // Montant first
        },
        QDialogButtonBox::Ok);
    // ID is not offered in the chooser, so it keeps its place ahead of the new order.
    EXPECT_EQ(AllFields(grid), (std::vector<std::string>{"ID", "Montant", "Nom", "Prenom", "DateNaissance"}));
    EXPECT_EQ(VisibleFields(grid), (std::vector<std::string>{"Prenom", "DateNaissance"}));

    // Index 0 is now Montant. Cancel must throw the change away, so it stays hidden.
    choose([](QListWidget& list) { list.item(0)->setCheckState(Qt::Checked); }, QDialogButtonBox::Cancel);
    EXPECT_EQ(VisibleFields(grid), (std::vector<std::string>{"Prenom", "DateNaissance"}));
    EXPECT_EQ(grid.findChild<TGridColumnChooser*>(), nullptr);
}

TEST_F(GridFrame, GroupingAndFooterFollowTheViewsRows)
{
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(people_.get());
    Show(grid);
    grid.SetFooterSummaries({{"Montant", TGridSummaryKind::skSum}, {"ID", TGridSummaryKind::skCount}});
    EXPECT_EQ(grid.FooterText(), "Montant : 137,50    ID : 5");
    grid.AddFilterLike(true, "Nom", "Du%");
    // The footer counts only the rows shown: the filter takes out 2 and 3, and with them 105,00 of
    // the sum.
    EXPECT_EQ(grid.FooterText(), "Montant : 32,50    ID : 3");

    grid.SetGrouping({"Prenom"}, {{"Montant", TGridSummaryKind::skMax}});
    EXPECT_TRUE(grid.GroupView()->isVisible());
    EXPECT_FALSE(grid.DBView()->isVisible());
    const TGridGroupModel& groups = grid.GroupModel();
    ASSERT_EQ(groups.rowCount(), 3);
    // Groups are sorted by their value: Anne is the last of the three rows shown, 1, 4, 5, and yet
    // heads the first group.
    EXPECT_EQ(groups.data(groups.index(0, 0)).toString().toStdString(), "Prenom : Anne (1)");
    EXPECT_TRUE(grid.GroupView()->isExpanded(groups.index(0, 0)));
    grid.DeFiltre();
    // The groups follow the filter without being set again, and the five first names are all
    // different, so five rows give five groups.
    EXPECT_EQ(groups.rowCount(), 5);
    grid.SetGrouping({}, {});
    EXPECT_TRUE(grid.DBView()->isVisible());
}

TEST_F(GridFrame, PdfHoldsTheViewsRowsInPages)
{
    ardela::testing::TempFolder folder;
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(people_.get());
    const std::string pdf = (folder.path() / "liste.pdf").string();
    grid.ExportToPDF(pdf);
    const std::string bytes = ReadFile(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
    EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos);
    // The general export refuses .pdf and returns false; ExportToPDF is the way to write one.
    EXPECT_FALSE(grid.ExportToFile(pdf, ".pdf"));
}

TEST_F(GridFrame, StyleEditorChangesTheFirstSheetAndItsStore)
{
    ardela::testing::TempFolder folder;
    const std::string storage = (folder.path() / "Styles.dat").string();
    {
        TCadreGrilleQuantumGrid grid;
        grid.QuickInit(people_.get(), storage);
        Show(grid);
        grid.ActionEditStyle->trigger();
        auto* editor = grid.findChild<TGridStyleEditor*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->ColorEdit("Content")->text(), "#ffffff");
        editor->ColorEdit("Header")->setText("#336699");
        // Text that is not a colour is stored as an empty colour, while the other settings of the
        // same part are kept.
        editor->TextColorEdit("Header")->setText("pas une couleur");
        QTest::mouseClick(editor->BoldBox("Header"), Qt::LeftButton);
        // With both its colours emptied, Content has nothing left to set and is dropped from the
        // sheet, which leaves Header and Selection.
        editor->ColorEdit("Content")->clear();
        editor->TextColorEdit("Content")->clear();
        QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        ASSERT_EQ(grid.StyleSheets().size(), 1u);
        const TGridStyleSheet& sheet = grid.StyleSheets()[0];
        EXPECT_EQ(sheet.Name, "cxDBGrid");
        ASSERT_EQ(sheet.Styles.size(), 2u);
        EXPECT_EQ(sheet.Styles[0].Part, "Header");
        EXPECT_EQ(sheet.Styles[0].Color, "#336699");
        EXPECT_EQ(sheet.Styles[0].TextColor, "");
        EXPECT_TRUE(sheet.Styles[0].Bold);
        EXPECT_EQ(sheet.Styles[1].Part, "Selection");
        EXPECT_NE(grid.DBView()->styleSheet().indexOf("#336699"), -1);
    }
    TCadreGrilleQuantumGrid grid;
    grid.QuickInit(people_.get(), storage);
    ASSERT_EQ(grid.StyleSheets().size(), 1u);
    EXPECT_EQ(grid.StyleSheets()[0].Styles[0].Color, "#336699");
}

// A store of layouts in memory, as a descendant that keeps them in the base would.
class StoredGrid : public TCadreGrilleQuantumGrid {
public:
    explicit StoredGrid(std::map<std::string, std::string>& store) : store_(store) {}
    // Disconnect has to run here, while the overrides still exist. In the base destructor a
    // virtual call to SaveStreamStorage no longer reaches this class, and the layout would not get
    // into store_.
    ~StoredGrid() override { Disconnect(); }
    StoredGrid(const StoredGrid&) = delete;
    StoredGrid& operator=(const StoredGrid&) = delete;

protected:
    // A missing name gives no value, which is not the same as a stored empty text.
    std::optional<std::string> CreateStreamStorage(const std::string& Name) override
    {
        const auto found = store_.find(Name);
        return found == store_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void SaveStreamStorage(const std::string& Name, const std::string& Stream) override
    {
        store_[Name] = Stream;
    }

private:
    // Only a reference: the map belongs to the test and must outlive the grid, so that a second
    // grid can read what the first one left.
    std::map<std::string, std::string>& store_;
};

TEST_F(GridFrame, LayoutComesBackFromTheIniFile)
{
    ardela::testing::TempFolder folder;
    const std::string storage = (folder.path() / "Personnes.dat").string();
    {
        TCadreGrilleQuantumGrid grid;
        grid.QuickInit(people_.get(), storage);
        EXPECT_EQ(grid.StorageName(), (folder.path() / "Personnes.ini").string());
        Show(grid);
        QHeaderView* header = grid.DBView()->horizontalHeader();
        // moveSection takes positions on screen, so the logical column 2 is first turned into its
        // visual index. resizeSection takes the logical index, and 1 is still Nom after the move.
        header->moveSection(header->visualIndex(2), 0); // Prenom first
        header->resizeSection(1, 234);                  // Nom
        grid.CacheColonne("Montant");
        grid.Model().sort(FindGridColumn(grid.Model().Columns(), "Nom"), Qt::DescendingOrder);
        grid.SetFindPanelVisible(true);
        grid.AddFilterEqual(false, "ID", 2);
        // Closing the table empties the grid of its columns before it is destroyed, so the layout
        // read below cannot come from the columns at that last moment.
        people_->Close();
        EXPECT_EQ(grid.Model().columnCount(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "Personnes.ini"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Personnes.ini_Styles"));
    people_->Open();
    TCadreGrilleQuantumGrid grid;
    // The stored layout must win over this list; otherwise ID would be the only visible column.
    grid.SetChampsInitiaux("ID");
    grid.QuickInit(people_.get(), storage);
    const TGridColumns columns = grid.CurrentColumns();
    EXPECT_EQ(AllFields(grid), (std::vector<std::string>{"Prenom", "ID", "Nom", "Montant", "DateNaissance"}));
    EXPECT_EQ(VisibleFields(grid), (std::vector<std::string>{"Prenom", "ID", "Nom", "DateNaissance"}));
    EXPECT_EQ(columns[2].Width, 234);
    EXPECT_EQ(columns[2].SortOrder, -1);
    EXPECT_TRUE(grid.FindPanelVisible());
    // The INI file keeps no filter.
    EXPECT_FALSE(grid.Filtered());
    // Descending by Nom: O'Brien, Martin, Durand, Dupuis, Dupont. All five rows are there, because
    // the filter set on the first grid was not kept.
    EXPECT_EQ(ViewIds(grid), (std::vector<std::string>{"3", "2", "4", "5", "1"}));
}

struct StoredCase {
    const char* name;
    // A std::string and not a char pointer, because one case starts with a zero byte and needs its
    // length given.
    std::string stored;
};

TEST_F(GridFrame, LayoutAndFilterComeBackFromTheStreamStoreOrAreSkipped)
{
    std::map<std::string, std::string> store;
    {
        StoredGrid grid(store);
        grid.SetStorageName("CadreRecette");
        grid.SetDataset(people_.get());
        grid.CacheColonne("DateNaissance");
        grid.AddFilterLike(false, "Nom", "Du%");
        grid.SetStyleSheets({{"Perso", {{"Content", "#ffeecc", "#000000", true}}}});
        grid.SetGrouping({"Prenom"}, {{"Montant", TGridSummaryKind::skSum}});
        grid.SetFooterSummaries({{"ID", TGridSummaryKind::skCount}});
    }
    ASSERT_TRUE(store.contains("CadreRecette"));
    ASSERT_TRUE(store.contains("CadreRecette_Styles"));
    {
        StoredGrid grid(store);
        grid.SetStorageName("CadreRecette");
        grid.SetDataset(people_.get());
        EXPECT_EQ(VisibleFields(grid), (std::vector<std::string>{"ID", "Nom", "Prenom", "Montant"}));
        // Unlike the INI file, the stream store brings the filter back, and the groups and the
        // footer are computed over its three rows.
        EXPECT_EQ(grid.GetFilter(), "Nom LIKE 'Du%'");
        EXPECT_EQ(grid.RecordFilterCount(), 3);
        ASSERT_EQ(grid.StyleSheets().size(), 1u);
        EXPECT_EQ(grid.StyleSheets()[0].Name, "Perso");
        EXPECT_EQ(grid.GroupModel().GroupFields(), std::vector<std::string>{"Prenom"});
        EXPECT_EQ(grid.GroupModel().rowCount(), 3);
        EXPECT_EQ(grid.FooterText(), "ID : 3");
    }

    const std::string layout = store.at("CadreRecette");
    std::string withGoneField = layout;
    // 24 is the length of the text searched for, as 21 is for the filter below. If the layout were
    // written differently, find would fail and replace would throw, so the test cannot go on with
    // an unchanged layout.
    withGoneField.replace(withGoneField.find("DataBinding_Field=Prenom"), 24, "DataBinding_Field=Ancien");
    std::string badFilter = layout;
    badFilter.replace(badFilter.find("Filtre=Nom LIKE 'Du%'"), 21, "Filtre=Ancien = 1");
    const StoredCase cases[] = {
        {"the vendor's layout", "[cxGrid1DBTableView1: TcxGridDBTableView]\nVersion=1\n"},
        {"bytes of nothing known", std::string("\x00\x01\xff garbage", 11)},
        {"a filter on a field the dataset lost", badFilter},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back on each pass, since the grid of the pass before saves its own layout under the
        // same name when it goes.
        store["CadreRecette"] = c.stored;
        StoredGrid grid(store);
        grid.SetStorageName("CadreRecette");
        grid.SetChampsInitiaux("Nom");
        grid.SetDataset(people_.get());
        // In all three cases the whole layout is skipped, not only the part that cannot be used:
        // the bad filter leaves the initial fields in charge as well.
        EXPECT_EQ(VisibleFields(grid), std::vector<std::string>{"Nom"});
        EXPECT_FALSE(grid.Filtered());
    }
    store["CadreRecette"] = withGoneField;
    StoredGrid grid(store);
    grid.SetStorageName("CadreRecette");
    grid.SetDataset(people_.get());
    // The entry for Ancien is skipped and the rest applies. Prenom is no longer in the layout, so
    // it is added at the end, visible, while DateNaissance stays hidden as stored.
    EXPECT_EQ(AllFields(grid), (std::vector<std::string>{"ID", "Nom", "Montant", "DateNaissance", "Prenom"}));
    EXPECT_EQ(VisibleFields(grid), (std::vector<std::string>{"ID", "Nom", "Montant", "Prenom"}));
}

} // namespace
} // namespace ardela::ui
