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

ObjetTable& TableDe(AppelScript& a)
{
    return *static_cast<ObjetTable*>(a.Instance());
}

void Journal(const std::string& message)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, message);
    }
}

// The memory tables, their fields, and the functions of the base's own scripts.
class TFunctions : public ModuleScript {
public:
    explicit TFunctions(TMoteurScript& Moteur)
    {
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
                const int i = t.Table().FindField(nom);
                if (i < 0) {
                    throw EScript("Champ \"" + nom + "\" inconnu", kErreurScriptExecution);
                }
                return ResultatScript(std::make_unique<ObjetChamp>(t.Vivant(), t.Table(), i));
            });
        Moteur.AjouteClasse("TField", "TObject");
        const auto valeur = [](AppelScript& a) -> const Value& {
            return static_cast<ObjetChamp*>(a.Instance())->Valeur();
        };
        const auto ignore = [](AppelScript&) { return ResultatScript(); };
        Moteur.AjoutePropriete(
            "TField", "AsString",
            [valeur](AppelScript& a) {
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
            return Value(n ? n->ToInt64() : 0);
        });
        Moteur.AjouteMethode("TBase", "Function ScriptAlreadyRun:boolean;", [](AppelScript& a) {
            BaseDe(a);
            return Value(false);
        });
        Moteur.AjouteMethode("TBase", "Procedure ScriptStoreRun(run:boolean=true);", [](AppelScript& a) {
            BaseDe(a);
            return Value();
        });
        Moteur.AjouteClasse("TContexteUtilisateur", "TObject");
        Moteur.AjouteClasse("TContexteComptable", "TObject");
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
        Moteur.AjouteFonction(
            "Procedure RaiseException(Mess:string);", "", "",
            [](AppelScript& a) -> ResultatScript { throw EScript(a.Texte(0), kErreurScriptExecution); });
        Moteur.AjouteFonction("Procedure Abort;", "", "",
                              [](AppelScript&) -> ResultatScript { throw foundation::EAbort(); });
    }

private:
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

ObjetTable::ObjetTable(std::unique_ptr<data::TQDMemoryTable> Table)
    : table_(std::move(Table)), vivant_(std::make_shared<bool>(true))
{
    table_->First();
}

ObjetTable::~ObjetTable()
{
    *vivant_ = false;
}

const std::string& ObjetTable::Classe() const
{
    static const std::string classe = "TQDMemoryTable";
    return classe;
}

ObjetChamp::ObjetChamp(std::shared_ptr<bool> Vivant, data::TQDCustomDataSet& DataSet, int Index)
    : vivant_(std::move(Vivant)), dataSet_(DataSet), index_(Index)
{}

const std::string& ObjetChamp::Classe() const
{
    static const std::string classe = "TField";
    return classe;
}

const Value& ObjetChamp::Valeur() const
{
    if (!*vivant_) {
        throw EScript("Le champ appartient à une table déjà libérée", kErreurScriptExecution);
    }
    return dataSet_.Cell(index_);
}

void RegisterAdaptateursScript()
{
    AjouteModuleScript("TFunctions",
                       [](TMoteurScript& Moteur) { return std::make_unique<TFunctions>(Moteur); });
}

} // namespace ardela::reports
