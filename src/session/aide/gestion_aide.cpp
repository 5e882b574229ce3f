/*
 * Builds the list of help items for a screen and keeps the address that the help buttons open.
 * SetReglagesAide comes first, as the items' addresses are composed from its settings when the
 * list is built. A TGestionAide then saves the current address, and ReloadItems looks the screen
 * up in a constant table, fills the list and usually makes the screen's page the current one; the
 * destructor puts the saved address back. The current address is shared by the whole process, so
 * these objects must be nested: the last one created is the first destroyed.
 */
#include "session/aide/gestion_aide.h"

#include "foundation/messages/interaction.h"

#include <array>
#include <utility>

namespace ardela::session {

namespace {

using E = TypeEcranAide;

// The settings and the current address sit together but change apart: moving from screen to screen
// touches only the address.
struct Reglages {
    TReglagesAide Valeurs;
    std::string URLWikiCourant;
};

Reglages& Courants()
{
    static Reglages reglages;
    return reglages;
}

// Which wiki a screen's page is on.
enum class Wiki : std::uint8_t { Aucun, Courant, Ancien };

// A screen's items before the common ones: its own page, the GDPR page, an extra item.
struct PageEcran {
    E Ecran;
    Wiki Sur;
    const char* Page;
    // Adds the link to the GDPR page after the screen's own page.
    bool RGPD;
};

// At most one row per screen, as the lookup stops at the first match. A page id is appended to the
// site's address as it stands. The array's size follows from its rows, so a new screen needs only
// its row here.
constexpr auto kPages = std::to_array<PageEcran>({
    {E::ea_PlanEditionDuPlanSimplife, Wiki::Courant, "clientlourd:compta:planofficiel", false},
    {E::ea_Recette, Wiki::Courant, "clientlourd:compta:recette", false},
    {E::ea_Depense, Wiki::Courant, "clientlourd:compta:depense", false},
    {E::ea_Virement, Wiki::Courant, "clientlourd:compta:virement", false},
    {E::ea_Etat, Wiki::Courant, "clientlourd:autres:etat", false},
    {E::ea_PlanEditionPlanAnalytique1, Wiki::Courant, "clientlourd:compta:editionplananalytiquelieu", false},
    {E::ea_PlanEditionPlanAnalytique2, Wiki::Courant, "clientlourd:compta:editionplananalytiqueanimation",
     false},
    {E::ea_PlanEditionPlanAnalytique3, Wiki::Courant, "clientlourd:compta:editionplanactivitelucrative",
     false},
    {E::ea_PlanInterne, Wiki::Courant, "clientlourd:compta:planinterne", false},
    {E::ea_Ecriture, Wiki::Courant, "clientlourd:compta:ecriture", false},
    {E::ea_groupe, Wiki::Courant, "clientlourd:fichier:groupe", true},
    {E::ea_AdministrationOptionBaseCourante, Wiki::Courant, "clientlourd:administration:optionbase", false},
    {E::ea_Famille, Wiki::Courant, "clientlourd:fichier:famille", true},
    {E::ea_Personne, Wiki::Courant, "clientlourd:fichier:personne", true},
    {E::ea_Mailing, Wiki::Courant, "clientlourd:fichier:mailing", true},
    {E::ea_Pointage, Wiki::Courant, "clientlourd:compta:pointage", false},
    {E::ea_Multiligne, Wiki::Courant, "clientlourd:compta:saisiemultilignes", false},
    {E::ea_acceuil, Wiki::Aucun, "", false},
    {E::ea_Nominative, Wiki::Ancien, "version:web:menu:ecran:nominative", false},
    {E::ea_Tableau, Wiki::Courant, "clientlourd:autres:tableau", false},
    {E::ea_Pointeuse, Wiki::Courant, "clientlourd:autres:pointeuse", false},
    {E::ea_Tache, Wiki::Courant, "clientlourd:autres:tache", false},
    {E::ea_RGPD, Wiki::Courant, "clientlourd:fichier:rgpd", false},
    {E::ea_Immobilisation, Wiki::Courant, "clientlourd:compta:gestionimmobilisation", false},
    {E::ea_Emprunt, Wiki::Courant, "clientlourd:compta:gestionemprunts", false},
    {E::ea_Mutualisation, Wiki::Courant, "clientlourd:compta:utilitairemutualisation", false},
    {E::ea_CreationMultiligne_Dep, Wiki::Courant, "clientlourd:compta:saisiedepensetiers", false},
    {E::ea_EcranCadrePaiementFacture, Wiki::Courant, "clientlourd:compta:enregistrementpaiement", false},
    {E::ea_EcranAffectationResultat, Wiki::Courant, "clientlourd:compta:affectationresultat", false},
    {E::ea_balancehistoriqueinitial, Wiki::Courant, "clientlourd:compta:balancehistoriqueinitial", false},
    {E::ea_PisteAudit, Wiki::Courant, "clientlourd:administration:pisteaudit", false},
    {E::ea_RecuFiscaux, Wiki::Courant, "clientlourd:compta:recufiscal", false},
    {E::ea_GestionTablePersonneFamille, Wiki::Courant,
     "clientlourd:administration:table:gestionchampersonnefamille", false},
    {E::ea_ArdelaSignature, Wiki::Courant, "clientlourd:administration:signature", false},
    {E::ea_Cerfa, Wiki::Courant, "clientlourd:compta:recufiscalavance", false},
});

// A linear search that answers null for a screen without a row, which callers must test. The
// pointer stays valid for the whole run, as the table is constant.
const PageEcran* PageDe(E ecran)
{
    for (const auto& page : kPages) {
        if (page.Ecran == ecran) {
            return &page;
        }
    }
    // the forecasts and the questionnaire have no help at all
    return nullptr;
}

// A page of a site; none while the site's address is not set.
std::string Adresse(const std::string& site, const std::string& page)
{
    // Without this test an unset site would give a bare page id, which is not an address. The
    // empty result also lets ChargeWikiCourant tell the person that no page is available.
    return site.empty() ? std::string() : site + page;
}

} // namespace

void SetReglagesAide(TReglagesAide reglages)
{
    auto& courants = Courants();
    courants.Valeurs = std::move(reglages);
    // Copied from the stored settings because the parameter has already been moved from. This
    // replaces the page of whatever screen is open, so it belongs at start-up.
    courants.URLWikiCourant = courants.Valeurs.AdresseWiki;
}

const TReglagesAide& ReglagesAide()
{
    return Courants().Valeurs;
}

// The reference follows later changes; whoever needs the present value later must copy it, as the
// constructor of TGestionAide does.
const std::string& URLWikiCourant()
{
    return Courants().URLWikiCourant;
}

void SetURLWikiCourant(std::string adresse)
{
    Courants().URLWikiCourant = std::move(adresse);
}

// The current address must be copied in the initialiser list, because ReloadItems in the body may
// replace it. The base is only stored and handed back, never dereferenced here.
TGestionAide::TGestionAide(IBaseComptable* Base, bool AvecMenu, TypeEcranAide IdEcran)
    : fEcranCourant(IdEcran), fRacineMenuAide(AvecMenu), fBase(Base), fLast_URLWikiCourant(URLWikiCourant())
{
    ReloadItems(Base, IdEcran);
}

// If screen A opens B, B has saved A's page and puts it back on closing; A then restores what was
// current before it. Destroyed in the other order, B would leave A's page current after A is gone.
TGestionAide::~TGestionAide()
{
    SetURLWikiCourant(fLast_URLWikiCourant);
}

// Static, so a button needs no TGestionAide: it opens whatever page was set last.
void TGestionAide::ChargeWikiCourant()
{
    const std::string& adresse = URLWikiCourant();
    if (adresse.empty()) {
        // a help button that did nothing would look broken
        foundation::Interaction().ShowMessage(
            "Aucune page d'aide n'est disponible : l'adresse de l'aide en ligne n'est pas réglée.");
        return;
    }
    foundation::Interaction().OpenUrl(adresse);
}

void TGestionAide::AjouteItem(TypeMenuAide Kind, const std::string& Caption, const std::string& Lien)
{
    // The test is made here alone, so the other helpers can be called without a menu and simply
    // add nothing.
    if (!fRacineMenuAide) {
        return;
    }
    tableMenu_.push_back({Kind, Caption, Lien});
}

void TGestionAide::AjouteItemLien(const std::string& Caption, bool Courant, const std::string& Lien)
{
    AjouteItem(TypeMenuAide::ma_LienWiki, Caption, Lien);
    // Done even when the item itself was dropped for want of a menu; this is how a screen without
    // one still sets its help page.
    if (Courant) {
        SetURLWikiCourant(Lien);
    }
}

// An item with the caption "-" and no address; it takes a place in the list, so it counts in the
// indexes of the items after it.
void TGestionAide::AjouteSeparateur()
{
    AjouteItem(TypeMenuAide::ma_titre, "-");
}

void TGestionAide::AjoutePageEcran(const std::string& Lien)
{
    AjouteItemLien("Aide sur l'écran en cours (wiki)", true, Lien);
}

// Adds six items, two of them separators, and never changes the current page.
void TGestionAide::AjouteItemsCommuns()
{
    const auto& reglages = ReglagesAide();
    AjouteSeparateur();
    AjouteItemLien("Aide en ligne (Wiki)", false, reglages.AdresseWiki);
    AjouteItemLien("Questions fréquentes", false, Adresse(reglages.AdresseWiki, "faq"));
    AjouteSeparateur();
    AjouteItem(TypeMenuAide::ma_RemoteAssist, "Assistance à distance");
    AjouteItemLien("Page d'accueil Corbelin", false, reglages.AdresseAccueil);
}

// Rebuilds the list from nothing, so tags taken from an earlier list no longer hold. With a menu,
// ea_Famille gives eight items: its page, the GDPR page and the six common ones. The address saved
// at creation is not renewed, so the destructor still returns to the page from before the object.
void TGestionAide::ReloadItems(IBaseComptable* Base, TypeEcranAide IdEcran)
{
    fBase = Base;
    tableMenu_.clear();
    fEcranCourant = IdEcran;
    const PageEcran* page = PageDe(IdEcran);
    // The list is already empty by now, but the current page stays as it was.
    if (page == nullptr) {
        return;
    }
    const auto& reglages = ReglagesAide();
    // without a menu, only these two screens still make their page the current one
    if (!fRacineMenuAide && IdEcran != E::ea_RGPD && IdEcran != E::ea_CreationMultiligne_Dep) {
        return;
    }
    // ea_acceuil has no page of its own, so it leaves the current page alone and gets only the
    // common items.
    if (page->Sur != Wiki::Aucun) {
        AjoutePageEcran(Adresse(page->Sur == Wiki::Ancien ? reglages.AdresseWikiAncien : reglages.AdresseWiki,
                                page->Page));
    }
    if (page->RGPD) {
        AjouteItemLien("Démarche RGPD : Règlement Général sur la Protection des Données", false,
                       Adresse(reglages.AdresseWiki, "clientlourd:fichier:rgpd"));
    }
    // Extra links of two screens, placed before the common items. Neither becomes the current
    // page.
    if (IdEcran == E::ea_PlanEditionDuPlanSimplife) {
        AjouteItemLien(
            "   Gestion des options liées aux comptes", false,
            Adresse(reglages.AdresseWikiAncien, "version:web:menu:plan:editionduplansimplifie:options"));
    } else if (IdEcran == E::ea_Pointage) {
        AjouteItemLien("La lettre ArDeLa sur le rapprochement bancaire", false,
                       Adresse(reglages.AdresseSiteWeb, "/wp-content/uploads/2018/07/lettre2016-04-22.pdf"));
    }
    // The two screens let through without a menu also reach this point; the test spares them calls
    // that would add nothing.
    if (fRacineMenuAide) {
        AjouteItemsCommuns();
    }
}

} // namespace ardela::session
