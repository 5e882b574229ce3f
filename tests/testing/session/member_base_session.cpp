#include "testing/session/member_base_session.h"

#include "data/model/model_ardela.h"
#include "session/base/base_parts.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::session::testing {

std::string PrepareSessionMembre(bool http, const std::string& base, const std::string& cleSignature,
                                 const ardela::testing::TempFolder& folder,
                                 std::unique_ptr<data::testing::StandinFixture>& standin,
                                 data::TQDSession& session)
{
    if (!http) {
        session.Protocol = data::TProtocol::SynopseLocal;
        session.SetCheminBase(folder.str());
        session.User = "rose";
        return session.RealBaseName(base);
    }
    standin = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(base));
    std::ofstream(standin->folder.path() / "standin.json")
        << nlohmann::json{{"SignatureKey", cleSignature}}.dump();
    session.Protocol = data::TProtocol::SynopseHTTP;
    session.HostName = "127.0.0.1";
    session.Port = standin->port;
    session.User = "alice";
    session.Password = "secret";
    return (standin->folder.path() / (base + ".s3db")).string();
}

} // namespace ardela::session::testing
