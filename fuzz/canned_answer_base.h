#pragma once
// A member base in memory whose named services all answer 200 with the text the fuzzer gives.
#include "data/model/model_ardela.h"
#include "data/registration.h"
#include "data/stores/sql_rest_local.h"
#include "session/services/service_local.h"

#include <memory>
#include <string>

namespace ardela::fuzzing {

inline std::string& Answer()
{
    static std::string body;
    return body;
}

inline data::TSQLRestLocal& BaseAnsweringWith()
{
    static const auto base = [] {
        data::RegisterDataLayer();
        session::SetServiceLocal(
            [](data::TSQLRestLocal&, const std::string&, const data::THttpParams&, const std::string&) {
                return data::THttpAnswer{200, Answer()};
            });
        auto local = std::make_unique<data::TSQLRestLocal>(
            ":memory:", std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("base1")));
        local->CreateMissingTables();
        return local;
    }();
    return *base;
}

} // namespace ardela::fuzzing
