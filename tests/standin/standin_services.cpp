#include "standin_services.h"

#include "data/audit/signature_service.h"
#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_local.h"
#include "server/services/service_registry.h"
#include "standin_signature.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::standin {

namespace {

using foundation::TTypeOperation;

// Whether "standin.json" asks for the ledger lines of simple entries (member "EcrituresSimples").
bool EcrituresSimples(const std::filesystem::path& root)
{
    std::ifstream in(root / "standin.json");
    const auto config = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    return config.is_object() && config.value("EcrituresSimples", false);
}

// The two sides of each live stand-alone entry: its account and its treasury account, the
// account credited on a receipt and debited otherwise, a negative amount the other way round.
ServiceAnswer GenereEcrituresSimples(const std::filesystem::path& root, const ServiceCall& call,
                                     data::TSQLRestLocal& base)
{
    if (call.Param("Table") != "Saisie") {
        return ServiceAnswer::Error(501, "Service GenereEcritures non disponible sur ce serveur");
    }
    const auto ids = nlohmann::json::parse(call.Param("IDs"), nullptr, false);
    if (!ids.is_array()) {
        return ServiceAnswer::Error(400, "IDs illisibles");
    }
    const auto signer = StandinSignature(root).Signataire();
    for (const auto& item : ids) {
        if (!item.is_number_integer()) {
            return ServiceAnswer::Error(400, "IDs illisibles");
        }
        const data::TID id = item.get<data::TID>();
        data::TSQLSaisie saisie;
        if (!base.Retrieve(id, saisie)) {
            return ServiceAnswer::Error(400, "Saisie " + std::to_string(id) + " introuvable");
        }
        for (const auto& ancienne : base.RetrieveList(data::TSQLEcriture::StaticClass(), "NumeroSaisie=?",
                                                      {foundation::Value(id)})) {
            base.Delete(data::TSQLEcriture::StaticClass(), ancienne->ID);
        }
        if (saisie.Status == foundation::TStatusSaisie::statusSupprimee) {
            continue;
        }
        const bool credit =
            (saisie.Origine == TTypeOperation::C_OPERATION_RECETTE) != saisie.Montant.IsNegative();
        const foundation::Money montant = saisie.Montant.IsNegative() ? -saisie.Montant : saisie.Montant;
        int position = 0;
        for (const auto& [compte, contrePartie, auCredit] :
             {std::tuple{saisie.CodeArticle, saisie.ModePaiement, credit},
              std::tuple{saisie.ModePaiement, saisie.CodeArticle, !credit}}) {
            data::TSQLEcriture ligne;
            ligne.NumeroSaisie = id;
            ligne.Numero = std::to_string(id) + "-" + std::to_string(++position);
            ligne.Compte = compte;
            ligne.ContrePartie = contrePartie;
            ligne.Libelle = saisie.Libelle;
            ligne.DateOperation = saisie.DateOperation;
            ligne.Exercice = saisie.Exercice;
            ligne.Secteur = saisie.Secteur;
            ligne.Adherent = saisie.Adherent;
            ligne.CodeArticle = saisie.CodeArticle;
            ligne.Origine = saisie.Origine;
            ligne.Journal = "OD";
            (auCredit ? ligne.MontantCredit : ligne.MontantDebit) = montant;
            ligne.SigneEtSauve(base, *signer);
        }
    }
    return ServiceAnswer::Result(true);
}

} // namespace

ServiceAnswer ServeurService(const std::filesystem::path& root, const ServiceCall& call,
                             data::TSQLRestLocal& base)
{
    if (call.Name == "GenereEcritures" && EcrituresSimples(root)) {
        return GenereEcrituresSimples(root, call, base);
    }
    server::RegisterServerLayer();
    const server::TServeurContexte contexte{
        [signature = StandinSignature(root)] { return signature.Signataire(); }, root,
        server::VersionDeCeServeur()};
    const auto answer = server::TServiceRegistry::Instance().Dispatch(
        call.Name, {call.Root, call.Params, call.Body, call.User}, base, contexte);
    return {answer.Status, answer.Body, answer.ContentType};
}

} // namespace ardela::standin
