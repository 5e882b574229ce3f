/*
 * Describes the member base's records to the ORM and gives the few operations they have. Each
 * definition block adds a class's columns to its builder, pairing a text name with a C++ member,
 * and those names are what the SQL and the registries use. RegisterMemberBaseRecords then takes
 * the classes' descriptors and adds indexes, number rules and field filters to shared registries.
 * Beside this declarative part, persons build one-line names and addresses, families and persons
 * export themselves and list the fields kept from anonymisation, and a mailing recounts its
 * recipients by SQL.
 */
#include "data/model/records_member_base.h"

#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/text/trim.h"

namespace ardela::data {

namespace {

// The yearly receipt flags of families and persons, one column a year, in the order of the years:
// those of the exchange format; a base adds the later years' (TSQLTableIndexes::AddAnnuelles).
template <class C>
void AddCerfaColumns(foundation::ClassBuilder<C>& c)
{
    // Being a template, the list works for each class that declares members of these names,
    // without a common base for them. Both TSQLFamille and TSQLPersonne instantiate it, so a year
    // added here needs its member in both classes or the build stops.
    c.Add("Cerfa2012", &C::Cerfa2012);
    c.Add("Cerfa2013", &C::Cerfa2013);
    c.Add("Cerfa2014", &C::Cerfa2014);
    c.Add("Cerfa2015", &C::Cerfa2015);
    c.Add("Cerfa2016", &C::Cerfa2016);
    c.Add("Cerfa2017", &C::Cerfa2017);
    c.Add("Cerfa2018", &C::Cerfa2018);
    c.Add("Cerfa2019", &C::Cerfa2019);
    c.Add("Cerfa2020", &C::Cerfa2020);
    c.Add("Cerfa2021", &C::Cerfa2021);
    c.Add("Cerfa2022", &C::Cerfa2022);
    c.Add("Cerfa2023", &C::Cerfa2023);
    c.Add("Cerfa2024", &C::Cerfa2024);
    c.Add("Cerfa2025", &C::Cerfa2025);
    c.Add("Cerfa2026", &C::Cerfa2026);
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLAuthGroup)
{
    // Only the identifier is given a size; the two other columns keep the default of their type.
    c.Add("Ident", &TSQLAuthGroup::Ident).Size(50);
    c.Add("SessionTimeout", &TSQLAuthGroup::SessionTimeout);
    c.Add("AccessRights", &TSQLAuthGroup::AccessRights);
}

ARDELA_DEFINE_PERSISTENT(TSQLTableWithPersoAndAdresse)
{
    using C = TSQLTableWithPersoAndAdresse;
    // The address columns are listed once, for the base class. TSQLFamille and TSQLPersonne don't
    // repeat them in their own lists, yet AdresseCompleteEnLigne reads them and the indexes name
    // Ville for both tables. Repeating one in a derived list would declare it twice.
    c.Add("Adresse1", &C::Adresse1);
    c.Add("Adresse2", &C::Adresse2);
    c.Add("Adresse3", &C::Adresse3);
    c.Add("Lieudit", &C::Lieudit);
    c.Add("CodeRue", &C::CodeRue);
    c.Add("Routage", &C::Routage);
    c.Add("CodePostal", &C::CodePostal);
    c.Add("Ville", &C::Ville);
    c.Add("Pays", &C::Pays);
    c.Add("Latitude", &C::Latitude);
    c.Add("Longitude", &C::Longitude);
    c.Add("ScoreAdresse", &C::ScoreAdresse);
}

ARDELA_DEFINE_PERSISTENT(TSQLFamille)
{
    using C = TSQLFamille;
    c.Add("Numero", &C::Numero);
    c.Add("Archive", &C::Archive);
    c.Add("Asupprimer", &C::Asupprimer);
    c.Add("ClasserSous", &C::ClasserSous).Size(30);
    // The tag marks the column as an account number, as on TSQLGroupes::Compte, so code can find
    // such columns by tag rather than by name. The sizes differ: 50 here, 17 there.
    c.Add("CompteTiers", &C::CompteTiers).Size(50).Tag(std::string(kTagNumeroCompte));
    c.Add("Email", &C::Email).Size(100);
    c.Add("FaxPerso", &C::FaxPerso).Size(40);
    c.Add("Intitule", &C::Intitule).Size(100);
    c.Add("IsEntreprise", &C::IsEntreprise);
    c.Add("Memo", &C::Memo);
    c.Add("MemoPerso", &C::MemoPerso);
    c.Add("Portable", &C::Portable).Size(40);
    c.Add("SIREN", &C::SIREN).Size(50);
    c.Add("sousdossiercompta", &C::sousdossiercompta).Size(50);
    c.Add("CourrielFacturation", &C::CourrielFacturation);
    c.Add("TelPerso", &C::TelPerso).Size(40);
    c.Add("Secteur", &C::Secteur);
    c.Add("version", &C::version);
    // Inserts the fifteen yearly flags, 2012 to 2026, at this point of the list, between version
    // and StatusGestionCerfa. Moving the call changes the order in which the columns are declared.
    AddCerfaColumns(c);
    c.Add("StatusGestionCerfa", &C::StatusGestionCerfa);
    c.Add("NombreMembre", &C::NombreMembre);
}

std::string TSQLFamille::GetChampNonAnonymisable() const
{
    // Extends the parent's semicolon-separated list instead of replacing it, hence the leading
    // separator: a parent list "A;B" gives "A;B;Numero;IsEntreprise;Siren". Dropping the parent
    // call would lose the names it contributes.
    return TSQLTableWithPersoAndAdresse::GetChampNonAnonymisable() + ";Numero;IsEntreprise;Siren";
}

std::string TSQLFamille::GetTzJson()
{
    // Hands over the record itself, so the export reflects the fields as they are in memory, saved
    // or not. TSQLPersonne exports the same way.
    return ExchangeObject(*this);
}

ARDELA_DEFINE_PERSISTENT(TSQLPersonne)
{
    using C = TSQLPersonne;
    c.Add("Numero", &C::Numero);
    c.Add("AdresseFamille", &C::AdresseFamille);
    c.Add("Archive", &C::Archive);
    c.Add("Asupprimer", &C::Asupprimer);
    c.Add("Cerfafamille", &C::Cerfafamille);
    // Stored as a column of its own beside Datenaissance; nothing in this list derives one from
    // the other, so changing the birth date doesn't change the age by itself.
    c.Add("Age", &C::Age);
    c.Add("Datenaissance", &C::Datenaissance);
    c.Add("DateDeces", &C::DateDeces);
    c.Add("DateNaissanceEstimee", &C::DateNaissanceEstimee);
    c.Add("Email", &C::Email).Size(100);
    c.Add("Famille", &C::Famille);
    c.Add("Faxperso", &C::Faxperso).Size(40);
    c.Add("Faxprof", &C::Faxprof).Size(40);
    c.Add("Infocompte", &C::Infocompte).Size(255);
    c.Add("Lienfamille", &C::Lienfamille).Size(50);
    c.Add("Membreac", &C::Membreac);
    c.Add("Memo", &C::Memo);
    c.Add("Memoperso", &C::Memoperso);
    c.Add("Nationalite", &C::Nationalite).Size(50);
    c.Add("Nom", &C::Nom).Size(50);
    c.Add("Numeromembre", &C::Numeromembre);
    c.Add("Pasparticulier", &C::Pasparticulier);
    c.Add("Pasrecufiscal", &C::Pasrecufiscal);
    c.Add("Portable", &C::Portable).Size(40);
    c.Add("Portableperso", &C::Portableperso).Size(40);
    c.Add("Prenom", &C::Prenom).Size(50);
    c.Add("Profession", &C::Profession).Size(100);
    c.Add("Secteur", &C::Secteur);
    c.Add("Sexe", &C::Sexe);
    c.Add("Telperso", &C::Telperso).Size(40);
    c.Add("Telprof", &C::Telprof).Size(40);
    c.Add("Titre", &C::Titre).Size(20);
    c.Add("version", &C::version);
    AddCerfaColumns(c);
    c.Add("PersoJuridique", &C::PersoJuridique);
    c.Add("InfoBanque", &C::InfoBanque);
}

std::string TSQLPersonne::GetChampNonAnonymisable() const
{
    // Same scheme as for families. The links Famille and Cerfafamille are kept along with the
    // person's own number, so that a person can still be tied to a family after anonymisation.
    return TSQLTableWithPersoAndAdresse::GetChampNonAnonymisable() +
           ";Numero;Famille;Cerfafamille;PasRecufiscal";
}

std::string TSQLPersonne::GetTzJson()
{
    return ExchangeObject(*this);
}

std::string TSQLPersonne::NomCompletEnLigne() const
{
    // Joins title, first name and last name in that order and skips the empty ones. With Titre
    // "Mme", Prenom empty and Nom "X", the first part gives "Mme", the second adds nothing and the
    // third adds " X", so the result is "Mme X". Three empty parts give an empty text.
    std::string nom;
    // The list holds pointers because a braced list of strings would copy all three.
    for (const std::string* partie : {&Titre, &Prenom, &Nom}) {
        if (!partie->empty()) {
            // The space depends on the text built so far, not on the position in the list, so a
            // missing title leaves no space in front of the first name.
            nom += (nom.empty() ? "" : " ") + *partie;
        }
    }
    // A part made only of spaces isn't empty and passes the test above. Trimming removes what it
    // leaves at the ends of the result; spaces in the middle stay.
    return foundation::Trim(nom);
}

std::string TSQLPersonne::AdresseCompleteEnLigne() const
{
    // Street lines come first, each followed by a space, then " - " with postal code and town,
    // then " - " with the country if there is one. With Adresse1 "A", CodePostal "P", Ville "V"
    // and Pays "F", the steps give "A ", then "A  - P V", then "A  - P V - F".
    std::string adresse;
    for (const std::string* ligne : {&Adresse1, &Adresse2, &Adresse3, &Lieudit}) {
        if (!ligne->empty()) {
            adresse += *ligne + " ";
        }
    }
    // Added without a test, unlike the country. Without street lines the trimmed result starts
    // with the dash, as in "- P V", and a record with no address at all gives "-", so a caller
    // can't use an empty result to detect a missing address.
    adresse += " - " + CodePostal + " " + Ville;
    if (!Pays.empty()) {
        adresse += " - " + Pays;
    }
    return foundation::Trim(adresse);
}

void RegisterMemberBaseRecords()
{
    // The calls below work on class descriptors and never on a record or a database: they state
    // rules that readers of the registries apply, so they must come before those readers. Fields
    // are named by text, which means that renaming a column in a definition isn't caught here by
    // the compiler.
    for (const ClassDescriptor* table : {&TSQLPersonne::StaticClass(), &TSQLFamille::StaticClass()}) {
        // Families and persons take their number from the record ID, so code may use either one to
        // find them.
        TSQLTableIndexes::AddEgalID(*table, "Numero");
        // The prefix is completed by a year, which is how a base gets flags beyond those
        // AddCerfaColumns lists.
        TSQLTableIndexes::AddAnnuelles(*table, "Cerfa");
        TSQLTableIndexes::Add(*table, {"Numero"}, true);
    }
    // One call per field registers each of them on its own rather than as a group. Ville comes
    // from the address base class, so inherited columns can be named here as well.
    for (const char* field : {"DateNaissance", "Nom", "Ville", "pasrecufiscal"}) {
        TSQLTableIndexes::Add(TSQLPersonne::StaticClass(), {field});
    }
    for (const char* field :
         {"ClasserSous", "Intitule", "SIREN", "CompteTiers", "SousDossierCompta", "Ville"}) {
        TSQLTableIndexes::Add(TSQLFamille::StaticClass(), {field});
    }
    // The rule rests on one field per table: Nom for a person, Intitule for a family. No other
    // column of these two tables gets it here, so first name, address and contact details may stay
    // blank as far as this registration goes.
    TSynFilterRegistry::AddTrimNonVoid(TSQLPersonne::StaticClass(), {"Nom"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLFamille::StaticClass(), {"Intitule"});

    // Acts and to-dos get the index on Numero but not the AddEgalID rule given to persons,
    // families, groups and mailings. Code must not assume that their number equals their ID.
    TSQLTableIndexes::Add(TSQLActe::StaticClass(), {"Numero"}, true);
    TSQLTableIndexes::Add(TSQLAfaire::StaticClass(), {"Numero"}, true);
    for (const char* field : {"DateOperation", "DateRappel", "TypeAction"}) {
        TSQLTableIndexes::Add(TSQLAfaire::StaticClass(), {field});
    }
    // The rule covers references as well as texts: an act has to name its person and its type, and
    // a link has to name both persons it connects.
    TSynFilterRegistry::AddTrimNonVoid(TSQLActe::StaticClass(), {"Personne", "TypeActe"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLLien::StaticClass(),
                                       {"Lien", "Numero", "PersonneDestinataire", "PersonneOrigine"});

    // The four tables around groups share the two rules on Numero; the loops after this one add
    // the indexes that differ by table. Groupepresence gets none beyond Numero.
    for (const ClassDescriptor* table :
         {&TSQLGroupes::StaticClass(), &TSQLGroupeperiode::StaticClass(), &TSQLGroupepresence::StaticClass(),
          &TSQLInscription::StaticClass()}) {
        TSQLTableIndexes::AddEgalID(*table, "Numero");
        TSQLTableIndexes::Add(*table, {"Numero"}, true);
    }
    for (const char* field : {"Contact", "DateDebut", "DateFin", "Intitule", "Lieu", "Mnemonique"}) {
        TSQLTableIndexes::Add(TSQLGroupes::StaticClass(), {field});
    }
    for (const char* field : {"DateDebut", "DateFin", "Montant", "Active"}) {
        TSQLTableIndexes::Add(TSQLInscription::StaticClass(), {field});
    }
    for (const char* field : {"Fin", "Debut"}) {
        TSQLTableIndexes::Add(TSQLGroupeperiode::StaticClass(), {field});
    }
    TSynFilterRegistry::AddTrimNonVoid(TSQLGroupes::StaticClass(), {"Intitule", "Mnemonique", "Numero"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLInscription::StaticClass(),
                                       {"Adherent", "Groupe", "Numero", "Active"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLGroupeperiode::StaticClass(), {"Groupe", "Numero"});
    // For a presence the rule covers the number alone, while a period must also name its group and
    // an enrolment its member, its group and its Active state.
    TSynFilterRegistry::AddTrimNonVoid(TSQLGroupepresence::StaticClass(), {"Numero"});

    // a mailing's and a recipient's numbers are their IDs, so that two writers never share one
    for (const ClassDescriptor* table : {&TSQLMailing::StaticClass(), &TSQLMailingcontact::StaticClass()}) {
        TSQLTableIndexes::AddEgalID(*table, "Numero");
        TSQLTableIndexes::Add(*table, {"Numero"}, true);
    }
    TSQLTableIndexes::Add(TSQLMailing::StaticClass(),
                          {"DateCreation", "DateDernierEnvoi", "NombreEnvoiCourriel", "Expediteur", "Sujet"});
    TSQLTableIndexes::Add(TSQLMailingcontact::StaticClass(), {"Courriel", "Erreur"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLMailing::StaticClass(), {"Expediteur", "Sujet"});
}

void TSQLMailing::MetAjourInfoGenerique(TSQLRest& rest, TID IDMailing)
{
    // Recounts a mailing's recipients and stores the totals, instead of adding to the old ones, so
    // repeated calls don't accumulate. With 10 recipients of which 7 have Envoye set, it stores 3
    // as being sent and 7 as sent. An unknown ID ends the method before anything is written, and
    // the caller isn't told.
    TSQLMailing mailing;
    // The record is loaded first because the same object goes back through Update below. Starting
    // from a blank one would send default values for subject, body and the other fields.
    if (!rest.Retrieve(IDMailing, mailing)) {
        return;
    }
    const auto compte = [&](const char* envoye) {
        // The condition is pasted into the SQL as it stands, so it must remain a fixed text such
        // as the two below and never a value from outside. The :( ): marks around the ID are
        // mORMot's notation for a bound parameter, which lets one prepared statement serve
        // different mailings.
        const auto valeur = rest.OneFieldValue(
            "SELECT count(*) FROM " + TSQLRecord::SQLTableNameOf(TSQLMailingcontact::StaticClass()) +
            " WHERE (NumeroMailing=:(" + std::to_string(IDMailing) + "):) and " + envoye);
        // A query that returns no value counts as 0, and that 0 is then stored like a real count.
        return valeur ? static_cast<std::int32_t>(valeur->ToInt64()) : 0;
    };
    // The two counts are separate queries. Taking the unsent first means that a recipient sent in
    // between can appear in both totals rather than in neither. In SQL a null Envoye satisfies
    // neither condition, so such a row is left out of both.
    mailing.NbCourrielEnCoursEnvoi = compte("not Envoye");
    mailing.NombreEnvoiCourriel = compte("Envoye");
    rest.Update(mailing);
}

ARDELA_DEFINE_PERSISTENT(TSQLParametreGeneration)
{
    using C = TSQLParametreGeneration;
    c.Add("Status", &C::Status);
    c.Add("Progression", &C::Progression);
    c.Add("MessageComplet", &C::MessageComplet);
    c.Add("ErrorMessage", &C::ErrorMessage);
    c.Add("ShowMessage", &C::ShowMessage);
    c.Add("NiveauErreurGeneration", &C::NiveauErreurGeneration);
    c.Add("Utilisateur", &C::Utilisateur);
    c.Add("Exercice", &C::Exercice);
    c.Add("Periode", &C::Periode);
    // The two bounds of the period are marked as plain dates, whereas DateDeGeneration below
    // isn't.
    c.Add("DateDebut", &C::DateDebut).AsDate();
    c.Add("DateFin", &C::DateFin).AsDate();
    c.Add("DateDeGeneration", &C::DateDeGeneration);
    c.Add("TypeGeneration", &C::TypeGeneration);
    c.Add("geoOptions", &C::geoOptions);
    c.Add("Secteur", &C::Secteur);
    c.Add("ListeSecteurs", &C::ListeSecteurs);
    c.Add("GenerationEcritureForce", &C::GenerationEcritureForce);
}

ARDELA_DEFINE_PERSISTENT(TSQLTableFormat)
{
    using C = TSQLTableFormat;
    // A row is located by table name and field name together, since the same field name can occur
    // in several tables. The rest describes that field: its type and indexing, its label and its
    // place on a form.
    c.Add("NomTable", &C::NomTable);
    c.Add("FieldName", &C::FieldName);
    c.Add("DefaultExpression", &C::DefaultExpression);
    c.Add("DisplayLabel", &C::DisplayLabel);
    c.Add("DisplayFormat", &C::DisplayFormat);
    c.Add("DataType", &C::DataType);
    c.Add("DataSize", &C::DataSize);
    c.Add("Size", &C::Size);
    c.Add("IsIndexField", &C::IsIndexField);
    c.Add("IsIndexed", &C::IsIndexed);
    c.Add("IxPrimary", &C::IxPrimary);
    c.Add("IxUnique", &C::IxUnique);
    c.Add("IxCaseInsensitive", &C::IxCaseInsensitive);
    c.Add("Required", &C::Required);
    c.Add("Alignment", &C::Alignment);
    c.Add("DisplayWidth", &C::DisplayWidth);
    c.Add("Droit", &C::Droit);
    c.Add("Comptable", &C::Comptable);
    c.Add("Commentaire", &C::Commentaire);
    c.Add("Memo", &C::Memo);
    c.Add("PositionInitialiser", &C::PositionInitialiser);
    c.Add("TopObjet", &C::TopObjet);
    c.Add("LeftObjet", &C::LeftObjet);
    c.Add("WidthObjet", &C::WidthObjet);
    c.Add("HeightObjet", &C::HeightObjet);
    c.Add("TopLabel", &C::TopLabel);
    c.Add("LeftLabel", &C::LeftLabel);
    c.Add("WidthLabel", &C::WidthLabel);
    c.Add("HeightLabel", &C::HeightLabel);
    c.Add("NonModifiable", &C::NonModifiable);
    c.Add("AAfficher", &C::AAfficher);
    c.Add("NumeroErgo", &C::NumeroErgo);
    c.Add("Ergo", &C::Ergo);
    c.Add("IsPersonneID", &C::IsPersonneID);
    c.Add("IsFamilleID", &C::IsFamilleID);
    c.Add("ActifIfCheck", &C::ActifIfCheck);
    c.Add("TypeMessage", &C::TypeMessage);
    c.Add("TexteMessage", &C::TexteMessage);
    c.Add("version", &C::version);
    c.Add("InformationNominative", &C::InformationNominative);
    c.Add("DateMiseAJour", &C::DateMiseAJour);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDCategorieDonnee)
{
    c.Add("Nom", &TSQLRGPDCategorieDonnee::Nom);
    c.Add("Description", &TSQLRGPDCategorieDonnee::Description);
    c.Add("DureeConservation", &TSQLRGPDCategorieDonnee::DureeConservation);
    c.Add("Commentaire", &TSQLRGPDCategorieDonnee::Commentaire);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDDonnee)
{
    c.Add("NomChamp", &TSQLRGPDDonnee::NomChamp);
    c.Add("IsObligatoire", &TSQLRGPDDonnee::IsObligatoire);
    c.Add("IsNominative", &TSQLRGPDDonnee::IsNominative);
    // Ties the item to its category, while IdTableFormat below ties it to the field's description.
    c.Add("IDRGPDCategorieDonnee", &TSQLRGPDDonnee::IDRGPDCategorieDonnee);
    c.Add("IdTableFormat", &TSQLRGPDDonnee::IdTableFormat);
    c.Add("TypeChamp", &TSQLRGPDDonnee::TypeChamp);
    c.Add("NomChampAffichage", &TSQLRGPDDonnee::NomChampAffichage);
    c.Add("Finalite", &TSQLRGPDDonnee::Finalite);
    c.Add("IsSensible", &TSQLRGPDDonnee::IsSensible);
    c.Add("IdRGPDCategorieCnil", &TSQLRGPDDonnee::IdRGPDCategorieCnil);
    c.Add("IdRGPDCategorieR90", &TSQLRGPDDonnee::IdRGPDCategorieR90);
    c.Add("Origine", &TSQLRGPDDonnee::Origine);
    c.Add("IdRGPDDonneeBP", &TSQLRGPDDonnee::IdRGPDDonneeBP);
    c.Add("IsPersonnalise", &TSQLRGPDDonnee::IsPersonnalise);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDTraitementBP)
{
    using C = TSQLRGPDTraitementBP;
    c.Add("NomTraitement", &C::NomTraitement);
    c.Add("DateCreation", &C::DateCreation);
    c.Add("DateModification", &C::DateModification);
    c.Add("NomResponsable", &C::NomResponsable);
    c.Add("NomLogiciel", &C::NomLogiciel);
    c.Add("Finalite", &C::Finalite);
    c.Add("CatPersonneConcerne", &C::CatPersonneConcerne);
    c.Add("DureeConservation", &C::DureeConservation);
    c.Add("UtiliseDureeConservationCategorie", &C::UtiliseDureeConservationCategorie);
    c.Add("CatDestInterne", &C::CatDestInterne);
    c.Add("CatDestExterne", &C::CatDestExterne);
    c.Add("CatDestSousTraitant", &C::CatDestSousTraitant);
    c.Add("TransfertHorsUE", &C::TransfertHorsUE);
    c.Add("ControleAcces", &C::ControleAcces);
    c.Add("MesureTracabilite", &C::MesureTracabilite);
    c.Add("MesureProtection", &C::MesureProtection);
    c.Add("SauvegardeDonnees", &C::SauvegardeDonnees);
    c.Add("ChiffrementDonnees", &C::ChiffrementDonnees);
    c.Add("ControleSousTraitant", &C::ControleSousTraitant);
    c.Add("MesureSecuAutre", &C::MesureSecuAutre);
    c.Add("Commentaire", &C::Commentaire);
    c.Add("IsPersonnalise", &C::IsPersonnalise);
    c.Add("IdRGPDTraitementBP", &C::IdRGPDTraitementBP);
}

ARDELA_DEFINE_PERSISTENT(TSQLRGPDTraitement)
{
    // Only the column this class adds is listed. Columns of a parent class belong in the parent's
    // own definition, as with the address base above.
    c.Add("IsEnCours", &TSQLRGPDTraitement::IsEnCours);
}

ARDELA_DEFINE_PERSISTENT(TSQLLogGeneration)
{
    c.Add("NiveauErreur", &TSQLLogGeneration::NiveauErreur);
    c.Add("IdCategorie", &TSQLLogGeneration::IdCategorie);
    c.Add("IdTestGeneration", &TSQLLogGeneration::IdTestGeneration);
    c.Add("Message", &TSQLLogGeneration::Message);
    c.Add("WikiHelp", &TSQLLogGeneration::WikiHelp);
    // Works together with IDReference: the table has to be known before the ID means anything,
    // because IDs are numbered per table. Writers should set both or neither.
    c.Add("TableReference", &TSQLLogGeneration::TableReference);
    c.Add("TypeAction", &TSQLLogGeneration::TypeAction);
    c.Add("TypeResultat", &TSQLLogGeneration::TypeResultat);
    c.Add("IDReference", &TSQLLogGeneration::IDReference);
    c.Add("Exercice", &TSQLLogGeneration::Exercice);
    c.Add("Secteur", &TSQLLogGeneration::Secteur);
}

#define ARDELA_DEFINE_TABLE_CLASS(Self)                                                                      \
    ARDELA_DEFINE_PERSISTENT(Self) {}

ARDELA_DEFINE_PERSISTENT(TSQLActe)
{
    using C = TSQLActe;
    c.Add("Numero", &C::Numero);
    c.Add("Dateacte", &C::Dateacte);
    c.Add("Lieu", &C::Lieu).Size(100);
    c.Add("Memo", &C::Memo);
    c.Add("Personne", &C::Personne);
    c.Add("TypeActe", &C::TypeActe).Size(100);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLAfaire)
{
    using C = TSQLAfaire;
    c.Add("Numero", &C::Numero);
    c.Add("DateOperation", &C::DateOperation);
    c.Add("DateRappel", &C::DateRappel);
    c.Add("Detail", &C::Detail);
    c.Add("Fait", &C::Fait);
    c.Add("Libelle", &C::Libelle).Size(100);
    c.Add("TypeAction", &C::TypeAction);
    c.Add("version", &C::version);
}
ARDELA_DEFINE_PERSISTENT(TSQLGroupeperiode)
{
    using C = TSQLGroupeperiode;
    c.Add("Numero", &C::Numero);
    c.Add("Debut", &C::Debut);
    c.Add("Fin", &C::Fin);
    // A stored column: nothing in this definition computes it from Debut and Fin.
    c.Add("Duree", &C::Duree);
    c.Add("Groupe", &C::Groupe);
    c.Add("Memo", &C::Memo);
    c.Add("Nbpers", &C::Nbpers);
    c.Add("Titre", &C::Titre).Size(100);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLGroupepresence)
{
    using C = TSQLGroupepresence;
    c.Add("Numero", &C::Numero);
    c.Add("Adherent", &C::Adherent);
    c.Add("Duree", &C::Duree);
    c.Add("Groupe", &C::Groupe);
    c.Add("Periode", &C::Periode);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLGroupes)
{
    using C = TSQLGroupes;
    c.Add("Numero", &C::Numero);
    c.Add("Actif", &C::Actif);
    c.Add("CodeAnalytique1", &C::CodeAnalytique1).Size(17);
    c.Add("CodeAnalytique2", &C::CodeAnalytique2).Size(17);
    c.Add("CodeAnalytique3", &C::CodeAnalytique3).Size(17);
    c.Add("Compte", &C::Compte).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("Contact", &C::Contact).Size(100);
    // Marked as a plain date, unlike DateCreationfiche and the other dates of the group.
    c.Add("DateCreation", &C::DateCreation).AsDate();
    c.Add("DateCreationfiche", &C::DateCreationfiche);
    c.Add("DateDebut", &C::DateDebut);
    c.Add("DateFin", &C::DateFin);
    c.Add("DateModification", &C::DateModification);
    c.Add("Delai", &C::Delai);
    c.Add("Intitule", &C::Intitule).Size(100);
    c.Add("Lieu", &C::Lieu).Size(100);
    c.Add("Memo", &C::Memo);
    c.Add("Mnemonique", &C::Mnemonique).Size(10);
    c.Add("Montant", &C::Montant);
    // A stored figure, not a count made on reading, so adding an Inscription row doesn't change it
    // by itself.
    c.Add("NbInscrit", &C::NbInscrit);
    c.Add("NbPlace", &C::NbPlace);
    c.Add("Secteur", &C::Secteur);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLInscription)
{
    using C = TSQLInscription;
    c.Add("Numero", &C::Numero);
    c.Add("Active", &C::Active);
    c.Add("Adherent", &C::Adherent);
    c.Add("Courant", &C::Courant);
    c.Add("DateDebut", &C::DateDebut);
    c.Add("DateFin", &C::DateFin);
    c.Add("Groupe", &C::Groupe);
    c.Add("Montant", &C::Montant);
    c.Add("Rappelle", &C::Rappelle);
    // Paid and remaining totals are stored beside Montant, and no rule here ties the three
    // together; code that changes one has to consider the others.
    c.Add("Totalpaye", &C::Totalpaye);
    c.Add("Totalrestant", &C::Totalrestant);
    c.Add("version", &C::version);
}
ARDELA_DEFINE_PERSISTENT(TSQLLien)
{
    using C = TSQLLien;
    c.Add("Numero", &C::Numero);
    c.Add("CodeLien", &C::CodeLien);
    c.Add("Lien", &C::Lien).Size(100);
    c.Add("Memo", &C::Memo);
    // The link has a direction, from PersonneOrigine to PersonneDestinataire, so swapping the two
    // changes the meaning of Lien.
    c.Add("PersonneDestinataire", &C::PersonneDestinataire);
    c.Add("PersonneOrigine", &C::PersonneOrigine);
    c.Add("Pool", &C::Pool);
    c.Add("Valide", &C::Valide);
    c.Add("version", &C::version);
}
ARDELA_DEFINE_PERSISTENT(TSQLMailing)
{
    using C = TSQLMailing;
    c.Add("Numero", &C::Numero);
    c.Add("DateCreation", &C::DateCreation);
    c.Add("DateDernierEnvoi", &C::DateDernierEnvoi);
    c.Add("Expediteur", &C::Expediteur).Size(299);
    c.Add("Fichiersjoints", &C::Fichiersjoints);
    c.Add("MailingPersonnalise", &C::MailingPersonnalise);
    // This counter and the next are rewritten from the recipients by MetAjourInfoGenerique, so a
    // value set by hand lasts only until its next call.
    c.Add("NombreEnvoiCourriel", &C::NombreEnvoiCourriel);
    c.Add("NbCourrielEnCoursEnvoi", &C::NbCourrielEnCoursEnvoi);
    c.Add("Sujet", &C::Sujet).Size(299);
    c.Add("Corps", &C::Corps);
    c.Add("TypeMailing", &C::TypeMailing);
    c.Add("version", &C::version);
    c.Add("AskRecepisse", &C::AskRecepisse);
    c.Add("AddURLDesincription", &C::AddURLDesincription);
}

ARDELA_DEFINE_PERSISTENT(TSQLMailingcontact)
{
    using C = TSQLMailingcontact;
    c.Add("Numero", &C::Numero);
    c.Add("Libelle", &C::Libelle).Size(299);
    c.Add("Adresse", &C::Adresse).Size(299);
    c.Add("Courriel", &C::Courriel).Size(299);
    c.Add("DateEnvoi", &C::DateEnvoi);
    // MetAjourInfoGenerique names this column and NumeroMailing inside its SQL text; renaming
    // either one here makes its counts fail at run time, not at compile time.
    c.Add("Envoye", &C::Envoye);
    c.Add("Erreur", &C::Erreur).Size(299);
    c.Add("NumeroFamille", &C::NumeroFamille);
    // The counting query compares this with the mailing's ID. That holds because
    // RegisterMemberBaseRecords makes a mailing's Numero equal to its ID.
    c.Add("NumeroMailing", &C::NumeroMailing);
    c.Add("NumeroPersonne", &C::NumeroPersonne);
    c.Add("version", &C::version);
    c.Add("StatusErreur", &C::StatusErreur);
    c.Add("ErreurJson", &C::ErreurJson);
    c.Add("Clef", &C::Clef);
    c.Add("AttenteAvEnvoi", &C::AttenteAvEnvoi);
}
ARDELA_DEFINE_PERSISTENT(TSQLParametrageWeb)
{
    using C = TSQLParametrageWeb;
    c.Add("SUIDUser", &C::SUIDUser);
    c.Add("field", &C::field);
    c.Add("name", &C::name);
    c.Add("displayName", &C::displayName);
    c.Add("width", &C::width);
    c.Add("ColOrder", &C::ColOrder);
    c.Add("allowCellFocus", &C::allowCellFocus);
    c.Add("enableColumnResizing", &C::enableColumnResizing);
    c.Add("typeData", &C::typeData);
    c.Add("visible", &C::visible);
    c.Add("active", &C::active);
    c.Add("TableName", &C::TableName);
    c.Add("Hidden", &C::Hidden);
    c.Add("Obligatoire", &C::Obligatoire);
    c.Add("Perso", &C::Perso);
    c.Add("Calculated", &C::Calculated);
}
ARDELA_DEFINE_PERSISTENT(TSQLRGPDTraitementDonnee)
{
    // The row consists of two references and nothing else, so a treatment can use many data items
    // and an item can serve many treatments.
    c.Add("IdRGPDTraitement", &TSQLRGPDTraitementDonnee::IdRGPDTraitement);
    c.Add("IdRGPDDonnee", &TSQLRGPDTraitementDonnee::IdRGPDDonnee);
}
ARDELA_DEFINE_PERSISTENT(TSQLPointage)
{
    using C = TSQLPointage;
    // Day, person and project together locate a value. No index or uniqueness rule for this table
    // is registered in RegisterMemberBaseRecords.
    c.Add("Jour", &C::Jour);
    c.Add("IDPersonne", &C::IDPersonne);
    c.Add("IdProjet", &C::IdProjet);
    c.Add("Value", &C::Value);
}
ARDELA_DEFINE_PERSISTENT(TSQLTache)
{
    using C = TSQLTache;
    c.Add("Categorie", &C::Categorie);
    c.Add("Titre", &C::Titre);
    c.Add("FinPrevue", &C::FinPrevue);
    c.Add("Description", &C::Description);
    c.Add("Realisation", &C::Realisation);
    c.Add("Lien", &C::Lien);
    c.Add("IDPersonneEmetteur", &C::IDPersonneEmetteur);
    c.Add("IDPersonneRealisateur", &C::IDPersonneRealisateur);
    c.Add("Log", &C::Log);
    c.Add("TachePerso", &C::TachePerso);
    // The done flag, its date and the percentage are three independent columns; setting one leaves
    // the others as they were.
    c.Add("TacheFaite", &C::TacheFaite);
    c.Add("FaiteLe", &C::FaiteLe);
    c.Add("Priorite", &C::Priorite);
    c.Add("PourcentageRealise", &C::PourcentageRealise);
}
ARDELA_DEFINE_PERSISTENT(TSQLLogFichier)
{
    using C = TSQLLogFichier;
    c.Add("TypeLog", &C::TypeLog);
    c.Add("DateCreationEntree", &C::DateCreationEntree);
    c.Add("TableReference", &C::TableReference);
    c.Add("IDReference", &C::IDReference);
    c.Add("StatusErreur", &C::StatusErreur);
    c.Add("Complement", &C::Complement);
}

ARDELA_DEFINE_PERSISTENT(TSQLLieuxVie)
{
    using C = TSQLLieuxVie;
    c.Add("Titre", &C::Titre);
    // The address is listed here again in a shorter form than in TSQLTableWithPersoAndAdresse,
    // without street code, routing, coordinates or score. A column added to that base doesn't
    // reach this table through this list.
    c.Add("Adresse1", &C::Adresse1);
    c.Add("Adresse2", &C::Adresse2);
    c.Add("Adresse3", &C::Adresse3);
    c.Add("Lieudit", &C::Lieudit);
    c.Add("CodePostal", &C::CodePostal);
    c.Add("Ville", &C::Ville);
    c.Add("Pays", &C::Pays);
}

} // namespace ardela::data
