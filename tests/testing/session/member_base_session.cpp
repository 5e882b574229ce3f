#include "testing/session/member_base_session.h"

#include "data/model/model_ardela.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/session/session_builders.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::session::testing {

std::string PrepareSessionMembre(bool http, const std::string& base, const std::string& cleSignature,
                                 const ardela::testing::TempFolder& folder,
                                 std::unique_ptr<data::testing::StandinFixture>& standin,
                                 data::TQDSession& session)
{
    // The local case uses neither cleSignature nor standin, so the caller installs the key itself,
    // as OuvreBaseLocale does.
    if (!http) {
        session.Protocol = data::TProtocol::SynopseLocal;
        session.SetCheminBase(folder.str());
        session.User = "rose";
        return session.RealBaseName(base);
    }
    standin = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(base));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(standin->folder.path() / "standin.json")
        << nlohmann::json{{"SignatureKey", cleSignature}}.dump();
    session.Protocol = data::TProtocol::SynopseHTTP;
    session.HostName = "127.0.0.1";
    session.Port = standin->port;
    session.User = "alice";
    session.Password = "secret";
    return (standin->folder.path() / (base + ".s3db")).string();
}

// Constructor and destructor are defined here because unique_ptr needs the complete TBase and
// TSQLRestLocal, which the header only declares.
BaseLocaleOuverte::BaseLocaleOuverte() = default;

BaseLocaleOuverte::~BaseLocaleOuverte()
{
    // Base was built on Session, so it must go first.
    Base.reset();
}

std::unique_ptr<BaseLocaleOuverte> OuvreBaseLocale(const ardela::testing::TempFolder& folder,
                                                   const std::string& nom, const std::string& cleSignature,
                                                   const std::vector<int>& annees)
{
    data::SetSignatureSettings({cleSignature});
    auto ouverte = std::make_unique<BaseLocaleOuverte>();
    const auto chemin =
        PrepareSessionMembre(false, nom, cleSignature, folder, ouverte->Standin, ouverte->Session);
    ouverte->Seed = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela(nom));
    ouverte->Seed->CreateMissingTables();
    ardela::testing::AddUser(*ouverte->Seed, ouverte->Session.User);
    ardela::testing::AddSector(*ouverte->Seed);
    for (const int annee : annees) {
        ardela::testing::AddDefaultFiscalYear(*ouverte->Seed, annee);
    }
    ouverte->Base = std::make_unique<TBase>(nom, "Paroisse du Lys", ouverte->Session);
    ouverte->Base->ContexteUtilisateur().SetMembreAssistance({});
    // annees must not be empty; {2023, 2024} opens on 2024, whereas {2024, 2023} opens on 2023.
    ouverte->Base->MetAJourContexteAndCo(annees.back(), 1, false, nullptr);
    ouverte->Base->OuvreBase();
    return ouverte;
}

} // namespace ardela::session::testing
