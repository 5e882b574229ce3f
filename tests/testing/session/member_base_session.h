#pragma once

#include "data/connection/qd_session.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRestLocal;
}

namespace ardela::session {
class TBase;
}

namespace ardela::session::testing {

// Points the session at a member base of either kind, the audit trail signed with that key:
// over HTTP, the stand-in's base reached as its user "alice" (the stand-in made in `standin`);
// otherwise a local base of `folder` reached as "rose". Answers the base's file.
std::string PrepareSessionMembre(bool http, const std::string& base, const std::string& cleSignature,
                                 const ardela::testing::TempFolder& folder,
                                 std::unique_ptr<data::testing::StandinFixture>& standin,
                                 data::TQDSession& session);

// A local member base of `folder` with its user "rose", one sector and the fiscal years given
// (their IDs their years), opened on the last of them; `Seed` reaches the same file directly.
struct BaseLocaleOuverte {
    BaseLocaleOuverte();
    ~BaseLocaleOuverte();
    BaseLocaleOuverte(const BaseLocaleOuverte&) = delete;
    BaseLocaleOuverte& operator=(const BaseLocaleOuverte&) = delete;

    data::TQDSession Session;
    std::unique_ptr<data::testing::StandinFixture> Standin;
    std::unique_ptr<data::TSQLRestLocal> Seed;
    std::unique_ptr<TBase> Base;
};
std::unique_ptr<BaseLocaleOuverte> OuvreBaseLocale(const ardela::testing::TempFolder& folder,
                                                   const std::string& nom, const std::string& cleSignature,
                                                   const std::vector<int>& annees);

} // namespace ardela::session::testing
