#pragma once

#include "data/stores/http_transport.h"

#include <functional>
#include <string>

namespace ardela::data {
class TSQLRestLocal;
}

namespace ardela::session {

// The in-process server of the local bases (statement kind 7): the server layer, above this one,
// installs it at start-up, so that a local base answers its named services through the same
// handlers as the application server. It answers as the server would over HTTP: the status and
// the body.
using TServiceLocal =
    std::function<data::THttpAnswer(data::TSQLRestLocal& base, const std::string& service,
                                    const data::THttpParams& params, const std::string& body)>;

void SetServiceLocal(TServiceLocal service);
// The installed one; EServiceArDeLa when none is.
const TServiceLocal& ServiceLocal();

} // namespace ardela::session
