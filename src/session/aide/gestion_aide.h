#pragma once

// The help of the screens: the help items that each screen offers (its wiki page, related pages,
// the general online help, the frequent questions, the remote assistance and the maker's home
// page), and the program-wide current wiki page that the help buttons open. The window layer
// turns the items into menu items.

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::session {

class IBaseComptable;

// The screen numbers of the help; their values are the numbers the screens are known by.
enum class TypeEcranAide : std::uint8_t {
    ea_PlanEditionDuPlanSimplife = 0,
    ea_Recette = 1,
    ea_Depense = 2,
    ea_Virement = 3,
    ea_Etat = 4,
    ea_PlanEditionPlanAnalytique1 = 5,
    ea_PlanEditionPlanAnalytique2 = 6,
    ea_PlanEditionPlanAnalytique3 = 7,
    ea_PlanInterne = 8,
    ea_Ecriture = 9,
    ea_groupe = 10,
    ea_AdministrationOptionBaseCourante = 11,
    ea_Famille = 12,
    ea_Personne = 13,
    ea_Mailing = 14,
    ea_Pointage = 15,
    ea_Multiligne = 16,
    ea_acceuil = 17,
    ea_Nominative = 18,
    ea_Tableau = 19,
    ea_Pointeuse = 20,
    ea_Tache = 21,
    ea_RGPD = 22,
    ea_Immobilisation = 23,
    ea_Emprunt = 24,
    ea_Mutualisation = 25,
    ea_CreationMultiligne_Dep = 26,
    ea_EcranCadrePaiementFacture = 27,
    ea_EcranAffectationResultat = 28,
    ea_balancehistoriqueinitial = 29,
    ea_PisteAudit = 30,
    ea_RecuFiscaux = 31,
    ea_GestionTablePersonneFamille = 32,
    ea_ArdelaSignature = 33,
    ea_Previsionnel = 34,
    ea_Questionnaire = 35,
    ea_Cerfa = 36,
};

enum class TypeMenuAide : std::uint8_t {
    ma_LienWiki = 0,
    ma_LienEtat = 1,
    ma_LienOrvane = 2,
    ma_OrvaneSignet = 3,
    ma_RemoteAssist = 4,
    ma_titre = 5,
};

// One help item; its index in the list is its tag.
struct TTableMenu {
    TypeMenuAide TypeMenu = TypeMenuAide::ma_titre;
    std::string Caption;
    // The address to open.
    std::string Lien;
};

// The addresses of the maker's pages. No value is built in: the start-up sets them.
struct TReglagesAide {
    // The wiki's start page, ending with "/ardela/doku.php?id="; a page id follows it directly.
    std::string AdresseWiki;
    // The older wiki, a page id following it directly.
    std::string AdresseWikiAncien;
    std::string AdresseAccueil; // the maker's home page
    std::string AdresseSiteWeb; // the maker's web site, documents' paths follow it
    // The support staff's wiki, a page path following it directly.
    std::string AdresseWikiAssistance;
};

// Process-wide; setting them makes the wiki's start page the current wiki page.
void SetReglagesAide(TReglagesAide reglages);
const TReglagesAide& ReglagesAide();

// The page that the help buttons open.
const std::string& URLWikiCourant();
void SetURLWikiCourant(std::string adresse);

class TGestionAide {
public:
    // `AvecMenu`: whether a menu takes the items; without one, no item is made and only some
    // screens still make their page the current one.
    TGestionAide(IBaseComptable* Base, bool AvecMenu, TypeEcranAide IdEcran);
    // The page current at creation is current again: the screen under this one gets its help back.
    ~TGestionAide();
    TGestionAide(const TGestionAide&) = delete;
    TGestionAide& operator=(const TGestionAide&) = delete;

    void ReloadItems(IBaseComptable* Base, TypeEcranAide IdEcran);
    // Opens the current wiki page; while no address is set, tells the person so.
    static void ChargeWikiCourant();

    const std::vector<TTableMenu>& TableMenu() const { return tableMenu_; }
    TypeEcranAide EcranCourant() const { return fEcranCourant; }
    IBaseComptable* Base() const { return fBase; }

private:
    void AjouteItem(TypeMenuAide Kind, const std::string& Caption, const std::string& Lien = {});
    void AjouteItemLien(const std::string& Caption, bool Courant, const std::string& Lien);
    void AjouteSeparateur();
    void AjouteItemsCommuns();
    void AjoutePageEcran(const std::string& Lien);

    TypeEcranAide fEcranCourant;
    bool fRacineMenuAide;
    std::vector<TTableMenu> tableMenu_;
    IBaseComptable* fBase;
    std::string fLast_URLWikiCourant;
};

} // namespace ardela::session
