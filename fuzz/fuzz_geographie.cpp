// Hostile answers of the public geographic API and hostile local copies of the communes: the
// reloads and the copy's reader refuse them with their own exceptions, never more. The first
// byte chooses the reader; the rest is the answer or the copy.
#include "data/connection/qd_memory_table.h"
#include "data/registration.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "session/reference/geographie.h"
#include "session/reference/model_base_parametrage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace ardela;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string corps(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 4) {
        case 0:
            session::TSQLRegion::MetAJour(nullptr, Base(), corps);
            break;
        case 1:
            session::TSQLDepartement::MetAJour(nullptr, Base(), corps);
            break;
        case 2:
            session::TSQLCommune::MetAJour(nullptr, Base(), corps, "01");
            break;
        default:
            session::TCacheCommunes::LitTexte(corps);
            break;
        }
    } catch (const foundation::Error&) {
    }
    return 0;
}
