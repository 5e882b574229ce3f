/*
 * Previews the forecast between two dates as a grid and as a chart of running totals. Recharge is
 * the centre: it reads the dates and the check box, computes detail, then sums from the detail,
 * then running totals from the sums, and feeds both tabs from the results. The constructor calls
 * it once and the "Recharge" button repeats it. Exporte writes out what the grid holds, so a
 * changed date shows in the export only after a reload.
 */
#include "ui/accounting/previsualisation_saisie_cyclique.h"

#include "accounting/previsionnel/previsionnel_mensuel.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_dates.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ardela::ui {

namespace {

using foundation::Value;

// The columns of the months: those named "mm-yyyy".
bool EstMois(const std::string& nom)
{
    // "03-2025" passes, while "Libelle", also seven characters long, fails on its third one. The
    // cast is needed because isdigit is undefined for negative char values, which accented letters
    // can give.
    return nom.size() == 7 && nom[2] == '-' && std::isdigit(static_cast<unsigned char>(nom[0])) != 0;
}

const char* const kFormats[] = {".xls", ".xlsx", ".html", ".csv", ".txt"};

void LigneVide(data::TQDMemoryTable& table)
{
    // Posting a row with no field set gives the blank line that separates two blocks of the grid.
    table.Append();
    table.Post();
}

} // namespace

TPrevisualisationSaisieCyclique::TPrevisualisationSaisieCyclique(session::IBaseComptable& Base,
                                                                 QWidget* parent)
    : QDialog(parent), FBase(Base)
{
    setObjectName(QStringLiteral("PrevisualisationSaisieCyclique"));
    setWindowTitle(QStringLiteral("Création des saisies à partir du prévisionnel"));
    resize(1100, 650);
    auto* disposition = new QVBoxLayout(this);
    auto* haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Préparer la visualisation sur la période du:"), this));
    Debut = new QDateEdit(this);
    Fin = new QDateEdit(this);
    for (auto* champ : {Debut, Fin}) {
        champ->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        champ->setCalendarPopup(true);
    }
    haut->addWidget(Debut);
    haut->addWidget(new QLabel(QStringLiteral("au"), this));
    haut->addWidget(Fin);
    Realise = new QCheckBox(QStringLiteral("Prendre en compte le réalisé"), this);
    Realise->setChecked(true);
    haut->addWidget(Realise);
    auto* recharge = new QPushButton(QStringLiteral("Recharge"), this);
    auto* exporter = new QPushButton(QStringLiteral("Exporter"), this);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    haut->addWidget(recharge);
    haut->addWidget(exporter);
    haut->addStretch(1);
    haut->addWidget(fermer);
    disposition->addLayout(haut);
    Pages = new QTabWidget(this);
    auto* donnees = new QWidget(Pages);
    (new QVBoxLayout(donnees))->setContentsMargins(0, 0, 0, 0);
    Pages->addTab(donnees, QStringLiteral("Données"));
    Graphique = new QChartView(Pages);
    Graphique->setRenderHint(QPainter::Antialiasing);
    Pages->addTab(Graphique, QStringLiteral("Graphique"));
    disposition->addWidget(Pages, 1);
    FCadreGrille = new TCadreGrille_ArDeLaFC(&Base, donnees);
    donnees->layout()->addWidget(FCadreGrille);

    // from the first day of this month to the end of the year
    const QDate aujourdhui = QDate::currentDate();
    // Both dates must be set before the first Recharge at the end of this constructor, which reads
    // them.
    Debut->setDate(QDate(aujourdhui.year(), aujourdhui.month(), 1));
    Fin->setDate(VersQDate(Base.FinExercice()));
    connect(recharge, &QPushButton::clicked, this, Guarded([this] { Recharge(); }));
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(exporter, &QPushButton::clicked, this, Guarded([this] {
                const auto fichier = foundation::Interaction().ChooseFile(
                    {foundation::FileChoiceRequest::Mode::Save,
                     "Exporter la table",
                     "Fichier Excel (Microsoft Excel 97-2003)|*.xls|Fichier Excel (Microsoft Excel 2007 et "
                     "suivant)|*.xlsx|Fichier HTML|*.html|Fichier CSV|*.csv|Fichier Texte|*.txt",
                     {},
                     {}});
                // No file name means the user cancelled the choice: nothing is exported and no
                // message appears.
                if (fichier && !Exporte(*fichier)) {
                    foundation::Interaction().MessageDialog(
                        {"Le format demandé n'est pas pris en charge.", foundation::DialogType::Information});
                }
            }));
    // Comes last because it uses the date fields, the check box, the grid and the chart view
    // created above.
    Recharge();
}

TPrevisualisationSaisieCyclique::~TPrevisualisationSaisieCyclique()
{
    // Deleted by hand because the grid points into table_. Members are released before QDialog
    // deletes its child widgets, so without this line the grid would still exist after its table
    // had gone. Deleting a child also takes it off its parent's list, so it is not deleted twice.
    delete FCadreGrille;
}

void TPrevisualisationSaisieCyclique::CreationSaisiePrevisionelle(session::IBaseComptable& Base,
                                                                  QWidget* parent)
{
    TPrevisualisationSaisieCyclique fenetre(Base, parent);
    fenetre.exec();
}

void TPrevisualisationSaisieCyclique::Recharge()
{
    std::unique_ptr<data::TQDMemoryTable> detail;
    std::unique_ptr<data::TQDMemoryTable> sommes;
    std::unique_ptr<data::TQDMemoryTable> cumuls;
    // The three steps form a chain, each reading the table made by the one before, so their order
    // cannot change.
    accounting::InitTQDMemoryTablePrevisionnel_Detail(
        FBase, VersTDateTime(Debut->date()), VersTDateTime(Fin->date()), Realise->isChecked(), detail);
    accounting::InitTQDMemoryTablePrevisionnel_Sum(*detail, sommes);
    accounting::InitTQDMemoryTablePrevisionnel_Cumul(*sommes, cumuls);
    auto table = std::make_unique<data::TQDMemoryTable>();
    // The grid's table takes its columns from the detail, then receives detail, blank line, sums,
    // blank line and running totals, in that order from top to bottom.
    table->CreateTableAs(*detail);
    table->LoadDataFromDataSet(*detail);
    LigneVide(*table);
    table->LoadDataFromDataSet(*sommes);
    LigneVide(*table);
    table->LoadDataFromDataSet(*cumuls);
    // The grid must let go of the old table before the assignment below destroys it.
    FCadreGrille->SetDataset(nullptr);
    table_ = std::move(table);
    FCadreGrille->Connect("Previsionnel", table_.get(), "PrevisualisationSaisieCyclique", false);
    FCadreGrille->AdaptationAutoDesColonnes();

    // the running totals of receipts and expenses, month by month
    auto* chart = new QChart;
    auto* recettes = new QLineSeries(chart);
    recettes->setName(QStringLiteral("Recettes"));
    auto* depenses = new QLineSeries(chart);
    depenses->setName(QStringLiteral("Dépenses"));
    // Row 0 of the running totals feeds the receipts and row 1 the expenses. With fewer than two
    // rows both series stay empty and the chart shows no curve.
    if (cumuls->RecordCount() >= 2) {
        for (int f = 0; f < cumuls->FieldCount(); ++f) {
            const std::string nom = cumuls->FieldDefs()[static_cast<std::size_t>(f)].Name;
            if (!EstMois(nom)) {
                continue;
            }
            const QDate mois(std::stoi(nom.substr(3)), std::stoi(nom.substr(0, 2)), 1);
            // A running total is complete at the end of its month, so the point goes on the last
            // day at 23:59. For "02-2024", the first of February plus one month minus one day
            // gives 29 February 2024.
            const qreal x = QDateTime(mois.addMonths(1).addDays(-1), QTime(23, 59)).toMSecsSinceEpoch();
            recettes->append(x, cumuls->CellAt(0, f).ToMoneyOr({}).ToDouble());
            depenses->append(x, cumuls->CellAt(1, f).ToMoneyOr({}).ToDouble());
        }
    }
    // The series have to belong to the chart before attachAxis can link them to its axes.
    chart->addSeries(recettes);
    chart->addSeries(depenses);
    auto* axeX = new QDateTimeAxis(chart);
    axeX->setFormat(QStringLiteral("MM-yyyy"));
    auto* axeY = new QValueAxis(chart);
    chart->addAxis(axeX, Qt::AlignBottom);
    chart->addAxis(axeY, Qt::AlignLeft);
    for (auto* serie : {recettes, depenses}) {
        serie->attachAxis(axeX);
        serie->attachAxis(axeY);
    }
    // setChart gives the previous chart back to the caller, so it is kept here and deleted once
    // the view has the new one.
    QChart* ancien = Graphique->chart();
    Graphique->setChart(chart);
    delete ancien;
}

int TPrevisualisationSaisieCyclique::NombrePoints() const
{
    int points = 0;
    for (auto* serie : Graphique->chart()->series()) {
        // The cast holds because Recharge puts only QLineSeries in the chart. Both curves are
        // counted: three month columns give six points.
        points += static_cast<int>(static_cast<QLineSeries*>(serie)->count());
    }
    return points;
}

bool TPrevisualisationSaisieCyclique::Exporte(const std::string& Fichier)
{
    std::string extension = std::filesystem::path(Fichier).extension().string();
    // Only the format defaults to .xlsx; the file name itself is passed on without an extension
    // added.
    if (extension.empty()) {
        extension = ".xlsx";
    }
    // an unknown format is told before the purpose of the export is asked
    const bool connue = std::any_of(std::begin(kFormats), std::end(kFormats), [&](const char* format) {
        return foundation::SameText(extension, format);
    });
    // For an extension missing from kFormats, such as ".ods", the grid is not called at all and
    // the result is false.
    return connue && FCadreGrille->ExportToFile(Fichier, extension);
}

} // namespace ardela::ui
