#pragma once

#include "data/orm/sql_record.h"
#include "foundation/errors/error.h"
#include "session/reference/reference_tables.h"
#include "session/reference/table_format.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDConnection;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

// An error of the reference-base cache.
class ESettingBase : public foundation::Error {
public:
    using Error::Error;
};

// How a field shows in the GDPR display table.
struct TRGPDAffichage {
    bool IsObligatoire = false;
    bool IsNominative = false;
};

// The reference base as one open base reads it: the tables that screens and engines read again
// and again, cached in memory for the whole session. Rows of the base type and generic rows (a
// type of 0 or null) are read together, generic rows first, so that the base type's row is
// applied last. Main thread only.
class TSettingBase {
public:
    // `ConnectionBP` is the reference base (its holder keeps it as long as this object);
    // `ConnectionBaseClient` the member base. The communes' copy is kept in "Data/Commune.csv"
    // of `dossierUserData`; without a folder, the communes are read from the reference base.
    TSettingBase(data::TQDConnection& ConnectionBP, std::int32_t AnneeExerciceComptable, int IdTypeBase,
                 data::TQDConnection& ConnectionBaseClient, std::string dossierUserData);
    ~TSettingBase();
    TSettingBase(const TSettingBase&) = delete;
    TSettingBase& operator=(const TSettingBase&) = delete;

    // Loads the communes (once), the screen settings (every time), the field labels (once),
    // resets the constant series and builds the GDPR display table (once).
    void InitTablesMemoires(foundation::TProgress* progress);

    // Applies the cached screen settings of that screen (default: the form's name) to the form.
    void InitEcran(IEcranParametrable& ecran, const std::string& nomEcran = {});
    // The screen settings as cached, in the order they are applied.
    const std::vector<TSQLParametre>& Parametres() const { return fParametre; }
    // The value of the first setting of that screen and object (case ignored); empty when none.
    std::string GetParametreValeur(const std::string& nomEcran, const std::string& nomObjet) const;
    // Line `index` (0 to 2) of the names of the analytic charts; "Erreur" when there is none.
    std::string getLABEL_PLAN_ANALYTIQUES(int index) const;

    // The field label of a table's field (case ignored), placeholders replaced; none when the
    // field has no label, which hides it.
    std::optional<std::string> GetDisplayLabel(const std::string& nomTable, const std::string& fieldName);
    // Every labelled field of the table: field name = label.
    void GetFieldDisplayName(const std::string& nomTable, std::map<std::string, std::string>& liste);
    // The merged table formats: the reference rows with the base type's overrides, then the
    // open base's user-defined rows, sorted on their key. Loaded on first use.
    const std::vector<TSQLMemTableFormat>& TableFormats();
    // A label with the chart names and the fiscal years written in (case ignored).
    std::string RemplaceMarqueurs(const std::string& libelle) const;

    // "L" + the name of the report that is the default of that document kind; empty when none.
    std::string GetEtatDefaut(std::int32_t kind);
    // The reports of the fiscal archive.
    std::vector<std::unique_ptr<data::TSQLRecord>> GetEtatsArchiveFiscale();

    // The cached charts and lists, loaded on first use.
    data::TQDMemoryTable& PlanOfficiel();
    data::TQDMemoryTable& PlanInterne();
    data::TQDMemoryTable& PlanSimple();
    data::TQDMemoryTable& Devises();
    data::TQDMemoryTable& TestGeneration();
    // The same rows as records.
    const std::vector<std::unique_ptr<data::TSQLRecord>>& VueTestGeneration();
    // The communes; none until InitTablesMemoires has read them.
    data::TQDMemoryTable* CodePostal() const { return fCodePostal.get(); }
    data::TQDMemoryTable* Ville() const { return fVille.get(); }

    // The root of the internal-transfer accounts.
    std::string RacineVirementInterne() const;
    // The numbers of the base type's official chart, else of the generic one.
    void NumeroPlanOfficiel(std::vector<std::string>& liste, bool terminalSeulement);

    // Constant series (built on first use).
    std::unique_ptr<data::TQDMemoryTable> GetConstanteDataSet(int serie);
    void GetConstanteSerieListNameValue(int serie, std::vector<std::string>& liste);
    void GetConstanteSerieListObject(int serie, TListeObjets& liste);
    std::string GetConstanteSerieTexte(int serie, const std::string& valeur);
    std::string GetConstanteSerieTexte(int serie, std::int64_t valeur);
    // 0 when the name is not in the series.
    std::int64_t GetConstanteSerieValeur(int serie, const std::string& constante);

    // The GDPR display flags by "category-field" in lower case (built on first use).
    const std::map<std::string, TRGPDAffichage>& GetRGPDDonneeAffichage();

    // The reference base's rows of the table (of the base type; with the generic ones when
    // asked) into the member base's table of that name (default: the same), emptied first when
    // asked, as one change: a failure leaves the member table as it was and is raised.
    void ImportTable(const std::string& FromTable, const std::string& ToTable, bool avecGeneriques,
                     bool videAvant);

    int IdTypeBase() const { return fIdTypeBase; }
    std::int32_t AnneeExerciceComptable() const { return fAnneeExerciceComptable; }

private:
    struct TSerie {
        TListeObjets objets;                // text with its value
        std::vector<std::string> nomValeur; // string value "=" text
        TListeObjets constantes;            // constant name with its value
        bool idTexte = false;
        std::vector<std::pair<foundation::Value, std::string>> lignes; // id, value
    };

    void InitTablesCodepostalVille();
    void InitParametre();
    void InitTableFormat();
    void InitSeries();
    TSerie& Serie(int serie);
    void InitSerieConstante(int serie, TSerie& cible);
    data::TQDMemoryTable& Cache(std::unique_ptr<data::TQDMemoryTable>& table, const std::string& nomTable,
                                bool avecGeneriques);
    std::string ConditionTypeBase(bool avecGeneriques) const;

    data::TQDConnection& FConnectionBPServeur;
    data::TQDConnection& FConnectionBaseClientServeur;
    int fIdTypeBase;
    std::int32_t fAnneeExerciceComptable;
    std::string dossierUserData_;
    std::vector<TSQLParametre> fParametre;
    std::vector<TSQLMemTableFormat> fTableFormat; // sorted on NomTableFieldName
    bool tableFormatCharge_ = false;
    std::optional<std::map<std::string, TRGPDAffichage>> fRGPDDonneeAffichage;
    std::unique_ptr<data::TQDMemoryTable> fCodePostal;
    std::unique_ptr<data::TQDMemoryTable> fVille;
    std::vector<std::optional<TSerie>> fArrayConstante;
    std::unique_ptr<data::TQDMemoryTable> FPlanOfficiel;
    std::unique_ptr<data::TQDMemoryTable> FPlanOfficielDefaut;
    std::unique_ptr<data::TQDMemoryTable> FPlanInteger;
    std::unique_ptr<data::TQDMemoryTable> FPlanSimple;
    std::unique_ptr<data::TQDMemoryTable> FDevises;
    std::unique_ptr<data::TQDMemoryTable> FTestGeneration;
    std::optional<std::vector<std::unique_ptr<data::TSQLRecord>>> FVueTestGeneration;
};

} // namespace ardela::session
