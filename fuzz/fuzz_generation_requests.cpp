// Hostile generation requests: a stored row whose sector list, kind, period and dates the client
// wrote, and the parameter of `GenereCompta`. The call answers or refuses with a status; a request
// it accepted ends in a final status, never left running, and every entry keeps either no line or
// its two lines of equal debit and credit.
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "input_fields.h"
#include "server/dispatch/service_registry.h"
#include "server/services/genere_compta.h"
#include "service_fuzzing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace ardela;

struct Server : fuzzing::ServeurFuzz {
    // a file: the generation's worker reaches the base over a connection of its own
    Server() : ServeurFuzz(data::CreateModelArdela("membres"), Stockage::Fichier)
    {
        AjouteUtilisateurToutDroit();
        data::TSQLExercices exercice;
        exercice.InitDefaut(foundation::EncodeDate(2024, 1, 1), foundation::EncodeDate(2024, 12, 31));
        base->Add(exercice, true, true);
        for (const char* numero : {"706000", "512000"}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.Exercice.value = 2024;
            compte.CompteTerminal = true;
            base->Add(compte);
        }
        for (const char* compte : {"706000", "709999"}) {
            data::TSQLSaisie saisie;
            saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
            saisie.CodeArticle = compte;
            saisie.ModePaiement = "512000";
            saisie.Montant = foundation::Money::FromCents(1250);
            saisie.DateOperation = foundation::EncodeDate(2024, 6, 1);
            saisie.Exercice.value = 2024;
            saisie.Secteur.value = 1;
            base->Add(saisie);
        }
    }
};

Server& TheServer()
{
    static Server instance;
    return instance;
}

int Octet(const std::string& field, int modulo)
{
    return field.empty() ? 0 : static_cast<unsigned char>(field[0]) % modulo;
}

std::int64_t Jours(const std::string& field)
{
    std::int64_t jours = 0;
    for (const char c : field.substr(0, 12)) {
        jours = jours * 31 + static_cast<unsigned char>(c);
    }
    return jours % 200000 - 100000;
}

using fuzzing::Fields;

} // namespace

// Input, one field a line: the sector list, the kind, the period, the date option, the year, the
// start and end (days around 2024), then the ID parameter as sent ("-" for the row's own).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto& server = TheServer();
    const auto fields = Fields(input);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    data::TSQLParametreGeneration demande;
    demande.ListeSecteurs = field(0);
    // every kind of request, closing included
    demande.TypeGeneration = static_cast<foundation::TTypeGeneration>(
        Octet(field(1), static_cast<int>(foundation::LastMember(foundation::TTypeGeneration{})) + 1));
    demande.Periode = static_cast<foundation::TPeriodeGeneration>(Octet(field(2), 3));
    demande.geoOptions = foundation::TGEOptions{static_cast<foundation::TGEOption>(Octet(field(3), 2))};
    demande.Exercice.value = 2022 + Octet(field(4), 4);
    demande.DateDebut = foundation::EncodeDate(2024, 1, 1) + static_cast<double>(Jours(field(5)));
    demande.DateFin = foundation::EncodeDate(2024, 1, 1) + static_cast<double>(Jours(field(6)));
    demande.Utilisateur.value = 7;
    demande.Status = foundation::TStatusGeneration::sgObsolete;
    const data::TID id = server.base->Add(demande);
    const std::string parametre = field(7) == "-" || fields.size() <= 7 ? std::to_string(id) : field(7);
    const auto answer = server.Appelle("GenereCompta", {{"IDParametreGeneration", parametre}}, "fuzz");
    server::AttendGenerationsEnCours();
    // 400 refuses the request, 403 a sector the user has no right on
    if (answer.Status != 200 && answer.Status != 400 && answer.Status != 403) {
        std::abort(); // a failure of the call, not a refusal of the request
    }
    for (const auto& ligne : server.base->RetrieveRows<data::TSQLParametreGeneration>({}, {})) {
        if (ligne.Status == foundation::TStatusGeneration::sgEnCours) {
            std::abort(); // left running
        }
    }
    std::map<data::TID, std::pair<int, std::int64_t>> parSaisie; // lines and debit minus credit
    for (const auto& ligne : server.base->RetrieveRows<data::TSQLEcriture>({}, {})) {
        auto& [lignes, solde] = parSaisie[ligne.NumeroSaisie];
        ++lignes;
        solde += ligne.MontantDebit.Raw() - ligne.MontantCredit.Raw();
    }
    for (const auto& [saisie, etat] : parSaisie) {
        if (etat.first != 2 || etat.second != 0 || saisie == 2) {
            std::abort();
        }
    }
    server.base->Delete(data::TSQLParametreGeneration::StaticClass(), id);
    return 0;
}
