// The rules of the account-removal wizard: which accounts may replace the one that goes, how its
// boxes follow one another, and when the moved account is deleted rather than hidden.
#include "accounting/charts/remplacement_compte.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::TTypeAction;

// The chart around 411: 4110000001 (the personal account that goes) and its siblings, the
// reference accounts 411 (not terminal) and 4111, 401 (terminal), and an account outside the
// reference chart.
TCandidatRemplacement R(const char* numero, const char* pere, bool terminal, bool perso, bool reference,
                        bool referenceTerminal, bool pereReference, bool pereReferenceTerminal)
{
    // Six flags follow one another, so two swapped by mistake still compile. In order: terminal,
    // personal, in the reference, terminal in the reference, then the parent in the reference and
    // the parent terminal in the reference.
    return {
        numero, pere, terminal, perso, reference, referenceTerminal, pereReference, pereReferenceTerminal};
}

// Not terminal, so it is offered only as the ancestor of the account that goes, never as an
// ordinary replacement.
const TCandidatRemplacement k411 = R("411", "41", false, false, true, false, true, false);
const TCandidatRemplacement kSoeur = R("4110000002", "411", true, true, false, false, true, false);
const TCandidatRemplacement k4111 = R("4111", "411", true, false, true, true, true, false);
const TCandidatRemplacement k401 = R("401", "40", true, false, true, true, true, false);
// Terminal and a sibling of 4111, but neither personal nor in the reference. Those two flags alone
// must keep it out, even with every account shown.
const TCandidatRemplacement kHorsPlan = R("4119", "411", true, false, false, false, true, false);
// Its parent 401 is terminal in the reference, whereas the parent of kSoeur is not. The strict
// cases turn on this difference.
const TCandidatRemplacement kPersoDe401 = R("4010000001", "401", true, true, false, false, true, true);

// Each row asks whether one candidate is offered for one leaving account, with the show-all box
// clear or ticked. Clear, the choice stays near the account: its siblings, its own personal
// accounts, or its ancestor when it is the last child. Ticked, it widens to terminal accounts
// elsewhere, such as 401 for 4110000001.
TEST(RemplacementCompte, TheCandidatesFollowTheKindOfTheAccountTheLastChildAndTheShowAllBox)
{
    // After the number and the parent come four flags: personal, in the reference, last child of
    // its parent, and a last one that is false only for the strict base type.
    const TCompteQuiPart persoDernier{"4110000001", "411", true, false, true, true};
    const TCompteQuiPart persoAvecSoeurs{"4110000001", "411", true, false, false, true};
    const TCompteQuiPart officielTerminalRef{"4111", "411", false, true, false, true};
    const TCompteQuiPart officielDernier{"4119", "411", false, false, true, true};
    // With an empty parent there is no ancestor to fall back on, so 411 is refused and a terminal
    // account such as 401 is accepted.
    const TCompteQuiPart sansPere{"9999", "", false, false, false, true};
    // Differs from persoAvecSoeurs only by its last flag, so any difference in the answers comes
    // from the strict base type: kSoeur is offered to one and refused to the other.
    const TCompteQuiPart persoStrict{"4110000001", "411", true, false, false, false};
    // The accounts are held by reference. The one built inside the table, 41110000001, stays alive
    // as long as the table, because brace initialisation of a reference member extends the life of
    // the temporary. Its parent is 4111, the leaving account itself, which is why it is offered
    // without being a sibling.
    const struct {
        const char* cas;
        const TCompteQuiPart& part;
        const TCandidatRemplacement& r;
        bool tous;
        bool offert;
    } cases[] = {
        {"the account itself never", officielTerminalRef, k4111, true, false},
        {"outside the reference chart never", officielTerminalRef, kHorsPlan, true, false},
        {"personal, last child: its ancestor", persoDernier, k411, false, true},
        {"personal, last child: not a sibling", persoDernier, kSoeur, false, false},
        {"personal, last child, all: a terminal account", persoDernier, k401, true, true},
        {"personal with siblings: a sibling", persoAvecSoeurs, kSoeur, false, true},
        {"personal with siblings: a reference sibling", persoAvecSoeurs, k4111, false, true},
        {"personal with siblings: not elsewhere", persoAvecSoeurs, k401, false, false},
        {"personal with siblings, all: elsewhere", persoAvecSoeurs, k401, true, true},
        {"official, clear: a sibling", officielTerminalRef, kSoeur, false, true},
        {"official, clear: the ancestor only as last child", officielTerminalRef, k411, false, false},
        {"official, last child: the ancestor", officielDernier, k411, false, true},
        {"official, last child, all: the ancestor", officielDernier, k411, true, true},
        {"official, all: any terminal account", officielTerminalRef, k401, true, true},
        {"official, clear: not elsewhere", officielTerminalRef, k401, false, false},
        {"official, clear: its own personal accounts", officielTerminalRef,
         R("41110000001", "4111", true, true, false, false, true, true), false, true},
        {"official, all: not a parent", officielTerminalRef, k411, true, false},
        {"no ancestor: a terminal account", sansPere, k401, true, true},
        {"no ancestor: not a parent", sansPere, k411, true, false},
        {"strict base type: a parent not terminal in the reference", persoStrict, k411, false, false},
        {"strict base type: a personal account of a non-terminal parent", persoStrict, kSoeur, false, false},
        {"strict base type: a personal account of a terminal parent", persoStrict, kPersoDe401, true, true},
        {"strict base type: a terminal reference account", persoStrict, k401, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CandidatOffert(c.part, c.r, c.tous), c.offert) << c.cas;
    }
}

// Each row gives the boxes before, the facts about the account, and the boxes expected after one
// pass of the rule. The first four start from CasesInitiales, so they also check the opening
// state; the others start from a state written out in full to isolate one rule.
TEST(RemplacementCompte, TheBoxesFollowOneAnother)
{
    using C = TCasesRemplacement;
    // Efface, EffaceActif, Tous, TousActif, CreerPerso, CreerPersoActif, CompteActif
    const struct {
        const char* cas;
        C avant;
        // Use takes away the right to erase: with it set, both Efface and EffaceActif come out
        // false. In the rows built by CasesInitiales it repeats that call's third argument.
        bool utilise;
        // Set when the ordinary list is empty. Tous is then ticked and its box locked, so the user
        // cannot go back to a list with nothing in it.
        bool forces;
        // Matters together with estPere: under the ancestor, a new personal account stays possible
        // only if the account that goes was its last child.
        bool dernier;
        // True when the replacement chosen is the ancestor. If the account is not the last child,
        // CreerPerso is both unticked and locked, even though it was ticked before.
        bool estPere;
        C apres;
    } cases[] = {
        {"an unused personal account is erased",
         CasesInitiales(true, false, false),
         false,
         false,
         true,
         false,
         {true, true, false, false, false, false, false}},
        {"a used personal account cannot be erased",
         CasesInitiales(true, false, true),
         true,
         false,
         false,
         false,
         {false, false, false, true, false, true, true}},
        {"an unused reference account may be erased, unticked",
         CasesInitiales(false, true, false),
         false,
         false,
         false,
         false,
         {false, true, false, true, false, true, true}},
        {"a used account outside the reference: a new personal account",
         CasesInitiales(false, false, true),
         true,
         false,
         false,
         false,
         {false, false, false, true, true, true, true}},
        {"a new personal account ticked forbids erasing",
         {false, true, false, true, true, true, true},
         false,
         false,
         false,
         false,
         {false, false, false, true, true, true, true}},
        {"no new personal account under the ancestor unless last child",
         {false, true, false, true, true, true, true},
         true,
         false,
         false,
         true,
         {false, false, false, true, false, false, true}},
        {"under the ancestor as last child",
         {false, true, false, true, true, true, true},
         true,
         false,
         true,
         true,
         {false, false, false, true, true, true, true}},
        {"an empty ordinary list forces and locks every account",
         {false, true, false, true, false, true, true},
         true,
         true,
         false,
         false,
         {false, false, true, false, false, true, true}},
    };
    for (const auto& c : cases) {
        // Compares the seven boxes at once, so a rule that disturbs an unrelated box fails too.
        // For example, a ticked CreerPerso on an unused account turns EffaceActif from true to
        // false and leaves the other six as they were.
        EXPECT_EQ(RegleCases(c.avant, c.utilise, c.forces, c.dernier, c.estPere), c.apres) << c.cas;
    }
}

// Two conditions must hold together: the action is a deletion, and the account is personal or
// outside the reference. An account of the reference stays even when its deletion was asked for,
// and a replacement removes nothing, whatever the account.
TEST(RemplacementCompte, OnlyADeletedPersonalOrUnofficialAccountIsRemovedAfterItsMove)
{
    const struct {
        TTypeAction action;
        bool perso;
        bool reference;
        bool supprime;
    } cases[] = {
        {TTypeAction::taDeleteCompte, true, false, true},
        {TTypeAction::taDeleteCompte, false, false, true},
        {TTypeAction::taDeleteCompte, false, true, false},
        {TTypeAction::taReplaceCompte, true, false, false},
        {TTypeAction::taReplaceCompteSaisie, false, false, false},
    };
    for (const auto& c : cases) {
        // The printed action and flags identify the failing row, since these cases carry no name.
        EXPECT_EQ(SupprimeApresDeplacement(c.action, c.perso, c.reference), c.supprime)
            << static_cast<int>(c.action) << c.perso << c.reference;
    }
}

} // namespace
} // namespace ardela::accounting
