// The list and edit screens of multi-line entries without their display: the kinds offered, the
// enabling of their actions, the header saved with its counterpart in one transaction, the
// inter-exercise period, the VAT lines, the HT / TTC converter and the inversion of the sides.
#include "accounting/saisie/controleur_multiligne.h"

#include "accounting/saisie/controleur_multiligne_edit.h"
#include "accounting/saisie/saisie_fixture.h"
#include "foundation/core/date_time.h"
#include "foundation/core/error_ardela.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TMultiLigneType;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;
using M = TMultiLigneType;
using S = TStatusSaisie;

// Limits the trail to changes of the entry's own two tables. Other audited actions, such as the
// taking of an invoice number, would otherwise blur a before and after comparison.
constexpr const char* kAuditEntrees =
    "SELECT count(*) FROM PisteAudit WHERE Description LIKE '%table multiligne%' "
    "OR Description LIKE '%table saisie%'";

TEST(KindsOfferts, DuplicateOnlyOfALiveEntryOpeningBalanceOnlyOncePerYear)
{
    // The seven kinds that make up the common stock of every case. Only the duplicate and the
    // opening balance vary with the current entry and the year.
    const foundation::TMultiLigneTypeOption base{
        M::MultiLigneClassique, M::MultiLigneRecette,  M::MultiLigneDepense, M::MultiLigneBordereau,
        M::MultiLigneFacture,   M::MultiLigneANouveau, M::MultiLigneDevis};
    struct Cas {
        const char* nom;
        bool courant;
        M type;
        S status;
        bool existeANouveau;
        bool duplique;
        bool aNouveau;
    };
    // An approved entry can still be duplicated but a deleted one cannot, and an opening balance
    // cannot either, since its year would then have two. The last two cases both withdraw the
    // opening balance because the year already has one, whatever the kind of the current entry.
    const Cas cas[] = {
        {"empty list", false, M::PasMultiLigne, S::statusBrouillard, false, false, true},
        {"live receipt", true, M::MultiLigneRecette, S::statusBrouillard, false, true, true},
        {"approved invoice", true, M::MultiLigneFacture, S::statusApprouvee, false, true, true},
        {"deleted entry", true, M::MultiLigneClassique, S::statusSupprimee, false, false, true},
        {"opening balance current", true, M::MultiLigneANouveau, S::statusBrouillard, true, false, false},
        {"year has its opening balance", true, M::MultiLigneDepense, S::statusBrouillard, true, true, false},
    };
    for (const auto& c : cas) {
        const auto offerts =
            ControleurMultiligne::KindsOfferts(c.courant, c.type, c.status, c.existeANouveau);
        EXPECT_EQ(offerts.Contains(M::MultiLigneDupliquer), c.duplique) << c.nom;
        EXPECT_EQ(offerts.Contains(M::MultiLigneANouveau), c.aNouveau) << c.nom;
        EXPECT_FALSE(offerts.Contains(M::PasMultiLigne)) << c.nom;
        // Works on a copy and undoes the two variable kinds, so what remains must equal the common
        // set exactly. A kind added or lost by mistake shows here even if no line above names it.
        auto reste = offerts;
        reste.Exclude(M::MultiLigneDupliquer).Include(M::MultiLigneANouveau);
        EXPECT_EQ(reste, base) << c.nom;
    }
}

TEST(ActionsMultiligne, EnablingFollowsRightsModeAndStatus)
{
    // Ajout Edition Suppression EditerCompta BaseCloturee Vide EnSaisie Verrouille Status
    struct Cas {
        const char* nom;
        FaitsMultiligne faits;
        ActionsMultiligne attendu;
    };
    // The reference state: every right, an open base, a locked draft that is not being edited.
    // Most cases start from a copy of it and change one thing, which makes the cause of each
    // difference visible.
    const FaitsMultiligne tous{true, true, true, true, false, false, false, true, S::statusBrouillard};
    const auto avec = [&](auto change) {
        FaitsMultiligne f = tous;
        change(f);
        return f;
    };
    // Compared with the reference, a closed base changes only the first value, which forbids new
    // entries. Locking the header during an edit likewise takes away only the second value of the
    // case before it, the one that allows saving.
    const Cas cas[] = {
        {"draft, browsing, every right",
         tous,
         {true, false, true, true, false, true, true, true, true, true, true, true}},
        {"draft being edited",
         avec([](auto& f) {
             f.EnSaisie = true;
             f.Verrouille = false;
         }),
         {false, true, false, false, false, false, false, false, false, true, true, true}},
        {"edited but header locked",
         avec([](auto& f) { f.EnSaisie = true; }),
         {false, false, false, false, false, false, false, false, false, true, true, true}},
        {"deleted entry",
         avec([](auto& f) { f.Status = S::statusSupprimee; }),
         {true, false, false, false, true, true, true, false, true, true, true, true}},
        {"approved entry",
         avec([](auto& f) { f.Status = S::statusApprouvee; }),
         {true, false, false, false, false, true, true, false, true, true, true, true}},
        {"closed base",
         avec([](auto& f) { f.BaseCloturee = true; }),
         {false, false, true, true, false, true, true, true, true, true, true, true}},
        {"empty list",
         avec([](auto& f) { f.Vide = true; }),
         {true, false, false, false, false, true, false, false, false, false, false, true}},
        {"read only",
         avec([](auto& f) { f.Ajout = f.Edition = f.Suppression = f.EditerCompta = false; }),
         {false, false, false, false, false, false, true, false, true, false, true, false}},
    };
    // Turns the actions into a list that can be compared and printed. An action added to the
    // structure has to be added here too, otherwise the tests would pass without looking at it.
    const auto vecteur = [](const ActionsMultiligne& a) {
        return std::vector<bool>{a.Nouveau,   a.Valider,   a.Deverouiller, a.Effacer,
                                 a.Restaurer, a.Imprimer,  a.Ranger,       a.ValidationComptable,
                                 a.Editer,    a.AVerifier, a.Copier,       a.Importer};
    };
    for (const auto& c : cas) {
        EXPECT_EQ(vecteur(ControleurMultiligne::CalculeActions(c.faits)), vecteur(c.attendu)) << c.nom;
    }
}

TEST(ActionsMultiligneEdit, EnablingFollowsTheEntryTheLineAndTheKind)
{
    // Ajout Edition Suppression EditerCompta Cloturee EnteteModifiable Vide EnSaisie Verrouille Status Type
    struct Cas {
        const char* nom;
        FaitsMultiligneEdit faits;
        ActionsMultiligneEdit attendu;
    };
    // Reference state of the edit screen: a classic entry whose header can be changed, with a
    // locked draft line. The cases depart from a copy of it.
    const FaitsMultiligneEdit tous{
        true, true, true, true, false, true, false, false, true, S::statusBrouillard, M::MultiLigneClassique};
    const auto avec = [&](auto change) {
        FaitsMultiligneEdit f = tous;
        change(f);
        return f;
    };
    // A receipt differs from the classic entry only in the inversion, because its kind fixes the
    // side of its lines. Closing goes further than approval: unlocking and the accounting
    // validation, still allowed on an approved entry, are refused too, and just the last action is
    // left.
    const Cas cas[] = {
        {"classic draft line", tous, {true, false, true, false, true, true, true, true}},
        {"receipt: no inversion",
         avec([](auto& f) { f.Type = M::MultiLigneRecette; }),
         {true, false, true, false, true, false, true, true}},
        {"line being edited",
         avec([](auto& f) {
             f.EnSaisie = true;
             f.Verrouille = false;
         }),
         {false, true, false, false, false, false, false, true}},
        {"approved entry",
         avec([](auto& f) { f.EnteteModifiable = false; }),
         {false, false, false, false, true, false, true, true}},
        {"closed entry",
         avec([](auto& f) {
             f.Cloturee = true;
             f.EnteteModifiable = false;
         }),
         {false, false, false, false, false, false, false, true}},
        {"deleted line",
         avec([](auto& f) { f.Status = S::statusSupprimee; }),
         {true, false, false, true, false, true, false, true}},
        {"no line",
         avec([](auto& f) { f.Vide = true; }),
         {true, false, false, false, false, true, false, false}},
    };
    // The same function converts the expected and the actual actions, so the order chosen here
    // does not affect the result. An action left out would go uncompared.
    const auto vecteur = [](const ActionsMultiligneEdit& a) {
        return std::vector<bool>{
            a.Nouveau,  a.Valider, a.Effacer, a.Restaurer, a.Deverouiller, a.Inverser, a.ValidationComptable,
            a.AVerifier};
    };
    for (const auto& c : cas) {
        EXPECT_EQ(vecteur(ControleurMultiligneEdit::CalculeActions(c.faits)), vecteur(c.attendu)) << c.nom;
    }
}

TEST(PeriodeRegul, TheButtonsCoverWholeMonthsFromTheOperationMonth)
{
    struct Cas {
        PeriodeRegul bouton;
        foundation::TDateTime operation;
        foundation::TDateTime debut;
        foundation::TDateTime dernierJour;
    };
    // The periods that look ahead include the month of the operation: a half-year from September
    // runs to the end of February. The quarter before leaves that month out: May gives February to
    // April, and January reaches back to October of the previous year. The day does not count, so
    // 31 December plus two months ends on 28 February without spilling into March.
    const Cas cas[] = {
        {PeriodeRegul::Annuel, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 1), EncodeDate(2025, 2, 28)},
        {PeriodeRegul::Semestre, EncodeDate(2024, 9, 30), EncodeDate(2024, 9, 1), EncodeDate(2025, 2, 28)},
        {PeriodeRegul::TrimestreApres, EncodeDate(2024, 12, 31), EncodeDate(2024, 12, 1),
         EncodeDate(2025, 2, 28)},
        {PeriodeRegul::TrimestreAvant, EncodeDate(2024, 5, 31), EncodeDate(2024, 2, 1),
         EncodeDate(2024, 4, 30)},
        {PeriodeRegul::TrimestreAvant, EncodeDate(2024, 1, 10), EncodeDate(2023, 10, 1),
         EncodeDate(2023, 12, 31)},
    };
    for (const auto& c : cas) {
        const auto [debut, fin] = ControleurMultiligne::Periode(c.operation, c.bouton);
        EXPECT_EQ(debut, c.debut) << c.operation.Value();
        // The end carries a time of day, so the date is taken out for this check. The next one
        // verifies the time itself, which keeps operations of the last day inside the period.
        EXPECT_EQ(foundation::DateOf(fin), c.dernierJour) << c.operation.Value();
        EXPECT_EQ(fin, foundation::EndOfTheMonth(c.dernierJour)) << "the end is the last moment of the day";
    }
    // The length is the difference of the two dates, 31 - 1 = 30, and not the 31 days of the
    // month. When one date is null there is no length to show and the text is empty.
    EXPECT_EQ(ControleurMultiligne::TexteDuree(Value(EncodeDate(2024, 3, 1)), Value(EncodeDate(2024, 3, 31))),
              "30 jours");
    EXPECT_EQ(ControleurMultiligne::TexteDuree(Value(EncodeDate(2024, 3, 1)), Value::Null()), "");
}

TEST(MontantTVA, RoundsOnceToTheEvenCent)
{
    struct Cas {
        std::int64_t baseCentimes;
        const char* taux;
        std::int64_t tvaCentimes;
    };
    // Halves go to the even cent. 5 % of 250 cents is 12,5 and gives 12, while 5 % of 350 is 17,5
    // and gives 18. Anything else goes to the nearest cent: 5,5 % of 1010 is 55,55 and gives 56.
    // Negative bases mirror the positive ones, so a reversed entry cancels its VAT exactly.
    const Cas cas[] = {
        {10000, "20", 2000}, {1010, "5,5", 56},   {250, "5", 12},   {350, "5", 18},    {25, "10", 2},
        {1010, "0", 0},      {-1010, "5,5", -56}, {-250, "5", -12}, {3333, "2,1", 70},
    };
    for (const auto& c : cas) {
        // The rate travels as a Money value holding a percentage, "5,5" meaning 5,5 %, not the
        // factor 0,055.
        EXPECT_EQ(
            ControleurMultiligneEdit::MontantTVA(Money::FromCents(c.baseCentimes), Money::Parse(c.taux)),
            Money::FromCents(c.tvaCentimes))
            << c.baseCentimes << " at " << c.taux;
    }
}

TEST(ConversionTVA, TheFieldLeftAtZeroIsComputed)
{
    const auto m = [](const char* texte) { return Money::Parse(texte); };
    struct Cas {
        const char* nom;
        ConversionTVA entree;
        std::optional<ConversionTVA> sortie;
    };
    // Zero stands for the field to compute, so exactly one zero is needed. HT from 10 at 5,5 % is
    // 10 / 1,055 = 9,478..., hence 9,48. It also means that a rate of zero cannot be given: with
    // both amounts filled it is worked out, 105,5 against 100 giving 5,5.
    const Cas cas[] = {
        {"TTC from HT", {m("100"), m("20"), m("0")}, ConversionTVA{m("100"), m("20"), m("120")}},
        {"HT from TTC", {m("0"), m("20"), m("120")}, ConversionTVA{m("100"), m("20"), m("120")}},
        {"rate from both", {m("100"), m("0"), m("105,5")}, ConversionTVA{m("100"), m("5,5"), m("105,5")}},
        {"HT to the even cent", {m("0"), m("5,5"), m("10")}, ConversionTVA{m("9,48"), m("5,5"), m("10")}},
        {"negative amounts", {m("-50"), m("20"), m("0")}, ConversionTVA{m("-50"), m("20"), m("-60")}},
        {"two zero fields", {m("0"), m("0"), m("120")}, std::nullopt},
        {"all zero", {m("0"), m("0"), m("0")}, std::nullopt},
    };
    for (const auto& c : cas) {
        const auto r = ControleurMultiligneEdit::Convertit(c.entree);
        // The assertion stops the test if only one side has a result. Past it, a present r
        // guarantees a present expected value, so reading c.sortie below is valid.
        ASSERT_EQ(r.has_value(), c.sortie.has_value()) << c.nom;
        if (r) {
            EXPECT_EQ(r->HT, c.sortie->HT) << c.nom;
            EXPECT_EQ(r->Taux, c.sortie->Taux) << c.nom;
            EXPECT_EQ(r->TTC, c.sortie->TTC) << c.nom;
        }
    }
    // A rate of -100 makes the factor 1 - 1 = 0. Going back from TTC to HT would divide by it. The
    // other direction involves no division but is refused with the same error, so both ways of
    // entering the rate behave alike.
    for (const ConversionTVA moinsCent :
         {ConversionTVA{m("0"), m("-100"), m("120")}, ConversionTVA{m("100"), m("-100"), m("0")}}) {
        EXPECT_THROW(ControleurMultiligneEdit::Convertit(moinsCent), foundation::Error);
    }
}

class ControleursMultiligne : public testing::Saisies {
protected:
    // GoogleTest builds a new fixture object for each test, so these accounts are set up again
    // every time and no test depends on what another one left.
    ControleursMultiligne()
    {
        // the customer account in the person's own copy of the chart, which the pickers read
        data::TSQLPlanComptableOfficielUser client;
        client.Utilisateur.value = 1;
        client.Secteur.value = 1;
        client.Numero = "411000";
        client.Intitule = "Dupont SA";
        client.Exercice.value = 2024;
        client.CompteTerminal = true;
        seed_->Add(client);
        Compte("411000");
        Compte("44566");
        Compte("44571");
        Compte("606000");
        Compte("706100");
    }
    // Writes a header straight to the base, past the controllers, so a test can start from any
    // kind and status, even one the screens would not let a person create.
    data::TID Entete(M type, const std::string& libelle, S status = S::statusBrouillard)
    {
        data::TSQLMultiligne entete;
        entete.Libelle = libelle;
        entete.Exercice.value = 2024;
        entete.Secteur.value = 1;
        entete.DateOperation = EncodeDate(2024, 5, 2);
        entete.TypeMultiligne = type;
        entete.Status = status;
        const auto numero = seed_->Add(entete);
        // Numero repeats the row's ID, which is known only after the insertion, hence the second
        // write.
        entete.Numero = static_cast<std::int32_t>(numero);
        seed_->Update(entete, {"Numero"});
        return numero;
    }
    // Adds a line to the entry whose number is given, through Ventilation. The amount is given
    // without sign, the side being set by the origin, and nothing checks the balance, so tests may
    // build entries of one line.
    data::TID Ligne(data::TID numero, TTypeOperation origine, const std::string& compte,
                    std::int64_t centimes, S status = S::statusBrouillard)
    {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        saisie.Ventilation = numero;
        saisie.Origine = origine;
        saisie.CodeArticle = compte;
        saisie.Libelle = "ligne " + compte;
        saisie.Montant = Money::FromCents(centimes);
        saisie.DateOperation = EncodeDate(2024, 5, 2);
        saisie.Status = status;
        saisie.Numero = seed_->Add(saisie);
        seed_->Update(saisie, {"Numero"});
        return saisie.Numero;
    }
    // Counts the lines of one side whatever their status, so lines marked deleted are included.
    std::int64_t Lignes(data::TID numero, TTypeOperation origine)
    {
        return Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=" + std::to_string(numero) +
                      " AND Origine=" + std::to_string(static_cast<int>(origine)));
    }
    // A new invoice for customer 411000, its header typed and saved.
    data::TID NouvelleFacture(ControleurMultiligne& c)
    {
        // The scripted picker answers 411000 in place of the person. It is installed only while
        // this helper runs, which covers both the opening and the saving of the header.
        testing::ChoixCompteScripte choix;
        choix.Reponse = "411000";
        const ScopedChoisirUnCompte installe(choix);
        // The second callback receives the kinds on offer and returns the one chosen. An empty
        // optional is also possible there, which is why the result is wrapped.
        EXPECT_TRUE(c.Nouveau([](const std::string&) { return data::TID{1}; },
                              [](const std::string&, foundation::TMultiLigneTypeOption offerts) {
                                  EXPECT_TRUE(offerts.Contains(M::MultiLigneFacture));
                                  return std::optional<M>(M::MultiLigneFacture);
                              }));
        // The date is typed after Nouveau has opened the new record and before Valider saves it,
        // in the order a person would follow on the screen.
        c.Table().SetFieldValue("DateOperation", Value(EncodeDate(2024, 6, 3)));
        return c.Valider();
    }
};

TEST_F(ControleursMultiligne, AnInvoiceHeaderIsSavedWithItsCustomerLineOrNotAtAll)
{
    {
        ControleurMultiligne c(*base_);
        c.Connect();
        data::TID ouverte = 0;
        c.OnNouvelleEntree = [&](data::TID n) { ouverte = n; };
        const data::TID numero = NouvelleFacture(c);
        ASSERT_GT(numero, 0);
        EXPECT_EQ(ouverte, numero) << "a new entry opens the edit screen";
        // Saving the header also wrote the counterpart: one debit line on the customer picked,
        // tied to the new entry by its number. The person typed no line.
        EXPECT_EQ(Lignes(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT), 1);
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CodeArticle='411000' AND Ventilation=" +
                         std::to_string(numero)),
                  1);
        // The header is locked again once saved, so a later change needs an explicit unlocking.
        EXPECT_TRUE(c.Verrouille());
    }
    // the customer line refused: the header goes with it
    const auto entetes = Nombre("SELECT count(*) FROM Multiligne");
    const auto lignes = Nombre("SELECT count(*) FROM Saisie");
    // the invoice number the dialog took stays taken: only the entry's own rows count
    const auto audit = Nombre(kAuditEntrees);
    // Refuses every insertion of a line but leaves the header table alone. Any header left
    // afterwards would therefore show that the two writes are not in the same transaction.
    seed_->Execute("CREATE TRIGGER refus BEFORE INSERT ON Saisie BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    ControleurMultiligne c(*base_);
    c.Connect();
    data::TID ouverte = 0;
    c.OnNouvelleEntree = [&](data::TID n) { ouverte = n; };
    EXPECT_ANY_THROW(NouvelleFacture(c));
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), entetes);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), lignes);
    // The audit trail must be rolled back with the rows, or it would report the creation of an
    // entry that does not exist.
    EXPECT_EQ(Nombre(kAuditEntrees), audit);
    // The callback that opens the edit screen must not fire for an entry that was not saved.
    EXPECT_EQ(ouverte, 0);
}

TEST_F(ControleursMultiligne, ChangedSlipOrFreeInformationAsksWhetherTheLinesTakeIt)
{
    const data::TID numero = Entete(M::MultiLigneClassique, "Paye de mai");
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 1000);
    struct Cas {
        const char* nom;
        const char* infoCompte;
        const char* libre;
        std::vector<foundation::Answer> reponses;
        std::size_t questions;
        std::string libreDesLignes;
    };
    // All the cases work on the same entry, so their order matters. The second leaves "note" on
    // the header while the lines stay empty. The third has to type a different text, "note 2",
    // because retyping "note" would be no change and no question would come.
    const Cas cas[] = {
        {"unchanged: no question", "", "", {}, 0, ""},
        {"free information only, kept on the header", "", "note", {foundation::Answer::No}, 1, ""},
        {"free information given to the lines", "", "note 2", {foundation::Answer::Yes}, 1, "note 2"},
    };
    for (const auto& cas1 : cas) {
        ControleurMultiligne c(*base_);
        ASSERT_TRUE(c.Gere().AllerAuNumero(numero));
        c.Table().Edit();
        c.Table().SetFieldValue("InfoCompte", Value(std::string(cas1.infoCompte)));
        c.Table().SetFieldValue("Libre", Value(std::string(cas1.libre)));
        // The answers are queued before Valider, which asks its questions while it runs.
        for (const auto r : cas1.reponses) {
            interaction_.QueueAnswer(r);
        }
        const auto avant = interaction_.Dialogs().size();
        try {
            c.Valider();
        } catch (const foundation::EAbort&) {
            // the generation the local base does not offer
        }
        const auto& dialogues = interaction_.Dialogs();
        std::size_t questions = 0;
        for (auto i = avant; i < dialogues.size(); ++i) {
            // Only the question about the lines is counted, recognised by a piece of its text.
            // Other dialogs shown during the saving do not disturb the count.
            questions += dialogues[i].text.find("multi-lignes.") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(questions, cas1.questions) << cas1.nom;
        EXPECT_EQ(seed_
                      ->OneFieldValue("SELECT ifnull(Libre,'') FROM Saisie WHERE Ventilation=" +
                                      std::to_string(numero))
                      ->ToText(),
                  cas1.libreDesLignes)
            << cas1.nom;
    }
}

TEST_F(ControleursMultiligne, OpeningThePieceGivesItsFileAndAuditsOnlyWhenThereIsOne)
{
    const data::TID avecPiece = Entete(M::MultiLigneClassique, "Quête");
    const data::TID sansPiece = Entete(M::MultiLigneClassique, "Loyer");
    // Both entries get the same piece number. What separates them is the file, whose name also
    // depends on the label: one is created for "Quête" and none for "Loyer". A number alone is
    // thus not enough to open a piece.
    seed_->Execute("UPDATE multiligne SET NumeroPiece='P05-07'");
    // The date, number and label must be those of the header created above, since the controller
    // works out the same path from them.
    const std::filesystem::path nom(base_->DonneNomPiece(EncodeDate(2024, 5, 2), "P05-07", "Quête"));
    std::filesystem::create_directories(nom.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the controller looks for it.
    std::ofstream(nom.string() + ".pdf") << "scan";
    const auto ouvertures = [this] {
        return Nombre(std::string("SELECT count(*) FROM PisteAudit WHERE Description LIKE '%") +
                      ControleurMultiligne::kAuditOuverturePiece + "%'");
    };
    const struct {
        const char* Cas;
        data::TID Numero;
        bool EnSaisie;
        std::string Piece;
    } cas[] = {
        {"an entry with its piece file", avecPiece, false, nom.string() + ".pdf"},
        {"an entry without one", sansPiece, false, ""},
        {"an entry being edited", avecPiece, true, ""},
    };
    for (const auto& c : cas) {
        ControleurMultiligne controleur(*base_);
        ASSERT_TRUE(controleur.Gere().AllerAuNumero(c.Numero)) << c.Cas;
        if (c.EnSaisie) {
            controleur.Table().Edit();
        }
        const auto avant = ouvertures();
        EXPECT_EQ(controleur.OuvrePiece(), c.Piece) << c.Cas;
        // The audit line goes with the path returned: one more when there is a file, none when the
        // answer is empty, whether for want of a file or because the entry is being edited.
        EXPECT_EQ(ouvertures(), avant + (c.Piece.empty() ? 0 : 1)) << c.Cas;
        if (c.EnSaisie) {
            controleur.Table().Cancel();
        }
    }
}

TEST_F(ControleursMultiligne, VatLinesLeaveDeletedLinesOut)
{
    const data::TID numero = Entete(M::MultiLigneDepense, "Fournitures");
    // A live expense of 100 faces the bank, and a deleted expense of 500 stands beside it. At 20 %
    // the VAT must be 20; it would be 120 if the deleted line were taken in.
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "512000", 10000);
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 10000);
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 50000, S::statusSupprimee);
    ControleurMultiligneEdit c(*base_, numero, 0);
    c.Connect(0);
    ASSERT_TRUE(c.GenereTVA(BoutonTVA::FranceAchat, Money::FromUnits(20)));
    EXPECT_EQ(seed_
                  ->OneFieldValue("SELECT Montant FROM Saisie WHERE CodeArticle='44566' AND Ventilation=" +
                                  std::to_string(numero))
                  ->ToMoneyOr({}),
              Money::FromUnits(20));
    // A generated line counts as a change, just as if it had been typed.
    EXPECT_TRUE(c.AModifier());
    // a sale's VAT needs income lines, and the foreign VAT a classic entry
    const auto dialogues = interaction_.Dialogs().size();
    EXPECT_FALSE(c.GenereTVA(BoutonTVA::FranceVente, Money::FromUnits(20)));
    EXPECT_FALSE(c.GenereTVA(BoutonTVA::Europe, Money::FromUnits(20)));
    // The count is asserted first because the two messages are then read by their position in the
    // list.
    ASSERT_EQ(interaction_.Dialogs().size(), dialogues + 2);
    EXPECT_EQ(interaction_.Dialogs()[dialogues].text, "Aucun compte de recette trouvé");
    EXPECT_EQ(interaction_.Dialogs()[dialogues + 1].text, ControleurMultiligneEdit::kRefusTypeTVA);
    // Three lines were there at the start and the purchase VAT added one. The two refusals added
    // nothing.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Ventilation=" + std::to_string(numero)), 4);
}

TEST_F(ControleursMultiligne, InvertingEveryLineIsOneAuditedChangeOrNone)
{
    const data::TID numero = Entete(M::MultiLigneClassique, "Paye");
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 1000);
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 500);
    Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "512000", 1500);
    // The trail already holds rows by now, so only its growth is checked, not its absolute size.
    const auto audit = Nombre("SELECT count(*) FROM PisteAudit");
    {
        ControleurMultiligneEdit c(*base_, numero, 0);
        c.Connect(0);
        ASSERT_TRUE(c.InverseToutesLignes());
        EXPECT_TRUE(c.AModifier());
    }
    // Two debits and one credit have become one debit and two credits. Each line only changes
    // side; amounts are not touched, so a balanced entry stays balanced.
    EXPECT_EQ(Lignes(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT), 1);
    EXPECT_EQ(Lignes(numero, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT), 2);
    // The two codes are the origins of multi-line debit and credit. This makes sure that no line
    // was given another origin during the swap.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Origine NOT IN (6,7)"), 0);
    EXPECT_GT(Nombre("SELECT count(*) FROM PisteAudit"), audit) << "each change is in the trail";

    // one approved line: no line moves
    const data::TID bloquee = Entete(M::MultiLigneClassique, "Paye bloquée");
    Ligne(bloquee, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "606000", 1000);
    Ligne(bloquee, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "512000", 1000, S::statusApprouvee);
    ControleurMultiligneEdit c(*base_, bloquee, 0);
    // One approved line blocks the whole inversion. Turning only the other one would put both
    // lines of 10,00 on the credit side and unbalance the entry.
    EXPECT_THROW(TGereMultiligne::InverseSens(*base_, bloquee), EGereMultiligne);
    EXPECT_EQ(Lignes(bloquee, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT), 1);
    EXPECT_EQ(Lignes(bloquee, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT), 1);
}

TEST_F(ControleursMultiligne, OnlyAnOpeningBalanceLineChangesSector)
{
    // Creates an entry of the wanted kind with a single bank line and returns its number, so that
    // the same line is tried under a receipt and under an opening balance.
    const auto sortie = [&](M type) {
        const data::TID numero = Entete(type, "Balance");
        Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "512000", 1000);
        return numero;
    };
    int demandes = 0;
    // Makes a callback that counts how often the sector is asked and gives a fixed answer. The
    // answer is captured by value because the callback outlives the call that made it, while the
    // counter is shared by all of them.
    const auto secteur = [&](data::TID reponse) {
        return [&demandes, reponse](const std::string& question) {
            ++demandes;
            EXPECT_EQ(question, ControleurMultiligneEdit::kQuestionSecteurLigne);
            return reponse;
        };
    };
    ControleurMultiligneEdit recette(*base_, sortie(M::MultiLigneRecette), 0);
    recette.Connect(0);
    EXPECT_FALSE(recette.ChangeSecteurLigneCourante(secteur(2)));
    EXPECT_EQ(interaction_.Dialogs().back().text, ControleurMultiligneEdit::kSecteurReserveANouveaux);
    // The kind of entry is checked before the person is asked anything, so the refusal costs no
    // question.
    EXPECT_EQ(demandes, 0);

    ControleurMultiligneEdit balance(*base_, sortie(M::MultiLigneANouveau), 0);
    balance.Connect(0);
    // Sector 1 is the one the line already has. The question is asked and the answer then refused
    // with a message, whereas the answer 0 below is a cancellation.
    EXPECT_FALSE(balance.ChangeSecteurLigneCourante(secteur(1)));
    EXPECT_EQ(interaction_.Dialogs().back().text, ControleurMultiligneEdit::kMemeSecteur);
    EXPECT_FALSE(balance.ChangeSecteurLigneCourante(secteur(0))) << "cancelled";
    EXPECT_EQ(demandes, 2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Secteur<>1"), 0);
}

TEST_F(ControleursMultiligne, TheEditScreenNeedsAMultiLineEntry)
{
    const data::TID numero = Entete(M::MultiLigneRecette, "Quête");
    const data::TID ligne = Ligne(numero, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "706000", 1000);
    // With no entry number, the constructor finds the entry from one of its lines. The line's own
    // ID is passed, and the number obtained is that of its header.
    EXPECT_EQ(ControleurMultiligneEdit(*base_, 0, ligne).Numero(), numero);
    // No line has this ID, so no entry can be found. The constructor throws, and no screen exists
    // without an entry behind it.
    EXPECT_THROW(ControleurMultiligneEdit(*base_, 0, 999999), EMultiLigneEditException);
    // a receipt takes no line before its treasury account
    ControleurMultiligneEdit c(*base_, numero, 0);
    c.Connect(0);
    // The only line is a credit on the income account 706000, so the receipt has no treasury line
    // yet. The new line is refused with a message and the screen does not enter editing.
    EXPECT_FALSE(c.Nouveau());
    EXPECT_EQ(interaction_.Dialogs().back().text, ControleurMultiligneEdit::kSansTresorerie);
    EXPECT_FALSE(c.EnSaisie());
    // nothing saved: leaving asks for no generation
    EXPECT_TRUE(c.DeConnect(false));
    EXPECT_FALSE(c.AModifier());
}

} // namespace
} // namespace ardela::accounting
