/*
 * Checks a configuration object that loads itself from a JSON file and writes itself back. Cree
 * takes the program arguments, finds the file name in them or falls back to config.json, and reads
 * the file over the defaults. Small subclasses declare their members once, and that declaration
 * drives both reading and writing. The fixture points ARDELA_HOME at a temporary folder before the
 * program folders are initialised, so relative names land there.
 */
#include "foundation/serialisation/config_custom_mini.h"

#include "foundation/platform/program_folders.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

// The ordinals 0 to 2 follow the order of the names given to ARDELA_ENUM_INFO, so a new member has
// to be added in both places.
enum class TModeSauvegarde { msAucune, msLocale, msServeur };
// Must return the highest enumerator, and so has to change when a member is appended.
constexpr TModeSauvegarde LastMember(TModeSauvegarde)
{
    return TModeSauvegarde::msServeur;
}
ARDELA_ENUM_INFO(TModeSauvegarde, "msAucune", "msLocale", "msServeur");
using TModesSauvegarde = EnumSet<TModeSauvegarde>;

class TConfigTest : public TConfigCustomMini {
    ARDELA_PERSISTENT(TConfigTest, TConfigCustomMini)
public:
    // Trace and Modes are not set here and keep their initialisers. Mode moves from msAucune to
    // msLocale, which is the value a new file shows.
    void DefaultValue() override
    {
        Serveur = "localhost";
        Port = 8087;
        Mode = TModeSauvegarde::msLocale;
    }

    std::string Serveur;
    std::int64_t Port = 0;
    bool Trace = false;
    TModeSauvegarde Mode = TModeSauvegarde::msAucune;
    TModesSauvegarde Modes;
};

ARDELA_DEFINE_PERSISTENT(TConfigTest)
{
    c.Add("Serveur", &TConfigTest::Serveur);
    c.Add("Port", &TConfigTest::Port);
    // A declared default keeps the member out of the file while it holds that value. Port has
    // none, so it is written even when it equals what DefaultValue gave it.
    c.Add("Trace", &TConfigTest::Trace).Default(false);
    c.Add("Mode", &TConfigTest::Mode);
    c.Add("Modes", &TConfigTest::Modes);
}

// A configuration with a part of its own, whose members are written inside it.
class TSauvegardeTest : public Persistent {
    ARDELA_PERSISTENT(TSauvegardeTest, Persistent)
public:
    TModeSauvegarde Mode = TModeSauvegarde::msServeur;
};

ARDELA_DEFINE_PERSISTENT(TSauvegardeTest)
{
    c.Add("Mode", &TSauvegardeTest::Mode);
}

class TConfigImbriquee : public TConfigCustomMini {
    ARDELA_PERSISTENT(TConfigImbriquee, TConfigCustomMini)
public:
    TSauvegardeTest Sauvegarde;
};

ARDELA_DEFINE_PERSISTENT(TConfigImbriquee)
{
    c.Add("Sauvegarde", &TConfigImbriquee::Sauvegarde);
}

class ConfigCustomMini : public ::testing::Test {
protected:
    // Members are built before this body runs, so ARDELA_HOME is already set here; the destructor
    // body likewise runs before it is restored.
    ConfigCustomMini() { InitialiseDossiersProgramme(); }
    ~ConfigCustomMini() override { FinaliseDossiersProgramme(); }

    std::string Beside(const std::string& name) const { return temp_.str() + "/" + name; }

    testing::TempFolder temp_;
    // Must stay below temp_, whose path it reads while being initialised.
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
};

TEST_F(ConfigCustomMini, AMissingFileGetsTheDefaults)
{
    const auto config = TConfigCustomMini::Cree<TConfigTest>({"ardela"});
    EXPECT_EQ(config->FileName(), Beside("config.json"));
    EXPECT_EQ(config->Port, 8087);
    // The configuration is still alive at this point, so Cree itself wrote the file.
    const nlohmann::json written = LireFichierJson(Beside("config.json"));
    EXPECT_EQ(written,
              nlohmann::json::parse(R"({"Serveur":"localhost","Port":8087,"Mode":"msLocale","Modes":[]})"))
        << "a property at its declared default is left out";
}

TEST_F(ConfigCustomMini, ReadsWhatIsThereAndIgnoresTheRest)
{
    // "serveur" differs in case from the declared name, and "Disparu" matches no member.
    temp_.Write("mine.json", R"(// réglages
{ "serveur": "srv.example", "Mode": "msServeur", "Modes": ["msAucune", "msServeur"],
  /* ancien */ "Disparu": 12, "Trace": true })");
    const auto config = TConfigCustomMini::Cree<TConfigTest>({"ardela", "--config=mine.json"});
    EXPECT_EQ(config->FileName(), Beside("mine.json"));
    EXPECT_EQ(config->Serveur, "srv.example");
    EXPECT_EQ(config->Port, 8087) << "a member that is absent keeps its default";
    EXPECT_EQ(config->Mode, TModeSauvegarde::msServeur);
    EXPECT_TRUE(config->Modes.Contains(TModeSauvegarde::msServeur));
    EXPECT_FALSE(config->Modes.Contains(TModeSauvegarde::msLocale));
    EXPECT_TRUE(config->Trace);
}

TEST_F(ConfigCustomMini, RefusesAMemberOfTheWrongKind)
{
    for (const char* content :
         {R"({"Port": "huit"})", R"({"Mode": "msNulle"})", R"({"Trace": 1})", "[1]", "{",
          // an ordinal out of the enumeration shifted the set's mask by it
          R"({"Modes": [70]})", R"({"Modes": [-1]})"}) {
        temp_.Write("bad.json", content);
        EXPECT_THROW(TConfigCustomMini::Cree<TConfigTest>({"ardela", "-config", Beside("bad.json")}), EConfig)
            << content;
    }
}

TEST_F(ConfigCustomMini, RefusesValuesNestedTooDeep)
{
    // The arrays sit under an unknown member, so the depth limit holds for ignored values too.
    const std::string deep = std::string(101, '[') + std::string(101, ']');
    temp_.Write("deep.json", R"({"Disparu": )" + deep + "}");
    try {
        TConfigCustomMini::Cree<TConfigTest>({"ardela", "-config", Beside("deep.json")});
        FAIL();
    } catch (const EConfig& e) {
        EXPECT_STREQ(e.what(), ("Fichier de configuration " + Beside("deep.json") +
                                " invalide : valeurs imbriquées trop profondément")
                                   .c_str());
    }
    // Dropping the first and last of the 202 characters leaves 100 arrays inside the object, which
    // is accepted, where 101 were refused.
    temp_.Write("deep.json", R"({"Disparu": )" + deep.substr(1, 200) + "}");
    EXPECT_NO_THROW(TConfigCustomMini::Cree<TConfigTest>({"ardela", "-config", Beside("deep.json")}));
}

TEST_F(ConfigCustomMini, AutoSaveWritesTheSubclassPropertiesAtTheEnd)
{
    {
        // The inner scope ends the configuration's life before the file is read again. Nothing
        // calls SaveToFile, so 443 can reach the disk only through auto-save.
        const auto config = TConfigCustomMini::Cree<TConfigTest>({"ardela", "/config", "auto.json"});
        config->SetAutoSave(true);
        config->Port = 443;
        config->Modes = TModesSauvegarde{TModeSauvegarde::msLocale};
    }
    const auto reread = TConfigCustomMini::Cree<TConfigTest>({"ardela", "--config", "auto.json"});
    EXPECT_EQ(reread->Port, 443);
    EXPECT_TRUE(reread->Modes.Contains(TModeSauvegarde::msLocale));
}

TEST_F(ConfigCustomMini, EnumerationsAndSetsCarryTheListOfTheirNames)
{
    {
        const auto config = TConfigCustomMini::Cree<TConfigTest>({"ardela"});
        config->Modes = TModesSauvegarde{TModeSauvegarde::msAucune, TModeSauvegarde::msServeur};
        config->SaveToFile();
    }
    // Compared as text, since a JSON comparison would lose the trailing name lists. For a set, the
    // list follows the closing bracket.
    EXPECT_EQ(testing::TempFolder::Read(Beside("config.json")), R"({
  "Serveur": "localhost",
  "Port": 8087,
  "Mode": "msLocale", // msAucune, msLocale, msServeur
  "Modes": [
    "msAucune",
    "msServeur"
  ] // msAucune, msLocale, msServeur
}
)");
    // Reads back a file that holds the comments the writer added.
    const auto reread = TConfigCustomMini::Cree<TConfigTest>({"ardela"});
    EXPECT_EQ(reread->Mode, TModeSauvegarde::msLocale);
    EXPECT_TRUE(reread->Modes.Contains(TModeSauvegarde::msServeur));
    EXPECT_FALSE(reread->Modes.Contains(TModeSauvegarde::msLocale));

    // The file does not exist yet, so Cree writes it. The nested Mode has no declared default and
    // therefore appears.
    const auto nested = TConfigCustomMini::Cree<TConfigImbriquee>({"ardela", "--config=imbriquee.json"});
    EXPECT_EQ(testing::TempFolder::Read(Beside("imbriquee.json")), R"({
  "Sauvegarde": {
    "Mode": "msServeur" // msAucune, msLocale, msServeur
  }
}
)");
}

TEST(ConfigOption, IsReadInItsThreeSpellings)
{
    // An argument that is not the option is skipped, and an empty name tells the caller that no
    // file was given.
    EXPECT_EQ(TConfigCustomMini::NomFichierOption({"ardela", "Debug"}), "");
    EXPECT_EQ(TConfigCustomMini::NomFichierOption({"ardela", "-config", "/etc/a.json"}), "/etc/a.json");
    EXPECT_EQ(TConfigCustomMini::NomFichierOption({"ardela", "--config=/etc/b.json"}), "/etc/b.json");
    EXPECT_EQ(TConfigCustomMini::NomFichierOption({"ardela", "/config", "/etc/c d.json", "-f", "x"}),
              "/etc/c d.json");
}

} // namespace
} // namespace ardela::foundation
