/*
 * Bills support interventions held on a remote server. A client logs in and loads the
 * interventions waiting for an invoice into fFactInters; the billing methods then work on that
 * loaded list, so a load must come before them. CalculFacturationIntervenants does the arithmetic
 * without touching the server: it sums minutes, trips and expenses per technician number, prices
 * the whole, then shares the price out. FactSetInfosFacturation gathers its inputs, runs it and
 * sends the results back in two batches. The server settings are one process-wide value, kept
 * apart from the clients.
 */
#include "accounting/interventions/client_doduze3.h"

#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_field.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"

#include <cstdlib>
#include <set>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::Rounding;

// Codes carried by EClientDoduzE3, one per cause. The billing of trainings throws the same class
// with code 4, so a new code here must avoid that value.
constexpr int kErreurContact = 1;
constexpr int kErreurIdentification = 2;
constexpr int kErreurIntervenant = 3;
// Interventions of 9000 minutes or more are the to-do containers.
constexpr std::int32_t kDureeMaxFacturable = 9000;
constexpr std::size_t kLignesParTransaction = 200;

// Sums for one technician over the interventions given. Offertes holds the offered and telephone
// minutes, which count when the price is shared but not when an hourly price is set.
struct TTotauxIntervenant {
    std::int64_t Minutes = 0;
    std::int64_t Offertes = 0;
    std::int64_t Deplacements = 0;
    Money Frais;
};

// The whole text must be a decimal integer, otherwise the result is 0: "4110" gives 4110, while
// "411A" and the empty text give 0.
std::int64_t EntierOuZero(const std::string& texte)
{
    char* fin = nullptr;
    const long long valeur = std::strtoll(texte.c_str(), &fin, 10);
    return texte.empty() || fin == nullptr || *fin != '\0' ? 0 : valeur;
}

// A static inside a function is built at the first call, so the settings exist whatever the order
// in which other files initialise their own statics.
TReglagesServeurInterventions& Reglages()
{
    static TReglagesServeurInterventions reglages;
    return reglages;
}

} // namespace

// The reference is to the shared object itself, so one kept by a caller shows the new values after
// a later SetReglagesServeurInterventions.
const TReglagesServeurInterventions& ReglagesServeurInterventions()
{
    return Reglages();
}

void SetReglagesServeurInterventions(TReglagesServeurInterventions Reglages_)
{
    Reglages() = std::move(Reglages_);
}

std::vector<data::TSQLFacturationIntervention>
CalculFacturationIntervenants(const std::vector<data::TSQLIntervention>& Interventions, int NbIntervenants,
                              const data::TSQLStructure& Structure, const std::map<data::TID, Money>& Frais,
                              std::int32_t NumeroFacture, foundation::TDateTime Jour)
{
    // One slot more than there are technicians, so that the number is the index and slot 0 stays
    // unused. The vector is not resized afterwards, which keeps the pointers handed out by the
    // lambda valid.
    std::vector<TTotauxIntervenant> totaux(static_cast<std::size_t>(NbIntervenants) + 1);
    const auto intervenant = [&](const data::TSQLIntervention& I,
                                 std::int32_t numero) -> TTotauxIntervenant* {
        // 0 means that this place on the intervention is empty, which is allowed; another number
        // must have a slot.
        if (numero == 0) {
            return nullptr;
        }
        if (numero < 0 || numero > NbIntervenants) {
            throw EClientDoduzE3("L'intervention " + std::to_string(I.ID) + " nomme l'intervenant " +
                                     std::to_string(numero) + ", qui n'a pas de numéro de facturation",
                                 kErreurIntervenant);
        }
        return &totaux[static_cast<std::size_t>(numero)];
    };

    std::int64_t minutesComptees = 0;
    for (const auto& I : Interventions) {
        TTotauxIntervenant* premier = intervenant(I, I.Intervenant1);
        TTotauxIntervenant* second = intervenant(I, I.Intervenant2);
        TTotauxIntervenant* troisieme = intervenant(I, I.Intervenant3);
        // Expenses go in full to the first technician. They are taken before the ForfaitSpecifique
        // test, so an intervention whose minutes are left out still has its expenses billed.
        const auto frais = Frais.find(I.ID);
        if (frais != Frais.end() && !frais->second.IsZero()) {
            if (premier == nullptr) {
                throw EClientDoduzE3("L'intervention " + std::to_string(I.ID) +
                                         " a des frais sans intervenant",
                                     kErreurIntervenant);
            }
            premier->Frais += frais->second;
        }
        if (I.ForfaitSpecifique) {
            continue;
        }
        // Each technician named gets the full duration: 60 minutes with two technicians add 60 to
        // both and 120 to minutesComptees. That total must grow with every addition here, since it
        // is the divisor of the shares below.
        for (TTotauxIntervenant* t : {premier, second, troisieme}) {
            if (t != nullptr) {
                (I.Offert || I.Telephonie ? t->Offertes : t->Minutes) += I.Duree;
                minutesComptees += I.Duree;
            }
        }
        // One trip per intervention, counted for the first technician even when others are named.
        if (!I.TeleIntervention && premier != nullptr) {
            ++premier->Deplacements;
        }
    }

    // A flat fee is the whole price whatever the minutes. When it is zero the price is hourly, and
    // each technician's billable minutes are rounded to the cent before they are added.
    Money prestation = Structure.TarifForfaitaire;
    if (Structure.TarifForfaitaire.IsZero()) {
        for (const auto& t : totaux) {
            prestation += Structure.TarifHoraire.Multiply(static_cast<double>(t.Minutes) / 60,
                                                          Rounding::HalfEvenToCent);
        }
    }

    std::vector<data::TSQLFacturationIntervention> lignes;
    for (int numero = 1; numero <= NbIntervenants; ++numero) {
        const auto& t = totaux[static_cast<std::size_t>(numero)];
        if (t.Minutes == 0 && t.Offertes == 0 && t.Frais.IsZero()) {
            continue;
        }
        data::TSQLFacturationIntervention ligne;
        ligne.NTiers = EntierOuZero(Structure.NumCompteTiers);
        ligne.IdIntervenant = numero;
        ligne.NbMinute = static_cast<std::int32_t>(t.Minutes);
        // No minute may have been counted, for instance when there are only expenses; the test
        // avoids dividing by zero.
        if (minutesComptees != 0) {
            // Offered minutes draw a share too. At 60.00 an hour, with 90 billable minutes for
            // technician 1 and 30 offered minutes for technician 2, the price is 90.00 and the
            // rows get 67.50 and 22.50.
            ligne.TotalPrestation = prestation.Multiply(static_cast<double>(t.Minutes + t.Offertes) /
                                                            static_cast<double>(minutesComptees),
                                                        Rounding::HalfEvenToCent);
        }
        ligne.PseudoFacture = NumeroFacture;
        ligne.DateFacturation = Jour;
        ligne.TotalFrais = t.Frais;
        // Trips are charged only with the hourly price; under a flat fee they add nothing.
        if (Structure.TarifForfaitaire.IsZero()) {
            ligne.TotalDeplacement =
                (Structure.TarifDeplacement * t.Deplacements).Rounded(Rounding::HalfEvenToCent);
        }
        lignes.push_back(ligne);
    }
    return lignes;
}

// fModel is declared before fClient, so it is ready when the client is built on it. The clock call
// doubles as the contact test and runs before the login, which lets an unreachable server and a
// refused user raise different codes.
TClientDoduzE3::TClientDoduzE3(const TReglagesServeurInterventions& Reglages, const std::string& UserName,
                               const std::string& PasswordHash)
    : fModel(data::CreateModelDuvovoredeviD3(Reglages.Root)),
      fClient(std::make_unique<data::TSQLRestHttp>(fModel, Reglages.Host, Reglages.Port, Reglages.Https))
{
    if (!fClient->SynchronizeServerTime()) {
        throw EClientDoduzE3("Contact avec le serveur \"" + Reglages.Host + "\" impossible", kErreurContact);
    }
    if (!fClient->SetUser(UserName, PasswordHash)) {
        throw EClientDoduzE3("impossible d'identifier l'utilisateur \"" + UserName + "\"",
                             kErreurIdentification);
    }
}

// Defined here because the header only forward-declares TSQLRestHttp, and unique_ptr needs the
// complete type to delete it.
TClientDoduzE3::~TClientDoduzE3() = default;

std::unique_ptr<data::TQDMemoryTable>
TClientDoduzE3::GetDatasetFrom(const data::ClassDescriptor& Table, const std::string& Where,
                               const std::vector<foundation::Value>& Values)
{
    using foundation::PropertyType;
    // Used both to define the fields and to fill them; the two uses must agree, or a date-time
    // would be written to a field of another type.
    const auto estDate = [](const data::TSQLColumn& column) {
        const auto type = column.Type();
        return type == PropertyType::DateTime || type == PropertyType::NullableDateTime ||
               type == PropertyType::Date || type == PropertyType::Time;
    };
    const auto& colonnes = fModel->Props(Table).Columns();
    auto dataset = std::make_unique<data::TQDMemoryTable>();
    dataset->AddFieldDef("ID", data::TFieldType::ftLargeint);
    for (const auto& colonne : colonnes) {
        const auto def = data::FieldDefOfColumn(colonne);
        if (estDate(colonne)) {
            dataset->AddFieldDef(def.Name, data::TFieldType::ftString, 30);
        } else {
            dataset->AddFieldDef(def.Name, def.DataType, def.Size);
        }
    }
    dataset->Open();
    for (const auto& ligne : fClient->RetrieveList(Table, Where, Values)) {
        dataset->Append();
        dataset->SetFieldValue("ID", foundation::Value(ligne->ID));
        for (const auto& colonne : colonnes) {
            foundation::Value valeur = colonne.Property().GetValue(*ligne);
            if (estDate(colonne)) {
                // A null date is converted as a default TDateTime, so the field receives a text
                // rather than a null.
                valeur = foundation::Value(foundation::DateTimeToISO8601Text(
                    valeur.IsNull() ? foundation::TDateTime() : valeur.ToDateTime()));
            }
            dataset->SetFieldValue(colonne.Name(), std::move(valeur));
        }
        dataset->Post();
    }
    // Leaves the cursor on the first row, ready for the caller to read.
    dataset->First();
    return dataset;
}

data::TSQLRest& TClientDoduzE3::Client()
{
    return *fClient;
}

void TClientDoduzE3::FactUpdateDataInterventions(data::TID IDStructure)
{
    // The values follow the order of the question marks, so a condition and its value must be
    // added together.
    std::vector<foundation::Value> valeurs{data::kNonFacturee, kDureeMaxFacturable};
    std::string where = "(PseudoNumeroFacture = ?) AND (Duree < ?) ";
    if (IDStructure > 0) {
        where += "AND (IDStructure=?) ";
        valeurs.emplace_back(IDStructure);
    }
    // The list is replaced only once the rows have arrived; if the request raises, the former list
    // stays in place.
    fFactInters =
        fClient->RetrieveRows<data::TSQLIntervention>(where + "ORDER BY IDStructure ASC, ID ASC", valeurs);
}

void TClientDoduzE3::FactUpdateDataStructures()
{
    {
        // A failed load would leave the former interventions in fFactInters, where they could be
        // billed by mistake; the guard empties the list unless the load succeeds.
        foundation::ScopeGuard annule([&] { fFactInters.clear(); });
        FactUpdateDataInterventions(0);
        annule.Dismiss();
    }
    // The set keeps one entry per structure however many interventions it has, and fixes the order
    // of fFactStructs by rising ID.
    std::set<data::TID> ids;
    for (const auto& intervention : fFactInters) {
        ids.insert(intervention.IDStructure.value);
    }
    fFactStructs.clear();
    for (const data::TID id : ids) {
        data::TSQLStructure structure;
        if (fClient->Retrieve(id, structure)) {
            fFactStructs.push_back(std::move(structure));
        }
    }
}

std::int32_t TClientDoduzE3::FactGetMaxNumFacture()
{
    const auto lignes =
        fClient->RetrieveRows<data::TSQLIntervention>("1=1 ORDER BY PseudoNumeroFacture DESC LIMIT 1", {});
    // Negative numbers are raised to 0, so the result is 0 when no positive invoice number exists,
    // as with an empty table.
    return lignes.empty() ? 0 : std::max(lignes.front().PseudoNumeroFacture, 0);
}

Money TClientDoduzE3::FactGetAllFraisByInter(data::TID IDIntervention)
{
    Money total;
    for (const auto& tache : fClient->RetrieveRows<data::TSQLTravail>(
             "(IDIntervention=?) AND (Fait=?)",
             {foundation::Value(IDIntervention), foundation::Value(true)})) {
        total += tache.MontantFrais;
    }
    return total;
}

// The count is used as the highest technician number, so the active numbers must run from 1
// without a gap.
int TClientDoduzE3::NombreIntervenants()
{
    return static_cast<int>(fClient
                                ->RetrieveList(data::TSQLUtilisateur::StaticClass(),
                                               "(Archive = ?) AND (NumIntervenantCompta > ?)",
                                               {foundation::Value(false), foundation::Value(0)}, "ID")
                                .size());
}

// Every loaded intervention is billed to S without checking its IDStructure, so
// FactUpdateDataInterventions must first have been called for that structure.
void TClientDoduzE3::FactSetInfosFacturation(const data::TSQLStructure& S, std::int32_t F)
{
    const foundation::TDateTime jour = foundation::Date();
    std::map<data::TID, Money> frais;
    for (auto& intervention : fFactInters) {
        intervention.PseudoNumeroFacture = F;
        intervention.DateFacturation = jour;
        frais[intervention.ID] = FactGetAllFraisByInter(intervention.ID);
    }
    // Computed before the first write: when a technician number is refused, the exception leaves
    // the server unchanged.
    auto lignes = CalculFacturationIntervenants(fFactInters, NombreIntervenants(), S, frais, F, jour);

    // The stamps go first: a later failure leaves billed interventions out of the next run
    // rather than billing them twice.
    data::TSQLBatch stamps(*fClient, data::TSQLIntervention::StaticClass(), kLignesParTransaction);
    for (const auto& intervention : fFactInters) {
        stamps.Update(intervention);
    }
    fClient->BatchSend(stamps);
    data::TSQLBatch facturation(*fClient, data::TSQLFacturationIntervention::StaticClass(),
                                kLignesParTransaction);
    for (const auto& ligne : lignes) {
        facturation.Add(ligne);
    }
    fClient->BatchSend(facturation);
}

void TClientDoduzE3::FactSetInfosfacturationDummy()
{
    for (auto& intervention : fFactInters) {
        intervention.DateFacturation = foundation::Date();
        // An invoice number of 0 does not raise the result of FactGetMaxNumFacture. Only the two
        // fields named in the update are sent.
        intervention.PseudoNumeroFacture = 0;
        fClient->Update(intervention, {"DateFacturation", "PseudoNumeroFacture"});
    }
}

} // namespace ardela::accounting
