/*
 * Turns a record into JSON and back by walking the columns of its class, and rewrites French
 * telephone numbers held in a column. On the way out ToJson fills the document first and
 * AfterConvertToJson then overwrites or removes the stamps, so that hook has the last word. On the
 * way in FromJson does not call BeforeConvertFromJson itself: a caller that must keep incoming
 * stamps out runs it on the document first.
 */
#include "data/orm/record_ardela.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLRecordTableDeleted)
{
    c.Add("Deleted", &TSQLRecordTableDeleted::Deleted);
}

ARDELA_DEFINE_PERSISTENT(TSQLArDeLaRecord) {}

namespace {

// AfterConvertToJson pairs these names by index with {Created, Modified}, so the two orders must
// match.
constexpr const char* kStamps[] = {"Created", "Modified"};

} // namespace

nlohmann::ordered_json TSQLArDeLaRecord::ToJson(TSQLRest* restBase, bool skipDefaults)
{
    if (restBase != nullptr) {
        BeforeConvertToJson(*restBase);
    }
    const auto& props = TSQLRecordProperties::Of(ClassType());
    nlohmann::ordered_json doc;
    doc["ID"] = ID;
    for (const auto& column : props.Columns()) {
        if (!column.IsBlob() && !(skipDefaults && column.HoldsDefault(*this))) {
            doc[column.Name()] = column.ToJson(*this);
        }
    }
    AfterConvertToJson(doc);
    return doc;
}

void TSQLArDeLaRecord::FromJson(const nlohmann::ordered_json& document)
{
    const auto& props = TSQLRecordProperties::Of(ClassType());
    for (const auto& [name, member] : document.items()) {
        if (name == "ID" || name == "id") {
            // a number that is no integer (3e31) would be converted out of range
            ID = member.is_number_integer() ? member.get<TID>() : 0;
        } else if (const auto* column = props.Find(name)) {
            // A value that does not convert raises out of the loop, and the columns read before it
            // stay set.
            column->FromJson(*this, member);
        }
    }
}

void TSQLArDeLaRecord::AfterConvertToJson(nlohmann::ordered_json& doc) const
{
    const foundation::TDateTime stamps[] = {Created, Modified};
    for (int i = 0; i < 2; ++i) {
        if (stamps[i].IsNoDate()) {
            doc.erase(kStamps[i]);
        } else {
            doc[kStamps[i]] = foundation::DateTimeToISO8601(stamps[i]);
        }
    }
}

void TSQLArDeLaRecord::BeforeConvertToJson(TSQLRest&) {}

void TSQLArDeLaRecord::BeforeConvertFromJson(nlohmann::ordered_json& doc)
{
    for (const char* stamp : kStamps) {
        // contains is tested first because doc[stamp] on a missing member would insert a null one.
        if (doc.contains(stamp) && !doc[stamp].is_null()) {
            doc.erase(stamp);
        }
    }
}

void TSQLArDeLaRecord::BeforeUpdateToBDD(TSQLRest&) {}

void TSQLArDeLaRecord::AfterUpdateToBDD(TSQLRest&, TID) {}

void TSQLArDeLaRecord::FormatNumeroTelephone(const std::string& nomChamp)
{
    const auto* property = ClassType().FindProperty(nomChamp);
    if (property == nullptr) {
        throw EQDConnection("Colonne " + nomChamp + " inconnue dans " + ClassName());
    }
    std::string number = property->GetValue(*this).ToText();
    const auto first = number.find_first_not_of(" \t\r\n");
    number = first == std::string::npos
                 ? std::string()
                 : number.substr(first, number.find_last_not_of(" \t\r\n") - first + 1);
    // Such a value stays as stored, untrimmed. A number already rewritten starts with '+', so a
    // second call leaves it alone.
    if (number.size() <= 9 || number[0] != '0') {
        return;
    }
    std::string result = "+ 33 ";
    for (std::size_t i = 1; i < number.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(number[i])) != 0) {
            // The prefix is 5 characters long and the first digit kept makes 6; from there a space
            // opens the next pair at sizes 6, 9, 12 and 15. 0612345678 becomes "+ 33 6 12 34 56
            // 78".
            if (result.size() == 6 || result.size() == 9 || result.size() == 12 || result.size() == 15) {
                result.push_back(' ');
            }
            result.push_back(number[i]);
        }
    }
    property->SetValue(*this, foundation::Value(result));
}

} // namespace ardela::data
