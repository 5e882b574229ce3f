/*
 * Gives report scripts their memory tables, string lists, value lists and a few functions of the
 * member base. RegisterAdaptateursScript adds a module factory, and building a TFunctions for an
 * engine registers the classes, methods and properties as callbacks. When a script uses one, the
 * callback receives an AppelScript, casts its instance to the matching adapter object, reads the
 * arguments by position and returns a value or a new script object. Faults are raised as EScript
 * with an execution or memory code. A field shares a liveness flag with its table, which lets it
 * outlive the table and still fail cleanly.
 */
#include "reports/script/adaptateurs_script.h"

#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/error_ardela.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/date_texts.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "reports/script/fonctions_etat.h"
#include "session/roles/role_comptable.h"

namespace ardela::reports {

namespace {

using foundation::Value;

// The cast is unchecked, so this belongs only in callbacks registered on TQDMemoryTable, where the
// instance is expected to be an ObjetTable.
ObjetTable& TableDe(AppelScript& a)
{
    return *static_cast<ObjetTable*>(a.Instance());
}

// Without a log manager the message is dropped and the script goes on.
void Journal(const std::string& message)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, message);
    }
}

// What "TStringList" names in a script: the class, whose Create makes a list.
class ObjetClasseListe : public ObjetScript {
public:
    const std::string& Classe() const override
    {
        static const std::string classe = "TStringListClass";
        return classe;
    }
};

// Unchecked cast, for callbacks registered on TStrings only. The instance behind TStringListClass
// is an ObjetClasseListe and must not come through here.
ObjetListe& ListeDe(AppelScript& a)
{
    return *static_cast<ObjetListe*>(a.Instance());
}

// Returns the line at the index held by the given argument, after the bounds check the index
// callbacks rely on. Indexes start at 0: with three lines, 2 is the last one accepted, while -1
// and 3 raise. The reference points into the vector, so it is valid only until the list next
// changes.
std::string& Ligne(AppelScript& a, std::size_t argument)
{
    auto& lignes = ListeDe(a).Lignes;
    const auto i = a.Entier(argument);
    if (i < 0 || static_cast<std::size_t>(i) >= lignes.size()) {
        throw EScript("Indice de liste hors limites (" + std::to_string(i) + ")", kErreurScriptExecution);
    }
    return lignes[static_cast<std::size_t>(i)];
}

// The name ends at the first equals sign. A line without one is all name, so callers that need a
// real pair must look for the sign themselves.
std::string Nom(const std::string& ligne)
{
    const auto egal = ligne.find('=');
    return egal == std::string::npos ? ligne : ligne.substr(0, egal);
}

// Cuts at the first equals sign only: "Taux=5=6" gives "5=6". A line without the sign gives an
// empty text, just as "Taux=" does.
std::string Valeur(const std::string& ligne)
{
    const auto egal = ligne.find('=');
    return egal == std::string::npos ? std::string() : ligne.substr(egal + 1);
}

// Past this many lines, or bytes, a script is looping on its list: the lists live outside the
// script's own memory budget.
constexpr std::size_t kLignesMax = 1000000;
// 64 shifted by 20 bits is 67,108,864 bytes.
constexpr std::size_t kOctetsMax = std::size_t{64} << 20;

// Methods are registered on TStrings while an ObjetListe reports the class TStringList, so calls
// on a list are resolved through the parent class declared here.
void EnregistreListes(TMoteurScript& Moteur)
{
    // Create sits on a class of its own because a script calls it on the name "TStringList" before
    // any list exists. TFunctions binds that name to an object of this class.
    Moteur.AjouteClasse("TStringListClass", "TObject");
    Moteur.AjouteMethode("TStringListClass", "function Create:TStringList",
                         [](AppelScript&) { return ResultatScript(std::make_unique<ObjetListe>()); });
    Moteur.AjouteClasse("TStrings", "TObject");
    Moteur.AjouteClasse("TStringList", "TStrings");
    Moteur.AjouteMethode("TStrings", "function Add(S:string):Integer", [](AppelScript& a) {
        ObjetListe& liste = ListeDe(a);
        std::string ligne = a.Texte(0);
        // Both limits are tested before anything changes, so a refused line leaves the list as it
        // was. With 67,108,860 bytes counted, a line of 4 bytes still fits and one of 5 is
        // refused.
        if (liste.Lignes.size() >= kLignesMax || liste.Octets + ligne.size() > kOctetsMax) {
            throw EScript("La liste dépasse la mémoire permise", kErreurScriptMemoire);
        }
        liste.Octets += ligne.size();
        liste.Lignes.push_back(std::move(ligne));
        // The result is the position of the new line: 0 for the first one added.
        return Value(static_cast<std::int64_t>(liste.Lignes.size() - 1));
    });
    Moteur.AjouteMethode("TStrings", "procedure Clear", [](AppelScript& a) {
        ListeDe(a).Lignes.clear();
        ListeDe(a).Octets = 0;
        return Value();
    });
    Moteur.AjouteMethode("TStrings", "procedure Delete(Index:Integer)", [](AppelScript& a) {
        auto& lignes = ListeDe(a).Lignes;
        // Called for its bounds check alone: erasing at an index outside the vector would be
        // undefined behaviour.
        Ligne(a, 0);
        lignes.erase(lignes.begin() + a.Entier(0));
        return Value();
    });
    Moteur.AjouteMethode("TStrings", "function Get(Index:Integer):string",
                         [](AppelScript& a) { return Value(Ligne(a, 0)); });
    Moteur.AjouteMethode("TStrings", "function Names(Index:Integer):string",
                         [](AppelScript& a) { return Value(Nom(Ligne(a, 0))); });
    Moteur.AjouteMethode("TStrings", "function ValueFromIndex(Index:Integer):string",
                         [](AppelScript& a) { return Value(Valeur(Ligne(a, 0))); });
    Moteur.AjouteMethode("TStrings", "function Values(Name:string):string", [](AppelScript& a) {
        const std::string nom = a.Texte(0);
        for (const std::string& ligne : ListeDe(a).Lignes) {
            // The sign is required because Nom returns a bare line whole, which could then match
            // by accident. The first match wins, whatever its case. An empty result means either
            // no such name or a name with an empty value.
            if (ligne.find('=') != std::string::npos && foundation::SameText(Nom(ligne), nom)) {
                return Value(Valeur(ligne));
            }
        }
        return Value(std::string());
    });
    // the first line whose value is exactly the text, case included
    Moteur.AjouteMethode("TStrings", "function NameFromValue(Value:string):string", [](AppelScript& a) {
        const std::string valeur = a.Texte(0);
        for (const std::string& ligne : ListeDe(a).Lignes) {
            // Without the test for the sign, a search for an empty text would stop at the first
            // bare line, whose value also reads as empty.
            if (ligne.find('=') != std::string::npos && Valeur(ligne) == valeur) {
                return Value(Nom(ligne));
            }
        }
        return Value(std::string());
    });
    Moteur.AjoutePropriete(
        "TStrings", "Count",
        [](AppelScript& a) { return Value(static_cast<std::int64_t>(ListeDe(a).Lignes.size())); }, nullptr);
    Moteur.AjoutePropriete(
        "TStrings", "Text",
        [](AppelScript& a) {
            std::string texte;
            for (const std::string& ligne : ListeDe(a).Lignes) {
                // Each line gets its CRLF, the last one included, so two lines give two line ends
                // and an empty list gives an empty text.
                texte += ligne + "\r\n";
            }
            return Value(texte);
        },
        nullptr);
}

ObjetListeValeurs& ValeursDe(AppelScript& a)
{
    return *static_cast<ObjetListeValeurs*>(a.Instance());
}

// Accepts 0 to Count() - 1 and raises otherwise. The narrowing to int comes after the check, when
// the index is known to fit.
int IndiceValeurs(AppelScript& a, std::size_t argument)
{
    const auto i = a.Entier(argument);
    if (i < 0 || i >= ValeursDe(a).Liste.Count()) {
        throw EScript("Indice de liste hors limites (" + std::to_string(i) + ")", kErreurScriptExecution);
    }
    return static_cast<int>(i);
}

void EnregistreListesValeurs(TMoteurScript& Moteur)
{
    Moteur.AjouteClasse("TVariantList", "TObject");
    Moteur.AjouteMethode(
        "TVariantList", "function Add(const Name:string; const Value:Variant):Integer;", [](AppelScript& a) {
            ObjetListeValeurs& valeurs = ValeursDe(a);
            std::string nom = a.Texte(0);
            const Value& valeur = a.Brut(1);
            // Text is counted by its length and any other kind as a flat 8 bytes: the name "Taux"
            // with a number counts 4 + 8 = 12. The size must be taken before the name is moved
            // into the list below.
            const std::size_t taille =
                nom.size() + (valeur.Kind() == foundation::ValueKind::Text ? valeur.ToText().size() : 8);
            if (valeurs.Liste.Count() >= static_cast<int>(kLignesMax) ||
                valeurs.Octets + taille > kOctetsMax) {
                throw EScript("La liste dépasse la mémoire permise", kErreurScriptMemoire);
            }
            valeurs.Octets += taille;
            return Value(static_cast<std::int64_t>(valeurs.Liste.Add(std::move(nom), valeur)));
        });
    Moteur.AjouteMethode("TVariantList", "procedure Clear;", [](AppelScript& a) {
        ValeursDe(a).Liste.Clear();
        ValeursDe(a).Octets = 0;
        return Value();
    });
    Moteur.AjouteMethode("TVariantList", "procedure Delete(Index: Integer);", [](AppelScript& a) {
        ValeursDe(a).Liste.Delete(IndiceValeurs(a, 0));
        return Value();
    });
    Moteur.AjouteMethode(
        "TVariantList", "function IndexOfValue(const Value:Variant):integer;", [](AppelScript& a) {
            return Value(static_cast<std::int64_t>(ValeursDe(a).Liste.IndexOfValue(a.Brut(0))));
        });
    Moteur.AjouteMethode("TVariantList", "function Names(Index:Integer):string",
                         [](AppelScript& a) { return Value(ValeursDe(a).Liste.Names(IndiceValeurs(a, 0))); });
    Moteur.AjouteMethode(
        "TVariantList", "function ValueFromIndex(Index:Integer):Variant",
        [](AppelScript& a) { return ValeursDe(a).Liste.ValueFromIndex(IndiceValeurs(a, 0)); });
    Moteur.AjouteMethode("TVariantList", "function Values(Name:string):Variant",
                         [](AppelScript& a) { return ValeursDe(a).Liste.Values(a.Texte(0)); });
    Moteur.AjoutePropriete(
        "TVariantList", "Count",
        [](AppelScript& a) { return Value(static_cast<std::int64_t>(ValeursDe(a).Liste.Count())); }, nullptr);
}

// The memory tables, their fields, string lists, and the functions of the base's own scripts.
class TFunctions : public ModuleScript {
public:
    // Registers everything on the given engine. The callbacks capture neither the module nor the
    // engine: they find their object through the AppelScript at each call.
    explicit TFunctions(TMoteurScript& Moteur)
    {
        EnregistreListes(Moteur);
        EnregistreListesValeurs(Moteur);
        Moteur.DefinitObjet("TStringList", classeListe_);
        Moteur.AjouteClasse("TBase", "TObject");
        Moteur.AjouteClasse("TkbmMemTable", "TObject");
        Moteur.AjouteClasse("TQDMemoryTable", "TkbmMemTable");
        Moteur.AjouteMethode("TQDMemoryTable", "procedure first;", [](AppelScript& a) {
            TableDe(a).Table().First();
            return Value();
        });
        Moteur.AjouteMethode("TQDMemoryTable", "procedure next;", [](AppelScript& a) {
            TableDe(a).Table().Next();
            return Value();
        });
        Moteur.AjouteMethode("TQDMemoryTable", "function eof:boolean;",
                             [](AppelScript& a) { return Value(TableDe(a).Table().Eof()); });
        Moteur.AjouteMethode(
            "TQDMemoryTable", "function FieldByName(fieldName:string):TField;", [](AppelScript& a) {
                ObjetTable& t = TableDe(a);
                const std::string nom = a.Texte(0);
                // The name is resolved to a column index once; the field object keeps the index,
                // and an unknown name raises here instead of at the first read.
                const int i = t.Table().FindField(nom);
                if (i < 0) {
                    throw EScript("Champ \"" + nom + "\" inconnu", kErreurScriptExecution);
                }
                // Each call makes a new field object, which borrows the table and shares its
                // liveness flag. It does not keep the table alive.
                return ResultatScript(std::make_unique<ObjetChamp>(t.Vivant(), t.Table(), i));
            });
        Moteur.AjouteClasse("TField", "TObject");
        // Captures nothing, so each getter below holds its own copy and can still run after this
        // constructor has returned.
        const auto valeur = [](AppelScript& a) -> const Value& {
            return static_cast<ObjetChamp*>(a.Instance())->Valeur();
        };
        const auto ignore = [](AppelScript&) { return ResultatScript(); };
        Moteur.AjoutePropriete(
            "TField", "AsString",
            [valeur](AppelScript& a) {
                // Null is tested first and reads as an empty text.
                const Value& v = valeur(a);
                return Value(v.IsNull() ? std::string() : v.ToText());
            },
            nullptr);
        // a text field holding "1 000 €" reads as 1000; writing is accepted and changes nothing
        for (const char* nom : {"AsCurrency", "AsFloat"}) {
            Moteur.AjoutePropriete(
                "TField", nom,
                [valeur](AppelScript& a) {
                    const Value& v = valeur(a);
                    // Null gives 0.0. Anything else goes through its text form, so numbers and
                    // formatted amounts take the same path, and a text that is not an amount gives
                    // the default Money.
                    return Value(
                        v.IsNull() ? 0.0
                                   : foundation::StrToMontantDef(v.ToText(), foundation::Money()).ToDouble());
                },
                ignore);
        }
        Moteur.AjouteFonction("function NowOutMillisec:TDateTime;", "ctDate", "",
                              [](AppelScript&) { return Value(foundation::MaintenantALaSeconde().Value()); });

        Moteur.AjouteMethode("TBase", "Procedure open;", [](AppelScript&) { return Value(); });
        Moteur.AjouteMethode("TBase", "Function TableCount(TableName:string):Integer;", [](AppelScript& a) {
            session::IBaseComptable& base = BaseDe(a);
            data::TSQLRest& rest = base.RestClient();
            // only a table of the model is counted: the name never reaches the SQL as typed
            const int index = rest.Model().GetTableIndex(a.Texte(0));
            if (index < 0) {
                throw EScript("TableCount : la table \"" + a.Texte(0) + "\" n'existe pas",
                              kErreurScriptExecution);
            }
            const auto n = rest.OneFieldValue(
                "SELECT COUNT(*) FROM " + rest.Model().Props(static_cast<std::size_t>(index)).SQLTableName());
            // A query that yields no value counts as 0.
            return Value(n ? n->ToInt64() : 0);
        });
        // Answers false at each call, so a script guarded by it runs every time. BaseDe is called
        // for its check alone: a wrong instance raises instead of getting an answer.
        Moteur.AjouteMethode("TBase", "Function ScriptAlreadyRun:boolean;", [](AppelScript& a) {
            BaseDe(a);
            return Value(false);
        });
        // Checks the instance and records nothing, whatever the argument, in line with
        // ScriptAlreadyRun answering false.
        Moteur.AjouteMethode("TBase", "Procedure ScriptStoreRun(run:boolean=true);", [](AppelScript& a) {
            BaseDe(a);
            return Value();
        });
        Moteur.AjouteClasse("TContexteUtilisateur", "TObject");
        Moteur.AjouteClasse("TContexteComptable", "TObject");
        // Registered so that a script can name it; the call does nothing.
        Moteur.AjouteFonction("Procedure InitialiseFormeNatureDon;", "Correction",
                              "Initialise Forme et Nature des dons", [](AppelScript&) { return Value(); });
        Moteur.AjouteFonction(
            "Procedure LogMessage(Mess:string);", "Debug", "Ecrit un message", [](AppelScript& a) {
                Journal("Log TFunctions.CallMethod de l'unité \"ScritBase\" : " + a.Texte(0));
                return Value();
            });
        Moteur.AjouteFonction("Function AnsiSameText(S1,S2:string):Boolean;", "", "", [](AppelScript& a) {
            return Value(foundation::SameText(a.Texte(0), a.Texte(1)));
        });
        // The return type is spelled out because the body only throws: it would otherwise be
        // deduced as void. The script's own message becomes the text of the EScript.
        Moteur.AjouteFonction(
            "Procedure RaiseException(Mess:string);", "", "",
            [](AppelScript& a) -> ResultatScript { throw EScript(a.Texte(0), kErreurScriptExecution); });
        // Raises EAbort and not EScript, so that a caller can tell a deliberate stop from a script
        // error.
        Moteur.AjouteFonction("Procedure Abort;", "", "",
                              [](AppelScript&) -> ResultatScript { throw foundation::EAbort(); });
    }

private:
    ObjetClasseListe classeListe_;

    // Returns the base behind the instance, provided that it is an ObjetBase and the very object
    // the engine holds under the global name "Base". Another ObjetBase is refused too. A null
    // instance makes the dynamic_cast yield null and ends in the same error.
    static session::IBaseComptable& BaseDe(AppelScript& a)
    {
        auto* base = dynamic_cast<ObjetBase*>(a.Instance());
        if (base == nullptr || a.Moteur().ObjetGlobal("Base") != base) {
            throw EScript("L'objet Base n'a pas été trouvé !", kErreurScriptExecution);
        }
        return base->Base();
    }
};

} // namespace

// Takes ownership of the table, which must not be null since it is moved to its first row at once.
// A script can therefore read fields without calling first. The flag is shared so that fields can
// still consult it once this object is gone.
ObjetTable::ObjetTable(std::unique_ptr<data::TQDMemoryTable> Table)
    : table_(std::move(Table)), vivant_(std::make_shared<bool>(true))
{
    table_->First();
}

// Lowers the flag that the fields still held by a script share; from then on their reads raise
// instead of following a dangling reference.
ObjetTable::~ObjetTable()
{
    *vivant_ = false;
}

const std::string& ObjetTable::Classe() const
{
    static const std::string classe = "TQDMemoryTable";
    return classe;
}

// DataSet is kept by reference and must be the one whose life the flag tracks; Index must come
// from a successful FindField on it.
ObjetChamp::ObjetChamp(std::shared_ptr<bool> Vivant, data::TQDCustomDataSet& DataSet, int Index)
    : vivant_(std::move(Vivant)), dataSet_(DataSet), index_(Index)
{}

const std::string& ObjetChamp::Classe() const
{
    static const std::string classe = "TField";
    return classe;
}

// The flag is tested before the data set is touched, since that reference may dangle after the
// table is freed. The cell is looked up at each call, not stored when the field was obtained.
const Value& ObjetChamp::Valeur() const
{
    if (!*vivant_) {
        throw EScript("Le champ appartient à une table déjà libérée", kErreurScriptExecution);
    }
    return dataSet_.Cell(index_);
}

const std::string& ObjetListe::Classe() const
{
    static const std::string classe = "TStringList";
    return classe;
}

const std::string& ObjetListeValeurs::Classe() const
{
    static const std::string classe = "TVariantList";
    return classe;
}

// Replaces the first line of that name, compared without regard to case, or appends one. The whole
// line is rewritten with the caller's spelling: "taux=5" given "Taux" and "7" becomes "Taux=7". A
// bare line "Taux" is not a match, so the pair is then added at the end.
void EcritValeurListe(ObjetListe& Liste, const std::string& NomLigne, const std::string& ValeurLigne)
{
    for (std::string& ligne : Liste.Lignes) {
        if (ligne.find('=') != std::string::npos && foundation::SameText(Nom(ligne), NomLigne)) {
            ligne = NomLigne + "=" + ValeurLigne;
            return;
        }
    }
    Liste.Lignes.push_back(NomLigne + "=" + ValeurLigne);
}

// Only the factory is stored here; each call to it builds a separate TFunctions for the engine it
// is given.
void RegisterAdaptateursScript()
{
    AjouteModuleScript("TFunctions",
                       [](TMoteurScript& Moteur) { return std::make_unique<TFunctions>(Moteur); });
}

} // namespace ardela::reports
