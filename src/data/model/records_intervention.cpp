/*
 * Keeps the machines, interventions and tasks of a structure: it maps their columns and carries
 * out adding, editing, transferring and deleting, with a French message for the user. A
 * structure's interventions form a chain ordered by ID; adding one copies the unfinished tasks of
 * the one before it, and a to-do item goes into a long intervention that serves as a container.
 * Edits read the stored row first, overlay the form values through Affecte and write it back.
 * Deleting an intervention must come before deleting its tasks, and an invoiced intervention
 * blocks both. The last function gathers these tables and the shared user and structure tables
 * into one model.
 */
#include "data/model/records_intervention.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"

#include <vector>

namespace ardela::data {

namespace {

// In minutes, as the refusal messages say; the test is strict, so 30 is accepted and 29 refused.
// The messages spell out "30mn" themselves and must be changed together with this value.
constexpr std::int32_t kDureeMinimum = 30;

// The latest intervention of the structure, 0 when it has none.
TID DerniereIntervention(TSQLRest& Rest, TID IDStructure)
{
    // Latest means the highest ID, so the order of entry counts and not DateIntervention: a visit
    // entered today but dated last month is still the latest. Only the ID column is asked for, so
    // no other field of the returned row should be used.
    const auto lignes =
        Rest.RetrieveList(TSQLIntervention::StaticClass(), "IDStructure=? order by ID desc limit 1",
                          {foundation::Value(IDStructure)}, "ID");
    return lignes.empty() ? 0 : lignes.front()->ID;
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLMachine)
{
    using C = TSQLMachine;
    c.Add("IDStructure", &C::IDStructure);
    c.Add("Nom", &C::Nom);
    c.Add("NomUtilisateur", &C::NomUtilisateur);
    c.Add("PasswordUtilisateur", &C::PasswordUtilisateur);
    c.Add("Description", &C::Description);
    c.Add("Historique", &C::Historique);
    c.Add("Logiciel", &C::Logiciel);
    c.Add("Domaine", &C::Domaine);
    c.Add("IP", &C::IP);
    c.Add("AdresseMAC", &C::AdresseMAC);
    c.Add("MisAuRebus", &C::MisAuRebus);
    c.Add("DateDernierNettoyagePhysique", &C::DateDernierNettoyagePhysique);
    c.Add("Vendeur", &C::Vendeur);
    c.Add("NumFacture", &C::NumFacture);
    c.Add("Marque", &C::Marque);
    c.Add("Modele", &C::Modele);
    c.Add("NumProduit", &C::NumProduit);
    c.Add("NumSerie", &C::NumSerie);
    c.Add("DateAchat", &C::DateAchat);
    c.Add("DureeGarantie", &C::DureeGarantie);
}

ARDELA_DEFINE_PERSISTENT(TSQLIntervention)
{
    using C = TSQLIntervention;
    c.Add("IDStructure", &C::IDStructure);
    c.Add("PseudoNumeroFacture", &C::PseudoNumeroFacture);
    c.Add("Intervenant1", &C::Intervenant1);
    c.Add("Intervenant2", &C::Intervenant2);
    c.Add("Intervenant3", &C::Intervenant3);
    c.Add("DateIntervention", &C::DateIntervention);
    c.Add("DateEnvoiRapportInter", &C::DateEnvoiRapportInter);
    c.Add("DateFacturation", &C::DateFacturation);
    c.Add("Duree", &C::Duree);
    c.Add("DureeHF", &C::DureeHF);
    c.Add("Offert", &C::Offert);
    c.Add("TeleIntervention", &C::TeleIntervention);
    c.Add("ForfaitSpecifique", &C::ForfaitSpecifique);
    c.Add("Telephonie", &C::Telephonie);
}

ARDELA_DEFINE_PERSISTENT(TSQLTravail)
{
    using C = TSQLTravail;
    c.Add("IdIntervention", &C::IdIntervention);
    c.Add("IdMachine", &C::IdMachine);
    c.Add("Fait", &C::Fait);
    c.Add("Titre", &C::Titre);
    c.Add("Detail", &C::Detail);
    c.Add("Frais", &C::Frais);
    c.Add("MontantFrais", &C::MontantFrais);
    c.Add("AvantLe", &C::AvantLe);
    c.Add("DateCreation", &C::DateCreation);
}

ARDELA_DEFINE_PERSISTENT(TSQLFacturationIntervention)
{
    using C = TSQLFacturationIntervention;
    c.Add("NTiers", &C::NTiers);
    c.Add("IdIntervenant", &C::IdIntervenant);
    c.Add("NbMinute", &C::NbMinute);
    c.Add("TotalFrais", &C::TotalFrais);
    c.Add("TotalDeplacement", &C::TotalDeplacement);
    c.Add("TotalPrestation", &C::TotalPrestation);
    c.Add("PseudoFacture", &C::PseudoFacture);
    // The only column in these tables marked AsDate; the other dates are registered without it.
    c.Add("DateFacturation", &C::DateFacturation).AsDate();
}

ARDELA_DEFINE_PERSISTENT(TSQLPisteAuditSyn)
{
    using C = TSQLPisteAuditSyn;
    c.Add("CreatedDate", &C::CreatedDate);
    c.Add("CreatedIDUtilisateur", &C::CreatedIDUtilisateur);
    c.Add("Action", &C::Action);
    c.Add("Code", &C::Code);
    c.Add("Description", &C::Description);
    c.Add("TableID", &C::TableID);
    c.Add("DataNewJSON", &C::DataNewJSON);
}

// Overwrites the form fields, including with empty values. IDStructure, Historique, MisAuRebus and
// DateDernierNettoyagePhysique are not touched, so they survive an edit and the caller has to set
// the structure itself.
void TSQLMachine::Affecte(const TChampsMachine& Champs)
{
    Nom = Champs.Nom;
    NomUtilisateur = Champs.NomUtilisateur;
    PasswordUtilisateur = Champs.PasswordUtilisateur;
    Description = Champs.Description;
    IP = Champs.IP;
    AdresseMAC = Champs.AdresseMAC;
    Domaine = Champs.Domaine;
    NumFacture = Champs.NumFacture;
    Vendeur = Champs.Vendeur;
    Marque = Champs.Marque;
    Modele = Champs.Modele;
    NumProduit = Champs.NumProduit;
    NumSerie = Champs.NumSerie;
    DureeGarantie = Champs.DureeGarantie;
    Logiciel = Champs.Logiciel;
    // The form's warranty start is stored as the purchase date; when it cannot be converted, a
    // default TDateTime takes its place.
    DateAchat = Champs.DebutGarantie.ToDateTimeOr(TDateTime());
}

bool TSQLMachine::AjouterMachine(TSQLRest& Rest, TID IDStructure, std::string& Message,
                                 const TChampsMachine& Champs)
{
    TSQLMachine machine;
    machine.IDStructure.value = IDStructure;
    machine.Affecte(Champs);
    // Add returns the new ID, and 0 means that nothing was stored.
    const bool ajoutee = Rest.Add(machine) != 0;
    Message = ajoutee ? "La machine a été ajoutée avec succès." : "Erreur lors de l'enregistrement";
    return ajoutee;
}

bool TSQLMachine::EditerMachine(TSQLRest& Rest, TID IDMachine, std::string& Message,
                                const TChampsMachine& Champs)
{
    TSQLMachine machine;
    // The stored row is loaded first because Affecte fills only part of it; updating from a fresh
    // object would reset the remaining columns, such as the structure and the history.
    if (!Rest.Retrieve(IDMachine, machine)) {
        Message = "Erreur lors de l'enregistrement";
        return false;
    }
    machine.Affecte(Champs);
    Rest.Update(machine);
    Message = "La machine a été modifiée avec succès.";
    return true;
}

bool TSQLMachine::SupprimerMachine(TSQLRest& Rest, TID IDMachine, std::string& Message)
{
    const bool supprimee = Rest.Delete(StaticClass(), IDMachine);
    Message = supprimee ? "La machine a été supprimée avec succès." : "Erreur lors de la suppression";
    return supprimee;
}

bool TSQLMachine::TransfererMachine(TSQLRest& Rest, TID IDMachine, std::string& Message,
                                    TID NouvelleStructure)
{
    TSQLMachine machine;
    if (!Rest.Retrieve(IDMachine, machine)) {
        Message = "Erreur lors du transfert.";
        return false;
    }
    machine.IDStructure.value = NouvelleStructure;
    // Naming the column limits the write to the structure, so a transfer does not rewrite the rest
    // of the machine.
    Rest.Update(machine, {"IDStructure"});
    Message = "La machine a été transférée avec succès.";
    return true;
}

// Copies the form values but leaves IDStructure, PseudoNumeroFacture and DateFacturation alone, so
// editing an intervention does not change its invoicing state.
void TSQLIntervention::Affecte(const TChampsIntervention& Champs)
{
    Intervenant1 = Champs.Intervenant1;
    Intervenant2 = Champs.Intervenant2;
    Intervenant3 = Champs.Intervenant3;
    DateIntervention = Champs.DateIntervention;
    Duree = Champs.Duree;
    DureeHF = Champs.DureeHF;
    Telephonie = Champs.Telephonie;
    ForfaitSpecifique = Champs.ForfaitSpecifique;
    TeleIntervention = Champs.TeleIntervention;
    Offert = Champs.Offert;
    // An intervention long enough to be a to-do container gets its report date set to the current
    // time, and again on each later edit that keeps it that long. With a shorter duration the date
    // already stored stays as it is.
    if (Duree >= kDureeConteneurToDo) {
        DateEnvoiRapportInter = foundation::Now();
    }
}

// Refuses a short duration before any access to the database, inserts the intervention, then
// copies the unfinished tasks of the previous one. Returns the new ID, or 0 when it was refused or
// not stored.
TID TSQLIntervention::AjouterIntervention(TSQLRest& Rest, TID IDStructure, std::string& Message,
                                          const TChampsIntervention& Champs)
{
    if (Champs.Duree < kDureeMinimum) {
        Message = "Echec de la création: Une intervention doit avoir une durée minimum de 30mn";
        return 0;
    }
    // Must be read before the insertion: afterwards the latest intervention would be the new one,
    // and its predecessor's tasks would not be found.
    const TID precedente = DerniereIntervention(Rest, IDStructure);
    TSQLIntervention intervention;
    intervention.IDStructure.value = IDStructure;
    intervention.PseudoNumeroFacture = kNonFacturee;
    intervention.Affecte(Champs);
    const TID id = Rest.Add(intervention);
    if (id == 0) {
        Message = "Echec de la création";
        return 0;
    }
    Message = "Elément créé";
    if (precedente != 0) {
        // What was left undone comes along to the next visit; the originals stay.
        for (auto tache :
             Rest.RetrieveRows<TSQLTravail>("(IDIntervention=?) AND (Fait=?) ORDER BY IdMachine",
                                            {foundation::Value(precedente), foundation::Value(false)})) {
            // The loop variable is a copy, so clearing its ID and pointing it at the new
            // intervention leaves the source row unchanged, and Add stores a separate row. If the
            // previous visit had three tasks, one of them done, two are copied. Only the direct
            // predecessor is read, so a task left undone moves along from visit to visit.
            tache.ID = 0;
            tache.IdIntervention.value = id;
            Rest.Add(tache);
        }
    }
    return id;
}

// Applies the same minimum as the creation but copies no tasks. IDStructure is replaced by the
// argument, so the caller must pass the current structure to keep the intervention where it is.
bool TSQLIntervention::EditerIntervention(TSQLRest& Rest, TID IDIntervention, std::string& Message,
                                          const TChampsIntervention& Champs, TID IDStructure)
{
    if (Champs.Duree < kDureeMinimum) {
        Message = "Echec de la modification: Une intervention doit avoir une durée minimum de 30mn";
        return false;
    }
    TSQLIntervention intervention;
    if (!Rest.Retrieve(IDIntervention, intervention)) {
        Message = "Erreur lors de l'enregistrement";
        return false;
    }
    intervention.IDStructure.value = IDStructure;
    intervention.Affecte(Champs);
    Rest.Update(intervention);
    Message = "Opération réussie";
    return true;
}

bool TSQLIntervention::SuppIntervention(TSQLRest& Rest, TID IDIntervention, std::string& Message)
{
    TSQLIntervention intervention;
    if (!Rest.Retrieve(IDIntervention, intervention)) {
        Message = "L'enregistrement n'a pas été trouvé";
        return false;
    }
    // An invoiced intervention is kept together with its tasks, and the message gives the invoice
    // number so that the user can find it.
    if (intervention.EstFacturee()) {
        Message =
            "Impossible de supprimer cette intervention, une facture a déjà été émise (Numéro de facture: " +
            std::to_string(intervention.PseudoNumeroFacture) + ")";
        return false;
    }
    std::string messageTaches;
    // The order matters: SuppTaches refuses to run while the intervention still exists. If the
    // first deletion fails, && stops there and the tasks stay untouched. The text from SuppTaches
    // is dropped in favour of one message covering both steps.
    const bool supprimee = Rest.Delete(StaticClass(), IDIntervention) &&
                           TSQLTravail::SuppTaches(Rest, IDIntervention, messageTaches);
    Message = supprimee ? "Intervention supprimée avec succès."
                        : "Erreur lors de la suppression (des tâches et/ou de l'inter)";
    return supprimee;
}

bool TSQLIntervention::UpdateDateEnvoiRapport(TSQLRest& Rest, TID IDIntervention, TDateTime Date)
{
    TSQLIntervention intervention;
    if (!Rest.Retrieve(IDIntervention, intervention)) {
        return false;
    }
    intervention.DateEnvoiRapportInter = Date;
    // Only the report date is written, so the other columns are not rewritten from the row read
    // above.
    Rest.Update(intervention, {"DateEnvoiRapportInter"});
    return true;
}

// Sets the machine but not the intervention; both callers fill IdIntervention themselves.
void TSQLTravail::Affecte(const TChampsTache& Champs)
{
    DateCreation = Champs.DateCreation;
    AvantLe = Champs.AvantLe;
    MontantFrais = Champs.MontantFrais;
    Frais = Champs.Frais;
    Detail = Champs.Detail;
    Titre = Champs.Titre;
    Fait = Champs.Fait;
    IdMachine.value = Champs.IdMachine;
}

TID TSQLTravail::AjouterTache(TSQLRest& Rest, TID IDIntervention, std::string& Message,
                              const TChampsTache& Champs)
{
    // A task needs a title. This refusal returns 0 without writing Message, so a caller sees
    // whatever text was there before.
    if (Champs.Titre.empty()) {
        return 0;
    }
    TSQLTravail tache;
    tache.IdIntervention.value = IDIntervention;
    tache.Affecte(Champs);
    const TID id = Rest.Add(tache);
    Message = id != 0 ? "Elément créé" : "Echec de la création";
    return id;
}

// Shares the title rule of AjouterTache, including the untouched Message. Since IdIntervention is
// taken from the argument, an edit can also move the task to another intervention.
bool TSQLTravail::EditerTache(TSQLRest& Rest, TID IDTache, std::string& Message, const TChampsTache& Champs,
                              TID IDIntervention)
{
    if (Champs.Titre.empty()) {
        return false;
    }
    TSQLTravail tache;
    if (!Rest.Retrieve(IDTache, tache)) {
        Message = "Erreur lors de l'enregistrement";
        return false;
    }
    tache.Affecte(Champs);
    tache.IdIntervention.value = IDIntervention;
    Rest.Update(tache);
    Message = "Opération réussie";
    return true;
}

// Reuses the structure's latest intervention when its duration reaches kDureeConteneurToDo, and
// otherwise creates a container of exactly that duration. An older container hidden behind a more
// recent ordinary visit is not searched for. The result is false when the container cannot be
// created or the task is not stored, which includes an empty title.
bool TSQLTravail::AjouterToDo(TSQLRest& Rest, TID IDStructure, TDateTime AvantLe, const std::string& Detail,
                              const std::string& Titre, TID IdMachine, std::int32_t Intervenant)
{
    TID conteneur = DerniereIntervention(Rest, IDStructure);
    TSQLIntervention existant;
    // With no intervention at all, the query is skipped. The row read into existant is not used
    // afterwards; only whether it was found counts.
    if (conteneur == 0 ||
        !Rest.Retrieve("(ID=?) AND (Duree>=?)",
                       {foundation::Value(conteneur), foundation::Value(kDureeConteneurToDo)}, existant)) {
        TSQLIntervention::TChampsIntervention champs;
        champs.Duree = kDureeConteneurToDo;
        champs.DateIntervention = foundation::Now();
        champs.Intervenant1 = Intervenant;
        std::string message;
        // Creation goes through the normal path, so unfinished tasks of the previous visit are
        // copied into the new container as well. It also applies the minimum duration:
        // kDureeConteneurToDo must not fall below kDureeMinimum, or no container could be created.
        conteneur = TSQLIntervention::AjouterIntervention(Rest, IDStructure, message, champs);
        if (conteneur == 0) {
            return false;
        }
    }
    TChampsTache tache;
    tache.DateCreation = foundation::Now();
    tache.AvantLe = AvantLe;
    tache.Detail = Detail;
    tache.Titre = Titre;
    tache.IdMachine = IdMachine;
    std::string message;
    return AjouterTache(Rest, conteneur, message, tache) != 0;
}

bool TSQLTravail::SuppTache(TSQLRest& Rest, TID IDTache, std::string& Message)
{
    TSQLTravail tache;
    TSQLIntervention intervention;
    // The refusal needs all three conditions: the task is found, its intervention is found, and
    // that one is invoiced. A task whose intervention no longer exists therefore goes on to the
    // deletion.
    if (Rest.Retrieve(IDTache, tache) && Rest.Retrieve(tache.IdIntervention.value, intervention) &&
        intervention.EstFacturee()) {
        Message = "L'intervention liée à déjà été facturée";
        return false;
    }
    const bool supprimee = Rest.Delete(StaticClass(), IDTache);
    Message = supprimee ? "Tâche supprimée avec succès" : "Erreur lors de la suppression";
    return supprimee;
}

// Clears the tasks left behind by a deleted intervention and refuses while that intervention can
// still be read. SuppIntervention calls it as its second step.
bool TSQLTravail::SuppTaches(TSQLRest& Rest, TID IDIntervention, std::string& Message)
{
    TSQLIntervention intervention;
    if (Rest.Retrieve(IDIntervention, intervention)) {
        Message = "L'intervention liée doit être supprimée pour pouvoir supprimer toutes les tâches";
        return false;
    }
    bool toutes = true;
    for (const auto& tache :
         Rest.RetrieveList(StaticClass(), "IDIntervention=?", {foundation::Value(IDIntervention)}, "ID")) {
        // Delete stands to the left of && so that it runs for every task even after a failure.
        // With three tasks of which the second fails, the third is still deleted and the result is
        // false. With no tasks, the result is true.
        toutes = Rest.Delete(StaticClass(), tache->ID) && toutes;
    }
    Message = toutes ? "Tâches supprimées avec succès"
                     : "Erreur lors de la suppression des tâches pour l'intervention ID" +
                           std::to_string(IDIntervention);
    return toutes;
}

std::unique_ptr<TSQLModel> CreateModelDuvovoredeviD3(const std::string& aRoot)
{
    // The vector type is written out because make_unique cannot deduce a braced list. Five of the
    // twelve tables are mapped above; the others, such as users and structures, are mapped
    // elsewhere.
    return std::make_unique<TSQLModel>(
        std::vector<const ClassDescriptor*>{
            &TSQLAuthGroup::StaticClass(), &TSQLUtilisateur::StaticClass(), &TSQLStructure::StaticClass(),
            &TSQLTypestructure::StaticClass(), &TSQLAdresse::StaticClass(), &TSQLMachine::StaticClass(),
            &TSQLIntervention::StaticClass(), &TSQLTravail::StaticClass(),
            &TSQLFacturationIntervention::StaticClass(), &TSQLGroupe::StaticClass(),
            &TSQLUtilisateur_groupe::StaticClass(), &TSQLPisteAuditSyn::StaticClass()},
        aRoot);
}

} // namespace ardela::data
