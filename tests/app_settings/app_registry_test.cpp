// The registry store: typed values in INI files of a temporary folder, keys, and Qt's own format
// read back by the Qt-free reader the command line uses.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/platform/registry.h"
#include "gamepaths/qt_ini.h"

namespace vorn {
namespace {

// Short names for the two roots used throughout.
constexpr RegRoot kUser = RegRoot::CurrentUser;
constexpr RegRoot kMachine = RegRoot::LocalMachine;

class RegistryStore : public ::testing::Test {
protected:
    // Reads the INI file directly through QSettings. This shows the stored form, not the typed
    // conversion Registry applies.
    QVariant raw(RegRoot root, const QString& name) {
        QSettings s(reg.storeFile(root, kVornKey), QSettings::IniFormat);
        return s.value(name);
    }

    QTemporaryDir dir;
    Registry reg{RegistryLocation{dir.path()}};
};

TEST_F(RegistryStore, ValueTypesRoundTrip) {
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Bool", true));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Long", int32_t(-5)));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Int", int16_t(-2)));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Byte", uint8_t(200)));
    // The bytes include a NUL and 0xFF, which must come back unchanged.
    const QByteArray bytes("\0\x01z\xff", 4);
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Bytes", bytes));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Text", QString("C:\\Civ 3\\ \"x\" ;, \u00e9")));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Nul", QString::fromUtf8("ab\0cd", 5)));
    const QStringList items{"a;b", "c\\d", "", "\\s;", "e"};
    // The items hold ";", "\", an empty item and both together, which the stored form must escape.
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Array", items));

    bool b = false;
    int32_t l = 0;
    int16_t i = 0;
    uint8_t y = 0;
    QByteArray ba;
    QString text, nul;
    QStringList array;
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Bool", b) && b);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Long", l));
    EXPECT_EQ(l, -5);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Int", i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Byte", y));
    EXPECT_EQ(y, 200);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Bytes", ba));
    EXPECT_EQ(ba, bytes);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Text", text));
    EXPECT_EQ(text, QString("C:\\Civ 3\\ \"x\" ;, \u00e9"));
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Nul", nul));
    EXPECT_EQ(nul, "ab");  // text is cut at the first NUL
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Array", array));
    EXPECT_EQ(array, items);

    // Booleans and integers are stored as DWORD numbers; arrays with their escapes.
    EXPECT_EQ(raw(kUser, "Bool").toString(), "1");
    EXPECT_EQ(raw(kUser, "Long").toString(), "-5");
    // Each item ends with ";". A ";" inside an item becomes "\s" and a backslash is doubled. For
    // example, "a;b" is stored as a\sb; and the empty item as a lone ;.
    EXPECT_EQ(raw(kUser, "Array").toString(), "a\\sb;c\\\\d;;\\\\s\\s;e;");
}

TEST_F(RegistryStore, ConversionsByTargetType) {
    // A DWORD read into narrower variables keeps its low bytes, as from the little-endian data.
    reg.RegWriteValue(kUser, kVornKey, "Dword", int32_t(0x12345));
    int16_t i = 0;
    uint8_t y = 0;
    bool b = false;
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Dword", i));
    EXPECT_EQ(i, 0x2345);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Dword", y));
    EXPECT_EQ(y, 0x45);
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Dword", b));
    EXPECT_TRUE(b);
    int32_t fromBinary = 0;
    // Two bytes read into 32 bits are taken as little-endian, giving 0x0201.
    reg.RegWriteValue(kUser, kVornKey, "Bin", QByteArray("\x01\x02", 2));
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Bin", fromBinary));
    EXPECT_EQ(fromBinary, 0x0201);

    // Hand-edited values: "true", an array without its last ";".
    {
        // The block scope destroys QSettings, which writes the file before Registry reads it.
        QSettings s(reg.storeFile(kUser, kVornKey), QSettings::IniFormat);
        s.setValue("Typed", "false");
        s.setValue("Hand", "x;y\\sz");
        s.setValue("Word", "abc");
    }
    b = true;
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Typed", b));
    EXPECT_FALSE(b);
    QStringList hand;
    // A hand-written array without a final ";" still yields its last item, with "\s" turned back
    // into ";".
    EXPECT_TRUE(reg.RegReadValue(kUser, kVornKey, "Hand", hand));
    EXPECT_EQ(hand, (QStringList{"x", "y;z"}));

    // Unreadable and missing values leave the target alone.
    int32_t keep = 77;
    // Text that is not a number fails. The target keeps 77 and lastError explains why.
    EXPECT_FALSE(reg.RegReadValue(kUser, kVornKey, "Word", keep));
    EXPECT_EQ(keep, 77);
    EXPECT_EQ(reg.lastError(), "Error Reading registry");
    // A missing value also fails and leaves the target, but it clears lastError. Callers can
    // therefore tell an absent value from an unreadable one.
    EXPECT_FALSE(reg.RegReadValue(kUser, kVornKey, "Missing", keep));
    EXPECT_EQ(keep, 77);
    EXPECT_TRUE(reg.lastError().isEmpty());
}

TEST_F(RegistryStore, KeysMapToFilesAndGroups) {
    // The user root maps to a .conf file, and the machine root to the same name with "-machine".
    // Either separator is accepted in the key. Other keys, including a shallower key and one
    // holding "..", map to no file.
    EXPECT_EQ(reg.storeFile(kUser, kVornKey), dir.path() + "/Ostrel/VORN.conf");
    EXPECT_EQ(reg.storeFile(kMachine, "SOFTWARE/Ostrel/VORN"), dir.path() + "/Ostrel/VORN-machine.conf");
    EXPECT_TRUE(reg.storeFile(kUser, "Software\\Ostrel").isEmpty());
    EXPECT_TRUE(reg.storeFile(kUser, "Software\\..\\x\\y").isEmpty());

    // A subkey lives in the same store file. Deleting it leaves Top in place, and deleting the
    // main key removes the whole file.
    const QString sub = kVornKey + "\\Windows\\Main";
    EXPECT_FALSE(reg.RegKeyExists(kUser, kVornKey));
    ASSERT_TRUE(reg.RegWriteValue(kUser, sub, "Left", int32_t(10)));
    ASSERT_TRUE(reg.RegWriteValue(kUser, kVornKey, "Top", int32_t(1)));
    EXPECT_TRUE(reg.RegKeyExists(kUser, sub));
    EXPECT_FALSE(reg.RegKeyExists(kMachine, kVornKey));
    int32_t left = 0;
    EXPECT_TRUE(reg.RegReadValue(kUser, sub, "Left", left));
    EXPECT_EQ(left, 10);

    EXPECT_TRUE(reg.RegDeleteKey(kUser, sub));
    EXPECT_FALSE(reg.RegKeyExists(kUser, sub));
    EXPECT_TRUE(reg.RegValueExists(kUser, kVornKey, "Top"));
    EXPECT_TRUE(reg.RegDeleteKey(kUser, kVornKey));
    EXPECT_FALSE(QFile::exists(reg.storeFile(kUser, kVornKey)));

    // A key with no store file cannot be written, and the failure is reported through lastError.
    EXPECT_FALSE(reg.RegWriteValue(kUser, "Other\\Key", "x", true));
    EXPECT_EQ(reg.lastError(), "Error Writing registry");
}

TEST(RegistryErrors, AStoreThatCannotBeWritten) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the store folder would be created, so every write fails.
    Registry reg{RegistryLocation{dir.filePath("file")}};  // a file where the folder should be
    EXPECT_FALSE(reg.RegWriteValue(RegRoot::CurrentUser, kVornKey, "x", true));
    EXPECT_EQ(reg.lastError(), "Error Writing registry");
}

TEST(QtIniReader, ReadsWhatQSettingsWrites) {
    QTemporaryDir dir;
    const QString file = dir.filePath("VORN.conf");
    // The values hold commas, semicolons, quotes, backslashes, a tab, edge spaces, a leading "@",
    // "=" and non-ASCII letters, plus an empty value. The reader must undo QSettings' quoting and
    // escaping for each of them.
    const QStringList values{
        "/home/\u00e4 x/C,iv;3\\a\"b\tc/", " lead and trail ", "@at", "=eq=", "\u20ac\u00e91", ""};
    {
        // The block scope flushes QSettings to the file before the plain reader loads it.
        QSettings s(file, QSettings::IniFormat);
        for (int i = 0; i < values.size(); ++i) s.setValue(QString("V%1").arg(i), values[i]);
        s.setValue("Group/Inner", "in");
    }
    auto ini = gamepaths::QtIniFile::load(file.toStdString());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(ini.value(QString("V%1").arg(i).toStdString()), values[i].toStdString()) << i;
    // A value inside an INI group is found by its "Group/Inner" path.
    EXPECT_EQ(ini.value("Group/Inner"), "in");
}

}  // namespace
}  // namespace vorn
