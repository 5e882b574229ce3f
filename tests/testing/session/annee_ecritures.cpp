/*
 * Lays down on disk a reference base and a member base for 2024, then opens a session on the
 * member base on demand. The constructor sets up the session first, because the paths of both
 * bases come from it, and writes the user, the fiscal year and the accounts through seed_. A test
 * adds ledger lines with Ecritures and reaches the opened base with Base, which NumerosFec also
 * uses to read numbers back.
 */
#include "testing/session/annee_ecritures.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/signatures/signature_service.h"
#include "foundation/core/money.h"
#include "server/registration.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/donnees_reference.h"
#include "testing/data/process_state.h"
#include "testing/session/session_builders.h"

#include <map>

namespace ardela::testing {

using foundation::EncodeDate;
using foundation::Money;

namespace {
// The file, its data model and the opened base all take this one name, so it ties what seed_
// writes to what base_ opens.
constexpr const char* kBase = "membres";
}

// Debits equal credits within each entry or multi-line group: group 200 has 30 + 20 against 50,
// and the opening balance 1000 + 200 against 1200. The label of entry 10 carries a line break, a
// vertical bar and a trailing space, which an export of delimited text has to cope with.
const std::vector<LigneEcriture> kAnnee2024{
    {"AN", 1, 100, 1, 1, "512000", "1000", "0", nullptr, "Report banque"},
    {"AN", 2, 100, 1, 1, "530000", "200", "0", nullptr, "Report caisse"},
    {"AN", 3, 100, 1, 1, "110000", "0", "1200", nullptr, "Report à nouveau"},
    {"VT", 10, 0, 2, 3, "512000", "150", "0", "F-001", "Vente de gâteaux\r\nkermesse | stand "},
    {"VT", 10, 0, 2, 3, "706000", "0", "150", "F-001", "Vente de gâteaux\r\nkermesse | stand "},
    {"HA", 11, 0, 2, 5, "606000", "80.5", "0", nullptr, "Fournitures"},
    {"HA", 11, 0, 2, 5, "512000", "0", "80.5", nullptr, "Fournitures"},
    {"HA", 12, 200, 3, 1, "606000", "30", "0", "T-7", "Sortie"},
    {"HA", 13, 200, 3, 1, "625000", "20", "0", "T-7", "Sortie"},
    {"HA", 14, 200, 3, 1, "512000", "0", "50", "T-7", "Sortie"},
    {"BQ", 15, 0, 3, 10, "512000", "25", "0", nullptr, "Don"},
    {"BQ", 15, 0, 3, 10, "754000", "0", "25", nullptr, "Don"},
    {"VT", 16, 0, 3, 20, "530000", "12", "0", nullptr, "Brouillon", false},
    {"VT", 16, 0, 3, 20, "706000", "0", "12", nullptr, "Brouillon", false},
};

AnneeEcritures::AnneeEcritures()
{
    server::RegisterServerLayer();
    // the audit trail's events are signed
    data::SetSignatureSettings({"clé de test"});
    session_.Protocol = data::TProtocol::SynopseLocal;
    session_.SetCheminBase(folder_.str());
    session_.User = "rose";
    session::CreeBaseParametrage(session_.RealBaseName("BP"), session::DossierDonneesReference());
    seed_ =
        std::make_unique<data::TSQLRestLocal>(session_.RealBaseName(kBase), data::CreateModelArdela(kBase));
    seed_->CreateMissingTables();
    AddMemberBaseUser(*seed_, session_.User,
                      {.Compta = {data::TDroitCompta::dcLecture},
                       .Admin = {data::TDroitAdmin::daExportData, data::TDroitAdmin::daImportData}});
    // The closed period ends on the date that Ecritures writes as DateCloture; change both
    // together.
    AddDefaultFiscalYear(*seed_, 2024, [](data::TSQLExercices& exercice) {
        exercice.DateFinPeriodeCloture = EncodeDate(2024, 4, 30);
    });
    // Holds each account that kAnnee2024 uses; a line on a new account needs its row here or a
    // call to Compte.
    for (const auto& [numero, intitule] :
         std::vector<std::pair<const char*, const char*>>{{"110000", "Report à nouveau (solde créditeur)"},
                                                          {"512000", "Banque"},
                                                          {"530000", "Caisse"},
                                                          {"606000", "Achats non stockés"},
                                                          {"625000", "Déplacements, missions et réceptions"},
                                                          {"706000", "Prestations de services"},
                                                          {"754000", "Dons manuels"}}) {
        Compte(numero, intitule);
    }
}

AnneeEcritures::~AnneeEcritures()
{
    // Members are destroyed only after this body ends, so without the explicit reset the opened
    // base would still be alive while the process state is reset.
    base_.reset();
    data::testing::ResetProcessState();
}

void AnneeEcritures::Compte(const std::string& numero, const std::string& intitule)
{
    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = numero;
    compte.Intitule = intitule;
    compte.Exercice.value = 2024;
    compte.CompteTerminal = true;
    seed_->Add(compte);
}

void AnneeEcritures::Ecritures(const std::vector<LigneEcriture>& lignes)
{
    // Counts the lines met so far for each entry number. A number seen for the first time starts
    // at zero, and the counts start afresh with each call.
    std::map<std::int64_t, int> positions;
    for (const auto& ligne : lignes) {
        data::TSQLEcriture e;
        e.Journal = ligne.Journal;
        e.NumeroSaisie = ligne.Saisie;
        e.Ventilation = ligne.Ventilation;
        // The two lines of entry 10 become "10-1" and "10-2".
        e.Numero = std::to_string(ligne.Saisie) + "-" + std::to_string(++positions[ligne.Saisie]);
        e.Exercice.value = 2024;
        e.DateOperation = EncodeDate(2024, ligne.Mois, ligne.Jour);
        e.Compte = ligne.Compte;
        e.MontantDebit = Money::Parse(ligne.Debit);
        e.MontantCredit = Money::Parse(ligne.Credit);
        if (ligne.Piece != nullptr) {
            e.NumeroPiece = std::string(ligne.Piece);
        }
        e.Libelle = ligne.Libelle;
        // A draft keeps the status of a new record and gets neither closing date nor closing
        // number.
        if (ligne.Cloturee) {
            e.Status = foundation::TStatusSaisie::statusCloturee;
            e.DateCloture = EncodeDate(2024, 4, 30);
            // Entry 15 gets closing number 515, shared by both its lines.
            e.NumeroCloture = static_cast<std::int32_t>(ligne.Saisie + 500);
        }
        seed_->Add(e);
    }
}

session::TBase& AnneeEcritures::Base()
{
    // The session user must already be in the base, which the constructor sees to; later calls
    // return the same object.
    if (!base_) {
        base_ = std::make_unique<session::TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(2024, 1, false, nullptr);
        base_->ChargeInfo();
    }
    return *base_;
}

std::vector<foundation::Value> AnneeEcritures::NumerosFec()
{
    std::vector<foundation::Value> numeros;
    // Sorting by ID makes the result independent of dates and entry numbers. The values stay
    // untyped, so a test can tell an unset number from a set one.
    const auto table = Base().Connection().CreateMemory("SELECT NumeroFec FROM ecriture ORDER BY ID", {});
    for (table->First(); !table->Eof(); table->Next()) {
        numeros.push_back(table->FieldValue("NumeroFec"));
    }
    return numeros;
}

} // namespace ardela::testing
