/*
 * Checks the text block that describes the running program and the open base for technical
 * support. The organisation's title and an extra fiscal year are stored first, then the base is
 * opened and the whole block is compared as one string, so the order of the lines and the blank
 * lines between them count as much as the values.
 */
#include "session/base/info_technique_base.h"

#include "base_comptable_fixture.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "foundation/platform/common_ardela.h"
#include "session/base/base_parts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

class InfoTechniqueBaseTest : public testing::BaseComptable {};

TEST_F(InfoTechniqueBaseTest, TheBlockNamesTheProgramTheBaseItsYearsAndTheOrganisation)
{
    data::TSQLConfig structure;
    structure.Name = "Structure.Titre";
    structure.ValueData.Document() = "Paroisse Saint-Lys";
    seed_->Add(structure);
    // added last, so that the first year is found by its number, not by the order of the rows
    data::TSQLExercices creation;
    // The year running from September 2022 to August 2023 takes the number 2023, that of its end,
    // as the expected block shows. It thus comes before 2024 and 2025 although it was stored last.
    creation.InitDefaut(foundation::EncodeDate(2022, 9, 1), foundation::EncodeDate(2023, 8, 31));
    creation.Intitule = "Exercice de création";
    seed_->Add(creation, true, true);
    auto& base = Ouvre();

    const std::string etoiles(74, '*');
    foundation::TEnvironnementInfo info;
    // Program, computer and address are read at run time, so the expected text holds on whichever
    // machine runs the test.
    foundation::GetEnvironnementInfo(info);
    const std::string attendu = "\r\n\r\n" + etoiles + "\r\nLogiciel : " + info.LogicielNom +
                                "\r\nVersion : " + info.LogicielVersion +
                                "\r\nNom executable : " + info.Executable +
                                "\r\nNon ordinateur : " + info.OrdinateurNom +
                                "\r\nIP : " + info.OrdinateurIP + "\r\n\r\nBase : " + base.Caption() +
                                "\r\nExercice courant : Exercice 2024\r\nSecteur courant : Unique\r\n"
                                "Premier exercice de la base : 2023 - Exercice de création\r\n"
                                "Dernier exercice de la base : 2025 - Exercice 2025\r\n\r\n\r\n"
                                "Structure : Paroisse Saint-Lys\r\n" +
                                etoiles;
    EXPECT_EQ(InfoTechniqueBase(base), attendu);
    EXPECT_FALSE(base.Caption().empty());
}

} // namespace
} // namespace ardela::session
