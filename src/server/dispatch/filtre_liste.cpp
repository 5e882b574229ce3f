#include "server/dispatch/filtre_liste.h"

#include "data/orm/sql_model.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/text/text_case.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace ardela::server {

namespace {

// Functions that read or load something other than the row's values: files, extensions, the
// engine's state.
bool HorsDeLaLigne(std::string_view fonction)
{
    static constexpr std::array<std::string_view, 5> kNoms = {"LOAD_EXTENSION", "FTS3_TOKENIZER", "READFILE",
                                                              "WRITEFILE", "EDIT"};
    const std::string nom = foundation::Majuscule(fonction);
    return std::find(kNoms.begin(), kNoms.end(), nom) != kNoms.end() || nom.starts_with("SQLITE_");
}

// A SELECT among the words of the code: a sub-select or a compound.
bool ContientSelect(std::string_view code)
{
    const std::string texte = foundation::Majuscule(code);
    const auto mot = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
    };
    for (auto position = texte.find("SELECT"); position != std::string::npos;
         position = texte.find("SELECT", position + 1)) {
        const auto fin = position + std::string_view("SELECT").size();
        if ((position == 0 || !mot(texte[position - 1])) && (fin == texte.size() || !mot(texte[fin]))) {
            return true;
        }
    }
    return false;
}

} // namespace

TGardeFiltreListe::TGardeFiltreListe(data::TSQLRestLocal& base, const data::TSQLRecordProperties& props,
                                     const std::string& condition, TDroitsTables::TAutoriseur suivant)
    : base_(base), props_(props), suivant_(suivant)
{
    for (const auto& jeton : data::SqlPlaceholders::Tokenize(condition)) {
        if (jeton.kind == data::SqlToken::Kind::Code && ContientSelect(jeton.text)) {
            refus_ = "sous-requête";
            SignaleRefus();
        }
    }
    auto& db = base_.DB();
    // a statement of the same text prepared before, without this check, would run unchecked
    db.FlushStatementCache();
    sqlite3_set_authorizer(db.Handle(), &TGardeFiltreListe::Autorise, this);
}

TGardeFiltreListe::~TGardeFiltreListe()
{
    sqlite3_set_authorizer(base_.DB().Handle(), suivant_, nullptr);
}

void TGardeFiltreListe::SignaleRefus() const
{
    if (!refus_.empty()) {
        throw EDroitTable("Condition de liste refusée sur la table " + props_.SQLTableName() + " : " +
                          refus_ + " ; elle ne lit que les colonnes de la table");
    }
}

int TGardeFiltreListe::Autorise(void* self, int action, const char* first, const char* second,
                                const char* base, const char* trigger)
{
    auto& garde = *static_cast<TGardeFiltreListe*>(self);
    if (garde.suivant_ != nullptr) {
        if (const int avant = garde.suivant_(nullptr, action, first, second, base, trigger);
            avant != SQLITE_OK) {
            garde.refus_ = "instruction refusée par le serveur";
            return avant;
        }
    }
    return garde.Decide(action, first, second, base);
}

int TGardeFiltreListe::Decide(int action, const char* first, const char* second, const char* base)
{
    switch (action) {
    case SQLITE_SELECT:
        // the list's own statement, prepared again when the schema changed under it; the
        // condition's sub-selects were refused before
        return SQLITE_OK;
    case SQLITE_READ:
        // without a base: the table of the FROM, none of whose columns the statement reads
        if ((base == nullptr || std::string_view(base) == "main") && first != nullptr &&
            foundation::SameText(first, props_.SQLTableName())) {
            return SQLITE_OK;
        }
        refus_ = std::string("lecture de ") + (first != nullptr ? first : "?");
        break;
    case SQLITE_FUNCTION:
        if (second != nullptr && !HorsDeLaLigne(second)) {
            return SQLITE_OK;
        }
        refus_ = std::string("fonction ") + (second != nullptr ? second : "?");
        break;
    default:
        refus_ = "instruction autre qu'une lecture";
        break;
    }
    return SQLITE_DENY;
}

} // namespace ardela::server
