// Multi-line entries copied from one base and pasted into another through the exchange file:
// the copy leaves the source as it was, the paste lands as new drafts of the target's year and
// sector, passes the target's entry checks or writes nothing, and a crafted file is refused.
#include "accounting/saisie/echange_multiligne.h"

#include "accounting/saisie/saisie_fixture.h"
#include "foundation/core/error_ardela.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

// A second member base, in a folder of its own.
class AutreBase : public testing::Saisies {
public:
    AutreBase() = default;
    // GoogleTest leaves TestBody pure virtual. The empty body lets a test create this fixture as a
    // plain local object beside its own base.
    void TestBody() override {}
    // These accessors open protected members of the fixture to tests that hold it as an object.
    session::TBase& Base() { return *base_; }
    data::TSQLRestLocal& Seed() { return *seed_; }
    std::int64_t Compte(const std::string& sql) { return Nombre(sql); }
};

class Echanges : public testing::Saisies {
protected:
    // The fixture is built anew for each test, so the registration has to bear being repeated
    // within one process.
    Echanges() { RegisterEchangeMultiligne(); }

    // A stored invoice dated 2 May: a bank debit, an income row of a member, a deleted row.
    data::TID Facture(TStatusSaisie status)
    {
        data::TSQLMultiligne entete;
        entete.Libelle = "Location de salle";
        entete.Exercice.value = 2024;
        entete.Secteur.value = 1;
        entete.DateOperation = EncodeDate(2024, 5, 2);
        entete.DatePaiement = EncodeDate(2024, 5, 3);
        entete.TypeMultiligne = TMultiLigneType::MultiLigneFacture;
        entete.NumeroFacture = 12;
        entete.Status = status;
        entete.NumeroPiece = "F-12";
        const auto numero = seed_->Add(entete);
        // The number must equal the ID, which is known only once the row is inserted; hence a
        // second write, limited to that field.
        entete.Numero = static_cast<std::int32_t>(numero);
        seed_->Update(entete, {"Numero"});
        const struct {
            TTypeOperation Origine;
            const char* Compte;
            std::int64_t Centimes;
            // The third row is deleted and worth 3.00. Were it copied, the credits would reach
            // 83.00 against a debit of 80.00.
            TStatusSaisie Status;
        } lignes[] = {
            {TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000", 8000, status},
            {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", 8000, status},
            {TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", 300, TStatusSaisie::statusSupprimee}};
        for (const auto& l : lignes) {
            data::TSQLSaisie saisie;
            saisie.Exercice.value = 2024;
            saisie.Secteur.value = 1;
            // Ties the row to its header by the header's ID, a link the paste has to rebuild with
            // the new one.
            saisie.Ventilation = numero;
            saisie.Origine = l.Origine;
            saisie.CodeArticle = l.Compte;
            saisie.Libelle = "Location";
            saisie.Montant = Money::FromCents(l.Centimes);
            saisie.DateOperation = EncodeDate(2024, 5, 2);
            saisie.Status = l.Status;
            // Member and receipt number are set on every row so that their removal by the paste
            // can be seen.
            saisie.Adherent.value = personne_;
            saisie.NumCerfa = 4;
            saisie.Numero = static_cast<std::int32_t>(seed_->Add(saisie));
            seed_->Update(saisie, {"Numero"});
        }
        return numero;
    }
    // Counts all headers whatever their status, so that even a deleted one left by a failed paste
    // would show.
    std::int64_t Entetes(data::TSQLRestLocal& seed)
    {
        return seed.OneFieldValue("SELECT count(*) FROM multiligne")->ToInt64();
    }
    std::int64_t Lignes(data::TSQLRestLocal& seed)
    {
        return seed.OneFieldValue("SELECT count(*) FROM saisie")->ToInt64();
    }
    // Loads the file, imports it; generation that the server may not offer ends in a silent abort.
    bool Colle(TGereMultiligne& gere, session::TBase& base, foundation::TArDeLaBinFile* file)
    {
        try {
            return LoadFromBinFile(gere, base, file);
        } catch (const foundation::EAbort&) {
            // Counted as a paste that worked; the callers then read the rows back to see what was
            // written. Other exceptions pass through.
            return true;
        }
    }
};

TEST_F(Echanges, AnEntryCopiedIntoAnotherBaseLandsAsANewDraftQuote)
{
    // Approved on purpose: the pasted entry has to come back as a draft, which a draft source
    // could not show.
    const auto numero = Facture(TStatusSaisie::statusApprouvee);
    const std::string chemin = folder_.str() + "/entrees.ardelabf";
    {
        // The block ends the life of this file object, so the target works only from what was
        // written to disk.
        foundation::TArDeLaBinFile file;
        SaveToBinFile(*base_, {numero}, file);
        file.SaveToFile(chemin);
    }
    // the copy changes nothing in the source
    EXPECT_EQ(Nombre("SELECT count(*) FROM saisie WHERE Status=1"), 1);
    // Status 2 is approved: the header keeps its approval, as the deleted row above keeps status
    // 1.
    EXPECT_EQ(Nombre("SELECT count(*) FROM multiligne WHERE Status=2"), 1);

    AutreBase autre;
    TGereMultiligne gere(autre.Base());
    foundation::TArDeLaBinFile file;
    file.LoadFromFile(chemin);
    ASSERT_TRUE(Colle(gere, autre.Base(), &file));

    auto entetes = autre.Seed().RetrieveRows<data::TSQLMultiligne>("", {});
    // The target held no header before, so the single row found is the pasted one.
    ASSERT_EQ(entetes.size(), 1U);
    const auto& entete = entetes.front();
    // The number is taken from the target's own ID and not carried over from the source.
    EXPECT_EQ(entete.Numero, entete.ID);
    EXPECT_EQ(entete.TypeMultiligne, TMultiLigneType::MultiLigneDevis) << "an invoice comes back a quote";
    EXPECT_EQ(entete.Status, TStatusSaisie::statusBrouillard);
    EXPECT_TRUE(entete.Averifier);
    EXPECT_FALSE(entete.NumeroFacture.has_value());
    EXPECT_FALSE(entete.DatePaiement.has_value());
    // A missing piece number would pass as well; only the source's number is ruled out.
    EXPECT_NE(entete.NumeroPiece.value_or(""), "F-12");
    EXPECT_EQ(entete.DateOperation, EncodeDate(2024, 5, 2));
    EXPECT_EQ(entete.Libelle, "Location de salle");

    const auto lignes = autre.Seed().RetrieveRows<data::TSQLSaisie>("", {});
    ASSERT_EQ(lignes.size(), 2U) << "the deleted row stays behind";
    for (const auto& ligne : lignes) {
        // The rows hang from the new header, not from the ID they had in the source.
        EXPECT_EQ(ligne.Ventilation, entete.ID);
        EXPECT_EQ(ligne.Status, TStatusSaisie::statusBrouillard);
        EXPECT_EQ(ligne.Adherent.value, 0) << "a person of the source base means nothing here";
        EXPECT_FALSE(ligne.NumCerfa.has_value());
        EXPECT_EQ(ligne.Secteur.value, 2) << "rows of the general sector go to sector 2";
        EXPECT_EQ(ligne.NumeroPiece, entete.NumeroPiece);
        EXPECT_EQ(ligne.Numero, ligne.ID);
        // Both remaining rows are worth 80.00, which also shows that the row of 3.00 was left out.
        EXPECT_EQ(ligne.Montant, Money::FromCents(8000));
    }
}

TEST_F(Echanges, APasteKeepsTheMemberOnlyWithinTheBaseItWasCopiedFrom)
{
    // The identity must be stored before the copy, because SaveToBinFile puts it into the file's
    // header.
    data::TSQLConfig identite;
    identite.Name = "Base.SUID";
    identite.ValueData = "base-du-lys";
    seed_->Add(identite);
    const auto numero = Facture(TStatusSaisie::statusBrouillard);
    foundation::TArDeLaBinFile file;
    SaveToBinFile(*base_, {numero}, file);
    ASSERT_EQ(file.Header()->Identity, "base-du-lys");
    const struct {
        const char* Cas;
        std::string Identite;
        // Member expected on the pasted rows; 0 stands for none.
        data::TID Adherent;
    } cas[] = {
        {"the same base", "base-du-lys", personne_},
        {"another base", "base-voisine", 0},
        {"a file that names no base", "", 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Cas);
        // Changing the identity in memory lets one copied file play three origins, while the
        // target stays the same base.
        file.Header()->Identity = c.Identite;
        TGereMultiligne gere(*base_);
        // The pastes pile up in the source base itself, so the rows of each case are told apart by
        // IDs above the highest one before it.
        const auto avant = seed_->OneFieldValue("SELECT max(ID) FROM saisie")->ToInt64();
        ASSERT_TRUE(Colle(gere, *base_, &file));
        const auto lignes = seed_->RetrieveRows<data::TSQLSaisie>("ID>?", {Value(avant)});
        ASSERT_EQ(lignes.size(), 2U);
        for (const auto& ligne : lignes) {
            EXPECT_EQ(ligne.Adherent.value, c.Adherent);
        }
    }
}

TEST_F(Echanges, ARowTheTargetRefusesLeavesNothingWritten)
{
    const auto numero = Facture(TStatusSaisie::statusBrouillard);
    const struct {
        const char* Cas;
        const char* Message;
        // Spoils the last header or row of the list in memory. 15 March lies in the closed period,
        // and 12345 raw units are 1.2345, more than two decimals.
        std::function<void(TMemTableList&)> Abime;
    } cas[] = {
        {"date in the closed period", "période cloturée",
         [](TMemTableList& l) { l.multiligne.back()->DateOperation = EncodeDate(2024, 3, 15); }},
        {"account missing from the chart", "Le compte 999999 n'existe pas",
         [](TMemTableList& l) { l.saisie.back()->CodeArticle = "999999"; }},
        {"amount of three decimals", "plus de deux décimales",
         [](TMemTableList& l) { l.saisie.back()->Montant = Money::FromRaw(12345); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Cas);
        auto liste = SaveToPersistent(*base_, {numero, numero});
        // a second, sound header first: the refusal of the last undoes it too
        auto saine = std::make_unique<data::TSQLMultiligne>(*liste->multiligne.front());
        // Placed at the front because the damage falls on the last item: a valid header comes
        // first and has to be undone too.
        liste->multiligne.insert(liste->multiligne.begin(), std::move(saine));
        c.Abime(*liste);
        // Taken inside the loop, just before the attempt, so each case is compared with its own
        // starting point.
        const auto entetes = Entetes(*seed_);
        const auto lignes = Lignes(*seed_);
        TGereMultiligne gere(*base_);
        try {
            LoadFromPersistent(gere, *base_, liste.get());
            // Records the failure without leaving the loop, so the counts below are still
            // compared.
            ADD_FAILURE() << "the paste was taken";
        } catch (const foundation::Error& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.Message));
        }
        EXPECT_EQ(Entetes(*seed_), entetes);
        EXPECT_EQ(Lignes(*seed_), lignes);
    }
}

TEST_F(Echanges, AFileThatHoldsNoListOfEntriesIsRefused)
{
    TGereMultiligne gere(*base_);
    // A null file is answered with false, like the other files without a usable list, and not with
    // an exception.
    EXPECT_FALSE(LoadFromBinFile(gere, *base_, nullptr));
    foundation::TArDeLaBinFile vide;
    EXPECT_FALSE(LoadFromBinFile(gere, *base_, &vide)) << "no item";
    foundation::TArDeLaBinFile autreObjet;
    // The name is the expected one but the object is of another class, so the name alone must not
    // be enough.
    autreObjet.SetItems("multiligne", std::make_shared<foundation::TVortanBinFileHeader>());
    EXPECT_FALSE(LoadFromBinFile(gere, *base_, &autreObjet)) << "an item of another class";
    foundation::TArDeLaBinFile sansEntete;
    sansEntete.SetItems("multiligne", std::make_shared<TMemTableList>());
    EXPECT_FALSE(LoadFromBinFile(gere, *base_, &sansEntete)) << "a list without headers";

    // a cut file raises the container's error and leaves the base as it was
    const auto numero = Facture(TStatusSaisie::statusBrouillard);
    foundation::TArDeLaBinFile file;
    SaveToBinFile(*base_, {numero}, file);
    std::ostringstream out;
    file.SaveToStream(out);
    const std::string octets = out.str();
    const auto entetes = Entetes(*seed_);
    // Nine bytes are taken off the end, so the beginning of the file is still intact when reading
    // starts.
    std::istringstream coupe(octets.substr(0, octets.size() - 9));
    foundation::TArDeLaBinFile lu;
    EXPECT_THROW(lu.LoadFromStream(coupe), foundation::EVortanBinFileException);
    // The error comes while loading, before any import is tried.
    EXPECT_EQ(Entetes(*seed_), entetes);
}

} // namespace
} // namespace ardela::accounting
