#include "server/services/genere_ecritures.h"

#include "data/audit/signature_service.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/ardela_consts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Money;
using foundation::TDateTime;
using foundation::TNiveauErreur;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

// The findings this generation writes; LogGeneration numbers them by test.
enum class TestGeneration : std::int32_t {
    CompteInconnu = 1,
    CompteInterneInconnu = 2,
    PeriodeCloturee = 3,
    SansTresorerie = 4,
    Echec = 5,
};

// The categories of findings (`TTMessageCategorie`) and the action that opens the entry.
constexpr std::int32_t kMcPlanInterne = 1;
constexpr std::int32_t kMcSaisieComptable = 2;
constexpr std::int32_t kMcImputationPlanOff = 3;
constexpr std::int64_t kTaViewSaisie = 1;

struct Constat {
    TestGeneration Test;
    std::int32_t Categorie;
    std::string Message;
};

std::string NomTable(const data::ClassDescriptor& table)
{
    return data::TSQLRecord::SQLTableNameOf(table);
}

// What the generation reads of the charts and fiscal years, read once per call.
class Plans {
public:
    explicit Plans(data::TSQLRest& base) : base_(base) {}

    // The terminal official account of that number in that year; none when there is none.
    const data::TSQLPlanComptableOfficiel* Officiel(TID exercice, const std::string& numero)
    {
        auto [found, added] = officiels_.try_emplace({exercice, numero});
        if (added) {
            data::TSQLPlanComptableOfficiel compte;
            if (base_.Retrieve("(Numero=?) AND (Exercice=?) AND (CompteTerminal=?)",
                               {Value(numero), Value(exercice), Value(true)}, compte)) {
                found->second = std::move(compte);
            }
        }
        return found->second ? &*found->second : nullptr;
    }

    bool InterneConnu(TID exercice, const std::string& numero)
    {
        auto [found, added] = internes_.try_emplace({exercice, numero}, false);
        if (added) {
            data::TSQLPlanComptableInterne compte;
            found->second =
                base_.Retrieve("(Numero=?) AND (Exercice=?)", {Value(numero), Value(exercice)}, compte);
        }
        return found->second;
    }

    // The last closed day of the year, as the open base computes it: the end of a closed year,
    // else the end of its closed period, else the day before it starts.
    TDateTime FinPeriodeCloturee(TID exercice)
    {
        auto [found, added] = clotures_.try_emplace(exercice);
        if (added) {
            data::TSQLExercices annee;
            base_.Retrieve(exercice, annee);
            found->second = annee.Cloturee                            ? annee.FinExercice
                            : !annee.DateFinPeriodeCloture.IsNoDate() ? annee.DateFinPeriodeCloture
                                                                      : annee.DebutExercice - 1;
        }
        return found->second;
    }

private:
    data::TSQLRest& base_;
    std::map<std::pair<TID, std::string>, std::optional<data::TSQLPlanComptableOfficiel>> officiels_;
    std::map<std::pair<TID, std::string>, bool> internes_;
    std::map<TID, TDateTime> clotures_;
};

bool Commence(const std::string& numero, std::string_view prefixe)
{
    return numero.starts_with(prefixe);
}

// The journal of a simple entry: opening balances in "AN", transfers and miscellaneous
// operations in "OD", a receipt or an expense in the journal of its treasury account.
std::string JournalDe(TTypeOperation origine, const data::TSQLPlanComptableOfficiel& tresorerie)
{
    const auto& codes = foundation::CodesJournaux;
    if (origine == TTypeOperation::C_OPERATION_ANOUVEAU) {
        return std::string(codes[6]);
    }
    if (origine == TTypeOperation::C_OPERATION_RECETTE || origine == TTypeOperation::C_OPERATION_DEPENSE) {
        if (std::find(codes.begin(), codes.end(), tresorerie.Journal) != codes.end()) {
            return tresorerie.Journal;
        }
        if (Commence(tresorerie.Numero, "50") || Commence(tresorerie.Numero, "51")) {
            return std::string(codes[5]);
        }
        if (Commence(tresorerie.Numero, "53")) {
            return std::string(codes[4]);
        }
    }
    return std::string(codes[0]);
}

// One line of the entry: on its own account or on its treasury account, the other as
// counter-part, with the columns of the entry that the ledger keeps.
data::TSQLEcriture Ligne(const data::TSQLSaisie& saisie, int position, bool surCompteSaisie, bool debit,
                         Money montant, const std::string& journal)
{
    data::TSQLEcriture ligne;
    ligne.Numero = std::to_string(saisie.ID) + "-" + std::to_string(position);
    ligne.NumeroSaisie = saisie.ID;
    ligne.Compte = surCompteSaisie ? saisie.CodeArticle : saisie.ModePaiement;
    ligne.ContrePartie = surCompteSaisie ? saisie.ModePaiement : saisie.CodeArticle;
    if (surCompteSaisie) {
        ligne.CompteInterne = saisie.CompteInterne;
        ligne.CodeAnalytique1 = saisie.CodeAnalytique1;
        ligne.CodeAnalytique2 = saisie.CodeAnalytique2;
        ligne.CodeAnalytique3 = saisie.CodeAnalytique3;
        // the shared side of a cost-sharing entry is the one its share is computed on
        ligne.Mutualisation = saisie.Mutualisation;
        ligne.DateMutualisation = saisie.DateMutualisation;
    } else {
        ligne.ContrePartieInterne = saisie.CompteInterne;
    }
    (debit ? ligne.MontantDebit : ligne.MontantCredit) = montant;
    ligne.Journal = journal;
    ligne.Adherent = saisie.Adherent;
    ligne.CodeArticle = saisie.CodeArticle;
    ligne.ModePaiement = saisie.ModePaiement;
    ligne.DateOperation = saisie.DateOperation;
    ligne.DatePiece = saisie.DatePiece;
    ligne.DatePointage = saisie.DatePointage;
    ligne.DateValeur = saisie.DateValeur;
    ligne.Devise = saisie.Devise;
    ligne.Exercice = saisie.Exercice;
    ligne.FormeDon = saisie.FormeDon;
    ligne.InfoCompte = saisie.InfoCompte;
    ligne.Libelle = saisie.Libelle;
    ligne.Libre = saisie.Libre;
    ligne.MontantDevise = saisie.MontantDevise;
    ligne.NatureDon = saisie.NatureDon;
    ligne.NumeroPiece = saisie.NumeroPiece;
    ligne.Origine = saisie.Origine;
    ligne.Pointer = saisie.Pointer;
    ligne.Proprietaire = saisie.Proprietaire;
    ligne.Releve = saisie.Releve;
    ligne.Secteur = saisie.Secteur;
    ligne.Status = saisie.Status;
    ligne.Tiers = saisie.Tiers;
    return ligne;
}

// The two lines of a simple entry: a receipt and a transfer debit the treasury (the destination
// of a transfer), the other kinds debit the entry's account; a negative amount goes the other way.
std::vector<data::TSQLEcriture> LignesDe(const data::TSQLSaisie& saisie, const std::string& journal)
{
    const bool debitTresorerie = saisie.Origine == TTypeOperation::C_OPERATION_RECETTE ||
                                 saisie.Origine == TTypeOperation::C_OPERATION_VIREMENT;
    const bool debitSurCompte = debitTresorerie == saisie.Montant.IsNegative();
    const Money montant = saisie.Montant.IsNegative() ? -saisie.Montant : saisie.Montant;
    std::vector<data::TSQLEcriture> lignes;
    lignes.push_back(Ligne(saisie, 1, debitSurCompte, true, montant, journal));
    lignes.push_back(Ligne(saisie, 2, !debitSurCompte, false, montant, journal));
    return lignes;
}

void VerifieEquilibre(const data::TSQLSaisie& saisie, const std::vector<data::TSQLEcriture>& lignes)
{
    Money debit;
    Money credit;
    for (const auto& ligne : lignes) {
        debit += ligne.MontantDebit;
        credit += ligne.MontantCredit;
    }
    if (debit != credit) {
        throw foundation::Error("Saisie " + std::to_string(saisie.ID) + " déséquilibrée");
    }
}

class Generation {
public:
    Generation(data::TSQLRestLocal& base, data::ISignatureService& signataire)
        : base_(base), signataire_(signataire), plans_(base)
    {}

    // Rewrites the lines of one entry; false when a failure of the work left its lines as they were.
    bool Genere(data::TSQLSaisie& saisie)
    {
        // a line of a multi-line entry has the lines of its entry, a closed entry those its
        // closing numbered
        if (saisie.Ventilation != 0 || saisie.Status == TStatusSaisie::statusCloturee) {
            return true;
        }
        std::vector<Constat> constats;
        bool reussi = true;
        if (saisie.Status != TStatusSaisie::statusSupprimee) {
            constats = Verifie(saisie);
        }
        if (constats.empty()) {
            std::vector<data::TSQLEcriture> lignes;
            try {
                lignes = Prepare(saisie);
            } catch (const std::exception& e) {
                constats.push_back(
                    {TestGeneration::Echec, kMcSaisieComptable,
                     std::string("La génération des écritures de la saisie a échoué : ") + e.what()});
                reussi = false;
            }
            if (reussi) {
                Remplace(saisie, lignes);
            }
        }
        EcritConstats(saisie, constats);
        return reussi;
    }

private:
    std::vector<Constat> Verifie(const data::TSQLSaisie& saisie)
    {
        std::vector<Constat> constats;
        const TID exercice = saisie.Exercice.value;
        const std::string annee = std::to_string(exercice);
        if (saisie.DateOperation <= plans_.FinPeriodeCloturee(exercice)) {
            constats.push_back({TestGeneration::PeriodeCloturee, kMcSaisieComptable,
                                "La date d'opération est sur une période cloturée."});
        }
        if (saisie.ModePaiement.empty()) {
            constats.push_back({TestGeneration::SansTresorerie, kMcSaisieComptable,
                                "La saisie n'a pas de compte de trésorerie."});
        }
        for (const auto* compte : {&saisie.CodeArticle, &saisie.ModePaiement}) {
            if (!compte->empty() && plans_.Officiel(exercice, *compte) == nullptr) {
                constats.push_back({TestGeneration::CompteInconnu, kMcImputationPlanOff,
                                    "Le compte " + *compte +
                                        " n'existe pas dans le plan comptable officiel de l'exercice " +
                                        annee + "."});
            }
        }
        if (!saisie.CompteInterne.empty() && !plans_.InterneConnu(exercice, saisie.CompteInterne)) {
            constats.push_back({TestGeneration::CompteInterneInconnu, kMcPlanInterne,
                                "Le compte interne " + saisie.CompteInterne +
                                    " n'existe pas dans le plan comptable interne de l'exercice " + annee +
                                    "."});
        }
        return constats;
    }

    // The entry's lines, built and signed before anything is written: a signature that fails
    // leaves the old lines.
    std::vector<data::TSQLEcriture> Prepare(const data::TSQLSaisie& saisie)
    {
        std::vector<data::TSQLEcriture> lignes;
        if (saisie.Status != TStatusSaisie::statusSupprimee && !saisie.Montant.IsZero()) {
            const auto* tresorerie = plans_.Officiel(saisie.Exercice.value, saisie.ModePaiement);
            lignes = LignesDe(saisie, JournalDe(saisie.Origine, *tresorerie));
            VerifieEquilibre(saisie, lignes);
            Signe(saisie, lignes);
        }
        return lignes;
    }

    // The old lines give way to the new ones; a write that fails fails the whole request.
    void Remplace(const data::TSQLSaisie& saisie, std::vector<data::TSQLEcriture>& lignes)
    {
        base_.DB().Execute("DELETE FROM " + NomTable(data::TSQLEcriture::StaticClass()) +
                               " WHERE NumeroSaisie=?",
                           {saisie.ID});
        for (auto& ligne : lignes) {
            base_.Add(ligne, true, true);
        }
    }

    // Chained as the signed-record layer chains, each row to the row of the ID before, the new
    // lines taking the IDs after the last row; inside the transaction those IDs stay free. The
    // last row, when it is an old line of the entry, goes: the first line then chains to nothing.
    void Signe(const data::TSQLSaisie& saisie, std::vector<data::TSQLEcriture>& lignes)
    {
        const auto plusGrand =
            base_.DB().ValueOf("SELECT MAX(ID) FROM " + NomTable(data::TSQLEcriture::StaticClass()));
        TID suivant = plusGrand && std::holds_alternative<std::int64_t>(*plusGrand)
                          ? std::get<std::int64_t>(*plusGrand) + 1
                          : 1;
        std::string precedente;
        data::TSQLEcriture derniere;
        if (base_.Retrieve(suivant - 1, derniere) && derniere.NumeroSaisie != saisie.ID) {
            precedente = derniere.Signature;
        }
        for (auto& ligne : lignes) {
            ligne.ID = suivant++;
            ligne.Signe(signataire_, precedente);
            precedente = ligne.Signature;
        }
    }

    // The findings of this generation in place of the earlier ones, and their highest level
    // on the entry.
    void EcritConstats(data::TSQLSaisie& saisie, const std::vector<Constat>& constats)
    {
        const std::string id = std::to_string(saisie.ID);
        base_.DB().Execute("DELETE FROM " + NomTable(data::TSQLLogGeneration::StaticClass()) +
                               " WHERE (TableReference=?) AND (IDReference=?)",
                           {NomTable(data::TSQLSaisie::StaticClass()), id});
        for (const auto& constat : constats) {
            data::TSQLLogGeneration ligne;
            ligne.NiveauErreur = TNiveauErreur::neError;
            ligne.IdCategorie = constat.Categorie;
            ligne.IdTestGeneration = static_cast<std::int32_t>(constat.Test);
            ligne.Message = constat.Message;
            ligne.TableReference = NomTable(data::TSQLSaisie::StaticClass());
            ligne.TypeAction = kTaViewSaisie;
            ligne.IDReference = id;
            ligne.Exercice = saisie.Exercice.value;
            ligne.Secteur = saisie.Secteur.value;
            base_.Add(ligne);
        }
        const auto niveau = constats.empty() ? TNiveauErreur::neNone : TNiveauErreur::neError;
        if (saisie.StatusErreur != niveau) {
            saisie.StatusErreur = niveau;
            base_.Update(saisie, {"StatusErreur"});
        }
    }

    data::TSQLRestLocal& base_;
    data::ISignatureService& signataire_;
    Plans plans_;
};

} // namespace

std::vector<data::TID> IdentifiantsDe(const TServiceRequest& request)
{
    const auto ids = nlohmann::json::parse(Texte(request, "IDs"), nullptr, false);
    if (!ids.is_array()) {
        throw ERequeteService("Paramètre IDs : tableau d'identifiants attendu");
    }
    std::vector<data::TID> identifiants;
    for (const auto& id : ids) {
        if (!id.is_number_integer() || id.get<data::TID>() <= 0) {
            throw ERequeteService("Paramètre IDs : tableau d'identifiants attendu");
        }
        identifiants.push_back(id.get<data::TID>());
    }
    return identifiants;
}

TServiceAnswer GenereEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte)
{
    const std::string table = Texte(request, "Table");
    if (table == NomTable(data::TSQLMultiligne::StaticClass())) {
        return TServiceAnswer::Error(501, "Génération des saisies multilignes non disponible sur ce serveur");
    }
    if (table != NomTable(data::TSQLSaisie::StaticClass())) {
        throw ERequeteService("Table " + table + " inconnue");
    }
    std::vector<data::TSQLSaisie> saisies;
    for (const TID id : IdentifiantsDe(request)) {
        data::TSQLSaisie saisie;
        if (!base.Retrieve(id, saisie)) {
            throw ERequeteService("Saisie " + std::to_string(id) + " introuvable");
        }
        saisies.push_back(std::move(saisie));
    }
    const auto signataire = contexte.Signataire();
    Generation generation(base, *signataire);
    data::SqliteTransaction transaction(base.DB());
    int echecs = 0;
    for (auto& saisie : saisies) {
        echecs += generation.Genere(saisie) ? 0 : 1;
    }
    transaction.Commit();
    if (echecs > 0) {
        return TServiceAnswer::Error(500, "La génération des écritures a échoué pour " +
                                              std::to_string(echecs) + " saisie(s)");
    }
    return TServiceAnswer::Result(true);
}

} // namespace ardela::server
