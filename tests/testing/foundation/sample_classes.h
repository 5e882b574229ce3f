#pragma once

// The sample classes of the descriptor mechanism: an object with a property of every kind, its
// ancestor and the item class of its sub-objects and collections. The tests of the descriptors
// and of every reader and writer of objects (XML, component streams, bin-files) use them, and so
// do the fuzz targets of those readers, which compile this unit without gtest.
#include "foundation/descriptors/descriptor.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::testing {

enum class SampleMode { Normal, Strict, Off };
constexpr SampleMode LastMember(SampleMode)
{
    return SampleMode::Off;
}
ARDELA_ENUM_INFO(SampleMode, "Normal", "Strict", "Off")

// Holds a collection of its own class, so that readers meet nesting as deep as a file asks.
class SampleItem : public foundation::Persistent {
    ARDELA_PERSISTENT(SampleItem, foundation::Persistent)
    int X = 0;
    std::string Nom;
    foundation::StringList Notes;
    foundation::Collection<SampleItem> Enfants;
};

// Its property comes after the descendant's in XML and before them in streams.
class SampleBase : public foundation::Persistent {
    ARDELA_PERSISTENT(SampleBase, foundation::Persistent)
    int Code = 0;
};

// A property with a declared default starts at it, so that what a writer leaves out reads back
// the same into a new object.
class SampleObject : public SampleBase {
    ARDELA_PERSISTENT(SampleObject, SampleBase)
    std::string Libelle;
    std::string Commentaire;
    bool Actif = false;
    std::int8_t Petit = 0;
    int Nombre = 0;
    std::int64_t Grand = 0;
    double Taux = 0;
    foundation::Money Montant;
    foundation::TDateTime Cree;
    foundation::TDateTime Modifie;
    foundation::TDateTime Jour;
    foundation::TDateTime Heure;
    SampleMode Mode = SampleMode::Strict;
    foundation::EnumSet<SampleMode> Modes;
    foundation::TSQLRawBlob Image;
    nlohmann::json Data;
    foundation::TNullableInteger Quantite;
    foundation::TNullableDateTime Fin;
    foundation::TNullableUTF8Text Note;
    SampleItem Entete;
    std::unique_ptr<SampleItem> Detail = std::make_unique<SampleItem>();
    foundation::StringList Lignes;
    foundation::Collection<SampleItem> Items;
    int Compteur = 0;
};

} // namespace ardela::testing
