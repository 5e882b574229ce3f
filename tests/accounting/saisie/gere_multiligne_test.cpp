// The multi-line engine over a member base: a header saved with its rows in one transaction or
// not at all, its changes given to its rows, whole entries deleted and restored, approval,
// totals, the quote turned into an invoice and the copy of rows with IDs from the base.
#include "accounting/saisie/gere_multiligne.h"

#include "accounting/saisie/rendu_texte.h"
#include "accounting/saisie/saisie_fixture.h"
#include "foundation/core/error_ardela.h"
#include "session/reference/setting_base.h"
#include "testing/data/dataset_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

// Checks TGereMultiligne, which edits a multi-line entry through a header table and carries the
// result to the rows tied to it by Ventilation. Most tests store an entry directly through seed_,
// move the engine to it with AllerAuNumero, act, then read the base again instead of trusting the
// engine's own table. Triggers that refuse an update provoke failures halfway and show what is
// rolled back. Generating ledger lines may end in EAbort after the data is saved, so several tests
// catch it and go on. The last tests cover printed documents, deposit slips and the call to the
// server.
class Multilignes : public testing::Saisies {
protected:
    explicit Multilignes(bool http = false) : Saisies(http) {}

    // The document folders under the test's folder, and the client account 411000 of that title.
    void DossiersEtClient(const std::string& intitule)
    {
        // The folders end with a slash because paths are compared with them as plain prefixes.
        moteur_->factures = folder_.str() + "/Factures/";
        moteur_->devis = folder_.str() + "/Devis/";
        moteur_->clients = folder_.str() + "/Clients/";
        data::TSQLPlanComptableOfficiel client;
        client.Numero = "411000";
        client.Intitule = intitule;
        client.Exercice.value = 2024;
        client.CompteTerminal = true;
        seed_->Add(client);
    }

    // A stored header of that kind dated 2 May with the rows given as (side, account, label, cents).
    struct Ligne {
        TTypeOperation Origine;
        std::string Compte;
        std::string Libelle;
        // Whole cents, turned into Money when the row is stored: 1500 is 15.00.
        std::int64_t Centimes;
    };
    data::TID Entree(TMultiLigneType type, const std::string& libelle, const std::vector<Ligne>& lignes,
                     TStatusSaisie status = TStatusSaisie::statusBrouillard)
    {
        data::TSQLMultiligne entete;
        entete.Libelle = libelle;
        entete.Exercice.value = 2024;
        entete.Secteur.value = 1;
        entete.DateOperation = EncodeDate(2024, 5, 2);
        entete.TypeMultiligne = type;
        entete.Status = status;
        // A fixed piece number that later checks look for: kept on the rows after a header change,
        // replaced when a quote becomes an invoice.
        entete.NumeroPiece = "P-7";
        const auto numero = seed_->Add(entete);
        entete.Numero = static_cast<std::int32_t>(numero);
        // Writes the number back once the insertion has given the ID. Lookups by number and by ID
        // then meet on the same entry.
        seed_->Update(entete, {"Numero"});
        for (const auto& ligne : lignes) {
            data::TSQLSaisie saisie;
            saisie.Exercice.value = 2024;
            saisie.Secteur.value = 1;
            saisie.Ventilation = numero;
            saisie.Origine = ligne.Origine;
            saisie.CodeArticle = ligne.Compte;
            saisie.ModePaiement = "512000";
            saisie.Libelle = ligne.Libelle;
            saisie.Montant = Money::FromCents(ligne.Centimes);
            saisie.DateOperation = EncodeDate(2024, 5, 2);
            // Rows take the header's status, so an entry can be stored closed at once without
            // going through the engine's checks.
            saisie.Status = status;
            saisie.Numero = seed_->Add(saisie);
            seed_->Update(saisie, {"Numero"});
        }
        return numero;
    }
    // A balanced receipt: 15.00 debit against 10.00 and 5.00 credit. The three labels hold the
    // same words in different case, accented letter included, to try the replacement of the label.
    data::TID Recu(TStatusSaisie status = TStatusSaisie::statusBrouillard)
    {
        return Entree(TMultiLigneType::MultiLigneRecette, "Quête de mai",
                      {{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000", "Quête de mai", 1500},
                       {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", "QUÊTE DE MAI messe", 1000},
                       {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "756000", "don quête de mai", 500}},
                      status);
    }
    // Sorted by ID, so the labels come in the order the rows were stored and can be compared with
    // a fixed list. Deleted rows are included.
    std::vector<std::string> Libelles(data::TID numero)
    {
        std::vector<std::string> libelles;
        for (const auto& r : seed_->RetrieveList(data::TSQLSaisie::StaticClass(), "Ventilation=? ORDER BY ID",
                                                 {Value(numero)})) {
            libelles.push_back(dynamic_cast<const data::TSQLSaisie&>(*r).Libelle);
        }
        return libelles;
    }
    // Appends the number to the text, so the query has to end with its last comparison, as in
    // "Ventilation=". It hides the inherited version of the same name, which is why that one is
    // called as Saisies::Nombre.
    std::int64_t Nombre(const std::string& sql, data::TID numero)
    {
        return Saisies::Nombre(sql + std::to_string(numero));
    }
    // Valider; the generation of ledger lines that the server may not offer ends it in a silent
    // abort, once everything is saved.
    bool Valide(TGereMultiligne& gere, bool releve = false, bool infoCompte = false, bool libre = false)
    {
        bool nouveau = false;
        try {
            // Success is checked here, so that the return value is free to say whether the header
            // was new.
            EXPECT_TRUE(gere.Valider(releve, infoCompte, libre, nouveau));
        } catch (const foundation::EAbort&) {
            // An abort is accepted only if the user was told that the lines were not generated.
            EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr("n'ont pas été générées"));
        }
        return nouveau;
    }
};

TEST_F(Multilignes, ANewHeaderIsNumberedByItsIDAndAsksNoLedgerLines)
{
    TGereMultiligne gere(*base_);
    gere.Nouveau(TMultiLigneType::MultiLigneANouveau, 0);
    auto& table = gere.TableMultiLigne();
    EXPECT_EQ(table.FieldValue("Libelle").ToText(), "Balance d'ouverture");
    // 1 April is the first open day: the refusal test below shows 31 March to be the last closed
    // one.
    EXPECT_EQ(table.FieldValue("DateOperation").ToDateTime(), EncodeDate(2024, 4, 1));
    // Counted before saving, since the audit trail may already hold lines from preparing the base.
    const auto audit = Saisies::Nombre("SELECT count(*) FROM PisteAudit");
    bool nouveau = false;
    EXPECT_TRUE(gere.Valider(false, false, false, nouveau));
    EXPECT_TRUE(nouveau);
    EXPECT_TRUE(interaction_.Dialogs().empty()) << "no generation is asked for a new header";
    const data::TID id = table.FieldValue("ID").ToInt64();
    ASSERT_GT(id, 0);
    // After saving, the engine stands on the new entry, so callers can take its number from here.
    EXPECT_EQ(gere.Numero(), id);
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(id, relu));
    EXPECT_EQ(relu.Numero, id);
    EXPECT_TRUE(relu.Pointer) << "an opening balance is reconciled";
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM PisteAudit"), audit + 1);
    EXPECT_TRUE(gere.ExistANouveau());

    // a simple Nouveau makes none of the kinds that need a source or a customer
    for (const auto type : {TMultiLigneType::MultiLigneDupliquer, TMultiLigneType::MultiLigneFacture,
                            TMultiLigneType::MultiLigneDevis}) {
        // These kinds go through the overload that also takes a string, as the next tests do.
        EXPECT_THROW(gere.Nouveau(type, 0), EGereMultiligne);
    }
}

TEST_F(Multilignes, AnInvoiceOrAQuoteTakesTheCustomerAccountPickedAmongTheCustomerAccounts)
{
    // Adds an account for user 1. The terminal flag is a parameter because only accounts that can
    // take entries may be offered.
    const auto compte = [&](const std::string& numero, const std::string& intitule, bool terminal = true) {
        // the person's own copy of the chart, which the pickers read
        data::TSQLPlanComptableOfficielUser c;
        c.Utilisateur.value = 1;
        c.Secteur.value = 1;
        c.Numero = numero;
        c.Intitule = intitule;
        c.Exercice.value = 2024;
        c.CompteTerminal = terminal;
        seed_->Add(c);
    };
    struct Cas {
        const char* nom;
        TMultiLigneType type;
        bool comptesClients;
        // No value means the picker was cancelled, which differs from picking an account.
        std::optional<std::string> reponse;
        // One inner list for each time the picker opens, in the order shown. An empty outer list
        // means it did not open at all.
        std::vector<std::vector<std::string>> offerts;
        std::string choisi;
        std::string intitule;
    };
    // the cases run in turn on one base: the customer accounts come with the first that needs them
    const std::vector<Cas> cas = {
        {"invoice, no customer account", TMultiLigneType::MultiLigneFacture, false, "411001", {}, "", ""},
        {"invoice, account picked",
         TMultiLigneType::MultiLigneFacture,
         true,
         "451000",
         {{"411002", "451000", "411001"}},
         "451000",
         "Fédération"},
        {"quote, picker cancelled",
         TMultiLigneType::MultiLigneDevis,
         true,
         std::nullopt,
         {{"411002", "451000", "411001"}},
         "",
         ""},
    };
    // The accounts stay in the base from one case to the next, so they are added only once; the
    // first case must run before them.
    bool clientsAjoutes = false;
    for (const auto& c : cas) {
        if (c.comptesClients && !clientsAjoutes) {
            // only the terminal accounts 41 and 45 are offered, by title
            compte("411001", "Martin");
            compte("411002", "Dupont SA");
            compte("451000", "Fédération");
            // Left out as it is not terminal; 401000 is terminal but a supplier account. Sorted by
            // title, the others give 411002, 451000, 411001.
            compte("410000", "Clients", false);
            compte("401000", "Fournisseur");
            clientsAjoutes = true;
        }
        // Declared before the object that installs it, so it is destroyed after it and the
        // installed picker never outlives its target.
        testing::ChoixCompteScripte choix;
        choix.Reponse = c.reponse;
        const ScopedChoisirUnCompte installe(choix);
        TGereMultiligne gere(*base_);
        std::string ancien;
        gere.Nouveau(c.type, ancien, 0);
        // In the first case an answer is ready but no account exists: the picker stays closed and
        // the answer goes unused.
        EXPECT_EQ(choix.Offerts, c.offerts) << c.nom;
        EXPECT_EQ(gere.CompteChoisi(), c.choisi) << c.nom;
        // the header is made all the same, numbered and labelled with the title picked
        auto& table = gere.TableMultiLigne();
        // The header is only being inserted, so nothing is stored yet.
        EXPECT_EQ(table.State(), data::TDataSetState::dsInsert) << c.nom;
        EXPECT_EQ(table.FieldValue("TypeMultiligne").ToInt64(), static_cast<int>(c.type)) << c.nom;
        const auto date = table.FieldValue("DateOperation").ToDateTime();
        // The expected label is built with the same function and the table's own date and number.
        // Without a picked account, the title part is empty.
        EXPECT_EQ(table.FieldValue("Libelle").ToText(),
                  session::TBase::LibelleFactureNormalise(date, c.intitule,
                                                          table.FieldValue("NumeroFacture").ToInt64Or(0)) +
                      " : ")
            << c.nom;
        EXPECT_FALSE(table.FieldValue("NumeroPiece").ToTextOr("").empty()) << c.nom;
        // Drops the pending insertion before the engine goes away and the next case starts.
        table.Cancel();
    }
}

TEST_F(Multilignes, AHeaderIsRefusedInItsRulesOrderAndNothingIsWritten)
{
    // Stored before the counts below are taken, so it belongs to the state that must not change.
    const data::TID cloturee = Recu(TStatusSaisie::statusCloturee);
    struct Cas {
        const char* nom;
        // Spoils one thing in a header that is valid otherwise, so the error code can be put down
        // to that rule alone.
        std::function<void(TGereMultiligne&)> prepare;
        int code;
    };
    // The dates sit just past each limit: the day before and the day after the year 2024, and 31
    // March, which still counts as closed.
    const std::vector<Cas> cas = {
        {"no label", [](auto& g) { g.TableMultiLigne().SetFieldValue("Libelle", Value("  ")); }, 100},
        {"before the year",
         [](auto& g) { g.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2023, 12, 31))); },
         120},
        {"after the year",
         [](auto& g) { g.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2025, 1, 1))); },
         120},
        {"on the last closed day",
         [](auto& g) { g.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2024, 3, 31))); },
         145},
        {"a closed entry",
         [&](auto& g) {
             // The pending new header has to be cancelled before the engine can move to the closed
             // entry.
             g.TableMultiLigne().Cancel();
             ASSERT_TRUE(g.AllerAuNumero(cloturee));
             g.TableMultiLigne().Edit();
             g.TableMultiLigne().SetFieldValue("Libelle", Value("Autre"));
         },
         148},
    };
    const auto avant = Saisies::Nombre("SELECT count(*) FROM Multiligne");
    const auto audit = Saisies::Nombre("SELECT count(*) FROM PisteAudit");
    for (const auto& c : cas) {
        TGereMultiligne gere(*base_);
        gere.Nouveau(TMultiLigneType::MultiLigneClassique, 0);
        // Label and date are made valid first; a case then breaks one of them or moves to another
        // entry.
        gere.TableMultiLigne().SetFieldValue("Libelle", Value("Repas"));
        gere.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2024, 6, 1)));
        c.prepare(gere);
        bool nouveau = false;
        try {
            gere.Valider(false, false, false, nouveau);
            // Reached only if no error was raised; it records the failure and lets the other cases
            // run.
            ADD_FAILURE() << c.nom << " saved";
        } catch (const foundation::ErrorArdeLa& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.nom;
            // Every code must have its own text, not the fallback one for an undescribed error.
            EXPECT_THAT(e.what(), ::testing::Not(::testing::HasSubstr("non décrite"))) << c.nom;
        }
    }
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM Multiligne"), avant);
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM PisteAudit"), audit);
    EXPECT_EQ(Libelles(cloturee).front(), "Quête de mai");
}

TEST_F(Multilignes, AHeaderChangeIsGivenToItsRows)
{
    const data::TID numero = Recu();
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    auto& table = gere.TableMultiLigne();
    table.Edit();
    table.SetFieldValue("Libelle", Value("Quête de juin"));
    // Typed with blanks and a tab around it; the rows must receive plain "R12".
    table.SetFieldValue("Releve", Value("  R12\t"));
    // Its flag is the third one, false below, so the rows have to keep an empty Libre.
    table.SetFieldValue("Libre", Value("ne pas copier"));
    table.SetFieldValue("DateOperation", Value(EncodeDate(2024, 6, 2)));
    // Only the statement is asked for. The result is false because the header already existed.
    EXPECT_FALSE(Valide(gere, true, false, false));
    // the counterpart takes the label whole, the lines have the old text replaced whatever its case
    EXPECT_EQ(Libelles(numero),
              (std::vector<std::string>{"Quête de juin", "Quête de juin messe", "don Quête de juin"}));
    // Piece number and date reach the rows without any flag, whereas statement and free text
    // depend on theirs.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Releve='R12' AND NumeroPiece='P-7' AND Libre='' AND "
                     "DateOperation LIKE '2024-06-02%' AND Ventilation=",
                     numero),
              3);

    // the same label again: the lines keep theirs, the counterpart gets it again
    seed_->Execute("UPDATE Saisie SET Libelle='à part' WHERE Origine=6 AND Ventilation=" +
                   std::to_string(numero));
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    table.Edit();
    // Changed in the header but saved with the default flags, all false, so the rows must keep
    // R12.
    table.SetFieldValue("Releve", Value("R13"));
    Valide(gere);
    // The debit row was renamed "à part" by hand and gets the header's label back, though the
    // header's label did not change.
    EXPECT_EQ(Libelles(numero),
              (std::vector<std::string>{"Quête de juin", "Quête de juin messe", "don Quête de juin"}));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Releve='R12' AND Ventilation=", numero), 3)
        << "a statement not asked for is not given";
}

TEST_F(Multilignes, AFailureHalfwayLeavesNothingOfTheSave)
{
    const data::TID numero = Recu();
    const auto audit = Saisies::Nombre("SELECT count(*) FROM PisteAudit");
    // the rows are written first, then the header is refused
    seed_->Execute("CREATE TRIGGER refus BEFORE UPDATE OF Libelle ON Multiligne BEGIN SELECT RAISE(ABORT, "
                   "'refusé'); END");
    // Created after the trigger is in place. Moving to the entry still works, as only an update
    // naming Libelle is refused.
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    gere.TableMultiLigne().Edit();
    gere.TableMultiLigne().SetFieldValue("Libelle", Value("Quête de juin"));
    gere.TableMultiLigne().SetFieldValue("Releve", Value("R12"));
    bool nouveau = false;
    // The statement is asked for as well, so two kinds of row change, label and statement, have to
    // be undone.
    EXPECT_ANY_THROW(gere.Valider(true, false, false, nouveau));
    EXPECT_EQ(Libelles(numero),
              (std::vector<std::string>{"Quête de mai", "QUÊTE DE MAI messe", "don quête de mai"}));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Releve<>'' AND Ventilation=", numero), 0);
    // The audit trail belongs to the same transaction: no trace may remain of a save that was
    // undone.
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM PisteAudit"), audit);
    // The table stays in edit, so the user can correct and save again without typing everything
    // anew.
    EXPECT_EQ(gere.TableMultiLigne().State(), data::TDataSetState::dsEdit) << "what was typed is kept";
}

TEST_F(Multilignes, AWholeEntryIsDeletedOrNothingOfIt)
{
    const data::TID numero = Recu();
    const auto audit = Saisies::Nombre("SELECT count(*) FROM PisteAudit");
    // the header is refused after its rows were deleted
    seed_->Execute("CREATE TRIGGER refus BEFORE UPDATE OF Status ON Multiligne BEGIN SELECT RAISE(ABORT, "
                   "'refusé'); END");
    EXPECT_ANY_THROW(TGereMultiligne::EffaceMultiligne(*base_, numero));
    // Status 0 is draft: the rows marked as deleted before the header's refusal must be drafts
    // again.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=", numero), 3);
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM PisteAudit"), audit);
    // The trigger goes so that the same call can now succeed on the same entry.
    seed_->Execute("DROP TRIGGER refus");

    TGereMultiligne::EffaceMultiligne(*base_, numero);
    // Deleting marks rows and header with status 1 and keeps them in the base, which is what makes
    // restoring possible.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=1 AND Ventilation=", numero), 3);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=", numero), 1);
    // Three rows and one header make four audit lines.
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM PisteAudit"), audit + 4) << "each row and the header";

    TGereMultiligne gere(*base_);
    try {
        TGereMultiligne::RestaureMultiligne(*base_, numero);
    } catch (const foundation::EAbort&) {
        // restored; only its ledger lines are missing
    }
    // Restored rows come back as drafts, status 0, and so does the header.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=", numero), 3);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=", numero), 0);
}

TEST_F(Multilignes, ApprovedAndClosedEntriesAreNotDeleted)
{
    const data::TID numero = Recu();
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    EXPECT_TRUE(gere.IsModifiable());
    EXPECT_TRUE(gere.SetStatus(TStatusSaisie::statusApprouvee, true));
    // Moves to the entry again so that the engine reads the status just stored.
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    EXPECT_EQ(gere.GetStatusDisplayLabel(), "Approuvée");
    EXPECT_FALSE(gere.IsModifiable());
    // The static form, which needs only the base and a number, must agree with the answer of the
    // engine placed on the entry.
    EXPECT_FALSE(TGereMultiligne::IsModifiable(*base_, numero));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=2 AND Ventilation=", numero), 3);
    // An approved entry is refused with EGereMultiligne; a closed one, below, with an ErrorArdeLa
    // carrying code 148.
    EXPECT_THROW(gere.EffaceCourant(), EGereMultiligne);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=", numero), 2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=2 AND Ventilation=", numero), 3);

    const data::TID cloturee = Recu(TStatusSaisie::statusCloturee);
    EXPECT_TRUE(TGereMultiligne::IsCloturer(*base_, cloturee));
    // Wrapped as functions so that deletion and restoration go through the same check. Both are
    // refused on a closed entry.
    for (const auto& action :
         {std::function<void()>([&] { TGereMultiligne::EffaceMultiligne(*base_, cloturee); }),
          std::function<void()>([&] { TGereMultiligne::RestaureMultiligne(*base_, cloturee); })}) {
        try {
            action();
            ADD_FAILURE() << "a closed entry changed";
        } catch (const foundation::ErrorArdeLa& e) {
            EXPECT_EQ(e.ErrorCode(), 148);
        }
    }
    // Status 3 is closed: all the rows keep it after both refusals.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=3 AND Ventilation=", cloturee), 3);
}

TEST_F(Multilignes, AFailedApprovalRaisesAndLeavesTheEntryAsItWas)
{
    const data::TID numero = Recu();
    // Refuses only the row on 756000, the last of the three, so the others may already be approved
    // when the failure comes.
    seed_->Execute(
        "CREATE TRIGGER refus BEFORE UPDATE OF Status ON Saisie WHEN NEW.CodeArticle='756000' BEGIN "
        "SELECT RAISE(ABORT, 'refusé'); END");
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    // The refusal of the database has to reach the caller as the engine's own exception, not as a
    // false result.
    EXPECT_THROW(gere.SetStatus(TStatusSaisie::statusApprouvee, true), EGereMultiligne);
    EXPECT_EQ(Nombre("SELECT Status FROM Multiligne WHERE ID=", numero), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Status=0 AND Ventilation=", numero), 3);
}

TEST_F(Multilignes, TotalsCountTheLiveRowsOfEachSide)
{
    const data::TID numero = Recu();
    // Marks the 5.00 row as deleted behind the engine's back, which leaves 15.00 debit against
    // 10.00 credit.
    seed_->Execute("UPDATE Saisie SET Status=1 WHERE CodeArticle='756000' AND Ventilation=" +
                   std::to_string(numero));
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    // Recomputes totals and row counts and stores them in the header. The two sides no longer
    // balance, and that does not prevent it.
    gere.ModifieCourantEcriture(false);
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero, relu));
    EXPECT_EQ(relu.TotalDebit, Money::FromCents(1500));
    EXPECT_EQ(relu.TotalCredit, Money::FromCents(1000));
    EXPECT_EQ(relu.NbLigneDebit, 1);
    EXPECT_EQ(relu.NbLigneCredit, 1);
    EXPECT_EQ(CompteContrePartieMultiligne(*base_, numero), "512000");
    const std::string filtre = TGereMultiligne::DonneFiltreMormotDesEcrituresLieeAUneMultiLigne(
        base_->RestClient(), numero, "NumeroSaisie");
    // Two of the three rows are live, and two equal signs are expected in the filter.
    EXPECT_EQ(std::count(filtre.begin(), filtre.end(), '='), 2) << filtre;
    Money debit;
    Money credit;
    // No entry has this number. The answer is false and the debit stays at zero.
    EXPECT_FALSE(TGereMultiligne::CalculEquilibreEcriture(base_->RestClient(), numero + 100, debit, credit));
    EXPECT_EQ(debit, Money());
}

TEST_F(Multilignes, AQuoteBecomesAnInvoice)
{
    const data::TID numero =
        Entree(TMultiLigneType::MultiLigneDevis, "Location salle",
               {{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "411000", "Location", 8000},
                {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", "Location", 8000}});
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    // Asked before the conversion, since the first answer turns to false once the entry is an
    // invoice.
    EXPECT_TRUE(gere.CanConvert2Facture());
    EXPECT_TRUE(gere.CanConvert2DebitCredit());
    try {
        gere.Convert2Facture();
    } catch (const foundation::EAbort&) {
        // converted; only its ledger lines are missing
    }
    // Read from the base, so the checks hold for what was stored even when the conversion ended in
    // an abort.
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero, relu));
    EXPECT_EQ(relu.TypeMultiligne, TMultiLigneType::MultiLigneFacture);
    // The quote's piece number is kept in the free text, because the entry itself takes a new
    // number as an invoice.
    EXPECT_EQ(relu.Libre, "Devis n° P-7");
    // Both optionals are asserted first, as they are dereferenced below.
    ASSERT_TRUE(relu.NumeroFacture.has_value());
    ASSERT_TRUE(relu.NumeroPiece.has_value());
    EXPECT_NE(*relu.NumeroPiece, "P-7");
    EXPECT_EQ(
        Nombre("SELECT count(*) FROM Saisie WHERE NumeroPiece='" + *relu.NumeroPiece + "' AND Ventilation=",
               numero),
        2);
    EXPECT_FALSE(gere.CanConvert2Facture());

    // an entry made by a module keeps its kind
    seed_->Execute("UPDATE Multiligne SET Proprietaire=3 WHERE ID=" + std::to_string(numero));
    // The owner was changed directly in the base, so the engine has to read the header again
    // before answering.
    gere.Refresh();
    EXPECT_FALSE(gere.CanConvert2DebitCredit());
}

TEST_F(Multilignes, ACopyTakesTheLiveRowsUnderIDsFromTheBase)
{
    const data::TID source = Recu();
    seed_->Execute("UPDATE Saisie SET Status=1 WHERE CodeArticle='756000' AND Ventilation=" +
                   std::to_string(source));
    // The highest ID before the copy; every copied row must lie above it.
    const auto plusGrand = Saisies::Nombre("SELECT max(ID) FROM Saisie");
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(source));
    std::string ancien;
    // Starts a header from the entry the engine stands on and hands back the old label through
    // ancien, which the row copy needs later.
    gere.Nouveau(TMultiLigneType::MultiLigneDupliquer, ancien, 0);
    EXPECT_EQ(ancien, "Quête de mai");
    gere.TableMultiLigne().SetFieldValue("Libelle", Value("Quête de juin"));
    gere.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2024, 6, 2)));
    // The new header has to be stored before its rows are copied: until then it has no number to
    // tie them to.
    EXPECT_TRUE(Valide(gere));
    const data::TID copie = gere.Numero();
    // The old label is passed so that it can be replaced in the rows by the new one, whatever its
    // case.
    gere.DupliqueMultiligne(source, ancien, false);
    // The third row is marked deleted in the source and is not copied.
    EXPECT_EQ(Libelles(copie), (std::vector<std::string>{"Quête de juin", "Quête de juin messe"}));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Numero=ID AND ID>" + std::to_string(plusGrand) +
                         " AND Montant=0 AND Ventilation=",
                     copie),
              2)
        << "new IDs, numbered by them; no amount without the copy setting";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=", source), 3) << "the source is kept";
}

TEST_F(Multilignes, AnInvoicePdfIsWrittenByTheShippedReportAndFiledUnderNamesThatStayInTheirFolders)
{
    // Renders documents as text and notes each path written, so the content of a "PDF" can be
    // searched.
    testing::RenduTexte rendu;
    // The title holds slashes and parent folders. It must be printed as it is, yet may not steer
    // where the files go.
    DossiersEtClient("Dupont/../../../../Évasion");
    const data::TID numero =
        Entree(TMultiLigneType::MultiLigneFacture, "Location ../../../salle/..",
               {{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "411000", "Location", 8050},
                {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", "Salle paroissiale", 8000},
                {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", "Ménage", 50}});
    const std::string piece =
        base_->NumeroPieceNormalise(foundation::TTypePiece::tpFacture, EncodeDate(2024, 5, 2), 4);
    // Written before AllerAuNumero so that the engine loads the entry with this piece number.
    seed_->Execute("UPDATE Multiligne SET NumeroPiece='" + piece + "' WHERE ID=" + std::to_string(numero));
    data::TSQLConfig organisation;
    organisation.Name = "Structure.Nom";
    organisation.ValueData.Document() = "Association des amis du Lys";
    seed_->Add(organisation);
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));

    // codes that name no report of a store
    for (const char* code : {"", "LComptabilité\\Absente.fr3", "XComptabilité\\Facture.fr3"}) {
        // A code that leads to no report gives an empty path and a message, and no exception.
        EXPECT_EQ(gere.RangeFactureDD(code, false), "") << code;
        // Stops here if nothing was asked, since reading the last question of an empty list is
        // undefined.
        ASSERT_FALSE(interaction_.asked().empty());
        EXPECT_EQ(interaction_.asked().back().text, "Initialisez les états par défaut") << code;
    }
    EXPECT_TRUE(rendu.ecrits.empty());

    const std::string code = base_->BaseParametrageServeur()->GetEtatDefaut(
        static_cast<std::int32_t>(foundation::TEtatDefaut::C_DEFAUT_ETAT_FACTURE));
    ASSERT_FALSE(code.empty()) << "the reference base ships a default invoice";
    const std::string pdf = gere.RangeFactureDD(code, false);
    ASSERT_FALSE(pdf.empty());
    EXPECT_TRUE(pdf.starts_with(moteur_->factures)) << pdf;
    // Rendered once although two files are expected below: the second has the same content but is
    // not another rendering.
    EXPECT_THAT(rendu.ecrits, ::testing::ElementsAre(pdf)) << "one document for the one entry";
    const std::string texte = testing::Contenu(pdf);
    // Amounts are printed with a decimal comma, and the total of 80,50 € is the sum of the two
    // credit rows, 80,00 and 0,50.
    for (const std::string& attendu :
         {std::string("FACTURE"), std::string("Association des amis du Lys"), "N° " + piece,
          std::string("Date : 02/05/2024"), std::string("Dupont/../../../../Évasion"),
          std::string("Salle paroissiale"), std::string("80,00 €"), std::string("Ménage"),
          std::string("0,50 €"), std::string("Total à payer : 80,50 €")}) {
        EXPECT_THAT(texte, ::testing::HasSubstr(attendu));
    }
    // The line break matters: the entry's own label also begins with "Location", while the debit
    // row's label is that word alone.
    EXPECT_THAT(texte, ::testing::Not(::testing::HasSubstr("Location\n")))
        << "the client's row is not billed";

    std::vector<std::string> fichiers;
    // Walks the whole test folder, so a file written under it in an unexpected place is found as
    // well.
    for (const auto& entree : std::filesystem::recursive_directory_iterator(folder_.path())) {
        if (entree.is_regular_file() && entree.path().extension() == ".pdf") {
            fichiers.push_back(entree.path().lexically_relative(folder_.path()).string());
        }
    }
    ASSERT_EQ(fichiers.size(), 2U);
    for (const auto& fichier : fichiers) {
        EXPECT_TRUE(fichier.starts_with("Factures/") || fichier.starts_with("Clients/")) << fichier;
        // Counts path parts that are exactly "..", so dots inside a file name do no harm.
        EXPECT_EQ(std::ranges::count(std::filesystem::path(fichier), std::filesystem::path("..")), 0)
            << fichier;
        EXPECT_EQ(testing::Contenu((folder_.path() / fichier).string()), texte) << fichier;
    }
    EXPECT_EQ(std::ranges::count_if(
                  fichiers, [](const std::string& f) { return f.find("/Facture/") != std::string::npos; }),
              1)
        << "the client's copy lies in its invoices folder";
}

TEST_F(Multilignes, EachShippedMultiLineDocumentPrintsTheEntry)
{
    testing::RenduTexte rendu;
    DossiersEtClient("Fleuriste Martin");
    using foundation::TEtatDefaut;
    // One entry for each default report. The same kind of entry can be printed by several: three
    // of the four cases use an invoice.
    const struct {
        TEtatDefaut etat;
        TMultiLigneType type;
        foundation::TTypePiece piece;
        std::vector<std::string> textes;
    } cas[] = {
        {TEtatDefaut::C_DEFAUT_ETAT_FACTURE,
         TMultiLigneType::MultiLigneFacture,
         foundation::TTypePiece::tpFacture,
         {"FACTURE", "Total à payer : 12,34 €"}},
        {TEtatDefaut::C_DEFAUT_ETAT_DEVIS,
         TMultiLigneType::MultiLigneDevis,
         foundation::TTypePiece::tpDevis,
         {"DEVIS", "Total du devis : 12,34 €"}},
        {TEtatDefaut::C_DEFAUT_ETAT_MUTUALISATION_FACTURE,
         TMultiLigneType::MultiLigneFacture,
         foundation::TTypePiece::tpFacture,
         {"DEMANDE DE REMBOURSEMENT", "Quote-part à rembourser : 12,34 €"}},
        {TEtatDefaut::C_DEFAUT_ETAT_MULTILIGNE,
         TMultiLigneType::MultiLigneFacture,
         foundation::TTypePiece::tpFacture,
         {"PIÈCE COMPTABLE", "Débit", "Crédit", "Total au débit : 12,34 €", "Total au crédit : 12,34 €"}},
    };
    std::int64_t rang = 0;
    for (const auto& c : cas) {
        const data::TID numero =
            Entree(c.type, "Fleurs",
                   {{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "411000", "Fleurs", 1234},
                    {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", "Bouquets", 1234}});
        data::TSQLMultiligne entete;
        ASSERT_TRUE(seed_->Retrieve(numero, entete));
        // Entree stores no totals, and the reports print them, so they are set by hand to the
        // 12.34 of the rows.
        entete.TotalDebit = entete.TotalCredit = Money::FromCents(1234);
        // The rank goes up with each case, so the four entries carry the ranks 1 to 4.
        entete.NumeroPiece = base_->NumeroPieceNormalise(c.piece, EncodeDate(2024, 5, 2), ++rang);
        seed_->Update(entete, {"TotalDebit", "TotalCredit", "NumeroPiece"});
        TGereMultiligne gere(*base_);
        ASSERT_TRUE(gere.AllerAuNumero(numero));
        const std::string code =
            base_->BaseParametrageServeur()->GetEtatDefaut(static_cast<std::int32_t>(c.etat));
        // The flag is true for quotes only.
        const std::string pdf = gere.RangeFactureDD(code, c.type == TMultiLigneType::MultiLigneDevis);
        ASSERT_FALSE(pdf.empty()) << code;
        const std::string texte = testing::Contenu(pdf);
        for (const auto& attendu : c.textes) {
            EXPECT_THAT(texte, ::testing::HasSubstr(attendu)) << code;
        }
        EXPECT_THAT(texte, ::testing::HasSubstr("Bouquets")) << code;
        // The piece number is looked for as stored, which ties the printed page to this entry and
        // not to an earlier case.
        EXPECT_THAT(texte, ::testing::HasSubstr(entete.NumeroPiece.value_or(""))) << code;
    }
}

TEST_F(Multilignes, ADepositSlipRowIsAddedWithItsCounterpartAndTotals)
{
    // The placeholder %NUMERO% is replaced by the number of the entry, which is the ID it gets
    // when stored.
    const data::TID numero = CreeMultiligneBordereau(*base_, "Bordereau n° %NUMERO%", "512000",
                                                     foundation::EncodeDateTime(2024, 5, 2, 9, 0, 0, 0));
    data::TSQLMultiligne bordereau;
    ASSERT_TRUE(seed_->Retrieve(numero, bordereau));
    EXPECT_EQ(bordereau.Libelle, "Bordereau n° " + std::to_string(numero));
    // The slip is stored as a receipt, not as MultiLigneBordereau.
    EXPECT_EQ(bordereau.TypeMultiligne, TMultiLigneType::MultiLigneRecette);
    // A new slip already has its counterpart row on the bank account, at zero; adding rows later
    // raises that amount.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Origine=6 AND Montant=0 AND CodeArticle='512000' AND "
                     "Ventilation=",
                     numero),
              1);

    data::TQDMemoryTable informations;
    // The order of the fields matters: AddRow below gives its values by position, these three
    // first and the amount last.
    for (const char* champ : {"bordereau", "FormeDon", "NatureDon"}) {
        informations.AddFieldDef(champ, data::TFieldType::ftLargeint);
    }
    for (const char* champ : {"Compte", "CompteInterne", "Libre", "InfoCompte", "CodeAnalytique1",
                              "CodeAnalytique2", "CodeAnalytique3"}) {
        informations.AddFieldDef(champ, data::TFieldType::ftString, 20);
    }
    informations.AddFieldDef("Don", data::TFieldType::ftCurrency);
    // Opened once all the fields are defined, and before the first row is added.
    informations.Open();
    for (const auto& [compte, centimes] : {std::pair{"706000", 1000}, std::pair{"756000", 2500}}) {
        data::testing::AddRow(informations, {numero, 0, 0, compte, "", "", "Mme Martin", "9999", "9999",
                                             "9999", Money::FromCents(centimes)});
    }
    // The call adds one row at a time from the current record, so the test walks the table itself.
    for (informations.First(); !informations.Eof(); informations.Next()) {
        try {
            // The field names are passed in: the account is read from "Compte" and the amount from
            // "Don".
            TGereMultiligne::AjouterLigneBordereau(*base_, "Don", personne_, informations, false, "Compte",
                                                   "Don");
        } catch (const foundation::EAbort&) {
            // added; only the ledger lines are missing
        }
    }
    const auto n = std::to_string(numero);
    // The added row sits on the credit side and takes the slip's bank account as its ModePaiement.
    EXPECT_EQ(Saisies::Nombre("SELECT count(*) FROM Saisie WHERE Origine=7 AND CodeArticle='756000' AND "
                              "ModePaiement='512000' AND Ventilation=" +
                              n),
              1);
    // The counterpart goes from 0 to 10.00, then to 35.00, as the rows of 10.00 and 25.00 are
    // added.
    EXPECT_EQ(
        seed_->OneFieldValue("SELECT Montant FROM Saisie WHERE Origine=6 AND Ventilation=" + n)->ToMoney(),
        Money::FromCents(3500));
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero, relu));
    EXPECT_EQ(relu.TotalCredit, Money::FromCents(3500));
    // Two credit rows; the counterpart is not among them.
    EXPECT_EQ(relu.NbLigneCredit, 2);
}

TEST_F(Multilignes, AKindChangeKeepsTheAllLinesFlagOnlyForTheKindsWithACounterpart)
{
    const data::TID numero = Recu();
    TGereMultiligne gere(*base_);
    for (const auto& [type, garde] : {std::pair{TMultiLigneType::MultiLigneRecette, true},
                                      std::pair{TMultiLigneType::MultiLigneDepense, true},
                                      std::pair{TMultiLigneType::MultiLigneBordereau, true},
                                      std::pair{TMultiLigneType::MultiLigneFacture, true},
                                      std::pair{TMultiLigneType::MultiLigneClassique, false},
                                      std::pair{TMultiLigneType::MultiLigneDevis, false},
                                      std::pair{TMultiLigneType::MultiLigneANouveau, false}}) {
        // Set again before each kind, because a kind that drops the flag would leave it off for
        // the next one.
        seed_->Execute("UPDATE Multiligne SET AllEcritures=1 WHERE ID=" + std::to_string(numero));
        // The flag was written directly in the base, so the engine reads it again before changing
        // the kind.
        gere.Refresh();
        ASSERT_TRUE(gere.AllerAuNumero(numero));
        gere.SetTyper(type);
        // The change is already stored: no edit is left open for the caller to post.
        EXPECT_EQ(gere.TableMultiLigne().State(), data::TDataSetState::dsBrowse);
        data::TSQLMultiligne relu;
        ASSERT_TRUE(seed_->Retrieve(numero, relu));
        EXPECT_EQ(relu.TypeMultiligne, type);
        EXPECT_EQ(relu.Allecritures, garde) << static_cast<int>(type);
    }
}

TEST_F(Multilignes, FlagsAndDonationsAreGivenToEveryRow)
{
    const data::TID numero = Recu();
    TGereMultiligne gere(*base_);
    ASSERT_TRUE(gere.AllerAuNumero(numero));
    EXPECT_TRUE(gere.SwitchAVerifier());
    // Rows and header are updated at once, without a call to Valider.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Averifier=1 AND Ventilation=", numero), 3);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne WHERE Averifier=1 AND ID=", numero), 1);
    // a cancelled edit that had switched it switches the rows back too
    gere.TableMultiLigne().Edit();
    EXPECT_TRUE(gere.SwitchAVerifier());
    // The rows follow immediately, even while the header's edit is still open.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Averifier=0 AND Ventilation=", numero), 3);
    // Cancelling the header's edit alone would leave the rows at 0, so the engine has to switch
    // them back as well.
    gere.AnnuleModification();
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Averifier=1 AND Ventilation=", numero), 3);

    // only the nominative rows (dues 756) carry a donation form and nature
    TGereMultiligne::AppliqueFormeNatureDon(*base_, numero, foundation::TFormeDon::fdDeclDon,
                                            foundation::TNatureDon::ndCheque);
    // One row of the three is changed, and the next check shows it to be the one on 756000.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE FormeDon<>0 AND Ventilation=", numero), 1);
    EXPECT_EQ(
        Nombre("SELECT count(*) FROM Saisie WHERE FormeDon<>0 AND CodeArticle='756000' AND Ventilation=",
               numero),
        1);
}

class MultilignesHttp : public Multilignes {
protected:
    MultilignesHttp() : Multilignes(true) {}
};

TEST_F(MultilignesHttp, TheLedgerLinesOfAnExistingHeaderAreAskedOnceItIsStored)
{
    TGereMultiligne gere(*base_);
    gere.Nouveau(TMultiLigneType::MultiLigneClassique, 0);
    gere.TableMultiLigne().SetFieldValue("Libelle", Value("Repas"));
    gere.TableMultiLigne().SetFieldValue("DateOperation", Value(EncodeDate(2024, 6, 1)));
    // Forgets the calls made while the header was prepared; those counted below come from saving.
    standin_->server.Reset();
    EXPECT_TRUE(Valide(gere));
    // A new header has no rows yet, so no generation is requested.
    EXPECT_TRUE(standin_->CallsTo("GenereEcritures").empty());
    const data::TID numero = gere.Numero();
    ASSERT_GT(numero, 0);

    gere.TableMultiLigne().Edit();
    gere.TableMultiLigne().SetFieldValue("Libelle", Value("Repas paroissial"));
    EXPECT_FALSE(Valide(gere));
    const auto appels = standin_->CallsTo("GenereEcritures");
    // One request for one save.
    ASSERT_EQ(appels.size(), 1U);
    // The entry's number travels as a list in text form: "[7]" for entry 7.
    EXPECT_THAT(appels.front().Params, ::testing::Contains(std::pair<std::string, std::string>(
                                           "IDs", "[" + std::to_string(numero) + "]")));
    // the header was stored before the server was asked: a failed generation keeps it
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero, relu));
    EXPECT_EQ(relu.Libelle, "Repas paroissial");
}

} // namespace
} // namespace ardela::accounting
