// The run of the repayment requests: one request per partner for its share to the cent, the
// support's transfer, the shared entries dated, and a second run that posts nothing twice.
#include "accounting/mutualisation/repayment_requests.h"

#include "accounting/mutualisation/partage_fixture.h"
#include "accounting/saisie/rendu_texte.h"
#include "foundation/core/ardela_consts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::accounting {
namespace {

using foundation::Money;
using foundation::TSaisieProprietaire;
using foundation::Value;

// Owner code as decimal text, spliced into the hand-written count queries below; Somme binds the
// same code as a parameter instead.
const std::string kMutualisation = std::to_string(static_cast<int>(TSaisieProprietaire::spMutualisation));

// Each call to Run builds a new object, so what one run leaves for the next lies in the base, the
// sharing object and the files on disk. etats_ and mails_ belong to the fixture and keep adding up
// over the runs of a test.
class Demandes : public testing::Partage {
protected:
    Demandes()
    {
        for (auto* dossier : {&moteur_->factures, &moteur_->clients, &moteur_->devis}) {
            *dossier = folder_.str() + "/Pieces/";
        }
        std::filesystem::create_directories(moteur_->achats);
    }

    RepaymentRequests Run(TObjetMutualisation& mutualisation)
    {
        RepaymentRequests run(*base_, mutualisation);
        // Leaves a real file at the path, which a later run can find, and returns false when the
        // stream fails to open, as it does if the folder is missing.
        run.ExporteEtat = [this](const std::string& chemin) {
            etats_.push_back(chemin);
            return static_cast<bool>(std::ofstream(chemin) << "%PDF");
        };
        // The copy is taken before the subject is set, so mails_ shows the mail as the run
        // prepared it; the new subject goes back to the run through the reference.
        run.EnvoieMail = [this](RepaymentMail& mail) {
            mails_.push_back(mail);
            mail.Sujet = "Demande de remboursement";
        };
        return run;
    }
    // The amounts of the entries the sharing posted, over the clause.
    Money Somme(const std::string& where, const std::vector<Value>& valeurs)
    {
        // The owner's value goes first because its placeholder opens the clause; the caller's
        // values follow in the order of their own placeholders.
        Money total;
        for (const auto& saisie : seed_->RetrieveRows<data::TSQLSaisie>("(Proprietaire=?) and " + where, [&] {
                 std::vector<Value> v{Value(static_cast<std::int64_t>(TSaisieProprietaire::spMutualisation))};
                 v.insert(v.end(), valeurs.begin(), valeurs.end());
                 return v;
             }())) {
            total += saisie.Montant;
        }
        return total;
    }
    // What the requests debit a counterparty account.
    Money Demande(const std::string& compte)
    {
        // A non-zero Ventilation separates the request lines from the transfer, which Virement
        // finds at zero. The sum covers earlier runs too, so a request completed later shows as
        // one total.
        return Somme("(Ventilation<>0) and (CodeArticle=?)", {Value(compte)});
    }
    Money Virement() { return Somme("(Ventilation=0)", {}); }
    // Counts both tables, so that a row added to either one shows up when the figure is compared
    // before and after a run.
    std::int64_t Ecritures()
    {
        return Nombre("SELECT count(*) FROM Saisie") + Nombre("SELECT count(*) FROM Multiligne");
    }

    testing::RenduTexte rendu_;
    std::vector<std::string> etats_;
    std::vector<RepaymentMail> mails_;
};

TEST_F(Demandes, EachPartnerIsAskedItsShareOnceAndTheEntriesAreDated)
{
    TObjetMutualisation mutualisation(*base_);
    Partenaires(mutualisation, 30, 45);
    // 1 234.50 of expenses less 100.00 of income: 1 134.50 to share, 45 % of it ending on an
    // exact half cent.
    Partagee("606000", "1000", "60-100");
    Partagee("606000", "234.50", "60-100");
    Partagee("708000", "100", "70-100");
    // Not marked as shared, so it must stay out of the base: with it, 30 % would give 355.35
    // instead of 340.35.
    Partagee("606000", "50", "", false);

    auto run = Run(mutualisation);
    run.EnvoiEmail = true;
    ASSERT_TRUE(run.Genere(nullptr));
    EXPECT_EQ(run.Demandes().size(), 2U);
    EXPECT_EQ(Demande("456201"), Money::Parse("340.35"));
    EXPECT_EQ(Demande("456202"), Money::Parse("510.52"));
    // 1 134.50 - 340.35 - 510.52 = 283.63. The transfer is a remainder and not a rounded 25 %, so
    // the three amounts add up to the base to the cent.
    EXPECT_EQ(Virement(), Money::Parse("283.63")) << "the support's transfer takes the rest";
    // two consecutive request numbers, each credited to the repayment account, shared already
    const auto numeros = seed_->OneFieldValues(
        "SELECT NumeroFacture FROM Multiligne WHERE Proprietaire=" + kMutualisation + " ORDER BY ID");
    ASSERT_TRUE(numeros && numeros->size() == 2U);
    EXPECT_EQ((*numeros)[1].ToInt64(), (*numeros)[0].ToInt64() + 1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Proprietaire=" + kMutualisation +
                     " AND CodeArticle='701900' AND CompteInterne='19-112' AND Mutualisation=1 AND "
                     "DateMutualisation IS NOT NULL"),
              2);
    // The repayment entries are marked as shared too; left undated, they would be counted here as
    // still waiting.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Mutualisation=1 AND DateMutualisation IS NULL"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE Mutualisation=1 AND DateMutualisation IS NULL"), 0)
        << "the ledger lines follow their entries";
    EXPECT_EQ(etats_.size(), 1U);
    EXPECT_TRUE(etats_[0].ends_with("31-12-24 Etats générique DDR.pdf")) << etats_[0];
    // each request is filed as a document of the shipped invoice report, which asks its share
    ASSERT_EQ(run.Documents().size(), 2U);
    EXPECT_EQ(rendu_.ecrits, run.Documents());
    const struct {
        const char* partenaire;
        const char* montant;
    } documents[] = {{"Paroisse du Lys", "Total à payer : 340,35 €"},
                     {"Paroisse de la Rose", "Total à payer : 510,52 €"}};
    // Documents are matched to partners by position, so their order must be that of the partner
    // numbers.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& document = run.Documents()[i];
        EXPECT_TRUE(document.starts_with(moteur_->factures)) << document;
        const std::string texte = testing::Contenu(document);
        EXPECT_NE(texte.find(documents[i].partenaire), std::string::npos) << texte;
        EXPECT_NE(texte.find(documents[i].montant), std::string::npos) << texte;
    }
    // partner 1 is mailed its request and the statement; partner 2 has no address
    ASSERT_EQ(mails_.size(), 1U);
    EXPECT_EQ(mails_[0].Destinataire, "lys@exemple.fr");
    EXPECT_EQ(mails_[0].PiecesJointes, (std::vector<std::string>{run.Documents()[0], etats_[0]}));
    EXPECT_EQ(mutualisation.MailSujet(), "Demande de remboursement");
    // The whole list of questions is searched, since the run may have asked others before or after
    // this one.
    bool sansCourriel = false;
    for (const auto& question : interaction_.asked()) {
        sansCourriel |= question.text ==
                        "Pas de courriel initialisé pour Paroisse de la Rose. Faites l'envoi manuellement";
    }
    EXPECT_TRUE(sansCourriel);

    // Counted after the first run, so a second run over dated entries must leave the figure as it
    // is.
    const auto apres = Ecritures();
    EXPECT_FALSE(Run(mutualisation).Genere(nullptr)) << "nothing is left to share";
    EXPECT_EQ(Ecritures(), apres);
}

TEST_F(Demandes, ARunStoppedByAPartnerIsCompletedWithoutPostingTwice)
{
    TObjetMutualisation mutualisation(*base_);
    Partenaires(mutualisation, 50, 25);
    Partagee("606000", "200", "60-100");
    // Without a counterparty account partner 2 stops the run, but only after partner 1's request
    // is posted: 50 % of 200 = 100 stays in the base.
    mutualisation.SetCompteTiers(2, "");
    EXPECT_THROW(Run(mutualisation).Genere(nullptr), std::exception);
    EXPECT_EQ(Demande("456201"), Money::Parse("100"));
    // The one entry is the 200 expense; partner 1's request is not among those waiting.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Mutualisation=1 AND DateMutualisation IS NULL"), 1)
        << "the shared entries wait for a complete run";

    // one more shared expense before the run is taken up again
    Partagee("606000", "40", "60-100");
    mutualisation.SetCompteTiers(2, "456202");
    auto run = Run(mutualisation);
    ASSERT_TRUE(run.Genere(nullptr));
    // The base is now 200 + 40 = 240 and half of it is 120; with 100 already asked, the second run
    // adds 20.
    EXPECT_EQ(Demande("456201"), Money::Parse("120")) << "only what the first request does not cover";
    EXPECT_EQ(Demande("456202"), Money::Parse("60"));
    // 240 - 120 - 60 leaves 60 to the support.
    EXPECT_EQ(Virement(), Money::Parse("60"));
    EXPECT_EQ(etats_.size(), 1U) << "the statement of the day, written by the first run, is kept";
    EXPECT_EQ(run.Documents().size(), 2U);
}

TEST_F(Demandes, NothingIsDoneWithoutFoldersOrWithTheGroupsOwnBank)
{
    TObjetMutualisation mutualisation(*base_);
    Partenaires(mutualisation, 50, 50);
    Partagee("606000", "10", "60-100");
    // One empty folder out of the three is enough to refuse the run.
    moteur_->devis.clear();
    // Taken after the expense is posted, so that only rows added by the run could change it.
    const auto avant = Ecritures();
    EXPECT_FALSE(Run(mutualisation).Genere(nullptr));
    EXPECT_EQ(Ecritures(), avant);
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_TRUE(interaction_.asked().back().text.starts_with(
        "Vous devez réinitialiser les chemins de génération des DDR dans le client "));

    moteur_->devis = moteur_->factures;
    mutualisation.SetCompteBanque(0, "512100");
    // At 50 and 50 nothing would remain for the support and a missing transfer would prove
    // nothing. At 40, 10 % of the 10.00 expense, 1.00, is left, and it is the identical bank
    // accounts that prevent the transfer.
    mutualisation.SetPourcentage(2, 40);
    ASSERT_TRUE(Run(mutualisation).Genere(nullptr));
    EXPECT_EQ(
        Nombre("SELECT count(*) FROM Saisie WHERE Proprietaire=" + kMutualisation + " AND Ventilation=0"), 0)
        << "no transfer from the group's bank to itself";
}

} // namespace
} // namespace ardela::accounting
