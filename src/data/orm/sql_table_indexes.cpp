#include "data/orm/sql_table_indexes.h"

#include "data/orm/class_registry.h"
#include "data/registration.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <charconv>

namespace ardela::data {

namespace {

TClassRegistry<TSQLIndexDeclaration>& Registry()
{
    static TClassRegistry<TSQLIndexDeclaration> registry;
    return registry;
}

TClassRegistry<std::string>& EgalIDRegistry()
{
    static TClassRegistry<std::string> registry;
    return registry;
}

TClassRegistry<std::string>& AnnuellesRegistry()
{
    static TClassRegistry<std::string> registry;
    return registry;
}

constexpr int kPremiereAnnee = 1000;
constexpr int kDerniereAnnee = 9999;

} // namespace

void TSQLTableIndexes::Add(const ClassDescriptor& table, std::vector<std::string> fields, bool unique)
{
    Registry().Add(table, {std::move(fields), unique, {}});
}

void TSQLTableIndexes::AddUniqueWhere(const ClassDescriptor& table, std::vector<std::string> fields,
                                      std::string where)
{
    Registry().Add(table, {std::move(fields), true, std::move(where)});
}

std::vector<TSQLIndexDeclaration> TSQLTableIndexes::Of(const ClassDescriptor& table)
{
    RegisterDataLayer();
    return Registry().Of(table);
}

void TSQLTableIndexes::AddEgalID(const ClassDescriptor& table, std::string field)
{
    EgalIDRegistry().Add(table, std::move(field));
}

std::vector<std::string> TSQLTableIndexes::EgalIDOf(const ClassDescriptor& table)
{
    RegisterDataLayer();
    return EgalIDRegistry().Of(table);
}

void TSQLTableIndexes::AddAnnuelles(const ClassDescriptor& table, std::string prefixe)
{
    AnnuellesRegistry().Add(table, std::move(prefixe));
}

std::string TSQLTableIndexes::AnnuellesOf(const ClassDescriptor& table)
{
    RegisterDataLayer();
    const auto prefixes = AnnuellesRegistry().Of(table);
    return prefixes.empty() ? std::string() : prefixes.back();
}

int TSQLTableIndexes::AnneeDeColonne(const std::string& prefixe, const std::string& colonne)
{
    if (prefixe.empty() || colonne.size() != prefixe.size() + 4 ||
        !foundation::SameText(colonne.substr(0, prefixe.size()), prefixe)) {
        return 0;
    }
    int annee = 0;
    const char* debut = colonne.data() + prefixe.size();
    const char* fin = colonne.data() + colonne.size();
    const auto [reste, erreur] = std::from_chars(debut, fin, annee);
    return erreur == std::errc() && reste == fin && annee >= kPremiereAnnee ? annee : 0;
}

std::string TSQLTableIndexes::ColonneAnnuelle(const std::string& prefixe, int annee)
{
    if (annee < kPremiereAnnee || annee > kDerniereAnnee) {
        throw foundation::Error("Année " + std::to_string(annee) + " invalide pour la colonne " + prefixe);
    }
    return prefixe + std::to_string(annee);
}

} // namespace ardela::data
