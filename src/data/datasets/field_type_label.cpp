/*
 * Turns a field type into its display label by using the type's ordinal as a position in one fixed
 * table. The table is built on the first call and then shared by all callers, who get a reference
 * into it rather than a copy. A compile-time check holds the table's length to the enumeration,
 * and a bounds-checked read covers ordinals outside it.
 */
#include "data/datasets/field_type_label.h"

#include <array>
#include <type_traits>

namespace ardela::data {

// The reference stays valid until static objects are destroyed at exit, so a caller may keep it.
const std::string& FieldTypeLabel(TFieldType type)
{
    // The order must follow the declaration of TFieldType, since only the position links a string
    // to its type; two swapped strings would still compile. A missing string would also compile
    // and leave an empty label at the end, as std::array value-initialises what the list omits.
    static const std::array<std::string, 52> kLabels{"ftUnknown",
                                                     "Chaine de caratères",
                                                     "Petit entier",
                                                     "Entier",
                                                     "ftWord",
                                                     "Booléen",
                                                     "Réèl",
                                                     "Valeur monétaire",
                                                     "ftBCD",
                                                     "Date",
                                                     "Heure",
                                                     "Date/Heure",
                                                     "ftBytes",
                                                     "ftVarBytes",
                                                     "ftAutoInc",
                                                     "ftBlob",
                                                     "Mémo",
                                                     "ftGraphic",
                                                     "ftFmtMemo",
                                                     "ftParadoxOle",
                                                     "ftDBaseOle",
                                                     "ftTypedBinary",
                                                     "ftCursor",
                                                     "ftFixedChar",
                                                     "ftWideString",
                                                     "ftLargeint",
                                                     "ftADT",
                                                     "ftArray",
                                                     "ftReference",
                                                     "ftDataSet",
                                                     "ftOraBlob",
                                                     "ftOraClob",
                                                     "ftVariant",
                                                     "ftInterface",
                                                     "ftIDispatch",
                                                     "ftGuid",
                                                     "ftTimeStamp",
                                                     "ftFMTBcd",
                                                     "ftFixedWideChar",
                                                     "ftWideMemo",
                                                     "ftOraTimeStamp",
                                                     "ftOraInterval",
                                                     "ftLongWord",
                                                     "ftShortint",
                                                     "ftByte",
                                                     "ftExtended",
                                                     "ftConnection",
                                                     "ftParams",
                                                     "ftStream",
                                                     "ftTimeStampOffset",
                                                     "ftObject",
                                                     "ftSingle"};
    // ftSingle has the ordinal 51, so 51 + 1 matches the 52 strings. An enumerator inserted before
    // it moves it to 52 and stops the build until the table grows; one added after ftSingle is not
    // noticed here.
    static_assert(static_cast<std::size_t>(TFieldType::ftSingle) + 1 ==
                  std::tuple_size_v<std::remove_cvref_t<decltype(kLabels)>>);
    // at() throws std::out_of_range for an ordinal outside 0 to 51; a negative one becomes a huge
    // unsigned number and is refused too.
    return kLabels.at(static_cast<std::size_t>(type));
}

} // namespace ardela::data
