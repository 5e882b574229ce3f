/*
 * Declares two persistent classes and registers their fields by name, so that a reader can fill
 * them from its input. TFuzzObject holds TFuzzItem by value, through an owned pointer and in a
 * collection, and TFuzzItem holds a collection of itself, so one object reaches scalars,
 * nullables, lists and nested records.
 */
#pragma once

// A class with a property of every kind, for the fuzz targets of the streamed readers. Included
// by exactly one source of each fuzz program.
#include "foundation/descriptors/descriptor.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace ardela::fuzz {

using namespace ardela::foundation;

enum TFuzzMode { fmUn, fmDeux, fmTrois };
// Has to return the last enumerator: a value added after fmTrois changes this line and the name
// list below.
constexpr TFuzzMode LastMember(TFuzzMode)
{
    return fmTrois;
}
// The names stand in the order of the enumerators.
ARDELA_ENUM_INFO(TFuzzMode, "fmUn", "fmDeux", "fmTrois")

class TFuzzItem : public Persistent {
    ARDELA_PERSISTENT(TFuzzItem, Persistent)
    std::string Nom;
    int Valeur = 0;
    StringList Lignes;
    // The class contains itself here, so the types set no limit to the nesting depth.
    Collection<TFuzzItem> Enfants;
};

class TFuzzObject : public Persistent {
    ARDELA_PERSISTENT(TFuzzObject, Persistent)
    std::string Texte;
    bool Actif = false;
    std::int8_t Petit = 0;
    std::int64_t Grand = 0;
    double Reel = 0;
    Money Montant;
    TDateTime Moment;
    TDateTime Jour;
    TDateTime Heure;
    TFuzzMode Mode = fmUn;
    EnumSet<TFuzzMode> Modes;
    TSQLRawBlob Image;
    nlohmann::json Data;
    TNullableInteger Rang;
    TNullableDateTime Fin;
    TNullableUTF8Text Note;
    TFuzzItem Entete;
    // Created with the object, so a new TFuzzObject starts with a Detail rather than a null
    // pointer.
    std::unique_ptr<TFuzzItem> Detail = std::make_unique<TFuzzItem>();
    StringList Lignes;
    Collection<TFuzzItem> Items;
};

ARDELA_DEFINE_PERSISTENT(TFuzzItem)
{
    c.XmlRoot("Item");
    c.Add("Nom", &TFuzzItem::Nom).XmlElement();
    c.Add("Valeur", &TFuzzItem::Valeur).Default(0);
    c.Add("Lignes", &TFuzzItem::Lignes);
    c.Add("Enfants", &TFuzzItem::Enfants);
}

ARDELA_DEFINE_PERSISTENT(TFuzzObject)
{
    c.Add("Texte", &TFuzzObject::Texte);
    c.Add("Actif", &TFuzzObject::Actif);
    c.Add("Petit", &TFuzzObject::Petit);
    c.Add("Grand", &TFuzzObject::Grand);
    c.Add("Reel", &TFuzzObject::Reel);
    c.Add("Montant", &TFuzzObject::Montant);
    c.Add("Moment", &TFuzzObject::Moment);
    // Moment, Jour and Heure share one C++ type; only the registration marks this one as a date
    // and the next as a time.
    c.Add("Jour", &TFuzzObject::Jour).AsDate();
    c.Add("Heure", &TFuzzObject::Heure).AsTime();
    // The registered default is not the value a new object starts with, which is fmUn.
    c.Add("Mode", &TFuzzObject::Mode).Default(fmDeux);
    c.Add("Modes", &TFuzzObject::Modes);
    c.Add("Image", &TFuzzObject::Image);
    c.Add("Data", &TFuzzObject::Data);
    c.Add("Rang", &TFuzzObject::Rang);
    c.Add("Fin", &TFuzzObject::Fin);
    c.Add("Note", &TFuzzObject::Note);
    c.Add("Entete", &TFuzzObject::Entete);
    c.Add("Detail", &TFuzzObject::Detail);
    c.Add("Lignes", &TFuzzObject::Lignes);
    c.Add("Items", &TFuzzObject::Items);
}

} // namespace ardela::fuzz
