/*
 * Lists the exportable entries of a catalogue, describes the selected one and writes its rows to a
 * CSV file, leaving audit records of the export. Connect must come before an export: it sets the
 * base and fills both the visible list and FEntrees, which are tied together by an index stored in
 * each list item. A click on the export button asks for the file and the purpose, gets the rows
 * from Donnees, records the export, writes the file and then records it again with its details.
 * Donnees chooses between a table of the base, a query on the shared query base and tables filled
 * by calculation.
 */
#include "ui/lists/fiche_exporter_table.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/csv/export_csv.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_model.h"
#include "foundation/core/number_text.h"
#include "foundation/messages/interaction.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "members/dons/statistique_cerfa.h"
#include "session/reports/tables_calculees.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"
#include "ui/shell/fabrique_cadres.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace ardela::ui {

namespace {

using foundation::Value;

// These identifiers are matched against the catalogue's through SameText, both in Exportable and
// in Donnees. A new one needs its own branch in Donnees as well as a place in the array below,
// since an identifier without a branch falls through to the yearly monthly-breakdown path at the
// end.
constexpr const char* kVentilationMensuel = "VentilationMensuel";
constexpr const char* kVentilationMensuelTot = "VentilationMensuelTot";
constexpr const char* kStatEvolutionCerfa = "StatEvolutionCerfa";
constexpr const char* kExportCerfaPersonne = "ExportCerfaPersonne";
constexpr const char* kExportCerfaFamille = "ExportCerfaFamille";
// The entries of the computed kinds whose rows the program writes.
constexpr const char* kTablesCalculees[] = {kVentilationMensuel, kVentilationMensuelTot, kStatEvolutionCerfa,
                                            kExportCerfaPersonne, kExportCerfaFamille};

// Looks the name up in the model and returns the model's own spelling, not the caller's text. The
// record properties come back through props as a pointer into the model, so the caller must not
// delete them. A null model is treated like an unknown table and throws.
std::string SqlNameOf(const data::TSQLModel* model, const std::string& nom,
                      const data::TSQLRecordProperties** props)
{
    const int index = model != nullptr ? model->GetTableIndex(nom) : -1;
    if (index < 0) {
        // the identifier of the catalogue is never put in a statement unless the model knows it
        throw foundation::Error("La table " + nom + " n'existe pas dans la base.");
    }
    *props = &model->Props(static_cast<std::size_t>(index));
    return (*props)->SQLTableName();
}

} // namespace

TFicheExporterTable::TFicheExporterTable(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setObjectName("FicheExporterTable");
    resize(520, 360);
    auto* colonnes = new QHBoxLayout(this);
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Liste des tables exportables"), this));
    ListTables = new QListWidget(this);
    ListTables->setObjectName("ListTables");
    // Sorting means that a row number says nothing about the position in FEntrees; Connect stores
    // that position in the item instead.
    ListTables->setSortingEnabled(true);
    gauche->addWidget(ListTables);
    colonnes->addLayout(gauche, 2);

    auto* droite = new QVBoxLayout;
    auto* groupe = new QGroupBox(QString::fromUtf8("Information de la table selectionnée"), this);
    auto* info = new QVBoxLayout(groupe);
    Description = new QPlainTextEdit(groupe);
    Description->setObjectName("Description");
    Description->setReadOnly(true);
    info->addWidget(Description);
    Relation = new QLabel(groupe);
    Relation->setObjectName("Relation");
    Relation->setWordWrap(true);
    info->addWidget(Relation);
    droite->addWidget(groupe, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    BPExporter = new QPushButton(QStringLiteral("Exporter"), this);
    BPExporter->setObjectName("BPExporter");
    boutons->addWidget(BPExporter);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), this);
    fermer->setObjectName("BPFermerFiche");
    boutons->addWidget(fermer);
    droite->addLayout(boutons);
    colonnes->addLayout(droite, 3);

    connect(ListTables, &QListWidget::currentRowChanged, this, Guarded([this] { ListTablesClick(); }));
    connect(BPExporter, &QPushButton::clicked, this, Guarded([this] { BPExporterClick(); }));
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
    // No item exists yet, so this call puts the window in its empty state: export disabled, both
    // texts blank.
    ListTablesClick();
}

TFicheExporterTable::~TFicheExporterTable() = default;

void TFicheExporterTable::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    // The right is tested before the window is built, so without it no catalogue is read and
    // nothing is shown.
    if (!session::TVerifDroit::TestDroitAdmin(Base.Autorisations(), {data::TDroitAdmin::daExportData},
                                              "TEcranArDeLa.AdminExporterTableExecute")) {
        return;
    }
    TFicheExporterTable fiche(parent);
    fiche.Connect(Base);
    fiche.exec();
}

// A plain "table" is accepted whatever its identifier. The types "cerfa" and "tablememoire" pass
// only if the identifier is in kTablesCalculees, so a "cerfa" entry named ExportCerfaFamille
// passes and one with an unlisted name does not. Other types are refused.
bool TFicheExporterTable::Exportable(const TInfoTable& entree)
{
    if (entree.TableType() == "table") {
        return true;
    }
    if (entree.TableType() != "cerfa" && entree.TableType() != "tablememoire") {
        return false;
    }
    return std::any_of(std::begin(kTablesCalculees), std::end(kTablesCalculees),
                       [&entree](const char* nom) { return foundation::SameText(entree.Id(), nom); });
}

void TFicheExporterTable::Connect(session::IBaseComptable& Base)
{
    FBase = &Base;
    // The list is emptied before FEntrees, so no item is left holding an index into an emptied
    // vector. This also lets Connect be called again.
    ListTables->clear();
    FEntrees.clear();
    const foundation::TBloqueFile catalogue = TInfoTable::Catalogue(Base);
    for (const std::string& section : catalogue.ReadSections()) {
        // An entry that cannot be loaded, a view or one marked as not exportable never reaches the
        // list. An entry that passes here may still be refused by Exportable, and is then shown
        // with the button disabled.
        auto entree = TInfoTable::LoadFromBF(&Base, catalogue, section);
        if (!entree || entree->TableType() == "vue" || !entree->CanExport()) {
            continue;
        }
        auto* item = new QListWidgetItem(QString::fromStdString(entree->Nom()));
        // The size before push_back is the index the entry is about to take: the third entry kept
        // carries 2, even if sorting shows it first. It is set before addItem because the item may
        // be sorted into another row on insertion.
        item->setData(Qt::UserRole, static_cast<int>(FEntrees.size()));
        FEntrees.push_back(std::move(entree));
        ListTables->addItem(item);
    }
    ListTables->setCurrentRow(ListTables->count() > 0 ? 0 : -1);
    // every name whole, without scrolling sideways
    ListTables->setMinimumWidth(ListTables->sizeHintForColumn(0) + 2 * ListTables->frameWidth() +
                                ListTables->verticalScrollBar()->sizeHint().width());
    // With an empty list the current row stays at -1 and no change signal comes, so the panel is
    // refreshed explicitly.
    ListTablesClick();
}

// The returned pointer belongs to FEntrees and is valid until the next Connect; it is null when no
// row is current.
const TInfoTable* TFicheExporterTable::Selection() const
{
    const QListWidgetItem* item = ListTables->currentItem();
    if (item == nullptr) {
        return nullptr;
    }
    return FEntrees.at(static_cast<std::size_t>(item->data(Qt::UserRole).toInt())).get();
}

void TFicheExporterTable::ListTablesClick()
{
    const TInfoTable* entree = Selection();
    // an entry whose rows the program does not write is described, not offered
    BPExporter->setEnabled(entree != nullptr && Exportable(*entree));
    Description->setPlainText(entree != nullptr ? QString::fromStdString(entree->Comment()) : QString());
    Relation->setText(entree != nullptr ? QString::fromStdString(entree->Relation()) : QString());
}

// Counts the rows of the sector table: one row or none gives false, two or more give true.
bool TFicheExporterTable::PlusieursSecteurs() const
{
    const auto nombre = FBase->Connection().CreateMemory(
        "SELECT COUNT(*) AS N FROM " + data::TSQLRecord::SQLTableNameOf(data::TSQLSecteur::StaticClass()),
        {});
    return nombre->RecordCount() > 0 && nombre->CellAt(0, 0).ToInt64() > 1;
}

// Returns the rows to export and sets nomTable to the name that the audit record will carry. A
// null result means that the user gave up or typed an unusable year, and the caller must then
// stop.
std::unique_ptr<data::TQDMemoryTable> TFicheExporterTable::Donnees(const TInfoTable& entree,
                                                                   std::string& nomTable)
{
    auto& connection = FBase->Connection();
    // Rows are limited to the current sector only when its number is above 1 and several sectors
    // exist. Sector 1 therefore exports the rows of all sectors, and the counting query is not
    // even run for it.
    const bool parSecteur = FBase->SecteurCourant() > 1 && PlusieursSecteurs();
    const data::TSQLRecordProperties* props = nullptr;
    if (entree.TableType() == "table") {
        nomTable = SqlNameOf(connection.TableModel(), entree.Id(), &props);
        std::string where;
        std::vector<Value> params;
        // Each filter applies only if the table has the column. Conditions and parameters are
        // added in the same order: with both columns, sector 3 and year 2023 give
        // "(Secteur=:Secteur) AND (Exercice=:Exercice)" with the values 3, 2023. A table with
        // neither column is exported whole.
        if (props->Find("Secteur") != nullptr && parSecteur) {
            where = "Secteur=:Secteur";
            params.emplace_back(static_cast<std::int64_t>(FBase->SecteurCourant()));
        }
        if (props->Find("Exercice") != nullptr) {
            where = where.empty() ? "(Exercice=:Exercice)" : "(" + where + ") AND (Exercice=:Exercice)";
            params.emplace_back(static_cast<std::int64_t>(FBase->AnneeExercice()));
        }
        return connection.CreateMemoryTable(nomTable, where, params);
    }
    for (const char* requete : {kExportCerfaPersonne, kExportCerfaFamille}) {
        if (foundation::SameText(entree.Id(), requete)) {
            nomTable = requete;
            auto& baseRequetes = session::TVirtuelBaseMemoire::Globale();
            // This is the shared query base, not one owned by the window. It is reset before the
            // query so that the export does not build on what an earlier use left there.
            baseRequetes.Reset();
            std::string final;
            return baseRequetes.CreerTableSQL(*FBase, std::string("SELECT * FROM ") + requete, final, "", "");
        }
    }
    if (foundation::SameText(entree.Id(), kVentilationMensuelTot)) {
        nomTable = kVentilationMensuelTot;
        auto table = session::CreeTableVentilationMensuelTot();
        session::ChargeVentilationMensuelTot(*FBase, *table);
        return table;
    }
    if (foundation::SameText(entree.Id(), kStatEvolutionCerfa)) {
        nomTable = kStatEvolutionCerfa;
        auto table = members::CreeTableStatEvolutionCerfa(*FBase);
        members::ChargeStatEvolutionCerfa(*FBase, *table);
        return table;
    }
    // Reached by VentilationMensuel, the one listed identifier without a branch above. The year is
    // asked for, with the current one proposed.
    const auto annee = foundation::Interaction().InputBox(
        {"Informations complémentaires", "Sur quelle année d'exercice voulez-vous travailler ?",
         std::to_string(FBase->AnneeExercice())});
    // Cancelling ends the export silently, whereas text that is not a whole number is reported
    // first. Both return null before any file or audit record is made.
    if (!annee) {
        return nullptr;
    }
    const auto exercice = foundation::TryStrToInt(*annee);
    if (!exercice) {
        foundation::Interaction().MessageDialog({"Vous n'avez pas saisie une année correcte.",
                                                 foundation::DialogType::Error, foundation::kButtonsOk});
        return nullptr;
    }
    nomTable =
        SqlNameOf(connection.TableModel(),
                  data::TSQLRecord::SQLTableNameOf(data::TSQLHistoriqueDonSynthese::StaticClass()), &props);
    // Here the year comes first, so the parameters do too: year 2022 in sector 3 gives
    // "Exercice=:Exercice AND (Secteur=:Secteur)" with the values 2022, 3.
    std::string where = "Exercice=:Exercice";
    std::vector<Value> params{Value(std::int64_t{*exercice})};
    if (parSecteur) {
        where += " AND (Secteur=:Secteur)";
        params.emplace_back(static_cast<std::int64_t>(FBase->SecteurCourant()));
    }
    return connection.CreateMemoryTable(nomTable, where, params);
}

void TFicheExporterTable::BPExporterClick()
{
    const TInfoTable* entree = Selection();
    // Repeats the test behind the button's state, because the method can also be called directly,
    // even before Connect has set the base.
    if (FBase == nullptr || entree == nullptr || !Exportable(*entree)) {
        return;
    }
    auto& interaction = foundation::Interaction();
    const auto choisi =
        interaction.ChooseFile({foundation::FileChoiceRequest::Mode::Save, kCaption, "CSV File|*.csv",
                                FBase->Fichiers().CheminExportDefault(), entree->Nom() + ".csv"});
    if (!choisi) {
        return;
    }
    std::filesystem::path fichier(*choisi);
    // "dons" becomes "dons.csv"; an extension typed by the user is kept.
    if (fichier.extension().empty()) {
        fichier += ".csv";
    }
    // the export goes on when the person gives no purpose: the record says so
    const std::string finalite =
        interaction.InputBox({"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""})
            .value_or("");

    std::string nomTable;
    // Declared outside the block below because the second audit record still reads the rows after
    // the progress window has closed.
    std::unique_ptr<data::TQDMemoryTable> table;
    {
        TFormProgress progression(this);
        progression.SetTitre(QStringLiteral("Export en cours, veuillez patienter ..."));
        progression.show();
        table = Donnees(*entree, nomTable);
        if (!table) {
            return;
        }
        // Recorded before the file is written: a failed write still leaves a trace, and if the
        // recording throws, no file is produced.
        FBase->PisteAuditDataset().DataExportRGPD(kCaption, finalite, entree->Nom());
        // a file for the spreadsheets of the users: Windows-1252, as the writer has it without options
        data::TExportCSV writer(*table);
        // The callback refers to the progress window by reference, which holds because the writer
        // is declared later and so destroyed first.
        writer.OnProgress = [&progression](int position, int maximum, const std::string& msg) {
            progression.ProgressEvent(position, maximum, msg);
        };
        writer.SaveToFile(fichier.string());
    }

    // Only a plain table asks for the purpose a second time, with the first answer proposed.
    // Cancelling keeps that answer, and computed entries reuse it without asking.
    std::string suiviFinalite = finalite;
    if (entree->TableType() == "table") {
        suiviFinalite =
            interaction
                .InputBox({"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", finalite})
                .value_or(finalite);
    }
    // Without a current user, the exporter's name and identifier are recorded as empty texts.
    const auto* user = FBase->Utilisateur();
    data::TSuiviExport suivi;
    suivi.Exporteur = user != nullptr ? user->LogonName : std::string();
    suivi.SUIDExporteur = user != nullptr ? user->SUID : std::string();
    suivi.NomTable = nomTable;
    suivi.Finalite = suiviFinalite;
    suivi.NomFichier = fichier.string();
    suivi.Extension = ".CSV";
    // This second record holds JSON built from the exported table and the details above. It comes
    // after SaveToFile, so an exception during the write leaves only the first record.
    FBase->PisteAuditDataset().DataExportRGPD(kOrigineSuivi,
                                              data::GetJsonFromTQDMemoryTable(*table, std::move(suivi)), "");
}

void RegisterFicheExporterTable(FabriqueCadres& fabrique)
{
    // The empty optional tells the factory that this window yields no number.
    fabrique.EnregistreUtilitaire("AdminExporterTable", [](session::IBaseComptable& Base, QWidget* parent) {
        TFicheExporterTable::Execute(Base, parent);
        return std::optional<std::int64_t>();
    });
}

} // namespace ardela::ui
