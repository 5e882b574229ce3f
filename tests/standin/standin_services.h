#pragma once

#include "standin_server.h"

#include <filesystem>

namespace ardela::standin {

// The server's own handlers (src/server) behind the stand-in, over its folder of bases, signing
// with the stand-in's key (StandinSignature).
ServiceAnswer ServeurService(const std::filesystem::path& root, const ServiceCall& call,
                             data::TSQLRestLocal& base);

} // namespace ardela::standin
