#include "session/reports/virtuel_base_memoire.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_immobilisations.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/value.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace ardela::session {

namespace {

std::string Minuscules(std::string texte)
{
    for (char& c : texte) {
        c = foundation::LowerAscii(c);
    }
    return texte;
}

// Every occurrence of `nom`, letter case ignored, by `valeur`.
std::string RemplaceSansCasse(const std::string& texte, const std::string& nom, const std::string& valeur)
{
    const std::string cherche = Minuscules(nom);
    const std::string minuscules = Minuscules(texte);
    std::string resultat;
    std::size_t debut = 0;
    for (std::size_t pos = minuscules.find(cherche); pos != std::string::npos;
         pos = minuscules.find(cherche, debut)) {
        resultat.append(texte, debut, pos - debut).append(valeur);
        debut = pos + cherche.size();
    }
    return resultat.append(texte, debut);
}

// Reads the SQL as SQLite does, past blanks, comments and quoted texts and names.
class LecteurSQL {
public:
    explicit LecteurSQL(const std::string& sql) : sql_(sql) {}

    // Skips blanks and comments; false at the end of the text.
    bool PasseBlancs()
    {
        while (pos_ < sql_.size()) {
            if (std::isspace(static_cast<unsigned char>(sql_[pos_])) != 0) {
                ++pos_;
            } else if (sql_.compare(pos_, 2, "--") == 0) {
                const auto fin = sql_.find('\n', pos_);
                pos_ = fin == std::string::npos ? sql_.size() : fin + 1;
            } else if (sql_.compare(pos_, 2, "/*") == 0) {
                const auto fin = sql_.find("*/", pos_ + 2);
                pos_ = fin == std::string::npos ? sql_.size() : fin + 2;
            } else {
                return true;
            }
        }
        return false;
    }
    // The word at the position, in capitals (empty when a sign stands there).
    std::string Mot()
    {
        std::string mot;
        while (pos_ < sql_.size() &&
               (std::isalnum(static_cast<unsigned char>(sql_[pos_])) != 0 || sql_[pos_] == '_')) {
            mot += static_cast<char>(std::toupper(static_cast<unsigned char>(sql_[pos_++])));
        }
        return mot;
    }
    // The word at the position, else the signs up to the next blank, as they are written.
    std::string Jeton()
    {
        std::string jeton = Mot();
        if (jeton.empty()) {
            while (pos_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[pos_])) == 0) {
                jeton += sql_[pos_++];
            }
        }
        return jeton;
    }
    // Whether one of these words (in capitals) stands outside the quoted texts, names and comments.
    bool ContientMot(std::initializer_list<std::string_view> mots)
    {
        while (PasseBlancs()) {
            const char c = sql_[pos_];
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const char fin = c == '[' ? ']' : c;
                const auto ferme = sql_.find(fin, pos_ + 1);
                pos_ = ferme == std::string::npos ? sql_.size() : ferme + 1;
                continue;
            }
            const std::string mot = Mot();
            if (mot.empty()) {
                ++pos_;
            } else if (std::find(mots.begin(), mots.end(), mot) != mots.end()) {
                return true;
            }
        }
        return false;
    }
    // Moves to the first ";" outside quotes and comments; false when there is none.
    bool VaAuSeparateur()
    {
        while (PasseBlancs()) {
            const char c = sql_[pos_];
            if (c == ';') {
                ++pos_;
                return true;
            }
            const char fin = c == '[' ? ']' : c;
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                const auto ferme = sql_.find(fin, pos_ + 1);
                pos_ = ferme == std::string::npos ? sql_.size() : ferme + 1;
            } else {
                ++pos_;
            }
        }
        return false;
    }

private:
    const std::string& sql_;
    std::size_t pos_ = 0;
};

[[noreturn]] void RefuseMot(const std::string& mot)
{
    throw EVirtuelBaseMemoire("Le mot clef \"" + mot + "\" est interdit dans ce type de requette");
}

// The SQL on one line: line feeds dropped, carriage returns made blanks, pairs of blanks made one.
std::string SurUneLigne(const std::string& sql)
{
    std::string texte;
    for (char c : sql) {
        if (c != '\n') {
            texte += c == '\r' ? ' ' : c;
        }
    }
    return foundation::ReplaceAll(texte, "  ", " ");
}

} // namespace

std::string TVirtuelBaseMemoire::FusionneClauses(const std::string& SQL, const std::string& WhereClause,
                                                 const std::string& OrderClause)
{
    std::string texte = SQL;
    // a clause can follow the text only where the text has none that must come after it
    if (!WhereClause.empty()) {
        texte = LecteurSQL(texte).ContientMot(
                    {"WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"})
                    ? "SELECT * FROM (" + texte + ") WHERE " + WhereClause
                    : texte + " WHERE " + WhereClause;
    }
    if (!OrderClause.empty()) {
        texte = LecteurSQL(texte).ContientMot({"ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"})
                    ? "SELECT * FROM (" + texte + ") ORDER BY " + OrderClause
                    : texte + " ORDER BY " + OrderClause;
    }
    return texte;
}

void TVirtuelBaseMemoire::VerifieLectureSeule(const std::string& SQL)
{
    LecteurSQL lecteur(SQL);
    lecteur.PasseBlancs();
    const std::string premier = lecteur.Jeton();
    if (premier != "SELECT") {
        RefuseMot(premier);
    }
    // a quoted text running to the end still leaves SQLite to refuse the statement
    if (lecteur.VaAuSeparateur() && lecteur.PasseBlancs()) {
        RefuseMot(lecteur.Jeton());
    }
}

std::unique_ptr<data::TQDMemoryTable>
TVirtuelBaseMemoire::CreerTableSQL(IBaseComptable& Base, const std::string& SQL, std::string& SQLFinal,
                                   const std::string& OrderClause, const std::string& WhereClause,
                                   const data::TQDParams& Params)
{
    const auto annee = Base.AnneeExercice();
    std::string texte = RemplaceSansCasse(SQL, "%%ExerciceAnterieur%%", std::to_string(annee - 1));
    texte = RemplaceSansCasse(texte, "%%Exercice%%", std::to_string(annee));
    texte = RemplaceSansCasse(texte, "%%Secteur%%", std::to_string(Base.SecteurCourant()));
    texte = FusionneClauses(" " + SurUneLigne(texte) + " ", WhereClause, OrderClause);
    VerifieLectureSeule(texte);
    SQLFinal = texte;
    if (Params.empty()) {
        return Base.Connection().CreateMemory(SQLFinal, {});
    }
    data::TQDParams valeurs;
    data::TQDConnection::ParseParams(SQLFinal, valeurs);
    for (auto& valeur : valeurs) {
        valeur.Value = foundation::Value::Null();
        for (const auto& donne : Params) {
            if (foundation::SameText(donne.Name, valeur.Name)) {
                valeur.Value = donne.Value;
            }
        }
    }
    // the values go inline as the ORM's bound form, never as SQL text
    return Base.Connection().CreateMemory(data::TQDConnection::ParamsToSQL(SQLFinal, valeurs), {});
}

std::unique_ptr<data::TQDMemoryTable> TVirtuelBaseMemoire::GetExportImmo(IBaseComptable& Base)
{
    using data::TFieldType;
    using foundation::Value;
    auto table = std::make_unique<data::TQDMemoryTable>();
    const std::pair<const char*, TFieldType> colonnes[] = {
        {"NumeroImmo", TFieldType::ftInteger},
        {"Lieu", TFieldType::ftString},
        {"NomImmo", TFieldType::ftString},
        {"TypeImmo", TFieldType::ftString},
        {"Sortie", TFieldType::ftBoolean},
        {"NumeroComposante", TFieldType::ftInteger},
        {"NomComposante", TFieldType::ftString},
        {"NatureEntree", TFieldType::ftString},
        {"DateAchat", TFieldType::ftDateTime},
        {"DateEntree", TFieldType::ftDateTime},
        {"ValeurAchat", TFieldType::ftCurrency},
        {"DatePeriode1", TFieldType::ftDateTime},
        {"Taux1", TFieldType::ftFloat},
        {"MethodeAmort1", TFieldType::ftString},
        {"DatePeriode2", TFieldType::ftDateTime},
        {"Taux2", TFieldType::ftFloat},
        {"MethodeAmort2", TFieldType::ftString},
        {"DateSortie", TFieldType::ftDateTime},
        {"Duree1", TFieldType::ftFloat},
        {"Duree2", TFieldType::ftFloat},
        {"NbPeriodeAmortissement", TFieldType::ftInteger},
        {"CompteImmo", TFieldType::ftString},
        {"CompteImmoInterne", TFieldType::ftString},
        {"CompteAmortCredit", TFieldType::ftString},
        {"CompteAmortDebit", TFieldType::ftString},
        {"Analytique1", TFieldType::ftString},
        {"Analytique2", TFieldType::ftString},
        {"Analytique3", TFieldType::ftString},
    };
    for (const auto& [nom, type] : colonnes) {
        table->AddFieldDef(nom, type, type == TFieldType::ftString ? 255 : 0);
    }
    table->Open();
    auto& rest = Base.RestClient();
    const auto composantes = rest.RetrieveRows<data::TSQLComposante>("1=1 ORDER BY Numero", {});
    for (const auto& immo : rest.RetrieveRows<data::TSQLImmobilisation>("1=1 ORDER BY Numero", {})) {
        const auto ajouteImmo = [&] {
            table->Append();
            table->SetFieldValue("NumeroImmo", Value(std::int64_t{immo.Numero}));
            table->SetFieldValue("Lieu", Value(immo.Lieu));
            table->SetFieldValue("NomImmo", Value(immo.Nom));
            table->SetFieldValue("TypeImmo", Value(data::LibelleTypeImmo(immo.TypeImmo)));
            table->SetFieldValue("Sortie", Value(immo.Sortie));
        };
        bool seule = true;
        for (const auto& c : composantes) {
            if (c.Numero_immobilisation != immo.Numero) {
                continue;
            }
            seule = false;
            ajouteImmo();
            table->SetFieldValue("NumeroComposante", Value(std::int64_t{c.Numero}));
            table->SetFieldValue("NomComposante", Value(c.Nom));
            table->SetFieldValue("NatureEntree", Value(c.NatureEntree));
            table->SetFieldValue("DateAchat", Value(c.DateAchat));
            table->SetFieldValue("DateEntree", Value(c.DateEntree));
            table->SetFieldValue("ValeurAchat", Value(c.ValeurAchat));
            table->SetFieldValue("DatePeriode1", Value(c.DatePeriode1));
            table->SetFieldValue("Taux1", Value(c.Taux1));
            table->SetFieldValue("MethodeAmort1",
                                 Value(data::LibelleMethodeAmortissement(c.TypeImmobilisation1)));
            table->SetFieldValue("DatePeriode2", Value(c.DatePeriode2));
            table->SetFieldValue("Taux2", Value(c.Taux2));
            table->SetFieldValue("MethodeAmort2",
                                 Value(data::LibelleMethodeAmortissement(c.TypeImmobilisation2)));
            table->SetFieldValue("DateSortie", Value(c.DateSortie));
            table->SetFieldValue("Duree1", Value(c.Duree1));
            table->SetFieldValue("Duree2", Value(c.Duree2));
            table->SetFieldValue("NbPeriodeAmortissement", Value(std::int64_t{c.NbPeriodeAmortissement}));
            table->SetFieldValue("CompteImmo", Value(c.CompteImmo));
            table->SetFieldValue("CompteImmoInterne", Value(c.CompteInterneImmo));
            table->SetFieldValue("CompteAmortCredit", Value(c.CompteCredit));
            table->SetFieldValue("CompteAmortDebit", Value(c.CompteDebit));
            table->SetFieldValue("Analytique1", Value(c.CodeAnalytique1));
            table->SetFieldValue("Analytique2", Value(c.CodeAnalytique2));
            table->SetFieldValue("Analytique3", Value(c.CodeAnalytique3));
            table->Post();
        }
        if (seule) {
            ajouteImmo();
            table->Post();
        }
    }
    table->First();
    return table;
}

} // namespace ardela::session
