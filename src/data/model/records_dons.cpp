// The donation lines and the tax-receipt syntheses made from them: their columns, indexes and
// the rules by which a synthesis counts its lines and finds its donor's address.
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <array>
#include <cassert>

namespace ardela::data {

namespace {

// Turns a rank counted from 1 into a field through a table of member pointers: rank 3 in kMois
// reads entry 2 and returns s.Mois3. The result is a reference into the row itself, so callers can
// assign or add to it, and it is valid only as long as that row.
template <class T, std::size_t N>
T& Element(const std::array<T TSQLHistoriqueDonSynthese::*, N>& membres, TSQLHistoriqueDonSynthese& s,
           int rang, const char* quoi)
{
    // Tested before the conversion to an unsigned index, since rank 0 would otherwise become a
    // huge position. The upper bound follows the length of the table passed in.
    if (rang < 1 || rang > static_cast<int>(N)) {
        throw foundation::Error(std::string(quoi) + " hors limites : " + std::to_string(rang));
    }
    return s.*membres[static_cast<std::size_t>(rang - 1)];
}

using S = TSQLHistoriqueDonSynthese;

// Position is meaning here: entry 0 must be January's field. The column block below pairs this
// table with a list of names in the same order, so a swap would store one month under another's
// name.
constexpr std::array<Money S::*, 12> kMois = {&S::Mois1, &S::Mois2,  &S::Mois3,  &S::Mois4,
                                              &S::Mois5, &S::Mois6,  &S::Mois7,  &S::Mois8,
                                              &S::Mois9, &S::Mois10, &S::Mois11, &S::Mois12};
constexpr std::array<std::int32_t S::*, 12> kNbMois = {&S::NbMois1, &S::NbMois2,  &S::NbMois3,  &S::NbMois4,
                                                       &S::NbMois5, &S::NbMois6,  &S::NbMois7,  &S::NbMois8,
                                                       &S::NbMois9, &S::NbMois10, &S::NbMois11, &S::NbMois12};
// The lengths of these two tables set the accepted digits, 1 to 4 for the form and 1 to 5 for the
// nature, both in the accessors and in the loops of AddDon.
constexpr std::array<bool S::*, 4> kFormes = {&S::FormeDon1, &S::FormeDon2, &S::FormeDon3, &S::FormeDon4};
constexpr std::array<bool S::*, 5> kNatures = {&S::NatureDon1, &S::NatureDon2, &S::NatureDon3, &S::NatureDon4,
                                               &S::NatureDon5};

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLHistoriqueDon)
{
    using C = TSQLHistoriqueDon;
    c.Add("IDSynthese", &C::IDSynthese);
    c.Add("Adherent", &C::Adherent);
    c.Add("Compte", &C::Compte).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("Contrepartie", &C::Contrepartie).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("DateOperation", &C::DateOperation);
    c.Add("Exercice", &C::Exercice);
    c.Add("ExerciceCivil", &C::ExerciceCivil);
    c.Add("Fixe", &C::Fixe);
    c.Add("Libelle", &C::Libelle);
    c.Add("Montant", &C::Montant);
    c.Add("FormeDon", &C::FormeDon);
    c.Add("NatureDon", &C::NatureDon);
    c.Add("NumCerfa", &C::NumCerfa);
    c.Add("NumeroLigneSaisie", &C::NumeroLigneSaisie);
    c.Add("Pointer", &C::Pointer);
    c.Add("Secteur", &C::Secteur);
    c.Add("version", &C::version);
    c.Add("Annule", &C::Annule);
    c.Add("Information", &C::Information);
}

std::string TSQLHistoriqueDon::GetTzJson()
{
    return ExchangeObject(*this);
}

ARDELA_DEFINE_PERSISTENT(TSQLHistoriqueDonSynthese)
{
    using C = TSQLHistoriqueDonSynthese;
    c.Add("Personne", &C::Personne);
    c.Add("Famille", &C::Famille);
    c.Add("Pasrecufiscal", &C::Pasrecufiscal);
    c.Add("ClasserSous", &C::ClasserSous).Size(50);
    c.Add("Intitule", &C::Intitule).Size(150);
    c.Add("Siren", &C::Siren).Size(50);
    c.Add("Adresse1", &C::Adresse1);
    c.Add("Adresse2", &C::Adresse2);
    c.Add("Adresse3", &C::Adresse3);
    c.Add("LieuDit", &C::LieuDit);
    c.Add("CodePostal", &C::CodePostal);
    c.Add("Ville", &C::Ville);
    c.Add("Pays", &C::Pays);
    c.Add("DebutPeriode", &C::DebutPeriode);
    c.Add("FinPeriode", &C::FinPeriode);
    c.Add("Exercice", &C::Exercice);
    c.Add("ExerciceCivil", &C::ExerciceCivil);
    c.Add("Fixe", &C::Fixe);
    c.Add("FormeDon1", &C::FormeDon1);
    c.Add("FormeDon2", &C::FormeDon2);
    c.Add("FormeDon3", &C::FormeDon3);
    c.Add("FormeDon4", &C::FormeDon4);
    c.Add("NatureDon1", &C::NatureDon1);
    c.Add("NatureDon2", &C::NatureDon2);
    c.Add("NatureDon3", &C::NatureDon3);
    c.Add("NatureDon4", &C::NatureDon4);
    c.Add("NatureDon5", &C::NatureDon5);
    c.Add("NumCerfa", &C::NumCerfa);
    static const std::array<const char*, 12> mois = {"Mois1", "Mois2", "Mois3", "Mois4",  "Mois5",  "Mois6",
                                                     "Mois7", "Mois8", "Mois9", "Mois10", "Mois11", "Mois12"};
    // Pairs name and field by position: m = 0 adds "Mois1" with the first entry of kMois.
    for (std::size_t m = 0; m < mois.size(); ++m) {
        c.Add(mois[m], kMois[m]);
    }
    c.Add("MontantTotal", &C::MontantTotal);
    for (std::size_t m = 0; m < mois.size(); ++m) {
        // The count columns reuse the month names with a prefix, "Mois3" becoming "NbMois3", so
        // renaming an entry of the list would rename two columns.
        c.Add(std::string("Nb") + mois[m], kNbMois[m]);
    }
    c.Add("NbTotal", &C::NbTotal);
    c.Add("Secteur", &C::Secteur);
    c.Add("version", &C::version);
    c.Add("Annule", &C::Annule);
    c.Add("Information", &C::Information);
    c.Add("Emis", &C::Emis);
    c.Add("InfoEmission", &C::InfoEmission);
    c.Add("Email", &C::Email).Size(100);
}

Money& TSQLHistoriqueDonSynthese::Mois(int mois)
{
    return Element(kMois, *this, mois, "Mois");
}

std::int32_t& TSQLHistoriqueDonSynthese::NbMois(int mois)
{
    // Shares the label of the amounts, so an error for month 13 reads "Mois hors limites : 13"
    // from either accessor.
    return Element(kNbMois, *this, mois, "Mois");
}

bool& TSQLHistoriqueDonSynthese::FormeDon(int chiffre)
{
    return Element(kFormes, *this, chiffre, "Forme du don");
}

bool& TSQLHistoriqueDonSynthese::NatureDon(int chiffre)
{
    return Element(kNatures, *this, chiffre, "Nature du don");
}

// Copies the donor's identity and address into the synthesis, so that it holds its own copy. Only
// the link matching the record is set, Famille or Personne; the other keeps its value. Email is
// not touched: AutoInitEmail fills it from the link set here.
void TSQLHistoriqueDonSynthese::InitFromRecord(const TSQLArDeLaRecord& Rec)
{
    if (const auto* famille = dynamic_cast<const TSQLFamille*>(&Rec)) {
        Famille.value = famille->ID;
        Adresse1 = famille->Adresse1;
        Adresse2 = famille->Adresse2;
        Adresse3 = famille->Adresse3;
        ClasserSous = famille->ClasserSous;
        CodePostal = famille->CodePostal;
        Intitule = famille->Intitule;
        LieuDit = famille->Lieudit;
        Pays = famille->Pays;
        Secteur = famille->Secteur;
        Siren = famille->SIREN;
        Ville = famille->Ville;
        return;
    }
    const auto* personne = dynamic_cast<const TSQLPersonne*>(&Rec);
    // A debug build stops here on a wrong record type; with assertions disabled, the test that
    // follows raises an error before the null pointer is used.
    assert(personne != nullptr && "InitFromRecord: a family or a person");
    if (personne == nullptr) {
        throw foundation::Error("InitFromRecord : ni une famille ni une personne");
    }
    Personne.value = personne->ID;
    Adresse1 = personne->Adresse1;
    Adresse2 = personne->Adresse2;
    Adresse3 = personne->Adresse3;
    CodePostal = personne->CodePostal;
    LieuDit = personne->Lieudit;
    Pays = personne->Pays;
    Secteur = personne->Secteur;
    Ville = personne->Ville;
    ClasserSous = personne->Nom;
    std::string intitule;
    // Each non-empty part is followed by a space and the last one is trimmed off below: "A", ""
    // and "B" give "A B ", then "A B".
    for (const std::string* partie : {&personne->Titre, &personne->Prenom, &personne->Nom}) {
        if (!partie->empty()) {
            intitule += *partie + " ";
        }
    }
    Intitule = foundation::Trim(intitule);
}

// Lists the columns InitFromRecord reads, so a field added there must be added here too. The ID it
// copies into the link is included only with WithID. The person's list also has Famille,
// Cerfafamille and Pasrecufiscal, which that method does not read.
std::string TSQLHistoriqueDonSynthese::GetNeededFields(const ClassDescriptor& Table, bool WithID)
{
    // Descriptors are compared by address, so only these two exact classes are recognised; any
    // other table gets an empty list, even with WithID.
    const bool famille = &Table == &TSQLFamille::StaticClass();
    if (!famille && &Table != &TSQLPersonne::StaticClass()) {
        return {};
    }
    std::string champs = WithID ? "ID," : "";
    champs += "Adresse1,Adresse2,Adresse3,CodePostal,";
    champs += "LieuDit,Pays,Secteur,Ville";
    champs +=
        famille ? ",Siren,ClasserSous,Intitule" : ",Nom,Titre,Prenom,Famille,Cerfafamille,Pasrecufiscal";
    return champs;
}

void TSQLHistoriqueDonSynthese::AddDon(const TSQLHistoriqueDon& Rec, bool ForStats)
{
    const int mois = foundation::MonthOf(Rec.DateOperation);
    const int forme = static_cast<int>(Rec.FormeDon);
    const int nature = static_cast<int>(Rec.NatureDon);
    // A civil year of 0 marks a synthesis that has no line yet. The first line then assigns the
    // period, year, number and totals instead of adding to them, and later lines are checked
    // against what it set.
    if (ExerciceCivil == 0) {
        DebutPeriode = Rec.DateOperation;
        FinPeriode = Rec.DateOperation;
        Exercice = Rec.Exercice;
        ExerciceCivil = Rec.ExerciceCivil;
        Fixe = Rec.Fixe;
        NumCerfa = Rec.NumCerfa;
        // Sets every flag, not just the matching one: form 2 gives false, true, false, false. A
        // form outside 1 to 4 leaves all four false without raising.
        for (int k = 1; k <= static_cast<int>(kFormes.size()); ++k) {
            FormeDon(k) = forme == k;
        }
        for (int k = 1; k <= static_cast<int>(kNatures.size()); ++k) {
            NatureDon(k) = nature == k;
        }
        MontantTotal = Rec.Montant;
        NbTotal = 1;
        Mois(mois) = Rec.Montant;
        NbMois(mois) = 1;
        return;
    }
    const auto numero = [](const foundation::TNullableInteger& n) { return n.value_or(0); };
    // A missing receipt number counts as 0, so two lines without a number belong together. For
    // statistics lines with different numbers may be mixed, but the civil year must still match.
    // The test precedes any change, so a refused line leaves the totals as they were.
    if (Rec.ExerciceCivil != ExerciceCivil || (!ForStats && numero(Rec.NumCerfa) != numero(NumCerfa))) {
        throw foundation::Error("AddDon : ligne " + std::to_string(Rec.ID) + " d'un autre reçu");
    }
    // Widening the period on both sides lets the lines arrive in any date order.
    DebutPeriode = std::min(DebutPeriode, Rec.DateOperation);
    FinPeriode = std::max(FinPeriode, Rec.DateOperation);
    // The range test is needed because the accessor raises outside it. A line with another form
    // still counts in the amounts, and flags are only switched on, so they gather every form met.
    if (forme >= 1 && forme <= static_cast<int>(kFormes.size())) {
        FormeDon(forme) = true;
    }
    if (nature >= 1 && nature <= static_cast<int>(kNatures.size())) {
        NatureDon(nature) = true;
    }
    // Totals and months move together. Lines of 50 and 30 in March and 20 in May give MontantTotal
    // 100 and NbTotal 3, with 80 and 2 for month 3, and 20 and 1 for month 5.
    MontantTotal += Rec.Montant;
    ++NbTotal;
    Mois(mois) += Rec.Montant;
    ++NbMois(mois);
}

// Chooses the address for sending the receipt and says whether it changed. The row is changed in
// memory only; saving it is left to the caller. A family link takes precedence over a person link.
bool TSQLHistoriqueDonSynthese::AutoInitEmail(TSQLRest& Rest)
{
    const std::string avant = Email;
    const auto nonVide = [](const std::string& adresse) { return !foundation::Trim(adresse).empty(); };
    if (Famille.value != 0) {
        TSQLFamille famille;
        if (Rest.Retrieve(Famille.value, famille)) {
            // Declining e-mail clears the address, whereas accepting it with no address on record
            // leaves the previous one in place. A family that cannot be found also leaves it
            // alone.
            if (!famille.EnvoiCerfaByMail) {
                Email.clear();
            } else if (nonVide(famille.Email)) {
                Email = famille.Email;
            } else {
                // Falls back on the members and takes the first one with a non-blank address; the
                // query asks for no particular order.
                for (const auto& membre :
                     Rest.RetrieveRows<TSQLPersonne>("Famille=?", {foundation::Value(famille.ID)})) {
                    if (nonVide(membre.Email)) {
                        Email = membre.Email;
                        break;
                    }
                }
            }
        }
    } else if (Personne.value != 0) {
        TSQLPersonne personne;
        if (Rest.Retrieve(Personne.value, personne)) {
            TSQLFamille famille;
            // The person's own choice decides, even when the address is then borrowed from the
            // family.
            if (!personne.EnvoiCerfaByMail) {
                Email.clear();
            } else if (nonVide(personne.Email)) {
                Email = personne.Email;
            } else if (personne.Famille.value != 0 && Rest.Retrieve(personne.Famille.value, famille) &&
                       nonVide(famille.Email)) {
                Email = famille.Email;
            }
        }
    }
    // The comparison ignores case, so a mere change of capitals updates Email yet reports no
    // change.
    return !foundation::SameText(Email, avant);
}

std::string TSQLHistoriqueDonSynthese::GetTzJson()
{
    return ExchangeObject(*this);
}

void RegisterDonRecords()
{
    const auto& dons = TSQLHistoriqueDon::StaticClass();
    for (const char* field :
         {"Compte", "DateOperation", "Fixe", "FormeDon", "Montant", "NatureDon", "NumCerfa", "Pointer"}) {
        // One call per field creates separate single-column indexes, not one index over the whole
        // list.
        TSQLTableIndexes::Add(dons, {field});
    }
    // a receipt finds its lines, and a donor his, without reading those of the whole year
    for (const char* field : {"IDSynthese", "Adherent"}) {
        TSQLTableIndexes::Add(dons, {field});
    }
    TSynFilterRegistry::AddTrimNonVoid(dons, {"Compte"});
    const auto& syntheses = TSQLHistoriqueDonSynthese::StaticClass();
    // NumCerfa is indexed on its own as well as in the unique pair below. That pair covers only
    // numbers above 0, so many syntheses without a number can share a civil year.
    for (const char* field : {"ClasserSous", "ExerciceCivil", "NumCerfa"}) {
        TSQLTableIndexes::Add(syntheses, {field});
    }
    // a receipt number is a legal number: never twice in a civil year, whoever fixes it
    TSQLTableIndexes::AddUniqueWhere(syntheses, {"ExerciceCivil", "NumCerfa"}, "NumCerfa>0");
}

} // namespace ardela::data
