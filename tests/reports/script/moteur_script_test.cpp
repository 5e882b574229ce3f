/*
 * These tests run Lua scripts through TMoteurScript and check how it fails as much as what it
 * returns. The program lends objects and functions to an engine, a script runs through Execute or
 * Evalue, and a refused script surfaces as an EScript carrying a code and a French message. The
 * layer is registered and the standard modules loaded before a script uses the functions they
 * bring. Globals set by one call stay visible to later calls on the same engine, which the
 * freed-object test depends on.
 */
#include "reports/script/moteur_script.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/error_ardela.h"
#include "reports/registration.h"
#include "reports/script/adaptateurs_script.h"
#include "reports/script/fonctions_etat.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::reports {
namespace {

struct Hostile {
    const char* nom;
    const char* script;
    int code;
    const char* message; // a part of the message
};

// Each hostile script is stopped with a clear error and the engine stays usable.
TEST(MoteurScript, HostileScriptsAreStoppedWithAClearError)
{
    RegisterReportsLayer();
    // The recursion case adds 1 after the call, so it is no tail call and each level keeps its
    // frame until memory runs out. A plain "return f()" would loop without growing and meet the
    // time limit instead.
    const Hostile cases[] = {
        {"endless loop", "while true do end", kErreurScriptDuree, "durée maximale"},
        {"endless recursion", "local function f() return f() + 1 end f()", kErreurScriptMemoire, "mémoire"},
        {"huge text", "local s = string.rep('x', 1 << 30)", kErreurScriptMemoire, "mémoire"},
        {"growing table", "local t = {} for i = 1, 1e9 do t[i] = i end", kErreurScriptMemoire, "mémoire"},
        {"a text grown outside the script",
         "local s = string.rep('a', 4096) for i = 1, 30 do s = StringReplace(s, 'a', 'aa') end",
         kErreurScriptMemoire, "mémoire"},
        {"a list grown outside the script",
         "local l = TStringList.Create() local s = string.rep('x', 1 << 20) for i = 1, 100 do l.Add(s) end",
         kErreurScriptMemoire, "mémoire"},
        {"file outside the store", "io.open('/etc/passwd')", kErreurScriptExecution, "io"},
        {"a process", "os.execute('touch /tmp/x')", kErreurScriptExecution, "os"},
        {"code loaded at run time", "load('return 1')()", kErreurScriptExecution, "load"},
        {"a file as code", "dofile('/etc/passwd')", kErreurScriptExecution, "dofile"},
        {"raw SQL", "Base.ExecSQL('DELETE FROM Personne')", kErreurScriptExecution, "ExecSQL"},
        {"a wrong type", "DonneMois({})", kErreurScriptExecution, "valeur non transmissible"},
        {"a text for a number", "DonneMois('douze')", kErreurScriptExecution, "nombre entier"},
        {"freeing the program's object", "Base.free()", kErreurScriptExecution, "appartient au programme"},
        {"a syntax error", "if then", kErreurScriptSyntaxe, "syntaxe"},
        {"bytecode", "\x1bLua", kErreurScriptSyntaxe, "syntaxe"},
        {"the script's own error", "RaiseException('Compte absent')", kErreurScriptExecution,
         "Compte absent"},
    };
    // The fake and its wrapper are declared outside the loop, so they outlive every engine that is
    // lent the "Base" object.
    session::testing::RoleFake fake;
    ObjetBase base(fake);
    for (const Hostile& c : cases) {
        // The limits are 300 ms and 8 MiB. The StringReplace case starts at 4096 bytes and doubles
        // on each pass, so the text alone reaches 8 MiB after 11 of its 30 passes.
        TMoteurScript moteur({std::chrono::milliseconds(300), std::size_t{8} << 20});
        moteur.ChargeModulesStandard();
        moteur.DefinitObjet("Base", base);
        try {
            moteur.Execute(c.script, "essai");
            ADD_FAILURE() << c.nom << " ran";
        } catch (const EScript& e) {
            EXPECT_EQ(e.code(), c.code) << c.nom << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.nom << ": " << e.what();
        }
        // The same engine is asked again after the failure, so an exhausted time or memory budget
        // must not carry over to the next call.
        EXPECT_EQ(moteur.Evalue("1 + 1").ToInt64(), 2) << c.nom;
    }
}

TEST(MoteurScript, AbortStopsTheScriptWithoutAMessage)
{
    RegisterReportsLayer();
    TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    EXPECT_THROW(moteur.Execute("Abort()", "essai"), foundation::EAbort);
}

// An object the script owns can be freed once; any later use fails the call, not the program.
TEST(MoteurScript, AFreedObjectFailsItsLaterUses)
{
    RegisterReportsLayer();
    TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    // The function hands its table over in a unique_ptr, which makes the script the owner and lets
    // it call free(). The "Base" object of the hostile cases is only lent, and freeing it is
    // refused.
    moteur.AjouteFonction("function Table:TQDMemoryTable", "", "", [](AppelScript&) {
        auto table = std::make_unique<data::TQDMemoryTable>();
        table->AddFieldDef("Montant", data::TFieldType::ftString, 20);
        table->Open();
        table->Append();
        table->SetFieldValue("Montant", foundation::Value("1 000 €"));
        table->Post();
        return ResultatScript(std::make_unique<ObjetTable>(std::move(table)));
    });
    // The names t, f and m are deliberately not local: as globals they survive this Execute and
    // can be read by the calls below.
    moteur.Execute("t = Table() f = t.FieldByName('Montant') m = f.AsCurrency f.AsFloat = 5", "essai");
    EXPECT_DOUBLE_EQ(moteur.Evalue("m").ToDouble(), 1000);
    EXPECT_DOUBLE_EQ(moteur.Evalue("f.AsFloat").ToDouble(), 1000); // the write changed nothing
    moteur.Execute("t.free()", "essai");
    // The field f was obtained from t before the free, so it must fail along with its table rather
    // than reach into released memory.
    for (const char* usage : {"t.free()", "t.eof()", "f.AsCurrency"}) {
        try {
            moteur.Evalue(usage);
            ADD_FAILURE() << usage << " ran";
        } catch (const EScript& e) {
            EXPECT_EQ(e.code(), kErreurScriptExecution) << usage;
        }
    }
}

TEST(MoteurScript, FunctionsNeedingTheBaseSayWhenTheScriptHasNone)
{
    RegisterReportsLayer();
    TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    try {
        moteur.Evalue("AnneeExercice()");
        ADD_FAILURE();
    } catch (const EScript& e) {
        EXPECT_NE(std::string(e.what()).find("L'objet base déclaré dans le script ne semble pas valide"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace ardela::reports
