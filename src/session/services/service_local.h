#pragma once

#include "data/stores/http_transport.h"

#include <functional>
#include <string>

namespace ardela::data {
class TQDSession;
class TSQLRestLocal;
} // namespace ardela::data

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

// The property that marks the session of the local server: its directory and its bases are
// files of a folder, opened with kind 7 and served in-process by the directory handlers.
inline constexpr const char* kProprieteServeurLocal = "ServeurLocal";
bool EstServeurLocal(const data::TQDSession& session);

// How the server layer gives a logon of the local server in `dossier` its password: it keeps only
// its verifier, in the server's own store of that folder. Installed with the in-process server.
using TMotDePasseLocal =
    std::function<void(const std::string& dossier, const std::string& logon, const std::string& password)>;
void SetMotDePasseLocal(TMotDePasseLocal enregistre);
// The installed one; EServiceArDeLa when none is.
const TMotDePasseLocal& MotDePasseLocal();

// How the server layer keeps the recovery code of a logon of the local server in `dossier` (its
// verifier only, in the server's own store) and gives the logon a new password against it.
struct TCodeSecoursLocal {
    // Draws a new code for the logon, which replaces the old one, and answers it: it is shown once.
    std::function<std::string(const std::string& dossier, const std::string& logon)> Nouveau;
    // Gives the logon the password when the code is its own; false otherwise, nothing changed.
    std::function<bool(const std::string& dossier, const std::string& logon, const std::string& code,
                       const std::string& password)>
        Recupere;
};
void SetCodeSecoursLocal(TCodeSecoursLocal code);
// The installed one; EServiceArDeLa when none is.
const TCodeSecoursLocal& CodeSecoursLocal();

} // namespace ardela::session
