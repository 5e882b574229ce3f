/*
 * Shows a dataset in a table view and keeps its columns, filters, sort, groups, footer and styles
 * in step. Opening the dataset reaches StateChanged, which has InitialiseColumns build the columns
 * from the fields and then lay the stored layout over them; closing it stores the layout and
 * empties the columns. Column changes start from CurrentColumns and go back through ApplyColumns,
 * while filter changes are made on viewFilter_ and reach the model through ApplyViewFilter. Rows
 * are named by view row, by record index in the dataset or by key value, and the model converts
 * between the first two.
 */
#include "ui/widgets/cadre_grille_quantum_grid.h"

#include "data/datasets/qd_field.h"
#include "data/filters/filter_expression_sql.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/format/display_text.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "ui/foundation/clipboard_ex.h"
#include "ui/widgets/cadre_grille_save_bf.h"
#include "ui/widgets/grid_band_header.h"
#include "ui/widgets/grid_column_chooser.h"
#include "ui/widgets/grid_export.h"
#include "ui/widgets/grid_filter_box.h"
#include "ui/widgets/grid_filter_builder.h"
#include "ui/widgets/grid_group_model.h"
#include "ui/widgets/grid_print.h"
#include "ui/widgets/grid_style_editor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <strings.h>

namespace ardela::ui {

namespace {

// Blank items are dropped, so "a,,b" gives a and b, and an empty list gives an empty vector, which
// InitialiseColumns reads as "show everything" and KeyField as "no key".
std::vector<std::string> SplitList(const std::string& list, char separator)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, separator)) {
        item = foundation::TrimBlancs(item);
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// No value means that the file could not be opened, while an empty file gives an empty string.
// Binary mode keeps the bytes as they are, without line-end translation.
std::optional<std::string> ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The enter and leave lines of the frame's steps, for the support's logs.
foundation::TLogScope Trace(const std::string& step)
{
    // The scope object goes back to the caller, which must hold it in a local variable: the leave
    // line belongs to its destruction, so a discarded result would close the step at once.
    return foundation::TLogScope(foundation::TArdelaLogManager::Instance(),
                                 "TCadreGrilleQuantumGrid." + step);
}

// The one built-in style sheet of the repository.
TGridStyleSheet BuiltInStyleSheet()
{
    // Serves as the repository's first content and as the starting point of EditStyle when the
    // repository is empty.
    return {"cxDBGrid",
            {{"Content", "#ffffff", "#000000", false}, {"Selection", "#3399ff", "#ffffff", false}}};
}

} // namespace

// Builds the widgets first and connects them afterwards, since the connections need the model, the
// selection model and the actions to exist. From top to bottom the layout holds the find panel,
// the filter row, the band header, the table, the group tree, the filter box and the footer.
TCadreGrilleQuantumGrid::TCadreGrilleQuantumGrid(QWidget* parent)
    : QWidget(parent), cxStyleRepository1{BuiltInStyleSheet()}
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    findPanel_ = new QWidget(this);
    auto* findLayout = new QHBoxLayout(findPanel_);
    findLayout->setContentsMargins(2, 2, 2, 2);
    findEdit_ = new QLineEdit(findPanel_);
    findEdit_->setObjectName("FindPanel");
    findEdit_->setPlaceholderText(QStringLiteral("Rechercher..."));
    findLayout->addWidget(findEdit_);
    auto* closeFind = new QToolButton(findPanel_);
    closeFind->setText(QStringLiteral("X"));
    findLayout->addWidget(closeFind);
    findPanel_->hide();
    layout->addWidget(findPanel_);

    filterRow_ = new QWidget(this);
    filterRowLayout_ = new QHBoxLayout(filterRow_);
    filterRowLayout_->setContentsMargins(0, 0, 0, 0);
    filterRowLayout_->setSpacing(0);
    layout->addWidget(filterRow_);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName("cxGrid1");
    model_ = new TGridDataSetModel(this);
    // Setting the model creates the selection model that is connected further down. Another
    // setModel later would leave that connection on the old selection model.
    cxGrid1->setModel(model_);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting is driven by the sectionClicked handler below. With the view's own sorting on, each
    // setSortIndicator call would start a sort of its own.
    cxGrid1->setSortingEnabled(false);
    cxGrid1->horizontalHeader()->setSectionsMovable(true);
    cxGrid1->horizontalHeader()->setSortIndicatorShown(true);
    cxGrid1->horizontalHeader()->setSectionsClickable(true);
    // Fitting widths measures the rows in sight only, not the whole dataset.
    cxGrid1->horizontalHeader()->setResizeContentsPrecision(0);
    cxGrid1->verticalHeader()->setResizeContentsPrecision(0);
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    bandHeader_ = new TGridBandHeader(*cxGrid1, *model_, this);
    layout->addWidget(bandHeader_);
    layout->addWidget(cxGrid1);
    setFocusProxy(cxGrid1);
    groupModel_ = new TGridGroupModel(*model_, this);
    groupView_ = new QTreeView(this);
    groupView_->setObjectName("GroupView");
    groupView_->setModel(groupModel_);
    groupView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree stays hidden until SetGrouping receives at least one field; it then takes the
    // table's place.
    groupView_->hide();
    layout->addWidget(groupView_);
    // A tree view forgets which nodes were open when its model resets, so the groups are opened
    // again after each reset.
    connect(groupModel_, &QAbstractItemModel::modelReset, groupView_, &QTreeView::expandAll);
    footer_ = new QLabel(this);
    footer_->setObjectName("Footer");
    footer_->hide();
    layout->addWidget(footer_);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        UpdateFooter();
        ElargitColonnesAuContenu();
        // a list just made has no rows in sight until it is laid out: measured again then
        if (!elargissementPrevu_) {
            // The flag lets a single measure wait at a time: several resets before the event loop
            // runs again share it. Passing this as the timer's context drops the call if the frame
            // is destroyed first.
            elargissementPrevu_ = true;
            QTimer::singleShot(0, this, [this] {
                elargissementPrevu_ = false;
                ElargitColonnesAuContenu();
            });
        }
    });
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // A width that changes while largeursDuProgramme_ is off comes from the user. The field is
        // remembered in lower case and ElargitColonnesAuContenu then leaves that column alone.
        // Code that resizes sections must therefore raise the flag, or its widths would pass for
        // the user's choice.
        if (!largeursDuProgramme_ && section >= 0 && section < static_cast<int>(model_->Columns().size())) {
            largeursChoisies_.insert(
                foundation::Minuscule(model_->Columns()[static_cast<std::size_t>(section)].FieldName));
        }
    });
    cxGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) {
                const int section = cxGrid1->horizontalHeader()->logicalIndexAt(point);
                // logicalIndexAt gives -1 beyond the last column, where there is no field to
                // filter on.
                if (section >= 0) {
                    HeaderFilterMenu(model_->Columns()[static_cast<std::size_t>(section)].FieldName)
                        ->popup(cxGrid1->horizontalHeader()->mapToGlobal(point));
                }
            });

    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A click on the column already sorted ascending turns it to descending; a click on
        // another column, or on a descending one, sorts ascending. The arrow is set by hand
        // because the view's own sorting is off.
        const Qt::SortOrder order =
            model_->SortColumn() == section && model_->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder;
        model_->sort(section, order);
        cxGrid1->horizontalHeader()->setSortIndicator(section, order);
    });
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    // Qt empties the selection model on a reset without emitting selectionChanged, so
    // SelectionChanged does not run. Without this line selection_ would keep record indexes from
    // before the reset. OnSelectionChanger is not called here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selection_.clear(); });
    connect(cxGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        if (OnGrilleDblClick) {
            OnGrilleDblClick(*this);
        }
    });
    // The text goes to the model at each keystroke. Clearing the box, as hiding the panel does,
    // takes the same path and sends an empty text.
    connect(findEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_->SetFindText(text.toStdString()); });
    // The callback captures this, so the destructor has to remove it before it detaches the
    // dataset.
    model_->OnActiveChanged = [this] { StateChanged(); };

    ActionExporter = new QAction(QStringLiteral("Exporter la table"), this);
    ActionDeFiltre = new QAction(QStringLiteral("Supprime le filtre"), this);
    ActionParametrer = new QAction(QStringLiteral("Paramêtrage de la grille"), this);
    ActionShowFullSearch = new QAction(QStringLiteral("Afficher la zone de recherche"), this);
    ActionShowFullSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // This context works through the widget that owns the action, hence the addAction calls on the
    // frame below. The shortcut then answers while the focus is in this frame or its children, and
    // two grids in one window do not compete for it.
    ActionShowFullSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionShowFullSearch->setCheckable(true);
    ActionEditStyle = new QAction(QStringLiteral("Editer le style de la grille"), this);
    auto* copyAction = new QAction(QStringLiteral("Copier"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionShowFullSearch);
    addAction(copyAction);
    connect(ActionExporter, &QAction::triggered, this, [this] { Exporter(); });
    connect(ActionDeFiltre, &QAction::triggered, this, [this] { DeFiltre(); });
    connect(ActionParametrer, &QAction::triggered, this, [this] { Parametrer(); });
    connect(ActionEditStyle, &QAction::triggered, this, [this] { EditStyle(); });
    connect(ActionShowFullSearch, &QAction::triggered, this,
            [this] { SetFindPanelVisible(!FindPanelVisible()); });
    connect(closeFind, &QToolButton::clicked, this, [this] { SetFindPanelVisible(false); });
    connect(copyAction, &QAction::triggered, this, [this] { CopyToClipboard(); });

    filterBox_ = new TGridFilterBox(ActionDeFiltre, this);
    // Inserted at the footer's index, which places the box just above the footer although it is
    // created after it.
    layout->insertWidget(layout->indexOf(footer_), filterBox_);
    connect(filterBox_, &TGridFilterBox::ActiveToggled, this, [this](bool active) {
        // Switching the filter off keeps its conditions in viewFilter_, so that the box can switch
        // the same filter on again.
        viewFilter_.SetActive(active);
        ApplyViewFilter();
    });
    connect(filterBox_, &TGridFilterBox::CustomizeRequested, this, [this] { EditFilter(); });
    connect(filterBox_, &TGridFilterBox::RecentChosen, this, [this](const std::string& text) {
        // A recent filter on a field that the dataset lost is refused; the filter stays.
        try {
            // The text is read and checked in a local filter, so an exception leaves viewFilter_
            // and the model's rows untouched.
            TGridViewFilter filter;
            filter.SetText(text);
            CheckFilterFields(filter);
            viewFilter_ = std::move(filter);
        } catch (const foundation::Error& error) {
            foundation::Interaction().MessageDialog({error.what(), foundation::DialogType::Information});
            return;
        }
        ApplyViewFilter();
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(ActionEditStyle);
    PopupMenu1->addAction(ActionParametrer);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionExporter);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(point)); });
    ApplyStyleSheet();
}

TCadreGrilleQuantumGrid::~TCadreGrilleQuantumGrid()
{
    // A destructor cannot reach a descendant's store any more; descendants disconnect in theirs.
    try {
        // Stores the layout while the columns and the dataset are still attached. Exceptions are
        // swallowed because one that left a destructor would end the program.
        DisconnectLayout();
    } catch (...) {
    }
    // The callback goes before the dataset does, so that detaching cannot call StateChanged on an
    // object being destroyed.
    model_->OnActiveChanged = nullptr;
    model_->SetDataSet(nullptr);
}

// The storage name and mode must be set before the dataset, because attaching an open one restores
// its layout at once. The extension is replaced or added: "grille.cfg" and "grille" both become
// "grille.ini". The last call also rebuilds the columns when the same dataset is passed again, a
// case in which SetDataset returns early; on a closed dataset it does nothing.
void TCadreGrilleQuantumGrid::QuickInit(data::TQDCustomDataSet* aDataSource,
                                        const std::string& StorageFileName)
{
    SetStorageName(std::filesystem::path(StorageFileName).replace_extension(".ini").string());
    SetStorageModeIni(true);
    SetDataset(aDataSource);
    InitialiseColumns();
}

// Passing the current dataset again does nothing. Otherwise the old one is released completely
// before the new one is attached: its layout is stored while its fields can still be read, then it
// is detached and gets back the filter in FInitialfilter. Passing null stops after the release.
void TCadreGrilleQuantumGrid::SetDataset(data::TQDCustomDataSet* Value)
{
    const foundation::TLogScope trace = Trace("SetDataset");
    data::TQDCustomDataSet* old = DataSet();
    if (old == Value) {
        return;
    }
    if (old != nullptr) {
        if (FLastState != data::TDataSetState::dsInactive) {
            Disconnect();
        }
        model_->SetDataSet(nullptr);
        // Marks the frame as closed, so that StateChanged sees the next open dataset as a fresh
        // opening and builds its columns.
        FLastState = data::TDataSetState::dsInactive;
        if (!FInitialfilter.empty()) {
            old->SetFilter(FInitialfilter);
            old->SetFiltered(true);
        }
    }
    FInitialfilter.clear();
    if (Value == nullptr) {
        return;
    }
    // A filter text that is present but switched off is not remembered, so releasing the dataset
    // later does not switch it on.
    if (Value->Filtered() && !Value->Filter().empty()) {
        FInitialfilter = Value->Filter();
    }
    model_->SetDataSet(Value);
    // Called by hand so that a dataset already open gets its columns now rather than at its next
    // change of state. If attaching has already triggered the callback, this call finds FLastState
    // up to date and changes nothing.
    StateChanged();
}

// Acts on the passage between inactive and any other state. Opening builds the columns and closing
// stores the layout, while a move between two open states is just recorded in FLastState. A
// missing dataset counts as inactive.
void TCadreGrilleQuantumGrid::StateChanged()
{
    const foundation::TLogScope trace = Trace("DataSource1StateChange");
    const data::TQDCustomDataSet* dataSet = DataSet();
    const data::TDataSetState state = dataSet == nullptr ? data::TDataSetState::dsInactive : dataSet->State();
    if (state != data::TDataSetState::dsInactive && FLastState == data::TDataSetState::dsInactive) {
        // Recorded before the columns are built, so that a state change raised during the build is
        // not taken for another opening.
        FLastState = state;
        InitialiseColumns();
        return;
    }
    if (state == data::TDataSetState::dsInactive && FLastState != data::TDataSetState::dsInactive) {
        Disconnect();
    }
    FLastState = state;
}

// The lookup dataset must have exactly two fields, id and value, and a field can have one lookup;
// anything else throws and registers nothing. The dataset's address is kept, so it must outlive
// its use by the grid. The model receives the lookups in InitialiseColumns, so one added after
// that shows when the columns are next built.
const TGridLookup& TCadreGrilleQuantumGrid::AddLookupField(const std::string& FieldName,
                                                           data::TQDCustomDataSet& LookupDS)
{
    if (LookupDS.FieldCount() != 2) {
        throw foundation::Error("Nombre de colonne invalide");
    }
    const int id = LookupDS.FindField("id");
    if (id < 0) {
        throw foundation::Error("Champ id introuvable");
    }
    const int value = LookupDS.FindField("value");
    if (value < 0) {
        throw foundation::Error("Champ value introuvable");
    }
    const std::string key = foundation::Minuscule(FieldName);
    if (FLookupField.contains(key)) {
        throw foundation::Error("Le lookup sur " + FieldName + " est déjà défini");
    }
    return FLookupField.emplace(key, TGridLookup{&LookupDS, id, value}).first->second;
}

// Builds the columns in layers: the dataset's fields, the initial list of visible fields, the
// lookups and InitialiseColumn, the bands, and lastly the stored layout, which overrides the
// visibility, widths, order and sort set before it. A missing or closed dataset leaves the columns
// as they are.
void TCadreGrilleQuantumGrid::InitialiseColumns()
{
    const foundation::TLogScope trace = Trace("InitialiseColumns");
    data::TQDCustomDataSet* dataSet = DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        return;
    }
    cxGrid1->setUpdatesEnabled(false);
    // Painting comes back on whichever way the method ends, an exception included; otherwise the
    // table would stay frozen on screen.
    foundation::ScopeGuard updates([this] { cxGrid1->setUpdatesEnabled(true); });

    TGridColumns columns;
    for (int index = 0; index < dataSet->FieldCount(); ++index) {
        TGridColumn column;
        column.FieldName = dataSet->FieldDefs()[static_cast<std::size_t>(index)].Name;
        // the caption the dataset gives its field, else the field's name
        const std::string& label = dataSet->FieldMarks(index).DisplayLabel;
        column.Caption = label.empty() ? column.FieldName : label;
        columns.push_back(column);
    }
    // Each column once: visible when listed (or when nothing is), a lookup or handed to the
    // descendant.
    const std::vector<std::string> listed = SplitList(FChampsInitiaux, ',');
    for (TGridColumn& column : columns) {
        const bool inList = std::any_of(listed.begin(), listed.end(), [&](const std::string& name) {
            return strcasecmp(name.c_str(), column.FieldName.c_str()) == 0;
        });
        column.Visible = listed.empty() || inList;
        // A lookup column gets its editor here and is not passed to InitialiseColumn.
        if (FLookupField.contains(foundation::Minuscule(column.FieldName))) {
            column.Editor = TGridEditorKind::Lookup;
        } else {
            InitialiseColumn(column);
        }
    }
    // Listed fields move to their place in the list, taken in the list's order so that they
    // end up in that order.
    for (std::size_t place = 0; place < listed.size(); ++place) {
        const int at = FindGridColumn(columns, listed[place]);
        // A listed name without a column is skipped but still uses up its place, so the names
        // after it aim one position further right.
        if (at < 0) {
            continue;
        }
        TGridColumn moved = columns[static_cast<std::size_t>(at)];
        columns.erase(columns.begin() + at);
        // Unknown or repeated names can make the list longer than the columns; the bound then puts
        // the column at the end instead of past it.
        const std::size_t target = std::min(place, columns.size());
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
    }
    if (!bands_.empty()) {
        AssignBands(columns, bands_);
    }
    // The model needs the lookups before ApplyColumns, which measures and sorts on what the cells
    // show.
    model_->SetLookups(FLookupField);
    ApplyColumns(std::move(columns));

    const bool restored = fStorageModeIni ? RestoreFromIniFile() : RestoreFromStream();
    AfterRestoreFromStream();
    // Fitting to the content would overwrite the stored widths, so it is kept for a grid without a
    // readable layout.
    if (!restored) {
        AdaptationAutoDesColonnes();
    }
}

// Puts a whole column list in force, with the vector's order as the display order. The steps
// depend on each other: the model takes the columns first, then the header is aligned, hidden and
// sized, and the filter row is built from the model's new columns. Each call replaces the entire
// list, so a caller with a partial change starts from CurrentColumns.
void TCadreGrilleQuantumGrid::ApplyColumns(TGridColumns columns)
{
    QHeaderView* header = cxGrid1->horizontalHeader();
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // One column can be sorted: the first with a non-zero SortOrder wins, and its sign gives
        // the direction. With orders 0, -1, 1 the second column is sorted descending.
        if (columns[i].SortOrder != 0 && sortColumn < 0) {
            sortColumn = static_cast<int>(i);
            sortOrder = columns[i].SortOrder > 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    model_->SetColumns(columns);
    // The model's order is the display order.
    for (int logical = 0; logical < header->count(); ++logical) {
        const int visual = header->visualIndex(logical);
        if (visual != logical) {
            header->moveSection(visual, logical);
        }
    }
    {
        // Hiding a section also emits sectionResized, so the flag covers the hiding as well as the
        // resizing. It is a plain bool, not a counter: the block ends before
        // ElargitColonnesAuContenu, which raises and lowers it itself.
        largeursDuProgramme_ = true;
        const foundation::ScopeGuard fin([this] { largeursDuProgramme_ = false; });
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int section = static_cast<int>(i);
            cxGrid1->setColumnHidden(section, !columns[i].Visible);
            if (columns[i].Visible) {
                header->resizeSection(section, columns[i].Width);
            }
        }
    }
    ElargitColonnesAuContenu();
    if (sortColumn >= 0) {
        model_->sort(sortColumn, sortOrder);
        header->setSortIndicator(sortColumn, sortOrder);
    } else {
        // Section -1 removes the arrow that an earlier sort may have left in the header.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    RebuildFilterRow();
    ApplyViewFilter();
}

// The counterpart of ApplyColumns: reads the header's order, visibility and widths, and the
// model's sort, into a list in display order. The result can be changed and given back to
// ApplyColumns, or stored as a layout.
TGridColumns TCadreGrilleQuantumGrid::CurrentColumns() const
{
    const QHeaderView* header = cxGrid1->horizontalHeader();
    const TGridColumns& columns = model_->Columns();
    TGridColumns current;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TGridColumn column = columns[static_cast<std::size_t>(logical)];
        column.Visible = !header->isSectionHidden(logical);
        // Qt reports a size of 0 for a hidden section, so a hidden column keeps the width the
        // model knows and can reappear with it.
        if (column.Visible) {
            column.Width = header->sectionSize(logical);
        }
        column.SortOrder =
            model_->SortColumn() == logical ? (model_->SortOrder() == Qt::AscendingOrder ? 1 : -1) : 0;
        current.push_back(std::move(column));
    }
    return current;
}

// Clears InCustomization as well as Visible. An unknown field is ignored, and the columns are not
// applied again in that case.
void TCadreGrilleQuantumGrid::CacheColonne(const std::string& NomChamp)
{
    TGridColumns columns = CurrentColumns();
    const int at = FindGridColumn(columns, NomChamp);
    if (at < 0) {
        return;
    }
    columns[static_cast<std::size_t>(at)].Visible = false;
    columns[static_cast<std::size_t>(at)].InCustomization = false;
    ApplyColumns(std::move(columns));
}

// Also brings back columns hidden by CacheColonne, but leaves their InCustomization as it is.
void TCadreGrilleQuantumGrid::ForceAffichageToutColonne()
{
    TGridColumns columns = CurrentColumns();
    for (TGridColumn& column : columns) {
        column.Visible = true;
    }
    ApplyColumns(std::move(columns));
}

// Sets each width to the content, so a column may become narrower, whereas
// ElargitColonnesAuContenu just widens. The flag keeps these widths from being recorded as the
// user's.
void TCadreGrilleQuantumGrid::AdaptationAutoDesColonnes()
{
    largeursDuProgramme_ = true;
    const foundation::ScopeGuard fin([this] { largeursDuProgramme_ = false; });
    cxGrid1->resizeColumnsToContents();
}

// Widens columns that are too narrow for their header or the rows in sight, and leaves hidden
// columns and those the user sized. A column of 100 whose content needs 150 and whose header needs
// 120 goes to 150; a need of 500 stops at 360; a column already at 400 stays there.
void TCadreGrilleQuantumGrid::ElargitColonnesAuContenu()
{
    // a long label takes no more than this: the other columns stay in sight
    constexpr int kLargeurMax = 360;
    QHeaderView* header = cxGrid1->horizontalHeader();
    largeursDuProgramme_ = true;
    const foundation::ScopeGuard fin([this] { largeursDuProgramme_ = false; });
    const TGridColumns& columns = model_->Columns();
    // the view's measure of the rows in sight, public on the base class
    const QAbstractItemView& vue = *cxGrid1;
    for (int section = 0; section < header->count() && section < static_cast<int>(columns.size());
         ++section) {
        if (header->isSectionHidden(section) || largeursChoisies_.contains(foundation::Minuscule(
                                                    columns[static_cast<std::size_t>(section)].FieldName))) {
            continue;
        }
        const int voulue =
            std::min(std::max(vue.sizeHintForColumn(section), header->sectionSizeHint(section)), kLargeurMax);
        if (header->sectionSize(section) < voulue) {
            header->resizeSection(section, voulue);
        }
    }
}

void TCadreGrilleQuantumGrid::AfterRestoreFromStream()
{
    const foundation::TLogScope trace = Trace("AfterRestoreFromStream");
    TGridColumns columns = CurrentColumns();
    const data::TQDCustomDataSet* dataSet = DataSet();
    const auto before = columns.size();
    // A stored layout can name fields that the dataset no longer has; their columns would have
    // nothing to show.
    std::erase_if(columns, [&](const TGridColumn& column) {
        return dataSet == nullptr || dataSet->FindField(column.FieldName) < 0;
    });
    for (TGridColumn& column : columns) {
        if (FLookupField.contains(foundation::Minuscule(column.FieldName))) {
            column.Editor = TGridEditorKind::Lookup;
        }
    }
    // Applying again resets the header and rebuilds the filter row, so it is done just when a
    // column was removed.
    if (columns.size() != before) {
        ApplyColumns(std::move(columns));
    }
}

// Despite its name, withFilter also covers the groups and both kinds of summary. Without it the
// layout holds the columns and the find panel's visibility.
TGridLayout TCadreGrilleQuantumGrid::CurrentLayout(bool withFilter) const
{
    TGridLayout layout;
    layout.Columns = CurrentColumns();
    layout.FindPanel = FindPanelVisible();
    if (withFilter) {
        layout.Filter = viewFilter_.Text();
        layout.FilterActive = viewFilter_.Active();
        layout.GroupFields = groupModel_->GroupFields();
        layout.GroupSummaries = groupModel_->Summaries();
        layout.FooterSummaries = footerSummaries_;
    }
    return layout;
}

// Merges a stored layout into the present columns and returns false when it cannot be used.
// Reading the bytes and checking the filter come before any change, so a damaged layout, or a
// filter on a lost field, leaves the frame as it was.
bool TCadreGrilleQuantumGrid::RestoreLayout(const std::string& bytes, bool withFilter)
{
    // An unreadable layout never stops the screen: it is as if none had been stored.
    try {
        std::optional<TGridLayout> layout = ReadGridLayout(bytes);
        if (!layout) {
            return false;
        }
        TGridViewFilter filter;
        if (withFilter && !layout->Filter.empty()) {
            filter.SetText(layout->Filter);
            CheckFilterFields(filter);
            filter.SetActive(layout->FilterActive);
        }
        TGridColumns current = CurrentColumns();
        TGridColumns restored;
        // The stored list gives the order, visibility, width and sort; the rest of a column, such
        // as its caption and editor, comes from the present one. A stored column without a present
        // one is taken as it stands, for AfterRestoreFromStream to sort out. If a field is stored
        // twice, its first entry counts.
        for (TGridColumn& stored : layout->Columns) {
            const int at = FindGridColumn(current, stored.FieldName);
            TGridColumn column = at >= 0 ? current[static_cast<std::size_t>(at)] : stored;
            column.Visible = stored.Visible;
            column.Width = stored.Width;
            column.SortOrder = stored.SortOrder;
            if (FindGridColumn(restored, column.FieldName) < 0) {
                restored.push_back(std::move(column));
            }
        }
        // Fields missing from the stored layout follow at the end, unsorted. A layout of B, A over
        // the present columns A, B, C gives B, A, C, so a field added to the dataset still shows
        // up.
        for (TGridColumn& column : current) {
            if (FindGridColumn(restored, column.FieldName) < 0) {
                column.SortOrder = 0;
                restored.push_back(std::move(column));
            }
        }
        if (withFilter) {
            viewFilter_ = std::move(filter);
            // the model held the tree just replaced: it takes the new one before it reads rows again
            ApplyViewFilter();
        }
        ApplyColumns(std::move(restored));
        SetFindPanelVisible(layout->FindPanel);
        // This part looks fields up in the dataset, so a restore with withFilter needs one
        // attached.
        if (withFilter) {
            // Summaries and groups on fields that the dataset lost go, as their columns do.
            const auto gone = [this](const std::string& field) { return DataSet()->FindField(field) < 0; };
            const auto goneItem = [&gone](const TGridSummaryItem& item) { return gone(item.FieldName); };
            std::erase_if(layout->GroupFields, gone);
            std::erase_if(layout->GroupSummaries, goneItem);
            std::erase_if(layout->FooterSummaries, goneItem);
            // Called even with empty lists, which returns a grouped grid to its plain table.
            SetGrouping(std::move(layout->GroupFields), std::move(layout->GroupSummaries));
            SetFooterSummaries(std::move(layout->FooterSummaries));
        }
        return true;
    } catch (const foundation::Error&) {
        return false;
    }
}

// The file that SauveConfig writes holds no filter, groups or footer, and the layout is read here
// with withFilter on. Restoring from it therefore clears those three in the frame. The styles are
// read once the file exists, whether or not its layout could be used.
bool TCadreGrilleQuantumGrid::RestoreFromIniFile()
{
    const foundation::TLogScope trace = Trace("RestoreFromIniFile " + FStorageName);
    if (FStorageName.empty()) {
        return false;
    }
    const std::optional<std::string> bytes = ReadWholeFile(FStorageName);
    if (!bytes) {
        return false;
    }
    const bool restored = RestoreLayout(*bytes, true);
    RestoreStyles();
    return restored;
}

// Stores the full layout under FStorageName, filter and groups included, unlike the ini mode.
// Without a storage name nothing is kept.
void TCadreGrilleQuantumGrid::StoreToStream()
{
    if (FStorageName.empty()) {
        return;
    }
    SaveStreamStorage(FStorageName, CopyFiltreToStream());
}

bool TCadreGrilleQuantumGrid::RestoreFromStream()
{
    if (FStorageName.empty()) {
        return false;
    }
    const bool restored = StreamToFiltre(CreateStreamStorage(FStorageName));
    RestoreStyles();
    return restored;
}

// Writes the whole layout rather than the filter alone. The text can be handed back to
// StreamToFiltre, in this grid or in another on the same fields.
std::string TCadreGrilleQuantumGrid::CopyFiltreToStream() const
{
    return WriteGridLayout(CurrentLayout(true));
}

// A missing text counts as a failed restore and changes nothing.
bool TCadreGrilleQuantumGrid::StreamToFiltre(std::optional<std::string> s)
{
    const foundation::TLogScope trace = Trace("StreamToFiltre");
    return s.has_value() && RestoreLayout(*s, true);
}

// Writes the ini form of the layout, without filter, groups or summaries, and then the styles.
// DisconnectLayout calls it when the dataset closes in ini mode.
void TCadreGrilleQuantumGrid::SauveConfig()
{
    if (FStorageName.empty()) {
        return;
    }
    foundation::EcritFichierSur(FStorageName, WriteGridLayout(CurrentLayout(false)));
    StoreStyles();
}

// Returns to the last saved file, dropping the column changes made since along with the current
// filter, groups and footer. Without a readable file the grid stays as it is.
void TCadreGrilleQuantumGrid::ReinitConfig()
{
    RestoreFromIniFile();
}

void TCadreGrilleQuantumGrid::Disconnect()
{
    DisconnectLayout();
}

void TCadreGrilleQuantumGrid::DisconnectLayout()
{
    // No columns means that nothing was built or that the layout has already been stored. The test
    // lets the destructor run after a normal close without overwriting the good layout with an
    // empty one.
    if (model_->columnCount() == 0) {
        return;
    }
    if (fStorageModeIni) {
        SauveConfig();
    } else {
        StoreToStream();
        StoreStyles();
    }
    // Emptying the columns marks the layout as stored for the test above. The filter row is
    // rebuilt next and loses its boxes, as no column is left.
    model_->SetColumns({});
    RebuildFilterRow();
}

// The styles sit beside the layout file: "grille.ini" gives "grille.ini_Styles".
std::string TCadreGrilleQuantumGrid::StylesIniName() const
{
    return std::filesystem::path(FStorageName).replace_extension(".ini_Styles").string();
}

void TCadreGrilleQuantumGrid::StoreStyles()
{
    if (FStorageName.empty() || cxStyleRepository1.empty()) {
        return;
    }
    // The first sheet is the one ApplyStyleSheet uses, and it alone is stored.
    const std::string bytes = WriteGridStyleSheets({cxStyleRepository1.front()});
    if (fStorageModeIni) {
        foundation::EcritFichierSur(StylesIniName(), bytes);
    } else {
        SaveStreamStorage(FStorageName + "_Styles", bytes);
    }
}

void TCadreGrilleQuantumGrid::RestoreStyles()
{
    const foundation::TLogScope trace = Trace("RestoreStyleFromStream");
    if (FStorageName.empty()) {
        return;
    }
    // The place follows fStorageModeIni exactly as in StoreStyles; the two must change together or
    // stored styles would no longer be found.
    const std::optional<std::string> bytes =
        fStorageModeIni ? ReadWholeFile(StylesIniName()) : CreateStreamStorage(FStorageName + "_Styles");
    if (!bytes) {
        return;
    }
    // A style file that does not read leaves the built-in sheet in place.
    try {
        std::vector<TGridStyleSheet> sheets = ReadGridStyleSheets(*bytes);
        // An empty list is not taken over, so the sheet in use stays available.
        if (!sheets.empty()) {
            SetStyleSheets(std::move(sheets));
        }
    } catch (const foundation::Error&) {
    }
}

// The dialog is opened without blocking, so the method returns before the user has answered and
// the result arrives in the accepted handler. The editor deletes itself on closing; the returned
// pointer must not be used after that.
TGridStyleEditor* TCadreGrilleQuantumGrid::EditStyle()
{
    auto* editor = new TGridStyleEditor(
        cxStyleRepository1.empty() ? BuiltInStyleSheet() : cxStyleRepository1.front(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor] {
        // The repository is read again on acceptance, as it may have changed while the dialog was
        // open. Just the first sheet is replaced; the others stay.
        std::vector<TGridStyleSheet> sheets = cxStyleRepository1;
        if (sheets.empty()) {
            sheets.push_back(editor->Result());
        } else {
            sheets.front() = editor->Result();
        }
        SetStyleSheets(std::move(sheets));
    });
    editor->open();
    return editor;
}

void TCadreGrilleQuantumGrid::SetStyleSheets(std::vector<TGridStyleSheet> sheets)
{
    cxStyleRepository1 = std::move(sheets);
    ApplyStyleSheet();
}

// Turns the first sheet into a Qt style sheet for the table. An empty repository leaves the
// present look, and a style whose Part is not Content, Selection or Header is ignored.
void TCadreGrilleQuantumGrid::ApplyStyleSheet()
{
    if (cxStyleRepository1.empty()) {
        return;
    }
    QString sheet;
    for (const TGridStyle& style : cxStyleRepository1.front().Styles) {
        // A color name that Qt does not know is left out of the text, so one bad value costs its
        // own property and not the whole sheet.
        const QString color = QColor::isValidColorName(QString::fromStdString(style.Color))
                                  ? QString::fromStdString(style.Color)
                                  : QString();
        const QString text = QColor::isValidColorName(QString::fromStdString(style.TextColor))
                                 ? QString::fromStdString(style.TextColor)
                                 : QString();
        // Qt names the colors of selected rows by prefixed properties on the same QTableView rule.
        // A Selection style with color #3399ff gives "selection-background-color: #3399ff;".
        const QString prefix = style.Part == "Selection" ? QStringLiteral("selection-") : QString();
        const QString body = (color.isEmpty() ? QString() : prefix + "background-color: " + color + ";") +
                             (text.isEmpty() ? QString() : prefix + "color: " + text + ";") +
                             (style.Bold ? QStringLiteral("font-weight: bold;") : QString());
        if (style.Part == "Content" || style.Part == "Selection") {
            sheet += "QTableView { " + body + " }";
        } else if (style.Part == "Header") {
            sheet += "QHeaderView::section { " + body + " }";
        }
    }
    cxGrid1->setStyleSheet(sheet);
}

// Entry point for conditions set by code. An unknown column is ignored, and the condition is
// stored under the column's own spelling of the field, whatever the caller's case. aClearFilter is
// passed on to viewFilter_.
void TCadreGrilleQuantumGrid::AddFilter(bool aClearFilter, const std::string& aColName,
                                        TGridFilterOperator aOperator, const foundation::Value& aFilter,
                                        const std::string& aDisplayFilter)
{
    const int column = FindGridColumn(model_->Columns(), aColName);
    if (column < 0) {
        return;
    }
    viewFilter_.AddFilter(aClearFilter, model_->Columns()[static_cast<std::size_t>(column)].FieldName,
                          aOperator, aFilter, aDisplayFilter);
    ApplyViewFilter();
}

// The pattern is used as given: a caller looking for a beginning has to add the "%" itself, as
// ApplyFilterRow does.
void TCadreGrilleQuantumGrid::AddFilterLike(bool aClearFilter, const std::string& aColName,
                                            const std::string& aFilter)
{
    AddFilter(aClearFilter, aColName, TGridFilterOperator::foLike, aFilter, aFilter);
}

void TCadreGrilleQuantumGrid::AddFilterEqual(bool aClearFilter, const std::string& aColName,
                                             const foundation::Value& aFilter)
{
    AddFilter(aClearFilter, aColName, TGridFilterOperator::foEqual, aFilter, aFilter.ToTextOr(""));
}

void TCadreGrilleQuantumGrid::AddFilterNotEqual(bool aClearFilter, const std::string& aColName,
                                                const foundation::Value& aFilter)
{
    AddFilter(aClearFilter, aColName, TGridFilterOperator::foNotEqual, aFilter, aFilter.ToTextOr(""));
}

std::string TCadreGrilleQuantumGrid::GetFilter() const
{
    return viewFilter_.GetFilter();
}

void TCadreGrilleQuantumGrid::GetDefaultFilter(std::string& Filter)
{
    if (OnGetDefaultFilter) {
        // The handler works directly on FInitialfilter, so what it writes lasts beyond this call
        // and is also the filter that SetDataset gives back to the dataset on release.
        OnGetDefaultFilter(*this, FInitialfilter);
    }
    Filter = FInitialfilter;
}

// Clears the conditions themselves, unlike the filter box's switch, which just suspends them. The
// filter row is emptied too, so that it does not show texts that no longer filter.
void TCadreGrilleQuantumGrid::DeFiltre()
{
    viewFilter_.Clear();
    for (auto& [field, edit] : filterRowEdits_) {
        const QSignalBlocker blocker(edit);
        edit->clear();
    }
    ApplyViewFilter();
}

// Must follow each change to viewFilter_, because the model works on the tree it was handed and
// the filter box shows what it was last told. An inactive filter is passed as null, which shows
// all the rows that the find text lets through while the conditions stay in viewFilter_.
void TCadreGrilleQuantumGrid::ApplyViewFilter()
{
    // Texts of the view's filter compare without regard to case, as the filter row is typed.
    model_->SetViewFilter(viewFilter_.Active() ? viewFilter_.Root() : nullptr, {true, false});
    filterBox_->Follow(viewFilter_);
}

// Writes the filter out against the dataset's field names and drops the result: the call is made
// for the exception it throws on a field that is not among them. Without a dataset the list of
// names is empty.
void TCadreGrilleQuantumGrid::CheckFilterFields(const TGridViewFilter& filter) const
{
    std::vector<std::string> fields;
    if (const data::TQDCustomDataSet* dataSet = DataSet()) {
        for (const data::TQDFieldDef& field : dataSet->FieldDefs()) {
            fields.push_back(field.Name);
        }
    }
    (void)filter.GetFilterSql(fields);
}

TGridFilterBuilder* TCadreGrilleQuantumGrid::EditFilter()
{
    std::vector<TGridFilterField> fields;
    const data::TQDCustomDataSet* dataSet = DataSet();
    const TGridColumns& columns = model_->Columns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const int field = model_->FieldOfColumn(static_cast<int>(column));
        // A column without a field in the dataset has no data type to build a condition on, so it
        // is not offered.
        if (dataSet != nullptr && field >= 0) {
            fields.push_back({columns[column].FieldName, columns[column].Caption,
                              dataSet->FieldDefs()[static_cast<std::size_t>(field)].DataType});
        }
    }
    TGridFilterBuilder* builder = nullptr;
    try {
        // The builder throws on a tree it cannot show. The user is told, the filter stays in force
        // and the caller gets null, which it must test for.
        builder = new TGridFilterBuilder(std::move(fields), viewFilter_.Root(), this);
    } catch (const EGridFilterBuilder& error) {
        foundation::Interaction().MessageDialog({error.what(), foundation::DialogType::Information});
        return nullptr;
    }
    builder->setAttribute(Qt::WA_DeleteOnClose);
    connect(builder, &QDialog::accepted, this, [this, builder] {
        // The tree is taken out of the dialog here because the dialog deletes itself once closed.
        viewFilter_.SetTree(builder->TakeResult());
        ApplyViewFilter();
    });
    builder->open();
    return builder;
}

void TCadreGrilleQuantumGrid::SetBands(std::vector<TGridBand> bands)
{
    bands_ = std::move(bands);
    TGridColumns columns = CurrentColumns();
    for (TGridColumn& column : columns) {
        // Every column is first taken out of its band, so that one missing from the new bands does
        // not keep an index into the old list.
        column.Band = -1;
    }
    AssignBands(columns, bands_);
    ApplyColumns(std::move(columns));
    // The band header is updated after the columns, once their order and widths are in place.
    bandHeader_->SetBands(bands_);
}

// Makes one box per visible column, in the order last given to ApplyColumns. The boxes are new
// each time, so text typed before is not carried over, although viewFilter_ keeps its conditions.
void TCadreGrilleQuantumGrid::RebuildFilterRow()
{
    for (auto& [field, edit] : filterRowEdits_) {
        delete edit;
    }
    filterRowEdits_.clear();
    const TGridColumns& columns = model_->Columns();
    for (const TGridColumn& column : columns) {
        if (!column.Visible) {
            continue;
        }
        auto* edit = new QLineEdit(filterRow_);
        edit->setObjectName(QString::fromStdString("Filtre_" + column.FieldName));
        edit->setPlaceholderText(QString::fromStdString(column.Caption));
        filterRowLayout_->addWidget(edit);
        // The name is copied for the handler, which runs long after this loop's column may have
        // been replaced.
        const std::string field = column.FieldName;
        connect(edit, &QLineEdit::returnPressed, this,
                [this, edit, field] { ApplyFilterRow(field, edit->text().toStdString()); });
        filterRowEdits_.emplace(foundation::Minuscule(field), edit);
    }
}

QLineEdit* TCadreGrilleQuantumGrid::FilterRowEdit(const std::string& fieldName) const
{
    const auto found = filterRowEdits_.find(foundation::Minuscule(fieldName));
    return found == filterRowEdits_.end() ? nullptr : found->second;
}

// Runs inside the signal of the box being typed in. It must therefore not lead to
// RebuildFilterRow, which would delete that box while its signal is still being handled.
void TCadreGrilleQuantumGrid::ApplyFilterRow(const std::string& fieldName, const std::string& text)
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    const int column = FindGridColumn(model_->Columns(), fieldName);
    if (dataSet == nullptr || column < 0) {
        return;
    }
    const std::string field = model_->Columns()[static_cast<std::size_t>(column)].FieldName;
    // Earlier conditions on the field go first, so a new entry replaces the last one instead of
    // adding to it, and an empty entry just removes it. Conditions on other fields stay.
    viewFilter_.RemoveConditionsOn(field);
    if (!text.empty()) {
        const int index = model_->FieldOfColumn(column);
        const bool isText = index >= 0 && !model_->IsLookupColumn(column) &&
                            data::FamilyOf(dataSet->FieldDefs()[static_cast<std::size_t>(index)].DataType) ==
                                data::TFieldFamily::Text;
        // "dup" typed in a text column becomes a foLike on "dup%", which finds values beginning
        // with it. Other types, and lookup columns, are compared for equality with the typed text.
        if (isText) {
            viewFilter_.AddFilter(false, field, TGridFilterOperator::foLike, text + "%", text);
        } else {
            viewFilter_.AddFilter(false, field, TGridFilterOperator::foEqual, text, text);
        }
    }
    // A new entry also switches on a filter that had been suspended, and removing the last
    // condition switches it off.
    viewFilter_.SetActive(!viewFilter_.IsEmpty());
    ApplyViewFilter();
}

bool TCadreGrilleQuantumGrid::FindPanelVisible() const
{
    // isVisible would be false as long as the frame itself is not on screen, and a layout stored
    // then would lose the panel. isHidden tells what was asked of the panel itself.
    return !findPanel_->isHidden();
}

void TCadreGrilleQuantumGrid::SetFindPanelVisible(bool visible)
{
    findPanel_->setVisible(visible);
    // setChecked emits toggled but not triggered, so the action's handler is not called back from
    // here.
    ActionShowFullSearch->setChecked(visible);
    if (visible) {
        findEdit_->setFocus();
    } else {
        // Clearing the box also clears the model's find text, so no rows stay hidden by a panel
        // the user no longer sees.
        findEdit_->clear();
    }
}

int TCadreGrilleQuantumGrid::RecordCount() const
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    return dataSet != nullptr && dataSet->Active() ? dataSet->RecordCount() : 0;
}

// Counts the rows the model shows, after the filter and the find text, where RecordCount counts
// all those of the dataset.
int TCadreGrilleQuantumGrid::RecordFilterCount() const
{
    return model_->rowCount();
}

int TCadreGrilleQuantumGrid::FocusedRowIndex() const
{
    const QModelIndex current = cxGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Moves the focus and the old focused row's selection with it; other selected rows stay selected.
// An index outside the rows in view is ignored, so the old focus remains.
void TCadreGrilleQuantumGrid::SetFocusedRowIndex(int value)
{
    if (RecordCount() == 0 || value < 0 || value >= model_->rowCount()) {
        return;
    }
    const int old = FocusedRowIndex();
    if (old >= 0) {
        cxGrid1->selectionModel()->select(model_->index(old, 0),
                                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    cxGrid1->selectionModel()->setCurrentIndex(model_->index(value, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int TCadreGrilleQuantumGrid::FocusedRecordIndex() const
{
    return model_->RecordIndex(FocusedRowIndex());
}

foundation::Value TCadreGrilleQuantumGrid::FocusedRecordId() const
{
    const int record = FocusedRecordIndex();
    return record < 0 ? foundation::Value::Null() : GetRecordId(record);
}

void TCadreGrilleQuantumGrid::Last()
{
    const int rows = model_->rowCount();
    if (rows == 0) {
        return;
    }
    // Clears the whole selection before taking the last row, which SetFocusedRowIndex does not do.
    cxGrid1->selectionModel()->setCurrentIndex(
        model_->index(rows - 1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TCadreGrilleQuantumGrid::SelectFocuced()
{
    cxGrid1->selectionModel()->clearSelection();
    const int focused = FocusedRowIndex();
    if (focused >= 0) {
        cxGrid1->selectionModel()->select(model_->index(focused, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TCadreGrilleQuantumGrid::SelectedClear()
{
    cxGrid1->selectionModel()->clearSelection();
}

// Keeps selection_ as record indexes in the order of selection, which Qt's own list does not give.
// If selection_ holds 7, 3 and the user adds record 5, it becomes 7, 3, 5; when 7 is then
// deselected, 3, 5 remains.
void TCadreGrilleQuantumGrid::SelectionChanged()
{
    const QModelIndexList rows = cxGrid1->selectionModel()->selectedRows();
    std::vector<int> selected;
    selected.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& index : rows) {
        selected.push_back(model_->RecordIndex(index.row()));
    }
    // Sorted for the binary searches, which keeps a large selection quick to compare.
    std::sort(selected.begin(), selected.end());
    // Kept in the order the user selected them: the ones that stay keep their place, the new
    // ones come after.
    std::erase_if(selection_,
                  [&](int record) { return !std::binary_search(selected.begin(), selected.end(), record); });
    // A sorted copy, because sorting selection_ itself would lose the order of selection.
    std::vector<int> known = selection_;
    std::sort(known.begin(), known.end());
    std::vector<int> added;
    for (const QModelIndex& index : rows) {
        const int record = model_->RecordIndex(index.row());
        if (!std::binary_search(known.begin(), known.end(), record)) {
            added.push_back(record);
        }
    }
    // Qt lists a range in row order; a range selected from the bottom still comes in view order.
    selection_.insert(selection_.end(), added.begin(), added.end());
    // Called last, so that the handler already reads the new selection.
    if (OnSelectionChanger) {
        OnSelectionChanger(*this);
    }
}

int TCadreGrilleQuantumGrid::GetSelectedIndex(int Index) const
{
    if (Index < 0 || Index >= SelectedCount()) {
        throw foundation::Error("Index de sélection hors limites : " + std::to_string(Index));
    }
    return selection_[static_cast<std::size_t>(Index)];
}

// The keys come in the order of selection, one for each selected record. A record without a usable
// key gives a null instead of being left out, so positions match GetSelectedIndex.
std::vector<foundation::Value> TCadreGrilleQuantumGrid::GetSelectedId() const
{
    std::vector<foundation::Value> ids;
    for (int record : selection_) {
        ids.push_back(GetRecordId(record));
    }
    return ids;
}

// The key names are separated by semicolons and the first one is used: "ID;LIGNE" works with ID.
// The result is negative without a dataset, without a key name or when the dataset lacks the
// field.
int TCadreGrilleQuantumGrid::KeyField() const
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    const std::vector<std::string> keys = SplitList(keyFieldNames_, ';');
    if (dataSet == nullptr || keys.empty()) {
        return -1;
    }
    return dataSet->FindField(keys.front());
}

// Moves the dataset's own cursor to the record, not the focus in the grid. An index outside the
// selection throws, through GetSelectedIndex, while a missing key returns false.
bool TCadreGrilleQuantumGrid::GotoSelection(int index)
{
    const foundation::Value id = GetRecordId(GetSelectedIndex(index));
    const std::vector<std::string> keys = SplitList(keyFieldNames_, ';');
    if (id.IsNull() || keys.empty()) {
        return false;
    }
    // A non-null id implies that GetRecordId found a dataset and a key field, so DataSet() can be
    // used without a test.
    return DataSet()->Locate(keys.front(), {id});
}

foundation::Value TCadreGrilleQuantumGrid::GetRecordId(int RecordIndex) const
{
    const int key = KeyField();
    if (key < 0 || RecordIndex < 0 || RecordIndex >= RecordCount()) {
        return foundation::Value::Null();
    }
    return DataSet()->CellAt(RecordIndex, key);
}

// Searches the whole dataset from the first record, rows hidden by the filter included. The first
// match is returned when the key is not unique. Cost grows with the number of records, so avoid
// calling it in a loop over rows.
int TCadreGrilleQuantumGrid::RecordOfKey(const foundation::Value& key) const
{
    const int field = KeyField();
    if (field < 0 || key.HoldsNoValue()) {
        return -1;
    }
    const data::TQDCustomDataSet& dataSet = *DataSet();
    const data::TFieldType type = dataSet.FieldDefs()[static_cast<std::size_t>(field)].DataType;
    const data::TFieldCompare compare = data::FieldCompareOf(type);
    foundation::Value wanted;
    try {
        // The key is brought to the field's type before comparing, so a caller may pass another
        // representation. A key that cannot be converted matches no record and gives -1 rather
        // than an error.
        wanted = data::FieldValueOf(type, key);
    } catch (const foundation::Error&) {
        return -1;
    }
    for (int record = 0; record < dataSet.RecordCount(); ++record) {
        const foundation::Value& value = dataSet.CellAt(record, field);
        // Types that have a comparison of their own use it; the others fall back to plain
        // equality.
        if (compare != nullptr ? compare(value, wanted) == 0 : value == wanted) {
            return record;
        }
    }
    return -1;
}

// A null result may mean a missing record, a missing field or a null cell; callers cannot tell
// these apart from the value.
foundation::Value TCadreGrilleQuantumGrid::FieldValue(const foundation::Value& RecordId,
                                                      const std::string& FieldName) const
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    if (RecordId.HoldsNoValue() || dataSet == nullptr || dataSet->FindField(FieldName) < 0) {
        return foundation::Value::Null();
    }
    const int record = RecordOfKey(RecordId);
    return record < 0 ? foundation::Value::Null() : dataSet->CellAt(record, dataSet->FindField(FieldName));
}

foundation::Value TCadreGrilleQuantumGrid::FieldValueIndex(int RecordIndex,
                                                           const std::string& FieldName) const
{
    const int column = FindGridColumn(model_->Columns(), FieldName);
    const int viewRow = model_->ViewRowOfRecord(RecordIndex);
    // A record in view is read through the model, as its column shows it. One hidden by the
    // filter, or a field without a column, is read from the dataset by key, which requires a key
    // field.
    if (column >= 0 && viewRow >= 0) {
        return model_->CellValue(viewRow, column);
    }
    return FieldValue(GetRecordId(RecordIndex), FieldName);
}

foundation::Value TCadreGrilleQuantumGrid::FieldValue(const std::string& FieldName) const
{
    return FieldValueIndex(FocusedRecordIndex(), FieldName);
}

// Fills a memory table that the frame keeps and reuses, so the returned reference shows new
// content after the next call. The records to copy come from the focus, the selection or the rows
// in view.
data::TQDCustomDataSet& TCadreGrilleQuantumGrid::CopyRecords(TCopyRecords mode)
{
    data::TQDCustomDataSet* dataSet = DataSet();
    if (CopyDataset == nullptr) {
        CopyDataset = std::make_unique<data::TQDMemoryTable>();
    }
    // A closed source returns the table as the last call left it, without emptying it.
    if (dataSet == nullptr || !dataSet->Active()) {
        return *CopyDataset;
    }
    // The structure is taken from the source once and then kept. That is why the fields are
    // matched by name below: a field the copy does not have is skipped.
    if (CopyDataset->FieldCount() == 0) {
        CopyDataset->CreateTableAs(*dataSet);
    }
    if (!CopyDataset->Active()) {
        CopyDataset->Open();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Pairs with the override above; Qt stacks override cursors, so each one set must be restored
    // even if a copy step throws.
    foundation::ScopeGuard cursor([] { QApplication::restoreOverrideCursor(); });
    const foundation::UpdateGuard<TCadreGrilleQuantumGrid> update(*this);
    const foundation::UpdateGuard<data::TQDCustomDataSet> sourceControls(*dataSet);
    const foundation::UpdateGuard<data::TQDCustomDataSet> copyControls(*CopyDataset);

    CopyDataset->First();
    while (!CopyDataset->IsEmpty()) {
        CopyDataset->Delete();
    }
    // These are record indexes of the dataset, not view rows. The selection keeps its own order
    // and the viewed rows keep the order on screen.
    std::vector<int> records;
    switch (mode) {
    case TCopyRecords::crFocused:
        records.push_back(FocusedRecordIndex());
        break;
    case TCopyRecords::crSelected:
        records = selection_;
        break;
    case TCopyRecords::crViewed:
        for (int row = 0; row < model_->rowCount(); ++row) {
            records.push_back(model_->RecordIndex(row));
        }
        break;
    }
    for (int record : records) {
        // Passes over the -1 that stands for no focused record, and over an index past the end of
        // the dataset.
        if (record < 0 || record >= dataSet->RecordCount()) {
            continue;
        }
        CopyDataset->Append();
        for (int field = 0; field < dataSet->FieldCount(); ++field) {
            const int target =
                CopyDataset->FindField(dataSet->FieldDefs()[static_cast<std::size_t>(field)].Name);
            if (target >= 0) {
                CopyDataset->SetCell(target, dataSet->CellAt(record, field));
            }
        }
        CopyDataset->Post();
    }
    return *CopyDataset;
}

// One selected row is not treated as a selection, since moving the focus already selects a row.
// With none or one the copy holds all the rows in view, and from two on just the selected ones.
data::TQDCustomDataSet& TCadreGrilleQuantumGrid::GetSelectedRecord()
{
    return CopyRecords(SelectedCount() >= 2 ? TCopyRecords::crSelected : TCopyRecords::crViewed);
}

void TCadreGrilleQuantumGrid::CopyToClipboard()
{
    std::vector<int> rows;
    for (int record : selection_) {
        rows.push_back(model_->ViewRowOfRecord(record));
    }
    // With nothing selected, the focused row is copied instead.
    if (rows.empty() && FocusedRowIndex() >= 0) {
        rows.push_back(FocusedRowIndex());
    }
    // A selected record that is no longer in view has view row -1 and cannot be read through the
    // model.
    std::erase(rows, -1);
    const TGridExportTable table = TableOfRows(rows);
    // The rows only: a paste into a sheet or a mail should not repeat the captions.
    std::string text = GridToText(table);
    // Cuts up to and including the first line end: "Nom\r\nA\r\n" becomes "A\r\n".
    text.erase(0, text.find("\r\n") + 2);
    const std::string html = GridToHTML(table);
    TClipboardEx& clipboard = ClipboardEx();
    clipboard.BeginAdd();
    // Closes the group opened by BeginAdd on every way out. Both formats belong to one clipboard
    // content, from which the receiving program picks the one it handles.
    foundation::ScopeGuard end([&clipboard] { clipboard.EndAdd(); });
    clipboard.SetStream(QStringLiteral("text/plain"), QByteArray::fromStdString(text));
    clipboard.SetStream(QStringLiteral("text/html"), QByteArray::fromStdString(html));
}

void TCadreGrilleQuantumGrid::BeginUpdate()
{
    // Calls nest: painting stops at the first BeginUpdate and resumes at the matching last
    // EndUpdate. After two begins, one end leaves the table still.
    if (FUpdateCount++ == 0) {
        cxGrid1->setUpdatesEnabled(false);
    }
}

void TCadreGrilleQuantumGrid::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored; a negative count would stop a later
    // BeginUpdate from freezing the table.
    if (FUpdateCount == 0) {
        return;
    }
    if (--FUpdateCount == 0) {
        cxGrid1->setUpdatesEnabled(true);
    }
}

// Looks for the key among the rows in view and, when a filter may be hiding it, clears the filter
// and looks again. The filter stays cleared even if the second search finds nothing.
bool TCadreGrilleQuantumGrid::AllerAIndex(const foundation::Value& Numero)
{
    const auto locate = [&] {
        const int row = model_->ViewRowOfRecord(RecordOfKey(Numero));
        if (row < 0) {
            return false;
        }
        SetFocusedRowIndex(row);
        return true;
    };
    if (locate()) {
        return true;
    }
    if (!Filtered()) {
        return false;
    }
    DeFiltre();
    return locate();
}

// Captions and cells both follow the list of visible sections, so they line up and match the order
// on screen. Rows come in the order given, and each must be a valid view row.
TGridExportTable TCadreGrilleQuantumGrid::TableOfRows(const std::vector<int>& viewRows) const
{
    TGridExportTable table;
    std::vector<int> logical;
    const QHeaderView* header = cxGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section)) {
            logical.push_back(section);
            table.Captions.push_back(model_->Columns()[static_cast<std::size_t>(section)].Caption);
        }
    }
    for (int row : viewRows) {
        std::vector<foundation::Value> cells;
        for (int section : logical) {
            cells.push_back(model_->CellValue(row, section));
        }
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

TGridExportTable TCadreGrilleQuantumGrid::ExportTable() const
{
    std::vector<int> rows(static_cast<std::size_t>(model_->rowCount()));
    // Numbers the view rows from 0, so exports and prints contain what the filter leaves, in the
    // sorted order.
    std::iota(rows.begin(), rows.end(), 0);
    return TableOfRows(rows);
}

void TCadreGrilleQuantumGrid::ExportToPDF(const std::string& FileName) const
{
    WriteGridPdf(ExportTable(), FileName);
}

bool TCadreGrilleQuantumGrid::Imprimer()
{
    return PrintGridWithDialog(ExportTable(), this);
}

bool TCadreGrilleQuantumGrid::ExportToFile(const std::string& FileName, const std::string& Extension)
{
    if (OnExportFile) {
        // The handler is told before the file is written, whether or not the format then turns out
        // to be supported.
        OnExportFile(FileName, Extension);
    }
    return ExportGridToFile(ExportTable(), FileName, Extension);
}

void TCadreGrilleQuantumGrid::Exporter()
{
    // A handler that returns false cancels the export before the user is asked for a file.
    if (OnBeforeExportFile && !OnBeforeExportFile()) {
        return;
    }
    foundation::FileChoiceRequest request;
    request.mode = foundation::FileChoiceRequest::Mode::Save;
    request.title = "Exporter la table";
    request.filter = kGridExportFilter;
    const std::optional<std::string> chosen = foundation::Interaction().ChooseFile(request);
    if (!chosen) {
        return;
    }
    std::string extension = std::filesystem::path(*chosen).extension().string();
    // The default selects the format; the chosen path is passed on unchanged. A path "table" is
    // thus written in the ".xls" format.
    if (extension.empty()) {
        extension = ".xls";
    }
    if (!ExportToFile(*chosen, extension)) {
        foundation::Interaction().MessageDialog(
            {"Le format demandé n'est pas pris en charge.", foundation::DialogType::Information});
    }
}

// The chooser works on a copy of the columns, so cancelling leaves the grid as it was. It deletes
// itself on closing, and its result is read in the accepted handler before that.
TGridColumnChooser* TCadreGrilleQuantumGrid::Parametrer()
{
    auto* chooser = new TGridColumnChooser(CurrentColumns(), this);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QDialog::accepted, this, [this, chooser] { ApplyColumns(chooser->Result()); });
    chooser->open();
    return chooser;
}

void TCadreGrilleQuantumGrid::SetGrouping(std::vector<std::string> groupFields,
                                          std::vector<TGridSummaryItem> groupSummaries)
{
    // Noted before the list is moved into the group model, after which its content can no longer
    // be relied on.
    const bool grouped = !groupFields.empty();
    groupModel_->SetGrouping(std::move(groupFields), std::move(groupSummaries));
    groupView_->setVisible(grouped);
    // The table and the tree share one place, so exactly one of them is shown: the tree with at
    // least one group field, the table without.
    cxGrid1->setVisible(!grouped);
    groupView_->expandAll();
}

void TCadreGrilleQuantumGrid::SetFooterSummaries(std::vector<TGridSummaryItem> summaries)
{
    footerSummaries_ = std::move(summaries);
    UpdateFooter();
}

std::string TCadreGrilleQuantumGrid::FooterText() const
{
    return footer_->text().toStdString();
}

// Recomputes the totals over the rows in view rather than the whole dataset. It runs at each model
// reset and when the summaries change; without summaries, or with a closed dataset, the text is
// cleared.
void TCadreGrilleQuantumGrid::UpdateFooter()
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    footer_->setVisible(!footerSummaries_.empty());
    if (footerSummaries_.empty() || dataSet == nullptr || !dataSet->Active()) {
        footer_->clear();
        return;
    }
    std::vector<int> records;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // ComputeSummary reads the dataset, so view rows are turned into record indexes first.
        records.push_back(model_->RecordIndex(row));
    }
    std::string text;
    for (const TGridSummaryItem& item : footerSummaries_) {
        if (dataSet->FindField(item.FieldName) < 0) {
            continue;
        }
        if (!text.empty()) {
            text += "    ";
        }
        text += item.FieldName + " : " + foundation::DisplayValue(ComputeSummary(*dataSet, records, item));
    }
    footer_->setText(QString::fromStdString(text));
}

// Builds the menu without showing it; the caller pops it up and it deletes itself on closing. In
// order it offers "(Tous)", the recent values, the relative periods for a date field and the
// field's distinct values. A column without a dataset field gets an empty menu, never null.
QMenu* TCadreGrilleQuantumGrid::HeaderFilterMenu(const std::string& fieldName)
{
    // More values than this make a list nobody reads; the filter row finds the others.
    constexpr std::size_t kMaxListed = 1000;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const data::TQDCustomDataSet* dataSet = DataSet();
    const int column = FindGridColumn(model_->Columns(), fieldName);
    const int field = model_->FieldOfColumn(column);
    if (dataSet == nullptr || field < 0) {
        return menu;
    }
    const std::string name = model_->Columns()[static_cast<std::size_t>(column)].FieldName;
    connect(menu->addAction(QStringLiteral("(Tous)")), &QAction::triggered, this, [this, name] {
        // Lifts the conditions of this column alone and keeps the filter active as long as other
        // columns still have some.
        viewFilter_.RemoveConditionsOn(name);
        viewFilter_.SetActive(!viewFilter_.IsEmpty());
        ApplyViewFilter();
    });
    const auto addValue = [&](const foundation::Value& value) {
        // The handler holds copies of the name and the value, since it runs after this method has
        // returned.
        connect(menu->addAction(QString::fromStdString(foundation::DisplayValue(value))), &QAction::triggered,
                this, [this, name, value] { ApplyHeaderFilter(name, value); });
    };
    const std::vector<foundation::Value> recent = recentFilters_.Recent(name);
    if (!recent.empty()) {
        menu->addSeparator();
        for (const foundation::Value& value : recent) {
            addValue(value);
        }
    }
    if (data::FamilyOf(dataSet->FieldDefs()[static_cast<std::size_t>(field)].DataType) ==
        data::TFieldFamily::DateTime) {
        menu->addSeparator();
        for (TGridRelativeDate period : kRelativeDates) {
            connect(menu->addAction(QString::fromUtf8(RelativeDateCaption(period))), &QAction::triggered,
                    this, [this, name, period] { ApplyHeaderDateFilter(name, period); });
        }
    }
    menu->addSeparator();
    // The values of every row of the dataset, whatever the view's filter hides.
    std::vector<int> records;
    for (int row = 0; row < dataSet->RecordCount(); ++row) {
        records.push_back(row);
    }
    const std::vector<foundation::Value> values = DistinctFieldValues(*dataSet, field, records);
    // With 1500 distinct values the first 1000 are listed.
    for (std::size_t i = 0; i < values.size() && i < kMaxListed; ++i) {
        addValue(values[i]);
    }
    return menu;
}

void TCadreGrilleQuantumGrid::ApplyHeaderFilter(const std::string& fieldName, const foundation::Value& value)
{
    if (FindGridColumn(model_->Columns(), fieldName) < 0) {
        return;
    }
    viewFilter_.RemoveConditionsOn(fieldName);
    // Passes false because the column's old conditions are already gone; true would ask for the
    // other columns' conditions to be cleared too.
    AddFilter(false, fieldName, TGridFilterOperator::foEqual, value, foundation::DisplayValue(value));
    // The value joins the recent ones, which HeaderFilterMenu offers first the next time.
    recentFilters_.Add(fieldName, value);
}

// The period becomes two conditions, From included and To excluded. For a range from 1 to 8 March,
// 7 March at 23:59 is kept and 8 March at 00:00 is not. The bounds are computed when chosen and do
// not move with the date afterwards.
void TCadreGrilleQuantumGrid::ApplyHeaderDateFilter(const std::string& fieldName, TGridRelativeDate period)
{
    if (FindGridColumn(model_->Columns(), fieldName) < 0) {
        return;
    }
    const TGridDateRange range = RelativeDateRange(period, Today());
    viewFilter_.RemoveConditionsOn(fieldName);
    // The first condition goes straight to viewFilter_ and the second through AddFilter, which
    // applies the filter. The model thus receives both bounds together and never shows a half-open
    // period.
    viewFilter_.AddFilter(false, fieldName, TGridFilterOperator::foGreaterEqual, range.From,
                          RelativeDateCaption(period));
    AddFilter(false, fieldName, TGridFilterOperator::foLess, range.To, RelativeDateCaption(period));
}

// A null action stands for a separator. Each OnTop call inserts before the current first entry, so
// adding A and then B on top gives B, A. The menu does not take ownership of the action, which its
// creator must keep alive.
void TCadreGrilleQuantumGrid::AddPopupAction(QAction* Action, bool OnTop)
{
    const QList<QAction*> actions = PopupMenu1->actions();
    if (Action == nullptr) {
        if (OnTop && !actions.isEmpty()) {
            PopupMenu1->insertSeparator(actions.front());
        } else {
            PopupMenu1->addSeparator();
        }
        return;
    }
    if (OnTop && !actions.isEmpty()) {
        PopupMenu1->insertAction(actions.front(), Action);
    } else {
        PopupMenu1->addAction(Action);
    }
}

} // namespace ardela::ui
