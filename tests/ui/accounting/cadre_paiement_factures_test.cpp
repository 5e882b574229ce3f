// The invoice payment frame offscreen: the unpaid invoices of every fiscal year, the payment
// entry that credits the client and debits the bank picked, written only when it generates, the
// payment date alone, and the window that hosts the frame.
#include "ui/accounting/cadre_paiement_factures.h"

#include "accounting/saisie/compta_lignes.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/connection/qd_query.h"
#include "data/model/records_accounting.h"
#include "ui/accounting/ecran_cadre_paiement_facture.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;
using foundation::TMultiLigneType;
using foundation::TTypeOperation;
using foundation::Value;

// Prepares a chart, a fixed clock and helpers that store invoices through seed_, while the frame
// under test works through base_. Reading back through seed_ shows what reached the base and not
// what the frame holds in memory.
class PaiementFactures : public accounting::testing::Saisies {
protected:
    explicit PaiementFactures(bool http = false) : accounting::testing::Saisies(http)
    {
        for (const char* numero : {"411000", "512100", "530100"}) {
            Compte(numero);
        }
        // the person's own copy of the chart, which the payer and the bank picker read
        for (const auto& [numero, intitule] : std::vector<std::pair<std::string, std::string>>{
                 {"411000", "Client Dupont"}, {"512100", "Banque du Lys"}, {"530100", "Caisse"}}) {
            // The title of 411000 is the payer's name the frame shows, while 512100 and 530100 are
            // the accounts the bank picker offers. All three belong to user 1, sector 1 and fiscal
            // year 2024.
            data::TSQLPlanComptableOfficielUser c;
            c.Utilisateur.value = 1;
            c.Secteur.value = 1;
            c.Numero = numero;
            c.Intitule = intitule;
            c.Exercice.value = 2024;
            c.CompteTerminal = true;
            c.Visible = true;
            seed_->Add(c);
        }
        // The time of day is deliberately not midnight: it lets a test see that the frame's
        // default date keeps 15 June 2024 and drops 9:30.
        base_->SetClock([] { return foundation::EncodeDateTime(2024, 6, 15, 9, 30, 0, 0); });
    }

    // A stored invoice of that fiscal year: the client debited on 411000 (unless without it),
    // the income credited.
    data::TID Facture(const std::string& libelle, std::int64_t centimes, std::int32_t exercice = 2024,
                      bool avecClient = true, TMultiLigneType type = TMultiLigneType::MultiLigneFacture)
    {
        data::TSQLMultiligne entete;
        entete.Libelle = libelle;
        entete.Exercice.value = exercice;
        entete.Secteur.value = 1;
        entete.DateOperation = EncodeDate(exercice, 5, 2);
        entete.TypeMultiligne = type;
        // The piece number comes from the amount: 12000 cents give F-12000, which the payment's
        // label and piece number are later compared with.
        entete.NumeroPiece = "F-" + std::to_string(centimes);
        entete.TotalDebit = Money::FromCents(centimes);
        entete.TotalCredit = Money::FromCents(centimes);
        // The ID is known only after Add, so Numero is filled in by a second write limited to that
        // column. The returned ID therefore also serves as the Numero that VaSur searches for.
        const auto numero = seed_->Add(entete);
        entete.Numero = static_cast<std::int32_t>(numero);
        seed_->Update(entete, {"Numero"});
        struct Ligne {
            TTypeOperation Origine;
            const char* Compte;
        };
        // The income line is always present and the client line is optional. With both, the same
        // amount stands on each side; without the client line, the invoice has nobody to pay it.
        std::vector<Ligne> lignes{{TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000"}};
        if (avecClient) {
            lignes.push_back({TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "411000"});
        }
        for (const auto& l : lignes) {
            data::TSQLSaisie saisie;
            saisie.Exercice.value = exercice;
            saisie.Secteur.value = 1;
            // Ties the line to its invoice header.
            saisie.Ventilation = numero;
            saisie.Origine = l.Origine;
            saisie.CodeArticle = l.Compte;
            saisie.Libelle = libelle;
            saisie.Montant = Money::FromCents(centimes);
            saisie.DateOperation = entete.DateOperation;
            saisie.Numero = static_cast<std::int32_t>(seed_->Add(saisie));
            seed_->Update(saisie, {"Numero"});
        }
        return numero;
    }

    // Reads the labels in the order of the frame's own table. The walk leaves the cursor at the
    // end, so a test that goes on to act on a given invoice must position the table again, with
    // VaSur or First.
    std::vector<std::string> Listees(const TCadrePaiementFactures& cadre)
    {
        std::vector<std::string> libelles;
        auto& table = *cadre.Table();
        for (table.First(); !table.Eof(); table.Next()) {
            libelles.push_back(table.FieldValue("Libelle").ToText());
        }
        return libelles;
    }

    // Makes the invoice the current row, which is the one the labels describe and the payment
    // methods act on. It returns false when the invoice is not in the list.
    bool VaSur(TCadrePaiementFactures& cadre, data::TID numero)
    {
        return cadre.Table()->Locate("Numero", {Value(numero)});
    }

    // An empty result means the stored invoice is still unpaid.
    std::optional<TDateTime> DatePaiement(data::TID numero)
    {
        data::TSQLMultiligne relu;
        EXPECT_TRUE(seed_->Retrieve(numero, relu));
        return relu.DatePaiement;
    }

    // Counts every entry, the invoices' own lines included: an invoice with its client adds two.
    // Tests therefore compare with a count taken just before the action.
    std::int64_t Saisies() { return Nombre("SELECT count(*) FROM Saisie"); }
};

TEST_F(PaiementFactures, TheUnpaidInvoicesOfEveryYearAreListedWithTheirPayer)
{
    Facture("Location de salle", 12000);
    const auto ancienne = Facture("Ancienne location", 8000, 2023, false);
    const auto payee = Facture("Déjà payée", 5000);
    // Marked as paid directly in the base before the frame connects, so the frame has to leave it
    // out when it first reads the list.
    seed_->Execute("UPDATE Multiligne SET DatePaiement='2024-05-20' WHERE ID=" + std::to_string(payee));
    // Stored exactly like an invoice and unpaid, differing only in its type, so its absence from
    // the list shows that the type is filtered.
    Facture("Pas une facture", 3000, 2024, true, TMultiLigneType::MultiLigneRecette);

    TCadrePaiementFactures cadre;
    cadre.Connect(*base_);
    EXPECT_EQ(Listees(cadre), (std::vector<std::string>{"Location de salle", "Ancienne location"}));
    EXPECT_EQ(cadre.DateOperation(), EncodeDate(2024, 6, 15)) << "today, without the time";

    cadre.Table()->First();
    EXPECT_EQ(cadre.Label1->text(), QStringLiteral("Location de salle"));
    EXPECT_EQ(cadre.Label2->text(), QStringLiteral("A payer par \"Client Dupont\""));
    EXPECT_EQ(cadre.Label3->text(), QStringLiteral("Montant :   120,00 €"));
    // an invoice without its client line: no payer, and no client to credit
    ASSERT_TRUE(VaSur(cadre, ancienne));
    EXPECT_EQ(cadre.Label1->text(), QStringLiteral("Ancienne location"));
    EXPECT_EQ(cadre.Label2->text(), QStringLiteral("A payer par \"\""));
    EXPECT_EQ(cadre.Label3->text(), QStringLiteral("Montant :   80,00 €"));
    accounting::testing::ChoixCompteScripte choix;
    choix.Reponse = "512100";
    const accounting::ScopedChoisirUnCompte installe(choix);
    // A payment on this date is accepted for a complete invoice in another test, so the refusal
    // below comes from the missing client line and not from the date.
    cadre.SetDateOperation(EncodeDate(2024, 6, 10));
    const auto avant = Saisies();
    EXPECT_THROW(cadre.EnregistrePaiement(), accounting::EComptaLignes);
    EXPECT_TRUE(choix.Offerts.empty()) << "refused before the bank is asked";
    EXPECT_EQ(Saisies(), avant);
    EXPECT_FALSE(DatePaiement(ancienne));
    cadre.DeConnect();
    EXPECT_EQ(cadre.Table(), nullptr);
}

// Over HTTP, where the stand-in's handlers write the ledger lines of the entry.
class PaiementFacturesHttp : public PaiementFactures {
protected:
    // Runs the same fixture with the base reached over HTTP, needed by the tests that look at
    // ledger lines.
    PaiementFacturesHttp() : PaiementFactures(true) {}
};

TEST_F(PaiementFacturesHttp, APaymentIsWrittenOnlyWhenTheBankIsPickedAndTheEntryGenerates)
{
    // The three outcomes show differently to the caller: EnregistrePaiement returns true when
    // paid, returns false when the choice is cancelled, and throws when the entry cannot be
    // generated.
    enum class Issue { Payee, Annulee, Echouee };
    struct Cas {
        const char* nom;
        // Empty stands for a picker closed without a choice.
        std::optional<std::string> banque;
        TDateTime date;
        Issue issue;
    };
    const std::vector<Cas> cas = {
        {"bank picked", "512100", EncodeDate(2024, 6, 10), Issue::Payee},
        {"bank choice cancelled", std::nullopt, EncodeDate(2024, 6, 10), Issue::Annulee},
        {"date in the closed period: the entry fails", "512100", EncodeDate(2024, 2, 10), Issue::Echouee},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from empty tables, so the lists, the counts and the later search by
        // Origine see only the two invoices stored below.
        seed_->Execute("DELETE FROM Ecriture");
        seed_->Execute("DELETE FROM Saisie");
        seed_->Execute("DELETE FROM Multiligne");
        const auto facture = Facture("Location de salle", 12000);
        Facture("Cotisation", 4500);
        TCadrePaiementFactures cadre;
        cadre.Connect(*base_);
        ASSERT_TRUE(VaSur(cadre, facture));
        cadre.SetDateOperation(c.date);
        accounting::testing::ChoixCompteScripte choix;
        choix.Reponse = c.banque;
        // Declared after choix, so the scripted picker is uninstalled before the object it answers
        // from is destroyed.
        const accounting::ScopedChoisirUnCompte installe(choix);
        const auto avant = Saisies();

        if (c.issue == Issue::Echouee) {
            EXPECT_THROW(cadre.EnregistrePaiement(), accounting::EComptaLignes);
        } else {
            EXPECT_EQ(cadre.EnregistrePaiement(), c.issue == Issue::Payee);
        }
        // The picker is opened exactly once in all three cases, the closed period included: that
        // failure comes after the bank has been picked. The client account 411000 is not among the
        // accounts offered.
        ASSERT_EQ(choix.Offerts.size(), 1U);
        EXPECT_EQ(choix.Offerts[0], (std::vector<std::string>{"512100", "530100"}));
        // A cancelled choice and a failed entry must leave the same state: no new entry, no
        // payment date, and the invoice still in the list.
        if (c.issue != Issue::Payee) {
            EXPECT_EQ(Saisies(), avant) << "no entry";
            EXPECT_FALSE(DatePaiement(facture));
            EXPECT_EQ(Listees(cadre), (std::vector<std::string>{"Location de salle", "Cotisation"}));
            continue;
        }
        // The date is the one set on the frame, 10 June, and not the clock's 15 June.
        EXPECT_EQ(DatePaiement(facture), EncodeDate(2024, 6, 10));
        EXPECT_EQ(Listees(cadre), std::vector<std::string>{"Cotisation"});
        EXPECT_EQ(cadre.Label1->text(), QStringLiteral("Cotisation"));
        // The two invoices account for four entries, so the payment makes five.
        ASSERT_EQ(Saisies(), avant + 1) << "one entry";
        data::TSQLSaisie paiement;
        // The invoice lines carry the multi-line origins, so this origin matches the payment
        // alone.
        ASSERT_TRUE(seed_->Retrieve(
            "Origine=?", {Value(static_cast<int>(TTypeOperation::C_OPERATION_RECETTE))}, paiement));
        EXPECT_EQ(paiement.Libelle, "F-12000 Location de salle - Paiement");
        EXPECT_EQ(paiement.NumeroPiece, std::optional<std::string>("F-12000"));
        EXPECT_EQ(foundation::DateOf(paiement.DateOperation), EncodeDate(2024, 6, 10));
        EXPECT_EQ(paiement.CodeArticle, "411000");
        EXPECT_EQ(paiement.ModePaiement, "512100");
        EXPECT_EQ(paiement.Montant, Money::FromCents(12000));
        const auto id = std::to_string(paiement.ID);
        // One entry gives two ledger lines of 120, the 12000 cents of the invoice: one credits the
        // client and the other debits the bank.
        EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE NumeroSaisie=" + id), 2);
        EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE Compte='411000' AND MontantCredit=120 AND "
                         "MontantDebit=0 AND NumeroSaisie=" +
                         id),
                  1)
            << "the client credited";
        EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE Compte='512100' AND MontantDebit=120 AND "
                         "MontantCredit=0 AND NumeroSaisie=" +
                         id),
                  1)
            << "the bank picked debited";
    }
}

TEST_F(PaiementFactures, MarkingAsPaidWritesTheDateAloneOrNothingWhenTheBaseRefusesIt)
{
    const auto facture = Facture("Location de salle", 12000);
    Facture("Cotisation", 4500);
    TCadrePaiementFactures cadre;
    cadre.Connect(*base_);
    ASSERT_TRUE(VaSur(cadre, facture));
    cadre.SetDateOperation(EncodeDate(2024, 6, 12));
    const auto avant = Saisies();

    // The trigger aborts any update that sets DatePaiement, which makes the write itself fail
    // after the question has been answered Yes.
    seed_->Execute("CREATE TRIGGER refus BEFORE UPDATE OF DatePaiement ON Multiligne BEGIN "
                   "SELECT RAISE(ABORT, 'refusé'); END");
    interaction_.QueueAnswer(foundation::Answer::Yes);
    EXPECT_ANY_THROW(cadre.MarquePayee());
    // Back in browse state, the table no longer holds the refused date as a pending edit, and the
    // same frame can be used for the second attempt.
    EXPECT_EQ(cadre.Table()->State(), data::TDataSetState::dsBrowse) << "the edit is cancelled";
    EXPECT_FALSE(DatePaiement(facture));
    EXPECT_EQ(Listees(cadre), (std::vector<std::string>{"Location de salle", "Cotisation"}));

    seed_->Execute("DROP TRIGGER refus");
    // Listees has moved the cursor to the end, so the invoice is selected again before the retry.
    ASSERT_TRUE(VaSur(cadre, facture));
    interaction_.QueueAnswer(foundation::Answer::Yes);
    EXPECT_TRUE(cadre.MarquePayee());
    EXPECT_EQ(DatePaiement(facture), EncodeDate(2024, 6, 12));
    EXPECT_EQ(Saisies(), avant) << "no entry";
    EXPECT_EQ(Listees(cadre), std::vector<std::string>{"Cotisation"});

    // Cotisation is the only row left, so it is marked without being selected first.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    ASSERT_TRUE(cadre.MarquePayee());
    EXPECT_TRUE(cadre.Table()->IsEmpty());
    EXPECT_FALSE(cadre.MarquePayee()) << "nothing left to mark";
    EXPECT_TRUE(cadre.Label1->text().isEmpty()) << "no invoice shown as still to pay";
    EXPECT_TRUE(cadre.Label3->text().isEmpty());
}

TEST_F(PaiementFactures, MarkingAsPaidIsAskedFirstAndKeptInTheTrail)
{
    const auto facture = Facture("Location de salle", 12000);
    TCadrePaiementFactures cadre;
    cadre.Connect(*base_);
    ASSERT_TRUE(VaSur(cadre, facture));
    // Taken before the question, so that answering No can be shown to add nothing to the trail.
    const auto audit = Nombre("SELECT count(*) FROM PisteAudit");
    interaction_.QueueAnswer(foundation::Answer::No);
    EXPECT_FALSE(cadre.MarquePayee());
    EXPECT_EQ(interaction_.Dialogs().back().text, TCadrePaiementFactures::kQuestionMarquePayee);
    EXPECT_FALSE(DatePaiement(facture)) << "No writes nothing";
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), audit);
    interaction_.QueueAnswer(foundation::Answer::Yes);
    EXPECT_TRUE(cadre.MarquePayee());
    EXPECT_TRUE(DatePaiement(facture));
    // The trail must state that the invoice was marked without a payment, and exactly once: the
    // earlier No left no such line.
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%sans paiement%'"), 1);
}

TEST_F(PaiementFacturesHttp, AnInvoicePaidFromAnotherListIsNotPaidTwice)
{
    const auto facture = Facture("Location de salle", 12000);
    // Both frames connect before the payment, so the second keeps a list read while the invoice
    // was unpaid. Its check must therefore look at the stored invoice and not at its own row.
    TCadrePaiementFactures premier;
    TCadrePaiementFactures second;
    premier.Connect(*base_);
    second.Connect(*base_);
    ASSERT_TRUE(VaSur(premier, facture));
    ASSERT_TRUE(VaSur(second, facture));
    for (auto* cadre : {&premier, &second}) {
        cadre->SetDateOperation(EncodeDate(2024, 6, 10));
    }
    accounting::testing::ChoixCompteScripte choix;
    choix.Reponse = "512100";
    const accounting::ScopedChoisirUnCompte installe(choix);
    const auto avant = Saisies();
    ASSERT_TRUE(premier.EnregistrePaiement());
    EXPECT_EQ(Saisies(), avant + 1);
    // the second list still shows it: its payment and its mark are refused
    EXPECT_FALSE(second.EnregistrePaiement());
    // The refusal is told to the user and reported as false, not thrown as an exception.
    EXPECT_EQ(interaction_.Dialogs().back().text, TCadrePaiementFactures::kDejaPayee);
    EXPECT_FALSE(second.MarquePayee());
    EXPECT_EQ(Saisies(), avant + 1) << "one payment";
    EXPECT_TRUE(second.Table()->IsEmpty()) << "the list is read again";
}

TEST_F(PaiementFactures, TheAmountShownIsTheOneThePaymentWrites)
{
    const auto facture = Facture("Location de salle", 12000);
    // One cent is taken off the header's credit total only; its debit total and the client line
    // stay at 120.00. A label showing 119.99 would mean that the amount was read from TotalCredit.
    seed_->Execute("UPDATE Multiligne SET TotalCredit=119.99 WHERE ID=" + std::to_string(facture));
    TCadrePaiementFactures cadre;
    cadre.Connect(*base_);
    ASSERT_TRUE(VaSur(cadre, facture));
    EXPECT_EQ(cadre.Label3->text(), QStringLiteral("Montant :   120,00 €"));
}

TEST_F(PaiementFactures, TheWindowShowsTheFrameConnectedWhileItIsOpen)
{
    Facture("Location de salle", 12000);
    // Starts at zero, so the final check also fails if the gesture never ran inside the window.
    std::size_t listees = 0;
    // the gesture goes with this scope: a call that shows no window leaves nothing queued
    const QObject portee;
    QTimer::singleShot(0, &portee, [&] {
        auto* fenetre = qobject_cast<TEcranCadrePaiementFacture*>(QApplication::activeModalWidget());
        ASSERT_NE(fenetre, nullptr);
        EXPECT_EQ(fenetre->windowTitle(), QStringLiteral("Gestion du paiement des factures"));
        // The table exists only between Connect and DeConnect, so a table here shows that the
        // window connected its frame before it was displayed.
        ASSERT_NE(fenetre->CadrePaiementFactures1->Table(), nullptr);
        listees = Listees(*fenetre->CadrePaiementFactures1).size();
        // Closing the window ends the modal loop and lets Execute return.
        fenetre->BtFermer->click();
    });
    TEcranCadrePaiementFacture::Execute(*base_);
    EXPECT_EQ(listees, 1U);
}

} // namespace
} // namespace ardela::ui
