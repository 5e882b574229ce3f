#include "foundation/descriptors/descriptor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::foundation {
namespace {

enum TMode { mdNormal, mdStrict, mdOff };
constexpr TMode LastMember(TMode)
{
    return mdOff;
}
ARDELA_ENUM_INFO(TMode, "mdNormal", "mdStrict", "mdOff")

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

ARDELA_DEFINE_PERSISTENT(TSQLSecteur)
{
    c.Add("Groupe", &TSQLSecteur::Groupe);
}

ARDELA_DEFINE_PERSISTENT(TSQLGroupe)
{
    c.Add("Secteur", &TSQLGroupe::Secteur);
}

class TLigne : public Persistent {
    ARDELA_PERSISTENT(TLigne, Persistent)
    std::string Libelle;
};
ARDELA_DEFINE_PERSISTENT(TLigne)
{
    c.Add("Libelle", &TLigne::Libelle);
}

class TBaseRecord : public Persistent {
    ARDELA_PERSISTENT(TBaseRecord, Persistent)
    std::int64_t Numero = 0;
    std::string Nom;
};
ARDELA_DEFINE_PERSISTENT(TBaseRecord)
{
    c.Add("Numero", &TBaseRecord::Numero);
    c.Add("Nom", &TBaseRecord::Nom);
}

class TRecord : public TBaseRecord {
    ARDELA_PERSISTENT(TRecord, TBaseRecord)
    std::string Nom; // hides the ancestor's
    bool Archive = false;
    std::int16_t Rang = 0;
    double Taux = 0;
    Money Montant;
    TDateTime Debut;
    TDateTime Heure;
    TDateTime Modifie;
    TMode Mode = mdNormal;
    EnumSet<TMode> Modes;
    TSQLRawBlob Image;
    nlohmann::json Data;
    RecordId<TSQLSecteur> Secteur;
    CascadeId<TSQLGroupe> Groupe;
    TRecordVersion version;
    TNullableInteger Quantite;
    TNullableDateTime Fin;
    TNullableUTF8Text Note;
    std::unique_ptr<TLigne> Detail;
    TLigne Entete;
    StringList Lignes;
    Collection<TLigne> Items;

    std::int8_t Petit() const { return petit_; }
    void SetPetit(std::int8_t value) { petit_ = value; }
    std::string Resume() const { return "R" + std::to_string(Numero); }
    bool HasNom() const { return !Nom.empty(); }

private:
    std::int8_t petit_ = 0;
};

ARDELA_DEFINE_PERSISTENT(TRecord)
{
    c.Add("Nom", &TRecord::Nom).Size(50).XmlElement("NomComplet");
    c.Add("Archive", &TRecord::Archive).Default(false);
    c.Add("Rang", &TRecord::Rang).StoredWhen(&TRecord::HasNom);
    c.Add("Taux", &TRecord::Taux);
    c.Add("Montant", &TRecord::Montant);
    c.Add("Debut", &TRecord::Debut).AsDate();
    c.Add("Heure", &TRecord::Heure).AsTime();
    c.Add("Modifie", &TRecord::Modifie).Stored(false);
    c.Add("Mode", &TRecord::Mode).Default(mdStrict);
    c.Add("Modes", &TRecord::Modes);
    c.Add("Image", &TRecord::Image);
    c.Add("Data", &TRecord::Data);
    c.Add("Secteur", &TRecord::Secteur);
    c.Add("Groupe", &TRecord::Groupe);
    c.Add("version", &TRecord::version);
    c.Add("Quantite", &TRecord::Quantite);
    c.Add("Fin", &TRecord::Fin);
    c.Add("Note", &TRecord::Note).Size(200);
    c.Add("Detail", &TRecord::Detail);
    c.Add("Entete", &TRecord::Entete);
    c.Add("Lignes", &TRecord::Lignes);
    c.Add("Items", &TRecord::Items);
    c.Add("Petit", &TRecord::Petit, &TRecord::SetPetit);
    c.AddReadOnly("Resume", &TRecord::Resume);
}

const PropertyDescriptor& Property(std::string_view name)
{
    const PropertyDescriptor* property = TRecord::StaticClass().FindProperty(name);
    if (!property)
        throw std::runtime_error("no property " + std::string(name));
    return *property;
}

TEST(Descriptor, OrdersOwnPropertiesFirstOrRootFirst)
{
    const auto& ownFirst = TRecord::StaticClass().Properties(ClassDescriptor::Order::OwnFirst);
    const auto& rootFirst = TRecord::StaticClass().Properties(ClassDescriptor::Order::RootFirst);
    ASSERT_EQ(ownFirst.size(), 26u);
    ASSERT_EQ(rootFirst.size(), 26u);
    EXPECT_EQ(ownFirst.front()->Name(), "Nom");
    EXPECT_EQ(ownFirst[24]->Name(), "Numero");
    EXPECT_EQ(rootFirst[0]->Name(), "Numero");
    EXPECT_EQ(rootFirst[2]->Name(), "Nom");
    EXPECT_EQ(rootFirst.back()->Name(), "Resume");
    // The most derived declaration wins, whatever the letter case.
    EXPECT_EQ(TRecord::StaticClass().FindProperty("NOM"), ownFirst.front());
    EXPECT_EQ(TRecord::StaticClass().FindProperty("Absent"), nullptr);
    EXPECT_EQ(TRecord::StaticClass().Parent(), &TBaseRecord::StaticClass());
    EXPECT_TRUE(TRecord().InheritsFrom(TBaseRecord::StaticClass()));
    EXPECT_FALSE(TBaseRecord().InheritsFrom(TRecord::StaticClass()));
    EXPECT_EQ(TRecord().ClassName(), "TRecord");
}

TEST(Descriptor, TypeTagFollowsTheMemberType)
{
    const struct {
        const char* name;
        PropertyType type;
    } cases[] = {
        {"Nom", PropertyType::Text},
        {"Archive", PropertyType::Boolean},
        {"Rang", PropertyType::Integer},
        {"Taux", PropertyType::Float},
        {"Montant", PropertyType::Currency},
        {"Debut", PropertyType::Date},
        {"Heure", PropertyType::Time},
        {"Modifie", PropertyType::DateTime},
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
        {"Petit", PropertyType::Integer},
        {"Resume", PropertyType::Text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property(c.name).Type(), c.type) << c.name;
}

TEST(Descriptor, CarriesDeclaredDetails)
{
    EXPECT_EQ(Property("Nom").MaxLength(), 50u);
    EXPECT_EQ(Property("Note").MaxLength(), 200u);
    EXPECT_EQ(Property("Nom").GetXmlForm(), XmlForm::Element);
    EXPECT_EQ(Property("Nom").XmlName(), "NomComplet");
    EXPECT_EQ(Property("Taux").GetXmlForm(), XmlForm::Attribute);
    EXPECT_EQ(Property("Taux").XmlName(), "Taux");
    EXPECT_EQ(Property("Mode").Default(), Value(std::int64_t{mdStrict}));
    EXPECT_FALSE(Property("Taux").Default().has_value());
    EXPECT_EQ(Property("Mode").Enumeration()->NameOf(2), "mdOff");
    EXPECT_EQ(Property("Modes").Enumeration()->OrdinalOf("MDSTRICT"), 1);
    EXPECT_EQ(Property("Secteur").ReferencedClass(), &TSQLSecteur::StaticClass());
    EXPECT_EQ(Property("Groupe").ReferencedClass(), &TSQLGroupe::StaticClass());
    EXPECT_EQ(Property("Items").ReferencedClass(), &TLigne::StaticClass());
    EXPECT_EQ(TSQLSecteur::StaticClass().FindProperty("Groupe")->ReferencedClass(),
              &TSQLGroupe::StaticClass());
    EXPECT_EQ(TSQLGroupe::StaticClass().FindProperty("Secteur")->ReferencedClass(),
              &TSQLSecteur::StaticClass());

    TRecord record;
    EXPECT_FALSE(Property("Modifie").IsStored(record));
    EXPECT_FALSE(Property("Rang").IsStored(record));
    record.Nom = "x";
    EXPECT_TRUE(Property("Rang").IsStored(record));
    EXPECT_TRUE(Property("Petit").IsWritable());
    EXPECT_FALSE(Property("Resume").IsWritable());
}

TEST(Descriptor, GetsAndSetsValues)
{
    TRecord record;
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"Nom", Value("Dupont")},
        {"Archive", Value(true)},
        {"Rang", Value(std::int64_t{-300})},
        {"Taux", Value(0.25)},
        {"Montant", Value(Money::FromCents(1234))},
        {"Debut", Value(TDateTime(46000))},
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
        {"Petit", Value(std::int64_t{-5})},
    };
    for (const auto& c : cases) {
        Property(c.name).SetValue(record, c.value);
        EXPECT_EQ(Property(c.name).GetValue(record), c.value) << c.name;
    }
    EXPECT_EQ(record.Mode, mdOff);
    EXPECT_TRUE(record.Modes.Contains(mdNormal) && record.Modes.Contains(mdOff) &&
                !record.Modes.Contains(mdStrict));
    EXPECT_EQ(record.Secteur.value, 7);
    EXPECT_EQ(record.Petit(), -5);
    EXPECT_EQ(record.Note, "texte");
    EXPECT_EQ(Property("Resume").GetValue(record), Value("R0"));
}

TEST(Descriptor, RefusesValuesOutsideThePropertyType)
{
    TRecord record;
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"Rang", Value(std::int64_t{40000})}, // int16
        {"Petit", Value(std::int64_t{200})},  // int8 through the setter
        {"Mode", Value(std::int64_t{3})},     // past the last member
        {"Mode", Value(std::int64_t{-1})},
        {"Modes", Value(std::int64_t{8})}, // bit of no member
        {"Data", Value("{pas du json")},
        {"Resume", Value("x")}, // read-only
        {"Lignes", Value("x")}, // not a value property
    };
    for (const auto& c : cases)
        EXPECT_THROW(Property(c.name).SetValue(record, c.value), Error) << c.name;
    EXPECT_EQ(record.Rang, 0);
    EXPECT_EQ(record.Mode, mdNormal);
}

TEST(Descriptor, ReachesObjectsStringListsAndCollections)
{
    TRecord record;
    EXPECT_EQ(Property("Detail").GetObject(record), nullptr);
    record.Detail = std::make_unique<TLigne>();
    EXPECT_EQ(Property("Detail").GetObject(record), record.Detail.get());
    EXPECT_EQ(Property("Entete").GetObject(record), &record.Entete);

    Property("Lignes").SetStrings(record, {"a", "b"});
    EXPECT_EQ(Property("Lignes").GetStrings(record), (StringList{"a", "b"}));

    const PropertyDescriptor& items = Property("Items");
    static_cast<TLigne&>(items.AddItem(record)).Libelle = "un";
    items.AddItem(record);
    ASSERT_EQ(items.ItemCount(record), 2u);
    EXPECT_EQ(static_cast<const TLigne&>(items.Item(record, 0)).Libelle, "un");
    items.ClearItems(record);
    EXPECT_EQ(record.Items.size(), 0u);
    EXPECT_THROW(Property("Nom").GetObject(record), Error);
}

TEST(Descriptor, RegistryBuildsOnlyRegisteredClasses)
{
    EXPECT_EQ(GetClass("TLigne"), nullptr);
    RegisterClass<TLigne>();
    RegisterClass<TLigne>(); // twice is harmless
    ASSERT_EQ(GetClass("tligne"), &TLigne::StaticClass());
    const std::unique_ptr<Persistent> made = GetClass("TLIGNE")->Create();
    EXPECT_EQ(&made->ClassType(), &TLigne::StaticClass());
    EXPECT_FALSE(Persistent::StaticClass().CanCreate());
    EXPECT_THROW(Persistent::StaticClass().Create(), Error);
}

} // namespace
} // namespace ardela::foundation
