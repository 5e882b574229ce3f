#include "session/base/correctifs.h"

#include "data/connection/qd_connection_custom.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_batch.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/base/base.h"

#include <array>
#include <string>

namespace ardela::session {

namespace {

using data::TSQLCorrectif;
using data::TSQLCorrectifEtat;

constexpr int kCorrectifEnVigueur = 6;
constexpr int kTypeBaseKelvra = 13;
// The automatic transaction of the batch of correction 4.
constexpr std::size_t kLignesParTransaction = 65536;

// The users that correction 1 removes, in that order.
constexpr std::array<const char*, 15> kUtilisateursRetires = {
    "2BAB2D2E80378001", "2B9D66E500378001", "2BAF3B5600378001", "2BACBE3600378001", "2BE8938700378001",
    "2C478A3A00378002", "2CA13BA680378002", "2CA8929100378002", "2CEF08CA80378002", "2CFC5B8680378002",
    "2DAD925A00378002", "2DAD926480378002", "2E5A22C480378002", "2ECB8BB500378002", "2C8AE62C80378001"};

void Finalise(TBase& base, TSQLCorrectif& row)
{
    row.Statut = TSQLCorrectifEtat::Corr_Finalise;
    row.QuandEstPasserCorrectif = base.Maintenant();
    const auto* user = base.Utilisateur();
    row.QuiAPasserLeCorrectif = user != nullptr ? user->SUID : std::string();
}

void Correctif1(TBase& base, TSQLCorrectif& row)
{
    for (const char* suid : kUtilisateursRetires) {
        data::TSQLUtilisateurBase::EffaceUtilisateur(base.RestClient(), suid);
    }
    Finalise(base, row);
}

// The internal chart of the Kelvra bases is rebuilt from the reference base, which this base
// does not reach yet: such a base keeps the correction to be done.
void Correctif2(TBase& base, TSQLCorrectif& row)
{
    if (base.TypeBaseNum() != kTypeBaseKelvra) {
        row.Statut = TSQLCorrectifEtat::Corr_SansObjet;
    }
}

// The original granted every person and family the mailing and SMS consents. A consent is the
// person's to give: the correction changes none and does not apply.
void Correctif3(TSQLCorrectif& row)
{
    if (row.Statut != TSQLCorrectifEtat::Corr_AFaire) {
        return;
    }
    row.ListePersoneAPrevenir.clear();
    row.Statut = TSQLCorrectifEtat::Corr_SansObjet;
}

// The end of retention of the persons and families that have none: their last change plus the
// consent duration, or now for a row changed before 2000 or never. One batch per table, each
// all or none; a batch that fails keeps the correction to be done.
void Correctif4(TBase& base, TSQLCorrectif& row)
{
    const std::int64_t duree = base.InfoConfig().Entier("DureeConsentement");
    const foundation::TDateTime an2000 = foundation::EncodeDate(2000, 1, 1);
    auto& rest = base.RestClient();
    for (const auto* table : {&data::TSQLPersonne::StaticClass(), &data::TSQLFamille::StaticClass()}) {
        data::TSQLBatch batch(rest, *table, kLignesParTransaction);
        for (auto& ligne : rest.RetrieveList(*table, "DateFinConservation is null", {})) {
            auto& fiche = dynamic_cast<data::TSQLTableWithPerso&>(*ligne);
            const auto& modification = fiche.Datemodification;
            fiche.DateFinConservation = modification && *modification >= an2000
                                            ? foundation::IncMonth(*modification, static_cast<int>(duree))
                                            : base.Maintenant();
            batch.Update(fiche, {"DateFinConservation"});
        }
        if (batch.Count() > 0 && !base.EnvoieBatchAvecPisteAudit(batch, "[TSQLCorrectif.Correctif_4]")) {
            throw EBase("Les dates de fin de conservation n'ont pas pu être enregistrées");
        }
    }
    row.ListePersoneAPrevenir.clear();
    Finalise(base, row);
}

// The balance-sheet lines of the accounts 19 and the account 53 of the official chart; all the
// statements hold or none.
void Correctif6(TBase& base, TSQLCorrectif& row)
{
    if (row.Statut != TSQLCorrectifEtat::Corr_AFaire) {
        return;
    }
    auto& connexion = base.Connection();
    data::ConnectionTransaction transaction(connexion);
    if (base.TypeBaseNum() == kTypeBaseKelvra) {
        for (const char* table : {"PlanComptableOfficiel", "PlanComptableOfficielUser"}) {
            const auto pose = [&](const std::string& colonne, const std::string& valeur,
                                  const std::string& numero) {
                connexion.ExecSQL("UPDATE " + std::string(table) + " SET " + colonne +
                                      "=:Valeur WHERE (Numero like :Numero) and (Exercice>=2021)",
                                  {foundation::Value(valeur), foundation::Value(numero)});
            };
            for (const char* colonne :
                 {"IdSoldeCreditPlus", "IdSoldeCreditMoins", "IdSoldeDebitPlus", "IdSoldeDebitMoins"}) {
                pose(colonne, "", "19%");
            }
            pose("IdSoldeCreditPlus", "FDSDedie", "19");
            pose("IdSoldeDebitMoins", "FDSDedie", "19");
            connexion.ExecSQL("UPDATE " + std::string(table) +
                                  " SET CompteTerminal=:Terminal Where Numero like :Numero",
                              {foundation::Value(false), foundation::Value("53")});
        }
    }
    transaction.Commit();
    row.ListePersoneAPrevenir.clear();
    Finalise(base, row);
}

} // namespace

void PassageCorrectifs::Execute(TBase& Base)
{
    try {
        PasseCorrectif(Base, kCorrectifEnVigueur, false);
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TSQLCorrectif.Execute", e);
        }
        const std::string titre = "Correctif " + std::to_string(kCorrectifEnVigueur) + " non passé";
        Base.PisteAuditDataset().PostErreurSystem(titre, titre + " : " + e.what());
    }
}

void PassageCorrectifs::PasseCorrectif(TBase& Base, int NumeroCorrectif, bool Force)
{
    auto& rest = Base.RestClient();
    TSQLCorrectif row;
    const bool existe = rest.Retrieve(NumeroCorrectif, row);
    if (existe && !Force &&
        (row.Statut == TSQLCorrectifEtat::Corr_Finalise || row.Statut == TSQLCorrectifEtat::Corr_SansObjet)) {
        return;
    }
    switch (NumeroCorrectif) {
    case 1:
        Correctif1(Base, row);
        break;
    case 2:
        Correctif2(Base, row);
        break;
    case 3:
        Correctif3(row);
        break;
    case 4:
        Correctif4(Base, row);
        break;
    case 6:
        Correctif6(Base, row);
        break;
    default:
        break;
    }
    row.ID = NumeroCorrectif;
    if (existe) {
        rest.Update(row);
    } else {
        rest.Add(row, true, true);
    }
}

} // namespace ardela::session
