// Hostile session texts (the lines of a saved session and its URL): the only failure allowed is
// EQDSession, and a session that loads must save and load again to the same lines.
#include "data/connection/qd_session.h"
#include "data/errors/qd_exceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ardela::data::TQDSession;

std::vector<std::string> Saved(const TQDSession& session)
{
    std::vector<std::string> lines;
    session.SaveToString(lines);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::data::EQDSession;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TQDSession::ValideURL(text);
    try {
        TQDSession session;
        session.SetUrl(text);
        session.url();
    } catch (const EQDSession&) {
    }

    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    TQDSession session;
    try {
        session.LoadFromString(lines);
    } catch (const EQDSession&) {
        return 0;
    }
    const auto once = Saved(session);
    TQDSession again;
    again.LoadFromString(once);
    if (Saved(again) != once) {
        __builtin_trap();
    }
    return 0;
}
