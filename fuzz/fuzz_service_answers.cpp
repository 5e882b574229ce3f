// Hostile answers of a server to the named services, and hostile jobs sent to the server: the
// client and the handlers read them or refuse them with their own exceptions, never more.
#include "canned_answer_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/record_a_traiter.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace ardela;

using fuzzing::Answer;

data::TSQLRestLocal& Base()
{
    return fuzzing::BaseAnsweringWith();
}

template <class F>
void Tolerant(F&& read)
{
    try {
        read();
    } catch (const foundation::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Answer().assign(reinterpret_cast<const char*>(data), size);
    session::TClient_RestServiceArDeLa client(Base());
    client.CallGet("SignatureFromSignatureChaine");
    client.GenereCompta(1, false, false);
    client.SetVivant("U", "B", "1", 1);
    Tolerant([&] { client.GetLastLogMajArDeLa("C"); });
    Tolerant([&] { client.SetTentativeConnexion("L", "1"); });
    Tolerant([&] { client.version(); });
    Tolerant([&] { client.GetDbListReq(); });

    const auto json = nlohmann::ordered_json::parse(Answer(), nullptr, false);
    if (json.is_object()) {
        session::TSQLATraiter job;
        Tolerant([&] {
            try {
                job.FromJson(json);
            } catch (const nlohmann::json::exception&) {
            }
        });
    }
    return 0;
}
