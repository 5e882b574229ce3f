#pragma once
// An open local base with both report stores filled: the server's rows in the reference base,
// in place of the reports it ships (folders, reports of every base or of another type, a
// disabled one, an accounting one), and the user's report files on disk.
#include "foundation/files/disk_file_provider.h"
#include "session/reference/records_reference.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_tree.h"
#include "ui/lists/liste_sur_base.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/reports/shipped_reports.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ardela::ui::testing {

class MagasinsEtats : public ListeSurBase {
protected:
    MagasinsEtats()
    {
        VideEtats(base_->RestBaseParametrage());
        const auto courrier = Ligne("Courrier\\", 0);
        Ligne("Courrier\\Fête des mères.fr3", courrier, [](auto& l) { l.Descriptif = "Pour les mamans"; });
        Ligne("Courrier\\Lettre.fr3", courrier, [](auto& l) { l.Descriptif = "Pour la FÊTE du village"; });
        Ligne("Courrier\\Ancien.fr3", courrier, [](auto& l) {
            l.Descriptif = "Ancienne fête";
            l.Desactive = true;
        });
        const auto autre = Ligne("Autre base\\", 0);
        Ligne("Autre base\\Special.fr3", autre, [](auto& l) { l.TypeBase = ";98;99;"; });
        const auto compta = Ligne("Compta\\", 0);
        Ligne("Compta\\Bilan.fr3", compta, [](auto& l) {
            l.Descriptif = "Bilan annuel";
            l.Filtrage = "Filtre par exercice";
            l.IsComptable = true;
            l.ArchiveFiscale = true;
            l.DateDerniereModifFichier = foundation::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
        });
        Ligne("Sommaire.fr3", 0);
        racineUtilisateur_ = base_->ExtractReportUser()->Root();
        const std::filesystem::path racine(racineUtilisateur_);
        std::filesystem::create_directories(racine / "Mes etats" / "Sous");
        for (const char* fichier : {"Mes etats/Liste.fr3", "Mes etats/Sous/Autre.fr3", "Racine.fr3"}) {
            std::ofstream(racine / fichier) << "etat";
        }
    }

    // One row of the server's store; a name ending with "\" is a folder.
    template <class Reglage = void (*)(session::TSQLEtats&)>
    data::TID Ligne(
        const std::string& nom, data::TID pere, Reglage reglage = [](session::TSQLEtats&) {})
    {
        session::TSQLEtats ligne;
        ligne.Nom = nom;
        ligne.IdPere = pere;
        ligne.IsFichier = nom.back() != '\\';
        ligne.TypeBase = "0";
        ligne.ImageIndex = ligne.IsFichier ? 41 : 44;
        ligne.ImageSelectedIndex = ligne.IsFichier ? 41 : 43;
        reglage(ligne);
        return base_->RestBaseParametrage().Add(ligne);
    }

    std::string racineUtilisateur_;
};

// The tree over both stores, as its host builds it: server store first, then the user's, then
// sorted.
class ArbreSurMagasins : public MagasinsEtats {
protected:
    TCadreTreeReport& Arbre(bool developpeur = false)
    {
        arbre_ = std::make_unique<TCadreTreeReport>(nullptr);
        arbre_->SetBase(base_.get());
        arbre_->SetModeDeveloppeur(developpeur);
        serveur_ = base_->ExtractReportDefautServeur();
        arbre_->SetRacineEtatDefautServeur(serveur_.get());
        utilisateur_ = session::MagasinUtilisateur(*base_);
        arbre_->SetRacineMesEtat(utilisateur_.get());
        arbre_->TrieArbre();
        return *arbre_;
    }

    std::unique_ptr<session::TDiskServeurEtatProvider> serveur_;
    std::unique_ptr<foundation::TDiskFileProvider> utilisateur_;
    std::unique_ptr<TCadreTreeReport> arbre_;
};

} // namespace ardela::ui::testing
