/*
 * Copies tables into an SQLite base held in memory and answers read-only queries on those copies.
 * Enregistre creates and fills a table, then adds its name to the guard's set; Autorise, which
 * SQLite calls while it prepares a statement, looks each table read up in that set. Execute
 * gathers the whole result before it builds the table it returns, because the type of a computed
 * column may only be known from its values. Loading and dropping are themselves writes, so they
 * run inside a ChargementAutorise block.
 */
#include "session/reports/moteur_memoire.h"

#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_column.h"
#include "data/sql/sqlite_database.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/value.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"

#include <sqlite3.h>

#include <optional>
#include <set>
#include <utility>

namespace ardela::session {

namespace {

// A column that must never leave the base: passwords and their hashes.
bool ColonneSecrete(const std::string& nom)
{
    // The name is compared in capitals, so "UserPassword" is caught as well as "PASSWORD_HASH".
    return foundation::MajusculeSansAccent(nom).find("PASSWORD") != std::string::npos;
}

// Quoting lets a name hold spaces or be an SQL keyword; an inner quote is doubled, so a"b becomes
// "a""b".
std::string Identifiant(const std::string& nom)
{
    return "\"" + foundation::ReplaceAll(nom, "\"", "\"\"") + "\"";
}

// The declared type of a column in memory, which the copy of a result reads back.
const char* TypeDeclare(data::TFieldType type)
{
    // The words returned here must stay known to TypeDeDeclaration: with a word missing there, a
    // result column would take its type from its values instead.
    switch (data::FamilyOf(type)) {
    case data::TFieldFamily::Integer:
        return "INTEGER";
    case data::TFieldFamily::Boolean:
        return "BOOLEAN";
    case data::TFieldFamily::Float:
        return "FLOAT";
    case data::TFieldFamily::Currency:
        return "CURRENCY";
    case data::TFieldFamily::DateTime:
        return "DATETIME";
    case data::TFieldFamily::Blob:
        return "BLOB";
    case data::TFieldFamily::Text:
    case data::TFieldFamily::Variant:
        break;
    }
    // NOCASE makes comparisons, sorts and groupings on the column ignore the case of ASCII
    // letters.
    return "TEXT COLLATE NOCASE";
}

std::optional<data::TFieldType> TypeDeDeclaration(const char* declare)
{
    // SQLite gives no declared type for an expression such as SUM(x); the caller then goes by the
    // values.
    if (declare == nullptr) {
        return std::nullopt;
    }
    const std::string type = foundation::MajusculeSansAccent(declare);
    const std::pair<const char*, data::TFieldType> types[] = {
        {"INTEGER", data::TFieldType::ftLargeint},  {"BOOLEAN", data::TFieldType::ftBoolean},
        {"FLOAT", data::TFieldType::ftFloat},       {"CURRENCY", data::TFieldType::ftCurrency},
        {"DATETIME", data::TFieldType::ftDateTime}, {"BLOB", data::TFieldType::ftBlob},
        {"TEXT", data::TFieldType::ftString},
    };
    for (const auto& [nom, champ] : types) {
        if (type.starts_with(nom)) {
            return champ;
        }
    }
    return std::nullopt;
}

// The case numbers follow the order of SqlValue's alternatives, so a change of that order must be
// carried over here. Execute calls this with non-Null values only.
data::TFieldType TypeDeValeur(const data::SqlValue& valeur)
{
    switch (valeur.index()) {
    case 1:
        return data::TFieldType::ftLargeint;
    case 2:
        return data::TFieldType::ftFloat;
    case 4:
        return data::TFieldType::ftBlob;
    default:
        return data::TFieldType::ftString;
    }
}

// The date of an argument of the in-memory functions; none for Null or a text that is no date.
std::optional<foundation::TDateTime> DateArgument(sqlite3_value* argument)
{
    // The type is read before sqlite3_value_text, which may convert the argument in place. A
    // number is taken directly as the numeric value of a TDateTime.
    switch (sqlite3_value_type(argument)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return foundation::TDateTime(sqlite3_value_double(argument));
    default:
        break;
    }
    const auto* texte = reinterpret_cast<const char*>(sqlite3_value_text(argument));
    // kNoDate serves as the fallback, so a text that cannot be read comes out as no date and the
    // SQL function returns Null.
    const foundation::TDateTime date =
        foundation::Value(std::string(texte == nullptr ? "" : texte))
            .ToDateTimeOr(foundation::kNoDate, foundation::FrenchFormatSettings());
    if (date.IsNoDate()) {
        return std::nullopt;
    }
    return date;
}

// The functions are registered with exactly one argument, so arguments[0] exists on each call.
void FonctionAnnee(sqlite3_context* contexte, int, sqlite3_value** arguments)
{
    if (const auto date = DateArgument(arguments[0])) {
        sqlite3_result_int(contexte, foundation::YearOf(*date));
    } else {
        sqlite3_result_null(contexte);
    }
}

void FonctionMois(sqlite3_context* contexte, int, sqlite3_value** arguments)
{
    if (const auto date = DateArgument(arguments[0])) {
        sqlite3_result_int(contexte, foundation::MonthOf(*date));
    } else {
        sqlite3_result_null(contexte);
    }
}

void FonctionStrMonth(sqlite3_context* contexte, int, sqlite3_value** arguments)
{
    if (const auto date = DateArgument(arguments[0])) {
        // Months run from 1 to 12 and the array from 0: March, month 3, reads entry 2.
        const std::string& nom =
            foundation::CurrentFormatSettings().ShortMonthNames.at(foundation::MonthOf(*date) - 1);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the result does not depend on how
        // long the format settings keep this string.
        sqlite3_result_text(contexte, nom.c_str(), static_cast<int>(nom.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_null(contexte);
    }
}

// The in-memory base and what its authorizer lets a query do.
struct Garde {
    // The loaded tables, in capitals.
    std::set<std::string> Tables;
    // Our own statements (creating and filling the tables) pass.
    bool Chargement = false;
    // The first action refused, for the message.
    std::string Refus;
};

// For a read, a is the table and b the column; for a function, b is its name. A refusal makes the
// preparation of the statement fail, and Refus keeps the reason for Execute's message.
int Autorise(void* donnees, int action, const char* a, const char* b, const char*, const char*)
{
    auto& garde = *static_cast<Garde*>(donnees);
    if (garde.Chargement) {
        return SQLITE_OK;
    }
    switch (action) {
    // no recursive query: one that never ends would hold the program
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        // The set holds names in capitals, so the lookup must convert in the same way as
        // Enregistre and Contient. SQLite's own schema tables are refused here unless registered.
        if (a != nullptr && garde.Tables.contains(foundation::MajusculeSansAccent(a))) {
            return SQLITE_OK;
        }
        garde.Refus = std::string("lecture de ") + (a == nullptr ? "" : a);
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (b != nullptr && !foundation::SameText(b, "load_extension") &&
            !foundation::SameText(b, "fts3_tokenizer")) {
            return SQLITE_OK;
        }
        garde.Refus = std::string("fonction ") + (b == nullptr ? "" : b);
        return SQLITE_DENY;
    default:
        garde.Refus = "écriture ou commande de la base";
        return SQLITE_DENY;
    }
}

// Lets the loading statements through for the time of a block.
class ChargementAutorise {
public:
    // The destructor sets the flag to false rather than to its earlier value, so these blocks must
    // not be nested.
    explicit ChargementAutorise(Garde& garde) : garde_(garde) { garde_.Chargement = true; }
    ~ChargementAutorise() { garde_.Chargement = false; }
    ChargementAutorise(const ChargementAutorise&) = delete;
    ChargementAutorise& operator=(const ChargementAutorise&) = delete;

private:
    Garde& garde_;
};

} // namespace

struct TMoteurMemoire::Etat {
    Etat() : MemSQL(":memory:", false)
    {
        sqlite3* db = MemSQL.Handle();
        // With no attached base allowed, ATTACH fails whatever the authorizer answers.
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        // no single value of a report holds more; a query cannot make the program take gigabytes
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        const int drapeaux = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(db, "Year", 1, drapeaux, nullptr, &FonctionAnnee, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(db, "Month", 1, drapeaux, nullptr, &FonctionMois, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(db, "StrMonth", 1, drapeaux, nullptr, &FonctionStrMonth, nullptr, nullptr,
                                   nullptr);
        // SQLite keeps this pointer to Gardien, so the Etat object must stay at one address while
        // the base is open.
        sqlite3_set_authorizer(db, &Autorise, &Gardien);
    }

    data::SqliteDatabase MemSQL;
    Garde Gardien;
    // The names as they were registered, in order; Gardien.Tables holds the same tables in
    // capitals for lookups.
    std::vector<std::string> Noms;
};

TMoteurMemoire::TMoteurMemoire() : d_(std::make_unique<Etat>()) {}

TMoteurMemoire::~TMoteurMemoire() = default;

bool TMoteurMemoire::Contient(const std::string& NomTable) const
{
    return d_->Gardien.Tables.contains(foundation::MajusculeSansAccent(NomTable));
}

const std::vector<std::string>& TMoteurMemoire::Noms() const
{
    return d_->Noms;
}

void TMoteurMemoire::Enregistre(const std::string& NomTable, const data::TQDMemoryTable& Table)
{
    // Declared before the transaction and so destroyed after it: whatever the transaction still
    // runs when an exception unwinds it passes the authorizer.
    const ChargementAutorise chargement(d_->Gardien);
    data::SqliteTransaction transaction(d_->MemSQL);
    const std::string nom = Identifiant(NomTable);
    d_->MemSQL.Execute("DROP TABLE IF EXISTS " + nom);
    // Maps each inserted position to its field in Table. With fields ID, Password and Nom it holds
    // 0 and 2, and marques is "?, ?".
    std::vector<int> colonnes;
    std::string definition;
    std::string marques;
    const auto& champs = Table.FieldDefs();
    for (int champ = 0; champ < static_cast<int>(champs.size()); ++champ) {
        if (ColonneSecrete(champs[champ].Name)) {
            continue;
        }
        colonnes.push_back(champ);
        definition += std::string(definition.empty() ? "" : ", ") + Identifiant(champs[champ].Name) + " " +
                      TypeDeclare(champs[champ].DataType);
        marques += marques.empty() ? "?" : ", ?";
    }
    if (colonnes.empty()) {
        // SQLite cannot create a table without columns, so one stands in when no field is left; no
        // row is then inserted.
        definition = "\"ID\" INTEGER";
    }
    d_->MemSQL.Execute("CREATE TABLE " + nom + " (" + definition + ")");
    if (!colonnes.empty()) {
        data::SqliteStatement insertion(d_->MemSQL.Handle(),
                                        "INSERT INTO " + nom + " VALUES (" + marques + ")");
        for (int ligne = 0; ligne < Table.RecordCount(); ++ligne) {
            insertion.Reset();
            for (std::size_t i = 0; i < colonnes.size(); ++i) {
                // SQLite numbers its parameters from 1, hence the shift.
                insertion.Bind(static_cast<int>(i) + 1, data::SqlFromValue(Table.CellAt(ligne, colonnes[i])));
            }
            insertion.Step();
        }
    }
    transaction.Commit();
    // The name is registered only after the commit, so a load that fails does not add it. A table
    // loaded again keeps its first place and spelling in Noms.
    if (d_->Gardien.Tables.insert(foundation::MajusculeSansAccent(NomTable)).second) {
        d_->Noms.push_back(NomTable);
    }
}

std::unique_ptr<data::TQDMemoryTable> TMoteurMemoire::Execute(const std::string& SQL,
                                                              const data::TQDParams& Params)
{
    const auto echec = [&](const std::string& message) {
        return EVirtuelBaseMemoire("Requette \"" + SQL + "\"\rErreur : " + message);
    };
    std::vector<std::vector<data::SqlValue>> lignes;
    std::vector<std::string> nomsColonnes;
    std::vector<std::optional<data::TFieldType>> types;
    try {
        // Without this, a refusal left by an earlier query would be reported as the cause of an
        // unrelated error. The next line prepares the query and so runs Autorise.
        d_->Gardien.Refus.clear();
        data::SqliteStatement requete(d_->MemSQL.Handle(), SQL);
        // A second barrier after the authorizer: SQLite itself must judge that the statement
        // writes nothing.
        if (sqlite3_stmt_readonly(requete.Handle()) == 0) {
            throw echec("la requette doit seulement lire");
        }
        sqlite3_stmt* handle = requete.Handle();
        for (int i = 1; i <= sqlite3_bind_parameter_count(handle); ++i) {
            const char* marque = sqlite3_bind_parameter_name(handle, i);
            foundation::Value valeur = foundation::Value::Null();
            for (const auto& donne : Params) {
                // marque starts with its prefix character, so ":Debut" is compared as "Debut". A
                // plain "?" has no name and stays Null; if Params repeats a name, the last value
                // wins.
                if (marque != nullptr && foundation::SameText(donne.Name, marque + 1)) {
                    valeur = donne.Value;
                }
            }
            requete.Bind(i, data::SqlFromValue(valeur));
        }
        for (int i = 0; i < requete.ColumnCount(); ++i) {
            nomsColonnes.push_back(requete.ColumnName(i));
            types.push_back(TypeDeDeclaration(sqlite3_column_decltype(handle, i)));
        }
        while (requete.Step()) {
            auto& ligne = lignes.emplace_back();
            for (int i = 0; i < requete.ColumnCount(); ++i) {
                ligne.push_back(requete.Column(i));
                // A column without a declared type takes that of its first non-Null value: Null,
                // then 2.5, gives ftFloat.
                if (!types[i] && !data::IsNull(ligne.back())) {
                    types[i] = TypeDeValeur(ligne.back());
                }
            }
        }
    } catch (const EVirtuelBaseMemoire&) {
        // Already carries the query and the reason; the handler below would wrap the message a
        // second time.
        throw;
    } catch (const std::exception& e) {
        // Refus says what was refused, which is more precise than SQLite's own error text.
        throw echec(d_->Gardien.Refus.empty() ? e.what() : "refusé (" + d_->Gardien.Refus + ")");
    }
    auto table = std::make_unique<data::TQDMemoryTable>();
    // the same name twice (a join's "*") keeps the first column under it
    std::vector<int> champs;
    for (std::size_t i = 0; i < nomsColonnes.size(); ++i) {
        // champs gives the field of each result column, or -1 for one to skip: ID, Nom, ID gives
        // 0, 1, -1.
        if (table->FindField(nomsColonnes[i]) >= 0) {
            champs.push_back(-1);
            continue;
        }
        // A column that has no declared type and holds only Nulls, or a result without rows, falls
        // back to text.
        table->AddFieldDef(nomsColonnes[i], types[i].value_or(data::TFieldType::ftString));
        champs.push_back(table->FieldCount() - 1);
    }
    table->Open();
    table->ReserveRows(static_cast<int>(lignes.size()));
    for (const auto& ligne : lignes) {
        table->Append();
        for (std::size_t i = 0; i < ligne.size(); ++i) {
            if (champs[i] >= 0) {
                table->SetCell(champs[i], data::ValueFromSql(ligne[i]));
            }
        }
        table->Post();
    }
    table->First();
    return table;
}

void TMoteurMemoire::Vide()
{
    // DROP TABLE is an action that Autorise refuses outside loading.
    const ChargementAutorise chargement(d_->Gardien);
    for (const std::string& nom : d_->Noms) {
        d_->MemSQL.Execute("DROP TABLE IF EXISTS " + Identifiant(nom));
    }
    d_->MemSQL.FlushStatementCache();
    // Cleared after the loop, which needs the names to drop the tables.
    d_->Noms.clear();
    d_->Gardien.Tables.clear();
}

} // namespace ardela::session
