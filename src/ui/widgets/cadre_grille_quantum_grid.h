#pragma once

#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/value.h"
#include "ui/widgets/grid_column.h"
#include "ui/widgets/grid_dataset_model.h"
#include "ui/widgets/grid_header_filter.h"
#include "ui/widgets/grid_layout_store.h"
#include "ui/widgets/grid_summary.h"
#include "ui/widgets/grid_view_filter.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QLabel;
class QTableView;
class QTreeView;
class QHBoxLayout;

namespace ardela::ui {
struct TGridExportTable;
class TGridBandHeader;
class TGridFilterBox;
class TGridFilterBuilder;
class TGridGroupModel;
class TGridColumnChooser;
class TGridStyleEditor;
} // namespace ardela::ui

namespace ardela::ui {

// Which rows CopyRecords copies.
enum class TCopyRecords { crFocused, crSelected, crViewed };

// The frame that shows one dataset as a list: columns built from the fields when the dataset
// opens, lookup columns, the view's own filter (filter row, find panel), focused and selected
// rows in selection order, copies of rows, exports to five formats, and the user's layout kept
// from one opening to the next in an INI file or in the store that descendants provide.
class TCadreGrilleQuantumGrid : public QWidget {
    Q_OBJECT

public:
    using TGetDefaultFilterEvent = std::function<void(TCadreGrilleQuantumGrid& Sender, std::string& aFilter)>;
    using TOnExportFile = std::function<void(const std::string& FileName, const std::string& Extension)>;
    using TOnBeforeExportFile = std::function<bool()>;
    using TNotifyEvent = std::function<void(TCadreGrilleQuantumGrid& Sender)>;

    explicit TCadreGrilleQuantumGrid(QWidget* parent = nullptr);
    ~TCadreGrilleQuantumGrid() override;
    TCadreGrilleQuantumGrid(const TCadreGrilleQuantumGrid&) = delete;
    TCadreGrilleQuantumGrid& operator=(const TCadreGrilleQuantumGrid&) = delete;

    // A list without a designed view: bound to the dataset, the layout in an INI file named
    // like `StorageFileName` with the extension ".ini".
    void QuickInit(data::TQDCustomDataSet* aDataSource, const std::string& StorageFileName);

    data::TQDCustomDataSet* DataSet() const { return model_->DataSet(); }
    virtual void SetDataset(data::TQDCustomDataSet* Value);
    QTableView* DBView() const { return cxGrid1; }
    TGridDataSetModel& Model() const { return *model_; }

    // The lookup dataset must have the fields "id" and "value" only.
    const TGridLookup& AddLookupField(const std::string& FieldName, data::TQDCustomDataSet& LookupDS);

    const std::string& ChampsInitiaux() const { return FChampsInitiaux; }
    void SetChampsInitiaux(const std::string& value) { FChampsInitiaux = value; }
    const std::string& StorageName() const { return FStorageName; }
    void SetStorageName(const std::string& value) { FStorageName = value; }
    bool StorageModeIni() const { return fStorageModeIni; }
    void SetStorageModeIni(bool value) { fStorageModeIni = value; }
    const std::string& ExportDirDefault() const { return fExportDirDefault; }
    void SetExportDirDefault(const std::string& value) { fExportDirDefault = value; }

    // Columns and layout.
    void InitialiseColumns();
    // The columns in display order, as the view shows them now (widths, hidden, sort).
    TGridColumns CurrentColumns() const;
    void CacheColonne(const std::string& NomChamp);
    void ForceAffichageToutColonne();
    void AdaptationAutoDesColonnes();
    void SauveConfig();
    void ReinitConfig();
    void StoreToStream();
    bool RestoreFromStream();
    std::string CopyFiltreToStream() const;
    bool StreamToFiltre(std::optional<std::string> s);
    virtual void Disconnect();

    // Filters.
    void AddFilter(bool aClearFilter, const std::string& aColName, TGridFilterOperator aOperator,
                   const foundation::Value& aFilter, const std::string& aDisplayFilter);
    void AddFilterLike(bool aClearFilter, const std::string& aColName, const std::string& aFilter);
    void AddFilterEqual(bool aClearFilter, const std::string& aColName, const foundation::Value& aFilter);
    void AddFilterNotEqual(bool aClearFilter, const std::string& aColName, const foundation::Value& aFilter);
    const TGridViewFilter& ViewFilter() const { return viewFilter_; }
    virtual std::string GetFilter() const;
    bool Filtered() const { return viewFilter_.Active(); }
    virtual void GetDefaultFilter(std::string& Filter);
    void DeFiltre();
    // The bar under the grid that shows the view's filter.
    TGridFilterBox* FilterBox() const { return filterBox_; }
    // The filter builder on the view's filter, shown without blocking; its OK applies the tree.
    // Nothing (a message) when the builder cannot show the filter.
    TGridFilterBuilder* EditFilter();

    // A banded view: the columns go to the bands (the first visible fixed band takes the first
    // visible column, the main band the others) and the band captions are drawn over the
    // column headers. No band: a table view.
    void SetBands(std::vector<TGridBand> bands);
    const std::vector<TGridBand>& Bands() const { return bands_; }
    TGridBandHeader* BandHeader() const { return bandHeader_; }

    // Rows.
    int RecordCount() const;
    int RecordFilterCount() const;
    int FocusedRowIndex() const;
    void SetFocusedRowIndex(int value);
    int FocusedRecordIndex() const;
    foundation::Value FocusedRecordId() const;
    const std::string& KeyFieldNames() const { return keyFieldNames_; }
    void SetKeyFieldNames(const std::string& value) { keyFieldNames_ = value; }
    int SelectedCount() const { return static_cast<int>(selection_.size()); }
    void Last();
    void SelectFocuced();
    void SelectedClear();
    int GetSelectedIndex(int Index) const;
    std::vector<foundation::Value> GetSelectedId() const;
    bool GotoSelection(int index);
    foundation::Value GetRecordId(int RecordIndex) const;
    foundation::Value FieldValue(const foundation::Value& RecordId, const std::string& FieldName) const;
    foundation::Value FieldValueIndex(int RecordIndex, const std::string& FieldName) const;
    foundation::Value FieldValue(const std::string& FieldName) const;
    // The frame's copy table, emptied and refilled at each call; owned by the frame.
    data::TQDCustomDataSet& CopyRecords(TCopyRecords mode);
    data::TQDCustomDataSet& GetFocusedRecord() { return CopyRecords(TCopyRecords::crFocused); }
    data::TQDCustomDataSet& GetSelectedRecord();
    // The selected rows (the focused one when none is) to the clipboard, as text and HTML.
    void CopyToClipboard();

    void BeginUpdate();
    void EndUpdate();
    bool IsOnUpdate() const { return FUpdateCount > 0; }

    virtual bool AllerAIndex(const foundation::Value& Numero);
    virtual bool ExportToFile(const std::string& FileName, const std::string& Extension);
    // The rows that an export writes: the visible columns and the rows after the view's filter.
    TGridExportTable ExportTable() const;
    // The same rows as PDF pages, and on the printer chosen in the printer dialog.
    void ExportToPDF(const std::string& FileName) const;
    bool Imprimer();
    // The export action: dialog, then ExportToFile.
    void Exporter();
    void AddPopupAction(QAction* Action, bool OnTop);
    // The column customization form (ActionParametrer), shown without blocking; its OK applies.
    TGridColumnChooser* Parametrer();

    // The find panel and the filter row.
    bool FindPanelVisible() const;
    void SetFindPanelVisible(bool visible);
    QLineEdit* FindPanelEdit() const { return findEdit_; }
    // The filter row's editor of a column, nullptr when no column shows the field.
    QLineEdit* FilterRowEdit(const std::string& fieldName) const;
    // What the filter row does with a typed text: texts start with it, other fields equal it.
    void ApplyFilterRow(const std::string& fieldName, const std::string& text);

    // Grouping by fields (none: the flat list) with the summaries of each group, shown in a
    // tree in place of the list; the footer's summaries over the rows the view shows.
    void SetGrouping(std::vector<std::string> groupFields, std::vector<TGridSummaryItem> groupSummaries);
    QTreeView* GroupView() const { return groupView_; }
    TGridGroupModel& GroupModel() const { return *groupModel_; }
    void SetFooterSummaries(std::vector<TGridSummaryItem> summaries);
    std::string FooterText() const;

    // The header filter list of a column (its header's context menu): all values, the ten last
    // chosen, and the periods for dates. The menu belongs to the frame until it closes.
    QMenu* HeaderFilterMenu(const std::string& fieldName);
    void ApplyHeaderFilter(const std::string& fieldName, const foundation::Value& value);
    void ApplyHeaderDateFilter(const std::string& fieldName, TGridRelativeDate period);
    const TGridRecentFilters& RecentFilters() const { return recentFilters_; }
    // The day the periods are counted from; the system's date unless a test sets another.
    std::function<foundation::TDateTime()> Today = [] { return foundation::Date(); };

    // The style-sheet editor on the first sheet (ActionEditStyle), shown without blocking.
    TGridStyleEditor* EditStyle();
    const std::vector<TGridStyleSheet>& StyleSheets() const { return cxStyleRepository1; }
    void SetStyleSheets(std::vector<TGridStyleSheet> sheets);

    TNotifyEvent OnGrilleDblClick;
    TNotifyEvent OnSelectionChanger;
    TGetDefaultFilterEvent OnGetDefaultFilter;
    TOnExportFile OnExportFile;
    TOnBeforeExportFile OnBeforeExportFile;

    QAction* ActionExporter = nullptr;
    QAction* ActionDeFiltre = nullptr;
    QAction* ActionParametrer = nullptr;
    QAction* ActionShowFullSearch = nullptr;
    QAction* ActionEditStyle = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    virtual void InitialiseColumn(TGridColumn& /*Column*/) {}
    virtual std::optional<std::string> CreateStreamStorage(const std::string& /*Name*/)
    {
        return std::nullopt;
    }
    virtual void SaveStreamStorage(const std::string& /*Name*/, const std::string& /*Stream*/) {}
    virtual void AfterRestoreFromStream();

private:
    void StateChanged();
    void ApplyColumns(TGridColumns columns);
    void ApplyViewFilter();
    // Raises when the filter names a field that the dataset does not have.
    void CheckFilterFields(const TGridViewFilter& filter) const;
    void RebuildFilterRow();
    // Each visible column not resized by the person is widened to what its header and the rows
    // in sight need, up to a bound; a column is never narrowed.
    void ElargitColonnesAuContenu();
    bool RestoreFromIniFile();
    bool RestoreLayout(const std::string& bytes, bool withFilter);
    TGridLayout CurrentLayout(bool withFilter) const;
    void StoreStyles();
    void RestoreStyles();
    void ApplyStyleSheet();
    std::string StylesIniName() const;
    int KeyField() const;
    int RecordOfKey(const foundation::Value& key) const;
    void SelectionChanged();
    void DisconnectLayout();
    // The visible columns in display order over those view rows.
    TGridExportTable TableOfRows(const std::vector<int>& viewRows) const;

    void UpdateFooter();

    QTableView* cxGrid1 = nullptr;
    QTreeView* groupView_ = nullptr;
    TGridGroupModel* groupModel_ = nullptr;
    QLabel* footer_ = nullptr;
    TGridFilterBox* filterBox_ = nullptr;
    TGridBandHeader* bandHeader_ = nullptr;
    std::vector<TGridBand> bands_;
    std::vector<TGridSummaryItem> footerSummaries_;
    TGridRecentFilters recentFilters_;
    TGridDataSetModel* model_ = nullptr;
    QWidget* findPanel_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QWidget* filterRow_ = nullptr;
    QHBoxLayout* filterRowLayout_ = nullptr;
    std::map<std::string, QLineEdit*> filterRowEdits_; // by lower-cased field name
    // The columns whose width the person chose by hand (lower-cased field names), and whether the
    // widths are being set by the program.
    std::set<std::string> largeursChoisies_;
    bool largeursDuProgramme_ = false;
    bool elargissementPrevu_ = false;

    data::TDataSetState FLastState = data::TDataSetState::dsInactive;
    std::string fExportDirDefault;
    std::string FChampsInitiaux;
    int FUpdateCount = 0;
    std::string FStorageName;
    std::string FInitialfilter;
    std::map<std::string, TGridLookup> FLookupField;
    bool fStorageModeIni = false;
    std::string keyFieldNames_;
    TGridViewFilter viewFilter_;
    std::vector<int> selection_; // record indexes, in the order they were selected
    std::vector<TGridStyleSheet> cxStyleRepository1;
    std::unique_ptr<data::TQDMemoryTable> CopyDataset;
};

} // namespace ardela::ui
