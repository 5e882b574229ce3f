#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "ui/widgets/grid_column.h"

#include <string>
#include <vector>

namespace ardela::foundation {
class TBloqueFile;
}

// The column builders of the secondary grids: one lays the columns out from a sectioned text
// of the user ("f-" sections), the other builds them from the dataset with patterns of fields
// to show and to hide. Both work on the grid's column list, so a plain Qt table over the grid
// model shows the result.
namespace ardela::ui {

// Lays out `Grid` from `BloqueFile`; `ChampsVisibles` (comma list, may be empty) chooses the
// visible columns when the text leaves at most one. `DataSource` must be given ("Echec de
// l'assertion"); its fields get the captions as display labels.
void ChargeColonnesGrilleDepuisBF(TGridColumns& Grid, data::TQDCustomDataSet* DataSource,
                                  const foundation::TBloqueFile& BloqueFile,
                                  const std::string& ChampsVisibles);

// How the caller fits the widths after InitialiseVueGrilleDepuisDataSet: not at all, or on at
// most `MaxRecords` records (0: all of them).
struct TGridWidthFit {
    bool Fit = false;
    int MaxRecords = 0;
};

// Builds the columns of `View` from the dataset's fields; nothing when `View` is missing or
// already matches the dataset (VueCorrespondAuDataSet). Patterns are comma lists with "*" and
// "?", case ignored; an empty `ChampsVisibles` is "*". `KeyFieldNames` receives the key. For a
// banded view, `Bands` are its bands and the columns are placed in them (AssignBands).
TGridWidthFit InitialiseVueGrilleDepuisDataSet(TGridColumns* View, const data::TQDCustomDataSet& dataSet,
                                               std::string& viewKeyFieldNames,
                                               const std::string& KeyFieldNames,
                                               const std::string& ChampsCaches,
                                               const std::string& ChampsVisibles, bool AjusteLargeurs,
                                               int TailleMaxTexte, bool CreeChampsCaches,
                                               const std::vector<TGridBand>* Bands = nullptr);

// The first visible band fixed on the left, if any, gets the first visible column; every other
// column goes to the main band: the first visible band that is not fixed, else the last band.
void AssignBands(TGridColumns& columns, const std::vector<TGridBand>& bands);

// At least one column, every column bound to a field, and the bound names are the fields'.
bool VueCorrespondAuDataSet(const TGridColumns& View, const data::TQDCustomDataSet& dataSet);

// The editor of a field of that type: memo for long texts, blob, date, or text.
TGridEditorKind EditorOfField(const data::TQDFieldDef& field, int TailleMaxTexte);

} // namespace ardela::ui
