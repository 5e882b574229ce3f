// The receipts the tax-receipt screen acts on: which rows each way of selecting takes, what the
// six counts say of them and which actions they allow.
#include "members/dons/selection_cerfas.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using data::TID;
using Ids = std::vector<TID>;

// 10 fixed with an address, 11 unfixed without, 12 unfixed with an address but not to send,
// 13 fixed without address
const std::vector<TRecuListe> kListe{
    {10, true, false, "a@exemple.fr"},
    {11, false, false, ""},
    {12, false, true, "c@exemple.fr"},
    {13, true, false, ""},
};

TEST(SelectionCerfas, EachModeTakesItsRowsInTheListOrderAndNothingOutsideIt)
{
    // Each mode reads one input: Tout the rows shown, Multiple the picked ones, Courant the
    // current row, where 0 means none. The cases fill the inputs a mode must ignore with other
    // IDs, so reading the wrong one changes the result.
    struct Cas {
        const char* nom;
        TModeSelection mode;
        Ids affiches;
        Ids choisis;
        TID courant;
        Ids attendus;
    };
    const Ids tous{10, 11, 12, 13};
    // Expected IDs come back in kListe's order whatever order they were given in: shown {13, 11}
    // gives {11, 13}. An ID that kListe does not hold, such as 99, is dropped without an error.
    const std::vector<Cas> cas{
        {"whole grid", TModeSelection::Tout, tous, {11}, 12, tous},
        {"grid filtered by the user", TModeSelection::Tout, {13, 11}, {}, 0, {11, 13}},
        {"grid showing nothing", TModeSelection::Tout, {}, tous, 10, {}},
        {"multiple, picked out of order", TModeSelection::Multiple, tous, {13, 10}, 11, {10, 13}},
        {"multiple, nothing picked", TModeSelection::Multiple, tous, {}, 11, {}},
        {"multiple, an ID not listed", TModeSelection::Multiple, tous, {99, 12}, 0, {12}},
        {"current row", TModeSelection::Courant, tous, {10, 11}, 12, {12}},
        {"no current row", TModeSelection::Courant, tous, {10}, 0, {}},
        {"current row not listed", TModeSelection::Courant, tous, {}, 99, {}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(IdsSelection(kListe, c.mode, c.affiches, c.choisis, c.courant), c.attendus) << c.nom;
    }
}

TEST(SelectionCerfas, CountsAndButtonsFollowTheSelection)
{
    struct Cas {
        const char* nom;
        Ids ids;
        TComptesSelection comptes;
        bool fixer, imprimer, envoyer;
        bool barres; // the print caption warns about crossed-out receipts
    };
    // The counts are written in the order Total, Fixes, NonFixes, AvecEmail, SansEmail,
    // ANePasEnvoyer. Fixes + NonFixes and AvecEmail + SansEmail both add up to Total in each row.
    // Fixing needs an unfixed receipt, printing a non-empty selection and sending an address;
    // receipt 12 still allows sending although it is marked not to send.
    const std::vector<Cas> cas{
        {"nothing selected", {}, {0, 0, 0, 0, 0, 0}, false, false, false, false},
        {"only fixed receipts", {10, 13}, {2, 2, 0, 1, 1, 0}, false, true, true, false},
        {"fixed without address", {13}, {1, 1, 0, 0, 1, 0}, false, true, false, false},
        {"a receipt not to send still counts", {12}, {1, 0, 1, 1, 0, 1}, true, true, true, true},
        {"everything", {10, 11, 12, 13}, {4, 2, 2, 2, 2, 1}, true, true, true, true},
    };
    for (const auto& c : cas) {
        const auto comptes = ComptesSelection(kListe, c.ids);
        EXPECT_EQ(comptes.Total, c.comptes.Total) << c.nom;
        EXPECT_EQ(comptes.Fixes, c.comptes.Fixes) << c.nom;
        EXPECT_EQ(comptes.NonFixes, c.comptes.NonFixes) << c.nom;
        EXPECT_EQ(comptes.AvecEmail, c.comptes.AvecEmail) << c.nom;
        EXPECT_EQ(comptes.SansEmail, c.comptes.SansEmail) << c.nom;
        EXPECT_EQ(comptes.ANePasEnvoyer, c.comptes.ANePasEnvoyer) << c.nom;
        const auto a = AffichageSelection(comptes);
        EXPECT_EQ(a.Fixer.Actif, c.fixer) << c.nom;
        EXPECT_EQ(a.Imprimer.Actif, c.imprimer) << c.nom;
        EXPECT_EQ(a.Envoyer.Actif, c.envoyer) << c.nom;
        EXPECT_EQ(a.Imprimer.Texte.find("barrés") != std::string::npos, c.barres) << c.nom;
        // This expectation comes from the computed count, not from a column of the case: receipt
        // 13 alone puts the warning in the caption although the button itself is off.
        EXPECT_EQ(a.Envoyer.Texte.find("sans courriel") != std::string::npos, comptes.SansEmail > 0) << c.nom;
    }
}

TEST(SelectionCerfas, TextsOfTheCountsKeepTheirWordsTogether)
{
    const auto a = AffichageSelection(ComptesSelection(kListe, {10, 11, 12, 13}));
    const std::vector<std::string> attendus{
        "4 enregistrements sélectionnés",
        "  dont 2 enregistrement(s)\u00A0bloqué(s)",
        "  dont 2 enregistrement(s) non\u00A0bloqué(s)",
        "  dont 2 avec une adresse courriel",
        "  dont 2 sans adresse courriel",
        "  dont 1 cerfa à ne pas envoyer",
    };
    EXPECT_EQ(a.Comptes, attendus);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the text after the carriage return free.
    EXPECT_EQ(a.Fixer.Texte.rfind("\"FIXER\" les 2 reçus fiscaux sélectionnés qui ne le sont pas.\r", 0), 0U);
}

TEST(SelectionCerfas, OnlyTheUnfixedReceiptsOfTheSelectionAreFixed)
{
    // Unlike IdsSelection, the result follows the order of the IDs passed in: {13, 12, 11, 10}
    // gives {12, 11}, not {11, 12}. The mark not to send on 12 does not stop it from being fixed.
    EXPECT_EQ(IdsAFixer(kListe, {13, 12, 11, 10}), (Ids{12, 11}));
    EXPECT_EQ(IdsAFixer(kListe, {10, 13}), Ids{});
    EXPECT_EQ(IdsAFixer(kListe, {99}), Ids{});
}

} // namespace
} // namespace ardela::members
