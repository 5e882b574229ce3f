/*
 * Builds the SQL text and names that dialects have in common, and finds the dialect of a protocol.
 * Index, table and view commands are assembled here and end in ExecSQL, which raises in this base
 * class like the other operations that depend on the server, so they need a dialect that supplies
 * its own. QuoteTableName passes names through EncodeFieldName, which reduces them to plain
 * lower-case identifiers. TQDStatementManager keeps one factory per protocol in a table shared by
 * the whole program, and calls RegisterDataLayer before a lookup.
 */
#include "data/connection/qd_statement.h"

#include "data/connection/qd_connection_custom.h"
#include "data/errors/qd_exceptions.h"
#include "data/registration.h"
#include "data/sql/reserved_words.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/core/date_time.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace ardela::data {

namespace {

std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) {
        items.push_back(item);
    }
    return items;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte of the form 10xxxxxx continues a character, so only the others are counted and
        // the cut falls between characters. "été" with count 2 stops at the third lead byte,
        // offset 3, and gives "ét".
        const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (lead && ++characters > count) {
            return text.substr(0, i);
        }
    }
    return text;
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Indexed by the protocol's ordinal; an empty entry means no dialect.
std::vector<TQDStatementFactory>& Registry()
{
    static std::vector<TQDStatementFactory> registry;
    return registry;
}

const TQDStatementFactory* Registered(TProtocol protocol)
{
    RegisterDataLayer();
    const auto index = static_cast<std::size_t>(protocol);
    // The bound is tested first, since the table is only as long as the highest protocol added.
    // The pointer goes into the vector and may dangle after an Add that resizes it, so use it at
    // once.
    return index < Registry().size() && Registry()[index] ? &Registry()[index] : nullptr;
}

} // namespace

TQDStatement::TQDStatement(TQDConnectionCustom* connection) : connection_(connection) {}

bool TQDStatement::CreateIndexFromDef(const std::string& tableName, const TIndexDef& indexDef)
{
    // A definition without a name creates nothing and counts as success, so the CreateIndex that
    // takes a list goes on to the next one.
    if (indexDef.Name.empty()) {
        return true;
    }
    return ExecSQL("CREATE " + std::string(indexDef.Unique ? "UNIQUE" : "") + " INDEX " +
                   Quote(tableName + "_" + indexDef.Name) + " ON " + QuoteTableName(tableName) + " ( " +
                   IndexFieldList(indexDef) + " )");
}

// Fields also named in DescFields keep their place; those found in DescFields alone go to the end.
// Fields "nom;ville" with DescFields "ville;date" gives "nom,ville DESC,date DESC".
std::string TQDStatement::IndexFieldList(const TIndexDef& indexDef) const
{
    const auto fields = SplitList(indexDef.Fields, ';');
    const auto descending = SplitList(indexDef.DescFields, ';');
    const auto isDescending = [&](const std::string& field) {
        return std::any_of(descending.begin(), descending.end(),
                           [&](const std::string& d) { return foundation::SameText(d, field); });
    };
    std::vector<std::string> entries;
    for (const auto& field : fields) {
        entries.push_back(isDescending(field) ? field + " DESC" : field);
    }
    for (const auto& desc : descending) {
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const std::string& f) { return foundation::SameText(f, desc); })) {
            entries.push_back(desc + " DESC");
        }
    }
    std::string out;
    for (const auto& entry : entries) {
        out += (out.empty() ? "" : ",") + entry;
    }
    return out;
}

std::string TQDStatement::CreateTableText(const std::string& tableName, const std::string& columns,
                                          bool temporary) const
{
    return (temporary ? "CREATE TEMPORARY TABLE " : "CREATE TABLE  ") + QuoteTableName(tableName) + " (" +
           columns + ")";
}

bool TQDStatement::ExecSQL(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("ExecSQL"));
}

std::string TQDStatement::FieldType(TFieldType, int, int) const
{
    throw EUtil_DB_CommunException(NonDefinie("FieldType"));
}

void TQDStatement::ListeTable(std::vector<std::string>&)
{
    throw EUtil_DB_CommunException(NonDefinie("ListeTable"));
}

void TQDStatement::ListeView(std::vector<std::string>&)
{
    throw EUtil_DB_CommunException(NonDefinie("ListeView"));
}

bool TQDStatement::TableExist(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("TableExist"));
}

bool TQDStatement::ViewExist(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("ViewExist"));
}

std::string TQDStatement::Limit(int, int) const
{
    throw EUtil_DB_CommunException(NonDefinie("Limit"));
}

bool TQDStatement::CreateDataBase(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("CreateDataBase"));
}

bool TQDStatement::DropDataBase(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("DropDataBase"));
}

bool TQDStatement::CreateTable(IQDTable&, bool)
{
    throw EUtil_DB_CommunException(NonDefinie("CreateTable"));
}

std::string TQDStatement::GetCreateTable(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("GetCreateTable"));
}

std::string TQDStatement::GetGreateView(const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("GetGreateView"));
}

bool TQDStatement::AlterTableAddColumn(const std::string&, const std::string&, TFieldType, int, int)
{
    throw EUtil_DB_CommunException(NonDefinie("AlterTableAddColumn"));
}

// Cuts at the first dot: "main.clients" gives "clients", and a name without a dot stays whole.
// ExtractDatabaseName gives the other half, "main", or an empty text when there is no dot.
std::string TQDStatement::ExtractTableName(const std::string& tableName) const
{
    const auto dot = tableName.find('.');
    return dot == std::string::npos ? tableName : tableName.substr(dot + 1);
}

std::string TQDStatement::ExtractDatabaseName(const std::string& tableName) const
{
    const auto dot = tableName.find('.');
    return dot == std::string::npos ? std::string() : tableName.substr(0, dot);
}

void TQDStatement::StartTransaction()
{
    throw EUtil_DB_CommunException(NonDefinie("StartTransaction"));
}

void TQDStatement::Commit()
{
    throw EUtil_DB_CommunException(NonDefinie("Commit"));
}

void TQDStatement::RollBack()
{
    throw EUtil_DB_CommunException(NonDefinie("RollBack"));
}

// Rebuilds the name that CreateIndex makes when it gets no index name, so pass the same table and
// field text to both.
bool TQDStatement::DropIndex(const std::string& tableName, const std::string& fieldNames)
{
    return DropIndex(tableName + "_" + fieldNames);
}

bool TQDStatement::DropIndex(const std::string& indexName)
{
    return ExecSQL("DROP INDEX " + indexName);
}

// Names and fields go in unencoded. The default index name keeps the database prefix while the ON
// part drops it: "main.clients" and "nom" give "CREATE INDEX main.clients_nom ON clients (nom)".
bool TQDStatement::CreateIndex(const std::string& tableName, const std::string& fieldNames,
                               const std::string& indexName, bool ifNotExist)
{
    return ExecSQL("CREATE INDEX " + std::string(ifNotExist ? "IF NOT EXISTS " : "") +
                   (indexName.empty() ? tableName + "_" + fieldNames : indexName) + " ON " +
                   ExtractTableName(tableName) + " (" + fieldNames + ")");
}

// Stops at the first definition that fails, without undoing the indexes created before it; an
// empty list returns true.
bool TQDStatement::CreateIndex(const std::string& tableName, const std::vector<TIndexDef>& indexDefs)
{
    return std::all_of(indexDefs.begin(), indexDefs.end(),
                       [&](const TIndexDef& def) { return CreateIndexFromDef(tableName, def); });
}

void TQDStatement::AttachDataBase(const std::string&, const std::string&)
{
    throw EUtil_DB_CommunException("AttachDataBase not supported");
}

void TQDStatement::DetachDataBase(const std::string&)
{
    throw EUtil_DB_CommunException("DetachDataBase not supported");
}

bool TQDStatement::DropTable(const std::string& tableName)
{
    return ExecSQL("DROP TABLE " + QuoteTableName(tableName));
}

bool TQDStatement::DropView(const std::string& viewName)
{
    return ExecSQL("DROP VIEW " + QuoteTableName(viewName));
}

bool TQDStatement::CopyDataBase(const std::string&, const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("CopyDataBase"));
}

bool TQDStatement::RenameTable(const std::string&, const std::string&)
{
    throw EUtil_DB_CommunException("TQDStatement.RenameTable  A FAIRE");
}

std::string TQDStatement::Quote(const std::string& value) const
{
    return value;
}

std::string TQDStatement::QuoteTableName(const std::string& value) const
{
    const auto dot = value.find('.');
    if (dot == std::string::npos) {
        return Quote(EncodeTableName(value));
    }
    // The two parts are encoded apart because EncodeFieldName turns a dot into "_", which would
    // merge database and table into one name. Only the database part is cut to 25 characters.
    return Quote(EncodeFieldName(value.substr(0, dot), true, true)) + "." +
           Quote(EncodeFieldName(value.substr(dot + 1), true, false));
}

std::string TQDStatement::EncodeBaseName(const std::string& value) const
{
    return value;
}

std::string TQDStatement::EncodeTableName(const std::string& value) const
{
    const auto dot = value.find('.');
    if (dot == std::string::npos) {
        return EncodeFieldName(value, true, false);
    }
    return EncodeFieldName(value.substr(0, dot), true, true) + "." +
           EncodeFieldName(value.substr(dot + 1), true, false);
}

std::string TQDStatement::GetTableName(const std::string& tableName, bool temporaire) const
{
    // The suffix is added before the encoding, so it ends in lower case: "Clients" gives
    // "clients_tmp".
    return EncodeTableName(temporaire ? tableName + "_TMP" : tableName);
}

foundation::Value TQDStatement::BoolToSQL(bool value) const
{
    return foundation::Value(value ? "true" : "false");
}

std::unique_ptr<TQDConnectionCustom> TQDStatement::CreateSessionConnection(TQDSession&, const std::string&)
{
    throw EUtil_DB_CommunException(NonDefinie("GetConnectionClass"));
}

std::string TQDStatement::FixSum(const std::string& fieldName) const
{
    // SQL's sum is NULL when it meets no non-null value, and COALESCE makes that 0. Rounding to 3
    // decimals drops binary residue: 0.30000000000000004 becomes 0.3.
    return "ROUND(COALESCE(sum(" + fieldName + "),0),3)";
}

// Turns a text into a plain identifier: "Date création" gives "date_creation". The 25-character
// cut comes first, so a "_" added later can make the result longer. Different names can meet:
// "a-b" and "a b" both give "a_b".
std::string TQDStatement::EncodeFieldName(const std::string& nom, bool checkReserved,
                                          bool checkForLongueurMax)
{
    // accents go and characters without an ASCII form become "?", then "_"
    std::string name = foundation::MajusculeSansAccent(checkForLongueurMax ? FirstCharacters(nom, 25) : nom);
    for (char& c : name) {
        c = IsIdentifierChar(c) ? foundation::LowerAscii(c) : '_';
    }
    // The test needs the final lower-case spelling, so it follows the loop above. It repeats
    // because the word with its "_" could be reserved too.
    while (checkReserved && IsReservedWord(name)) {
        name.insert(name.begin(), '_');
    }
    // "2024x" becomes "_2024x", while a single digit such as "7" is left as it is.
    if (name.size() >= 2 && std::isdigit(static_cast<unsigned char>(name[0])) != 0) {
        name.insert(name.begin(), '_');
    }
    return name;
}

void TQDStatementManager::Add(TProtocol protocol, TQDStatementFactory factory)
{
    const auto index = static_cast<std::size_t>(protocol);
    // Growing fills the gap with empty factories, which Registered reads as no dialect: adding
    // ordinal 3 to an empty table makes 4 entries, 0 to 2 empty. A second Add for a protocol
    // replaces the first.
    if (Registry().size() < index + 1) {
        Registry().resize(index + 1);
    }
    Registry()[index] = std::move(factory);
}

std::unique_ptr<TQDStatement> TQDStatementManager::Create(TProtocol protocol, TQDConnectionCustom* connection)
{
    const auto* factory = Registered(protocol);
    // A missing dialect raises here, where IsRegistered only answers false, so ask it first when
    // the protocol may have none.
    if (factory == nullptr) {
        throw EQDConnection("Aucun dialecte SQL pour le protocole " +
                            std::to_string(static_cast<int>(protocol)));
    }
    return (*factory)(connection);
}

bool TQDStatementManager::IsRegistered(TProtocol protocol)
{
    return Registered(protocol) != nullptr;
}

std::size_t TQDStatementManager::Count()
{
    RegisterDataLayer();
    // This is the table's length, the highest ordinal added plus one, empty entries included.
    return Registry().size();
}

} // namespace ardela::data
