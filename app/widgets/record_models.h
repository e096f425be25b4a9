#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "app/widgets/document_slot.h"
#include "app/widgets/record_fields.h"
#include "core/code_page.h"

namespace vorn {

class LanguageTable;

// The name of each record of a section, in index order ("" for records without a Name).
QStringList recordNames(const BicSection& section, const CodePage& codePage);
// The fields of record `index` of a section; empty when there is no such record.
std::vector<RecordField> sectionRecordFields(BicSection& section, int32_t index,
                                             decltype(FieldWriter::version) version);

// The records of one section of a scenario: index and name. Sort and filter it through
// RecordFilterModel.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { IndexColumn, NameColumn, ColumnCount };

    explicit RecordListModel(const LanguageTable& language, QObject* parent = nullptr);

    // The records of `section` (null: none); the section must outlive the model or be replaced.
    void setSection(const BicSection* section, const CodePage& codePage = {});
    // Reads the names again (after an edit).
    void refresh();
    // The record shown in `row` (of this model).
    int32_t recordAt(int row) const { return row; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LanguageTable& language_;
    const BicSection* section_ = nullptr;
    CodePage codePage_;
    QStringList names_;
};

// Records whose name holds the filter text (any case), sortable by index (as numbers) or name.
class RecordFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit RecordFilterModel(QObject* parent = nullptr);
    void setFilterText(const QString& text) { setFilterFixedString(text); }
    // The record index of a row of this model, -1 for none.
    int32_t recordAt(int row) const;
};

// Where the fields of one record come from. `fields` walks the record afresh each time (records move
// when others are inserted or removed); `recordNames` lists the records a reference may name.
struct RecordSource {
    std::function<std::vector<RecordField>()> fields;
    std::function<QStringList(SectionId)> recordNames;
};

// Record `index` of section `section` of the scenario `scenario()` returns at the time of each walk.
RecordSource scenarioRecord(std::function<BIC2*()> scenario, SectionId section, int32_t index,
                            const CodePage& codePage = {});

// The fields of one record as its io() lists them: name, value, type. Values are edited through the
// document in the slot, one undoable command each; numbers stay inside their type's range (a
// reference inside its section), texts must fit their field in the game's code page.
class FieldTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, ValueColumn, TypeColumn, ColumnCount };
    enum Role {
        ReferenceNamesRole = Qt::UserRole + 1,  // a reference: the names of the records it may name
        NoRecordTextRole,                       // ... and what its -1 is called
        MinimumRole,
        MaximumRole,
    };

    FieldTableModel(const LanguageTable& language, CodePage codePage, QObject* parent = nullptr);

    // Shows a record; edits go to the document of `slot` (none: read-only).
    void setRecord(RecordSource source, DocumentSlot* slot);
    void clear();
    void refresh();
    const std::vector<RecordField>& fields() const { return fields_; }
    // The row of a field by name, -1 when there is none.
    int rowOf(const std::string& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // An edit was not made; the text says why.
    void editRefused(const QString& why);
    // Another record is about to be shown: a value typed but not yet confirmed belongs to this one.
    void recordAboutToChange();

private:
    QString text(int n, const char* fallback) const;
    QString valueText(const RecordField& f) const;
    QString typeText(const RecordField& f) const;
    QStringList namesOf(SectionId section) const;
    bool refuse(const QString& why);

    const LanguageTable& language_;
    CodePage codePage_;
    RecordSource source_;
    QPointer<DocumentSlot> slot_;
    std::vector<RecordField> fields_;
};

// Editors of the field table: a list of the section's records for a reference, a spin box with the
// type's range for a number, a line for text. Enter commits the value; so does choosing another
// record while an editor is open, so that nothing typed is lost.
class FieldDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace vorn
