/*
 * Reads the export catalogue and decides who may export an entry. Catalogue loads the text from
 * the reference base and parses it, LoadFromBF picks one section, and ReadFromBF fills the fields
 * with a default for each missing key. The instance CanExport passes these fields and the current
 * user's rights to the static one, which holds the whole rule. GetVueTable uses the same loading
 * to turn a view into its table names.
 */
#include "ui/lists/info_table.h"

#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/text_extract.h"
#include "foundation/text/trim.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/reference_tables.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <utility>

namespace ardela::ui {

namespace {

constexpr const char* kCatalogue = "InfoTable.ini";
constexpr const char* kBom = "\xEF\xBB\xBF";

} // namespace

TInfoTable::TInfoTable(session::IBaseComptable* ABase, std::string AId) : FBase(ABase), Fid(std::move(AId)) {}

foundation::TBloqueFile TInfoTable::Catalogue(session::IBaseComptable& ABase)
{
    std::string texte = session::TSQLFichierTexteBP::GetFileContent(ABase.RestBaseParametrage(), kCatalogue,
                                                                    ABase.TypeBaseNum())
                            .value_or(std::string());
    // The mark is three bytes long and would otherwise stay in front of the first line and be
    // parsed as part of it.
    if (texte.starts_with(kBom)) {
        texte.erase(0, 3);
    }
    if (!foundation::IsValidUtf8(texte)) {
        throw foundation::Error(std::string("Le fichier ") + kCatalogue + " n'est pas un texte UTF-8");
    }
    return foundation::TBloqueFile::CreateFromStr(texte);
}

std::unique_ptr<TInfoTable> TInfoTable::LoadFromBF(session::IBaseComptable& ABase, const std::string& AId)
{
    return LoadFromBF(&ABase, Catalogue(ABase), AId);
}

std::unique_ptr<TInfoTable> TInfoTable::LoadFromBF(session::IBaseComptable* ABase,
                                                   const foundation::TBloqueFile& bf, const std::string& AId)
{
    // This test is what makes an unknown entry come back as null: ReadFromBF would accept the
    // missing section and fill the entry with defaults.
    if (!bf.SectionExists(AId)) {
        return nullptr;
    }
    auto entree = std::make_unique<TInfoTable>(ABase, AId);
    entree->ReadFromBF(bf);
    return entree;
}

void TInfoTable::ReadFromBF(const foundation::TBloqueFile& bf)
{
    // An entry without a name shows its section name. The type is lower-cased here because
    // GetVueTable compares it with "vue" exactly.
    FNom = bf.ReadString(Fid, "nom", Fid);
    FTableType = foundation::Minuscule(bf.ReadString(Fid, "type", ""));
    Fcomment = bf.ReadString(Fid, "comment", "");
    FRelation = bf.ReadString(Fid, "relation", "");
    // a flag outside the sixteen bits is no right the catalogue may ask: it refuses like 16
    const int droit = bf.ReadInteger(Fid, "droit", 0);
    // The range is tested before the cast because the cast alone would wrap: 65536 would become 0,
    // an entry that asks for no right at all.
    Fdroit = droit >= 0 && droit <= 0xFFFF ? static_cast<std::uint16_t>(droit) : std::uint16_t{16};
    FTables = bf.ReadString(Fid, "tables", "");
    FTypeBase = bf.ReadInteger(Fid, "BaseSpecifique", -1);
}

// Writes the values as read, not the original text: a type "VUE" is saved as "vue", and a right of
// -1 as 16.
void TInfoTable::SaveToBF(foundation::TBloqueFile& bf) const
{
    bf.WriteString(Fid, "nom", FNom);
    bf.WriteString(Fid, "type", FTableType);
    bf.WriteString(Fid, "comment", Fcomment);
    bf.WriteString(Fid, "relation", FRelation);
    bf.WriteInteger(Fid, "droit", Fdroit);
    bf.WriteString(Fid, "tables", FTables);
    bf.WriteInteger(Fid, "BaseSpecifique", FTypeBase);
}

bool TInfoTable::CanExport() const
{
    return FBase != nullptr &&
           CanExport(FBase->ContexteUtilisateur().Droits(), Fdroit, FTypeBase, FBase->TypeBaseNum());
}

bool TInfoTable::CanExport(const data::TSQLDroitsSecteur& droits, std::uint16_t Droit, int TypeBase,
                           int typeBaseOuverte)
{
    // Comes first, so a developer also passes the developers-only flag and the base type test at
    // the end.
    if (droits.DroitsSpecifique.Contains(data::TDroitSpecifique::dsDeveloppeur)) {
        return true;
    }
    if ((Droit & 16U) != 0) {
        return false;
    }
    // The flags become one set of required rights per domain. A value of 9 is 8 + 1: it asks
    // dfLecture and daExportData and leaves the accounting set empty.
    data::TDroitsFichier fichier;
    if ((Droit & 1U) != 0) {
        fichier.Include(data::TDroitFichier::dfLecture);
    }
    if ((Droit & 2U) != 0) {
        fichier.Include(data::TDroitFichier::dfLectureConfidentielle);
    }
    data::TDroitsCompta compta;
    if ((Droit & 4U) != 0) {
        compta.Include(data::TDroitCompta::dcLecture);
    }
    data::TDroitsAdmin admin;
    if ((Droit & 8U) != 0) {
        admin.Include(data::TDroitAdmin::daExportData);
    }
    if (!session::TContexteUtilisateur::IsAllowed(fichier, droits.DroitsFichier, compta, droits.DroitsCompta,
                                                  admin, droits.DroitsAdmin)) {
        return false;
    }
    // A type below 1, such as the default -1, fits every base; an entry with type 3 is exportable
    // only when the open base is of type 3.
    return TypeBase < 1 || TypeBase == typeBaseOuverte;
}

void TInfoTable::GetVueTable(const foundation::TBloqueFile& catalogue, const std::string& NomVue,
                             std::vector<std::string>& ListeGestionnaireDefaut)
{
    // No base is needed since only the type and tables are read. An entry counts as a view by its
    // type or by having a table list.
    const auto entree = LoadFromBF(nullptr, catalogue, NomVue);
    if (entree && (entree->TableType() == "vue" || !entree->Tables().empty())) {
        // a trailing or doubled comma names no table
        for (const auto& table : foundation::DecoupeTexte(entree->Tables(), ',')) {
            // Names are appended to what the list already holds, without a check for duplicates:
            // "Personne, Adresse,," adds "personne" and "adresse".
            if (auto nom = foundation::Trim(table); !nom.empty()) {
                ListeGestionnaireDefaut.push_back(foundation::Minuscule(std::move(nom)));
            }
        }
        return;
    }
    ListeGestionnaireDefaut.push_back(foundation::Minuscule(NomVue));
}

} // namespace ardela::ui
