// Hostile answers of the central mail relay: the answer to "envoiMail" is accepted or refused
// with EEnvoiMail, never taken for a sending unless it says so, and the answer to the add of a
// mail row fills the row or raises EQDConnection.
#include "data/errors/qd_exceptions.h"
#include "data/orm/outside_json.h"
#include "data/stores/rest_wire.h"
#include "session/mail/relais_mail.h"
#include "small_stack.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

// The first line is the status, the rest the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto fin = input.find('\n');
    const std::string statut = input.substr(0, fin);
    const std::string corps = fin == std::string::npos ? std::string() : input.substr(fin + 1);
    long status = 0;
    std::from_chars(statut.data(), statut.data() + statut.size(), status);
    const bool accepte = status == 200 && corps.find("true") != std::string::npos;
    try {
        session::LitReponseEnvoiMail({status, corps});
        if (!accepte) {
            __builtin_trap();
        }
    } catch (const session::EEnvoiMail&) {
    }
    try {
        session::TSQLMail mail;
        data::ReadServerAnswer([&] {
            return data::RestWire::Fill(data::RestWire::Parse(corps),
                                        data::TSQLRecordProperties::Of(session::TSQLMail::StaticClass()),
                                        mail);
        });
    } catch (const data::EQDConnection&) {
    }
    return 0;
}
