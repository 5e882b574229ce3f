// The grid's model over a 100,000-row memory table against SQLite ":memory:" on the same rows:
// sort by one column, the filter row's condition, and the rows read to paint the first screen.
#include "data/connection/qd_memory_table.h"
#include "data/sql/sqlite_database.h"
#include "ui/widgets/grid_dataset_model.h"
#include "ui/widgets/grid_view_filter.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ardela;

constexpr int kRows = 100'000;
const char* const kNoms[] = {"Martin", "Bernard", "Dubois",   "Thomas", "Robert",  "Richard",  "Petit",
                             "Durand", "Leroy",   "Moreau",   "Simon",  "Laurent", "Lefebvre", "Michel",
                             "Garcia", "David",   "Bertrand", "Roux",   "Vincent", "Fournier"};
const char* const kVilles[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nantes", "Lille", "Rennes"};

struct Row {
    int id;
    std::string nom;
    std::string ville;
    int age;
};

// Made at the first call and then shared, so the memory table and the SQLite base hold the same
// rows. The fixed seed gives the same rows in each run of the program too.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        std::uint64_t seed = 42;
        // A linear congruential generator: the unsigned product wraps modulo 2^64, which the
        // language defines. The shift keeps the upper 31 bits, because the low bits of such a
        // generator repeat after short periods.
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<unsigned>(seed >> 33);
        };
        for (int i = 1; i <= kRows; ++i) {
            const unsigned r = next();
            // Values in braces are evaluated from left to right, so the draws always fall in the
            // same order: name, number, town, age. The divisors 20 and 7 are the lengths of kNoms
            // and kVilles and must change with them. A draw with r % 20 = 7 gives a name such as
            // "Durand 512".
            made.push_back({i, std::string(kNoms[r % 20]) + " " + std::to_string(next() % 1000),
                            kVilles[next() % 7], static_cast<int>(next() % 100)});
        }
        return made;
    }();
    return rows;
}

// The fields are defined before the table opens, and SetCell counts them from 0 in that order:
// cell 1 is Nom and cell 3 is Age.
std::unique_ptr<data::TQDMemoryTable> Table()
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", data::TFieldType::ftInteger);
    table->AddFieldDef("Nom", data::TFieldType::ftString, 50);
    table->AddFieldDef("Ville", data::TFieldType::ftString, 50);
    table->AddFieldDef("Age", data::TFieldType::ftInteger);
    table->Open();
    table->BeginUpdate();
    for (const Row& row : Rows()) {
        table->Append();
        table->SetCell(0, row.id);
        table->SetCell(1, row.nom);
        table->SetCell(2, row.ville);
        table->SetCell(3, row.age);
        table->Post();
    }
    table->EndUpdate();
    return table;
}

// Fills a memory base through one prepared statement inside one transaction. Nom gets no index, so
// the sort and the filter must work through the rows themselves.
std::unique_ptr<data::SqliteDatabase> Base()
{
    auto db = std::make_unique<data::SqliteDatabase>(":memory:", false);
    db->ExecuteScript("CREATE TABLE Personne (ID INTEGER PRIMARY KEY, Nom TEXT, Ville TEXT, Age INTEGER)");
    db->Begin();
    auto& insert = db->Prepared("INSERT INTO Personne VALUES (?,?,?,?)");
    for (const Row& row : Rows()) {
        // The statement was stepped in the turn before and must be reset before it takes new
        // values.
        insert.Reset();
        insert.Bind(1, static_cast<std::int64_t>(row.id));
        insert.Bind(2, row.nom);
        insert.Bind(3, row.ville);
        insert.Bind(4, static_cast<std::int64_t>(row.age));
        insert.Step();
    }
    db->Commit();
    return db;
}

// The order matters to the sort benchmark, which names its column by position: 1 is Nom.
ui::TGridColumns Columns()
{
    return {{"ID", "ID"}, {"Nom", "Nom"}, {"Ville", "Ville"}, {"Age", "Age"}};
}

void BM_Sort_GridModel(benchmark::State& state)
{
    // The model gets a bare pointer to the table, so the table is declared first and outlives it.
    auto table = Table();
    ui::TGridDataSetModel model;
    model.SetDataSet(table.get());
    model.SetColumns(Columns());
    for (auto _ : state) {
        model.sort(1, Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.RecordIndex(0));
        state.PauseTiming();
        // Column -1 is Qt's way to ask for no sort column. It runs with the clock stopped, so the
        // next timed sort does not start from rows already in order.
        model.sort(-1, Qt::AscendingOrder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Sort_GridModel)->Unit(benchmark::kMillisecond)->Iterations(5);

// SQLite hands out its order only row by row, so the loop steps through all the IDs; their sum
// gives the reads a visible result. The statement is prepared in each run, within the time.
void BM_Sort_SQLite(benchmark::State& state)
{
    auto db = Base();
    for (auto _ : state) {
        data::SqliteStatement statement(db->Handle(), "SELECT ID FROM Personne ORDER BY Nom COLLATE NOCASE");
        std::int64_t sum = 0;
        while (statement.Step()) {
            sum += statement.ColumnInt64(0);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Sort_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);

// The condition the filter row makes when "Dur" is typed in the Nom column.
ui::TGridViewFilter FilterRow()
{
    ui::TGridViewFilter filter;
    // Of the twenty names only Durand begins with "Dur", so about one row in twenty is kept, near
    // 5 000 of the 100 000.
    filter.AddFilter(false, "Nom", ui::TGridFilterOperator::foLike, "Dur%", "Dur");
    return filter;
}

void BM_FilterRow_GridModel(benchmark::State& state)
{
    auto table = Table();
    ui::TGridDataSetModel model;
    model.SetDataSet(table.get());
    model.SetColumns(Columns());
    const ui::TGridViewFilter filter = FilterRow();
    for (auto _ : state) {
        model.SetViewFilter(filter.Root(), {true, false});
        // The SQLite benchmark shows the same counter; equal numbers tell that both conditions
        // keep as many rows.
        state.counters["rows"] = model.rowCount();
        state.PauseTiming();
        // Takes the filter off outside the time, so each timed call starts from the full list.
        model.SetViewFilter(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterRow_GridModel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilterRow_SQLite(benchmark::State& state)
{
    auto db = Base();
    const data::FilterSql where = FilterRow().GetFilterSql({"ID", "Nom", "Ville", "Age"});
    for (auto _ : state) {
        data::SqliteStatement statement(db->Handle(), "SELECT ID FROM Personne WHERE " + where.Sql);
        for (std::size_t i = 0; i < where.Parameters.size(); ++i) {
            // SQLite numbers its parameters from 1 and the vector from 0, so Parameters[0] is
            // bound to 1.
            statement.Bind(static_cast<int>(i + 1), where.Parameters[i].ToText());
        }
        int rows = 0;
        while (statement.Step()) {
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_FilterRow_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows that the model reads to show the first screen of the list.
void BM_FirstPaint_GridModel(benchmark::State& state)
{
    // Qt reads this variable when the application object is made, so it has to be set before. The
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_grid";
    static char* argv[] = {name, nullptr};
    // Widgets need a QApplication, and a process may have only one. It keeps references to argc
    // and argv, which is why these are static as well.
    static QApplication application(argc, argv);
    auto table = Table();
    for (auto _ : state) {
        // A new model and view for each run, so the counters below tell of one first paint. The
        // view is declared after the model and is destroyed before it.
        ui::TGridDataSetModel model;
        model.SetDataSet(table.get());
        model.SetColumns(Columns());
        QTableView view;
        // With precision 0, Qt looks only at the visible area when it fits a section to its
        // contents, so sizing does not read rows off the screen.
        view.horizontalHeader()->setResizeContentsPrecision(0);
        view.verticalHeader()->setResizeContentsPrecision(0);
        view.resize(800, 600);
        view.setModel(&model);
        view.show();
        // Draws the widget into a pixmap at once, so the paint happens here without an event loop.
        benchmark::DoNotOptimize(view.grab());
        state.counters["rows_read"] = model.RowsRead();
        state.counters["cells_read"] = static_cast<double>(model.CellsRead());
    }
}
BENCHMARK(BM_FirstPaint_GridModel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
