/*
 * The tests declare small persistent classes and check what their descriptors report and do:
 * order, type and details of properties, reading and writing values, nested objects, and creation
 * by name. Each class pairs a macro in its body with a definition block that lists its properties
 * through c.Add, and StaticClass gives access to the result. TRecord adds seven properties to the
 * sample class and hides one inherited name, so most tests look properties up on it and apply them
 * to a TRecord instance. A property descriptor holds no record: the object to read or change is
 * passed on every call.
 */
#include "foundation/descriptors/descriptor.h"

#include "testing/foundation/sample_classes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

using testing::SampleBase;
using testing::SampleItem;
using testing::SampleMode;
using testing::SampleObject;

// Declared ahead so that TSQLSecteur can name it in a reference while the class is still
// incomplete.
class TSQLGroupe;

// Two tables that refer to each other: descriptors resolve references on use.
class TSQLSecteur : public Persistent {
    ARDELA_PERSISTENT(TSQLSecteur, Persistent)
    RecordId<TSQLGroupe> Groupe;
};

class TSQLGroupe : public Persistent {
    ARDELA_PERSISTENT(TSQLGroupe, Persistent)
    CascadeId<TSQLSecteur> Secteur;
};

// Both definition blocks come after both classes, so each referenced type is complete by the time
// its properties are listed.
ARDELA_DEFINE_PERSISTENT(TSQLSecteur)
{
    c.Add("Groupe", &TSQLSecteur::Groupe);
}

ARDELA_DEFINE_PERSISTENT(TSQLGroupe)
{
    c.Add("Secteur", &TSQLGroupe::Secteur);
}

// A class that no other test registers.
class TLigne : public Persistent {
    ARDELA_PERSISTENT(TLigne, Persistent)
    std::string Libelle;
};
ARDELA_DEFINE_PERSISTENT(TLigne)
{
    c.Add("Libelle", &TLigne::Libelle);
}

// The sample with what only descriptors show: a property that hides an ancestor's, the ID
// columns, a predicate for storing, properties reached through methods.
class TRecord : public SampleObject {
    ARDELA_PERSISTENT(TRecord, SampleObject)
    std::string Code; // hides the ancestor's
    std::int16_t Rang = 0;
    RecordId<TSQLSecteur> Secteur;
    CascadeId<TSQLGroupe> Groupe;
    TRecordVersion version;

    // The field behind this pair is private, so the descriptor reaches it only through these two
    // methods.
    std::int8_t Niveau() const { return niveau_; }
    void SetNiveau(std::int8_t value) { niveau_ = value; }
    // Computed from Grand at each call and kept nowhere, which is why it is declared without a
    // setter.
    std::string Resume() const { return "R" + std::to_string(Grand); }
    // Decides whether Rang is stored: it is, as soon as Code holds some text.
    bool HasCode() const { return !Code.empty(); }

private:
    std::int8_t niveau_ = 0;
};

// The order of these calls is the order in which the properties are listed. Adding, removing or
// moving one shifts the positions and totals that the ordering test expects.
ARDELA_DEFINE_PERSISTENT(TRecord)
{
    c.Add("Code", &TRecord::Code);
    c.Add("Rang", &TRecord::Rang).StoredWhen(&TRecord::HasCode);
    c.Add("Secteur", &TRecord::Secteur);
    c.Add("Groupe", &TRecord::Groupe);
    c.Add("version", &TRecord::version);
    c.Add("Niveau", &TRecord::Niveau, &TRecord::SetNiveau);
    c.AddReadOnly("Resume", &TRecord::Resume);
}

// Throws on an unknown name, so a misspelt entry in a test table fails with that name instead of
// dereferencing null. The search starts at TRecord, so "Code" means its text property and not the
// inherited integer.
const PropertyDescriptor& Property(std::string_view name)
{
    const PropertyDescriptor* property = TRecord::StaticClass().FindProperty(name);
    if (!property) {
        throw std::runtime_error("no property " + std::string(name));
    }
    return *property;
}

TEST(Descriptor, OrdersOwnPropertiesFirstOrRootFirst)
{
    const auto& ownFirst = TRecord::StaticClass().Properties(ClassDescriptor::Order::OwnFirst);
    const auto& rootFirst = TRecord::StaticClass().Properties(ClassDescriptor::Order::RootFirst);
    // Seven own properties, 24 from SampleObject and one from SampleBase make 32. The sizes are
    // asserted first because the checks below index into the lists.
    ASSERT_EQ(ownFirst.size(), 32u);
    ASSERT_EQ(rootFirst.size(), 32u);
    EXPECT_EQ(ownFirst.front()->Name(), "Code");
    EXPECT_EQ(ownFirst.front()->Type(), PropertyType::Text);
    // The own properties fill positions 0 to 6, so position 7 is the first one of the parent
    // class.
    EXPECT_EQ(ownFirst[7]->Name(), "Libelle");
    // Hiding a name does not remove the ancestor's property: both called Code are listed, and
    // their types tell them apart.
    EXPECT_EQ(ownFirst.back()->Name(), "Code");
    EXPECT_EQ(ownFirst.back()->Type(), PropertyType::Integer);
    // Pointers are compared, so both orders must list the same descriptor objects and not copies.
    EXPECT_EQ(rootFirst[0], ownFirst.back());
    EXPECT_EQ(rootFirst[1]->Name(), "Libelle");
    // The 25 inherited properties take positions 0 to 24, so the own ones start at 25 and keep
    // their declared order.
    EXPECT_EQ(rootFirst[25], ownFirst.front());
    EXPECT_EQ(rootFirst.back()->Name(), "Resume");
    // The most derived declaration wins, whatever the letter case.
    EXPECT_EQ(TRecord::StaticClass().FindProperty("CODE"), ownFirst.front());
    EXPECT_EQ(TRecord::StaticClass().FindProperty("Absent"), nullptr);
    EXPECT_EQ(TRecord::StaticClass().Parent(), &SampleObject::StaticClass());
    EXPECT_EQ(SampleObject::StaticClass().Parent(), &SampleBase::StaticClass());
    EXPECT_TRUE(TRecord().InheritsFrom(SampleBase::StaticClass()));
    EXPECT_FALSE(SampleBase().InheritsFrom(TRecord::StaticClass()));
    EXPECT_EQ(TRecord().ClassName(), "TRecord");
}

// Integers of different widths share one tag, and a property reached through methods takes its tag
// from the value they exchange. Nullable members have tags of their own.
TEST(Descriptor, TypeTagFollowsTheMemberType)
{
    const struct {
        const char* name;
        PropertyType type;
    } cases[] = {
        {"Code", PropertyType::Text},
        {"Libelle", PropertyType::Text},
        {"Commentaire", PropertyType::Text},
        {"Actif", PropertyType::Boolean},
        {"Petit", PropertyType::Integer},
        {"Rang", PropertyType::Integer},
        {"Nombre", PropertyType::Integer},
        {"Grand", PropertyType::Integer},
        {"Taux", PropertyType::Float},
        {"Montant", PropertyType::Currency},
        {"Cree", PropertyType::DateTime},
        {"Modifie", PropertyType::DateTime},
        {"Jour", PropertyType::Date},
        {"Heure", PropertyType::Time},
        {"Mode", PropertyType::Enumeration},
        {"Modes", PropertyType::Set},
        {"Image", PropertyType::Blob},
        {"Data", PropertyType::Variant},
        {"Secteur", PropertyType::RecordId},
        {"Groupe", PropertyType::CascadeId},
        {"version", PropertyType::RecordVersion},
        {"Quantite", PropertyType::NullableInteger},
        {"Fin", PropertyType::NullableDateTime},
        {"Note", PropertyType::NullableText},
        {"Detail", PropertyType::Object},
        {"Entete", PropertyType::Object},
        {"Lignes", PropertyType::StringList},
        {"Items", PropertyType::Collection},
        {"Compteur", PropertyType::Integer},
        {"Niveau", PropertyType::Integer},
        {"Resume", PropertyType::Text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Property(c.name).Type(), c.type) << c.name;
    }
}

TEST(Descriptor, CarriesDeclaredDetails)
{
    EXPECT_EQ(Property("Libelle").MaxLength(), 50u);
    EXPECT_EQ(Property("Note").MaxLength(), 200u);
    EXPECT_EQ(Property("Commentaire").GetXmlForm(), XmlForm::Element);
    // The XML name may differ from the property name, as here; Taux below goes by its own name.
    EXPECT_EQ(Property("Commentaire").XmlName(), "Remarque");
    EXPECT_EQ(Property("Taux").GetXmlForm(), XmlForm::Attribute);
    EXPECT_EQ(Property("Taux").XmlName(), "Taux");
    EXPECT_EQ(Property("Mode").Default(), Value(static_cast<std::int64_t>(SampleMode::Strict)));
    // A default of zero and no default at all are different answers: this one holds a value, the
    // one for Taux is empty.
    EXPECT_EQ(Property("Nombre").Default(), Value(std::int64_t{0}));
    EXPECT_FALSE(Property("Taux").Default().has_value());
    EXPECT_EQ(Property("Mode").Enumeration()->NameOf(2), "Off");
    // Names are matched without regard to case, and ordinals count from zero.
    EXPECT_EQ(Property("Modes").Enumeration()->OrdinalOf("STRICT"), 1);
    EXPECT_EQ(Property("Secteur").ReferencedClass(), &TSQLSecteur::StaticClass());
    EXPECT_EQ(Property("Groupe").ReferencedClass(), &TSQLGroupe::StaticClass());
    EXPECT_EQ(Property("Items").ReferencedClass(), &SampleItem::StaticClass());
    // The two classes refer to each other, and both directions must resolve to the very descriptor
    // that StaticClass returns.
    EXPECT_EQ(TSQLSecteur::StaticClass().FindProperty("Groupe")->ReferencedClass(),
              &TSQLGroupe::StaticClass());
    EXPECT_EQ(TSQLGroupe::StaticClass().FindProperty("Secteur")->ReferencedClass(),
              &TSQLSecteur::StaticClass());

    TRecord record;
    EXPECT_FALSE(Property("Compteur").IsStored(record));
    // Code is still empty in a fresh record, so the predicate says no. Giving Code a value turns
    // the answer round without touching Rang.
    EXPECT_FALSE(Property("Rang").IsStored(record));
    record.Code = "x";
    EXPECT_TRUE(Property("Rang").IsStored(record));
    EXPECT_TRUE(Property("Niveau").IsWritable());
    EXPECT_FALSE(Property("Resume").IsWritable());
}

TEST(Descriptor, GetsAndSetsValues)
{
    TRecord record;
    // The rows run in order on one record. Quantite gets 3 and then null, which shows that null
    // clears a value already there; Note goes from null to text. The value for Grand does not fit
    // in 32 bits.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"Code", Value("Dupont")},
        {"Actif", Value(true)},
        {"Petit", Value(std::int64_t{-100})},
        {"Rang", Value(std::int64_t{-300})},
        {"Grand", Value(std::int64_t{5'000'000'000})},
        {"Taux", Value(0.25)},
        {"Montant", Value(Money::FromCents(1234))},
        {"Jour", Value(TDateTime(46000))},
        {"Mode", Value(std::int64_t{2})},
        {"Modes", Value(std::int64_t{5})},
        {"Image", Value(Bytes{0, 1, 255})},
        {"Data", Value(nlohmann::json{{"a", 1}})},
        {"Secteur", Value(std::int64_t{7})},
        {"Groupe", Value(std::int64_t{8})},
        {"version", Value(std::int64_t{9})},
        {"Quantite", Value(std::int64_t{3})},
        {"Quantite", Value::Null()},
        {"Fin", Value(TDateTime(45000.5))},
        {"Note", Value::Null()},
        {"Note", Value("texte")},
        {"Niveau", Value(std::int64_t{-5})},
    };
    for (const auto& c : cases) {
        Property(c.name).SetValue(record, c.value);
        EXPECT_EQ(Property(c.name).GetValue(record), c.value) << c.name;
    }
    // From here the members are read directly, to show that the values reached the fields and that
    // the descriptor does not merely repeat what it was given.
    EXPECT_EQ(record.Mode, SampleMode::Off);
    // A set travels as a bit mask, one bit per ordinal: 5 is 1 + 4, so bits 0 and 2, which are
    // Normal and Off, without bit 1 for Strict.
    EXPECT_TRUE(record.Modes.Contains(SampleMode::Normal) && record.Modes.Contains(SampleMode::Off) &&
                !record.Modes.Contains(SampleMode::Strict));
    EXPECT_EQ(record.Secteur.value, 7);
    EXPECT_EQ(record.Niveau(), -5);
    EXPECT_EQ(record.Note, "texte");
    // Writing "Code" changed the text of TRecord only; the hidden integer of the base keeps its
    // zero.
    EXPECT_EQ(record.SampleBase::Code, 0);
    EXPECT_EQ(Property("Resume").GetValue(record), Value("R5000000000"));
}

TEST(Descriptor, RefusesValuesOutsideThePropertyType)
{
    TRecord record;
    // The limits are 32767 for int16 and 127 for int8. For the set, the three members use bits 0
    // to 2, so 8 sets bit 3.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"Rang", Value(std::int64_t{40000})}, // int16
        {"Petit", Value(std::int64_t{128})},  // int8
        {"Niveau", Value(std::int64_t{200})}, // int8 through the setter
        {"Mode", Value(std::int64_t{3})},     // past the last member
        {"Mode", Value(std::int64_t{-1})},
        {"Modes", Value(std::int64_t{8})}, // bit of no member
        {"Data", Value("{pas du json")},
        {"Resume", Value("x")}, // read-only
        {"Lignes", Value("x")}, // not a value property
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Property(c.name).SetValue(record, c.value), Error) << c.name;
    }
    // A refused value leaves the field as it was, not truncated or half written.
    EXPECT_EQ(record.Rang, 0);
    EXPECT_EQ(record.Petit, 0);
    EXPECT_EQ(record.Mode, SampleMode::Strict);
}

TEST(Descriptor, ReachesObjectsStringListsAndCollections)
{
    TRecord record;
    // Detail is held through a pointer, so the result is null once it is reset. Entete is held by
    // value and gives its own address.
    EXPECT_EQ(Property("Detail").GetObject(record), record.Detail.get());
    record.Detail.reset();
    EXPECT_EQ(Property("Detail").GetObject(record), nullptr);
    EXPECT_EQ(Property("Entete").GetObject(record), &record.Entete);

    Property("Lignes").SetStrings(record, {"a", "b"});
    EXPECT_EQ(Property("Lignes").GetStrings(record), (StringList{"a", "b"}));

    const PropertyDescriptor& items = Property("Items");
    // AddItem appends a new element and returns it as the base type. The cast is sound because the
    // collection's referenced class is SampleItem.
    static_cast<SampleItem&>(items.AddItem(record)).Nom = "un";
    items.AddItem(record);
    ASSERT_EQ(items.ItemCount(record), 2u);
    EXPECT_EQ(static_cast<const SampleItem&>(items.Item(record, 0)).Nom, "un");
    items.ClearItems(record);
    EXPECT_EQ(record.Items.size(), 0u);
    // Asking a text property for an object throws, since null already means an object property
    // that holds nothing.
    EXPECT_THROW(Property("Code").GetObject(record), Error);
}

TEST(Descriptor, RegistryBuildsOnlyRegisteredClasses)
{
    // Must come before the registration: a descriptor can exist, yet the class is not found by
    // name until it is registered.
    EXPECT_EQ(GetClass("TLigne"), nullptr);
    RegisterClass<TLigne>();
    RegisterClass<TLigne>(); // twice is harmless
    ASSERT_EQ(GetClass("tligne"), &TLigne::StaticClass());
    // The caller owns the new object, and its dynamic class is the registered one although the
    // pointer is of the base type.
    const std::unique_ptr<Persistent> made = GetClass("TLIGNE")->Create();
    EXPECT_EQ(&made->ClassType(), &TLigne::StaticClass());
    // The root class has a descriptor but cannot be instantiated. CanCreate tells this in advance;
    // Create throws.
    EXPECT_FALSE(Persistent::StaticClass().CanCreate());
    EXPECT_THROW(Persistent::StaticClass().Create(), Error);
}

} // namespace
} // namespace ardela::foundation
