// Hostile update catalogues as a server answers them: the rows are read as the HTTP client reads
// them and walked for the version to offer, then stored with their notes in a reference base and
// read back as the update dialog reads them. The only failures allowed are the readers' own
// errors; the row chosen is always one of the answer's, newer than the running version.
#include "data/registration.h"
#include "data/stores/rest_wire.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "small_stack.h"
#include "support/miseajour/catalogue_mise_ajour.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ardela;
using session::TSQLMiseAjour;

data::TSQLRestLocal& Base()
{
    static const auto base = [] {
        data::RegisterDataLayer();
        auto rest = std::make_unique<data::TSQLRestLocal>(
            ":memory:", std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP")));
        rest->CreateMissingTables();
        return rest;
    }();
    return *base;
}

void VerifiePlan(const support::TPlanMiseAjour& plan, const std::vector<TSQLMiseAjour>& rows,
                 const foundation::TVersion& courante)
{
    if (plan.IDLastVersion == 0) {
        return;
    }
    const auto choisie =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.ID == plan.IDLastVersion; });
    if (choisie == rows.end() || foundation::CompareVersion(plan.LastVersion, courante) <= 0 ||
        plan.Notes.empty()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

// The first byte chooses whether the rows are also stored and read back; the next two give the
// running version's major and minor parts; the rest is the answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const foundation::TVersion courante{data[1], data[2], 0, 0};
    const auto& props = data::TSQLRecordProperties::Of(TSQLMiseAjour::StaticClass());
    try {
        const auto answer =
            data::RestWire::Parse(std::string(reinterpret_cast<const char*>(data) + 3, size - 3));
        std::vector<TSQLMiseAjour> rows;
        for (const auto& row : answer.is_array() ? answer : nlohmann::ordered_json::array({answer})) {
            TSQLMiseAjour ligne;
            data::RestWire::Fill(row, props, ligne);
            rows.push_back(std::move(ligne));
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.ID > b.ID; });
        VerifiePlan(support::PlanMisesAJour(rows, courante), rows, courante);
        if (data[0] % 2 == 1) {
            auto& base = Base();
            base.Execute("DELETE FROM MiseAjour");
            for (auto& ligne : rows) {
                if (ligne.ID > 0) {
                    base.Add(ligne, true, true);
                    TSQLMiseAjour::EditorToText(base, ligne.ID, ligne.Version);
                }
            }
            const auto catalogue =
                support::ChargeMisesAJour(base, foundation::TTypeServeur::ts_local, courante);
            if (catalogue.NotesHtml.size() != catalogue.Plan.Notes.size()) {
                __builtin_trap();
            }
        }
    } catch (const foundation::Error&) {
    }
    return 0;
}
