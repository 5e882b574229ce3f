#include "session/reports/virtuel_base_memoire.h"

#include "data/connection/qd_connection.h"
#include "data/datasets/qd_memory_table.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "session/base/base.h"

#include <cctype>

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

std::unique_ptr<data::TQDMemoryTable> TVirtuelBaseMemoire::CreerTableSQL(TBase& Base, const std::string& SQL,
                                                                         std::string& SQLFinal,
                                                                         const std::string& OrderClause,
                                                                         const std::string& WhereClause)
{
    const auto annee = Base.AnneeExercice();
    std::string texte = RemplaceSansCasse(SQL, "%%ExerciceAnterieur%%", std::to_string(annee - 1));
    texte = RemplaceSansCasse(texte, "%%Exercice%%", std::to_string(annee));
    texte = RemplaceSansCasse(texte, "%%Secteur%%", std::to_string(Base.SecteurCourant()));
    texte = " " + SurUneLigne(texte) + " ";
    // a query with its own clause takes the other as a query around it
    if (!WhereClause.empty()) {
        texte = texte.find(" WHERE ") == std::string::npos
                    ? texte + " WHERE " + WhereClause
                    : "SELECT * FROM (" + texte + ") WHERE " + WhereClause;
    }
    if (!OrderClause.empty()) {
        texte = texte.find(" ORDER ") == std::string::npos
                    ? texte + " ORDER BY " + OrderClause
                    : "SELECT * FROM (" + texte + ") ORDER BY " + OrderClause;
    }
    VerifieLectureSeule(texte);
    SQLFinal = texte;
    return Base.Connection().CreateMemory(SQLFinal, {});
}

} // namespace ardela::session
