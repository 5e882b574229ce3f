// The SQL of report templates and of the query tool comes from users: the gate must answer any
// text with a refusal or a list of tables, and the in-memory engine, which runs what passes,
// must never let a text change, add or reveal anything but the tables registered in it.
#include "data/connection/qd_memory_table.h"
#include "session/reports/moteur_memoire.h"
#include "session/reports/virtuel_base_memoire.h"

#include <cstdlib>
#include <string>

namespace {

using ardela::session::EVirtuelBaseMemoire;
using ardela::session::TMoteurMemoire;
using ardela::session::TVirtuelBaseMemoire;

std::unique_ptr<ardela::data::TQDMemoryTable> UneLigne(const char* nom)
{
    auto table = std::make_unique<ardela::data::TQDMemoryTable>();
    table->AddFieldDef("ID", ardela::data::TFieldType::ftInteger);
    table->AddFieldDef("Nom", ardela::data::TFieldType::ftString);
    table->AddFieldDef("PasswordHashHexa", ardela::data::TFieldType::ftString);
    table->Open();
    table->Append();
    table->SetFieldValue("ID", ardela::foundation::Value(1));
    table->SetFieldValue("Nom", ardela::foundation::Value(nom));
    table->SetFieldValue("PasswordHashHexa", ardela::foundation::Value("secret"));
    table->Post();
    return table;
}

TMoteurMemoire& Moteur()
{
    static TMoteurMemoire moteur;
    if (moteur.Noms().empty()) {
        moteur.Enregistre("PERSONNE", *UneLigne("Martin"));
        moteur.Enregistre("FAMILLE", *UneLigne("Durand"));
    }
    return moteur;
}

void Verifie(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string texte(reinterpret_cast<const char*>(data), size);
    try {
        TVirtuelBaseMemoire::VerifieLectureSeule(texte);
        TVirtuelBaseMemoire::VerifieMotsInterdits(texte);
        TVirtuelBaseMemoire::ClasseTables(TVirtuelBaseMemoire::ListeTablesRequete(texte));
    } catch (const EVirtuelBaseMemoire&) {
    }
    const auto coupe = texte.find('\n');
    if (coupe != std::string::npos) {
        TVirtuelBaseMemoire::FusionneClauses(texte.substr(0, coupe), texte.substr(coupe + 1), "ID");
    }
    // the engine is the last line: it runs even what the gate would refuse
    auto& moteur = Moteur();
    try {
        const auto table = moteur.Execute(texte, {{"ID", ardela::foundation::Value(1)}});
        for (int ligne = 0; ligne < table->RecordCount(); ++ligne) {
            for (int champ = 0; champ < table->FieldCount(); ++champ) {
                Verifie(table->CellAt(ligne, champ).ToTextOr("") != "secret");
            }
        }
    } catch (const EVirtuelBaseMemoire&) {
    }
    Verifie(moteur.Noms().size() == 2);
    for (const char* nom : {"PERSONNE", "FAMILLE"}) {
        const auto compte =
            moteur.Execute(std::string("SELECT count(*) AS N, max(Nom) AS M FROM ") + nom, {});
        Verifie(compte->CellAt(0, 0).ToInt64Or(0) == 1);
        Verifie(compte->CellAt(0, 1).ToTextOr("") == (std::string(nom) == "PERSONNE" ? "Martin" : "Durand"));
    }
    return 0;
}
