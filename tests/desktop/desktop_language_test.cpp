// The desktop window in German and Japanese: every fixed word and status line in
// the language, each shown whole at the window's own size (the longer German
// words and the wider Japanese characters cut nothing off), and the About box's
// language menu changing the whole window, back to English too.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QStyle>
#include <memory>

#include "app/translation.h"
#include "desktop/desktop_session.h"
#include "desktop/report_file.h"
#include "desktop/start_options.h"
#include "engine/status_codes.h"
#include "util/utf.h"
#include "window_driver.h"

using namespace desktop_test;

namespace {

// What a label or button would need to show its text whole, against what it has.
QString cutOff(QWidget& window) {
    QString cut;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if ((label == nullptr && button == nullptr) || !widget->isVisibleTo(&window)) {
            continue;
        }
        const bool wraps = label != nullptr && label->wordWrap();
        const bool fits = wraps ? widget->height() >= label->heightForWidth(widget->width())
                                : widget->width() >= widget->sizeHint().width();
        if (!fits || !window.rect().contains(widget->geometry().translated(
                         widget->parentWidget()->mapTo(&window, QPoint())))) {
            cut += (label != nullptr ? label->text() : button->text()) + QStringLiteral("; ");
        }
    }
    return cut;
}

// Whether the status line shows its text whole, without scrolling it.
bool showsWhole(QLineEdit* line) {
    // Inside the frame and the line's own inner margin of 2 pixels a side.
    const int frame = line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line);
    const int room = line->contentsRect().width() - 2 * frame - 2 * 2;
    return line->fontMetrics().horizontalAdvance(line->text()) <= room;
}

}  // namespace

class DesktopLanguageTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<DesktopSession> session_;

    MainWindow& window() { return session_->window(); }

    void start(const Catalogue* language) {
        MainWindow::Seams seams;
        seams.chooseFile = [](QWidget*) { return QUrl(); };
        seams.listPorts = [] { return std::vector<SerialPortInfo>{{"/dev/ttyUSB0", "ftdi_sio"}}; };
        seams.language = language;
        session_ = std::make_unique<DesktopSession>(seams);
        QVERIFY(session_->engineReady());
        window().show();
        window().resize(window().sizeHint());
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }

  private slots:
    void cleanup() {
        if (session_) {
            window().close();
            session_.reset();
        }
    }

    void everyWordShowsWholeInTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("upload");
        QTest::newRow("German") << QStringLiteral("de")
                                << QStringLiteral("Schritt 1: Datei auswählen")
                                << QStringLiteral("Klicken, um die Übertragung zu starten");
        QTest::newRow("Japanese") << QStringLiteral("ja")
                                  << QStringLiteral("ステップ 1: ファイルを選ぶ")
                                  << QStringLiteral("押してアップロードを開始");
    }
    void everyWordShowsWholeInTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, heading);
        QFETCH(QString, upload);
        start(catalogueFor(code.toStdString()));
        QCOMPARE(child<QLabel>(window(), "heading1")->text(), heading);
        QCOMPARE(child<QPushButton>(window(), "startUpload")->text(), upload);
        QCOMPARE(cutOff(window()), QString());
        // Each status, as the engine raises it, in the language and whole.
        auto* line = child<QLineEdit>(window(), "Step 2 status");
        for (uint32_t status = 0; status <= kHighestStatus; ++status) {
            window().model().showConnectionStatus(status);
            const QString english = QString::fromUtf16(statusMessage(status));
            if (line->text().isEmpty()) {
                continue;  // a status this line does not show
            }
            QVERIFY2(line->text() != english, qPrintable(english));
            QVERIFY2(showsWhole(line), qPrintable(line->text()));
        }
        QCOMPARE(cutOff(window()), QString());
    }

    // The language the program starts in: --language first, then the locale of
    // messages; a language without a catalogue is said, and the locale decides.
    void theStartLanguageIsChosenThenTheLocales_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");  // its code; empty for English
        QTest::addColumn<QString>("warning");
        const QStringList none;
        const QString unset;
        QTest::newRow("locale") << none << unset << QStringLiteral("de_DE.UTF-8")
                                << QStringLiteral("de") << QString();
        QTest::newRow("LC_ALL before LANG")
            << none << QStringLiteral("ja_JP.UTF-8") << QStringLiteral("de_DE.UTF-8")
            << QStringLiteral("ja") << QString();
        QTest::newRow("C locale") << none << QStringLiteral("C") << QStringLiteral("de_DE")
                                  << QString() << QString();
        QTest::newRow("chosen over the locale")
            << QStringList{QStringLiteral("--language"), QStringLiteral("fr")} << unset
            << QStringLiteral("de_DE.UTF-8") << QStringLiteral("fr") << QString();
        QTest::newRow("chosen with =") << QStringList{QStringLiteral("--language=it")} << unset
                                       << unset << QStringLiteral("it") << QString();
        QTest::newRow("English chosen")
            << QStringList{QStringLiteral("--language"), QStringLiteral("en")} << unset
            << QStringLiteral("de_DE.UTF-8") << QString() << QString();
        QTest::newRow("no such translation")
            << QStringList{QStringLiteral("--language"), QStringLiteral("pt")} << unset
            << QStringLiteral("es_ES.UTF-8") << QStringLiteral("es")
            << QStringLiteral(
                   "solvane-uploader: there is no translation for \"pt\"; the window "
                   "follows the locale. Languages: de, es, fr, it, ja or en "
                   "(English).\n");
        QTest::newRow("no language given")
            << QStringList{QStringLiteral("--language")} << unset << unset << QString()
            << QStringLiteral(
                   "solvane-uploader: --language needs a language; the window "
                   "follows the locale. Languages: de, es, fr, it, ja or en "
                   "(English).\n");
    }
    void theStartLanguageIsChosenThenTheLocales() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, warning);
        std::vector<std::string> words{"solvane-uploader"};
        for (const QString& argument : arguments) {
            words.push_back(argument.toStdString());
        }
        const std::string all = lcAll.toStdString();
        const std::string locale = lang.toStdString();
        const auto environment = [&](const char* name) -> const char* {
            const std::string variable = name;
            if (variable == "LC_ALL" && !lcAll.isNull()) {
                return all.c_str();
            }
            if (variable == "LANG" && !lang.isNull()) {
                return locale.c_str();
            }
            return nullptr;
        };
        const StartOptions options = readStartOptions(words, environment);
        QCOMPARE(QString::fromUtf8(options.language != nullptr ? options.language->code : ""),
                 language);
        QCOMPARE(QString::fromStdString(options.warning), warning);
        QVERIFY(!options.help && !options.version);
    }

    // The About box's menu: Deutsch turns the window German at once, English
    // gives back the texts exactly as they were.
    void theAboutBoxChangesTheLanguageOfTheWindow() {
        start(nullptr);
        const QString english = child<QLabel>(window(), "heading2")->text();
        QString germanHeading;
        QString englishAgain;
        QString cutInBox = QStringLiteral("(not looked at)");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            auto* menu = child<QComboBox>(*box, "language");
            menu->setCurrentIndex(menu->findText(QStringLiteral("Deutsch")));
            germanHeading = child<QLabel>(window(), "heading2")->text();
            cutInBox = cutOff(*box);
            menu->setCurrentIndex(menu->findText(QStringLiteral("English")));
            englishAgain = child<QLabel>(window(), "heading2")->text();
            box->accept();
        });
        press(window(), "about");
        QCOMPARE(cutInBox, QString());
        QCOMPARE(germanHeading, QStringLiteral("Schritt 2: Mit dem Gerät verbinden"));
        QCOMPARE(englishAgain, english);
        QCOMPARE(english, QStringLiteral("Step 2: Connect to the device"));
    }

    // Qt's own save dialog (choosing where a report goes) speaks the window's
    // language too, and English again after the window turns back.
    void theSaveDialogSpeaksTheLanguageOfTheWindow_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("Speichern")
                                << QStringLiteral("Abbrechen");
        QTest::newRow("Japanese") << QStringLiteral("ja") << QStringLiteral("保存")
                                  << QStringLiteral("キャンセル");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Save")
                                 << QStringLiteral("Cancel");
    }
    void theSaveDialogSpeaksTheLanguageOfTheWindow() {
        QFETCH(QString, code);
        QFETCH(QString, save);
        QFETCH(QString, cancel);
        // Started in another language first, so that English must undo it.
        start(catalogueFor(code == QStringLiteral("en") ? "de" : "ja"));
        window().setLanguage(catalogueFor(code.toStdString()));
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (buttons != nullptr) {
                for (QAbstractButton* button : buttons->buttons()) {
                    shown << button->text();
                }
            }
            dialog->reject();
        });
        nativeReportPathChooser()(&window(), QDir::temp().filePath(QStringLiteral("report.txt")),
                                  window().language());
        QVERIFY2(shown.contains(save), qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY2(shown.contains(cancel), qPrintable(shown.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(DesktopLanguageTest)
#include "desktop_language_test.moc"
