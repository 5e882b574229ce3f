// Hostile exchange rows of persons and link description files: a row that reads as JSON is added
// or refused with the system's error, never half added, and an added row's exchange object reads
// back; a description file gives kinds, wordings and reciprocals whatever its text.
#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "members/fiches/table_personne.h"
#include "members/liens/gere_liens.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

ardela::data::TQDConnection& Base()
{
    static ardela::testing::TempFolder folder;
    static std::unique_ptr<ardela::data::TQDConnection> connection = [] {
        auto c = ardela::data::TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
        c->Model = std::shared_ptr<const ardela::data::TSQLModel>(ardela::data::CreateModelArdela("membres"));
        c->Connect();
        return c;
    }();
    return *connection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const members::TDescriptionLien description(text);
    for (const auto& type : description.Types()) {
        (void)description.Libelle(type.Code, 1);
        (void)description.Libelle(description.Reciproque(type.Code), 0);
    }

    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("Valeur")) {
        return 0;
    }
    auto& rest = *Base().RestClient();
    const auto avant = rest.OneFieldValue("SELECT count(*) FROM Personne")->ToInt64Or(0);
    data::TID id = 0;
    try {
        id = members::TTablePersonne::AddFromTzJson(rest, json["Valeur"], 0);
    } catch (const foundation::Error&) {
        if (rest.OneFieldValue("SELECT count(*) FROM Personne")->ToInt64Or(0) != avant) {
            __builtin_trap();
        }
        return 0;
    }
    const std::string relu = members::TTablePersonne::GetTzJson(rest, id);
    if (nlohmann::ordered_json::parse(relu, nullptr, false).is_discarded()) {
        __builtin_trap();
    }
    return 0;
}
