// Hostile answers of a server to the keep-alive of a session: the ID that the first sign of life
// answers goes with the next one and with the end of the session, as the open base sends them.
// The client reads each answer or refuses it with its own exception, never more.
#include "canned_answer_base.h"
#include "foundation/core/error.h"
#include "session/services/client_rest_service_ardela.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace ardela;

template <class F>
void Tolerant(F&& call)
{
    try {
        call();
    } catch (const foundation::Error&) {
    }
}

} // namespace

// The input holds the three answers, separated by newlines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto next = [&input] {
        const auto end = input.find('\n');
        const std::string_view answer = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        return std::string(answer);
    };
    session::TClient_RestServiceArDeLa client(fuzzing::BaseAnsweringWith());
    int id = 0;
    fuzzing::Answer() = next();
    Tolerant([&] { id = client.SetVivant("U", "B", "1", id); });
    fuzzing::Answer() = next();
    Tolerant([&] { id = client.SetVivant("U", "B", "1", id); });
    fuzzing::Answer() = next();
    Tolerant([&] { client.SetFinSession("U", "B", "1", id); });
    return 0;
}
