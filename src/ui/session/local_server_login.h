#pragma once

#include <memory>
#include <string>

namespace ardela::data {
class TQDSession;
}

namespace ardela::ui {

// The session of the local server (its default folder) for that logon, its salt and signature
// key installed. On first use the server is made with that logon as its first user, once the
// password has been typed a second time alike; none when the person gave up or the two
// passwords differ (he is told).
std::unique_ptr<data::TQDSession> LocalServerSession(const std::string& name, const std::string& logon,
                                                     const std::string& password);

// "Mot de passe oublié" on the local server: the logon's recovery code and a new password typed
// twice give the logon that password, and the new recovery code is shown once. False when the
// local server is not made yet or the person gave up; a refusal is told.
bool RecuperationServeurLocal(const std::string& logon);

} // namespace ardela::ui
