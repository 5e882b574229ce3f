// The reports the reference base ships, on the demonstration base of a fresh local server with a
// few entries: each default report of a document kind and each report of the annual accounts
// previews without an error and writes a PDF whose text holds its headings and totals, and the
// totals of the annual accounts are those worked out by hand.
#include "accounting/saisie/compta_lignes.h"
#include "data/model/records_member_base.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/text/text_extract.h"
#include "server/services/genere_compta.h"
#include "session/base/base.h"
#include "session/reference/records_reference.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "ui/reports/qt_report_renderer.h"
#include "ui/reports/texte_pdf.h"
#include "ui/session/session_startup_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Money;
using foundation::TEtatDefaut;

// The amounts of the first line that starts with that heading, without their blanks, "|"
// between them ("" when there is no such line).
std::string MontantDe(const std::string& texte, const std::string& intitule)
{
    // A line counts as found when the heading follows its leading blanks, so a column of the
    // report may be indented. The comparison is on bytes: capitals and accents must be those of
    // the report.
    std::istringstream lignes(texte);
    std::string ligne;
    // One to three digits, then groups of three after at most one blank: "2 190,50   2 110,50"
    // gives two amounts, since the gap between columns comes after the two decimals and cannot
    // join them.
    const std::regex montant(R"(-?[0-9]{1,3}(?:[ ]?[0-9]{3})*,[0-9]{2})");
    while (std::getline(lignes, ligne)) {
        const auto debut = ligne.find_first_not_of(' ');
        // compare clips at the end of the line, so a line shorter than the heading is unequal and
        // is passed over. As this is a prefix test, a longer heading that starts with the same
        // words and stands higher on the page would be taken first.
        if (debut == std::string::npos || ligne.compare(debut, intitule.size(), intitule) != 0) {
            continue;
        }
        std::string montants;
        // The heading is cut off first, so that figures within it are not read as amounts.
        const std::string reste = ligne.substr(debut + intitule.size());
        // The iterator keeps pointers into reste and a reference to montant; both must be named
        // variables that outlive the loop.
        for (auto m = std::sregex_iterator(reste.begin(), reste.end(), montant); m != std::sregex_iterator();
             ++m) {
            std::string chiffres = m->str();
            // "1 370,00" becomes "1370,00", the form the expected values below are written in.
            std::erase(chiffres, ' ');
            montants += (montants.empty() ? "" : "|") + chiffres;
        }
        // The search ends at the first matching line, even when it holds no amount: a heading
        // without figures gives "" just as a missing heading does.
        return montants;
    }
    return {};
}

// A test calls Ouvre first, then Saisies when it needs entries, then Imprime or ImprimeModele as
// often as it likes. The base they work on is reached through window_, so its reference is of use
// only while the window lives.
class RapportsLivres : public LocalServerStartupTest {
protected:
    // The window goes before the other members of this class and before the members of the parent
    // fixture, which are destroyed after this body.
    ~RapportsLivres() override { window_.reset(); }

    session::TBase& Ouvre()
    {
        // The answer is queued ahead of LogIn, so that a prompt raised on the way finds it.
        interaction_.QueueInput("mot de passe");
        LogIn("Demo", "Tous les secteurs", Type("rose@exemple.fr", "mot de passe"));
        window_ = OpenBase(Servers());
        // The helpers that return a value use EXPECT: the ASSERT macros of GoogleTest return
        // without a value and compile only in void functions.
        EXPECT_NE(window_->Base(), nullptr);
        return *BaseDe(*window_);
    }

    // One entry of a debit line and a credit line, posted as a multi-line entry of that kind.
    static data::TID
    Piece(session::TBase& base, const std::string& libelle, const std::string& debit,
          const std::string& credit, const char* montant, const std::string& piece,
          foundation::TMultiLigneType type = foundation::TMultiLigneType::MultiLigneClassique)
    {
        // Ten days after the start of the financial year of the base: the entry falls inside the
        // year whichever year the demonstration base is on.
        accounting::TComptaLignes lignes(libelle, foundation::TSaisieProprietaire::spDefault,
                                         base.DebutExercice() + 10, base, piece);
        // Both lines take the same amount and the same label, so each entry balances.
        EXPECT_TRUE(lignes.AddDebit(debit, Money::Parse(montant), "", "", "", libelle));
        EXPECT_TRUE(lignes.AddCredit(credit, Money::Parse(montant), "", "", "", libelle));
        // A failed posting is read from the object afterwards, with its message, rather than from
        // a result of this call.
        lignes.Genere(true, type);
        EXPECT_FALSE(lignes.GenereError()) << lignes.GenereErrorMsg();
        // The number of the entry just posted, which callers turn into a report filter.
        return lignes.LastNumero();
    }

    // The entries of the fixture, whose annual accounts are worked out by hand:
    // income 300 + 150 + 120.50 = 570.50, charges 80 + 40 = 120, result 450.50;
    // bank 300 + 150 - 80 + 1000 = 1370, users 120.50: assets 1490.50;
    // result 450.50, loan 1000, supplier 40: liabilities 1490.50;
    // volunteer work valued 500 on both sides; trial balance 2190.50 each side, and balances of
    // 2110.50 on each side.
    void Saisies(session::TBase& base)
    {
        // The debit account comes before the credit account. The seven amounts make the trial
        // balance: 300 + 150 + 80 + 40 + 1000 + 500 + 120.50 = 2190.50. A changed or added entry
        // changes the totals expected by the tests of the annual accounts.
        Piece(base, "Cotisations de l'année", "512", "756", "300", "C-1");
        Piece(base, "Dons manuels", "512", "7541", "150", "D-1");
        Piece(base, "Fournitures de bureau", "6064", "512", "80", "A-1");
        Piece(base, "Eau du local", "6061", "401", "40", "A-2");
        Piece(base, "Prêt de la banque", "512", "164", "1000", "E-1");
        Piece(base, "Bénévolat des animateurs", "864", "870", "500", "B-1");
        // The one entry whose number is kept, as the invoice reports are filtered on it.
        facture_ = Piece(base, "Location de la salle", "411", "706", "120.5", "F-1",
                         foundation::TMultiLigneType::MultiLigneFacture);
        // The wait comes after the last entry, so that the reports read a base on which no
        // generation is still running.
        server::AttendGenerationsEnCours();
    }

    // Previews the report of that code, then writes its PDF; answers the PDF's text.
    std::string Imprime(session::TBase& base, std::string code, const std::string& filtre = {})
    {
        // The trace puts the code of the report on each failure below, which matters when one test
        // prints dozens of them.
        SCOPED_TRACE(code);
        std::unique_ptr<foundation::TFileProvider> magasin;
        std::unique_ptr<foundation::TFileProvider> modeles;
        // The code was taken by value, so whatever this call does to it stays out of the caller's
        // list. The same variable then names the report to the load, together with the providers
        // obtained here.
        EXPECT_TRUE(session::ExpandCodeFileName(base, code, magasin, modeles)) << code;
        // Declared before the object that installs it, and so destroyed after it: the renderer in
        // place is never a dead one.
        Rendu rendu;
        const ScopedReportRenderer installe(rendu);
        auto& rapport = base.Report();
        // The report object is reached through the base and used again from call to call. The
        // filter is set each time, even when empty, or the invoice's filter could narrow the next
        // report.
        rapport.SetFilter(filtre);
        // Reset before each load, so that the state left by the preceding report does not carry
        // over.
        rapport.SetReportCharge(false);
        // The providers are lent as plain pointers and stay owned by this function until the
        // preview and the export are done.
        EXPECT_TRUE(rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, code));
        EXPECT_NO_THROW(rapport.Preview(true));
        EXPECT_EQ(rendu.apercus.size(), 1U) << "previewed";
        // Counted afresh for each report, over all its pages. The count comes from the preview,
        // the returned text from the PDF, so a test can check both ways out.
        objetsApercu_ = 0;
        for (const auto& apercu : rendu.apercus) {
            for (const auto& page : apercu.Pages) {
                objetsApercu_ += page.Objects.size();
            }
        }
        // The counter gives each PDF a name of its own (etat1.pdf, etat2.pdf), so a failed export
        // cannot be hidden by the file of an earlier report.
        const std::string pdf = (home_.path() / ("etat" + std::to_string(++numero_) + ".pdf")).string();
        EXPECT_TRUE(rapport.ExportPDF(pdf, true));
        return TexteDuPdf(pdf);
    }

    // Previews a template written here, from a folder of its own; answers the PDF's text.
    std::string ImprimeModele(session::TBase& base, const std::string& modele)
    {
        // Unlike Imprime, this goes straight to the export: no preview is kept and objetsApercu_
        // keeps its former value.
        const auto dossier = home_.path() / ("modele" + std::to_string(++numero_));
        std::filesystem::create_directories(dossier);
        // The stream is a temporary, closed at the end of this statement: the template is entirely
        // on disk before the provider reads it.
        std::ofstream(dossier / "essai.fr3") << modele;
        foundation::TDiskFileProvider magasin(dossier.string());
        Rendu rendu;
        const ScopedReportRenderer installe(rendu);
        auto& rapport = base.Report();
        rapport.SetReportCharge(false);
        EXPECT_TRUE(rapport.LoadFromFileProvider(&magasin, nullptr, false, "essai.fr3"));
        const std::string pdf = (dossier / "essai.pdf").string();
        EXPECT_TRUE(rapport.ExportPDF(pdf, true));
        return TexteDuPdf(pdf);
    }

    // The code is looked up by the numeric value of the kind, in the server settings of the base.
    static std::string Defaut(session::TBase& base, TEtatDefaut kind)
    {
        return base.BaseParametrageServeur()->GetEtatDefaut(static_cast<std::int32_t>(kind));
    }

    std::unique_ptr<TEcranArDeLa> window_;
    // Stays 0 until Saisies has run, so a filter on it must be built after that call.
    data::TID facture_ = 0;
    // Shared by the PDFs of Imprime and the folders of ImprimeModele.
    int numero_ = 0;
    std::size_t objetsApercu_ = 0; // what the last preview shows
};

TEST_F(RapportsLivres, EveryDefaultReportPreviewsAndWritesItsPdfOnTheDemonstrationBase)
{
    auto& base = Ouvre();
    Saisies(base);
    // The pattern has no wildcard, so it keeps that one number: 12 does not bring in 112.
    const std::string facture = "Numero like '" + std::to_string(facture_) + "'";
    // Posted here and not in Saisies, whose totals are worked out by hand: 65 more would turn
    // 2190.50 into 2255.50. It debits 5112, so the 1 370,00 expected on account 512 in the
    // reconciliation report holds.
    const std::string bordereau = "Numero like '" +
                                  std::to_string(Piece(base, "Remise de chèques", "5112", "7541", "65", "R-1",
                                                       foundation::TMultiLigneType::MultiLigneBordereau)) +
                                  "'";
    // a person and a family with their addresses, as the lists hand them over
    data::TSQLFamille famille;
    // The postal code and the town are separate fields; the labels and envelopes are expected to
    // join them as "69003 Lyon".
    famille.Intitule = "Famille Durand";
    famille.Adresse1 = "3 rue des Lilas";
    famille.CodePostal = "69003";
    famille.Ville = "Lyon";
    base.RestClient().Add(famille);
    data::TSQLPersonne personne;
    personne.Titre = "Mme";
    personne.Prenom = "Anne";
    personne.Nom = "Durand";
    personne.Adresse1 = "3 rue des Lilas";
    personne.CodePostal = "69003";
    personne.Ville = "Lyon";
    base.RestClient().Add(personne);
    using K = TEtatDefaut;
    // An empty filter prints without a selection. An empty list of expected texts means that the
    // report must print its notice of having no data.
    const struct {
        K kind;
        std::string filtre;
        std::vector<std::string> attendus;
    } cases[] = {
        {K::C_DEFAUT_ETAT_FACTURE, facture, {"FACTURE", "N° F-1", "Location de la salle", "120,50"}},
        {K::C_DEFAUT_ETAT_MULTILIGNE, facture, {"Association de démonstration", "Location de la salle"}},
        {K::C_DEFAUT_ETAT_DEVIS, facture, {"DEVIS", "N° F-1"}},
        {K::C_DEFAUT_ETAT_MUTUALISATION_BILAN, {}, {"Etat de la mutualisation"}},
        {K::C_DEFAUT_ETAT_MUTUALISATION_FACTURE, facture, {"N° F-1"}},
        {K::C_DEFAUT_ETAT_BORDEREAU,
         bordereau,
         {"BORDEREAU DE REMISE DE CHÈQUES", "N° R-1", "Compte de remise : 5112", "Remise de chèques",
          "Total de la remise", "65,00"}},
        {K::C_DEFAUT_ETAT_RAPPROCHEMENT,
         {},
         {"Etat de rapprochement", "Compte 512", "1 370,00", "Solde comptable"}},
        {K::C_DEFAUT_ETAT_EMPRUNT, {}, {"Plan de remboursement des emprunts"}},
        {K::C_DEFAUT_ETAT_PLANOFFICIEL, {}, {"Plan comptable officiel", "Classe 1", "7541", "Dons manuels"}},
        {K::C_DEFAUT_ETAT_ENVELOPPE_P, {}, {"Association de démonstration", "Mme Anne Durand", "69003 Lyon"}},
        {K::C_DEFAUT_ETAT_ETIQUETTE_P, {}, {"Mme Anne Durand", "3 rue des Lilas", "69003 Lyon"}},
        {K::C_DEFAUT_ETAT_ENVELOPPE_F, {}, {"Association de démonstration", "Famille Durand", "69003 Lyon"}},
        {K::C_DEFAUT_ETAT_ETIQUETTE_F, {}, {"Famille Durand", "3 rue des Lilas"}},
        // groups, mailings and tax receipts are not built: their reports have no row to print and
        // say so
        {K::C_DEFAUT_ETAT_ENVELOPPE_G, {}, {}},
        {K::C_DEFAUT_ETAT_ETIQUETTE_G, {}, {}},
        {K::C_DEFAUT_ETAT_MAILING, {}, {}},
        {K::C_DEFAUT_ETAT_MAILING_Etiquette, {}, {}},
        {K::C_DEFAUT_ETAT_CERFA, {}, {}},
    };
    // A set, so that a kind listed twice counts once and cannot make up for a missing one.
    std::set<K> vus;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        vus.insert(c.kind);
        const std::string code = Defaut(base, c.kind);
        // Stops the test here, as an empty code names no report to print.
        ASSERT_FALSE(code.empty()) << "a report is proposed";
        const std::string texte = Imprime(base, code, c.filtre);
        for (const auto& attendu : c.attendus) {
            EXPECT_THAT(texte, ::testing::HasSubstr(attendu)) << texte;
        }
        if (c.attendus.empty()) {
            EXPECT_THAT(texte, ::testing::HasSubstr("Aucune donnée à imprimer pour cette sélection."))
                << "a page that says it has nothing to show, without error";
            EXPECT_GE(objetsApercu_, 2U) << "the report's name and the line";
        }
    }
    // A kind added to the enumeration makes this fail until it has a case in the table above.
    EXPECT_EQ(vus.size(), static_cast<std::size_t>(foundation::EnumSize<K>) - 1) << "every kind but none";
    // the tax-receipt screen's default code names the shipped receipt
    EXPECT_EQ(Defaut(base, K::C_DEFAUT_ETAT_CERFA),
              "LComptabilité sur le plan Officiel\\Gestion des attestations de dons\\Attestation de dons "
              "(version enveloppe)");
}

TEST_F(RapportsLivres, EveryShippedReportPreviewsSomethingWithAndWithoutData)
{
    auto& base = Ouvre();
    // The list is read from the settings base itself, so a newly shipped report is tried without a
    // change here. An empty name is put aside before its last character is looked at, which an
    // empty string does not have.
    std::vector<std::string> codes;
    for (const auto& etat : base.RestBaseParametrage().RetrieveRows<session::TSQLEtats>("", {})) {
        // the folders' names end with their separator
        if (!etat.Nom.empty() && etat.Nom.back() != '\\') {
            // Imprime takes codes that begin with "L" before the stored name, as in the folder of
            // the annual accounts below.
            codes.push_back("L" + etat.Nom);
        }
    }
    // With an empty list the loops below would pass without printing a report.
    ASSERT_GE(codes.size(), 25U);
    // The round without data comes first: both rounds share one base, and the entries stay once
    // posted.
    for (const bool donnees : {false, true}) {
        if (donnees) {
            Saisies(base);
        }
        for (const auto& code : codes) {
            SCOPED_TRACE(code + (donnees ? " with data" : " without data"));
            const std::string texte = Imprime(base, code);
            EXPECT_GE(objetsApercu_, 2U) << "never a blank page";
            EXPECT_THAT(texte, ::testing::Not(::testing::IsEmpty()));
        }
    }
}

TEST_F(RapportsLivres, TheAnnualAccountsOfTheFixtureAreThoseWorkedOutByHand)
{
    auto& base = Ouvre();
    Saisies(base);
    // Ends with its separator, ready for the file name to be added.
    const std::string dossier = "LComptabilité sur le plan Officiel\\Comptes annuels\\";

    const std::string journal = Imprime(base, dossier + "Journal.fr3");
    EXPECT_THAT(journal, ::testing::HasSubstr("Journal OD : Opérations diverses")) << journal;
    EXPECT_THAT(journal, ::testing::HasSubstr("Prêt de la banque"));
    // Two amounts, debit then credit. The volunteer entry of 500 is part of both.
    EXPECT_EQ(MontantDe(journal, "Total des journaux"), "2190,50|2190,50") << journal;

    const std::string livre = Imprime(base, dossier + "Grand livre.fr3");
    EXPECT_THAT(livre, ::testing::HasSubstr("512 Banques")) << livre;
    EXPECT_EQ(MontantDe(livre, "Total du grand livre"), "2190,50|2190,50") << livre;

    const std::string balance = Imprime(base, dossier + "Balance générale.fr3");
    EXPECT_THAT(balance, ::testing::HasSubstr("Classe 5 : COMPTES FINANCIERS")) << balance;
    // debit and credit, then the debit and the credit balances: equal two by two
    EXPECT_EQ(MontantDe(balance, "Total général"), "2190,50|2190,50|2110,50|2110,50") << balance;

    const std::string resultat = Imprime(base, dossier + "Compte de résultat.fr3");
    // The purchases on 6064 and 6061 make 80 + 40 = 120 on one line, and the line of other
    // purchases must stay at zero, which shows they are not counted twice. The 500 of volunteer
    // work stays out of both operating totals.
    for (const auto& [intitule, montant] : std::vector<std::pair<std::string, std::string>>{
             {"Cotisations", "300,00"},
             {"Ressources liées à la générosité du public", "150,00"},
             {"Ventes de biens et services", "120,50"},
             {"Total Produits d'exploitation", "570,50"},
             {"Achats et variations de stocks", "120,00"},
             {"Autres achats et charges externes", "0,00"},
             {"Total Charges d'exploitation", "120,00"},
             {"Total des produits (hors contributions volontaires)", "570,50"},
             {"Total des charges (hors contributions volontaires)", "120,00"},
             {"Excédent ou déficit de l'exercice", "450,50"},
             {"Bénévolat", "500,00"},
             {"Personnel bénévole", "500,00"},
         }) {
        // Equality, not a search: a second amount on the line, joined by "|", would fail.
        EXPECT_EQ(MontantDe(resultat, intitule), montant) << intitule << "\n" << resultat;
    }

    const std::string bilan = Imprime(base, dossier + "Bilan.fr3");
    // The result must be the one of the income statement, 450,50, as it is what brings the
    // liabilities up to the assets.
    for (const auto& [intitule, montant] : std::vector<std::pair<std::string, std::string>>{
             {"Disponibilités", "1370,00"},
             {"Créances usagers et comptes rattachés", "120,50"},
             {"Total de l'actif", "1490,50"},
             {"Excédent ou déficit de l'exercice", "450,50"},
             {"Emprunts et dettes auprès des établissements de crédit", "1000,00"},
             {"Dettes fournisseurs et comptes rattachés", "40,00"},
             {"Total du passif", "1490,50"},
         }) {
        EXPECT_EQ(MontantDe(bilan, intitule), montant) << intitule << "\n" << bilan;
    }
}

// A template's script on the demonstration base: the chart values of the user, and the table of
// the largest income accounts that the script hands the report's memory dataset.
TEST_F(RapportsLivres, AReportScriptReadsTheChartsAndBuildsItsOwnTable)
{
    auto& base = Ouvre();
    Saisies(base);
    // Comes before the template is loaded, since its script and its title band draw on the chart.
    base.ConstruitPlanPremiereUtilisation();
    // The script fills the memory dataset "Stat", to which the data band is bound by the same
    // name. It also sets Titre, which the title band then transforms: "Exercice 2026" would print
    // as "Comptes de 2026". The filter on 7% leaves out the 500 on account 870.
    const std::string modele = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Essai">
  <DataSets><Memory Name="Stat" TableName="Stat"/></DataSets>
  <Script>CreateTableStatistiquePlanOff('Stat', 140.5, "Numero LIKE '7%'")
Titre = 'Exercice ' .. AnneeExercice()</Script>
  <Bands>
    <ReportTitle Height="14">
      <Text Left="0" Top="0" Width="190" Height="6">[StringReplace(Titre, 'Exercice', 'Comptes de')]</Text>
      <Text Left="0" Top="7" Width="190" Height="6">[DonneClasseCompte('7541')] [CurrencyToLettre(12.5)]</Text>
    </ReportTitle>
    <MasterData Height="6" DataSet="Stat">
      <Text Left="0" Top="0" Width="120" Height="6">[Stat."Intitule"]</Text>
      <Text Left="120" Top="0" Width="60" Height="6" DisplayFormatKind="Numeric" DisplayFormat="# ##0.00">[Stat."SoldeCourant"]</Text>
    </MasterData>
  </Bands>
</Report>)";
    const std::string texte = ImprimeModele(base, modele);
    EXPECT_THAT(texte, ::testing::HasSubstr("Comptes de " + std::to_string(base.AnneeExercice()))) << texte;
    EXPECT_THAT(texte,
                ::testing::HasSubstr("AUTRES PRODUITS DE GESTION COURANTE douze euros cinquante centimes"))
        << texte;
    // above the threshold of 140.50 the dues (300) and the gifts (150), the sale (120.50) below it
    EXPECT_EQ(MontantDe(texte, "Cotisations"), "300,00") << texte;
    EXPECT_EQ(MontantDe(texte, "Dons manuels"), "150,00") << texte;
    // What is under the threshold is gathered on one row. The search minds capitals, so the title
    // line that begins with "AUTRES PRODUITS" is not taken for it.
    EXPECT_EQ(MontantDe(texte, "Autres"), "120,50") << texte;

    // the filter of the script goes through the query base's gate like any query of a report
    for (const char* filtre :
         {"1=1) UNION SELECT Password, Logon FROM UtilisateurBase --", "1=1); DELETE FROM Ecriture; --"}) {
        // Each round starts from the intact template, where the filter to replace is present.
        std::string hostile = modele;
        hostile.replace(hostile.find("Numero LIKE '7%'"), std::string("Numero LIKE '7%'").size(), filtre);
        // Both rounds use the same folder; opening the file for writing empties it, so the second
        // template replaces the first.
        const auto dossier = home_.path() / "hostile";
        std::filesystem::create_directories(dossier);
        std::ofstream(dossier / "essai.fr3") << hostile;
        foundation::TDiskFileProvider magasin(dossier.string());
        auto& rapport = base.Report();
        rapport.SetReportCharge(false);
        // The load has to succeed, so that the exception expected next comes from preparing the
        // report, when its script runs.
        ASSERT_TRUE(rapport.LoadFromFileProvider(&magasin, nullptr, false, "essai.fr3"));
        EXPECT_ANY_THROW(rapport.Prepare(true)) << filtre;
    }
}

} // namespace
} // namespace ardela::ui
