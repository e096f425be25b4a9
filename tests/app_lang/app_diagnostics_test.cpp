/*
 * Checks AppDiagnostics, which turns language-table numbers into boxes and log lines. The fixture
 * loads a small language file and records every box in FakeBoxes and every log line in vectors, so
 * each test can read back what was shown and logged. Later tests wire the class to a real
 * SessionLog and ToolLog and read their files back. The QtMessageBoxes tests drive real modal
 * boxes with a timer that finds and clicks the active one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "app/platform/app_diagnostics.h"
#include "core/popup_numbers.h"
#include "app/platform/session_log.h"
#include "app/platform/tool_log.h"
#include "lang_fixture.h"

namespace vorn {
namespace {

using ::testing::ElementsAre;

// Stands in for the real boxes: every call appends a Shown record and returns the preset answer,
// choice or typed text, so a test can both steer the answers and check what was asked.
struct FakeBoxes : MessageBoxes {
    struct Shown {
        std::string kind, title, text;
        Buttons buttons = Buttons::YesNo;
    };
    std::vector<Shown> shown;
    Answer answer = Answer::Yes;
    ErrorChoice choice = ErrorChoice::Retry;
    std::optional<QString> typed;

    void information(const QString& title, const QString& text) override {
        shown.push_back({"info", title.toStdString(), text.toStdString()});
    }
    Answer question(const QString& title, const QString& text, Buttons buttons) override {
        shown.push_back({"question", title.toStdString(), text.toStdString(), buttons});
        return answer;
    }
    ErrorChoice critical(const QString& title, const QString& text) override {
        shown.push_back({"critical", title.toStdString(), text.toStdString()});
        return choice;
    }
    std::optional<QString> password(const QString& title, const QString& prompt) override {
        shown.push_back({"password", title.toStdString(), prompt.toStdString()});
        return typed;
    }
};

class AppDiagnosticsTest : public test::LangFixture {
protected:
    void SetUp() override {
        // Blank lines keep their index in these sections, so Cannot open $1. is popup entry 5. The
        // @CONTINUE block adds 115 blank entries (6 to 120), which puts the password prompt at 121
        // and Locked at 122. Entry 2 of ERRORMESSAGES is the surplus text used by the logging
        // test.
        load("t.txt",
             "@VORN\n@BEGIN ERRORMESSAGES\nno section\nno text\nSection $1 has $2 extra bytes\n@END "
             "ERRORMESSAGES\n"
             "@BEGIN POPUPMESSAGES\n\n\n\n\n\nCannot open $1.\n@END POPUPMESSAGES\n"
             "@CONTINUE POPUPMESSAGES\n" +
                 std::string(121 - 6, '\n') + "Password for $1:\nLocked\n@END POPUPMESSAGES\n");
        // Counts each run of the hook that fires before a box, so tests can match it against the
        // number of boxes shown.
        app.setBeforeBox([this] { ++waits; });
    }

    FakeBoxes boxes;
    std::vector<std::string> log;
    std::vector<std::string> toolLines;
    int waits = 0;
    // Declared after boxes, log and toolLines, which it refers to, since members are initialized
    // in declaration order. The session sink prefixes each line with its category; the tool sink
    // keeps only the first argument.
    AppDiagnostics app{
        table, boxes,
        [this](LogCategory c, std::string_view t) { log.push_back(categoryPrefix(c) + std::string(t)); },
        [this](ToolLogKind, const std::vector<std::string>& a) { toolLines.push_back(a.at(0)); }};
};

TEST_F(AppDiagnosticsTest, PopupsAndQuestionsUseTheLanguageFile) {
    // Guards the padding arithmetic in SetUp before the prompt is used.
    ASSERT_EQ(table.GetPopupMessage(121), "Password for $1:");
    // The path holds UTF-8 bytes and must reach the box unchanged.
    app.popup(popup::kCannotOpenScenario, {"C:\\Scen\\caf\xC3\xA9.biq"});
    app.message("plain words");
    boxes.answer = Answer::Cancel;
    EXPECT_EQ(app.ask(popup::kCannotOpenScenario, {"x"}, Buttons::YesNoCancel), Answer::Cancel);
    app.popup(200, {});
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[0].text, "Cannot open C:\\Scen\\caf\xC3\xA9.biq.");
    EXPECT_EQ(boxes.shown[0].title, "VORN");
    EXPECT_EQ(boxes.shown[1].text, "plain words");
    EXPECT_EQ(boxes.shown[2].kind, "question");
    EXPECT_EQ(boxes.shown[2].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(boxes.shown[3].text, "no text");  // a number the file lacks shows the missing-text marker
    // The hook ran once for each of the four boxes, the plain message included.
    EXPECT_EQ(waits, 4);
    EXPECT_TRUE(log.empty());
}

TEST_F(AppDiagnosticsTest, LogsGoToTheSinks) {
    app.sessionLog(LogCategory::BicGet, "Found BIC Section: BLDG");
    // The two arguments fill $1 and $2 of ERRORMESSAGES entry 2, and the sink adds BICGET: for the
    // category.
    app.languageError(LogCategory::BicGet, errmsg::kRecordSurplus, {"PRTO", "8"});
    app.toolLog(ToolLogKind::Line, {"a line"});
    EXPECT_THAT(log,
                ElementsAre("BICGET: Found BIC Section: BLDG", "BICGET: Section PRTO has 8 extra bytes"));
    EXPECT_THAT(toolLines, ElementsAre("a line"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppDiagnosticsTest, ReportErrorLogsAndAsks) {
    // The error number prints as its signed 32-bit value, so 0x80040003 appears as -2147221501.
    // The same text goes to the log and into the critical box.
    ErrorReport e{"Required file not found", 0x80040003, "LoadConstantFile", "Load %1", 7};
    // The answer is FakeBoxes' preset choice, which defaults to Retry.
    EXPECT_EQ(app.reportError(e), ErrorChoice::Retry);
    const std::string text =
        "Error: Required file not found (-2147221501) in LoadConstantFile::Load %1 Line 7";
    EXPECT_THAT(log, ElementsAre(text));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "critical");
    EXPECT_EQ(boxes.shown[0].title, "Hollowmere System - Error");
    EXPECT_EQ(boxes.shown[0].text, text);
}

TEST_F(AppDiagnosticsTest, PasswordIsAskedAndNeverLogged) {
    boxes.typed = QString::fromUtf8("s\xC3\xA9same");
    // The prompt is popup entry 121 with the file name as $1, and the title is entry 122. The
    // typed QString comes back as UTF-8 bytes.
    EXPECT_EQ(app.askPassword("game.sav"), std::optional<std::string>("s\xC3\xA9same"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Locked");
    EXPECT_EQ(boxes.shown[0].text, "Password for game.sav:");
    boxes.typed.reset();
    EXPECT_EQ(app.askPassword("game.sav"), std::nullopt);
    EXPECT_TRUE(log.empty());
    // No diagnostics entry may hold even part of the password.
    for (const auto& e : diag.entries) EXPECT_EQ(e.text.find("same"), std::string::npos);
}

TEST_F(AppDiagnosticsTest, WritesThroughTheShellLogs) {
    const QString folder = QString::fromStdString(dir.path().string()) + "/";
    {
        SessionLogOptions options;
        options.folder = folder;
        options.program.appPath = folder;
        options.program.exeName = "vorn";
        options.systemText = "test system";
        SessionLog sessionLog(options);
        // The log is started before use; the fileName check at the end of the block confirms it
        // made a file.
        sessionLog.StartSessionLog();
        ToolLog toolLog(folder);
        AppDiagnostics shell(table, boxes, sessionLogSink(sessionLog), toolLogSink(toolLog));
        shell.languageError(LogCategory::BicGet, errmsg::kRecordSurplus, {"PRTO", "8"});
        boxes.typed = "hunter2";
        ASSERT_TRUE(shell.askPassword("game.sav"));
        shell.reportError({"Bad data", 5, "SaveFile", "ReadSAV", 12});
        shell.toolLog(ToolLogKind::UpgradeBanner, {"1.2.3"});
        ASSERT_FALSE(sessionLog.fileName().isEmpty());
    }
    std::string session;
    // The session log is taken to be any .log file in the folder whose name starts with s. If
    // several match, the last one listed is kept.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("s", 0) == 0 && entry.path().extension() == ".log") {
            const auto bytes = test::readFileBytes(entry.path());
            session.assign(bytes.begin(), bytes.end());
        }
    EXPECT_NE(session.find("BICGET: Section PRTO has 8 extra bytes"), std::string::npos) << session;
    EXPECT_NE(session.find("Error: Bad data (5) in SaveFile::ReadSAV Line 12"), std::string::npos) << session;
    // The password asked for inside the block never reaches the session file.
    EXPECT_EQ(session.find("hunter2"), std::string::npos);
    // ToolLog writes VORN.LOG in its folder, where the upgrade banner shows its first argument as
    // the version.
    const auto toolBytes = test::readFileBytes(dir / "VORN.LOG");
    EXPECT_NE(std::string(toolBytes.begin(), toolBytes.end()).find("Upgrade to version 1.2.3"),
              std::string::npos);
}

// The real boxes, answered by a timer as a user would.
void answerNextBox(std::function<void(QWidget*)> act) {
    // A zero-delay timer fires once the event loop runs, which happens inside the box's own modal
    // loop. If no modal widget is up yet, the helper arms itself again instead of blocking.
    QTimer::singleShot(0, [act] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            answerNextBox(act);  // not shown yet
            return;
        }
        act(box);
    });
}

TEST(QtMessageBoxes, QuestionButtonsAndAnswers) {
    QtMessageBoxes boxes;
    QStringList seen;
    answerNextBox([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle() << box->text();
        // YesNoCancel must give the box a Cancel button, and clicking No returns Answer::No.
        EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(boxes.question("VORN", "Go on?", Buttons::YesNoCancel), Answer::No);
    EXPECT_EQ(seen, QStringList({"VORN", "Go on?"}));

    answerNextBox([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // OkCancel shows no Yes button, and Ok is reported as Answer::Yes.
        EXPECT_EQ(box->button(QMessageBox::Yes), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(boxes.question("VORN", "Start?", Buttons::OkCancel), Answer::Yes);

    answerNextBox([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ignore)->click(); });
    EXPECT_EQ(boxes.critical("Hollowmere System - Error", "Error: x"), ErrorChoice::Ignore);

    answerNextBox([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
    boxes.information("VORN", "Done.");
}

TEST(QtMessageBoxes, TextsAreShownAsTheyStand) {
    // What an update server or a file says must not turn into a link in front of the user.
    const QString text = "Version 9.0 <a href=\"file:///etc/passwd\">notes</a>";
    QtMessageBoxes boxes;
    std::vector<Qt::TextFormat> formats;
    // press is captured by value because the timer fires after this lambda has returned; formats
    // lives for the whole test and is captured by reference.
    const auto answer = [&](QMessageBox::StandardButton press) {
        answerNextBox([&formats, press](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // The box's text label is found by its object name so the text format in use can be
            // read.
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            formats.push_back(label->textFormat());
            box->button(press)->click();
        });
    };
    answer(QMessageBox::Ok);
    boxes.information("VORN", text);
    answer(QMessageBox::No);
    boxes.question("VORN", text, Buttons::YesNo);
    answer(QMessageBox::Abort);
    boxes.critical("Hollowmere System - Error", text);
    // All three kinds show the markup as plain text.
    EXPECT_EQ(formats, std::vector<Qt::TextFormat>(3, Qt::PlainText));
}

TEST(QtMessageBoxes, PasswordFieldHidesWhatIsTyped) {
    QtMessageBoxes boxes;
    answerNextBox([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog->labelText(), "Password for a.sav:");
        dialog->setTextValue("open sesame");
        // Accepting returns the field's text; rejecting, as below, returns nullopt.
        dialog->accept();
    });
    EXPECT_EQ(boxes.password("Locked", "Password for a.sav:"), std::optional<QString>("open sesame"));

    answerNextBox([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(boxes.password("Locked", "Password for a.sav:"), std::nullopt);
}

}  // namespace
}  // namespace vorn
