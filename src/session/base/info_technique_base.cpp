/*
 * Puts together one text with CRLF line ends, between two rows of 74 stars, from the platform's
 * description of the program and machine, the open base's names and fiscal years, and the
 * organisation's title in the configuration.
 */
#include "session/base/info_technique_base.h"

#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/platform/common_ardela.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"

#include <algorithm>

namespace ardela::session {

namespace {

const std::string kLigneEtoiles(74, '*');

// "N - Intitule" of a fiscal year.
std::string Exercice(const data::TSQLExercices& exercice)
{
    return std::to_string(exercice.ID) + " - " + exercice.Intitule;
}

} // namespace

std::string InfoTechniqueBase(IBaseComptable& Base)
{
    foundation::TEnvironnementInfo info;
    foundation::GetEnvironnementInfo(info);
    const auto exercices = Base.RestClient().RetrieveRows<data::TSQLExercices>("", {});
    // Ordering by ID makes the first and last years those with the smallest and largest ID,
    // whatever order the rows arrive in: 2023, 2021, 2022 give 2021 and 2023.
    const auto parAnnee = [](const data::TSQLExercices& a, const data::TSQLExercices& b) {
        return a.ID < b.ID;
    };
    // May be null; the label is then still written, with nothing after it.
    const auto* courant = Base.ContexteUtilisateur().Exercice();
    std::string texte = "\r\n\r\n" + kLigneEtoiles + "\r\n";
    texte += "Logiciel : " + info.LogicielNom + "\r\n";
    texte += "Version : " + info.LogicielVersion + "\r\n";
    texte += "Nom executable : " + info.Executable + "\r\n";
    texte += "Non ordinateur : " + info.OrdinateurNom + "\r\n";
    texte += "IP : " + info.OrdinateurIP + "\r\n";
    texte += "\r\n";
    texte += "Base : " + Base.Caption() + "\r\n";
    texte += "Exercice courant : " + (courant != nullptr ? courant->Intitule : std::string()) + "\r\n";
    texte += "Secteur courant : " + Base.SecteurCourantNom() + "\r\n";
    // On an empty list min_element and max_element return end(), which must not be dereferenced,
    // so both lines are left out.
    if (!exercices.empty()) {
        texte += "Premier exercice de la base : " +
                 Exercice(*std::min_element(exercices.begin(), exercices.end(), parAnnee)) + "\r\n";
        texte += "Dernier exercice de la base : " +
                 Exercice(*std::max_element(exercices.begin(), exercices.end(), parAnnee)) + "\r\n";
    }
    texte += "\r\n\r\n";
    texte += "Structure : " + Base.Fichiers().InfoConfig().GetDirect("Structure.Titre") + "\r\n";
    texte += kLigneEtoiles;
    return texte;
}

} // namespace ardela::session
