#include "server/services/numero_piece.h"

#include "data/model/records_accounting.h"
#include "data/signatures/signature_service.h"
#include "data/sql/sql_like.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/ardela_consts.h"
#include "session/config/info_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::server {

namespace {

using foundation::TTypePiece;
using foundation::Value;

std::int64_t EntierOuZero(const std::optional<data::SqlValue>& valeur)
{
    if (!valeur) {
        return 0;
    }
    if (const auto* entier = std::get_if<std::int64_t>(&*valeur)) {
        return *entier;
    }
    if (const auto* reel = std::get_if<double>(&*valeur)) {
        return static_cast<std::int64_t>(*reel);
    }
    return 0;
}

// The largest number after the prefix among the entries, then the documents, of the year: only
// pieces whose 2nd to 6th characters after the prefix are digits or absent count.
std::int64_t NumeroPieceMaxPrefixe(data::TSQLRestLocal& base, const std::string& P, std::int64_t exercice)
{
    const auto L = static_cast<std::int64_t>(P.size());
    std::string conditions;
    for (std::int64_t k = L + 2; k <= L + 6; ++k) {
        conditions += "   (substr(NumeroPiece," + std::to_string(k) + ",1) in " +
                      "('0','1','2','3','4','5','6','7','8','9','')";
        if (k < L + 6) {
            conditions += ") AND ";
        }
    }
    std::int64_t maximum = 0;
    for (const auto* table : {&data::TSQLSaisie::StaticClass(), &data::TSQLMultiligne::StaticClass()}) {
        const std::string sql =
            "SELECT Max(abs(substr(NumeroPiece,-length(NumeroPiece)+" + std::to_string(L + 1) + "))) " +
            "FROM " + data::TSQLRecord::SQLTableNameOf(*table) + " " + "WHERE (exercice = ?) AND " +
            "   (NumeroPiece Like ?" + data::kLikeEscapeClause + ") AND " + conditions + ")";
        maximum = std::max(
            maximum, EntierOuZero(base.DB().ValueOf(sql, {exercice, data::EscapeLikePattern(P) + "%"})));
    }
    return maximum;
}

} // namespace

TServiceAnswer NumeroPieceCreer(const TServiceRequest& request, data::TSQLRestLocal& base,
                                const TServeurContexte& contexte)
{
    const auto type = Entier(request, "TypePiece");
    if (type < 0 || type > static_cast<std::int64_t>(TTypePiece::tpDevis)) {
        throw ERequeteService("Type de pièce inconnu : " + std::to_string(type));
    }
    const auto kind = static_cast<TTypePiece>(type);
    if (kind == TTypePiece::tpImmobilisation) {
        throw ERequeteService("pas de creation dans ce mode");
    }
    if (kind == TTypePiece::tpInconnu) {
        return TServiceAnswer::Result(0);
    }
    const auto exercice = Entier(request, "Exercice");
    const std::string date = Texte(request, "DateOperation");
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        throw ERequeteService("Date d'opération illisible : " + date);
    }
    const std::string mois = date.substr(5, 2);
    const std::string prefixe = request.Param("Prefixe");
    const auto signataire = contexte.Signataire();
    // the session's user when there is one, else the in-process caller's name
    const std::string demandeur = request.User.empty() ? request.Param("Demandeur") : request.User;
    // The number read and the number kept are one transaction, whose write lock is taken first:
    // a second user waits for the first one's number to be kept before reading.
    data::SqliteTransaction transaction(base.DB());
    session::TInfoConfig config(base, *signataire, 0, exercice, request.Param("SUIDUtilisateur"), demandeur);
    std::int64_t numero = 0;
    if (kind == TTypePiece::tpDevis) {
        numero =
            std::max(NumeroPieceMaxPrefixe(base, prefixe, exercice) + 1, config.Compta_Devis_NumeroMax() + 1);
        config.SetCompta_Devis_NumeroMax(numero);
    } else {
        std::int64_t suivant = 0;
        std::string cle;
        if (kind == TTypePiece::tpAchat) {
            suivant = NumeroPieceMaxPrefixe(base, prefixe + mois, exercice) + 1;
            cle = "Piece.NumeroMax.Achat." + std::to_string(exercice) + "." + prefixe + mois;
        } else {
            suivant = EntierOuZero(base.DB().ValueOf(
                          "SELECT MAX(NumeroFacture) FROM " +
                              data::TSQLRecord::SQLTableNameOf(data::TSQLMultiligne::StaticClass()) +
                              " WHERE exercice = ?",
                          {exercice})) +
                      1;
            cle = "Piece.NumeroMax.Facture." + std::to_string(exercice);
        }
        // the last number handed out of each sequence, so that a number asked for and not yet
        // used by its piece is not given again
        numero =
            std::max(suivant, config.GetValue(cle, session::ConfigScope::None, Value(0)).ToInt64Or(0) + 1);
        config.SetValeur(cle, session::ConfigScope::None, demandeur, Value(numero));
    }
    transaction.Commit();
    return TServiceAnswer::Result(numero);
}

} // namespace ardela::server
