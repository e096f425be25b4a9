// The record list and the field table over a small scenario built here: names in the game's code
// page, filter and sort, edits through the document with their ranges, undo, and references.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

#include "app/widgets/record_models.h"
#include "tests/app_widgets/widget_fixture.h"

namespace vorn::test {
namespace {

// Edits in these tests reach the scenario through the document's undo stack; write reports success
// at once, so nothing is put on disk.
class ScenarioDocument : public edit::Document {
public:
    BIC2 sc;

protected:
    bool write(const std::filesystem::path&) override { return true; }
};

// Eleven resources (so that the index column sorts as numbers: 10 after 9), a map header whose
// resource list is counted, and one tile.
std::shared_ptr<ScenarioDocument> smallScenario() {
    // Eleven goods with the index column sorted as numbers would put "9" after "10" if it were
    // sorted as text, so the later descending sort tells the two apart.
    auto doc = std::make_shared<ScenarioDocument>();
    BIC_VersionStructure v;
    v.MajorVersion = 12;
    v.MinorVersion = 8;
    doc->sc.Version().Add(v);
    // The byte 0xE9 in "Caf\xe9" is é in code page 1252, so the list and the table must show
    // "Café" only if they convert from that code page.
    const char* names[] = {"Wheat", "Iron", "Horses", "Wine",  "Caf\xe9", "Gold",
                           "Oil",   "Coal", "Silk",   "Spice", "Ivory"};
    for (const char* n : names) {
        BIC_GoodStructure g;
        g.Name.setStringValue(n);
        doc->sc.GOODS().items().push_back(g);
    }
    doc->sc.GOODS().makePresent();
    BIC_WorldMapStructure m;
    // NumResources counts the two ResourceOccurence entries; the table lists those as
    // ResourceOccurence[0] and [1] and keeps the count itself read-only.
    m.NumResources = 2;
    m.ResourceOccurence = {5, 6};
    m.Width = 2;
    m.Height = 2;
    doc->sc.WMAPS().Add(m);
    doc->sc.TILES().Add({});
    return doc;
}

class RecordModelsTest : public WidgetFixture {
protected:
    // The scenario slot holds doc so that setData pushes undoable edits; every refusal message is
    // collected in refused, so a test can check that one bad value gives exactly one message.
    RecordModelsTest() : doc(smallScenario()), table(language, CodePage()) {
        scenario.set(doc);
        QObject::connect(&table, &FieldTableModel::editRefused,
                         [this](const QString& why) { refused << why; });
    }
    // The record is reached through a lambda that returns the scenario anew on each call; passing
    // the slot is what makes fields editable, as the nullptr case further down shows.
    void show(SectionId section, int32_t index) {
        table.setRecord(scenarioRecord([d = doc.get()] { return &d->sc; }, section, index), &scenario);
    }
    // A missing field fails the EXPECT and gives row -1, whose index is invalid, so later checks
    // on it fail too.
    QModelIndex value(const std::string& field) {
        const int row = table.rowOf(field);
        EXPECT_GE(row, 0) << field;
        return table.index(row, FieldTableModel::ValueColumn);
    }
    QString shown(const std::string& field) { return value(field).data().toString(); }

    std::shared_ptr<ScenarioDocument> doc;
    FieldTableModel table;
    QStringList refused;
};

TEST_F(RecordModelsTest, RecordListShowsNamesFiltersAndSorts) {
    RecordListModel list(language);
    list.setSection(&doc->sc.GOODS());
    ASSERT_EQ(list.rowCount(), 11);
    EXPECT_EQ(list.index(4, RecordListModel::NameColumn).data().toString(), QString::fromUtf8("Caf\u00e9"))
        << "names are bytes of the game's code page";

    RecordFilterModel filter;
    filter.setSourceModel(&list);
    filter.setFilterText("I");
    QList<int32_t> found;
    for (int r = 0; r < filter.rowCount(); ++r) found << filter.recordAt(r);
    // The filter ignores case: "I" matches the lowercase i in Wine, Oil, Silk and Spice as well as
    // Iron and Ivory.
    EXPECT_EQ(found, (QList<int32_t>{1, 3, 6, 8, 9, 10})) << "Iron, Wine, Oil, Silk, Spice, Ivory";

    filter.setFilterText({});
    filter.sort(RecordListModel::IndexColumn, Qt::DescendingOrder);
    EXPECT_EQ(filter.recordAt(0), 10);
    EXPECT_EQ(filter.recordAt(1), 9);
    // "Café" sorts before "Coal" because 'a' comes before 'o', so record 4 is first.
    filter.sort(RecordListModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(filter.index(0, 1).data().toString(), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(filter.recordAt(0), 4);

    // A renamed record shows after a refresh; sections without names list their indices.
    doc->sc.GOODS().Item(0).Name.setStringValue("Rice");
    // The rename was written straight into the scenario, not through a document, so the list shows
    // it only once refresh reads the names again.
    list.refresh();
    EXPECT_EQ(list.index(0, 1).data().toString(), "Rice");
    // Tiles have no name field, so each row gives only its index and an empty name.
    list.setSection(&doc->sc.TILES());
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.index(0, 0).data().toInt(), 0);
    EXPECT_TRUE(list.index(0, 1).data().toString().isEmpty());
}

TEST_F(RecordModelsTest, FieldTableComesFromTheRecordsFieldList) {
    show(SectionId::GOOD, 4);
    const std::vector<std::string> expected{
        "Name", "ID",           "ResourceType", "ratio",       "disappearanceProbability",
        "icon", "prerequisite", "foodBonus",    "shieldBonus", "CommenceBonus"};
    ASSERT_EQ(table.rowCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(table.index(int(i), 0).data().toString().toStdString(), expected[i]);
    EXPECT_EQ(shown("Name"), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(table.index(0, FieldTableModel::TypeColumn).data().toString(), "Text (24 bytes)");
    EXPECT_EQ(table.index(2, FieldTableModel::TypeColumn).data().toString(), "Long");

    // Lists and their counts: the count is not edited alone, the entries are, each by number.
    show(SectionId::WMAP, 0);
    EXPECT_FALSE(table.flags(value("NumResources")) & Qt::ItemIsEditable);
    EXPECT_EQ(shown("ResourceOccurence[1]"), "6");
    EXPECT_TRUE(table.flags(value("ResourceOccurence[1]")) & Qt::ItemIsEditable);
    // Each element of a fixed array gets a row of its own, one after another, so element 31 is 31
    // rows below element 0.
    EXPECT_EQ(table.rowOf("WMAPUnknownAreaValue[31]"), table.rowOf("WMAPUnknownAreaValue[0]") + 31);
    // The version decides every layout and is not edited here.
    show(SectionId::VER, 0);
    EXPECT_FALSE(table.flags(value("MajorVersion")) & Qt::ItemIsEditable);
    EXPECT_TRUE(table.flags(value("Title")) & Qt::ItemIsEditable);
    // Without a document nothing can be edited.
    table.setRecord(scenarioRecord([d = doc.get()] { return &d->sc; }, SectionId::GOOD, 0), nullptr);
    EXPECT_FALSE(table.flags(value("Name")) & Qt::ItemIsEditable);
}

TEST_F(RecordModelsTest, EditsGoThroughTheDocumentWithinTheirRanges) {
    show(SectionId::GOOD, 1);
    // The game leaves stale bytes after a name's end; an edit and its undo keep them.
    ByteString& name = doc->sc.GOODS().Item(1).Name;
    // A 24-byte name field holding "Iron", a NUL and then "ore!"; after reading it, StringValue
    // stops at the NUL while bytes() still has the trailing bytes, for example 'o' at index 5.
    std::vector<uint8_t> stale(24, 0);
    const std::string read("Iron\0ore!", 9);
    std::copy(read.begin(), read.end(), stale.begin());
    StreamBuffer s;
    s.setBuffer(stale);
    name.deserialize(s);
    ASSERT_EQ(name.StringValue(), "Iron");
    const std::vector<uint8_t> before = name.bytes();
    ASSERT_EQ(before[5], 'o');

    // é is written as the single 1252 byte 0xE9; undo must bring back all 24 old bytes, "ore!"
    // included, and not just the text "Iron".
    ASSERT_TRUE(table.setData(value("Name"), QString::fromUtf8("Eisen\u00e9rz")));
    EXPECT_EQ(name.StringValue(), "Eisen\xe9rz");
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(shown("Name"), QString::fromUtf8("Eisen\u00e9rz"));
    doc->undo();
    EXPECT_EQ(name.bytes(), before);
    EXPECT_EQ(shown("Name"), "Iron") << "the table follows undo";
    doc->redo();
    EXPECT_EQ(shown("Name"), QString::fromUtf8("Eisen\u00e9rz"));
    // This last undo leaves the document clean, so each refusal below can check that isDirty stays
    // false.
    doc->undo();

    struct Refusal {
        SectionId section;
        std::string field;
        QVariant input;
    };
    // Each input is out of range for its field: 24 characters leave no byte for the NUL, the CJK
    // character has no 1252 byte, "many" is not a number, 2147483648 is one more than INT32_MAX,
    // RiverCrossings takes 0 to 255, and TILEUnknown1 takes -32768 to 32767.
    const Refusal refusals[] = {
        {SectionId::GOOD, "Name", QString(24, 'a')},             // 23 bytes and the NUL fit
        {SectionId::GOOD, "Name", QString::fromUtf8("\u540d")},  // no character of 1252
        {SectionId::GOOD, "ratio", QString("many")},
        {SectionId::GOOD, "ratio", QString("2147483648")},
        {SectionId::TILE, "RiverCrossings", 256},
        {SectionId::TILE, "RiverCrossings", -1},
        {SectionId::TILE, "TILEUnknown1", 40000},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.field + " = " + r.input.toString().toStdString());
        show(r.section, 0);
        refused.clear();
        EXPECT_FALSE(table.setData(value(r.field), r.input));
        EXPECT_EQ(refused.size(), 1);
        EXPECT_FALSE(doc->isDirty());
    }
    // refused is cleared on each pass, so after the loop it holds only the last case's message,
    // the one for TILEUnknown1.
    EXPECT_TRUE(refused.first().contains("TILEUnknown1")) << refused.first().toStdString();
    show(SectionId::TILE, 0);
    ASSERT_TRUE(table.setData(value("RiverCrossings"), 255));
    ASSERT_TRUE(table.setData(value("TILEUnknown1"), -32768));
    EXPECT_EQ(doc->sc.TILES().Item(0).RiverCrossings, 255);
    EXPECT_EQ(doc->sc.TILES().Item(0).TILEUnknown1, -32768);
    // Pushing new edits drops the undone Name edit, so only these two stay on the stack, the later
    // one on top.
    EXPECT_EQ(doc->undoStack().count(), 2u);
    EXPECT_EQ(doc->undoStack().undoText(), "Set TILEUnknown1");

    // The table's own editor for a number keeps to the type's range.
    QTableView view;
    view.setModel(&table);
    FieldDelegate delegate;
    // The spin box's range comes from the field's type; for RiverCrossings that is 0 to 255.
    std::unique_ptr<QWidget> editor(delegate.createEditor(view.viewport(), {}, value("RiverCrossings")));
    auto* spin = qobject_cast<QSpinBox*>(editor.get());
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->maximum(), 255);
    EXPECT_EQ(spin->minimum(), 0);
    spin->setValue(7);
    // setModelData goes through the same checked setData, so 7 becomes an undoable edit.
    delegate.setModelData(spin, &table, value("RiverCrossings"));
    EXPECT_EQ(doc->sc.TILES().Item(0).RiverCrossings, 7);
}

// A record form as the windows build it: the resources in a list, the fields of the chosen one in the
// table, Alt+Down for the next record.
TEST_F(RecordModelsTest, TypedValueIsKeptWhenAnotherRecordIsChosenOrEnterPressed) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* records = new QListWidget;
    records->addItems(recordNames(doc->sc.GOODS(), {}));
    auto* view = new QTableView;
    view->setModel(&table);
    FieldDelegate delegate;
    view->setItemDelegate(&delegate);
    layout->addWidget(records);
    layout->addWidget(view);
    QObject::connect(records, &QListWidget::currentRowChanged,
                     [this](int row) { show(SectionId::GOOD, row); });
    QShortcut next(QKeySequence(Qt::ALT | Qt::Key_Down), &window);
    QObject::connect(&next, &QShortcut::activated,
                     [records] { records->setCurrentRow(records->currentRow() + 1); });
    // Row 1 is chosen before the window shows, so the table opens on Iron, whose ratio is edited
    // first.
    records->setCurrentRow(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    // Types into the ratio of the record shown, in its editor, and leaves it with `key`.
    const auto type = [&](const char* typed, QKeyCombination key) {
        view->setCurrentIndex(value("ratio"));
        view->edit(value("ratio"));
        auto* spin = qobject_cast<QSpinBox*>(view->indexWidget(value("ratio")));
        ASSERT_TRUE(spin && spin->isVisible());
        // Selecting everything makes the typed digits replace the old value instead of being added
        // to it.
        spin->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        // The view closes an editor after the event that ended it.
        QCoreApplication::processEvents();
    };
    type("42", Qt::Key_Enter);
    EXPECT_EQ(doc->sc.GOODS().Item(1).ratio, 42) << "Enter commits";
    EXPECT_EQ(records->currentRow(), 1);

    // Alt+Down first commits 17 to record 1 and only then moves the list, so the value does not
    // end up in record 2.
    type("17", Qt::ALT | Qt::Key_Down);
    EXPECT_EQ(records->currentRow(), 2) << "the next record is shown";
    EXPECT_EQ(doc->sc.GOODS().Item(1).ratio, 17) << "the value typed for the record before is in it";
    EXPECT_EQ(doc->sc.GOODS().Item(2).ratio, 0) << "and not in the record shown now";
    EXPECT_EQ(shown("ratio"), "0");
    // Each commit, 42 and then 17, is one undo entry.
    EXPECT_EQ(doc->undoStack().count(), 2u);
}

// A record of the test's own that declares a reference the way the scenario's records do.
struct Linked {
    // tech starts at 1, so the table first shows the second name, "Iron Working"; ref ties it to
    // the TECH section while other stays a plain number.
    int32_t tech = 1;
    int32_t other = 0;
    template <class IO>
    void io(IO& f) {
        f.ref(tech, SectionId::TECH, "tech");
        f(other, "other");
    }
};

class LinkedDocument : public edit::Document {
public:
    Linked record;

protected:
    bool write(const std::filesystem::path&) override { return true; }
};

TEST_F(RecordModelsTest, ReferencesShowAndChooseTheRecordTheyName) {
    auto linked = std::make_shared<LinkedDocument>();
    save.set(linked);
    RecordSource source;
    // The fields are built again from the record on every call, with the 12.08 layout.
    source.fields = [d = linked.get()] { return recordFields(d->record, kV12_08); };
    source.recordNames = [](SectionId s) {
        return s == SectionId::TECH ? QStringList{"Bronze Working", "Iron Working"} : QStringList();
    };
    table.setRecord(source, &save);
    EXPECT_EQ(shown("tech"), "Iron Working");
    EXPECT_EQ(table.index(0, FieldTableModel::TypeColumn).data().toString(), "Long, record of TECH");
    EXPECT_EQ(shown("other"), "0") << "a plain number stays a number";

    // With two technologies only 0 and 1 name a record; -1 is accepted and shown as "(none)".
    EXPECT_FALSE(table.setData(value("tech"), 2)) << "there are two technologies";
    ASSERT_TRUE(table.setData(value("tech"), -1));
    EXPECT_EQ(shown("tech"), "(none)");

    QTableView view;
    view.setModel(&table);
    FieldDelegate delegate;
    std::unique_ptr<QWidget> editor(delegate.createEditor(view.viewport(), {}, value("tech")));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    // The combo box lists "(none)" and then one entry per record, so entry i stands for record i -
    // 1: tech -1 selects entry 0, and entry 1 sets tech to 0.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "(none)");
    EXPECT_EQ(combo->itemText(1), "0: Bronze Working");
    delegate.setEditorData(combo, value("tech"));
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    delegate.setModelData(combo, &table, value("tech"));
    EXPECT_EQ(linked->record.tech, 0);
    EXPECT_EQ(shown("tech"), "Bronze Working");

    // Another document in the slot: the table lets go of the record.
    save.set(std::make_shared<LinkedDocument>());
    EXPECT_EQ(table.rowCount(), 0);
}

}  // namespace
}  // namespace vorn::test
