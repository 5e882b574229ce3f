#pragma once

#include "data/connection/qd_session.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <memory>
#include <string>

namespace ardela::session::testing {

// Points the session at a member base of either kind, the audit trail signed with that key:
// over HTTP, the stand-in's base reached as its user "alice" (the stand-in made in `standin`);
// otherwise a local base of `folder` reached as "rose". Answers the base's file.
std::string PrepareSessionMembre(bool http, const std::string& base, const std::string& cleSignature,
                                 const ardela::testing::TempFolder& folder,
                                 std::unique_ptr<data::testing::StandinFixture>& standin,
                                 data::TQDSession& session);

} // namespace ardela::session::testing
