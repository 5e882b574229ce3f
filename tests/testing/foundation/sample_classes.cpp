/*
 * Registers the properties of the sample classes with their descriptors, under the names and with
 * the options that readers and writers go by. The options are spread over the properties, so that
 * one object meets sizes, defaults, a renamed element, and date-only and time-only values.
 */
#include "testing/foundation/sample_classes.h"

namespace ardela::testing {

ARDELA_DEFINE_PERSISTENT(SampleItem)
{
    c.XmlRoot("Item");
    c.Add("X", &SampleItem::X);
    c.Add("Nom", &SampleItem::Nom);
    c.Add("Notes", &SampleItem::Notes);
    c.Add("Enfants", &SampleItem::Enfants);
}

ARDELA_DEFINE_PERSISTENT(SampleBase)
{
    c.Add("Code", &SampleBase::Code);
}

ARDELA_DEFINE_PERSISTENT(SampleObject)
{
    c.Add("Libelle", &SampleObject::Libelle).Size(50);
    // Goes under another name in XML than its property name, so a reader or writer that mixes up
    // the two shows.
    c.Add("Commentaire", &SampleObject::Commentaire).XmlElement("Remarque");
    c.Add("Actif", &SampleObject::Actif);
    c.Add("Petit", &SampleObject::Petit);
    c.Add("Nombre", &SampleObject::Nombre).Default(0);
    c.Add("Grand", &SampleObject::Grand);
    c.Add("Taux", &SampleObject::Taux);
    c.Add("Montant", &SampleObject::Montant);
    c.Add("Cree", &SampleObject::Cree);
    c.Add("Modifie", &SampleObject::Modifie);
    c.Add("Jour", &SampleObject::Jour).AsDate();
    c.Add("Heure", &SampleObject::Heure).AsTime();
    // Must equal the member's starting value in the class: a writer may leave out a property at
    // its default, and a new object then keeps Strict.
    c.Add("Mode", &SampleObject::Mode).Default(SampleMode::Strict);
    c.Add("Modes", &SampleObject::Modes);
    c.Add("Image", &SampleObject::Image);
    c.Add("Data", &SampleObject::Data);
    c.Add("Quantite", &SampleObject::Quantite);
    c.Add("Fin", &SampleObject::Fin);
    c.Add("Note", &SampleObject::Note).Size(200);
    c.Add("Entete", &SampleObject::Entete);
    c.Add("Detail", &SampleObject::Detail);
    c.Add("Lignes", &SampleObject::Lignes);
    c.Add("Items", &SampleObject::Items);
    c.Add("Compteur", &SampleObject::Compteur).Stored(false);
}

} // namespace ardela::testing
