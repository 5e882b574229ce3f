/*
 * Checks that nested wait-cursor calls reach the hook only when the level leaves zero and when it
 * returns there. The fixture records the hook's calls, true for shown and false for restored.
 */
#include "foundation/work/curseur_attente.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ardela::foundation {
namespace {

class CurseurAttenteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurseurAttenteHook([this](bool attente) { changes_.push_back(attente); });
    }
    void TearDown() override
    {
        // The level lives outside the fixture, so a test that stops halfway must not leave it
        // raised for the next one.
        while (NiveauCurseurAttente() > 0) {
            FinCurseurAttente();
        }
        // The hook captures this fixture and must be gone before the fixture is destroyed.
        SetCurseurAttenteHook({});
    }

    std::vector<bool> changes_;
};

TEST_F(CurseurAttenteTest, OnlyTheOutermostCallShowsAndRestores)
{
    for (int i = 0; i < 3; ++i) {
        DebutCurseurAttente();
    }
    EXPECT_EQ(changes_, (std::vector<bool>{true}));
    FinCurseurAttente();
    FinCurseurAttente();
    EXPECT_EQ(changes_, (std::vector<bool>{true}));
    FinCurseurAttente();
    EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
    FinCurseurAttente(); // one end too many does nothing
    EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
    EXPECT_EQ(NiveauCurseurAttente(), 0);
}

TEST_F(CurseurAttenteTest, ScopeEndsTheCursorOnException)
{
    try {
        // Unwinding destroys the scope object before the handler runs, which ends the cursor.
        TCurseurAttente attente;
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace ardela::foundation
