#pragma once

// The sending-rate limits of the mailing runs: an e-mail leaves only when at most 500 were
// handed to the relay in the last second, none to its domain in the last 4 seconds, at most 400
// in the last minute and at most 10 000 in the last hour, over every base the server sends for.

#include "data/orm/sql_rest.h"

#include <cstdint>
#include <string>

namespace ardela::server {

// The time and the waits of the runs, which the tests replace.
class IHorlogeEnvoi {
public:
    virtual ~IHorlogeEnvoi() = default;
    // Milliseconds since 1970, UTC.
    virtual std::int64_t MaintenantMs() = 0;
    virtual void Dors(std::int64_t Millisecondes) = 0;
};

IHorlogeEnvoi& HorlogeSysteme();

// Rows of the statistics written since that time, for one domain when it is not empty.
std::int64_t NbMailEnvoyeDepuis(data::TSQLRest& Rest, std::int64_t DepuisMs, const std::string& Domaine);

// Waits for a free slot (at most 5000 passes), then records the e-mail in the statistics in the
// same step as the last check, so that two runs never take one slot; answers the milliseconds
// waited.
std::int64_t AttendsCreneauEnvoi(data::TSQLRest& Rest, IHorlogeEnvoi& Horloge, data::TID IDMailingContact,
                                 const std::string& SUIDBase, const std::string& Domaine);

} // namespace ardela::server
