#include "server/services/genere_ecritures.h"

#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/format_settings.h"
#include "server/services/genere_compta.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Money;
using foundation::TDateTime;
using foundation::TMultiLigneType;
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
    SansSens = 6,
    Desequilibre = 7,
};

// The categories of findings (`TTMessageCategorie`).
constexpr std::int32_t kMcPlanInterne = 1;
constexpr std::int32_t kMcSaisieComptable = 2;
constexpr std::int32_t kMcImputationPlanOff = 3;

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
            found->second = annee.FinPeriodeCloturee();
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

// The journal of a treasury account: its own when it is one of the codes, else the bank or cash
// journal by its prefix, else the miscellaneous operations.
std::string JournalTresorerie(const data::TSQLPlanComptableOfficiel& tresorerie)
{
    const auto& codes = foundation::CodesJournaux;
    if (std::find(codes.begin(), codes.end(), tresorerie.Journal) != codes.end()) {
        return tresorerie.Journal;
    }
    if (Commence(tresorerie.Numero, "50") || Commence(tresorerie.Numero, "51")) {
        return std::string(codes[5]);
    }
    if (Commence(tresorerie.Numero, "53")) {
        return std::string(codes[4]);
    }
    return std::string(codes[0]);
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
        return JournalTresorerie(tresorerie);
    }
    return std::string(codes[0]);
}

// One line of the entry: on its own account or on its treasury account, the other as
// counter-part, with the columns of the entry that the ledger keeps. The shared flag goes with
// the entry's own account, as the analytic codes do: cost sharing reads it on income and expense
// lines.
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
    ligne.Ventilation = saisie.Ventilation;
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

std::pair<Money, Money> Totaux(const std::vector<data::TSQLEcriture>& lignes)
{
    Money debit;
    Money credit;
    for (const auto& ligne : lignes) {
        debit += ligne.MontantDebit;
        credit += ligne.MontantCredit;
    }
    return {debit, credit};
}

void VerifieEquilibre(const std::vector<data::TSQLEcriture>& lignes)
{
    const auto [debit, credit] = Totaux(lignes);
    if (debit != credit) {
        throw foundation::Error("Écritures déséquilibrées");
    }
}

bool Cloturee(TStatusSaisie status)
{
    return status == TStatusSaisie::statusCloturee;
}

bool Supprimee(TStatusSaisie status)
{
    return status == TStatusSaisie::statusSupprimee;
}

// One line per row on its own account, on the side of its Origine (the other side for a negative
// amount). A line's counter-part is the one line of the other side when there is one alone.
std::vector<data::TSQLEcriture> LignesMultiligne(const std::vector<const data::TSQLSaisie*>& rangs,
                                                 const std::string& journal)
{
    std::vector<data::TSQLEcriture> lignes;
    for (const auto* rang : rangs) {
        const bool debit =
            (rang->Origine == TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT) != rang->Montant.IsNegative();
        lignes.push_back(Ligne(*rang, 1, true, debit,
                               rang->Montant.IsNegative() ? -rang->Montant : rang->Montant, journal));
    }
    const auto seule = [&](bool debit) -> const data::TSQLEcriture* {
        const data::TSQLEcriture* trouvee = nullptr;
        for (const auto& ligne : lignes) {
            if (ligne.MontantDebit.IsZero() != debit) {
                if (trouvee != nullptr) {
                    return nullptr;
                }
                trouvee = &ligne;
            }
        }
        return trouvee;
    };
    const data::TSQLEcriture* seulDebit = seule(true);
    const data::TSQLEcriture* seulCredit = seule(false);
    const std::pair<std::string, std::string> contreDebit =
        seulCredit ? std::pair{seulCredit->Compte, seulCredit->CompteInterne}
                   : std::pair<std::string, std::string>{};
    const std::pair<std::string, std::string> contreCredit =
        seulDebit ? std::pair{seulDebit->Compte, seulDebit->CompteInterne}
                  : std::pair<std::string, std::string>{};
    for (auto& ligne : lignes) {
        const auto& contre = ligne.MontantDebit.IsZero() ? contreCredit : contreDebit;
        ligne.ContrePartie = contre.first;
        ligne.ContrePartieInterne = contre.second;
    }
    return lignes;
}

std::string Montant(Money montant)
{
    return montant.ToFixed(2, foundation::FrenchFormatSettings());
}

class Generation {
public:
    Generation(data::TSQLRestLocal& base, data::ISignatureService& signataire, bool soldes)
        : base_(base), signataire_(signataire), plans_(base), soldes_(soldes)
    {}

    // Rewrites the lines of one entry; false when a failure of the work left its lines as they were.
    bool Genere(data::TSQLSaisie& saisie)
    {
        // a closed entry keeps the lines its closing numbered
        if (Cloturee(saisie.Status)) {
            return true;
        }
        std::vector<Constat> constats;
        if (!Supprimee(saisie.Status)) {
            constats = Verifie(saisie);
        }
        return Termine(saisie, foundation::TTypeAction::taViewSaisie, {saisie.ID}, std::move(constats), [&] {
            std::vector<data::TSQLEcriture> lignes;
            if (!Supprimee(saisie.Status) && !saisie.Montant.IsZero()) {
                const auto* tresorerie = plans_.Officiel(saisie.Exercice.value, saisie.ModePaiement);
                lignes = LignesDe(saisie, JournalDe(saisie.Origine, *tresorerie));
            }
            return lignes;
        });
    }

    // Rewrites the lines of the rows of one multi-line entry, all of them or none.
    bool Genere(data::TSQLMultiligne& entete)
    {
        const auto rangs =
            base_.RetrieveRows<data::TSQLSaisie>("Ventilation=? ORDER BY ID", {Value(entete.Numero)});
        if (Cloturee(entete.Status) ||
            std::any_of(rangs.begin(), rangs.end(), [](const auto& r) { return Cloturee(r.Status); })) {
            return true;
        }
        std::set<TID> sources;
        std::vector<const data::TSQLSaisie*> vivants;
        for (const auto& rang : rangs) {
            sources.insert(rang.ID);
            if (!Supprimee(rang.Status) && !rang.Montant.IsZero()) {
                vivants.push_back(&rang);
            }
        }
        std::vector<Constat> constats;
        std::vector<data::TSQLEcriture> lignes;
        // a quote moves nothing until it becomes an invoice
        if (!Supprimee(entete.Status) && entete.TypeMultiligne != TMultiLigneType::MultiLigneDevis) {
            constats = Verifie(vivants);
            if (constats.empty()) {
                lignes = LignesMultiligne(vivants, Journal(entete.TypeMultiligne, vivants));
                if (const auto [debit, credit] = Totaux(lignes); debit != credit) {
                    constats.push_back({TestGeneration::Desequilibre, kMcSaisieComptable,
                                        "La saisie multiligne est déséquilibrée : débit " + Montant(debit) +
                                            ", crédit " + Montant(credit) + "."});
                }
            }
        }
        return Termine(entete, foundation::TTypeAction::taViewMultiligne, sources, std::move(constats),
                       [&] { return lignes; });
    }

private:
    void VerifieDate(TID exercice, TDateTime date, std::vector<Constat>& constats)
    {
        if (date <= plans_.FinPeriodeCloturee(exercice)) {
            constats.push_back({TestGeneration::PeriodeCloturee, kMcSaisieComptable,
                                "La date d'opération est sur une période cloturée."});
        }
    }

    void VerifieCompte(TID exercice, const std::string& compte, std::vector<Constat>& constats)
    {
        if (!compte.empty() && plans_.Officiel(exercice, compte) == nullptr) {
            constats.push_back({TestGeneration::CompteInconnu, kMcImputationPlanOff,
                                "Le compte " + compte +
                                    " n'existe pas dans le plan comptable officiel de l'exercice " +
                                    std::to_string(exercice) + "."});
        }
    }

    void VerifieInterne(TID exercice, const std::string& compte, std::vector<Constat>& constats)
    {
        if (!compte.empty() && !plans_.InterneConnu(exercice, compte)) {
            constats.push_back({TestGeneration::CompteInterneInconnu, kMcPlanInterne,
                                "Le compte interne " + compte +
                                    " n'existe pas dans le plan comptable interne de l'exercice " +
                                    std::to_string(exercice) + "."});
        }
    }

    std::vector<Constat> Verifie(const data::TSQLSaisie& saisie)
    {
        std::vector<Constat> constats;
        const TID exercice = saisie.Exercice.value;
        VerifieDate(exercice, saisie.DateOperation, constats);
        if (saisie.ModePaiement.empty()) {
            constats.push_back({TestGeneration::SansTresorerie, kMcSaisieComptable,
                                "La saisie n'a pas de compte de trésorerie."});
        }
        VerifieCompte(exercice, saisie.CodeArticle, constats);
        VerifieCompte(exercice, saisie.ModePaiement, constats);
        VerifieInterne(exercice, saisie.CompteInterne, constats);
        return constats;
    }

    // The checks of the rows that write lines, each finding told once for the entry.
    std::vector<Constat> Verifie(const std::vector<const data::TSQLSaisie*>& rangs)
    {
        std::vector<Constat> constats;
        for (const auto* rang : rangs) {
            const TID exercice = rang->Exercice.value;
            VerifieDate(exercice, rang->DateOperation, constats);
            if (rang->Origine != TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT &&
                rang->Origine != TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT) {
                constats.push_back(
                    {TestGeneration::SansSens, kMcSaisieComptable,
                     "La ligne " + std::to_string(rang->ID) + " n'est ni au débit ni au crédit."});
            }
            VerifieCompte(exercice, rang->CodeArticle, constats);
            VerifieInterne(exercice, rang->CompteInterne, constats);
        }
        std::set<std::string> dejaVus;
        std::erase_if(constats, [&](const Constat& c) { return !dejaVus.insert(c.Message).second; });
        return constats;
    }

    // Invoices in the sales journal, opening balances in theirs, receipts, deposit slips and
    // expenses in the journal of their treasury row, the row that stands against all the others
    // (debit for the first two, credit for the last), the other kinds in the miscellaneous
    // operations.
    std::string Journal(TMultiLigneType type, const std::vector<const data::TSQLSaisie*>& rangs)
    {
        const auto& codes = foundation::CodesJournaux;
        const auto tresorerie = [&](TTypeOperation cote) {
            for (const auto* rang : rangs) {
                if (rang->Origine == cote) {
                    return JournalTresorerie(*plans_.Officiel(rang->Exercice.value, rang->CodeArticle));
                }
            }
            return std::string(codes[0]);
        };
        switch (type) {
        case TMultiLigneType::MultiLigneANouveau:
            return std::string(codes[6]);
        case TMultiLigneType::MultiLigneFacture:
            return std::string(codes[2]);
        case TMultiLigneType::MultiLigneRecette:
        case TMultiLigneType::MultiLigneBordereau:
            return tresorerie(TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
        case TMultiLigneType::MultiLigneDepense:
            return tresorerie(TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
        default:
            return std::string(codes[0]);
        }
    }

    // With no finding, the entry's lines are built, checked and signed before anything is written,
    // then take the place of the lines of its sources; a failure of that work leaves the old lines.
    // The findings of this generation replace the earlier ones in any case.
    template <class Entree>
    bool Termine(Entree& entree, foundation::TTypeAction action, const std::set<TID>& sources,
                 std::vector<Constat> constats,
                 const std::function<std::vector<data::TSQLEcriture>()>& construit)
    {
        bool reussi = true;
        if (constats.empty()) {
            std::vector<data::TSQLEcriture> lignes;
            try {
                lignes = construit();
                for (auto& ligne : lignes) {
                    ligne.Montant = MontantSigne(ligne);
                }
                VerifieEquilibre(lignes);
                Signe(sources, lignes);
            } catch (const std::exception& e) {
                constats.push_back(
                    {TestGeneration::Echec, kMcSaisieComptable,
                     std::string("La génération des écritures de la saisie a échoué : ") + e.what()});
                reussi = false;
            }
            if (reussi) {
                Remplace(sources, lignes);
            }
        }
        EcritConstats(entree, action, constats);
        return reussi;
    }

    // The amount of a line signed by the side of its account: what the support toolbox's repair of
    // the signed amounts recomputes.
    Money MontantSigne(const data::TSQLEcriture& ligne)
    {
        const auto* compte = plans_.Officiel(ligne.Exercice.value, ligne.Compte);
        return compte != nullptr && compte->Credit ? ligne.MontantCredit - ligne.MontantDebit
                                                   : ligne.MontantDebit - ligne.MontantCredit;
    }

    // The old lines give way to the new ones, the balances moving with them; a write that fails
    // fails the whole request.
    void Remplace(const std::set<TID>& sources, std::vector<data::TSQLEcriture>& lignes)
    {
        if (soldes_) {
            SuitSoldes(base_, sources, [&] { Ecrit(sources, lignes); });
        } else {
            Ecrit(sources, lignes);
        }
    }

    void Ecrit(const std::set<TID>& sources, std::vector<data::TSQLEcriture>& lignes)
    {
        if (!sources.empty()) {
            std::string marques;
            std::vector<data::SqlValue> valeurs;
            for (const TID source : sources) {
                marques += marques.empty() ? "?" : ",?";
                valeurs.emplace_back(source);
            }
            base_.DB().Execute("DELETE FROM " + NomTable(data::TSQLEcriture::StaticClass()) +
                                   " WHERE NumeroSaisie IN (" + marques + ")",
                               valeurs);
        }
        for (auto& ligne : lignes) {
            base_.Add(ligne, true, true);
        }
    }

    // Chained as the signed-record layer chains, each row to the row of the ID before, the new
    // lines taking the IDs after the last row; inside the transaction those IDs stay free. The
    // last row, when it is an old line of the entry, goes: the first line then chains to nothing.
    void Signe(const std::set<TID>& sources, std::vector<data::TSQLEcriture>& lignes)
    {
        const auto plusGrand =
            base_.DB().ValueOf("SELECT MAX(ID) FROM " + NomTable(data::TSQLEcriture::StaticClass()));
        TID suivant = plusGrand && std::holds_alternative<std::int64_t>(*plusGrand)
                          ? std::get<std::int64_t>(*plusGrand) + 1
                          : 1;
        std::string precedente;
        data::TSQLEcriture derniere;
        if (base_.Retrieve(suivant - 1, derniere) && !sources.contains(derniere.NumeroSaisie)) {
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
    template <class Entree>
    void EcritConstats(Entree& entree, foundation::TTypeAction action, const std::vector<Constat>& constats)
    {
        const std::string table = NomTable(Entree::StaticClass());
        const std::string id = std::to_string(entree.ID);
        base_.DB().Execute("DELETE FROM " + NomTable(data::TSQLLogGeneration::StaticClass()) +
                               " WHERE (TableReference=?) AND (IDReference=?)",
                           {table, id});
        for (const auto& constat : constats) {
            data::TSQLLogGeneration ligne;
            ligne.NiveauErreur = TNiveauErreur::neError;
            ligne.IdCategorie = constat.Categorie;
            ligne.IdTestGeneration = static_cast<std::int32_t>(constat.Test);
            ligne.Message = constat.Message;
            ligne.TableReference = table;
            ligne.TypeAction = static_cast<std::int64_t>(action);
            ligne.IDReference = id;
            ligne.Exercice = entree.Exercice.value;
            ligne.Secteur = entree.Secteur.value;
            base_.Add(ligne);
        }
        const auto niveau = constats.empty() ? TNiveauErreur::neNone : TNiveauErreur::neError;
        if (entree.StatusErreur != niveau) {
            entree.StatusErreur = niveau;
            base_.Update(entree, {"StatusErreur"});
        }
    }

    data::TSQLRestLocal& base_;
    data::ISignatureService& signataire_;
    Plans plans_;
    bool soldes_;
};

// The entries a request names, all read before anything is written: the simple ones, and the
// multi-line ones, each once, including those of the named rows of a multi-line entry.
struct Entrees {
    std::vector<data::TSQLSaisie> Saisies;
    std::vector<data::TSQLMultiligne> Multilignes;

    void AjouteMultiligne(data::TSQLRest& base, const std::string& where, TID id)
    {
        data::TSQLMultiligne entete;
        if (!base.Retrieve(where, {Value(id)}, entete)) {
            throw ERequeteService("Multiligne " + std::to_string(id) + " introuvable");
        }
        if (std::none_of(Multilignes.begin(), Multilignes.end(),
                         [&](const auto& m) { return m.ID == entete.ID; })) {
            Multilignes.push_back(std::move(entete));
        }
    }
};

Entrees EntreesDe(data::TSQLRest& base, const std::string& table, const std::vector<TID>& ids)
{
    Entrees entrees;
    if (table == NomTable(data::TSQLMultiligne::StaticClass())) {
        for (const TID id : ids) {
            entrees.AjouteMultiligne(base, "ID=?", id);
        }
        return entrees;
    }
    if (table != NomTable(data::TSQLSaisie::StaticClass())) {
        throw ERequeteService("Table " + table + " inconnue");
    }
    for (const TID id : ids) {
        data::TSQLSaisie saisie;
        if (!base.Retrieve(id, saisie)) {
            throw ERequeteService("Saisie " + std::to_string(id) + " introuvable");
        }
        // a row of a multi-line entry gets the lines of its whole entry
        if (saisie.Ventilation != 0) {
            entrees.AjouteMultiligne(base, "Numero=?", saisie.Ventilation);
        } else {
            entrees.Saisies.push_back(std::move(saisie));
        }
    }
    return entrees;
}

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

std::vector<data::TID> SecteursDesSaisies(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    const Entrees entrees = EntreesDe(base, Texte(request, "Table"), IdentifiantsDe(request));
    std::set<data::TID> secteurs;
    for (const auto& saisie : entrees.Saisies) {
        secteurs.insert(saisie.Secteur.value);
    }
    for (const auto& entete : entrees.Multilignes) {
        secteurs.insert(entete.Secteur.value);
    }
    return {secteurs.begin(), secteurs.end()};
}

int GenereLignes(data::TSQLRestLocal& base, data::ISignatureService& signataire, const std::string& table,
                 const std::vector<data::TID>& ids, bool soldes)
{
    Entrees entrees = EntreesDe(base, table, ids);
    Generation generation(base, signataire, soldes);
    data::SqliteTransaction transaction(base.DB());
    int echecs = 0;
    for (auto& saisie : entrees.Saisies) {
        echecs += generation.Genere(saisie) ? 0 : 1;
    }
    for (auto& entete : entrees.Multilignes) {
        echecs += generation.Genere(entete) ? 0 : 1;
    }
    transaction.Commit();
    return echecs;
}

TServiceAnswer GenereEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte)
{
    const std::string table = Texte(request, "Table");
    const auto ids = IdentifiantsDe(request);
    const auto signataire = contexte.Signataire();
    const int echecs = GenereLignes(base, *signataire, table, ids);
    if (echecs > 0) {
        return TServiceAnswer::Error(500, TexteEchecSignature(echecs));
    }
    return TServiceAnswer::Result(true);
}

std::string TexteEchecSignature(int echecs)
{
    return "La génération des écritures a échoué pour " + std::to_string(echecs) + " saisie(s)";
}

} // namespace ardela::server
