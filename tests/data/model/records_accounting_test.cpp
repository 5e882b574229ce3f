/*
 * Checks the accounting records: entries, ledger lines, multi-line headers, fiscal years, prefixes
 * of piece numbers and rows of the charts. Part of the tests works on records in memory; the
 * others open a fresh local base in a temporary folder, where a fiscal year or sector is added
 * before the rows that refer to it. Many are tables of cases, with the expected values written
 * beside the input. Enumerated values are stored as numbers, so their order is part of what is
 * checked, as is the exact text of the exchange format.
 */
#include "data/model/records_accounting.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"
#include "foundation/messages/vortan_erreur.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace ardela::data {
namespace {

using foundation::EncodeDate;

// These numbers end up in stored data, so inserting a value in the middle of an enumeration would
// change the meaning of existing rows. A set is stored as a mask with one bit per value: a value
// with ordinal 5 gives 1 shifted left by 5, which is 32.
TEST(RecordsAccounting, StoredOrdinalsAndMasksKeepTheirValues)
{
    using namespace foundation;
    EXPECT_EQ(TGEOptions{TGEOption::geoDateOp}.ToMask(), 1u);
    EXPECT_EQ(TGEOptions{TGEOption::geoDateVal}.ToMask(), 2u);
    EXPECT_EQ((TContexteWhereClauseSet{TContexteWhereClause::wcUtilisateur}.ToMask()), 32u);
    EXPECT_EQ(static_cast<int>(TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT), 7);
    EXPECT_EQ(static_cast<int>(TSaisieProprietaire::spAnterieurNPointeEqui), 13);
    EXPECT_EQ(static_cast<int>(TMultiLigneType::PasMultiLigne), 4);
    EXPECT_EQ(CodesJournaux[6], "AN");
    EXPECT_EQ(CodesJournaux[0], "OD");

    // the ORM stores the ordinal
    TSQLSaisie saisie;
    // Read back from the JSON as plain numbers: 4 for the origin and 1 for the status.
    saisie.Origine = TTypeOperation::C_OPERATION_VIREMENT;
    saisie.Status = TStatusSaisie::statusSupprimee;
    const auto json = saisie.ToJson();
    EXPECT_EQ(json["Origine"], 4);
    EXPECT_EQ(json["Status"], 1);
}

TEST(RecordsAccounting, MultiLineHeadersAreNotSigned)
{
    // Checked when the test is compiled, so a changed base class stops the build instead of
    // failing a run.
    static_assert(!std::is_base_of_v<TSQLSignedRecord, TSQLMultiligne>);
    static_assert(std::is_base_of_v<TSQLSignedRecord, TSQLSaisie>);
    static_assert(std::is_base_of_v<TSQLSignedRecord, TSQLEcriture>);
}

TEST(RecordsAccounting, AccountColumnsAreFoundByTheirTag)
{
    // The order of the names counts in these comparisons: a ledger line gives the columns it has
    // in common with an entry first, then its own two.
    EXPECT_EQ(ColonnesNumeroCompte(TSQLSaisie::StaticClass()),
              (std::vector<std::string>{"CodeArticle", "ModePaiement", "Tiers"}));
    EXPECT_EQ(ColonnesNumeroCompte(TSQLEcriture::StaticClass()),
              (std::vector<std::string>{"CodeArticle", "ModePaiement", "Tiers", "Compte", "ContrePartie"}));
    EXPECT_TRUE(ColonnesNumeroCompte(TSQLMultiligne::StaticClass()).empty());
}

// The expected text is compared character by character, so the order of the fields, the missing
// blanks and the form of each empty value all matter. An empty date is written as null, except
// DateCreation, which gives an empty text.
TEST(RecordsAccounting, TheExchangeObjectIsCompactAndLeavesTheNumberingOut)
{
    TSQLSaisie saisie;
    // ID and Numero are set here to show that neither reaches the text; the same goes for Created
    // below.
    saisie.ID = 12;
    saisie.Numero = 12;
    saisie.Adherent.value = 3;
    saisie.CodeArticle = "756000";
    saisie.DateOperation = EncodeDate(2025, 3, 4);
    saisie.Exercice.value = 2025;
    saisie.Libelle = "Cotisation \"Rose\"";
    saisie.ModePaiement = "512000";
    // 2550 cents are written as 25.5, without a trailing zero, while a zero amount is written as
    // 0.0.
    saisie.Montant = foundation::Money::FromCents(2550);
    saisie.NumeroPiece = "F0012";
    // Enumerated values are written as their numbers: 1 for this origin and 3 for the form of the
    // donation.
    saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
    saisie.FormeDon = foundation::TFormeDon::fdDeclDon;
    saisie.Created = EncodeDate(2025, 3, 4);
    EXPECT_EQ(
        saisie.GetTzJson(),
        R"({"NomTable":"Saisie","Valeur":{"Signature":"","Adherent":3,"Averifier":false,)"
        R"("CodeAnalytique1":"","CodeAnalytique2":"","CodeAnalytique3":"","CodeArticle":"756000",)"
        R"("CompteInterne":"","DateCloture":null,"DateCreation":"","DateMutualisation":null,)"
        R"("DateOperation":"2025-03-04","DatePiece":null,"DatePointage":null,"DateReglement":null,)"
        R"("DateValeur":null,"Devise":"","Exercice":2025,"Exporter":false,"FormeDon":3,"InfoCompte":"",)"
        R"("Libelle":"Cotisation \"Rose\"","Libre":"","ModePaiement":"512000","ModeReglement":"",)"
        R"("Montant":25.5,"MontantDevise":0.0,"Mutualisation":false,"NatureDon":0,"NumCerfa":null,)"
        R"("NumeroPiece":"F0012","Origine":1,"Pointer":false,"Proprietaire":null,"Releve":"",)"
        R"("Secteur":0,"Status":0,"Tiers":"","Ventilation":0,"Etat":0,"StatusErreur":0}})");

    // A header leaves out ID and Numero as well but keeps NumeroFacture. It has no Signature
    // field, being no signed record, and its unset NumeroPiece is null where an entry gives an
    // empty text.
    TSQLMultiligne entete;
    entete.ID = 7;
    entete.Numero = 7;
    entete.DateOperation = EncodeDate(2025, 1, 31);
    entete.Libelle = "Facture";
    entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneFacture;
    entete.NumeroFacture = 41;
    EXPECT_EQ(entete.GetTzJson(),
              R"({"NomTable":"Multiligne","Valeur":{"Allecritures":false,"Averifier":false,)"
              R"("DateOperation":"2025-01-31","DatePaiement":null,"DatePointage":null,"DateValeur":null,)"
              R"("DebutPeriode":null,"FinPeriode":null,"Exercice":0,"Exporter":false,"Infocompte":"",)"
              R"("Libelle":"Facture","Libre":"","NbLigneCredit":0,"NbLigneDebit":0,"NumeroFacture":41,)"
              R"("NumeroPiece":null,"Pointer":false,"Proprietaire":0,"Releve":"","Secteur":0,"Status":0,)"
              R"("TotalCredit":0.0,"TotalDebit":0.0,"TypeMultiligne":6,"Etat":0,"StatusErreur":0}})");
}

TEST(RecordsAccounting, ANewLineOfAHeaderTakesItsContextAndForgetsWhatItHeld)
{
    TSQLMultiligne entete;
    entete.ID = 42;
    entete.Libelle = "Ancien";
    entete.NbLigneDebit = 3;
    entete.TotalCredit = foundation::Money::FromCents(500);
    entete.Pointer = true;
    entete.DateValeur = foundation::EncodeDate(2024, 2, 1);
    // The arguments are the sector, then the year. Everything else checked here goes back to its
    // default; the ID is the exception, so the header can be saved again to the same row.
    entete.Initialise(3, 2024);
    EXPECT_EQ(entete.ID, 42) << "the header keeps its row";
    EXPECT_TRUE(entete.Libelle.empty());
    EXPECT_EQ(entete.NbLigneDebit, 0);
    EXPECT_EQ(entete.TotalCredit, foundation::Money());
    EXPECT_FALSE(entete.Pointer);
    EXPECT_FALSE(entete.DateValeur.has_value());
    EXPECT_EQ(entete.Secteur.value, 3);
    EXPECT_EQ(entete.Exercice.value, 2024);

    entete.Libelle = "Balance";
    entete.DateOperation = foundation::EncodeDate(2024, 1, 1);
    entete.Status = foundation::TStatusSaisie::statusApprouvee;
    // a line that held another entry's values
    TSQLSaisie ligne;
    ligne.ID = 7;
    ligne.Numero = 7;
    ligne.Adherent.value = 5;
    ligne.Montant = foundation::Money::FromCents(100);
    ligne.NumCerfa = 4;
    ligne.Etat = foundation::TEtatSaisie::etatInvalide;
    // The default owner comes second on purpose: by then the line holds the owner of the first
    // pass, and the check after the loop shows that it is cleared and not just left unset.
    for (const auto proprietaire :
         {foundation::TSaisieProprietaire::spANouveau, foundation::TSaisieProprietaire::spDefault}) {
        entete.Proprietaire = proprietaire;
        ligne.Initialise(entete);
        // Unlike the header, a line loses its ID and Numero, so adding it makes a new row instead
        // of touching the old one.
        EXPECT_EQ(ligne.ID, 0);
        EXPECT_EQ(ligne.Numero, 0);
        EXPECT_EQ(ligne.Adherent.value, 0);
        EXPECT_EQ(ligne.Montant, foundation::Money());
        EXPECT_FALSE(ligne.NumCerfa.has_value());
        EXPECT_EQ(ligne.Etat, foundation::TEtatSaisie::etatValide);
        // An unset second analytic code becomes "9999", not an empty text.
        EXPECT_EQ(ligne.CodeAnalytique2, "9999");
        EXPECT_EQ(ligne.DateCreation, foundation::DateOf(foundation::Now()));
        // Ventilation holds the ID of the header, 42, and is what ties a line to it. The header
        // therefore needs its ID before its lines are initialised.
        EXPECT_EQ(ligne.Ventilation, 42);
        EXPECT_EQ(ligne.Secteur.value, 3);
        EXPECT_EQ(ligne.Exercice.value, 2024);
        EXPECT_EQ(ligne.Libelle, "Balance");
        EXPECT_EQ(ligne.DateOperation, entete.DateOperation);
        EXPECT_EQ(ligne.Status, foundation::TStatusSaisie::statusApprouvee);
    }
    EXPECT_FALSE(ligne.Proprietaire.has_value()) << "a header of the default owner gives none";
    entete.Proprietaire = foundation::TSaisieProprietaire::spANouveau;
    ligne.Initialise(entete);
    // The owner is kept as an optional number, hence the cast of the enumerated value.
    EXPECT_EQ(ligne.Proprietaire, static_cast<std::int64_t>(foundation::TSaisieProprietaire::spANouveau));
}

// The entry number is what stands before the first dash: "12-3-4" gives 12. Without a dash, or
// when nothing or something other than digits stands before it, the answer is 0, which so means
// that no entry was found.
TEST(RecordsAccounting, LedgerLineNumbersGiveTheirEntryNumber)
{
    const struct {
        const char* numero;
        std::int64_t saisie;
    } cases[] = {{"1234-2", 1234}, {"1234", 0}, {"A1-3", 0}, {"-3", 0}, {"12-3-4", 12}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TSQLEcriture::GetNumeroSaisieFromNumero(c.numero), c.saisie) << c.numero;
    }
}

// The pattern gives a least width and cuts nothing off: 7 becomes "0007" or "07", and 123 keeps
// its three digits under the two-digit pattern.
TEST(RecordsAccounting, PieceNumbersFollowTheirDigitPatterns)
{
    const struct {
        std::int64_t numero;
        const char* quatre;
        const char* deux;
    } cases[] = {{0, "0000", "00"},
                 {7, "0007", "07"},
                 {42, "0042", "42"},
                 {123, "0123", "123"},
                 {12345, "12345", "12345"}};
    for (const auto& c : cases) {
        EXPECT_EQ("F" + NumeroPiece4(c.numero), std::string("F") + c.quatre) << c.numero;
        EXPECT_EQ(NumeroPiece2(c.numero), c.deux) << c.numero;
    }
}

// The account decides the nature: 530000 gives cash, 512000 and 512 give a cheque, other accounts
// give the catch-all nature. The form becomes fdDeclDon whatever the account. Without force, form
// and nature are filled separately and just where they are empty; with force both are replaced.
// The result tells whether either was set.
TEST(RecordsAccounting, DonationDefaultsComeFromTheTreasuryAccount)
{
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    const struct {
        TFormeDon forme;
        TNatureDon nature;
        const char* compte;
        bool force;
        TFormeDon formeAttendue;
        TNatureDon natureAttendue;
        bool change;
    } cases[] = {
        {TFormeDon::fdVide, TNatureDon::ndVide, "530000", false, TFormeDon::fdDeclDon, TNatureDon::ndLiquide,
         true},
        {TFormeDon::fdVide, TNatureDon::ndVide, "512000", false, TFormeDon::fdDeclDon, TNatureDon::ndCheque,
         true},
        {TFormeDon::fdVide, TNatureDon::ndVide, "580000", false, TFormeDon::fdDeclDon, TNatureDon::ndAutre,
         true},
        {TFormeDon::fdVide, TNatureDon::ndVide, "", false, TFormeDon::fdDeclDon, TNatureDon::ndAutre, true},
        // already given: nothing changes
        {TFormeDon::fdActeSeing, TNatureDon::ndTitre, "530000", false, TFormeDon::fdActeSeing,
         TNatureDon::ndTitre, false},
        // the form is set, the nature kept
        {TFormeDon::fdVide, TNatureDon::ndVirement, "530000", false, TFormeDon::fdDeclDon,
         TNatureDon::ndVirement, true},
        {TFormeDon::fdActeSeing, TNatureDon::ndTitre, "512", true, TFormeDon::fdDeclDon, TNatureDon::ndCheque,
         true},
    };
    for (const auto& c : cases) {
        TSQLSaisie saisie;
        saisie.FormeDon = c.forme;
        saisie.NatureDon = c.nature;
        // The record is changed in place, so this call has to come before the two checks on its
        // fields.
        EXPECT_EQ(InitFormeNatureDon(saisie, c.compte, c.force), c.change) << c.compte;
        EXPECT_EQ(saisie.FormeDon, c.formeAttendue) << c.compte;
        EXPECT_EQ(saisie.NatureDon, c.natureAttendue) << c.compte;
    }
}

TEST(RecordsAccounting, StoredEntriesTakeTheDonationDefaultsFromTheirTreasuryAccount)
{
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    using foundation::TTypeOperation;
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    // multi-line entry 10: a debit line on a bank account, a credit counter-part on cash
    for (const auto& [origine, compte] :
         {std::pair{TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000"},
          std::pair{TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "530000"}}) {
        // The two stored lines share Ventilation 10 and have opposite origins, so each can serve
        // as the counter-part of the other. Their account stands in CodeArticle, not in
        // ModePaiement.
        TSQLSaisie ligne;
        ligne.Ventilation = 10;
        ligne.Origine = origine;
        ligne.CodeArticle = compte;
        rest.Add(ligne);
    }

    struct Cas {
        const char* nom;
        TTypeOperation origine;
        std::int64_t ventilation;
        const char* modePaiement;
        TNatureDon nature;
        bool force;
        bool change;
        TNatureDon natureAttendue;
    };
    // Receipts and expenses use their own ModePaiement. A multi-line entry uses the account of the
    // opposite line with the same Ventilation: the debit case names 512000 itself but finds 530000
    // on the stored credit line, so it becomes cash and not a cheque. Ventilation 11 has no stored
    // line and gives ndAutre, and so does an origin of another kind, even with 530000 as its
    // ModePaiement.
    const std::vector<Cas> cas = {
        {"receipt on cash", TTypeOperation::C_OPERATION_RECETTE, 0, "530000", TNatureDon::ndVide, false, true,
         TNatureDon::ndLiquide},
        {"expense by cheque", TTypeOperation::C_OPERATION_DEPENSE, 0, "512000", TNatureDon::ndVide, false,
         true, TNatureDon::ndCheque},
        {"debit line: its credit counter-part", TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, 10, "512000",
         TNatureDon::ndVide, false, true, TNatureDon::ndLiquide},
        {"credit line: its debit counter-part", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, 10, "530000",
         TNatureDon::ndVide, false, true, TNatureDon::ndCheque},
        {"line without counter-part", TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, 11, "530000",
         TNatureDon::ndVide, false, true, TNatureDon::ndAutre},
        {"other origin: no account", TTypeOperation::C_OPERATION_OD, 0, "530000", TNatureDon::ndVide, false,
         true, TNatureDon::ndAutre},
        {"nature kept", TTypeOperation::C_OPERATION_RECETTE, 0, "530000", TNatureDon::ndTitre, false, false,
         TNatureDon::ndTitre},
        {"nature forced", TTypeOperation::C_OPERATION_RECETTE, 0, "530000", TNatureDon::ndTitre, true, true,
         TNatureDon::ndLiquide},
    };
    for (const Cas& c : cas) {
        TSQLSaisie saisie;
        saisie.Origine = c.origine;
        saisie.Ventilation = c.ventilation;
        saisie.ModePaiement = c.modePaiement;
        saisie.NatureDon = c.nature;
        // The form is given from the start, so that whether a case reports a change depends on the
        // nature alone unless force is set.
        saisie.FormeDon = TFormeDon::fdActeSeing;
        // One call replaces what is there, the other fills what is empty. Both need the store to
        // look up the counter-part; the entry itself is not stored here.
        const bool change =
            c.force ? saisie.InitFormeNatureDonDefaut(rest, true) : saisie.InitFormeNatureDonSiVide(rest);
        EXPECT_EQ(change, c.change) << c.nom;
        EXPECT_EQ(saisie.NatureDon, c.natureAttendue) << c.nom;
        EXPECT_EQ(saisie.FormeDon, c.force ? TFormeDon::fdDeclDon : TFormeDon::fdActeSeing) << c.nom;
    }
}

TEST(RecordsAccounting, AStoredFormOrNatureOutOfTheListIsReadAndRepaired)
{
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    TSQLSaisie saisie;
    saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
    saisie.ModePaiement = "512000";
    const TID id = rest.Add(saisie);
    // Written by SQL because the record's typed fields offer no names for these numbers.
    rest.Execute("UPDATE Saisie SET FormeDon=7, NatureDon=9 WHERE ID=" + std::to_string(id));

    TSQLSaisie lue;
    ASSERT_TRUE(rest.Retrieve(id, lue));
    // Reading keeps the unknown numbers as they are, so such a row can still be loaded. The next
    // call then treats them like empty values and fills in the defaults of account 512000.
    EXPECT_EQ(static_cast<int>(lue.FormeDon), 7);
    EXPECT_EQ(static_cast<int>(lue.NatureDon), 9);
    EXPECT_TRUE(lue.InitFormeNatureDonSiVide(rest));
    EXPECT_EQ(lue.FormeDon, TFormeDon::fdDeclDon);
    EXPECT_EQ(lue.NatureDon, TNatureDon::ndCheque);
    // Updates the two named columns and no others; reading the row again shows that the repair was
    // stored.
    rest.Update(lue, {"FormeDon", "NatureDon"});
    ASSERT_TRUE(rest.Retrieve(id, lue));
    EXPECT_EQ(lue.FormeDon, TFormeDon::fdDeclDon);

    rest.Execute("UPDATE Saisie SET FormeDon=300 WHERE ID=" + std::to_string(id));
    // 7 is read although it is not in the list, but 300 is refused with a conversion error:
    // tolerance for unknown numbers has an upper limit.
    EXPECT_THROW(rest.Retrieve(id, lue), foundation::EConvertError) << "beyond what the column can mean";
}

TEST(RecordsAccounting, EntriesRefuseTheirRequiredColumnsEmpty)
{
    TSQLSaisie saisie;
    saisie.CodeArticle = "756000";
    saisie.DateOperation = EncodeDate(2025, 3, 4);
    saisie.Libelle = "  Don  ";
    saisie.Numero = 1;
    std::string message;
    // The call also changes the record: the blanks around the label are trimmed before it is
    // checked, which is why a label of three blanks counts as empty further down.
    EXPECT_TRUE(FiltreValideRecord(saisie, false, message)) << message;
    EXPECT_EQ(saisie.Libelle, "Don");

    // Copied from the entry that just passed, so the one column emptied here is what makes the
    // check fail. The case without a date is built the same way.
    TSQLSaisie sansLibelle = saisie;
    sansLibelle.Libelle = "   ";
    EXPECT_FALSE(FiltreValideRecord(sansLibelle, false, message));
    TSQLSaisie sansDate = saisie;
    sansDate.DateOperation = {};
    EXPECT_FALSE(FiltreValideRecord(sansDate, false, message)) << "a date of 0 is empty";
    TSQLEcriture ligne;
    ligne.CodeArticle = "756000";
    ligne.DateOperation = EncodeDate(2025, 3, 4);
    ligne.Libelle = "Don";
    EXPECT_FALSE(FiltreValideRecord(ligne, false, message)) << "a ledger line needs its account";
    TSQLMultiligne entete;
    entete.DateOperation = EncodeDate(2025, 3, 4);
    entete.Numero = 1;
    EXPECT_FALSE(FiltreValideRecord(entete, false, message)) << "a header needs its label";
}

TEST(RecordsAccounting, TheEntryTablesCarryTheirIndexes)
{
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    // The table name is put into the SQL text as it stands, so pass names written in the test.
    // Dropping the NOT turns the list of plain indexes into the list of unique ones.
    const auto indexes = [&](const std::string& table, bool unique) {
        return rest.DB().FirstColumnTexts("SELECT name FROM pragma_index_list('" + table + "') WHERE " +
                                          (unique ? "" : "NOT ") + "\"unique\" ORDER BY name");
    };
    // Numero is unique for ledger lines and headers. An entry has no unique index; its Numero is
    // counted among the plain ones below.
    EXPECT_EQ(indexes("Ecriture", true), (std::vector<std::string>{"NDXEcritureNumero"}));
    EXPECT_EQ(indexes("Multiligne", true),
              (std::vector<std::string>{"NDXMultiligneExerciceNumeroFacture", "NDXMultiligneNumero"}));
    EXPECT_TRUE(indexes("Saisie", true).empty());
    // 21 shared, Numero, and those the ORM makes for Exercice, Secteur and version; the ledger
    // lines also by NumeroSaisie, by which the server finds the lines of an entry
    EXPECT_EQ(indexes("Saisie", false).size(), 25u);
    // That makes 30 plain indexes for ledger lines and 13 for headers. A new indexed column
    // changes these sums.
    EXPECT_EQ(indexes("Ecriture", false).size(), 21u + 6u + 3u);
    EXPECT_EQ(indexes("Multiligne", false).size(), 10u + 3u);
}

TEST(RecordsAccounting, AnInvoiceNumberIsGivenOnceAYearAndABaseHoldingOneTwiceOpensAsItWas)
{
    using foundation::TMultiLigneType;
    ardela::testing::TempFolder folder;
    const std::string chemin = (folder.path() / "membres.s3db").string();
    // Counts on across both stores so that each header gets a Numero of its own; Numero has a
    // unique index too, and a repeat there would hide what the test is about.
    std::int32_t ecritures = 0;
    const auto entete = [&ecritures](TSQLRestLocal& rest, TID exercice, std::int64_t numero,
                                     TMultiLigneType type) {
        TSQLExercices annee;
        // A header refers to its fiscal year, so the year is added the first time it is needed,
        // under the ID given.
        if (!rest.Retrieve(exercice, annee)) {
            annee.ID = exercice;
            rest.Add(annee, true, true);
        }
        TSQLMultiligne ligne;
        ligne.Numero = ++ecritures;
        ligne.Exercice.value = exercice;
        ligne.Libelle = "Facture";
        ligne.TypeMultiligne = type;
        // 0 stands for a header without an invoice number: the column is left empty, and several
        // empty ones may exist in the same year.
        if (numero > 0) {
            ligne.NumeroFacture = numero;
        }
        return rest.Add(ligne);
    };
    TID doublon = 0;
    {
        // This store must be closed at the end of the block, before the same file is opened again
        // below.
        TSQLRestLocal rest(chemin, CreateModelArdela("membres"));
        rest.CreateMissingTables();
        EXPECT_TRUE(rest.ValeursEnDouble().empty());
        // the same number in another year, a quote's number, headers without a number
        for (const auto& [exercice, numero, type] :
             std::vector<std::tuple<TID, std::int64_t, TMultiLigneType>>{
                 {2025, 1, TMultiLigneType::MultiLigneFacture},
                 {2026, 1, TMultiLigneType::MultiLigneFacture},
                 {2025, 1, TMultiLigneType::MultiLigneDevis},
                 {2025, 0, TMultiLigneType::MultiLigneRecette},
                 {2025, 0, TMultiLigneType::MultiLigneRecette}}) {
            EXPECT_NO_THROW(entete(rest, exercice, numero, type)) << exercice << " " << numero;
        }
        // Number 1 of 2025 is taken by the invoice, and a header of this type draws on the same
        // numbers. The quote was let in with that number, so quotes are not counted.
        EXPECT_THROW(entete(rest, 2025, 1, TMultiLigneType::MultiLigneBordereau), EQDConnection)
            << "an invoice number of the year is given once";
        // a base written before the index, holding the invoice 2 of 2025 twice
        rest.DB().Execute("DROP INDEX NDXMultiligneExerciceNumeroFacture");
        // With the index dropped, the pair can be stored; the ID of the second row is kept so that
        // it can be given another number later.
        entete(rest, 2025, 2, TMultiLigneType::MultiLigneFacture);
        doublon = entete(rest, 2025, 2, TMultiLigneType::MultiLigneFacture);
    }
    TSQLRestLocal rest(chemin, CreateModelArdela("membres"));
    ASSERT_NO_THROW(rest.CreateMissingTables()) << "the base opens as it was";
    // The index cannot be made while the pair exists. The store opens without it and reports the
    // table, the columns and the repeated values, as one message for the pair.
    ASSERT_EQ(rest.ValeursEnDouble().size(), 1u);
    EXPECT_NE(rest.ValeursEnDouble()[0].find("La table Multiligne contient plusieurs fois les mêmes "
                                             "Exercice,NumeroFacture (2025, 2) : rien n'a été modifié"),
              std::string::npos)
        << rest.ValeursEnDouble()[0];
    // Five headers were accepted at first and two were added after the index was dropped; the
    // refused one left no row.
    EXPECT_EQ(rest.RetrieveList(TSQLMultiligne::StaticClass(), "", {}).size(), 7u) << "no row lost";
    // once mended, the next opening makes the index
    rest.DB().Execute("UPDATE Multiligne SET NumeroFacture=3 WHERE ID=?", {doublon});
    // Run again on the same store, it makes the index and empties the list of repeated values.
    rest.CreateMissingTables();
    EXPECT_TRUE(rest.ValeursEnDouble().empty());
    // The mended row now has number 3, so a further invoice 3 of 2025 must fail, which shows that
    // the index is back.
    EXPECT_THROW(entete(rest, 2025, 3, TMultiLigneType::MultiLigneFacture), EQDConnection);
}

// The ID is the year in which the fiscal year ends. The name gives one year when start and end
// fall in the same one, otherwise both: September 2024 to August 2025 has the ID 2025 and the name
// "Exercice 2024-2025".
TEST(RecordsAccounting, AFiscalYearIsNamedAfterItsYears)
{
    const struct {
        foundation::TDateTime debut;
        foundation::TDateTime fin;
        TID id;
        const char* intitule;
    } cases[] = {
        {EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31), 2025, "Exercice 2025"},
        {EncodeDate(2024, 9, 1), EncodeDate(2025, 8, 31), 2025, "Exercice 2024-2025"},
        {EncodeDate(2023, 3, 1), EncodeDate(2024, 2, 29), 2024, "Exercice 2023-2024"},
    };
    for (const auto& c : cases) {
        TSQLExercices exercice;
        exercice.InitDefaut(c.debut, c.fin);
        EXPECT_EQ(exercice.ID, c.id) << c.intitule;
        EXPECT_EQ(exercice.Intitule, c.intitule);
        EXPECT_EQ(exercice.ImmobilisationPrefixe, "Immo");
        // The invoice folder starts as a single backslash, while the purchase folder starts empty.
        EXPECT_EQ(exercice.FactureRacine, "\\");
        EXPECT_TRUE(exercice.AchatRacine.empty());
    }
}

// Months are counted from the start, or from the end of the closed period, to the end of the year.
// With a period closed to 31 March, April to December remain, which is 9. A closed year has 0
// whatever its dates, and an 18-month year counts beyond 12.
TEST(RecordsAccounting, OpenMonthsOfAFiscalYear)
{
    const struct {
        foundation::TDateTime debut;
        foundation::TDateTime fin;
        foundation::TDateTime cloture;
        bool cloturee;
        int mois;
    } cases[] = {
        {EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31), {}, false, 12},
        {EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31), EncodeDate(2025, 3, 31), false, 9},
        {EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31), {}, true, 0},
        {EncodeDate(2024, 9, 1), EncodeDate(2025, 8, 31), {}, false, 12},
        {EncodeDate(2024, 1, 1), EncodeDate(2025, 6, 30), {}, false, 18},
    };
    for (const auto& c : cases) {
        TSQLExercices exercice;
        exercice.InitDefaut(c.debut, c.fin);
        // A date left at its default means that no period is closed yet.
        exercice.DateFinPeriodeCloture = c.cloture;
        exercice.Cloturee = c.cloturee;
        EXPECT_EQ(exercice.NbMoisOuvert(), c.mois) << exercice.Intitule;
    }
}

TEST(RecordsAccounting, TheLastFiscalYearIsTheHighestID)
{
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    // An empty table gives 0 instead of an error.
    EXPECT_EQ(TSQLExercices::FindLastExercice(rest), 0);
    for (const int an : {2024, 2025}) {
        TSQLExercices exercice;
        exercice.InitDefaut(EncodeDate(an, 1, 1), EncodeDate(an, 12, 31));
        // The year has to keep the ID InitDefaut gave it, or the searches by 2024 and 2025 below
        // would find nothing.
        rest.Add(exercice, true, true);
    }
    EXPECT_EQ(TSQLExercices::FindLastExercice(rest), 2025);
    EXPECT_TRUE(TSQLExercices::Exists(rest, 2024));
    EXPECT_FALSE(TSQLExercices::Exists(rest, 2023));

    // The name is spoilt first, so that finding "Exercice 2024" afterwards shows it was built
    // again from the stored dates.
    rest.Execute("UPDATE Exercices SET Intitule='x' WHERE ID=2024");
    TSQLExercices::MetAJourIntitule(rest, 2024);
    TSQLExercices::MetAJourIntitule(rest, 1999); // no such year: nothing
    TSQLExercices relu;
    ASSERT_TRUE(rest.Retrieve(2024, relu));
    EXPECT_EQ(relu.Intitule, "Exercice 2024");
}

// A prefix is looked up in three steps: the link row of the user for that year and sector, then
// the fiscal year, then a built-in default. An empty column counts as missing and passes the
// search on to the next step.
TEST(RecordsAccounting, PiecePrefixesFallBackFromTheUserToTheYearToTheDefault)
{
    ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "membres.s3db").string(), CreateModelArdela("membres"));
    rest.CreateMissingTables();
    TSQLExercices exercice;
    exercice.InitDefaut(EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31));
    // InitDefaut gives the year its prefixes. Emptying two of them lets the search run through to
    // the built-in defaults: "D" for quotes and "I" for assets.
    exercice.DevisPrefixe.clear();
    exercice.ImmobilisationPrefixe.clear();
    rest.Add(exercice, true, true);
    TSQLSecteur secteur;
    rest.Add(secteur);
    TSQLLienCloud lien;
    lien.IDExercice.value = 2025;
    lien.IDSecteur.value = secteur.ID;
    lien.SUIDUtilisateur = "5F3A00C1";
    // The invoice prefix is the one prefix given on the link row, so the other getters have to
    // fall back even for this user.
    lien.FacturePrefix = "FR";
    rest.Add(lien);

    using Get = std::string (*)(TSQLRest&, const std::string&, TID, TID);
    const struct {
        // The getters share one signature, so a plain function pointer lets one table cover them.
        Get get;
        const char* user;
        TID exercice;
        const char* prefixe;
    } cases[] = {
        {&TSQLLienCloud::getFacturePrefix, "5F3A00C1", 2025, "FR"}, // the user's link row
        {&TSQLLienCloud::getFacturePrefix, "0000AAAA", 2025, "F"},  // another user: the year's
        {&TSQLLienCloud::getAchatPrefix, "5F3A00C1", 2025, "P"},    // empty link column: the year's
        {&TSQLLienCloud::getDDRPrefix, "5F3A00C1", 2025, "DDR"},
        {&TSQLLienCloud::getImmobilisationPrefix, "5F3A00C1", 2025, "I"}, // empty everywhere: default
        {&TSQLLienCloud::getDevisPrefix, "5F3A00C1", 2025, "D"},
        {&TSQLLienCloud::getFacturePrefix, "5F3A00C1", 2031, "F"}, // no such year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.get(rest, c.user, c.exercice, secteur.ID), c.prefixe) << c.user << " " << c.exercice;
    }
    TSQLExercices nouveau;
    nouveau.InitDefaut(EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31));
    rest.Add(nouveau, true, true);
    // Shows the difference between the year's own default and the built-in one: a year fresh from
    // InitDefaut gives "Immo", while the emptied year above gave "I".
    EXPECT_EQ(TSQLLienCloud::getImmobilisationPrefix(rest, "5F3A00C1", 2026, secteur.ID), "Immo")
        << "a new year names its assets Immo";
}

TEST(RecordsAccounting, StoredFoldersStayUnderTheDocumentsRoot)
{
    ardela::testing::TempFolder folder;
    // The root lies one level below the temporary folder, so a path that climbs out of it would
    // land inside that folder, where the last check looks.
    const auto racine = folder.path() / "documents";
    std::filesystem::create_directories(racine);
    foundation::TDiskFileProvider documents(racine.string());
    const std::string root = documents.Root();
    // Stored paths may come with a drive or a server in front. The drive and the leading
    // separators are dropped, backslashes become slashes and the rest goes under the root, ending
    // in a slash. When nothing remains, as for "C:", the answer is an empty text and not the root
    // itself.
    const struct {
        const char* stocke;
        std::string attendu;
    } cases[] = {
        {"\\", ""},
        {"C:", ""},
        {"C:\\ArDeLa\\Factures", root + "ArDeLa/Factures/"},
        {"\\\\serveur\\Devis\\", root + "serveur/Devis/"},
        {"Achats", root + "Achats/"},
    };
    for (const auto& c : cases) {
        // The last argument asks for the folder to be created, which the check on the disk then
        // confirms.
        EXPECT_EQ(DossierSousRacine(documents, c.stocke, true), c.attendu) << c.stocke;
        if (!c.attendu.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.attendu)) << c.stocke;
        }
    }
    // Mixes both kinds of separator and a leading drive. "a/../../dehors" goes down one level and
    // up two, so it ends outside the root even though it does not start with "..".
    for (const char* sortant : {"..\\..\\dehors", "C:\\Factures\\..\\..\\dehors", "a/../../dehors"}) {
        EXPECT_THROW(DossierSousRacine(documents, sortant, false), foundation::EQDFileProvider) << sortant;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "dehors")) << "nothing is created outside";
}

// A user's copy takes the descriptive columns, the flags checked here and the budget from the
// shared row. Its own sector stays, and the level, the totals and CerfaRegulier are not taken
// over.
TEST(RecordsAccounting, UserCopiesTakeTheSharedRowButItsPlaceAndFigures)
{
    TSQLPlanComptableOfficiel officiel;
    officiel.Numero = "411";
    officiel.Niveau = 3;
    officiel.Intitule = "Clients";
    officiel.IntitulePerso = "Familles";
    officiel.ComptePere = "41";
    officiel.Defaut = officiel.Cerfa = officiel.CerfaRegulier = true;
    officiel.Journal = "VT";
    officiel.IdSoldeDebitPlus = "DP";
    // Differs from the sector of the copy, as do the level and the total, so that a column copied
    // by mistake would show.
    officiel.Secteur = {3};
    officiel.TotalDebit = Money::FromCents(1000);
    officiel.Budget = Money::FromCents(500);
    officiel.Visible = true;

    TSQLPlanComptableOfficielUser copie;
    copie.Numero = "411";
    copie.Secteur = {2};
    copie.UpdateFromOfficiel(officiel);
    // The personal label goes before the official one, so the copy shows "Familles".
    EXPECT_EQ(copie.Intitule, "Familles");
    EXPECT_EQ(copie.IntitulePerso, "Familles");
    EXPECT_EQ(copie.ComptePere, "41");
    EXPECT_TRUE(copie.Defaut && copie.Cerfa && copie.Visible);
    EXPECT_FALSE(copie.CerfaRegulier);
    EXPECT_EQ(copie.Journal, "VT");
    EXPECT_EQ(copie.IdSoldeDebitPlus, "DP");
    EXPECT_EQ(copie.Budget, Money::FromCents(500));
    EXPECT_EQ(copie.Niveau, 0);
    EXPECT_EQ(copie.Secteur.value, 2);
    EXPECT_EQ(copie.TotalDebit, Money{});

    officiel.IntitulePerso.clear();
    // With the personal label empty the official one is used. The copy already held "Familles", so
    // this also shows that a second update replaces the label.
    copie.UpdateFromOfficiel(officiel);
    EXPECT_EQ(copie.Intitule, "Clients");

    TSQLPlanComptableInterne interne;
    interne.Intitule = "Dons";
    interne.ComptePere = "7";
    interne.Credit = interne.Visible = interne.CompteTerminal = true;
    interne.Ordre = 8;
    TSQLPlanComptableInterneUser interneCopie;
    interneCopie.UpdateFromOfficiel(interne);
    EXPECT_EQ(interneCopie.Intitule, "Dons");
    EXPECT_EQ(interneCopie.ComptePere, "7");
    EXPECT_TRUE(interneCopie.Credit && interneCopie.Visible && interneCopie.CompteTerminal);
    // The display order is left out, as the level is in the other chart.
    EXPECT_EQ(interneCopie.Ordre, 0);
}

TEST(RecordsAccounting, HistoryRowsTakeTheFiguresOfTheChartRow)
{
    TSQLPlanComptableOfficiel plan;
    plan.Numero = "512";
    plan.Exercice = {2025};
    // The nature has to be set before the amounts are given below, since the balances depend on
    // it.
    plan.Credit = plan.CompteTerminal = true;
    plan.Budget = Money::FromCents(700);
    // The credit comes first: 3.00 credit less 1.00 debit gives a credit balance of 2.00, and a
    // current balance of 2.00 because the account is of credit nature.
    plan.InitChampComptable(Money::FromCents(300), Money::FromCents(100));
    plan.Intitule = "Banque";

    TSQLPlanComptableOfficielHistorique historique;
    // The sector is set by the caller and is not overwritten by the one of the chart row.
    historique.Secteur = {4};
    historique.InitializeHistoriqueFromPlan(plan);
    EXPECT_EQ(historique.Numero, "512");
    EXPECT_EQ(historique.Exercice.value, 2025);
    EXPECT_EQ(historique.Secteur.value, 4);
    EXPECT_TRUE(historique.Credit && historique.CompteTerminal);
    EXPECT_EQ(historique.SoldeCourant, Money::FromCents(200));
    EXPECT_EQ(historique.SoldeCredit, Money::FromCents(200));
    EXPECT_EQ(historique.TotalDebit, Money::FromCents(100));
    EXPECT_EQ(historique.Budget, Money::FromCents(700));
}

// The call can be made on any analytic row, but on a shared row or a user's copy it answers false
// and copies nothing. A history row takes the columns and answers true, so callers can tell from
// the result whether anything happened.
TEST(RecordsAccounting, OnlyAnalyticHistoryRowsTakeAHistory)
{
    TSQLPlanAnalytique3User source;
    source.Numero = "A1";
    source.Intitule = "Buvette";
    source.Exercice = {2025};
    source.BudgetCredit = Money::FromCents(900);
    source.TotalCredit = Money::FromCents(50);
    source.Visible = true;
    source.TypeActivite = "2";

    TSQLPlanAnalytique3 partage;
    EXPECT_FALSE(partage.InitializeHistoriqueFromPlan(source));
    EXPECT_EQ(partage.Numero, "");
    TSQLPlanAnalytique1User copie;
    EXPECT_FALSE(copie.InitializeHistoriqueFromPlan(source));

    TSQLPlanAnalytique3Historique historique;
    EXPECT_TRUE(historique.InitializeHistoriqueFromPlan(source));
    EXPECT_EQ(historique.Numero, "A1");
    EXPECT_EQ(historique.Exercice.value, 2025);
    EXPECT_EQ(historique.BudgetCredit, Money::FromCents(900));
    EXPECT_EQ(historique.TotalCredit, Money::FromCents(50));
    EXPECT_TRUE(historique.Visible);
    EXPECT_EQ(historique.TypeActivite, "2");

    // the activity type only a row of the third chart has: another source changes nothing
    TSQLPlanAnalytique1 autre;
    autre.Numero = "B";
    // The source is refused before anything is written: the row still holds "A1" and not "B". A
    // history row of the first chart has no such demand and accepts the same source below.
    EXPECT_THROW(historique.InitializeHistoriqueFromPlan(autre), foundation::TVortanErreur);
    EXPECT_EQ(historique.Numero, "A1");

    TSQLPlanAnalytique1Historique premier;
    EXPECT_TRUE(premier.InitializeHistoriqueFromPlan(autre));
    EXPECT_EQ(premier.Numero, "B");
}

TEST(RecordsAccounting, TheActivityTypeIsCopiedFromSharedAndUserRowsOfTheThirdChart)
{
    struct Cas {
        const char* nom;
        std::function<std::unique_ptr<TSQLPlanAnalytiqueBase>()> source;
        std::string attendu;
    };
    // Makes a factory for a row of the given type. The row is captured by value and changed
    // inside, hence mutable, and the caller gets a copy of its own. The constexpr test keeps the
    // access to TypeActivite away from types outside the third chart, where it need not compile.
    const auto de = [](auto row) {
        return [row]() mutable -> std::unique_ptr<TSQLPlanAnalytiqueBase> {
            row.Numero = "A1";
            if constexpr (std::is_base_of_v<TSQLPlanAnalytique3, decltype(row)>) {
                row.TypeActivite = "5";
            }
            return std::make_unique<decltype(row)>(row);
        };
    };
    const std::vector<Cas> cas = {{"shared", de(TSQLPlanAnalytique3{}), "5"},
                                  {"user copy", de(TSQLPlanAnalytique3User{}), "5"},
                                  {"history", de(TSQLPlanAnalytique3Historique{}), "old"},
                                  {"first chart", de(TSQLPlanAnalytique1{}), "old"}};
    for (const Cas& c : cas) {
        TSQLPlanAnalytique3User cible;
        // Starts with a value no source holds, so that "old" afterwards means the column was left
        // alone.
        cible.TypeActivite = "old";
        // The temporary pointer lives until the end of this statement, long enough for the copy.
        // Numero is taken from each of the four sources; the activity type is taken from the
        // shared row and the user's copy alone.
        cible.CopyFrom(*c.source());
        EXPECT_EQ(cible.Numero, "A1") << c.nom;
        EXPECT_EQ(cible.TypeActivite, c.attendu) << c.nom;
    }
}

} // namespace
} // namespace ardela::data
