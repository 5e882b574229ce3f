// The right to be forgotten on the server's side: a family and its persons forgotten whole by
// one request over the stand-in, in the name of the session's user, and nothing changed when the
// work fails half-way or a person's draft entries still need the identity.
#include "server/services/oubli_rgpd.h"

#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "server/directory/directory_services.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"
#include "standin_server.h"
#include "standin_signature.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"
#include "testing/members/sujets_rgpd.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

namespace ardela::server {
namespace {

using foundation::Value;
namespace sujets = members::testing;

constexpr const char* kRacine = "asso";
constexpr const char* kLogon = "rgpd@asso.fr";
constexpr const char* kMotDePasse = "mot de passe assez long";

// The server owns the signer its factory gives: this one lends the test's, whose count is read after.
class Emprunte : public data::ISignatureService {
public:
    // Only a reference is kept, so the lent signer must outlive this object. Destroying the
    // wrapper leaves the lent signer and its count intact.
    explicit Emprunte(data::ISignatureService& signataire) : signataire_(signataire) {}
    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override
    {
        return signataire_.SignatureFromSignatureChaine(version, chaine);
    }

private:
    data::ISignatureService& signataire_;
};

class OubliRGPDTest : public ::testing::Test {
protected:
    OubliRGPDTest()
    {
        RegisterServerLayer();
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        signataire_ = Signataire();
        base_ = ardela::testing::CreateMemberBase(fichier_.string(), kRacine);
        data::testing::AjouteUtilisateurBase(*base_, kLogon, "SUID-rgpd", 1);
        EnregistreMotDePasse(folder_.path(), kLogon, kMotDePasse);
        // The trail needs both the base and the signer, and the subjects are added through it, so
        // it can only be built after them. It is local to the constructor; the tests keep only
        // what sujets_ holds.
        data::TPisteAudit piste(*base_, *signataire_, "secretaire", 2024);
        sujets_ = sujets::AjouteSujetsRGPD(*base_, *signataire_, piste);
    }

    // The body runs before the members are destroyed, so the reset happens while base_ is still
    // open. The password salt was set through a static call and would otherwise outlast the
    // fixture.
    ~OubliRGPDTest() override { data::testing::ResetProcessState(); }

    // The server's signer, in process as behind the stand-in.
    std::unique_ptr<data::ISignatureService> Signataire() const
    {
        return standin::StandinSignature(folder_.path()).Signataire();
    }

    // The service called in process with that signer, as the session's user.
    TServiceAnswer Appelle(const char* table, data::TID id,
                           std::function<std::unique_ptr<data::ISignatureService>()> signataire)
    {
        // The context takes a factory rather than a signer, which lets a test hand over a failing
        // one without changing the call.
        const TServeurContexte contexte{std::move(signataire), folder_.path(), VersionDeCeServeur()};
        return TServiceRegistry::Instance().Dispatch(
            "RGPD_DroitOubli", {kRacine, {{"Table", table}, {"ID", std::to_string(id)}}, {}, kLogon, {}},
            *base_, contexte);
    }

    std::size_t Evenements() { return base_->RetrieveRows<data::TSQLPisteAudit>("", {}).size(); }

    // Nothing of the subjects changed, and the trail as it was.
    void VerifieRienNaChange(std::size_t evenements)
    {
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        data::TSQLFamille famille;
        ASSERT_TRUE(base_->Retrieve(sujets_.Famille, famille));
        EXPECT_EQ(famille.Intitule, "Les amis du quartier");
        for (const data::TID id : {sujets_.Personne, sujets_.Seconde}) {
            data::TSQLPersonne personne;
            ASSERT_TRUE(base_->Retrieve(id, personne));
            // A completed forgetting sets both flags, so either one alone is enough to betray work
            // left half done.
            EXPECT_FALSE(personne.DroitOubli || personne.Archive) << id;
            EXPECT_FALSE(personne.Email.empty()) << id;
        }
        EXPECT_EQ(Evenements(), evenements);
        // A forgetting closes the subjects' events to consultation, so a single closed event would
        // mean that part of it had stayed.
        EXPECT_TRUE(base_->RetrieveRows<data::TSQLPisteAudit>("IsDataConsultable=0", {}).empty());
        EXPECT_TRUE(sujets::PisteVerifiee(*base_, *signataire_));
    }

    ardela::testing::TempFolder folder_;
    // Built from folder_, which must therefore be declared first. Members are destroyed in reverse
    // order, so base_ closes its file before the folder goes.
    std::filesystem::path fichier_ = folder_.path() / (std::string(kRacine) + ".s3db");
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<data::ISignatureService> signataire_;
    sujets::TSujetsRGPD sujets_;
};

TEST_F(OubliRGPDTest, OneRequestOverTheStandinForgetsTheFamilyWholeAndTheTrailStillVerifies)
{
    // The name must be in the file beforehand, or its absence afterwards would prove nothing.
    ASSERT_NE(sujets::OctetsDeLaBase(fichier_).find(sujets::kNomSujet), std::string::npos);
    standin::StandinServer standin(folder_.path());
    data::TSQLRestHttp rest(std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)),
                            "127.0.0.1", standin.Start(), false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(kLogon, kMotDePasse);
    // The hash is tested first because it may be absent, and SetUser is then not reached.
    ASSERT_TRUE(hash && rest.SetUser(kLogon, *hash));
    session::TClient_RestServiceArDeLa services(rest);
    // Counted after the login, so that only the calls of the forgetting itself are compared.
    const auto avant = standin.Calls().size();
    EXPECT_TRUE(services.RGPD_DroitOubli("Famille", sujets_.Famille));
    const auto appels = standin.Calls();
    ASSERT_EQ(appels.size(), avant + 1) << "the whole forgetting is one request";
    EXPECT_TRUE(appels.back().Path.ends_with("/RGPD_DroitOubli")) << appels.back().Path;

    // The raw bytes are searched because SQLite can leave deleted content in its free space, where
    // no query would show it.
    const std::string octets = sujets::OctetsDeLaBase(fichier_);
    for (const char* trace : sujets::kTracesDesSujets) {
        EXPECT_EQ(octets.find(trace), std::string::npos) << trace;
    }
    EXPECT_TRUE(sujets::PisteVerifiee(*base_, *signataire_));
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_->Retrieve(sujets_.Personne, personne));
    EXPECT_EQ(personne.Nom, "RGPD : Droit à l'oubli #" + std::to_string(sujets_.Personne));
    EXPECT_TRUE(personne.Memo.find("Réalisée par " + std::string(kLogon) + " le ") != std::string::npos)
        << "in the name of the session's user: " << personne.Memo;
    EXPECT_TRUE(personne.Archive && personne.DroitOubli);
    EXPECT_TRUE(personne.SignatureCorrecte(*base_, *signataire_));
    data::TSQLFamille famille;
    ASSERT_TRUE(base_->Retrieve(sujets_.Famille, famille));
    EXPECT_TRUE(famille.DroitOubli && famille.SignatureCorrecte(*base_, *signataire_));
    // With persons 7 and 8 and family 3 this gives ('Personne.7','Personne.8','Famille.3'), the
    // form in which the trail names its subjects.
    const auto identifiants = "('Personne." + std::to_string(sujets_.Personne) + "','Personne." +
                              std::to_string(sujets_.Seconde) + "','Famille." +
                              std::to_string(sujets_.Famille) + "')";
    EXPECT_TRUE(base_
                    ->RetrieveRows<data::TSQLPisteAudit>(
                        "Identifiant in " + identifiants + " AND IsDataConsultable<>0", {})
                    .empty());
    // a family already forgotten is left as it is
    const auto evenements = Evenements();
    EXPECT_FALSE(services.RGPD_DroitOubli("Famille", sujets_.Famille));
    // The second person was forgotten along with the family, so a request of its own finds nothing
    // left to do.
    EXPECT_FALSE(services.RGPD_DroitOubli("Personne", sujets_.Seconde));
    EXPECT_EQ(Evenements(), evenements);
}

TEST_F(OubliRGPDTest, AForgettingThatFailsHalfwayChangesNothing)
{
    const auto evenements = Evenements();
    // the family and its first person are written when the signer fails
    sujets::TSignataireFragile fragile(Signataire(), 8);
    // Every signer the factory makes wraps the same fragile one, so the count runs on however many
    // the service asks for.
    const auto answer =
        Appelle("Famille", sujets_.Famille, [&fragile] { return std::make_unique<Emprunte>(fragile); });
    // Going past 8 shows that signing really began and reached the limit given above. The 500 then
    // tells a failure during the work from a refusal, which answers 400.
    EXPECT_GT(fragile.Appels, 8);
    EXPECT_EQ(answer.Status, 500) << answer.Body;
    VerifieRienNaChange(evenements);
}

TEST_F(OubliRGPDTest, APersonWhoseDraftEntriesNeedTheIdentityIsNotForgotten)
{
    // Only the second person has a draft entry, yet the request for the whole family must be
    // refused too, with the first person left untouched.
    sujets::AjouteSaisie(*base_, sujets_.Seconde, foundation::TStatusSaisie::statusBrouillard);
    const auto evenements = Evenements();
    for (const auto& [table, id] : {std::pair{"Famille", sujets_.Famille}, {"Personne", sujets_.Seconde}}) {
        const auto answer = Appelle(table, id, [this] { return Signataire(); });
        EXPECT_EQ(answer.Status, 400) << table;
        EXPECT_NE(answer.Body.find("Vous devez générer un reçu fiscal"), std::string::npos) << answer.Body;
    }
    VerifieRienNaChange(evenements);
}

} // namespace
} // namespace ardela::server
