// The reference data the program ships (data/reference/): a reference base made from it, checked
// as a chart of accounts, and the files checked as transfer files.
#include "data/connection/qd_connection.h"
#include "data/model/records_accounting.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/text/text_codec.h"
#include "session/reference/base_update_from_base_parametrage.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/gestion_constante.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/reference_tables.h"
#include "session/reference/table_transfer.h"
#include "session/reports/report_template.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ardela::session::testing {

namespace {

// The folder comes from a macro set by the build, so the tests read the data in place, whatever
// the working directory is.
const std::filesystem::path kReference = ARDELA_REFERENCE_DATA;

// A reference base made from the shipped data, connected: what most tests here read.
struct BaseDeReferenceNeuve {
    // The order of the members matters. The folder and the interaction exist before the
    // constructor's body makes the base, and the connection, declared last, is destroyed first,
    // before the folder that holds its file.
    ardela::testing::TempFolder folder;
    ardela::testing::ScriptedInteraction interaction;
    std::unique_ptr<data::TQDConnection> connection;

    BaseDeReferenceNeuve()
    {
        const auto fichier = (folder.path() / "BP.s3db").string();
        // The base is made and filled under this path first, and only then opened through a
        // connection. The path must be free, because making a base over an existing one raises
        // ETableTransfer; the new temporary folder ensures that.
        CreeBaseParametrage(fichier, kReference.string());
        connection = data::TQDConnection::CreateLocal(fichier);
        connection->Model = CreateModelBaseParametrage("BP");
        connection->Connect();
    }
};

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are. In text mode Windows would turn each \r\n into \n,
    // and the line splitting and the byte comparisons below would no longer hold. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The rows of a shipped file, one JSON object per line.
std::vector<nlohmann::json> Rows(const std::string& table)
{
    const std::string bytes = ReadFile(kReference / (table + ".json"));
    std::vector<nlohmann::json> rows;
    // Each step jumps past the next \r\n, so the loop ends only if the file closes with one. With
    // two lines of two bytes each, the size is 8 and start goes 0, 4, 8. Without the last \r\n,
    // find returns npos, and adding 2 wraps start round to 1. An empty file gives no rows.
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2) {
        // The files are in Windows-1252 and the JSON parser expects UTF-8, hence the conversion
        // first. Exceptions are turned off: a malformed line gives a discarded value, which is
        // still added to the rows and is neither an object nor equal to a real row.
        rows.push_back(nlohmann::json::parse(
            foundation::Windows1252ToUtf8(bytes.substr(start, bytes.find("\r\n", start) - start)), nullptr,
            false));
    }
    return rows;
}

TEST(ReferenceDataTest, AFreshReferenceBaseFromTheShippedDataHoldsTheChartWithEveryParent)
{
    const std::string bytes = ReadFile(kReference / "PlanOfficielComplet.json");
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    // This has to stop the test and not just record a failure, because the line splitting in Rows
    // relies on the final \r\n.
    ASSERT_TRUE(bytes.ends_with("\r\n"));

    // The reference base of the local server and the stand-in: the real model, the whole folder.
    ardela::testing::TempFolder folder;
    // It must exist before the base is made. It is not passed to the call below, yet asked()
    // reports the questions raised meanwhile, and an empty list means that the import put none.
    ardela::testing::ScriptedInteraction interaction;
    const auto fichier = (folder.path() / "BP.s3db").string();
    CreeBaseParametrage(fichier, kReference.string());
    EXPECT_TRUE(interaction.asked().empty()) << "every file was imported";
    EXPECT_THROW(CreeBaseParametrage(fichier, kReference.string()), ETableTransfer) << "never over a base";
    auto connection = data::TQDConnection::CreateLocal(fichier);
    connection->Model = CreateModelBaseParametrage("BP");
    connection->Connect();
    auto& rest = *connection->RestClient();

    // Every member of every line is a column, read back as it was written.
    ExportTableJSON(rest, "PlanOfficielComplet", (folder.path() / "export.json").string());
    const auto shipped = Rows("PlanOfficielComplet");
    const std::string exported = ReadFile(folder.path() / "export.json");
    std::size_t line = 0;
    // The export is split the same way as the shipped file, and line n of one is compared with
    // line n of the other, so the order of the rows is checked along with their content.
    for (std::size_t start = 0; start < exported.size(); start = exported.find("\r\n", start) + 2, ++line) {
        // Guards the access to shipped[line] below when the export has more lines than the shipped
        // file.
        ASSERT_LT(line, shipped.size());
        const auto row = nlohmann::json::parse(
            foundation::Windows1252ToUtf8(exported.substr(start, exported.find("\r\n", start) - start)));
        // The loop goes over the members of the shipped line, so the export may have further
        // columns. A member absent from the export reads as null and differs from any shipped
        // value that is not null.
        for (const auto& [name, value] : shipped[line].items()) {
            EXPECT_EQ(row.value(name, nlohmann::json()), value) << name << " of line " << line + 1;
        }
    }
    // Catches an export that stops early, which the loop above would not notice.
    EXPECT_EQ(line, shipped.size());

    const auto rows = rest.RetrieveList(TSQLPlanOfficielComplet::StaticClass(), {}, {});
    ASSERT_EQ(rows.size(), shipped.size());
    // The map points into the records owned by rows, which must therefore stay alive and
    // unchanged. Its keys sort as text, not as numbers: 1, 10, 101, 11, 2. The checks on order and
    // on children below depend on that.
    std::map<std::string, const TSQLPlanOfficielComplet*> accounts;
    for (const auto& row : rows) {
        const auto& account = dynamic_cast<const TSQLPlanOfficielComplet&>(*row);
        EXPECT_TRUE(accounts.emplace(account.Numero, &account).second) << "twice: " << account.Numero;
    }
    std::set<std::string> classes;
    std::int64_t ordre = 0;
    for (const auto& [numero, account] : accounts) {
        SCOPED_TRACE(numero);
        // Parents being prefixes, the pre-order of sorted siblings is the order of the numbers.
        EXPECT_EQ(account->Ordre, ++ordre);
        EXPECT_EQ(account->IdTypeBase, 0);
        EXPECT_FALSE(account->Intitule.empty());
        EXPECT_THAT(numero, ::testing::MatchesRegex("[1-8][0-9]*"));
        EXPECT_LE(numero.size(), static_cast<std::size_t>(foundation::TailleCompteOfficiel(0)));
        // The parent is the number without its last digit: 101 has parent 10, and 1 has an empty
        // parent. Hence no level can be skipped, and the level is the number of digits.
        EXPECT_EQ(account->ComptePere, numero.substr(0, numero.size() - 1));
        if (numero.size() == 1) {
            classes.insert(numero);
        } else {
            EXPECT_TRUE(accounts.contains(account->ComptePere)) << "parent missing";
        }
        EXPECT_EQ(account->Niveau, static_cast<std::int64_t>(numero.size()));
        // In text order the descendants of a number come directly after it, so looking at the next
        // key is enough. After 10 comes 101, which starts with 10, so 10 is not terminal; after
        // 101 comes 11, so 101 is.
        const auto next = accounts.upper_bound(numero);
        const bool hasChild = next != accounts.end() && next->first.starts_with(numero);
        EXPECT_EQ(account->CompteTerminal, !hasChild);
    }
    EXPECT_THAT(classes, ::testing::ElementsAre("1", "2", "3", "4", "5", "6", "7", "8"));

    // The other shipped tables are there too, and the keywords lead to accounts of the chart.
    EXPECT_EQ(rest.RetrieveList(TSQLDevise::StaticClass(), {}, {}).size(), Rows("Devise").size());
    // One keyword is expected for each row of LienMot, so a link that is lost or returned twice on
    // the way makes the counts differ.
    const auto motsClefs = ListeMotsClefsReference(rest, 7);
    EXPECT_EQ(motsClefs.size(), Rows("LienMot").size());
    for (const auto& motClef : motsClefs) {
        EXPECT_TRUE(accounts.contains(motClef.NumeroPlanOfficiel)) << motClef.Mot1;
        EXPECT_FALSE(motClef.Mot1.empty());
    }
}

TEST(ReferenceDataTest, AFreshReferenceBaseProposesAReportForEachDocumentOfTheEntriesAndTheBank)
{
    const BaseDeReferenceNeuve reference;
    const auto& connection = reference.connection;
    auto& rest = *connection->RestClient();

    TSQLEtats dossier;
    // The folder is itself a row of the table, with a name that ends in a backslash and IsFichier
    // false. Its ID is needed below as the parent of each report, so the test stops if it is not
    // found.
    ASSERT_TRUE(rest.Retrieve("Nom=?", {foundation::Value("Comptabilité\\")}, dossier));
    EXPECT_FALSE(dossier.IsFichier);
    // Two levels above the reference folder is the root from which the template sources are
    // reached. The comparison is thus between the shipped data and the sources, not between two
    // copies of the shipped data.
    const std::filesystem::path sources =
        kReference.parent_path().parent_path() / "scripts" / "reference-data" / "etats";
    using foundation::TEtatDefaut;
    const struct {
        TEtatDefaut kind;
        const char* nom;
        const char* source;
    } cases[] = {
        {TEtatDefaut::C_DEFAUT_ETAT_FACTURE, "Comptabilité\\Facture.fr3", "facture.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_MULTILIGNE, "Comptabilité\\Pièce multiligne.fr3", "piece-multiligne.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_MUTUALISATION_BILAN, "Comptabilité\\Etat de la mutualisation.fr3",
         "etat-mutualisation.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_MUTUALISATION_FACTURE, "Comptabilité\\Demande de remboursement.fr3",
         "demande-remboursement.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_DEVIS, "Comptabilité\\Devis.fr3", "devis.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_RAPPROCHEMENT, "Comptabilité\\Etat de rapprochement.fr3",
         "rapprochement.fr3"},
        {TEtatDefaut::C_DEFAUT_ETAT_BORDEREAU, "Comptabilité\\Bordereau de remise de chèques.fr3",
         "bordereau.fr3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        // The kind is stored as the ordinal of its enumeration value, so reordering TEtatDefaut
        // without regenerating the data breaks this lookup.
        std::vector<TSQLEtats> lignes =
            rest.RetrieveRows<TSQLEtats>("Defaut=?", {foundation::Value(static_cast<std::int64_t>(c.kind))});
        // Exactly one row per kind, or the default report would be ambiguous. It stops the test
        // because front() needs a row.
        ASSERT_EQ(lignes.size(), 1U) << "one report proposed per kind";
        auto& ligne = lignes.front();
        EXPECT_EQ(ligne.Nom, c.nom);
        EXPECT_EQ(ligne.IdPere, dossier.ID);
        EXPECT_TRUE(ligne.IsFichier && ligne.IsFichierInit && !ligne.Desactive);
        EXPECT_EQ(ligne.TypeBase, "0");
        EXPECT_GT(foundation::DecodeDate(ligne.DateDerniereModifFichier).Year, 2020) << "the template's date";
        // The content of the template is a blob, fetched by a separate call once the row is known;
        // Fichier is read only after it.
        rest.RetrieveBlobFields(ligne);
        const std::string texte(ligne.Fichier.begin(), ligne.Fichier.end());
        // The comparison is byte for byte, line ends included, so an edited source needs its data
        // file made again.
        EXPECT_EQ(texte, ReadFile(sources / c.source)) << "the template as it is typed";
        EXPECT_NO_THROW(ReadReportTemplate(texte));
    }
}

TEST(ReferenceDataTest, EveryShippedFileIsATransferFileOfAReferenceTable)
{
    // The tables of the reference base, whose model another test checks name by name.
    const auto model = CreateModelBaseParametrage("BP");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kReference)) {
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        EXPECT_EQ(entry.path().extension(), ".json");
        // The name of the file without its extension is the name of the table it fills, and a
        // negative index means that the model has no such table.
        EXPECT_GE(model->GetTableIndex(entry.path().stem().string()), 0);
        const std::string bytes = ReadFile(entry.path());
        EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
        // Stops the test here, since the loop below would not end properly on a file without its
        // last \r\n.
        ASSERT_TRUE(bytes.ends_with("\r\n"));
        // The set is created anew for each file: an ID must be unique within its table but may
        // occur again in another one.
        std::set<std::int64_t> ids;
        for (std::size_t start = 0; start < bytes.size(); start = bytes.find("\r\n", start) + 2) {
            const std::string line = bytes.substr(start, bytes.find("\r\n", start) - start);
            // A lone \n inside a line would mean mixed line ends, which splitting on \r\n does not
            // reveal.
            EXPECT_EQ(line.find('\n'), std::string::npos);
            const auto row = nlohmann::json::parse(foundation::Windows1252ToUtf8(line), nullptr, false);
            // A line that is not valid JSON ends up here too, because parsing gives a discarded
            // value instead of throwing.
            ASSERT_TRUE(row.is_object()) << line;
            ASSERT_TRUE(row.contains("ID") && row["ID"].is_number_integer()) << line;
            EXPECT_TRUE(ids.insert(row["ID"].get<std::int64_t>()).second) << line;
        }
    }
    // Without a lower bound the test would pass on an empty folder, as the loop would check
    // nothing.
    EXPECT_GE(files, 3U);
}

// The tables that docs/reference-data.md lists as shipped empty, each with its reason.
std::set<std::string> TablesSaidEmpty()
{
    const std::string doc = ReadFile(kReference.parent_path().parent_path() / "docs" / "reference-data.md");
    const auto debut = doc.find("## Tables shipped empty");
    EXPECT_NE(debut, std::string::npos);
    std::set<std::string> tables;
    // When the heading is missing, the text to read is empty and so is the result. Passing npos to
    // substr would throw instead.
    std::istringstream lignes(doc.substr(debut == std::string::npos ? doc.size() : debut));
    std::string ligne;
    // Skips the section's own heading, which begins with the same marker that ends the loop.
    std::getline(lignes, ligne);
    while (std::getline(lignes, ligne) && !ligne.starts_with("## ")) {
        // The marker takes three characters, so the name starts at index 3. In a line that begins
        // with - `Region`: the closing backquote is at 9, and the six characters from index 3 give
        // Region. Lines of any other form are passed over.
        if (ligne.starts_with("- `")) {
            const auto fin = ligne.find('`', 3);
            EXPECT_NE(ligne.find(": ", fin), std::string::npos) << "a reason is given: " << ligne;
            tables.insert(ligne.substr(3, fin - 3));
        }
    }
    return tables;
}

TEST(ReferenceDataTest, EveryTableOfTheReferenceBaseHoldsRowsOrTheDocSaysWhyNot)
{
    const BaseDeReferenceNeuve reference;
    const auto& connection = reference.connection;
    const auto vides = TablesSaidEmpty();
    const auto& model = *connection->Model;
    std::set<std::string> tables;
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const std::string table = model.Props(t).SQLTableName();
        SCOPED_TRACE(table);
        tables.insert(table);
        if (model.NoCreateMissingTable(t)) {
            // held by the server only: a base made from the model has no such table
            EXPECT_TRUE(vides.contains(table));
            continue;
        }
        foundation::Value lignes;
        ASSERT_TRUE(connection->TryValueFromSQL("SELECT COUNT(*) FROM " + table, {}, lignes));
        const bool vide = lignes.ToInt64Or(0) == 0;
        // An equality, so it works both ways: an empty table must be listed in the document, and a
        // listed table must be empty. Shipping rows for a table therefore means removing its entry
        // there.
        EXPECT_EQ(vide, vides.contains(table))
            << (vide ? "empty, and the doc does not say why" : "shipped, yet the doc says it is empty");
    }
    // The loop above starts from the model and cannot see a documented name that matches no table,
    // such as one left behind by a renaming.
    for (const auto& table : vides) {
        EXPECT_TRUE(tables.contains(table)) << table << " is no table of the reference base";
    }
}

TEST(ReferenceDataTest, TheInternalChartGathersEveryIncomeAndChargeAccountOnceAndTheActivitiesLeadToTheChart)
{
    std::map<std::string, bool> terminal;
    for (const auto& account : Rows("PlanOfficielComplet")) {
        terminal[account.at("Numero").get<std::string>()] = account.at("CompteTerminal").get<int>() != 0;
    }
    std::map<std::string, std::string> internes;
    for (const auto& interne : Rows("PlanInterne")) {
        internes[interne.at("Numero").get<std::string>()] = interne.at("ComptePere").get<std::string>();
    }
    // Done once the map is complete, because a parent may come after its child in the file. An
    // empty parent marks the top of the internal chart.
    for (const auto& [numero, pere] : internes) {
        EXPECT_TRUE(pere.empty() || internes.contains(pere)) << numero;
    }
    std::map<std::string, std::string> liens;
    for (const auto& lien : Rows("LienCompteInterne")) {
        const auto officiel = lien.at("NumeroPlanOfficiel").get<std::string>();
        // An account unknown to the chart is inserted here with false, so it fails like one that
        // is not terminal. The entry added has no effect on the loop further down, which looks at
        // terminal accounts only.
        EXPECT_TRUE(terminal[officiel]) << officiel << " is a terminal account of the chart";
        EXPECT_TRUE(internes.contains(lien.at("NumeroPlanInterne").get<std::string>())) << lien;
        EXPECT_TRUE(liens.emplace(officiel, lien.at("NumeroPlanInterne").get<std::string>()).second)
            << officiel << " leads to one internal account";
    }
    // every terminal account of the income statement can carry an internal account
    for (const auto& [numero, estTerminal] : terminal) {
        // The opposite direction to the loop above: links must lead to terminal accounts, and each
        // terminal account starting with 6, 7, 86 or 87 must have a link. Terminal accounts with
        // other beginnings may go without one.
        if (estTerminal && (numero.starts_with('6') || numero.starts_with('7') || numero.starts_with("86") ||
                            numero.starts_with("87"))) {
            EXPECT_TRUE(liens.contains(numero)) << numero;
        }
    }
    const auto activites = Rows("PlanLucratif");
    ASSERT_FALSE(activites.empty());
    std::string comptes;
    for (const auto& parametre : Rows("Parametre")) {
        if (parametre.at("NomEcran") == "Lucratif") {
            // The value is JSON held inside a JSON string, so it is decoded twice: the first get
            // gives a text that still has its own quotes, and parsing that text gives the list of
            // accounts.
            comptes = nlohmann::json::parse(parametre.at("Valeur").get<std::string>()).get<std::string>();
        }
    }
    for (const auto& activite : activites) {
        // Each activity must appear as its number followed by an equals sign. If no Lucratif row
        // exists, the text is empty and each activity fails.
        EXPECT_THAT(comptes, ::testing::HasSubstr(activite.at("Numero").get<std::string>() + "=")) << comptes;
    }
}

TEST(ReferenceDataTest, EveryGdprItemDescribesALabelledFieldAndEveryProcessingUsesItems)
{
    std::map<std::int64_t, std::string> formats;
    for (const auto& format : Rows("TableFormat")) {
        EXPECT_FALSE(format.at("DisplayLabel").get<std::string>().empty()) << format;
        formats[format.at("ID").get<std::int64_t>()] =
            format.at("NomTable").get<std::string>() + "-" + format.at("FieldName").get<std::string>();
    }
    std::map<std::int64_t, std::string> categories;
    for (const auto& categorie : Rows("RGPDCategorieDonnee")) {
        categories[categorie.at("ID").get<std::int64_t>()] = categorie.at("Nom").get<std::string>();
    }
    // The number of rows serves as the upper limit for the category ids used below, which suits
    // ids numbered from 1 without gaps. An id of 0 is accepted as well.
    const auto cnil = Rows("RGPDCategorieCNIL").size();
    std::set<std::int64_t> donnees;
    for (const auto& donnee : Rows("RGPDDonneeBP")) {
        SCOPED_TRACE(donnee.dump());
        // the index of the display flags is "category-field", that of the field labels "table-field"
        EXPECT_EQ(categories.at(donnee.at("IDRGPDCategorieDonnee").get<std::int64_t>()) + "-" +
                      donnee.at("NomChamp").get<std::string>(),
                  formats.at(donnee.at("IdTableFormat").get<std::int64_t>()));
        EXPECT_LE(donnee.at("IdRGPDCategorieCnil").get<std::size_t>(), cnil);
        donnees.insert(donnee.at("ID").get<std::int64_t>());
    }
    // Counts the links of each processing. One without links is absent from the map, reads as 0
    // below and so fails.
    std::map<std::int64_t, int> parTraitement;
    for (const auto& lien : Rows("RGPDTraitementDonnee")) {
        EXPECT_TRUE(donnees.contains(lien.at("IdRGPDDonnee").get<std::int64_t>())) << lien;
        ++parTraitement[lien.at("IdRGPDTraitement").get<std::int64_t>()];
    }
    for (const auto& traitement : Rows("RGPDTraitementBP")) {
        EXPECT_GT(parTraitement[traitement.at("ID").get<std::int64_t>()], 0) << traitement;
        EXPECT_FALSE(traitement.at("Finalite").get<std::string>().empty()) << traitement;
    }
}

TEST(ReferenceDataTest, TheConstantsThatTheScreensReadByNameGiveTheOrdinalsOfTheirEnumerations)
{
    const BaseDeReferenceNeuve reference;
    const auto& connection = reference.connection;
    TGestionConstante constantes(*connection);
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    // The names are those stored in the data and are not always those of the enumerators: DeclDon
    // has lost its prefix, statusApprouvee has kept it. Reordering one of these enumerations
    // changes the expected value and calls for new data.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"DeclDon", static_cast<std::int64_t>(TFormeDon::fdDeclDon)},
        {"Liquide", static_cast<std::int64_t>(TNatureDon::ndLiquide)},
        {"Cheque", static_cast<std::int64_t>(TNatureDon::ndCheque)},
        {"Virement", static_cast<std::int64_t>(TNatureDon::ndVirement)},
        {"Autre", static_cast<std::int64_t>(TNatureDon::ndAutre)},
        {"statusApprouvee", static_cast<std::int64_t>(foundation::TStatusSaisie::statusApprouvee)},
        {"MultiLigneDevis", static_cast<std::int64_t>(foundation::TMultiLigneType::MultiLigneDevis)},
    };
    for (const auto& [nom, valeur] : cases) {
        EXPECT_EQ(constantes.Valeur(nom), valeur) << nom << ": found once, with its ordinal";
    }
}

TEST(ReferenceDataTest, EveryKeywordLeadsThroughItsPairToAnAccountOfTheChart)
{
    std::set<std::string> numbers;
    for (const auto& account : Rows("PlanOfficielComplet")) {
        numbers.insert(account.at("Numero").get<std::string>());
    }
    // The words and then the pairs are gathered first, so that each link can be followed
    // backwards: from LienMot to its pair, and from the pair to its two words.
    std::map<std::int64_t, std::string> mots;
    for (const auto& mot : Rows("Mots")) {
        EXPECT_FALSE(mot.at("Mot").get<std::string>().empty());
        mots[mot.at("ID").get<std::int64_t>()] = mot.at("Mot").get<std::string>();
    }
    std::set<std::int64_t> couples;
    for (const auto& couple : Rows("CoupleMot")) {
        EXPECT_TRUE(mots.contains(couple.at("IdMot1").get<std::int64_t>())) << couple;
        EXPECT_TRUE(mots.contains(couple.at("IdMot2").get<std::int64_t>())) << couple;
        couples.insert(couple.at("ID").get<std::int64_t>());
    }
    const auto liens = Rows("LienMot");
    // An empty link file would make the loop below pass without checking anything.
    EXPECT_FALSE(liens.empty());
    for (const auto& lien : liens) {
        EXPECT_TRUE(numbers.contains(lien.at("NumeroPlanOfficiel").get<std::string>())) << lien;
        EXPECT_TRUE(couples.contains(lien.at("IdCoupleMot").get<std::int64_t>())) << lien;
    }
}

} // namespace
} // namespace ardela::session::testing
