// A supplier invoice: its spread read from the typed rows, its VAT, the supplier's credit and the
// payment, on the day of the invoice or on another; and the spread kept per supplier.
#include "accounting/saisie/depense_tiers.h"

#include "foundation/serialisation/bloque_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;

// Checks how a supplier invoice typed as text cells becomes debit and credit lines.
// ConvertitPostes reads the rows of the spread, CalculeDepense adds VAT, the supplier's credit and
// the payment, and ChargePostes and EnregistrePostes keep the spread in a keyed file. Texte
// flattens lines into one string with amounts in cents, so that a whole operation is compared at
// once, order included. Facture gives a valid unpaid invoice which the tests then alter.
std::string Texte(const std::vector<TLignePoste>& lignes)
{
    std::string texte;
    for (const auto& l : lignes) {
        // Raw counts ten-thousandths of a unit, so dividing by 100 gives cents: 100.00 on 606100
        // reads "D 606100 10000;". Only the first analytic code is shown, so a difference in the
        // others would not appear.
        texte += (l.Debit ? "D " : "C ") + l.Compte + " " + std::to_string(l.Montant.Raw() / 100) +
                 (l.Ana1.empty() ? "" : " " + l.Ana1) + ";";
    }
    return texte;
}

TEST(DepenseTiers, TheRowsAreReadToTheCentWhateverTheWayTheAmountIsTyped)
{
    const struct {
        const char* what;
        std::vector<TCellulesPoste> postes;
        std::string lignes;
        std::int64_t total;
        // Row numbers in the messages count from 1: the missing account in the second row is
        // reported as "ligne 2".
        std::string erreur;
        // The amount cells after the call, one for each row. An accepted amount is rewritten with
        // a comma and two decimals, while a refused one stays as typed ("7", "-5") for the user to
        // correct.
        std::vector<std::string> cellules;
    } cases[] = {
        {"a comma, a point, blanks and the euro sign",
         {{"6061=Eau", "12,50", "A1=Salle", "", ""}, {"6063=Fournitures", " 1 234.5 €", "", "", ""}},
         "D 6061 1250 A1;D 6063 123450;",
         124700,
         "",
         {"12,50", "1234,50"}},
        {"a row without amount is skipped",
         {{"6061=Eau", "", "", "", ""}, {"6063=F", "10", "", "", ""}},
         "D 6063 1000;",
         1000,
         "",
         {"", "10,00"}},
        {"what is typed beyond the cent is not kept, ties to even",
         {{"6061=Eau", "0,125", "", "", ""}, {"6061=Eau", "0,135", "", "", ""}},
         "D 6061 12;D 6061 14;",
         26,
         "",
         {"0,12", "0,14"}},
        {"no amount at all", {{"6061=Eau", "", "", "", ""}}, "", 0, "Aucun montant valide", {""}},
        {"an amount without account",
         {{"6061=Eau", "5", "", "", ""}, {"", "7", "", "", ""}},
         "D 6061 500;",
         500,
         "Erreur sur le compte dans les postes ligne 2",
         {"5,00", "7"}},
        {"a negative amount",
         {{"6061=Eau", "-5", "", "", ""}},
         "",
         0,
         "Erreur sur montant dans les postes ligne 1",
         {"-5"}},
    };
    for (const auto& c : cases) {
        // ConvertitPostes rewrites the amount cells in place, so it needs a copy that can change.
        auto postes = c.postes;
        const auto conversion = ConvertitPostes(postes);
        EXPECT_EQ(Texte(conversion.Lignes), c.lignes) << c.what;
        // The total adds the rounded rows: 12.50 + 1234.50 gives 124700 cents, and 0.12 + 0.14
        // gives 26. A refused row adds nothing.
        EXPECT_EQ(conversion.Total.Raw() / 100, c.total) << c.what;
        EXPECT_EQ(conversion.Erreur, c.erreur) << c.what;
        for (std::size_t i = 0; i < postes.size(); ++i) {
            EXPECT_EQ(postes[i].Montant, c.cellules[i]) << c.what << " row " << i;
        }
    }
}

TSaisieDepenseTiers Facture()
{
    TSaisieDepenseTiers s;
    s.DateOperation = EncodeDate(2024, 3, 14);
    // Same day as the operation: once EstPaye is set, the payment lines join the main operation
    // unless a case moves this date.
    s.DatePaiement = EncodeDate(2024, 3, 14);
    s.Libelle = "Papeterie Martin";
    s.Tiers = "401000";
    return s;
}

TEST(DepenseTiers, TheInvoiceAndItsPaymentGiveBalancedOperations)
{
    // Applies a change to a fresh invoice and returns it, so that no case inherits what another
    // has altered.
    const auto avec = [](auto change) {
        auto s = Facture();
        change(s);
        return s;
    };
    // Turns VAT on at 20 %. Cases that want another rate must call this first and set theirs
    // afterwards, or it would be overwritten.
    const auto tva = [](TSaisieDepenseTiers& s) {
        s.ExisteTVA = true;
        s.CompteTVA = "445660";
        s.TauxTVA = 20;
    };
    const struct {
        const char* what;
        TSaisieDepenseTiers saisie;
        // Typed amount before tax: VAT is added on top, so 100 at 20 % credits the supplier with
        // 120.00.
        std::string montant;
        std::string principale;
        // Empty when the invoice is unpaid, and also when it is paid on the day, since the payment
        // then sits in the main operation.
        std::string paiement;
    } cases[] = {
        {"no VAT, not paid", Facture(), "100", "D 606100 10000;C 401000 10000;", ""},
        {"VAT 20 %, paid on another day", avec([&](auto& s) {
             tva(s);
             s.EstPaye = true;
             s.CompteBanque = "512000";
             s.DatePaiement = EncodeDate(2024, 3, 20);
         }),
         "100", "D 606100 10000;D 445660 2000;C 401000 12000;", "D 401000 12000;C 512000 12000;"},
        {"paid on the day: one operation", avec([&](auto& s) {
             tva(s);
             s.EstPaye = true;
             s.CompteBanque = "512000";
         }),
         "100", "D 606100 10000;D 445660 2000;C 401000 12000;D 401000 12000;C 512000 12000;", ""},
        {"VAT 19.6 % on 33.33", avec([&](auto& s) {
             tva(s);
             // 33.33 × 0.196 = 6.53268, kept as 6.53, which makes 39.86 for the supplier.
             s.TauxTVA = 19.6;
         }),
         "33,33", "D 606100 3333;D 445660 653;C 401000 3986;", ""},
        {"a VAT that falls on half a cent goes to the even cent", avec([&](auto& s) {
             tva(s);
             // 0.25 × 10 % = 0.025, halfway between 0.02 and 0.03; the even cent gives 0.02 and a
             // total of 0.27.
             s.TauxTVA = 10;
         }),
         "0,25", "D 606100 25;D 445660 2;C 401000 27;", ""},
        {"the VAT typed in manual mode", avec([&](auto& s) {
             tva(s);
             s.TVAManuel = true;
             // The typed 19.99 takes the place of the 20.00 that the rate would give, and the
             // supplier's credit follows it.
             s.MontantTVA = Money::FromCents(1999);
         }),
         "100", "D 606100 10000;D 445660 1999;C 401000 11999;", ""},
    };
    for (const auto& c : cases) {
        std::vector<TCellulesPoste> postes{{"606100=Fournitures", c.montant, "", "", ""}};
        const auto operation = CalculeDepense(c.saisie, postes);
        EXPECT_TRUE(operation.Erreurs.Aucune()) << c.what;
        EXPECT_EQ(Texte(operation.Principale), c.principale) << c.what;
        EXPECT_EQ(Texte(operation.Paiement), c.paiement) << c.what;
        // Each operation has to balance by itself. An empty payment passes with zero on both
        // sides; paid on the day, both sides reach 240.00 (100 + 20 + 120 against 120 + 120).
        for (const auto* lignes : {&operation.Principale, &operation.Paiement}) {
            Money debit;
            Money credit;
            for (const auto& l : *lignes) {
                (l.Debit ? debit : credit) = (l.Debit ? debit : credit) + l.Montant;
            }
            EXPECT_EQ(debit, credit) << c.what;
        }
    }
}

// All the inputs are spoilt at once, so the errors must be gathered in one pass and not stop at
// the first.
TEST(DepenseTiers, EachMissingInputIsMarkedAndNoLineIsMade)
{
    auto s = Facture();
    s.DateOperation.reset();
    // A label of blanks counts as missing.
    s.Libelle = " ";
    s.Tiers.clear();
    // VAT is announced without account or rate, and below the payment without a bank account; each
    // gap has its own message.
    s.ExisteTVA = true;
    s.EstPaye = true;
    std::vector<TCellulesPoste> postes{{"606100=F", "", "", "", ""}};
    const auto operation = CalculeDepense(s, postes);
    const auto& e = operation.Erreurs;
    EXPECT_EQ(e.DateOperation, "Date d'opération obligatoire");
    EXPECT_EQ(e.Libelle, "Libelle obligatoire");
    EXPECT_EQ(e.Tiers, "Tiers obligatoire");
    EXPECT_EQ(e.TVA, "TVA obligatoire");
    EXPECT_EQ(e.Banque, "Mode de paiement obligatoire");
    EXPECT_EQ(e.Postes, "Aucun montant valide");
    EXPECT_TRUE(operation.Principale.empty());
    EXPECT_TRUE(operation.Paiement.empty());
}

TEST(DepenseTiers, TheSpreadOfASupplierIsKeptWithoutTheLabels)
{
    auto fichier = foundation::TBloqueFile::CreateMemory();
    EXPECT_EQ(ChargePostes(fichier, "401000").size(), 2u) << "two empty rows for a new supplier";
    EnregistrePostes(fichier, "401000",
                     {{"6061=Eau ", "12,50", "A1=Salle", "", "L2=Buvette"}, {"6063=F", "", "", "", ""}});
    // The row without an amount is stored and counted as well.
    EXPECT_EQ(fichier.ReadInteger("401000", "Poste_Nb", 0), 2);
    // Keys are numbered from 1, and only the code before the equal sign is kept.
    EXPECT_EQ(fichier.ReadString("401000", "Poste_Compte_1", ""), "6061");
    EXPECT_EQ(fichier.ReadString("401000", "Poste_Ana3_1", ""), "L2");
    const auto postes = ChargePostes(fichier, "401000");
    ASSERT_EQ(postes.size(), 2u);
    EXPECT_EQ(postes[0].Compte, "6061");
    EXPECT_EQ(postes[0].Montant, "12,50");
    EXPECT_EQ(postes[0].Ana1, "A1");
    EXPECT_EQ(postes[1].Compte, "6063");
    // a second save replaces the spread, rows that went are gone
    EnregistrePostes(fichier, "401000", {{"6068=Autres", "3", "", "", ""}});
    EXPECT_EQ(ChargePostes(fichier, "401000").size(), 1u);
    // The keys of the former second row have to be erased; lowering Poste_Nb alone would leave
    // them behind.
    EXPECT_FALSE(fichier.ValueExists("401000", "Poste_Compte_2"));
}

} // namespace
} // namespace ardela::accounting
